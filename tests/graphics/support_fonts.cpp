/*
 * Makes a font with known metrics and turns laid-out text back into characters. GridCells is the
 * single source of the layout: GridFontXml writes its rectangles to the list file and
 * WriteGridFont paints the same rectangles on the page, so the two agree. DecodeGlyphs goes the
 * other way, from texture coordinates to a symbol's rectangle and so to its character, and
 * GlyphLines sorts the result into lines of text.
 */
#include "support_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <tuple>

#include "font_resource.h"
#include "gl_view.h"
#include "graphics.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "texture.h"
#include "texture_resource.h"

namespace {

constexpr int kPageWidth = 512;
constexpr int kPageHeight = 128;
// 512 / 16 gives the 32 columns that GridCells counts with, so a change here or to the page width
// must be matched there. Even the 14-texel 'W' leaves a gap of two clear texels before the next
// cell.
constexpr int kColumn = 16;  // texels from one cell to the next
constexpr int kRow = 24;
constexpr int kCellHeight = 20;

struct sGridCell {
    wchar_t c;
    sRect rect;
    float left, right;
};

std::vector<sGridCell> GridCells()
{
    std::vector<sGridCell> cells;
    const std::wstring chars = GridFontCharacters();
    for (size_t i = 0; i < chars.size(); ++i) {
        // Cells fill row by row in the order of GridFontCharacters. 'W' has index 48, so column
        // 16, row 1 and the rectangle (256, 24, 270, 44). The 80 characters take three rows, whose
        // lowest texel edge is 68, within the page height of 128.
        const int col = static_cast<int>(i % 32);
        const int row = static_cast<int>(i / 32);
        const wchar_t c = chars[i];
        const int width = c == L'W' ? 14 : 10;
        sGridCell cell;
        cell.c = c;
        cell.rect = sRect(col * kColumn, row * kRow, col * kColumn + width, row * kRow + kCellHeight);
        cell.left = c == L'W' ? 1.0f : 0.0f;
        cell.right = c == L'W' ? 2.0f : 0.0f;
        cells.push_back(cell);
    }
    return cells;
}

}  // namespace

// Can be called repeatedly: each group is registered only if a lookup shows it is not there yet.
// "texture" stands for the whole first group, and the extension "fx" tells whether the shader type
// is in place.
void RegisterGraphicsTypesAsDevice()
{
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    if (!rm->IsRegistered("texture"))
        RegisterGraphicsResourceTypes(rm);
    // Looks at the device without creating one; with no device the shader part is skipped.
    cGraphics* g = Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
    if (g && g->IsShadersOn() && rm->GetTypeByExt("fx") != "glsl") {
        cShaderResource::Register();
        rm->RegisterExtension("glsl", "glsl");
    }
}

std::string BakedFontDir()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/fonts";
}

std::string ShaderDir()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    // The fallback "tests/data/../../data/shaders" comes to data/shaders below the working
    // directory.
    return std::string(data ? data : "tests/data") + "/../../data/shaders";
}

std::wstring GridFontCharacters()
{
    std::wstring s;
    for (wchar_t c = L'a'; c <= L'z'; ++c)
        s += c;
    for (wchar_t c = L'A'; c <= L'Z'; ++c)
        s += c;
    for (wchar_t c = L'0'; c <= L'9'; ++c)
        s += c;
    s += L".,!?-:;";
    for (wchar_t c = 0x4E00; c <= 0x4E07; ++c)
        s += c;
    s += wchar_t(0x3001);
    s += wchar_t(0x3002);
    s += wchar_t(0x3042);
    return s;
}

std::string GridFontXml(const std::string& name, float scale)
{
    std::string x = "<resources>\n  <resource type=\"font\" name=\"" + name + "\" space=\"5\" scale=\"" +
                    std::to_string(scale) + "\" height=\"24\">\n    <texture name=\"" + name + "_0\"/>\n";
    for (const sGridCell& cell : GridCells()) {
        char line[200];
        // Characters are written as decimal codes, so the file stays plain ASCII and needs no XML
        // escapes: 'a' becomes char="97" and U+4E00 becomes char="19968".
        std::snprintf(line, sizeof line, "    <symbol char=\"%d\" rect=\"%d %d %d %d\" left=\"%g\" right=\"%g\"/>\n",
                      static_cast<int>(cell.c), cell.rect.left, cell.rect.top, cell.rect.right, cell.rect.bottom,
                      static_cast<double>(cell.left), static_cast<double>(cell.right));
        x += line;
    }
    x += "  </resource>\n</resources>\n";
    return x;
}

bool WriteGridFont(const std::string& dir, const std::string& name, float scale)
{
    {
        std::ofstream out(dir + "/" + name + ".resource", std::ios::binary | std::ios::trunc);
        out << GridFontXml(name, scale);
        if (!out)
            return false;
    }
    sViewImage page;
    page.width = kPageWidth;
    page.height = kPageHeight;
    // The page starts fully transparent; the loops below then set all four channels to 255 inside
    // the cells. Texel (16, 0), the first of 'b', is at byte (0 * 512 + 16) * 4 = 64.
    page.rgba.assign(static_cast<size_t>(kPageWidth) * kPageHeight * 4, 0);
    for (const sGridCell& cell : GridCells()) {
        for (int y = cell.rect.top; y < cell.rect.bottom; ++y)
            for (int x = cell.rect.left; x < cell.rect.right; ++x)
                for (int k = 0; k < 4; ++k)
                    page.rgba[(static_cast<size_t>(y) * kPageWidth + x) * 4 + k] = 255;
    }
    // The "_0" must match the texture name that GridFontXml writes.
    return WritePngFile(dir + "/" + name + "_0.png", page);
}

// Relies on each glyph being one quad of four vertices and six indices, stored in the same order
// in both buffers. Text without a font or vertex data gives an empty list.
std::vector<sPlacedGlyph> DecodeGlyphs(const sParsedText& text)
{
    std::vector<sPlacedGlyph> out;
    if (!text.m_font)
        return out;
    const cFontResource& font = *text.m_font;
    // (page, left, top) of every symbol.
    std::map<std::tuple<int, int, int>, wchar_t> byRect;
    for (const auto& entry : font.GetSymbols())
        byRect[std::make_tuple(entry.second.tex_id, entry.second.rect.left, entry.second.rect.top)] =
            static_cast<wchar_t>(entry.first);
    const uint8_t* data = text.m_vb.data();
    if (!data)
        return out;
    for (const sTextRender& item : text.m_render) {
        // The page number is found by comparing pointers, since symbols refer to pages by index.
        // Items whose texture is no page of this font, or is not loaded, are skipped.
        int page = -1;
        for (size_t p = 0; p < font.GetPages().size(); ++p)
            if (font.GetPages()[p].get() == item.texture)
                page = static_cast<int>(p);
        const cTexture* t = item.texture ? item.texture->texture() : nullptr;
        if (page < 0 || !t)
            continue;
        const int quads = item.triangles / 2;
        for (int q = 0; q < quads; ++q) {
            // Six indices per quad, four vertices per quad: first_index 12 with q = 1 gives (2 +
            // 1) * 4 = vertex 12.
            const unsigned first = static_cast<unsigned>(item.first_index / 6 + q) * 4;
            // A vertex is 20 bytes, five floats, with x and y at 0 and 1 and the texture
            // coordinates at 3 and 4. Vertex 0 gives the left and bottom edges, vertex 1 the top
            // and vertex 2 the right.
            const float* v0 = reinterpret_cast<const float*>(data + static_cast<size_t>(first) * 20);
            const float* v1 = reinterpret_cast<const float*>(data + static_cast<size_t>(first + 1) * 20);
            const float* v2 = reinterpret_cast<const float*>(data + static_cast<size_t>(first + 2) * 20);
            sPlacedGlyph g;
            g.x0 = v0[0];
            g.y0 = v0[1];
            g.x1 = v2[0];
            g.y1 = v1[1];
            // Rounding undoes float error, so the key matches the integer rectangle exactly: 0.5
            // on a used width of 512 is texel 256, the left edge of 'W'.
            const int l = static_cast<int>(std::lround(v0[3] * static_cast<float>(t->GetUsedWidth())));
            const int top = static_cast<int>(std::lround(v1[4] * static_cast<float>(t->GetUsedHeight())));
            auto it = byRect.find(std::make_tuple(page, l, top));
            g.c = it == byRect.end() ? 0 : it->second;
            out.push_back(g);
        }
    }
    return out;
}

std::vector<std::wstring> GlyphLines(const std::vector<sPlacedGlyph>& glyphs)
{
    std::vector<sPlacedGlyph> sorted = glyphs;
    std::stable_sort(sorted.begin(), sorted.end(), [](const sPlacedGlyph& a, const sPlacedGlyph& b) {
        // Larger y is higher up, so descending y0 puts the top line first.
        if (a.y0 != b.y0)
            return a.y0 > b.y0;
        return a.x0 < b.x0;
    });
    std::vector<std::wstring> lines;
    bool first = true;
    float y = 0.0f;
    for (const sPlacedGlyph& g : sorted) {
        // Heights are compared exactly, so glyphs share a line only with identical y0. The flag
        // opens the first line even when its y0 equals the initial 0.
        if (first || g.y0 != y) {
            lines.emplace_back();
            y = g.y0;
            first = false;
        }
        lines.back() += g.c;
    }
    return lines;
}

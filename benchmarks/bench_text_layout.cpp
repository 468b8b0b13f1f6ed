// Text layout side by side with a plain greedy wrap (bench_compare.h): a
// paragraph laid out in a rectangle with the baked test font, against the
// least code that places the same glyphs: words measured from a flat table
// of the font's symbols, broken greedily at the rectangle's width, and one
// quad (four vertices of position and texture coordinate) per glyph.
//
//   TextLayout/10000   a paragraph of 10,000 characters, 400 wide
//   TextLayout/300     a label of 300 characters
//
//     scripts/bench text_layout
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "font_resource.h"
#include "graphics.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "support_device.h"
#include "support_fonts.h"
#include "texture.h"
#include "texture_resource.h"

namespace {

// Both sides get this width: the engine through its rectangle, the plain wrap as a float.
constexpr int kWidth = 400;

// The generator starts from a fixed seed, so one length gives the same text in every run. The high
// bits pick the word; the low five bits repeat with a period of 32, so a line break follows the
// fifth word and then every 32nd word.
std::wstring Paragraph(size_t length)
{
    static const wchar_t* const words[] = {L"Match", L"three", L"gems", L"in", L"a", L"row", L"to", L"clear",
                                           L"them,", L"and", L"chain", L"the", L"combos", L"for", L"bonus",
                                           L"points!", L"Bombs", L"blast", L"every", L"tile", L"around."};
    std::wstring s;
    for (uint32_t x = 1; s.size() < length;) {
        x = x * 1664525u + 1013904223u;
        s += words[(x >> 16) % 21];
        s += (x & 31) == 0 ? L"\n" : L" ";
    }
    // The loop stops only after a whole word and its separator, so the overshoot is cut here,
    // perhaps in mid-word.
    s.resize(length);
    return s;
}

struct sGlyph {
    bool present = false;
    float advance = 0, left = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The plain wrap: a flat glyph table, greedy lines, quads.
class cPlainWrap {
public:
    // Reads page 0 and its texture without a check; TextLayout tests both before it builds this.
    explicit cPlainWrap(const cFontResource& font)
    {
        const cTexture* page = font.GetPages()[0]->texture();
        const float iw = 1.0f / float(page->GetUsedWidth()), ih = 1.0f / float(page->GetUsedHeight());
        // One slot for each code below 0x10000, so Layout finds a glyph by plain indexing. Slots
        // without a symbol keep zero advance and present == false.
        m_glyphs.resize(0x10000);
        for (const auto& entry : font.GetSymbols()) {
            if (entry.first < 0 || entry.first >= 0x10000)
                continue;
            const sSymbolInfo& s = entry.second;
            sGlyph& g = m_glyphs[size_t(entry.first)];
            g.present = true;
            g.width = float(s.rect.right - s.rect.left) * font.GetScale();
            g.height = float(s.rect.bottom - s.rect.top) * font.GetScale();
            g.left = s.left;
            g.advance = s.left + g.width + s.right;
            g.u0 = float(s.rect.left) * iw;
            g.u1 = float(s.rect.right) * iw;
            g.v0 = float(s.rect.top) * ih;
            g.v1 = float(s.rect.bottom + 1) * ih;
        }
        m_space = float(font.GetSpaceWidth());
        m_step = float(font.GetLineHeightField()) * font.GetScale();
    }

    // The first pass cuts the text into half-open ranges, one per line; the second turns them into
    // quads. Both vectors are members, so repeated calls reuse their capacity. Returns the number
    // of quads.
    size_t Layout(const std::wstring& text, float width)
    {
        std::vector<sLine>& lines = m_lines;
        lines.clear();
        const wchar_t* s = text.c_str();
        const size_t n = text.size();
        size_t lineFrom = 0;
        float lineWidth = 0;
        size_t i = 0;
        while (i < n) {
            if (s[i] == L'\n') {
                // The break itself belongs to no line, and two in a row give an empty line.
                lines.push_back({lineFrom, i});
                lineFrom = ++i;
                lineWidth = 0;
                continue;
            }
            // The token from i to j is either a run of blanks or a word.
            size_t j = i;
            float w = 0;
            if (s[i] == L' ') {
                while (j < n && s[j] == L' ')
                    ++j;
                w = float(j - i) * m_space;
            } else {
                while (j < n && s[j] != L' ' && s[j] != L'\n') {
                    const wchar_t c = s[j];
                    if (c < 0x10000)
                        w += m_glyphs[size_t(c)].advance;
                    ++j;
                }
            }
            // The comparison is strict: at width 400, a line of 390 does not take a token of 10. A
            // token at the start of a line is taken however wide it is; without that, an overlong
            // word would never advance i and the loop would not end.
            if (lineWidth + w < width || lineFrom == i) {
                lineWidth += w;
                i = j;
            } else {
                // A word stays at i and is measured again as the first token of the next line.
                lines.push_back({lineFrom, i});
                if (s[i] == L' ')
                    i = j;  // the blank that does not fit goes
                lineFrom = i;
                lineWidth = 0;
            }
        }
        // The last line has no break to close it. Empty text therefore still yields one empty
        // line.
        lines.push_back({lineFrom, n});

        m_vertices.clear();
        for (size_t l = 0; l < lines.size(); ++l) {
            // y grows upwards and the last line sits at 0: three lines start at 2, 1 and 0 steps.
            const float y = float(lines.size() - 1 - l) * m_step;
            float x = 0;
            for (size_t k = lines[l].from; k < lines[l].to; ++k) {
                const wchar_t c = s[k];
                if (c == L' ') {
                    x += m_space;
                    continue;
                }
                // A missing glyph leaves x alone, in step with the zero advance it was measured
                // with.
                if (c >= 0x10000 || !m_glyphs[size_t(c)].present)
                    continue;
                const sGlyph& g = m_glyphs[size_t(c)];
                const float x0 = x + g.left, x1 = x0 + g.width, y1 = y + g.height;
                // Corners run bottom left, top left, top right, bottom right, each as x, y, z, u,
                // v; the upper edge takes v0.
                const float quad[20] = {x0, y, 0, g.u0, g.v1, x0, y1, 0, g.u0, g.v0,
                                        x1, y1, 0, g.u1, g.v0, x1, y, 0, g.u1, g.v1};
                m_vertices.insert(m_vertices.end(), quad, quad + 20);
                x += g.advance;
            }
        }
        return m_vertices.size() / 20;
    }

private:
    struct sLine {
        size_t from, to;
    };
    std::vector<sGlyph> m_glyphs;
    float m_space = 0, m_step = 0;
    std::vector<sLine> m_lines;
    std::vector<float> m_vertices;
};

cTestDevice* g_device = nullptr;

// The device and the baked font, once for the run.
cFontResource* Font()
{
    // Runs once, even on failure: a null result is kept, and every later run is skipped too.
    static cFontResource* font = [] () -> cFontResource* {
        g_device = new cTestDevice();
        if (!g_device->Open(64, 64, GlApi::Gles2)) {
            std::fprintf(stderr, "no GL view: %s\n", g_device->LastError().c_str());
            return nullptr;
        }
        RegisterGraphicsTypesAsDevice();
        cResourceManager* rm = Singletone<cResourceManager>::instance();
        if (!rm->LoadFile(std::string(ENGINE_SOURCE_DIR) + "/tests/data/fonts"))
            return nullptr;
        // Static, so the handle still holds the font after the lambda has returned the bare
        // pointer.
        static res_ptr<cFontResource> held("test_sans");
        return held.get();
    }();
    return font;
}

void TextLayout(benchmark::State& state)
{
    cFontResource* font = Font();
    if (font == nullptr || font->GetPages().empty() || !font->GetPages()[0] || !font->GetPages()[0]->texture()) {
        state.SkipWithError("no font");
        return;
    }
    const std::wstring text = Paragraph(size_t(state.range(0)));
    cGraphicsText* renderer = Singletone<cGraphicsText>::instance();
    sParsedText parsed;
    parsed.m_font = font;
    const sRect rect(0, 0, kWidth, 100000);
    cPlainWrap plain(*font);
    // Overwritten by each layout, so the counter shows one pass and not a sum.
    size_t glyphs = 0;
    bench::Compare(
        state, [&] { renderer->ParseText(&rect, &parsed, text.c_str(), 0); },
        [&] { glyphs = plain.Layout(text, float(kWidth)); });
    state.counters["glyphs"] = double(glyphs);
    // Four vertices make a glyph; set beside the plain count, this shows whether both sides placed
    // the same amount.
    state.counters["our_glyphs"] = double(parsed.m_vb.size() / 4);
    bench::Goal(state, "ratio", 1.3);
}

BENCHMARK(TextLayout)->Arg(10000)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

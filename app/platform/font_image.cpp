// Texts drawn with system fonts into PNG pictures (GetFontImage): fontconfig
// finds the font file of a family name, FreeType draws the glyphs (of any
// pixel mode, each bounded by the size: glyph_raster.h), libpng writes the
// picture.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "glyph_raster.h"
#include "log.h"
#include "platform.h"
#include "stream.h"

namespace {

// The largest side of a picture; a larger text is cut.
constexpr int kMaxSide = 4096;
constexpr wchar_t kEllipsis = 0x2026;

// The fonts opened so far, by family name; one lock for all FreeType work.
struct sFontCache {
    std::mutex lock;
    FT_Library library = nullptr;
    // Whether FcInit succeeded; while false, the next uncached family tries again.
    bool fontconfig = false;
    std::map<std::string, FT_Face> faces;  // family name -> face (null: none found)

    // Faces belong to the library, so they are released before it.
    ~sFontCache()
    {
        for (auto& entry : faces)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
        if (library != nullptr)
            FT_Done_FreeType(library);
        // Gives fontconfig's configuration and caches back.
        if (fontconfig)
            FcFini();
    }
};

sFontCache& Cache()
{
    // Built on first use; callers must take its lock before touching the members.
    static sFontCache cache;
    return cache;
}

// The file and face index fontconfig matches to a family name.
bool MatchFont(const std::string& family, std::string& path, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    // This string belongs to the match pattern, so it is copied into path before that pattern is
    // destroyed.
    FcChar8* file = nullptr;
    int faceIndex = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (found) {
        path = reinterpret_cast<const char*>(file);
        // A file holding several fonts needs the index; without one the first face is used.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        index = faceIndex;
    }
    FcPatternDestroy(match);
    return found;
}

// Under the cache's lock.
FT_Face FaceOf(sFontCache& cache, const std::string& family)
{
    const auto known = cache.faces.find(family);
    // May be null: a family that failed once is not searched or logged again.
    if (known != cache.faces.end())
        return known->second;
    FT_Face face = nullptr;
    // This failure is not put in the map, so a later call tries to start FreeType again.
    if (cache.library == nullptr && FT_Init_FreeType(&cache.library) != 0) {
        cache.library = nullptr;
        LOG_ERROR("GetFontImage: FreeType does not start");
        return nullptr;
    }
    if (!cache.fontconfig)
        cache.fontconfig = FcInit() == FcTrue;
    std::string path;
    int index = 0;
    if (!cache.fontconfig || !MatchFont(family, path, index)) {
        LOG_ERROR("GetFontImage: no font for \"%s\"", family.c_str());
    } else if (FT_New_Face(cache.library, path.c_str(), index, &face) != 0) {
        LOG_ERROR("GetFontImage: cannot open \"%s\" for \"%s\"", path.c_str(), family.c_str());
        face = nullptr;
    }
    cache.faces[family] = face;
    return face;
}

// The advance in whole pixels at the size set on the face. FreeType counts in 1/64 pixel, and
// adding 32 rounds to nearest: 672, which is 10.5 pixels, gives 704 >> 6 = 11. A character that
// cannot be loaded takes no room.
int Advance(FT_Face face, wchar_t c)
{
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0)
        return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

// Tells Wrap which characters allow a line break on either side without a blank.
bool IsBreakable(wchar_t c)
{
    const unsigned long u = static_cast<unsigned long>(c);
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

struct sLine {
    std::wstring text;
    int width = 0;
};

// Sums the rounded advances, the same measure Wrap uses, so a line's stored width agrees with the
// limit it was wrapped to.
int Width(FT_Face face, const std::wstring& s)
{
    int w = 0;
    for (wchar_t c : s)
        w += Advance(face, c);
    return w;
}

// One paragraph wrapped within `limit` pixels (none when not above 0): at
// blanks, around CJK characters, and inside a word only when the word alone
// is too wide.  Blanks at a break are dropped.
void Wrap(FT_Face face, const std::wstring& paragraph, int limit, std::vector<sLine>& out)
{
    const std::size_t n = paragraph.size();
    std::size_t start = 0;
    // Each round makes one line. With "ab cd", 10 pixels per character and a limit of 35, "ab "
    // takes 30 and notes a break at index 3; "c" would make 40, so the line ends there as "ab", 20
    // wide, and the next starts at "cd".
    while (start < n) {
        int width = 0;
        std::size_t i = start;
        std::size_t breakAt = std::wstring::npos;  // where the next line may start
        while (i < n) {
            const wchar_t c = paragraph[i];
            const int advance = Advance(face, c);
            // A blank never overflows, since it is dropped at the line's end. The test i > start
            // lets at least one character onto each line, without which a limit narrower than a
            // glyph would loop forever.
            if (c != L' ' && limit > 0 && width + advance > limit && i > start)
                break;
            if (c == L' ')
                breakAt = i + 1;
            else if (IsBreakable(c) && i > start)
                breakAt = i;
            width += advance;
            ++i;
            if (IsBreakable(c))
                breakAt = i;
        }
        std::size_t end = i;
        // With no break place noted, end stays at i and the word is cut there. When the text ran
        // out, the whole rest is the line.
        if (i < n && breakAt != std::wstring::npos && breakAt > start)
            end = breakAt;
        sLine line;
        line.text = paragraph.substr(start, end - start);
        // A paragraph of blanks alone ends up as one empty line, which still takes its height.
        while (!line.text.empty() && line.text.back() == L' ')
            line.text.pop_back();
        line.width = Width(face, line.text);
        out.push_back(line);
        start = end;
        // Blanks are skipped only after a break, so those that open the paragraph stay as an
        // indent.
        while (start < n && paragraph[start] == L' ')
            ++start;
    }
}

void WritePng(cMemoryStream& out, const std::vector<uint8_t>& rgba, int w, int h)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only asks for the size; the second one fills a buffer of
    // that size. Rows are w * 4 bytes apart, four per pixel. On an error nothing is written to the
    // stream.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), w * 4, nullptr) || size == 0) {
        LOG_ERROR("GetFontImage: cannot encode the picture: %s", png.message);
        png_image_free(&png);
        return;
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), w * 4, nullptr)) {
        LOG_ERROR("GetFontImage: cannot encode the picture: %s", png.message);
        png_image_free(&png);
        return;
    }
    out.write(bytes.data(), static_cast<unsigned long>(size));
}

}  // namespace

void GetFontImage(cMemoryStream& image, const std::wstring& text, const std::string& fontName, int size,
                  int alignment, bool isShort, int width, int height)
{
    (void)height;  // the label is fitted to the text
    sFontCache& cache = Cache();
    // Held to the end: the faces are shared, and each has one current size and one glyph slot that
    // every load overwrites.
    std::lock_guard<std::mutex> guard(cache.lock);
    FT_Face face = FaceOf(cache, fontName);
    std::vector<sLine> lines;
    bool cut = false;  // a short line wider than the box
    int lineHeight = 0;
    int ascender = 0;
    // If any of these fails, no lines are made and the result is the single transparent pixel.
    if (face != nullptr && size > 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0) {
        // Rounded up from 1/64 pixels so no part of a pixel row is lost: 1000, about 15.6 pixels,
        // gives 16.
        ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);
        if (isShort) {
            // One line; at the box's edge it is cut and ended with an ellipsis.
            sLine line;
            for (wchar_t c : text)
                line.text += (c == L'\n' || c == L'\r') ? L' ' : c;
            line.width = Width(face, line.text);
            if (width > 0 && line.width > width) {
                cut = true;
                const int dots = Advance(face, kEllipsis);
                // Drops characters until the rest and the ellipsis fit: with a box of 100 and an
                // ellipsis of 12, the rest may take 88. If even the ellipsis is too wide, it
                // stands alone and the picture is cut to the box.
                while (!line.text.empty() && Width(face, line.text) + dots > width)
                    line.text.pop_back();
                line.text += kEllipsis;
                line.width = Width(face, line.text);
            }
            if (!line.text.empty())
                lines.push_back(line);
        } else {
            std::wstring paragraph;
            // Runs one step past the end, where an invented line end flushes the last paragraph.
            for (std::size_t i = 0; i <= text.size(); ++i) {
                const wchar_t c = i < text.size() ? text[i] : L'\n';
                // Skips the first half of a "\r\n" pair, so it counts as one line end.
                if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                    continue;
                if (c != L'\n' && c != L'\r') {
                    paragraph += c;
                    continue;
                }
                if (paragraph.empty()) {
                    // The invented line end adds no empty line: "a\n" gives one line, while
                    // "a\n\nb" gives three.
                    if (i < text.size())
                        lines.push_back(sLine());  // an empty line keeps its height
                } else {
                    Wrap(face, paragraph, width, lines);
                }
                paragraph.clear();
            }
        }
    }

    int w = 0;
    for (const sLine& line : lines)
        w = std::max(w, line.width);
    // A short line cut at the box is as wide as the box.
    if (cut || (isShort && width > 0 && w > width))
        w = width;
    int h = static_cast<int>(lines.size()) * lineHeight;
    // Limits the canvas, which also bounds the memory allocated below; the lines keep their full
    // text.
    if (w > kMaxSide || h > kMaxSide) {
        LOG_ERROR("GetFontImage: a text of %d x %d pixels is cut to %d x %d", w, h, std::min(w, kMaxSide),
                  std::min(h, kMaxSide));
        w = std::min(w, kMaxSide);
        h = std::min(h, kMaxSide);
    }
    if (w <= 0 || h <= 0) {
        // Nothing to show: one transparent pixel.
        WritePng(image, std::vector<uint8_t>(4, 0), 1, 1);
        return;
    }
    // Zeros make the canvas fully transparent, so only glyph pixels show.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const sLine& line = lines[n];
        // 0 is left, 1 is centred, any other value is right. For a 60-pixel line in a 100-pixel
        // picture, x starts at 0, 20 or 40.
        int x = 0;
        if (alignment == 1)
            x = (w - line.width) / 2;
        else if (alignment != 0)
            x = w - line.width;
        // A line wider than a cut picture would start left of it; from 0 its beginning stays
        // visible.
        x = std::max(x, 0);
        // With a line height of 20 and an ascender of 16, the third line (n = 2) has its baseline
        // at 56.
        const int baseline = static_cast<int>(n) * lineHeight + ascender;
        // Reset for each line, so no kerning is applied across a line break.
        FT_UInt previous = 0;
        for (wchar_t c : line.text) {
            const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
            if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
                FT_Vector kern;
                // Kerning also comes in 1/64 pixel; the default mode is fitted to whole pixels, so
                // the shift loses nothing.
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0)
                    x += static_cast<int>(kern.x >> 6);
            }
            previous = glyph;
            const enGlyphPicture picture = LoadGlyphPicture(face, glyph);
            // A missing glyph neither draws nor moves the pen.
            if (picture == GLYPH_MISSING)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            // bitmap_top counts upwards from the baseline while rows count downwards, hence the
            // subtraction. A glyph with nothing to draw skips this but still advances the pen.
            if (picture == GLYPH_DRAWN)
                BlitGlyph(slot->bitmap, rgba.data(), w, h, x + slot->bitmap_left, baseline - slot->bitmap_top, 255, 255,
                          255);
            x += static_cast<int>((slot->advance.x + 32) >> 6);
        }
    }
    WritePng(image, rgba, w, h);
}

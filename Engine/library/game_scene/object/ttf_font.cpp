/*
 * Measures wide-character text and rasterises it into an RGBA image with one font at one size.
 * GetFontImage calls RenderImage, which has CountSizeParams split the text into lines and then
 * walks the same lines again, drawing glyphs or custom symbols at a moving pen. The FreeType face
 * comes from a library shared by the fonts and is taken on first use. Work on the face happens
 * under that library's lock, because loading a glyph overwrites the face's single glyph slot.
 */
#include "ttf_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

#include "glyph_raster.h"
#include "graphics_text.h"
#include "log.h"
#include "texture.h"
#include "texture_resource.h"

TTFLibrary TTFFont::s_library;

namespace {

const char* const kFontSource = "Engine/library/game_scene/source/object/TTFFont";

void Say(int line, const char* text)
{
    Singletone<MessageManager>::instance()->WriteLine(MessageManager::Message, kFontSource, line, text);
}

// 1/64 pixel to pixels, truncated toward zero.
int Pixels(long value) { return static_cast<int>(value / 64); }

int PowerOfTwo(int x) { return static_cast<int>(math_lib::GetPowerOfTwo(static_cast<unsigned long>(std::max(x, 1)))); }

// Clamps to 0..1 and truncates: 0.5 gives 127.5 and so 127, and anything above 1 gives 255.
uint8_t ColourByte(float v)
{
    const float scaled = std::min(std::max(v, 0.f), 1.f) * 255.f;
    return static_cast<uint8_t>(scaled);
}

}  // namespace

TTFFont::TTFFont(const std::string& name, int size) : m_name(name), m_size(size) { }

TTFFont::~TTFFont() { Reset(); }

// Gives back the one reference this font holds. A second call finds m_faceHeld false and returns
// nothing twice; a later measurement takes the face again through HoldFace.
void TTFFont::Reset()
{
    cCriticalSectionLock lock(s_library.GetLock());
    if (m_faceHeld)
        s_library.DeleteFace(m_name, m_size, m_face);
    m_faceHeld = false;
    m_face = nullptr;
}

// Takes at most one reference, however often it is called, so that a single DeleteFace in Reset
// balances it. A failure is not remembered, and the next call tries again. The caller holds the
// library's lock.
bool TTFFont::HoldFace()
{
    if (m_faceHeld)
        return true;
    FT_FaceRec_* face = nullptr;
    if (!s_library.GenerateFace(m_name, m_size, face))
        return false;
    m_face = face;
    m_faceHeld = true;
    return true;
}

// Adds to the symbols already set. An entry whose texture cannot be had is skipped, so an earlier
// symbol for that character stays in place.
void TTFFont::SetCustomSymbols(const std::map<wchar_t, std::string>& symbols)
{
    for (const auto& entry : symbols) {
        res_ptr<cTextureResource> texture(entry.second);
        if (texture.empty() || texture->texture() == nullptr)
            continue;
        m_customSymbols[entry.first] = texture;
    }
}

bool TTFFont::GetCharMetrics(wchar_t character, sGlyphMetrics& metrics)
{
    cCriticalSectionLock lock(s_library.GetLock());
    if (!HoldFace())
        return false;
    const FT_UInt index = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(character));
    // Index 0 is FreeType's answer for a character the font does not have. metrics is left as it
    // was on both failure paths.
    if (index == 0) {
        Say(__LINE__, "Error: FT_Get_Char_Index return 0");
        return false;
    }
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0) {
        Say(__LINE__, "Error: FT_Load_Glyph");
        return false;
    }
    const FT_Glyph_Metrics& m = m_face->glyph->metrics;
    metrics.advance = Pixels(m.horiAdvance);
    metrics.bearing_x = Pixels(m.horiBearingX);
    metrics.bearing_y = Pixels(m.horiBearingY);
    metrics.width = Pixels(m.width);
    metrics.height = Pixels(m.height);
    return true;
}

// A custom symbol takes precedence over the font's glyph. Its bearing_y equals its height, so it
// stands on the baseline and adds no descent.
bool TTFFont::CharSize(wchar_t c, sGlyphMetrics& metrics)
{
    const auto symbol = m_customSymbols.find(c);
    if (symbol != m_customSymbols.end() && symbol->second && symbol->second->texture() != nullptr) {
        const cTexture* t = symbol->second->texture();
        metrics = sGlyphMetrics();
        metrics.advance = t->GetUsedWidth();
        metrics.width = t->GetUsedWidth();
        metrics.bearing_y = t->GetUsedHeight();
        metrics.height = t->GetUsedHeight();
        return true;
    }
    return GetCharMetrics(c, metrics);
}

// ---------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------

namespace {

// Extends the line by one glyph. A glyph 14 high with bearing_y 10 reaches 4 below the baseline;
// alone on its line with a spacing of 2 it gives ascent 10, descent 4, extent 14 and height 16.
void Place(TTFFont::LineParams& line, const TTFFont::sGlyphMetrics& g, int spacing)
{
    line.width += g.advance;
    line.ascent = std::max(line.ascent, g.bearing_y);
    line.descent = std::max(line.descent, g.height - g.bearing_y);
    line.extent = line.ascent + line.descent;
    line.height = line.extent + spacing;
    line.glyphs = true;
}

}  // namespace

// width is the wrapping limit on entry and the widest line on return. begin and end of a line are
// indexes into text. On failure lines holds one default entry, and width and height keep their
// values.
bool TTFFont::CountSizeParams(const std::wstring& text, std::vector<LineParams>& lines, int flags, int& width,
                              int& height)
{
    cCriticalSectionLock lock(s_library.GetLock());
    lines.assign(1, LineParams());
    if (!HoldFace())
        return false;
    const int limit = width;
    const bool isShort = (flags & FLAG_SHORT) != 0;
    // An empty line between others is as tall as the font's line.
    const int emptyLine = Pixels(m_face->size->metrics.ascender - m_face->size->metrics.descender) + m_lineSpacing;

    sGlyphMetrics dot;
    const bool haveDot = isShort && CharSize(L'.', dot);
    // Room for three dots is held back from the first character on: with a limit of 100 and dots 4
    // wide, the text itself may fill 88.
    const int reserve = haveDot ? 3 * dot.advance : 0;

    std::list<cGraphicsTextBase::sWord> words;
    cGraphicsTextBase::get_words(words, text.c_str());
    int widest = 0;
    int total = 0;
    bool cut = false;

    // Finishes the current line and opens the next one. The end of one line and the start of the
    // next are separate arguments so that a line break or a blank run can fall between them and
    // belong to neither.
    auto closeLine = [&](int end, int next) {
        LineParams& line = lines.back();
        line.end = end;
        if (!line.glyphs)
            line.height = emptyLine;
        widest = std::max(widest, line.width);
        total += line.height;
        lines.emplace_back();
        lines.back().begin = next;
    };

    for (const cGraphicsTextBase::sWord& word : words) {
        const int wordStart = static_cast<int>(word.start - text.c_str());
        if (word.line_break) {
            // Short text stays on one line, so its line breaks are passed over.
            if (!isShort)
                closeLine(wordStart, wordStart + 1);
            continue;
        }
        const bool cjk = cGraphicsTextBase::IsCJK(word.start, static_cast<unsigned long>(word.length));
        // The current line before the word, to take the word off again.
        LineParams before = lines.back();
        bool dropped = false;
        for (int k = 0; k < word.length;) {
            const wchar_t c = word.start[k];
            sGlyphMetrics g;
            // A character without metrics takes no room here, and DrawGlyph does not move the pen
            // for one the font lacks.
            if (!CharSize(c, g)) {
                ++k;
                continue;
            }
            // Fetched anew for each character, because closeLine grows the vector and may move its
            // elements.
            LineParams& line = lines.back();
            // An exact fit is allowed: with no reserve and a limit of 100, a line of 90 takes a
            // glyph of 10 but not one of 11.
            if (limit - reserve < line.width + g.advance) {
                if (isShort) {
                    line.end = wordStart + k;
                    if (haveDot) {
                        Place(line, dot, m_lineSpacing);
                        // Place has counted one dot, and this adds the other two.
                        line.width += 2 * dot.advance;
                    }
                    cut = true;
                    break;
                }
                // Asking for a glyph on the line keeps the loop moving: on a fresh line a
                // character that is too wide falls through and is placed, instead of opening new
                // lines forever.
                if (cjk && line.glyphs) {
                    // Broken between two characters: this one starts the next line.
                    closeLine(wordStart + k, wordStart + k);
                    before = lines.back();
                    continue;
                }
                // words counts the words finished on this line. At zero there is nothing to break
                // after, so an overlong word runs past the limit.
                if (!cjk && line.words > 0) {
                    // The whole word goes to the next line; a blank run is
                    // dropped at the break.
                    line = before;
                    if (word.blank) {
                        closeLine(wordStart, wordStart + word.length);
                        dropped = true;
                        break;
                    }
                    closeLine(wordStart, wordStart);
                    before = lines.back();
                    // The word is measured again from its first character, now against the empty
                    // line.
                    k = 0;
                    continue;
                }
                // A word wider than the line on a line of its own: placed anyway.
            }
            Place(line, g, m_lineSpacing);
            ++k;
        }
        if (cut)
            break;
        // A blank run dropped at a break must not count, or the next word would find a new line
        // that already seems to have a word before it.
        if (!dropped)
            ++lines.back().words;
    }
    // The last line never passes through closeLine, so its end, width and height are added here.
    // After a cut, end already marks where the dots go.
    if (!cut)
        lines.back().end = static_cast<int>(text.size());
    widest = std::max(widest, lines.back().width);
    // Lines lower than their glyphs (a negative spacing) add up to no less than nothing.
    width = std::max(widest, 0);
    height = std::max(total + lines.back().height, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Rasterising
// ---------------------------------------------------------------------------

void TTFFont::DrawGlyph(unsigned char* image, int imageWidth, int imageHeight, wchar_t c, int& penX, int top,
                        int ascent, wchar_t next)
{
    const FT_UInt index = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(c));
    if (index == 0)
        return;
    int w = 0, h = 0;
    const enGlyphPicture picture = LoadGlyphPicture(m_face, index, &w, &h);
    // Reported once per font, since the same glyph may be drawn many times.
    if (picture == GLYPH_TOO_LARGE && !m_largeGlyphNoticed) {
        m_largeGlyphNoticed = true;
        LOG_ERROR("font \"%s\" at %d: a glyph of %d x %d pixels is left out (damaged font)", m_name.c_str(), m_size,
                  w, h);
    }
    if (picture == GLYPH_MISSING)
        return;
    // A glyph left out still takes the room it was measured with.
    const FT_GlyphSlot slot = m_face->glyph;
    if (picture == GLYPH_DRAWN) {
        const int left = penX + slot->bitmap_left;
        // top + ascent is the baseline. With top 0, ascent 10 and a bearing of 7 the bitmap starts
        // at row 3.
        const int row0 = top + ascent - Pixels(slot->metrics.horiBearingY);
        BlitGlyph(slot->bitmap, image, imageWidth, imageHeight, left, row0, ColourByte(m_color.r),
                  ColourByte(m_color.g), ColourByte(m_color.b));
    }
    penX += Pixels(slot->advance.x);
    // A next of 0 means no kerning, as at the end of the text and for the dots. Kerning enters
    // only here; the measured widths are sums of plain advances.
    if (next != 0 && FT_HAS_KERNING(m_face)) {
        FT_Vector kern;
        const FT_UInt nextIndex = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(next));
        if (nextIndex != 0 && FT_Get_Kerning(m_face, index, nextIndex, FT_KERNING_DEFAULT, &kern) == 0)
            penX += Pixels(kern.x);
    }
}

// Copies the symbol's pixels over the image without blending, clipped to both the symbol and the
// image, and moves the pen by the full width even where nothing could be copied.
void TTFFont::DrawSymbol(unsigned char* image, int imageWidth, int imageHeight, cTexture* symbol, int& penX,
                         int top, int ascent)
{
    const int w = symbol->GetUsedWidth();
    const int h = symbol->GetUsedHeight();
    sTextureLock locked;
    if (symbol->lock(locked) && locked.pixels != nullptr) {
        const int row0 = top + ascent - h;
        // A symbol that starts above the image loses its top rows: with row0 at -4, copying begins
        // at its row 4.
        const int yFrom = std::max(0, -row0), yTo = std::min(std::min(h, locked.height), imageHeight - row0);
        const int xFrom = std::max(0, -penX), xTo = std::min(std::min(w, locked.width), imageWidth - penX);
        for (int y = yFrom; y < yTo; ++y) {
            const unsigned char* in = static_cast<const unsigned char*>(locked.pixels) +
                                      static_cast<long>(y) * locked.pitch + static_cast<long>(xFrom) * 4;
            unsigned char* out = image + (static_cast<long>(row0 + y) * imageWidth + penX + xFrom) * 4;
            // When the symbol lies wholly outside, the difference is zero or negative, and as a
            // size_t a negative one would be huge.
            if (xTo > xFrom)
                std::memcpy(out, in, static_cast<size_t>(xTo - xFrom) * 4);
        }
        symbol->unlock();
    }
    std::free(locked.pixels);
    penX += w;
}

// width is the wrapping limit on entry. On success width and height give the text's size,
// imageWidth and imageHeight that of the larger texture around it; on failure all four are left
// alone.
bool TTFFont::RenderImage(cMemoryStream& stream, const std::wstring& text, int flags, int& width, int& height,
                          int& imageWidth, int& imageHeight)
{
    cCriticalSectionLock lock(s_library.GetLock());
    if (!HoldFace())
        return false;
    if (m_shortText)
        flags |= FLAG_SHORT;
    const bool isShort = (flags & FLAG_SHORT) != 0;
    std::vector<LineParams> lines;
    int measuredWidth = width;
    int measuredHeight = 0;
    // Cannot fail at this point, as the face is already held, and it leaves at least one line,
    // which lines[0] below relies on.
    CountSizeParams(text, lines, flags, measuredWidth, measuredHeight);
    if (measuredWidth > kMaxImageSide || measuredHeight > kMaxImageSide) {
        LOG_ERROR("text of %d x %d pixels cut to %d x %d", measuredWidth, measuredHeight,
                  std::min(measuredWidth, static_cast<int>(kMaxImageSide)),
                  std::min(measuredHeight, static_cast<int>(kMaxImageSide)));
        measuredWidth = std::min(measuredWidth, static_cast<int>(kMaxImageSide));
        measuredHeight = std::min(measuredHeight, static_cast<int>(kMaxImageSide));
    }
    const int textureWidth = PowerOfTwo(measuredWidth);
    const int textureHeight = PowerOfTwo(measuredHeight);
    // Four bytes a pixel: sides of 128 and 32 need 16384 bytes.
    const unsigned long bytes = static_cast<unsigned long>(textureWidth) * textureHeight * 4;
    stream.resize(bytes);
    stream.seek(0, SEEK_OFFSET_BEGIN);
    unsigned char* image = stream.data();
    if (image == nullptr || stream.size() != bytes)
        return false;
    // Pixels no glyph covers must be transparent, and the stream may hold an earlier image.
    std::memset(image, 0, bytes);

    std::size_t lineIndex = 0;
    int penY = 0;
    auto lineStart = [&](const LineParams& line) {
        int x = 0;
        if (flags & FLAG_RIGHT)
            x = measuredWidth - line.width;
        else if (flags & FLAG_CENTER)
            x = (measuredWidth - line.width) / 2;
        // In a width of 100 a line of 60 starts at 40 when right-aligned and at 20 when centred. A
        // line wider than an image cut to the maximum side would start below 0, so it begins at
        // the left edge.
        return std::max(x, 0);
    };
    int penX = lineStart(lines[0]);
    int dots = 0;
    const int length = static_cast<int>(text.size());
    int i = lines[0].begin;
    while (i < length && lineIndex < lines.size()) {
        const LineParams& line = lines[lineIndex];
        // Text that was not cut ends at length, so the loop stops before any dots are drawn. After
        // a cut, i stays put while the dots are counted.
        if (i >= line.end) {
            if (isShort) {
                // The three dots stand where the text was cut.
                DrawGlyph(image, textureWidth, textureHeight, L'.', penX, penY, line.ascent, 0);
                if (++dots == 3)
                    break;
                continue;
            }
            penY += line.height;
            if (++lineIndex >= lines.size())
                break;
            penX = lineStart(lines[lineIndex]);
            i = std::max(i, lines[lineIndex].begin);
            continue;
        }
        const wchar_t c = text[static_cast<std::size_t>(i)];
        const wchar_t next = i + 1 < length ? text[static_cast<std::size_t>(i) + 1] : 0;
        ++i;
        if (c == 10 || c == 13)
            continue;
        const auto symbol = m_customSymbols.find(c);
        if (symbol != m_customSymbols.end() && symbol->second && symbol->second->texture() != nullptr)
            DrawSymbol(image, textureWidth, textureHeight, symbol->second->texture(), penX, penY, line.ascent);
        else
            DrawGlyph(image, textureWidth, textureHeight, c, penX, penY, line.ascent, next);
    }
    width = measuredWidth;
    height = measuredHeight;
    imageWidth = textureWidth;
    imageHeight = textureHeight;
    return true;
}

// The caller owns the returned texture. Null means the face or the image memory could not be had.
cTexture* TTFFont::GetFontImage(cMemoryStream& stream, const std::wstring& text, int flags, int& width, int& height)
{
    int imageWidth = 0;
    int imageHeight = 0;
    if (!RenderImage(stream, text, flags, width, height, imageWidth, imageHeight))
        return nullptr;
    return new cTexture(imageWidth, imageHeight, COLOR_FORMAT_RGBA8, stream.data(), static_cast<int>(stream.size()));
}

/*
 * Turns one glyph of a FreeType face into a picture and copies its coverage into an RGBA image.
 * LoadGlyphPicture loads the glyph, checks its size against a bound that grows with the face's
 * pixel size, and leaves the bitmap in the face's glyph slot. GlyphCoverage and BlitGlyph then
 * read such a bitmap, both through the same layout check and the same pixel decoder. The slot
 * belongs to the face, so a picture must be used before the next glyph is loaded into it.
 */
#include "glyph_raster.h"

#include FT_OUTLINE_H

#include <algorithm>

namespace {

// Bits one pixel takes in the mode (0: a mode not read here).
int BitsPerPixel(unsigned char mode)
{
    // Keep these modes in step with CoverageIn: a mode known only here would pass the readable
    // check and then decode as 0.
    switch (mode) {
    case FT_PIXEL_MODE_MONO: return 1;
    case FT_PIXEL_MODE_GRAY2: return 2;
    case FT_PIXEL_MODE_GRAY4: return 4;
    case FT_PIXEL_MODE_GRAY: return 8;
    case FT_PIXEL_MODE_BGRA: return 32;
    default: return 0;
    }
}

// Pixel x of a row of a readable bitmap.
uint8_t CoverageIn(const FT_Bitmap& bitmap, const unsigned char* row, int x)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    // The factor 85 spreads 0..3 over 0..255, as 17 does for 0..15 below. The leftmost pixel sits
    // in the high bits: x = 5 reads byte 1 shifted by 4.
    case FT_PIXEL_MODE_GRAY2: return static_cast<uint8_t>(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4: return static_cast<uint8_t>(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
    case FT_PIXEL_MODE_GRAY: {
        const int levels = bitmap.num_grays;
        if (levels <= 1 || levels == 256)
            return row[x];
        // With 17 levels, 8 becomes 127 and 16 becomes 255; the min holds a byte above the top
        // level at 255.
        return static_cast<uint8_t>(std::min(255, row[x] * 255 / (levels - 1)));
    }
    // Only alpha is taken, so a colour glyph is painted in the caller's single colour.
    case FT_PIXEL_MODE_BGRA: return row[x * 4 + 3];
    default: return 0;
    }
}

bool Within(long long w, long long h, int bound) { return w <= bound && h <= bound; }

void Report(int* width, int* height, long long w, long long h)
{
    // The clamp to 0..2^30 keeps the casts to int in range.
    const long long most = 1LL << 30;
    if (width != nullptr)
        *width = static_cast<int>(std::min(std::max(w, 0LL), most));
    if (height != nullptr)
        *height = static_cast<int>(std::min(std::max(h, 0LL), most));
}

}  // namespace

int GlyphBound(FT_Face face)
{
    int ppem = 0;
    if (face != nullptr && face->size != nullptr)
        ppem = std::max(face->size->metrics.x_ppem, face->size->metrics.y_ppem);
    return std::max(kMinGlyphBound, kMaxGlyphEms * ppem);
}

enGlyphPicture LoadGlyphPicture(FT_Face face, FT_UInt index, int* width, int* height)
{
    Report(width, height, 0, 0);
    if (face == nullptr || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return GLYPH_MISSING;
    const FT_GlyphSlot slot = face->glyph;
    const int bound = GlyphBound(face);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The rasteriser's work grows with the picture's area: the size is
        // known from the outline's control box before anything is drawn.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // Coordinates are 1/64 pixel, the low edge rounded down and the high edge up: xMin -10 and
        // xMax 70 give 2 - (-1) = 3 pixels.
        const long long w = ((static_cast<long long>(box.xMax) + 63) >> 6) - (static_cast<long long>(box.xMin) >> 6);
        const long long h = ((static_cast<long long>(box.yMax) + 63) >> 6) - (static_cast<long long>(box.yMin) >> 6);
        // Reported before the test, so the caller also learns the size of a refused glyph.
        Report(width, height, w, h);
        if (!Within(w, h, bound))
            return GLYPH_TOO_LARGE;
    }
    // A bitmap glyph (a strike of the file) is its picture already.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return GLYPH_MISSING;
    Report(width, height, slot->bitmap.width, slot->bitmap.rows);
    // One pixel more on a side than the control box said is the rounding
    // of the renderer.
    if (!Within(slot->bitmap.width, slot->bitmap.rows, bound + 1))
        return GLYPH_TOO_LARGE;
    return GLYPH_DRAWN;
}

bool IsReadableGlyphBitmap(const FT_Bitmap& bitmap)
{
    const int bits = BitsPerPixel(bitmap.pixel_mode);
    // A row must hold its pixels: 10 mono pixels need 10 bits, and a pitch of 2 gives 16. Bitmaps
    // with a negative pitch (rows stored bottom up) are refused.
    return bits != 0 && bitmap.buffer != nullptr && bitmap.pitch > 0 &&
           static_cast<long long>(bitmap.width) * bits <= static_cast<long long>(bitmap.pitch) * 8;
}

uint8_t GlyphCoverage(const FT_Bitmap& bitmap, int x, int y)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(bitmap.width) || y >= static_cast<int>(bitmap.rows) ||
        !IsReadableGlyphBitmap(bitmap))
        return 0;
    return CoverageIn(bitmap, bitmap.buffer + static_cast<long>(y) * bitmap.pitch, x);
}

void BlitGlyph(const FT_Bitmap& bitmap, uint8_t* rgba, int w, int h, int left, int top, uint8_t r, uint8_t g,
               uint8_t b)
{
    if (rgba == nullptr || !IsReadableGlyphBitmap(bitmap))
        return;
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    // Only what lies inside the image is written.
    const int yFrom = std::max(0, -top), yTo = std::min(rows, h - top);
    // With left = -3, 10 columns and w = 5, x runs from 3 to 7 and fills image columns 0 to 4.
    const int xFrom = std::max(0, -left), xTo = std::min(columns, w - left);
    for (int y = yFrom; y < yTo; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        uint8_t* out = rgba + (static_cast<long>(top + y) * w + left) * 4;
        for (int x = xFrom; x < xTo; ++x) {
            const uint8_t a = CoverageIn(bitmap, row, x);
            uint8_t* px = out + x * 4;
            // The stronger coverage wins without blending, so overlapping glyphs don't erase each
            // other and empty pixels leave the image alone.
            if (a > px[3]) {
                px[0] = r;
                px[1] = g;
                px[2] = b;
                px[3] = a;
            }
        }
    }
}

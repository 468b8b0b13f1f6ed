#pragma once
// Glyphs drawn with FreeType into RGBA images, shared by the engine's
// TrueType texts and the platform's system-font texts.  A glyph bitmap comes
// in whatever pixel mode its font holds: 8-bit coverage from the outline
// rasteriser, but 1-bit rows (BDF and PCF fonts, the embedded monochrome
// strikes of many CJK fonts), 2- or 4-bit grey or colour (BGRA) strikes
// straight from the file.  Every mode is read as 8-bit coverage here.
//
// The work of one glyph is bounded by the size asked for: a glyph whose
// picture would be more than kMaxGlyphEms em squares across (a damaged or
// hostile font, whose outline reaches thousands of pixels at a text size)
// is not rendered at all.
//
//     FT_UInt index = FT_Get_Char_Index(face, c);
//     if (LoadGlyphPicture(face, index) == GLYPH_DRAWN)
//         BlitGlyph(face->glyph->bitmap, rgba, w, h, left, top, 255, 255, 255);
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

enum enGlyphPicture {
    GLYPH_DRAWN,     // face->glyph->bitmap holds the picture
    GLYPH_MISSING,   // not loaded or not rendered (no picture)
    GLYPH_TOO_LARGE, // larger than the bound: left out
};

// A glyph's picture may reach this many ems (the face's pixel size) on
// either side, and never less than kMinGlyphBound pixels.
constexpr int kMaxGlyphEms = 8;
constexpr int kMinGlyphBound = 64;

// The longest side, in pixels, of a glyph picture of the face at its size.
int GlyphBound(FT_Face face);

// Loads glyph `index` of the face (FT_LOAD_DEFAULT; index 0 is the font's
// missing-glyph picture) and, when its picture
// stays within GlyphBound, renders it.  Pixel counts it would have are
// written to width and height when given (also for GLYPH_TOO_LARGE).
enGlyphPicture LoadGlyphPicture(FT_Face face, FT_UInt index, int* width = nullptr, int* height = nullptr);

// The coverage (0..255) of pixel x of row y of a bitmap in any pixel mode
// this file reads; 0 for modes it does not (and outside the bitmap).
uint8_t GlyphCoverage(const FT_Bitmap& bitmap, int x, int y);
// Whether the bitmap's rows can be read in its mode (a known mode, rows of
// at least the width's bits).
bool IsReadableGlyphBitmap(const FT_Bitmap& bitmap);

// Draws the bitmap into an RGBA image of w x h pixels with its top-left
// pixel at (left, top), clipped to the image: a pixel takes the colour and
// the glyph's coverage as alpha where that coverage is above its alpha.
void BlitGlyph(const FT_Bitmap& bitmap, uint8_t* rgba, int w, int h, int left, int top, uint8_t r, uint8_t g,
               uint8_t b);

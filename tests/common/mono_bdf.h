#pragma once
// A small bitmap font (BDF, 1 bit a pixel) for the text tests: FreeType
// hands its glyphs out as 1-bit rows, as it does the monochrome strikes of
// many CJK TrueType fonts.
//
//     const std::string bdf = MonoBdfFont();   // write it as "mono.ttf" for the packs
//     ... draw L"A" at 12 points (16 pixels at 96 dpi) ...
//     MonoGlyphLit(x, y)                        // the pixel the glyph sets
//
// The one glyph, "A", is kMonoGlyphWidth x kMonoGlyphHeight pixels (nine
// columns: its rows take two bytes, the last one a single bit), drawn from
// the top-left corner of its box, which stands on the baseline; its advance
// is one column more.
#include <cstdio>
#include <string>

constexpr int kMonoPixels = 16;  // the font's one size
constexpr int kMonoPoints = 12;  // that size in points at 96 dpi
constexpr int kMonoGlyphWidth = 9;
constexpr int kMonoGlyphHeight = 12;

// Whether pixel (x, y) of the glyph (0, 0 top left) is set: a pattern of
// diagonals that lights the first and the last column in some rows.
inline bool MonoGlyphLit(int x, int y) { return (x + y) % 3 == 0; }

inline std::string MonoBdfFont()
{
    std::string rows;
    for (int y = 0; y < kMonoGlyphHeight; ++y) {
        unsigned bits = 0;  // 16 bits, the first pixel in the highest
        for (int x = 0; x < kMonoGlyphWidth; ++x)
            if (MonoGlyphLit(x, y))
                bits |= 0x8000u >> x;
        char line[8];
        std::snprintf(line, sizeof line, "%04X\n", bits);
        rows += line;
    }
    const std::string size = std::to_string(kMonoPixels);
    return "STARTFONT 2.1\n"
           "FONT -test-mono-medium-r-normal--" + size + "-" + std::to_string(kMonoPoints * 10) +
           "-96-96-c-100-iso10646-1\n"
           "SIZE " + std::to_string(kMonoPoints) + " 96 96\n"
           "FONTBOUNDINGBOX 10 16 0 -4\n"
           "STARTPROPERTIES 5\n"
           "PIXEL_SIZE " + size + "\n"
           "FONT_ASCENT 12\n"
           "FONT_DESCENT 4\n"
           "CHARSET_REGISTRY \"ISO10646\"\n"
           "CHARSET_ENCODING \"1\"\n"
           "ENDPROPERTIES\n"
           "CHARS 1\n"
           "STARTCHAR A\n"
           "ENCODING 65\n"
           "SWIDTH 600 0\n"
           "DWIDTH 10 0\n"
           "BBX 9 12 0 0\n"
           "BITMAP\n" + rows +
           "ENDCHAR\n"
           "ENDFONT\n";
}

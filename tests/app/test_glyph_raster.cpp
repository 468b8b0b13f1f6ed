// Glyph bitmaps of every pixel mode FreeType hands out, read as coverage
// and drawn clipped into an RGBA image; bitmaps whose rows cannot hold their
// width are not read at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyph_raster.h"

namespace {

FT_Bitmap Bitmap(unsigned char mode, int width, int rows, int pitch, std::vector<unsigned char>& bytes,
                 int grays = 256)
{
    FT_Bitmap b{};
    b.pixel_mode = mode;
    b.width = static_cast<unsigned>(width);
    b.rows = static_cast<unsigned>(rows);
    b.pitch = pitch;
    b.num_grays = static_cast<unsigned short>(grays);
    b.buffer = bytes.empty() ? nullptr : bytes.data();
    return b;
}

TEST(GlyphRaster, EveryPixelModeReadsAsCoverage)
{
    const struct {
        const char* what;
        unsigned char mode;
        int width;
        int pitch;
        std::vector<unsigned char> row;
        int grays;
        std::vector<int> coverage;  // of the row's pixels
    } cases[] = {
        {"1 bit, nine pixels in two bytes", FT_PIXEL_MODE_MONO, 9, 2, {0xA5, 0x80}, 256,
         {255, 0, 255, 0, 0, 255, 0, 255, 255}},
        {"2 bits", FT_PIXEL_MODE_GRAY2, 5, 2, {0x1B, 0xC0}, 256, {0, 85, 170, 255, 255}},
        {"4 bits", FT_PIXEL_MODE_GRAY4, 3, 2, {0x0F, 0x80}, 256, {0, 255, 136}},
        {"8 bits", FT_PIXEL_MODE_GRAY, 3, 4, {0, 7, 255, 9}, 256, {0, 7, 255}},
        {"8 bits of 5 levels", FT_PIXEL_MODE_GRAY, 3, 3, {0, 2, 4}, 5, {0, 127, 255}},
        {"colour: its alpha", FT_PIXEL_MODE_BGRA, 2, 8, {1, 2, 3, 40, 9, 9, 9, 200}, 256, {40, 200}},
        {"subpixel rows: not read", FT_PIXEL_MODE_LCD, 1, 3, {255, 255, 255}, 256, {0}},
        {"rows shorter than the width", FT_PIXEL_MODE_GRAY, 4, 2, {255, 255}, 256, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = c.row;
        const FT_Bitmap bitmap = Bitmap(c.mode, c.width, 1, c.pitch, bytes, c.grays);
        std::vector<int> got;
        for (int x = 0; x < c.width; ++x)
            got.push_back(GlyphCoverage(bitmap, x, 0));
        EXPECT_EQ(got, c.coverage);
        EXPECT_EQ(GlyphCoverage(bitmap, c.width, 0), 0) << "outside";
        EXPECT_EQ(GlyphCoverage(bitmap, 0, 1), 0) << "outside";

        // Drawn into an image a pixel wider: the colour where covered, the
        // last column untouched.
        std::vector<uint8_t> rgba(static_cast<std::size_t>(c.width + 1) * 4, 0);
        BlitGlyph(bitmap, rgba.data(), c.width + 1, 1, 0, 0, 10, 20, 30);
        for (int x = 0; x <= c.width; ++x) {
            const int a = x < c.width ? c.coverage[static_cast<std::size_t>(x)] : 0;
            EXPECT_EQ(rgba[x * 4 + 3], a) << x;
            EXPECT_EQ(rgba[x * 4], a > 0 ? 10 : 0) << x;
        }
    }
}

TEST(GlyphRaster, ABlitIsClippedToTheImageAndKeepsTheHigherAlpha)
{
    // A 3 x 3 mono glyph, all set, drawn at (-1, 2) into a 2 x 4 image.
    std::vector<unsigned char> bytes = {0xE0, 0xE0, 0xE0};
    const FT_Bitmap bitmap = Bitmap(FT_PIXEL_MODE_MONO, 3, 3, 1, bytes);
    std::vector<uint8_t> rgba(2 * 4 * 4, 0);
    rgba[(3 * 2 + 1) * 4 + 3] = 255;  // (1, 3): already opaque, stays as it is
    BlitGlyph(bitmap, rgba.data(), 2, 4, -1, 2, 7, 7, 7);
    std::string alphas;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            alphas += rgba[(y * 2 + x) * 4 + 3] != 0 ? (rgba[(y * 2 + x) * 4] == 7 ? 'g' : 'o') : '.';
    EXPECT_EQ(alphas, "....ggg" "o");
}

}  // namespace

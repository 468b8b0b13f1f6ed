// Texts drawn with system fonts (GetFontImage): the fitted label, one line
// cut at the box or several wrapped within it, the alignments, white on
// transparent, and the PNG written at the stream's position.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "stream.h"

namespace {

// Decoded pixels, four bytes each, top row first and without padding. In a picture 10 wide, the
// alpha of pixel (2, 1) is byte (10 + 2) * 4 + 3 = 51.
struct sPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    int Alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
    // The first column with a lit pixel in rows top..bottom (-1: none).
    int FirstLit(int top, int bottom) const
    {
        for (int x = 0; x < width; ++x)
            for (int y = top; y < bottom; ++y)
                if (Alpha(x, y) > 0)
                    return x;
        return -1;
    }
    // The same search from the right edge; as above, the row "bottom" itself is not looked at.
    int LastLit(int top, int bottom) const
    {
        for (int x = width - 1; x >= 0; --x)
            for (int y = top; y < bottom; ++y)
                if (Alpha(x, y) > 0)
                    return x;
        return -1;
    }
};

bool Decode(const unsigned char* bytes, std::size_t size, sPicture& out)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size))
        return false;
    // Setting the format between the two read calls makes libpng convert whatever the file holds
    // to RGBA.
    png.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    return png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

sPicture Draw(const std::wstring& text, int alignment, bool isShort, int width, int height = 100, int size = 18)
{
    cMemoryStream stream;
    GetFontImage(stream, text, "arial", size, alignment, isShort, width, height);
    sPicture picture;
    // A failed decode marks the calling test as failed but does not stop it, and the picture is
    // returned as it is.
    EXPECT_TRUE(Decode(stream.data(), stream.size(), picture)) << "a whole PNG file";
    return picture;
}

TEST(FontImageTest, OneShortLineIsCutAtTheBoxAndAnyLineFitsItsText)
{
    // The box is far wider than the text, so the height of this picture serves as the height of
    // one line in the checks below.
    const sPicture whole = Draw(L"Hello", 0, true, 1000);
    EXPECT_GT(whole.width, 20);
    EXPECT_LT(whole.width, 1000) << "fitted to the text";
    EXPECT_GT(whole.height, 10);

    const sPicture cut = Draw(L"Hello there, this is far too long", 0, true, 80);
    EXPECT_EQ(cut.width, 80);
    EXPECT_EQ(cut.height, whole.height) << "one line";

    const sPicture wrapped = Draw(L"Hello there, this is far too long", 0, false, 80);
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GE(wrapped.height, 4 * whole.height) << "several lines within the width";
    // Wrapped text is a whole number of lines high, with no extra spacing between them.
    EXPECT_EQ(wrapped.height % whole.height, 0);

    const sPicture lines = Draw(L"one\ntwo\n\nfour", 0, false, 1000);
    EXPECT_EQ(lines.height, 4 * whole.height) << "an empty line keeps its height";
}

TEST(FontImageTest, LinesAreAlignedLeftCentredOrRight)
{
    // A narrow line above a wide one: the wide line sets the label's width, so only the narrow one
    // has room to move.
    const std::wstring text = L"ii\nmmmmmm";
    const sPicture left = Draw(text, 0, false, 1000);
    const int line = left.height / 2;
    const int wideStart = left.FirstLit(line, left.height);
    // 0 is left and 1 is centre; the other values tried, a negative one included, give right.
    const struct {
        int alignment;
        const char* what;
    } cases[] = {{0, "left"}, {1, "centre"}, {2, "right"}, {3, "right"}, {-1, "right"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        const sPicture p = Draw(text, c.alignment, false, 1000);
        ASSERT_EQ(p.width, left.width);
        const int narrowStart = p.FirstLit(0, line);
        const int narrowEnd = p.LastLit(0, line);
        const std::string what = c.what;
        if (what == "left")
            EXPECT_LE(narrowStart, wideStart + 2);
        else if (what == "right")
            EXPECT_GE(narrowEnd, p.width - 4);
        else
            EXPECT_NEAR((narrowStart + narrowEnd) / 2, p.width / 2, 3);
        EXPECT_EQ(p.FirstLit(line, p.height), wideStart) << "the widest line spans the label";
    }
}

TEST(FontImageTest, WhiteTextOnATransparentGroundWrittenAtTheStreamsPosition)
{
    cMemoryStream stream;
    stream.write("head", 4);
    // The unknown family must still yield a picture, so some other font has to stand in.
    GetFontImage(stream, L"Ab", "a family nobody has", 24, 0, false, 200, 50);
    // More than the 4 bytes of "head" and the 8 bytes of a PNG signature.
    ASSERT_GT(stream.size(), 12u);
    EXPECT_EQ(std::memcmp(stream.data(), "head", 4), 0);
    EXPECT_EQ(std::memcmp(stream.data() + 4, "\x89PNG", 4), 0);
    sPicture p;
    ASSERT_TRUE(Decode(stream.data() + 4, stream.size() - 4, p));
    int lit = 0;
    for (int i = 0; i < p.width * p.height; ++i) {
        const uint8_t* px = &p.rgba[static_cast<std::size_t>(i) * 4];
        if (px[3] == 0)
            continue;
        ++lit;
        // Softened edge pixels have a partial alpha but must still be full white: the colour is
        // not multiplied by the alpha.
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[1], 255);
        EXPECT_EQ(px[2], 255);
    }
    // Without enough lit pixels the colour checks above would pass on an empty picture.
    EXPECT_GT(lit, 30);
    EXPECT_EQ(p.Alpha(0, 0), 0);

    // Nothing to draw: one transparent pixel.
    const sPicture empty = Draw(L"", 0, false, 100);
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
    EXPECT_EQ(empty.Alpha(0, 0), 0);
}

}  // namespace

// Image decoders (no GL): PNG of every colour type and bit depth, JPEG, the
// padded RGBA layout, and damaged or truncated files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stream.h"
#include "support_images.h"
#include "texture.h"

namespace {

// ---------------------------------------------------------------------------
// PNG kinds: 3 x 2 images, decoded into a 4 x 2 padded buffer.

struct sPngCase {
    const char* name;
    int colorType;
    int bitDepth;
    // One inner vector per image row. Samples narrower than a byte fill it from the high bit down,
    // and the unused low bits of the last byte are zero.
    std::vector<std::vector<uint8_t>> rows;  // packed as in the file
    std::vector<uint8_t> expected;           // 6 texels RGBA, rows top first
    std::vector<uint8_t> palette = {};
    // Alpha for the first palette entries only; entries past its end are expected opaque. In
    // palette8_trns {0, 128} covers entries 0 and 1, so texels using entries 2 and 3 expect alpha
    // 255.
    std::vector<uint8_t> trnsAlpha = {};
    // Turns on the single transparent colour held in the next four fields. Grey images give it in
    // tg, RGB images in tr, tgr and tb.
    bool trnsColor = false;
    // The cases fill this struct by position, so the order of the fields matters: the tail "true,
    // 0, 40, 50, 60" of rgb8_trns skips tg and sets red 40, green 50, blue 60.
    uint16_t tg = 0, tr = 0, tgr = 0, tb = 0;
};

std::vector<sPngCase> PngCases()
{
    // Grey samples below 8 bits are stretched to the full range: a 2-bit 1 becomes 85 (255 / 3)
    // and a 4-bit 5 becomes 85 (5 * 17). The 16-bit samples repeat one byte, so 0x8080 gives 0x80
    // whether the low byte is dropped or the value is divided by 257. The transparent colour must
    // match exactly: with 128 chosen, 127 and 129 stay opaque, and matching texels keep their
    // colour and lose only their alpha.
    return {
        {"rgb8", PNG_COLOR_TYPE_RGB, 8,
            {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
            {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0,
                255, 255}},
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8,
            {{1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}},
            {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, {{0, 128, 255}, {1, 2, 3}},
            {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3,
                255}},
        {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 0, 20, 100, 30, 255}, {40, 1, 50, 2, 60, 3}},
            {10, 10, 10, 0, 20, 20, 20, 100, 30, 30, 30, 255, 40, 40, 40, 1, 50, 50, 50, 2, 60, 60, 60,
                3}},
        // 1 0 1 / 0 1 1
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, {{0xA0}, {0x60}},
            {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255,
                255, 255, 255, 255}},
        // 0 1 2 / 3 3 0
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, {{0x18}, {0xF0}},
            {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                0, 0, 0, 255}},
        // 0 5 15 / 1 2 3
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, {{0x05, 0xF0}, {0x12, 0x30}},
            {0, 0, 0, 255, 85, 85, 85, 255, 255, 255, 255, 255, 17, 17, 17, 255, 34, 34, 34, 255, 51,
                51, 51, 255}},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, {{0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF}, {0x01, 0x01, 0xFE, 0xFE, 0x7F, 0x7F}},
            {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 1, 1, 1, 255, 254, 254, 254, 255,
                127, 127, 127, 255}},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16,
            {{0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0xAA, 0xAA,
                    0xBB, 0xBB, 0xCC, 0xCC}},
            {0x10, 0x20, 0x30, 255, 0, 0, 0, 255, 255, 255, 255, 255, 1, 2, 3, 255, 0x80, 0x40, 0x20,
                255, 0xAA, 0xBB, 0xCC, 255}},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16,
            {{0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x00, 0x00, 1, 1, 2, 2, 3, 3, 0x80, 0x80, 9, 9, 8, 8,
                 7, 7, 0xFF, 0xFF},
                {0xFF, 0xFF, 0, 0, 0, 0, 0x40, 0x40, 0, 0, 0xFF, 0xFF, 0, 0, 0x41, 0x41, 0, 0, 0, 0,
                    0xFF, 0xFF, 0x42, 0x42}},
            {0x10, 0x20, 0x30, 0, 1, 2, 3, 0x80, 9, 8, 7, 255, 255, 0, 0, 0x40, 0, 255, 0, 0x41, 0, 0,
                255, 0x42}},
        {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16,
            {{0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x40, 0x40, 0x50, 0x50, 0x60, 0x60},
                {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01}},
            {0x10, 0x10, 0x10, 0x20, 0x30, 0x30, 0x30, 0x40, 0x50, 0x50, 0x50, 0x60, 0, 0, 0, 0, 255,
                255, 255, 255, 0x80, 0x80, 0x80, 1}},
        {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}, {3, 2, 1}},
            {10, 11, 12, 0, 20, 21, 22, 128, 30, 31, 32, 255, 40, 41, 42, 255, 30, 31, 32, 255, 20,
                21, 22, 128},
            {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42}, {0, 128}},
        // 1 0 1 / 0 0 1
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1, {{0xA0}, {0x20}},
            {200, 100, 50, 255, 5, 6, 7, 255, 200, 100, 50, 255, 5, 6, 7, 255, 5, 6, 7, 255, 200, 100,
                50, 255},
            {5, 6, 7, 200, 100, 50}},
        // 2 0 1 / 1 1 2
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, {{0x20, 0x10}, {0x11, 0x20}},
            {7, 8, 9, 255, 1, 2, 3, 255, 4, 5, 6, 255, 4, 5, 6, 255, 4, 5, 6, 255, 7, 8, 9, 255},
            {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"grey8_trns", PNG_COLOR_TYPE_GRAY, 8, {{0, 128, 255}, {128, 127, 129}},
            {0, 0, 0, 255, 128, 128, 128, 0, 255, 255, 255, 255, 128, 128, 128, 0, 127, 127, 127, 255,
                129, 129, 129, 255},
            {}, {}, true, 128},
        {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8,
            {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {40, 50, 60, 40, 50, 61, 0, 0, 0}},
            {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 255, 40, 50, 60, 0, 40, 50, 61, 255, 0, 0, 0,
                255},
            {}, {}, true, 0, 40, 50, 60},
    };
}

// Copies each case into a fixture, encodes it with MakePng, decodes the bytes and compares texel
// by texel. An ASSERT that fails leaves the whole test, so the cases after it do not run; the
// trace names the one that stopped it.
TEST(PngLoader, EveryColourTypeAndDepthDecodesToRgba)
{
    for (const sPngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a palette or transparent colour from the previous case
        // cannot carry over.
        sPngFixture fx;
        fx.width = 3;
        fx.height = 2;
        fx.colorType = c.colorType;
        fx.bitDepth = c.bitDepth;
        fx.rows = c.rows;
        fx.palette = c.palette;
        fx.trnsAlpha = c.trnsAlpha;
        fx.hasTrnsColor = c.trnsColor;
        fx.trnsGray = c.tg;
        fx.trnsRed = c.tr;
        fx.trnsGreen = c.tgr;
        fx.trnsBlue = c.tb;
        std::vector<uint8_t> file = MakePng(fx);
        ASSERT_FALSE(file.empty());

        sDecodedImage d = DecodeImage(file);
        ASSERT_TRUE(d.ok);
        // The rectangle gives the used 3 x 2 area, while pw and ph give the padded buffer.
        EXPECT_EQ(d.rect, sRect(0, 0, 3, 2));
        // Fatal checks, because the reads of column 3 below need a buffer that really is 4 texels
        // wide.
        ASSERT_EQ(d.pw, 4u);
        ASSERT_EQ(d.ph, 2u);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // The expected bytes have no padding column, so their rows are 3 texels apart, not
                // 4. Texel (2, 1) starts at (1 * 3 + 2) * 4 = 20, the last 4 of the 24 bytes.
                const uint8_t* e = &c.expected[(size_t(y) * 3 + x) * 4];
                EXPECT_EQ(0, std::memcmp(d.At(x, y), e, 4))
                    << "texel " << x << "," << y << " is " << d.Text(x, y) << ", expected "
                    << TexelText(e, 1, 0, 0);
            }
            // The padding column stays zero.
            const uint8_t zero[4] = {0, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(d.At(3, y), zero, 4)) << "padding texel row " << y;
        }
    }
}

// The decoded texels are compared with the source bytes themselves, not with a second decoded
// file. Neither 13 nor 11 is a multiple of 8, so the 8 x 8 interlacing pattern is cut off at the
// right and bottom edges.
TEST(PngLoader, InterlacedImageMatchesTheSameImageNotInterlaced)
{
    const int w = 13, h = 11;
    std::vector<uint8_t> rgba = Noise(size_t(w) * h * 4, 7);
    sPngFixture fx;
    fx.width = w;
    fx.height = h;
    fx.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Row y is the slice of w * 4 = 52 bytes starting at y * 52, so row 1 holds bytes 52 to 103.
    for (int y = 0; y < h; ++y)
        fx.rows.emplace_back(rgba.begin() + size_t(y) * w * 4, rgba.begin() + size_t(y + 1) * w * 4);
    fx.interlaced = true;
    sDecodedImage d = DecodeImage(MakePng(fx));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.pw, 16u);
    ASSERT_EQ(d.ph, 16u);
    // Compares 52 bytes per row in one go, which relies on the texels of a row lying next to each
    // other. The three padding columns are not looked at here.
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(0, std::memcmp(d.At(0, y), &rgba[size_t(y) * w * 4], size_t(w) * 4)) << "row " << y;
}

TEST(PngLoader, PaddingAndUsedRectangle)
{
    // Both sides padded, sides that are already powers of two, the smallest image, and sides just
    // above a power of two. Width and height are rounded up separately: 257 x 3 gives 512 x 4.
    struct {
        int w, h;
        unsigned long pw, ph;
    } cases[] = {{100, 60, 128, 64}, {256, 256, 256, 256}, {1, 1, 1, 1}, {257, 3, 512, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> rgb = Noise(size_t(c.w) * c.h * 3, 3);
        sDecodedImage d = DecodeImage(MakeRgbPng(c.w, c.h, rgb));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rect, sRect(0, 0, c.w, c.h));
        EXPECT_EQ(d.pw, c.pw);
        EXPECT_EQ(d.ph, c.ph);
        // Last texel of the image, then zeros to the right and below.
        const uint8_t* last = &rgb[(size_t(c.h - 1) * c.w + (c.w - 1)) * 3];
        // The source has three bytes per texel and no alpha, so the decoder has to supply the 255
        // checked next.
        EXPECT_EQ(d.At(c.w - 1, c.h - 1)[0], last[0]);
        EXPECT_EQ(d.At(c.w - 1, c.h - 1)[3], 255);
        // Without padding on the right, column c.w would lie outside the row, so it is read only
        // when the buffer is wider than the image.
        if (c.pw > unsigned(c.w)) {
            EXPECT_EQ(d.At(c.w, 0)[3], 0);
        }
        // The same guard for the row below the image, which exists only when the height was
        // padded.
        if (c.ph > unsigned(c.h)) {
            EXPECT_EQ(d.At(0, c.h)[3], 0);
        }
    }
}

TEST(PngLoader, TruncatedOrDamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = MakeRgbPng(32, 32, Noise(32 * 32 * 3, 11));
    // Puts the middle of the file at byte 100 or later, beyond the fixed cuts, and keeps
    // good.size() - 24 from wrapping below zero.
    ASSERT_GT(good.size(), 200u);
    // The whole file must decode first; otherwise the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(DecodeImage(good).ok);

    // Cuts inside the signature, the header and the image data.
    for (size_t cut : {size_t(0), size_t(5), size_t(8), size_t(20), size_t(33), size_t(41), size_t(60),
             good.size() / 2, good.size() - 24}) {
        // Byte 8 ends the signature and byte 33 ends the header chunk, so those two cuts fall
        // exactly on a boundary. The closing chunk takes the last 12 bytes, so the cut 24 from the
        // end also removes 12 bytes ahead of it.
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        EXPECT_FALSE(DecodeImage(part).ok);
    }

    // A damaged byte in the image data (the chunk checksum no longer fits).
    std::vector<uint8_t> damaged = good;
    // An exclusive or with a non-zero value changes the byte whatever it held before.
    damaged[good.size() / 2] ^= 0x5A;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DecodeImage(damaged).ok);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("PNG image not decoded"), std::string::npos);

    // Sides beyond the largest texture are refused before anything is allocated.
    sPngFixture wide;
    // One texel over the limit in width with a height of 1, so only the width can be out of range.
    wide.width = int(kMaxImageSide) + 1;
    wide.height = 1;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.rows.emplace_back(size_t(wide.width), 0);
    EXPECT_FALSE(DecodeImage(MakePng(wide)).ok);
}

// ---------------------------------------------------------------------------
// JPEG

TEST(JpegLoader, DecodesIntoThePaddedBufferTopRowFirst)
{
    // 100 x 60: top 32 rows red-ish, bottom rows green-ish, split at x = 48
    // by a blue-ish right part (region edges on 8-texel block edges).
    const int w = 100, h = 60;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // Tested first, so the blue part covers every row from column 48 on. The edges at 48
            // and 32 are multiples of 16 as well as 8, so blocks with halved colour resolution
            // also hold a single colour there.
            if (x >= 48) {
                p[0] = 20, p[1] = 40, p[2] = 220;
            } else if (y < 32) {
                p[0] = 200, p[1] = 30, p[2] = 40;
            } else {
                p[0] = 30, p[1] = 190, p[2] = 60;
            }
        }
    }
    sDecodedImage d = DecodeImage(MakeJpeg(w, h, rgb));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rect, sRect(0, 0, 100, 60));
    EXPECT_EQ(d.pw, 128u);
    EXPECT_EQ(d.ph, 64u);

    // JPEG is lossy, so colours may be off by up to 4. Alpha is not stored in the file and must be
    // exactly 255.
    auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = d.At(x, y);
        EXPECT_NEAR(p[0], r, 4) << d.Text(x, y) << " at " << x << "," << y;
        EXPECT_NEAR(p[1], g, 4) << d.Text(x, y) << " at " << x << "," << y;
        EXPECT_NEAR(p[2], b, 4) << d.Text(x, y) << " at " << x << "," << y;
        EXPECT_EQ(p[3], 255);
    };
    near(4, 4, 200, 30, 40);      // top left: image row 0 is buffer row 0
    near(20, 50, 30, 190, 60);    // bottom left
    near(90, 10, 20, 40, 220);    // right
    near(99, 59, 20, 40, 220);    // last texel

    // Columns right of the image are zero on every row.
    std::vector<uint8_t> zeros(28 * 4, 0);
    // 128 - 100 leaves 28 padding columns. The loop runs over all 64 buffer rows, so the corner
    // below and to the right of the image must be zero too.
    for (int y = 0; y < 64; ++y)
        EXPECT_EQ(0, std::memcmp(d.At(100, y), zeros.data(), zeros.size())) << "row " << y;
    // Rows below the image repeat its last rows: rows 60..63 hold rows 56..59.
    for (int y = 60; y < 64; ++y)
        EXPECT_EQ(0, std::memcmp(d.At(0, y), d.At(0, y - 4), 100 * 4)) << "row " << y;
}

TEST(JpegLoader, GreyJpegBecomesEqualChannels)
{
    // One byte per texel, matched by the true passed to MakeJpeg below.
    std::vector<uint8_t> grey(16 * 8, 100);
    sDecodedImage d = DecodeImage(MakeJpeg(16, 8, grey, true));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rect, sRect(0, 0, 16, 8));
    const uint8_t* p = d.At(5, 5);
    // Only red is held against the source value, with room for coding loss. Green and blue must
    // equal red exactly, since they come from the same grey sample.
    EXPECT_NEAR(p[0], 100, 2);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255);
}

TEST(JpegLoader, TruncatedOrForeignDataIsRefused)
{
    std::vector<uint8_t> rgb = Noise(64 * 48 * 3, 5);
    const std::vector<uint8_t> good = MakeJpeg(64, 48, rgb, false, 90);
    ASSERT_TRUE(DecodeImage(good).ok);

    // The first two cuts leave just the start marker, and that marker plus one byte. The last
    // removes only the two-byte end marker, and even that must be refused.
    for (size_t cut : {size_t(2), size_t(3), size_t(100), good.size() / 2, good.size() - 2}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeImage(part).ok);
        std::string log = testing::internal::GetCapturedStderr();
        // For the cuts of 2 and 3 bytes only the refusal is checked, not the message.
        if (cut > 3) {
            EXPECT_NE(log.find("JPEG image not decoded"), std::string::npos) << log;
        }
    }

    // Data that is not a JPEG is left to the other decoders without a word.
    cMemoryStream stream;
    FillStream(stream, MakeRgbPng(2, 2, Noise(12, 1)));
    void* p = nullptr;
    sRect rect;
    unsigned long pw = 0, ph = 0;
    testing::internal::CaptureStderr();
    // Called directly, because DecodeImage would go on to decode this valid PNG. The empty log
    // separates "not a JPEG" from a broken JPEG, which does leave a message.
    EXPECT_FALSE(JpegLoader(stream, &p, rect, pw, ph));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(p, nullptr);
}

// Bytes of a JPEG with the frame header's sides changed.
std::vector<uint8_t> WithJpegSides(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // Starts after the two-byte start marker. The bound i + 9 < size keeps the writes up to i + 8
    // inside the vector, also for very short input.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // Frame headers for baseline, progressive and arithmetic coding. After the marker come two
        // length bytes and one precision byte, which puts the sides at offset 5.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2 || jpeg[i + 1] == 0xC9)) {
            // Height comes before width, each with its high byte first: 6000 is 0x1770, stored as
            // 0x17, 0x70.
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            // The parameter is a copy, so the caller's file stays intact and can be used again.
            return jpeg;
        }
    }
    // Marks the test as failed but carries on, returning the bytes unchanged.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Images whose data is damaged or far too short for the size they declare:
// refused, the impossible sizes before their buffers are allocated.
TEST(LoadImage, ImagesTheirBytesCannotHoldAreRefused)
{
    // 57 bytes declaring 8192 x 8192 RGB, with an empty data chunk.
    const std::vector<uint8_t> png = MakePngHeaderOnly(8192, 8192);
    // Signature 8, header chunk 25, empty data chunk 12 and closing chunk 12 add up to 57.
    ASSERT_EQ(png.size(), 57u);

    const std::vector<uint8_t> rgb = Noise(64 * 48 * 3, 5);
    const std::vector<uint8_t> jpeg = MakeJpeg(64, 48, rgb, false, 90);
    std::vector<uint8_t> cutWithEnd(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    // Puts an end marker after the cut, so the file seems to finish properly and the loss has to
    // show in the scan data itself.
    cutWithEnd.insert(cutWithEnd.end(), {0xFF, 0xD9});
    const std::vector<uint8_t> progressive = MakeJpeg(64, 48, rgb, false, 90, JpegCoding::Progressive);
    // Shows that progressive coding is accepted as such, so the refusal of the altered copy below
    // comes from its declared sides.
    ASSERT_TRUE(DecodeImage(progressive).ok);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"PNG of 8192 x 8192 in 57 bytes", png, "PNG image of 8192 x 8192 refused: 16 bytes cannot hold"},
        {"JPEG cut inside its scan, ending with an end-of-image marker", cutWithEnd,
         "JPEG image not decoded: Corrupt JPEG data"},
        {"progressive JPEG declaring 8192 x 8192", WithJpegSides(progressive, 8192, 8192),
         "JPEG image of 8192 x 8192 refused"},
        {"baseline JPEG declaring 8000 x 6000", WithJpegSides(jpeg, 8000, 6000), "JPEG image of 8000 x 6000 refused"},
        {"arithmetic-coded JPEG", MakeJpeg(16, 16, Noise(16 * 16 * 3, 2), false, 90, JpegCoding::Arithmetic),
         "arithmetic coding is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeImage(c.bytes).ok);
        const std::string log = testing::internal::GetCapturedStderr();
        // Looks for a fragment of the log, which ties the refusal to the expected reason and not
        // to some other error.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST(LoadImage, StartsAtTheStreamPositionAndRefusesUnknownData)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    std::vector<uint8_t> png = MakeRgbPng(2, 1, {1, 2, 3, 4, 5, 6});
    bytes.insert(bytes.end(), png.begin(), png.end());
    cMemoryStream stream;
    FillStream(stream, bytes);
    // Skips the five leading bytes, so decoding succeeds only if LoadImage reads from the current
    // position and not from the start.
    stream.seek(5, SEEK_OFFSET_BEGIN);
    void* p = nullptr;
    sRect rect;
    unsigned long pw = 0, ph = 0;
    ASSERT_TRUE(LoadImage(stream, &p, rect, pw, ph));
    // Byte 4 is the red of the second texel, the fourth source byte, because alpha was inserted
    // after the first three.
    EXPECT_EQ(static_cast<unsigned char*>(p)[4], 4);
    // The caller owns the returned buffer. The cast is needed because an array cannot be deleted
    // through a void pointer.
    delete[] static_cast<unsigned char*>(p);

    // An empty file and 300 bytes of noise must both be refused.
    EXPECT_FALSE(DecodeImage({}).ok);
    EXPECT_FALSE(DecodeImage(Noise(300, 9)).ok);
}

TEST(GetPowerOfTwo, SmallestPowerNotBelow)
{
    // Pairs of input and expected result. Zero stays zero, exact powers are kept, and other values
    // go up to the next power, as 257 does to 512.
    const unsigned long cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {256, 256}, {257, 512},
        {8192, 8192}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPowerOfTwo(c[0]), c[1]) << c[0];
}

}  // namespace

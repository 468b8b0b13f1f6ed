// PVR headers, the PVRTC decoder on blocks whose texels are worked out by
// hand, and alpha-mask ("aimg") images.  No GL: the device's answer to
// "does it sample PVRTC" is passed in.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pvr_texture.h"
#include "stream.h"
#include "support_images.h"

namespace {

bool SamplesEverything(enColorFormat) { return true; }

// ---------------------------------------------------------------------------
// PVRTC blocks

void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour)
{
    if (data.size() < (index + 1) * 8)
        data.resize((index + 1) * 8, 0);
    for (int i = 0; i < 4; ++i) {
        data[index * 8 + i] = uint8_t(modulation >> (8 * i));
        data[index * 8 + 4 + i] = uint8_t(colour >> (8 * i));
    }
}

// Colour word from colour A's and colour B's 16-bit halves and the mode bit.
uint32_t Colours(uint32_t a, uint32_t b, bool mode = false)
{
    return (b << 16) | (a & 0xFFFE) | (mode ? 1u : 0u);
}
uint32_t OpaqueA(uint32_t r5, uint32_t g5, uint32_t b4) { return 0x8000 | r5 << 10 | g5 << 5 | b4 << 1; }
uint32_t OpaqueB(uint32_t r5, uint32_t g5, uint32_t b5) { return 0x8000 | r5 << 10 | g5 << 5 | b5; }
uint32_t ClearA(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b3) { return a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1; }
uint32_t ClearB(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b4) { return a3 << 12 | r4 << 8 | g4 << 4 | b4; }

struct sImage {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
    std::string Text(int x, int y) const { return TexelText(rgba.data(), int(w), x, y); }
};

sImage DecodeBlocks(const std::vector<uint8_t>& data, bool twoBit, uint32_t w, uint32_t h)
{
    sImage out;
    out.w = w;
    out.h = h;
    out.rgba.assign(size_t(w) * h * 4, 0xCD);
    EXPECT_TRUE(PVRTCDecompress(data.data(), data.size(), twoBit, w, h, out.rgba.data()));
    return out;
}

struct sTexelCase {
    int x, y;
    uint8_t r, g, b, a;
};

void ExpectTexels(const sImage& img, const std::vector<sTexelCase>& cases)
{
    for (const sTexelCase& c : cases) {
        const uint8_t e[4] = {c.r, c.g, c.b, c.a};
        EXPECT_EQ(0, std::memcmp(img.At(c.x, c.y), e, 4))
            << "texel " << c.x << "," << c.y << " is " << img.Text(c.x, c.y) << ", expected "
            << TexelText(e, 1, 0, 0);
    }
}

// Four 4-bit-a-pixel blocks that are all the same: the colours do not vary,
// so each texel is A and B mixed by its modulation weight alone.
TEST(PvrtcDecoder, FourBitModulationWeightsAndPunchThrough)
{
    const uint32_t red = OpaqueA(31, 0, 0), blue = OpaqueB(0, 0, 31);
    // Every row: values 0, 1, 2, 3.
    const uint32_t mod = 0xE4E4E4E4;
    struct {
        const char* name;
        bool punch;
        std::vector<sTexelCase> texels;
    } cases[] = {
        {"standard: weights 0, 3, 5, 8 of 8", false,
            {{0, 0, 255, 0, 0, 255}, {1, 0, 159, 0, 95, 255}, {2, 1, 95, 0, 159, 255},
                {3, 3, 0, 0, 255, 255}, {7, 7, 0, 0, 255, 255}, {5, 6, 159, 0, 95, 255}}},
        {"punch-through: weights 0, 4, 4, 8, value 2 transparent", true,
            {{0, 0, 255, 0, 0, 255}, {1, 0, 127, 0, 127, 255}, {2, 0, 127, 0, 127, 0},
                {3, 0, 0, 0, 255, 255}, {6, 5, 127, 0, 127, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        for (size_t i = 0; i < 4; ++i)
            PutBlock(data, i, mod, Colours(red, blue, c.punch));
        ExpectTexels(DecodeBlocks(data, false, 8, 8), c.texels);
    }
}

TEST(PvrtcDecoder, ColourEncodingsWidenToEightBits)
{
    struct {
        const char* name;
        uint32_t a, b;
        sTexelCase asA, asB;  // texel with modulation 0 (A) and 3 (B)
    } cases[] = {
        // 5 bits repeat their top bits: 16 -> 132, 8 -> 66; A's 4-bit blue 9
        // -> 5 bits 19 -> 156.
        {"opaque", OpaqueA(16, 8, 9), OpaqueB(1, 30, 2), {0, 0, 132, 66, 156, 255},
            {0, 0, 8, 247, 16, 255}},
        // Translucent: alpha 3 bits x 2 -> 4 bits -> x 17 (7 -> 238, 3 -> 102);
        // 4-bit channels 15 -> 31 -> 255, 8 -> 17 -> 140; A's 3-bit blue 5 -> 22 -> 181.
        {"translucent", ClearA(7, 15, 8, 5), ClearB(3, 0, 8, 15), {0, 0, 255, 140, 181, 238},
            {0, 0, 0, 140, 255, 102}},
        {"fully transparent", ClearA(0, 0, 0, 0), ClearB(0, 15, 15, 15), {0, 0, 0, 0, 0, 0},
            {0, 0, 255, 255, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t mod : {0x00000000u, 0xFFFFFFFFu}) {
            std::vector<uint8_t> data;
            for (size_t i = 0; i < 4; ++i)
                PutBlock(data, i, mod, Colours(c.a, c.b));
            ExpectTexels(DecodeBlocks(data, false, 8, 8), {mod ? c.asB : c.asA});
        }
    }
}

// One white block among black ones: each texel's colour is the white block's
// bilinear weight (of 16) times 31, widened to 8 bits.  The white block is
// block (1, 0), stored third: block order is (0,0), (0,1), (1,0), (1,1).
TEST(PvrtcDecoder, BlockColoursInterpolateBetweenBlockCentres)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 4; ++i)
        PutBlock(data, i, 0, Colours(i == 2 ? OpaqueA(31, 31, 15) : OpaqueA(0, 0, 0), OpaqueB(0, 0, 0)));
    sImage img = DecodeBlocks(data, false, 8, 8);
    // Weights of block column 1 by x: 2 1 0 1 2 3 4 3; of block row 0 by y:
    // 2 3 4 3 2 1 0 1.  weight w -> (31w >> 1) + (31w >> 6).
    ExpectTexels(img, {{6, 2, 255, 255, 255, 255},   // the block's centre, 16
                          {0, 0, 63, 63, 63, 255},    // 2 x 2 (wrapped neighbours)
                          {4, 2, 127, 127, 127, 255}, // 2 x 4
                          {7, 1, 143, 143, 143, 255}, // 3 x 3
                          {5, 3, 143, 143, 143, 255}, // 3 x 3
                          {7, 7, 47, 47, 47, 255},    // 3 x 1
                          {2, 2, 0, 0, 0, 255},       // 0 x 4
                          {6, 6, 0, 0, 0, 255}});     // 4 x 0
}

// Block order of grids that are not square: the y bit, the x bit, then the
// remaining bits of the longer side.  Each block's colour A gets its own red,
// read back at the block's centre texel.
TEST(PvrtcDecoder, TwiddledBlockOrderOfRectangularImages)
{
    struct {
        uint32_t w, h;
        std::vector<std::pair<int, int>> blockOfIndex;  // stored index -> block (x, y)
    } cases[] = {
        {16, 8, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
        {8, 16, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}},
        {8, 8, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> data;
        for (size_t i = 0; i < c.blockOfIndex.size(); ++i)
            PutBlock(data, i, 0, Colours(OpaqueA(uint32_t(3 * i + 1), 0, 0), OpaqueB(0, 0, 0)));
        sImage img = DecodeBlocks(data, false, c.w, c.h);
        for (size_t i = 0; i < c.blockOfIndex.size(); ++i) {
            const int r5 = int(3 * i + 1);
            const int x = c.blockOfIndex[i].first * 4 + 2, y = c.blockOfIndex[i].second * 4 + 2;
            EXPECT_EQ(img.At(x, y)[0], (r5 << 3) | (r5 >> 2)) << "block " << i << " at texel " << x << "," << y;
        }
    }
}

// 2 bits a pixel, 16 x 8 (two 8 x 4 blocks a side), all blocks alike with
// colour A red and B blue.  Weight w gives (255 (8 - w) / 8, 0, 255 w / 8).
TEST(PvrtcDecoder, TwoBitModulationModes)
{
    const uint32_t red = OpaqueA(31, 0, 0), blue = OpaqueB(0, 0, 31);
    struct {
        const char* name;
        uint32_t mod;
        bool mode;
        std::vector<sTexelCase> texels;
    } cases[] = {
        // One bit a texel: 0xF0 a row, texels 4..7 are B.
        {"direct", 0xF0F0F0F0, false,
            {{0, 0, 255, 0, 0, 255}, {3, 3, 255, 0, 0, 255}, {4, 0, 0, 0, 255, 255},
                {15, 7, 0, 0, 255, 255}, {9, 5, 255, 0, 0, 255}}},
        // Stored texels value 2 (w 5) but texel 0,0, whose flag bit (clear:
        // mean of four) is replaced by its upper bit, so 3 (w 8).
        // (1,0): (8 + 5 + 5 + 5 + 2) / 4 = 6; (3,0): 5; (0,1): 6 (the texel
        // above is 0,0); (7,0): 6 (the texel right is the next block's 0,0).
        {"checkerboard, mean of four", 0xAAAAAAAA, true,
            {{0, 0, 0, 0, 255, 255}, {2, 0, 95, 0, 159, 255}, {1, 0, 63, 0, 191, 255},
                {3, 0, 95, 0, 159, 255}, {0, 1, 63, 0, 191, 255}, {7, 0, 63, 0, 191, 255},
                {8, 0, 0, 0, 255, 255}}},
        // Bit 0 set, bit 20 clear: left and right.  Texel 0,0 becomes 3 (w 8),
        // texel 4,2 (bits 20-21) 0 (w 0).  (1,0): (8 + 5 + 1) / 2 = 7;
        // (3,2) and (5,2): (5 + 0 + 1) / 2 = 3.
        {"checkerboard, left and right", 0xAA8AAAAB, true,
            {{0, 0, 0, 0, 255, 255}, {1, 0, 31, 0, 223, 255}, {4, 2, 255, 0, 0, 255},
                {3, 2, 159, 0, 95, 255}, {5, 2, 159, 0, 95, 255}, {4, 1, 95, 0, 159, 255}}},
        // Bit 0 set, bit 20 set: above and below; texel 4,2 becomes 0.
        // (4,1): (5 + 0 + 1) / 2 = 3; (4,3): 3 (below is the next block row's
        // 4,0); (1,0): 5.
        {"checkerboard, above and below", 0xAA9AAAAB, true,
            {{0, 0, 0, 0, 255, 255}, {4, 2, 255, 0, 0, 255}, {4, 1, 159, 0, 95, 255},
                {4, 3, 159, 0, 95, 255}, {1, 0, 95, 0, 159, 255}, {5, 2, 95, 0, 159, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        for (size_t i = 0; i < 4; ++i)
            PutBlock(data, i, c.mod, Colours(red, blue, c.mode));
        ExpectTexels(DecodeBlocks(data, true, 16, 8), c.texels);
    }
}

TEST(PvrtcDecoder, TwoBitColoursInterpolateOverEightByFourBlocks)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 4; ++i)
        PutBlock(data, i, 0, Colours(i == 2 ? OpaqueA(31, 31, 15) : OpaqueA(0, 0, 0), OpaqueB(0, 0, 0)));
    sImage img = DecodeBlocks(data, true, 16, 8);
    // Weights out of 32: centre (12, 2) 8 x 4; (0, 0) 4 x 2 -> 248 -> 62 + 1;
    // (8, 2) 4 x 4 -> 496 -> 124 + 3.
    ExpectTexels(img, {{12, 2, 255, 255, 255, 255}, {0, 0, 63, 63, 63, 255}, {8, 2, 127, 127, 127, 255}});
}

TEST(PvrtcDecoder, SmallImagesAndBadInput)
{
    // A 4 x 4 image is stored as 2 x 2 blocks and cropped.
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 4; ++i)
        PutBlock(data, i, 0, Colours(OpaqueA(31, 0, 0), OpaqueB(0, 0, 0)));
    EXPECT_EQ(PVRTCDataSize(false, 4, 4), 32u);
    EXPECT_EQ(PVRTCDataSize(true, 8, 8), 32u);
    EXPECT_EQ(PVRTCDataSize(false, 256, 256), 32768u);
    sImage small = DecodeBlocks(data, false, 4, 4);
    ExpectTexels(small, {{3, 3, 255, 0, 0, 255}});

    std::vector<uint8_t> out(64 * 4, 0xCD);
    EXPECT_FALSE(PVRTCDecompress(data.data(), data.size() - 1, false, 4, 4, out.data()));
    EXPECT_FALSE(PVRTCDecompress(data.data(), data.size(), false, 12, 4, out.data()));
    EXPECT_FALSE(PVRTCDecompress(data.data(), data.size(), false, 0, 4, out.data()));
    EXPECT_EQ(out[0], 0xCD);
}

// ---------------------------------------------------------------------------
// PVR header

struct sPvrCase {
    const char* name;
    sPvrFixture fx;
    size_t dataBytes;
    bool sampled;  // the device samples PVRTC
    bool ok;
    enColorFormat format = COLOR_FORMAT_UNKNOWN;
    uint32_t compressedSize = 0;
    bool owns = false;
};

sPvrFixture Pvr(uint32_t header, uint32_t w, uint32_t h, uint32_t type, uint32_t bpp, uint32_t alpha,
    uint32_t flags = 0)
{
    sPvrFixture s;
    s.headerSize = header;
    s.width = w;
    s.height = h;
    s.pixelType = type;
    s.bitsPerPixel = bpp;
    s.alphaMask = alpha;
    s.extraFlags = flags;
    return s;
}

TEST(PvrLoader, HeaderDecidesFormatSizeAndPlacement)
{
    const sPvrCase cases[] = {
        {"pvrtc4 256 with alpha, sampled", Pvr(52, 256, 256, 0x19, 4, 0xFF), 32768, true, true,
            COLOR_FORMAT_PVRTC_RGBA_4BPP, 32768, false},
        {"pvrtc4 without alpha, sampled", Pvr(52, 256, 256, 0x19, 4, 0), 32768, true, true,
            COLOR_FORMAT_PVRTC_RGB_4BPP, 32768, false},
        {"pvrtc2 8x8 sampled", Pvr(52, 8, 8, 0x18, 2, 0xFF), 32, true, true,
            COLOR_FORMAT_PVRTC_RGBA_2BPP, 32, false},
        {"pvrtc2 without alpha, twiddled, sampled", Pvr(44, 8, 8, 0x18, 2, 0, 0x200), 32, true, true,
            COLOR_FORMAT_PVRTC_RGB_2BPP, 32, false},
        {"pvrtc4 4x4 sampled", Pvr(52, 4, 4, 0x19, 4, 0xFF), 32, true, true,
            COLOR_FORMAT_PVRTC_RGBA_4BPP, 32, false},
        {"pvrtc2 8x8 decoded", Pvr(52, 8, 8, 0x18, 2, 0xFF), 32, false, true, COLOR_FORMAT_RGBA8, 0,
            true},
        {"pvrtc4 44-byte header decoded", Pvr(44, 16, 8, 0x19, 4, 0), 64, false, true,
            COLOR_FORMAT_RGBA8, 0, true},
        {"rgba8888", Pvr(52, 4, 2, 0x12, 32, 0xFF), 32, true, true, COLOR_FORMAT_RGBA8, 0, false},
        {"rgba4444 with mip-maps", Pvr(52, 4, 2, 0x10, 16, 0xF, 0x100), 16, true, true,
            COLOR_FORMAT_RGBA4444, 0, false},
        {"rgba5551", Pvr(44, 4, 2, 0x11, 16, 1), 16, true, true, COLOR_FORMAT_RGBA5551, 0, false},
        {"rgb565", Pvr(52, 4, 2, 0x13, 16, 0), 16, true, true, COLOR_FORMAT_RGB565, 0, false},
        {"rgb888", Pvr(52, 3, 2, 0x15, 24, 0), 18, true, true, COLOR_FORMAT_RGB8, 0, false},
        // Refused.
        {"twiddled rgba8888", Pvr(52, 4, 2, 0x12, 32, 0xFF, 0x200), 32, true, false},
        {"cube map", Pvr(52, 8, 8, 0x19, 4, 0xFF, 0x1000), 32 * 6, true, false},
        {"header size 48", Pvr(48, 4, 2, 0x12, 32, 0xFF), 32, true, false},
        {"rgb555", Pvr(52, 4, 2, 0x14, 16, 0), 16, true, false},
        {"intensity", Pvr(52, 4, 2, 0x16, 8, 0), 8, true, false},
        {"intensity alpha", Pvr(52, 4, 2, 0x17, 16, 0xFF), 16, true, false},
        {"rgba8888 pixels cut short", Pvr(52, 4, 2, 0x12, 32, 0xFF), 31, true, false},
        {"pvrtc data cut short, sampled", Pvr(52, 256, 256, 0x19, 4, 0xFF), 32767, true, false},
        {"pvrtc data cut short, decoded", Pvr(52, 8, 8, 0x18, 2, 0xFF), 31, false, false},
        {"pvrtc bits a pixel do not fit the type", Pvr(52, 256, 256, 0x19, 32, 0xFF), 32768, true,
            false},
        {"pvrtc side not a power of two", Pvr(52, 12, 8, 0x19, 4, 0xFF), 64, false, false},
        {"no texels", Pvr(52, 0, 8, 0x12, 32, 0xFF), 0, true, false},
        {"huge sides", Pvr(52, 0x40000000, 0x40000000, 0x12, 32, 0xFF), 64, true, false},
    };
    for (const sPvrCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(c.dataBytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7);
        // The file sits after three other bytes: the header is read at the
        // stream's position.
        std::vector<uint8_t> bytes = {9, 9, 9};
        std::vector<uint8_t> file = MakePvr(c.fx, pixels);
        bytes.insert(bytes.end(), file.begin(), file.end());
        cMemoryStream stream;
        FillStream(stream, bytes);
        stream.seek(3, SEEK_OFFSET_BEGIN);

        cLoadPVRParams params;
        params.stream = &stream;
        const bool ok = cPVRTexture::Load(params, c.sampled ? SamplesEverything : nullptr);
        ASSERT_EQ(ok, c.ok);
        if (!ok)
            continue;
        EXPECT_EQ(params.width, c.fx.width);
        EXPECT_EQ(params.height, c.fx.height);
        EXPECT_EQ(params.format, c.format);
        EXPECT_EQ(params.compressedSize, c.compressedSize);
        EXPECT_EQ(params.ownsData, c.owns);
        EXPECT_EQ(params.pvrtc, c.fx.pixelType == 0x18 || c.fx.pixelType == 0x19);
        if (c.owns) {
            // Decoded in software: the same texels the decoder gives.
            std::vector<uint8_t> expected(size_t(c.fx.width) * c.fx.height * 4);
            ASSERT_TRUE(PVRTCDecompress(pixels.data(), pixels.size(), c.fx.pixelType == 0x18,
                c.fx.width, c.fx.height, expected.data()));
            EXPECT_EQ(0, std::memcmp(params.data, expected.data(), expected.size()));
            std::free(const_cast<void*>(params.data));
        } else {
            // In place, right after the header.
            EXPECT_EQ(params.data, stream.data() + 3 + c.fx.headerSize);
        }
    }
}

TEST(PvrLoader, HeaderCutShortIsRefused)
{
    std::vector<uint8_t> file = MakePvr(Pvr(52, 4, 2, 0x12, 32, 0xFF), std::vector<uint8_t>(32));
    for (size_t cut : {size_t(0), size_t(3), size_t(30), size_t(51)}) {
        SCOPED_TRACE(cut);
        cMemoryStream stream;
        FillStream(stream, std::vector<uint8_t>(file.begin(), file.begin() + cut));
        cLoadPVRParams params;
        params.stream = &stream;
        EXPECT_FALSE(cPVRTexture::Load(params, SamplesEverything));
    }
}

// ---------------------------------------------------------------------------
// Alpha-mask images

std::vector<uint8_t> DecodeAimg(const std::vector<uint8_t>& bytes, bool& ok, sRect& rect,
    unsigned long& pw, unsigned long& ph)
{
    cMemoryStream stream;
    FillStream(stream, bytes);
    stream.seek(int(bytes.size() / 2), SEEK_OFFSET_BEGIN);  // read from the start whatever the position
    void* p = nullptr;
    ok = DecodeAlphaImage(stream, &p, rect, pw, ph);
    std::vector<uint8_t> out;
    if (ok)
        out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + pw * ph * 4);
    delete[] static_cast<uint8_t*>(p);
    return out;
}

TEST(AlphaMaskImage, MaskGreyBecomesAlpha)
{
    const std::vector<uint8_t> color = MakeRgbPng(3, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    const std::vector<uint8_t> mask = MakeRgbPng(3, 1, {255, 0, 0, 255, 255, 255, 1, 1, 0});
    bool ok = false;
    sRect rect;
    unsigned long pw = 0, ph = 0;
    std::vector<uint8_t> px = DecodeAimg(MakeAimg(color, mask), ok, rect, pw, ph);
    ASSERT_TRUE(ok);
    EXPECT_EQ(rect, sRect(0, 0, 3, 1));
    ASSERT_EQ(pw, 4u);
    ASSERT_EQ(ph, 1u);
    const std::vector<uint8_t> expected = {10, 20, 30, 85, 40, 50, 60, 255, 70, 80, 90, 0, 0, 0, 0, 0};
    EXPECT_EQ(px, expected);

    // A JPEG colour image with a PNG mask.
    std::vector<uint8_t> grey(8 * 8, 200);
    const std::vector<uint8_t> jpeg = MakeJpeg(8, 8, grey, true);
    std::vector<uint8_t> maskRgb(8 * 8 * 3, 60);
    px = DecodeAimg(MakeAimg(jpeg, MakeRgbPng(8, 8, maskRgb)), ok, rect, pw, ph);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(px[0], 200, 2);
    EXPECT_EQ(px[3], 60);
}

TEST(AlphaMaskImage, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> color = MakeRgbPng(3, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    const std::vector<uint8_t> mask = MakeRgbPng(3, 1, {255, 0, 0, 255, 255, 255, 1, 1, 0});
    const std::vector<uint8_t> good = MakeAimg(color, mask);

    std::vector<uint8_t> wrongLength = good;
    wrongLength[0] = 0xFF, wrongLength[1] = 0xFF, wrongLength[2] = 0xFF, wrongLength[3] = 0x7F;

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"shorter than the length", {1, 2, 3}},
        {"no images", {0, 0, 0, 0}},
        {"mask cut short", std::vector<uint8_t>(good.begin(), good.end() - 20)},
        {"no mask", std::vector<uint8_t>(good.begin(), good.begin() + 4 + color.size())},
        {"length beyond the data", wrongLength},
        {"mask of another size", MakeAimg(color, MakeRgbPng(4, 1, std::vector<uint8_t>(12, 7)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        bool ok = true;
        sRect rect;
        unsigned long pw = 0, ph = 0;
        DecodeAimg(c.second, ok, rect, pw, ph);
        EXPECT_FALSE(ok);
    }
}

}  // namespace

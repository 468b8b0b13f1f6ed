// Frame conversion: the fixed-point YCbCr to RGB conversion, the luma to
// alpha table, the byte layout of every frame writer, where pictures land in
// the upload buffer, the buffer's life from lock to upload, and the writer a
// target's mode chooses on the CPU path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stderr_capture.h"
#include "texture.h"
#include "webm_movie_manager.h"
#include "webm_video_data.h"
#include "webm_video_texture_data.h"

namespace {

// A planar 4:2:0 picture with its planes, as the codec hands one out.
struct sPicture {
    sPicture(int w, int h) : y(size_t(w) * h), u(size_t((w + 1) / 2) * ((h + 1) / 2)), v(u.size())
    {
        std::memset(&image, 0, sizeof image);
        image.fmt = VPX_IMG_FMT_I420;
        image.d_w = unsigned(w);
        image.d_h = unsigned(h);
        image.planes[VPX_PLANE_Y] = y.data();
        image.planes[VPX_PLANE_U] = u.data();
        image.planes[VPX_PLANE_V] = v.data();
        image.stride[VPX_PLANE_Y] = w;
        image.stride[VPX_PLANE_U] = (w + 1) / 2;
        image.stride[VPX_PLANE_V] = (w + 1) / 2;
    }
    // Luma 16 + 10 x (column + row x width), chroma numbered by block.
    static sPicture Numbered(int w, int h)
    {
        sPicture p(w, h);
        for (size_t i = 0; i < p.y.size(); ++i)
            p.y[i] = uint8_t(16 + 10 * i);
        for (size_t i = 0; i < p.u.size(); ++i) {
            p.u[i] = uint8_t(100 + i);
            p.v[i] = uint8_t(200 + i);
        }
        return p;
    }
    uint8_t Y(int x, int row) const { return y[size_t(row) * image.d_w + x]; }
    uint8_t U(int x, int row) const { return u[size_t(row / 2) * image.stride[VPX_PLANE_U] + x / 2]; }
    uint8_t V(int x, int row) const { return v[size_t(row / 2) * image.stride[VPX_PLANE_V] + x / 2]; }

    std::vector<uint8_t> y, u, v;
    vpx_image_t image;
};

// A target on a texture object of the size (no device: no GL name).
struct sTarget {
    sTarget(int w, int h, enColorFormat format = COLOR_FORMAT_RGBA8)
    {
        StderrCapture quiet;  // "no graphics device"
        texture.reset(new cTexture(w, h, format, TEXTURE_USAGE_DYNAMIC));
        data.SetTexture(texture.get());
    }
    const uint8_t* At(int x, int y) { return data.Lock().pixels + size_t(y) * data.Lock().pitch + size_t(x) * 4; }
    std::unique_ptr<cTexture> texture;
    WebmVideoTextureData data;
};

struct sRgb {
    int r, g, b;
};

sRgb Convert(uint8_t y, uint8_t cb, uint8_t cr)
{
    sPicture p(2, 2);
    p.y.assign(4, y);
    p.u.assign(1, cb);
    p.v.assign(1, cr);
    uint8_t out[2 * 2 * 4] = {};
    yuv420_2_rgb8888(out, p.y.data(), p.u.data(), p.v.data(), 2, 2, 2, 1, 8);
    EXPECT_EQ(out[3], 255);
    return {out[2], out[1], out[0]};
}

TEST(FrameConversion, YCbCrToRgbGivesTheFixedPointIntegers)
{
    struct sCase {
        uint8_t y, cb, cr;
        sRgb rgb;
    };
    const sCase cases[] = {
        {16, 128, 128, {0, 0, 0}},
        {235, 128, 128, {253, 253, 253}},  // 74/64 of the luma, not 255
        {16, 16, 16, {0, 135, 0}},
        {255, 128, 128, {255, 255, 255}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << " " << int(c.cb) << " " << int(c.cr));
        const sRgb got = Convert(c.y, c.cb, c.cr);
        EXPECT_EQ(got.r, c.rgb.r);
        EXPECT_EQ(got.g, c.rgb.g);
        EXPECT_EQ(got.b, c.rgb.b);
    }
    // Across the whole range the integers stay within 3 of BT.601 (the
    // factors have 6 fractional bits).
    for (int y = 0; y < 256; y += 17) {
        for (int cb = 0; cb < 256; cb += 15) {
            for (int cr = 0; cr < 256; cr += 15) {
                const double l = 1.164 * (y - 16);
                auto clamp = [](double v) { return std::min(255.0, std::max(0.0, v)); };
                const double r = clamp(l + 1.596 * (cr - 128));
                const double g = clamp(l - 0.391 * (cb - 128) - 0.813 * (cr - 128));
                const double b = clamp(l + 2.018 * (cb - 128));
                const sRgb got = Convert(uint8_t(y), uint8_t(cb), uint8_t(cr));
                ASSERT_NEAR(got.r, r, 3.0) << y << " " << cb << " " << cr;
                ASSERT_NEAR(got.g, g, 3.0) << y << " " << cb << " " << cr;
                ASSERT_NEAR(got.b, b, 3.0) << y << " " << cb << " " << cr;
            }
        }
    }
}

TEST(FrameConversion, RemapYStretchesVideoRangeLuma)
{
    unsigned char table[256];
    WebmMovieManager::BuildRemapY(table);
    const int cases[][2] = {{0, 0}, {16, 0}, {17, 1}, {125, 126}, {128, 130}, {234, 253}, {235, 255}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(table[c[0]], c[1]) << "luma " << c[0];
    for (int i = 1; i < 256; ++i)
        ASSERT_GE(table[i], table[i - 1]) << "rising at " << i;
}

TEST(FrameConversion, WritersLayOutTheirBytes)
{
    WebmMovieManager::BuildRemapY(WebmMovieManager::remapY);
    sPicture p = sPicture::Numbered(4, 2);
    enum { BGR, DEFAULT, ALPHA, PLAIN };
    for (int writer : {BGR, DEFAULT, ALPHA, PLAIN}) {
        SCOPED_TRACE(writer);
        sTarget t(4, 2);
        unsigned char* pixels = t.data.Lock().pixels;
        std::memset(pixels, 0x77, 4 * 2 * 4);  // what a colour writer left
        switch (writer) {
        case BGR: WebmVideoData::WriteYCbCr(&p.image, t.data, WebmVideoData::sWriteBGR()); break;
        case DEFAULT: WebmVideoData::WriteYCbCr(&p.image, t.data, WebmVideoData::sWriteDefault()); break;
        case ALPHA: WebmVideoData::WriteYCbCr(&p.image, t.data, WebmVideoData::sWriteAlpha()); break;
        case PLAIN: WebmVideoData::WritePlain(&p.image, t.data); break;
        }
        EXPECT_EQ(t.data.Lock().pixels, pixels) << "the writers share the frame's array";
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 4; ++x) {
                const uint8_t* px = t.At(x, row);
                const uint8_t y = p.Y(x, row), cb = p.U(x, row), cr = p.V(x, row);
                std::vector<int> got(px, px + 4), want;
                switch (writer) {
                case BGR: want = {cr, cb, y, 255}; break;
                case DEFAULT: want = {y, cb, cr, 255}; break;
                case ALPHA: want = {0x77, 0x77, 0x77, WebmMovieManager::remapY[y]}; break;
                case PLAIN:
                    // Two bytes a pixel: Y0 Cb Y1 Cr per pair, from the row start.
                    px = t.data.Lock().pixels + size_t(row) * t.data.Lock().pitch + size_t(x) * 2;
                    got.assign(px, px + 2);
                    want = {y, x % 2 == 0 ? cb : cr};
                    break;
                }
                EXPECT_EQ(got, want) << "pixel " << x << ", " << row;
            }
        }
        t.data.FinalizeLock();
    }
}

TEST(FrameConversion, PicturesLandInTheTopLeftCornerOfAClearedBuffer)
{
    WebmMovieManager::BuildRemapY(WebmMovieManager::remapY);
    // An odd picture: its last column and row take the chroma of their block.
    sPicture p = sPicture::Numbered(5, 3);
    sTarget t(8, 4);
    WebmVideoData::WriteYCbCr(&p.image, t.data, WebmVideoData::sWriteDefault());
    ASSERT_TRUE(t.data.IsLocked());
    EXPECT_EQ(t.data.Lock().pitch, 32);
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* px = t.At(x, row);
            std::vector<int> got(px, px + 4), want = {0, 0, 0, 0};
            if (x < 5 && row < 3)
                want = {p.Y(x, row), p.U(x, row), p.V(x, row), 255};
            EXPECT_EQ(got, want) << "pixel " << x << ", " << row;
        }
    }
    t.data.FinalizeLock();

    // A picture wider or higher than the texture writes nothing, and does
    // not even lock.
    for (auto size : {std::pair<int, int>{9, 4}, {8, 5}}) {
        sPicture big(size.first, size.second);
        WebmVideoData::WriteYCbCr(&big.image, t.data, WebmVideoData::sWriteBGR());
        WebmVideoData::WritePlain(&big.image, t.data);
        WebmVideoData::WriteRGB(&big.image, t.data);
        EXPECT_FALSE(t.data.IsLocked()) << size.first << " x " << size.second;
    }
}

TEST(FrameConversion, TheBufferLivesFromTheFirstLockToTheUpload)
{
    sTarget t(16, 8);
    const sVideoLock first = t.data.Lock();
    ASSERT_NE(first.pixels, nullptr);
    EXPECT_EQ(first.pitch, 64);
    EXPECT_EQ(t.data.Lock().pixels, first.pixels) << "a second lock in one frame";
    std::memset(first.pixels, 0xFF, 16 * 8 * 4);
    t.data.FinalizeLock();
    EXPECT_FALSE(t.data.IsLocked());
    t.data.FinalizeLock();  // without a lock: nothing

    // The next frame's buffer starts cleared.
    const sVideoLock second = t.data.Lock();
    ASSERT_NE(second.pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(second.pixels, second.pixels + 16 * 8 * 4), std::vector<uint8_t>(16 * 8 * 4, 0));
    t.data.FinalizeLock();

    WebmVideoTextureData none;  // no texture yet
    EXPECT_EQ(none.Lock().pixels, nullptr);
    none.FinalizeLock();
}

TEST(FrameConversion, TheModeChoosesTheWriterOnTheCpuPath)
{
    WebmMovieManager::BuildRemapY(WebmMovieManager::remapY);
    WebmMovieManager::m_shader = "movie_shader";  // no device runs: the CPU path all the same
    sPicture p(2, 2);
    p.y.assign(4, 235);
    p.u.assign(1, 128);
    p.v.assign(1, 128);
    struct sCase {
        unsigned mode;
        enColorFormat format;
        std::vector<int> first;  // the first pixel's bytes, empty when nothing is written
    };
    const sCase cases[] = {
        {WebmVideoTextureData::MODE_COLOR_WITH_ALPHA, COLOR_FORMAT_RGBA8, {253, 253, 253, 255}},
        {WebmVideoTextureData::MODE_ALPHA, COLOR_FORMAT_RGBA8, {0, 0, 0, 255}},
        {WebmVideoTextureData::MODE_PLAIN, COLOR_FORMAT_RGBA8, {253, 253, 253, 255}},
        {WebmVideoTextureData::MODE_PLAIN, COLOR_FORMAT_YCBCR422, {235, 128, 235, 128}},
        {WebmVideoTextureData::MODE_NONE, COLOR_FORMAT_RGBA8, {}},
        {7, COLOR_FORMAT_RGBA8, {}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", format " << int(c.format));
        sTarget t(2, 2, c.format);
        t.data.mode = c.mode;
        WebmVideoData::WriteFrame(&p.image, t.data);
        ASSERT_EQ(t.data.IsLocked(), !c.first.empty());
        if (c.first.empty())
            continue;
        const uint8_t* px = t.At(0, 0);
        EXPECT_EQ(std::vector<int>(px, px + 4), c.first);
        t.data.FinalizeLock();
    }
    WebmMovieManager::m_shader.clear();
}

}  // namespace

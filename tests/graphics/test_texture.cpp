// cTexture on the headless device, under OpenGL ES 2 and the ES 1.1
// fixed pipeline: images uploaded and read back, render targets, empty and
// raw-pixel textures, BGRA uploads, the texture-matrix adjustment, and the
// GL bindings a texture leaves behind.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "gl_extensions.h"
#include "graphics.h"
#include "index_buffer.h"
#include "shader_effect.h"
#include "support_colorquad.h"
#include "vertex_buffer.h"
#include "orientation.h"
#include "platform.h"
#include "pvr_texture.h"
#include "stream.h"
#include "support_device.h"
#include "support_images.h"
#include "texture.h"

namespace {

// The texels of a texture read back through lock (freed on destruction).
struct sLocked {
    sTextureLock lock;
    bool ok = false;
    ~sLocked() { std::free(lock.pixels); }
    const uint8_t* At(int x, int y) const
    {
        return static_cast<const uint8_t*>(lock.pixels) + size_t(y) * lock.pitch + size_t(x) * 4;
    }
    std::string Text(int x, int y) const { return TexelText(lock.pixels, lock.width, x, y); }
};

void Lock(cTexture& t, sLocked& out) { out.ok = t.lock(out.lock); }

GLint Binding(GLenum what)
{
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

class TextureTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(64, 64, GetParam())) << m_dev.LastError();
        m_g = m_dev.Device();
        ASSERT_NE(m_g, nullptr);
    }
    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
};

// The decoded texels of an image file, as LoadImage gives them.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& file)
{
    const sDecodedImage image = DecodeImage(file);
    EXPECT_TRUE(image.ok);
    if (!image.pixels)
        return {};
    return std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + image.pw * image.ph * 4);
}

TEST_P(TextureTest, ImageFilesUploadAndReadBack)
{
    const std::vector<uint8_t> png = MakeRgbaPng(100, 60, Noise(100 * 60 * 4, 21));
    std::vector<uint8_t> jpegRgb(100 * 60 * 3);
    for (size_t i = 0; i < jpegRgb.size(); ++i)
        jpegRgb[i] = uint8_t((i / 3 % 100) * 2 + (i % 3) * 30);
    const std::vector<uint8_t> jpeg = MakeJpeg(100, 60, jpegRgb);
    const std::vector<uint8_t> rgbaPixels = Noise(4 * 2 * 4, 4);
    sPvrFixture rgba;
    rgba.width = 4;
    rgba.height = 2;
    const std::vector<uint8_t> pvrRgba = MakePvr(rgba, rgbaPixels);
    // PVRTC, decoded in software since the device cannot sample it.
    const std::vector<uint8_t> blocks = Noise(32, 8);
    sPvrFixture tc;
    tc.pixelType = 0x19;
    tc.bitsPerPixel = 4;
    tc.headerSize = 44;
    const std::vector<uint8_t> pvrtc = MakePvr(tc, blocks);
    std::vector<uint8_t> pvrtcTexels(8 * 8 * 4);
    ASSERT_TRUE(PVRTCDecompress(blocks.data(), blocks.size(), false, 8, 8, pvrtcTexels.data()));
    ASSERT_FALSE(m_g->IsTextureFormatSupported(COLOR_FORMAT_PVRTC_RGBA_4BPP));

    struct {
        const char* name;
        std::vector<uint8_t> file;
        size_t position;  // the file starts here in the stream
        uint32_t pw, ph;
        int w, h;
        float u, v;
        std::vector<uint8_t> texels;  // expected padded texels
    } cases[] = {
        {"png 100x60", png, 0, 128, 64, 100, 60, 0.78125f, 0.9375f, Decoded(png)},
        {"jpeg 100x60", jpeg, 0, 128, 64, 100, 60, 0.78125f, 0.9375f, Decoded(jpeg)},
        {"pvr rgba8888 after other bytes", pvrRgba, 5, 4, 2, 4, 2, 1.0f, 1.0f, rgbaPixels},
        {"pvr pvrtc 4 bpp", pvrtc, 0, 8, 8, 8, 8, 1.0f, 1.0f, pvrtcTexels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.position, 0xEE);
        bytes.insert(bytes.end(), c.file.begin(), c.file.end());
        cMemoryStream stream;
        FillStream(stream, bytes);
        stream.seek(int(c.position), SEEK_OFFSET_BEGIN);
        cTexture t(stream);
        ASSERT_NE(t.GetTextureId(), 0u);
        EXPECT_EQ(t.GetWidth(), c.pw);
        EXPECT_EQ(t.GetHeight(), c.ph);
        EXPECT_EQ(t.GetFormat(), COLOR_FORMAT_RGBA8);
        EXPECT_EQ(t.GetUsedRect(), sRect(0, 0, c.w, c.h));
        EXPECT_FLOAT_EQ(t.GetUScale(), c.u);
        EXPECT_FLOAT_EQ(t.GetVScale(), c.v);
        EXPECT_FALSE(t.IsRenderTarget());

        sLocked l;
        Lock(t, l);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.lock.width, int(c.pw));
        EXPECT_EQ(l.lock.height, int(c.ph));
        EXPECT_EQ(l.lock.pitch, int(c.pw * 4));
        // Row 0 of the copy is texel row 0 (the image's top row).
        for (uint32_t y = 0; y < c.ph; ++y)
            ASSERT_EQ(0, std::memcmp(l.At(0, int(y)), &c.texels[size_t(y) * c.pw * 4], c.pw * 4))
                << "row " << y << " starts " << l.Text(0, int(y));
    }
}

TEST_P(TextureTest, PackedAndMaskedImages)
{
    // RGB 5-6-5 texels: red, green, blue, white.
    std::vector<uint8_t> packed;
    for (uint16_t v : {0xF800, 0x07E0, 0x001F, 0xFFFF}) {
        packed.push_back(uint8_t(v));
        packed.push_back(uint8_t(v >> 8));
    }
    sPvrFixture fx;
    fx.width = 4;
    fx.height = 1;
    fx.pixelType = 0x13;
    fx.bitsPerPixel = 16;
    cMemoryStream stream;
    FillStream(stream, MakePvr(fx, packed));
    cTexture t(stream);
    ASSERT_NE(t.GetTextureId(), 0u);
    EXPECT_EQ(t.GetFormat(), COLOR_FORMAT_RGB565);
    sLocked l;
    Lock(t, l);
    ASSERT_TRUE(l.ok);  // 5-6-5 storage is always a colour attachment
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(0, std::memcmp(l.At(x, 0), expected[x], 4)) << x << ": " << l.Text(x, 0);

    // Alpha-mask image: alpha from the mask's grey.
    const std::vector<uint8_t> color = MakeRgbPng(3, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    const std::vector<uint8_t> mask = MakeRgbPng(3, 1, {255, 0, 0, 255, 255, 255, 1, 1, 0});
    FillStream(stream, MakeAimg(color, mask));
    std::unique_ptr<cTexture> a(cTexture::CreateAlphaTexture(stream));
    ASSERT_NE(a->GetTextureId(), 0u);
    EXPECT_EQ(a->GetWidth(), 4u);
    EXPECT_EQ(a->GetHeight(), 1u);
    EXPECT_FLOAT_EQ(a->GetUScale(), 0.75f);
    sLocked la;
    Lock(*a, la);
    ASSERT_TRUE(la.ok);
    const uint8_t alpha[] = {85, 255, 0};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(la.At(x, 0)[3], alpha[x]) << la.Text(x, 0);
        EXPECT_EQ(la.At(x, 0)[0], 10 + 30 * x);
    }
}

TEST_P(TextureTest, DamagedImagesGiveTexturesWithoutGlName)
{
    const std::vector<uint8_t> png = MakeRgbPng(16, 16, Noise(16 * 16 * 3, 2));
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"garbage", Noise(100, 3)},
        {"png cut short", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
        {"jpeg cut short", [] {
             std::vector<uint8_t> j = MakeJpeg(16, 16, std::vector<uint8_t>(16 * 16 * 3, 90));
             j.resize(j.size() / 2);
             return j;
         }()},
        {"pvr header only", [] {
             std::vector<uint8_t> p = MakePvr(sPvrFixture(), {});
             return p;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        cMemoryStream stream;
        FillStream(stream, c.second);
        cTexture t(stream);
        EXPECT_EQ(t.GetTextureId(), 0u);
        sLocked l;
        Lock(t, l);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.lock.pixels, nullptr);
    }
    cMemoryStream stream;
    FillStream(stream, {1, 2});
    std::unique_ptr<cTexture> a(cTexture::CreateAlphaTexture(stream));
    EXPECT_EQ(a->GetTextureId(), 0u);
}

TEST_P(TextureTest, RenderTargets)
{
    cTexture rt(480, 320, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    EXPECT_TRUE(rt.IsRenderTarget());
    EXPECT_NE(rt.GetTextureId(), 0u);
    EXPECT_NE(rt.GetFrameBuffer(), 0u);
    EXPECT_NE(rt.GetDepthBuffer(), 0u);
    EXPECT_EQ(rt.GetWidth(), 512u);
    EXPECT_EQ(rt.GetHeight(), 512u);
    EXPECT_FLOAT_EQ(rt.GetUScale(), 0.9375f);
    EXPECT_FLOAT_EQ(rt.GetVScale(), -0.625f);

    // The screen-sized target of the device's pool.
    std::unique_ptr<cTexture> screen(cTexture::CreateRenderTarget());
    EXPECT_EQ(screen->GetUsedRect(), sRect(0, 0, 64, 64));
    EXPECT_FLOAT_EQ(screen->GetVScale(), -1.0f);

    // Draw into the target (a clear), read it back while it is still the
    // device's target: the read-back leaves the target bound.
    m_g->PushRT(&rt);
    ASSERT_EQ(Binding(GL_FRAMEBUFFER_BINDING), GLint(rt.GetFrameBuffer()));
    m_g->Clear(GL_COLOR_BUFFER_BIT, 0x80FF0000u, 1.0f, 0);
    sLocked l;
    Lock(rt, l);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), GLint(rt.GetFrameBuffer()));
    const uint8_t red[4] = {255, 0, 0, 128};
    EXPECT_EQ(0, std::memcmp(l.At(0, 0), red, 4)) << l.Text(0, 0);
    EXPECT_EQ(0, std::memcmp(l.At(511, 511), red, 4)) << l.Text(511, 511);

    // Making a new target while one is current does not unbind it either.
    std::unique_ptr<cTexture> other(new cTexture(16, 16, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET));
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING), GLint(rt.GetFrameBuffer()));
    m_g->PopRT();
}

TEST_P(TextureTest, EmptyWhiteAndRawPixelTextures)
{
    std::unique_ptr<cTexture> white(cTexture::CreateWhite());
    EXPECT_EQ(white->GetWidth(), 1u);
    sLocked lw;
    Lock(*white, lw);
    ASSERT_TRUE(lw.ok);
    const uint8_t ff[4] = {255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(lw.At(0, 0), ff, 4)) << lw.Text(0, 0);

    // An empty 3 x 2 texture filled with BGRA texels: through the BGRA
    // extension when the context has it, and swizzled when it has not.
    const sGlExtensions detected = GetGlExtensions();
    for (bool withBgra : {detected.bgra, false}) {
        SCOPED_TRACE(withBgra ? "BGRA uploads" : "no BGRA uploads");
        sGlExtensions ext = detected;
        ext.bgra = withBgra;
        SetGlExtensions(ext);
        cTexture movie(3, 2, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DYNAMIC);
        SetGlExtensions(detected);
        EXPECT_EQ(movie.GetWidth(), 4u);
        EXPECT_EQ(movie.GetHeight(), 2u);
        EXPECT_FLOAT_EQ(movie.GetUScale(), 0.75f);
        EXPECT_FLOAT_EQ(movie.GetVScale(), 1.0f);
        const std::vector<uint8_t> bgra = Noise(3 * 2 * 4, 17);
        movie.bind_data(bgra.data());
        sLocked lm;
        Lock(movie, lm);
        ASSERT_TRUE(lm.ok);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const uint8_t* s = &bgra[(size_t(y) * 3 + x) * 4];
                const uint8_t rgba[4] = {s[2], s[1], s[0], s[3]};
                EXPECT_EQ(0, std::memcmp(lm.At(x, y), rgba, 4)) << x << "," << y << ": " << lm.Text(x, y);
            }
        }
        movie.set_size(2, 1);
        EXPECT_FLOAT_EQ(movie.GetUScale(), 0.5f);
        EXPECT_FLOAT_EQ(movie.GetVScale(), 0.5f);
    }

    // Raw pixels cover the padded size: 2 x 2 RGB rows are 6 bytes apart.
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    cTexture raw(2, 2, COLOR_FORMAT_RGB8, rgb.data(), int(rgb.size()));
    ASSERT_NE(raw.GetTextureId(), 0u);
    EXPECT_FLOAT_EQ(raw.GetUScale(), 1.0f);
    sLocked lr;
    Lock(raw, lr);
    ASSERT_TRUE(lr.ok);
    const uint8_t lastRow[8] = {7, 8, 9, 255, 10, 11, 12, 255};
    EXPECT_EQ(0, std::memcmp(lr.At(0, 1), lastRow, 8)) << lr.Text(0, 1) << lr.Text(1, 1);

    // A buffer smaller than the padded size is refused: 3 x 3 pads to 4 x 4;
    // so is one whose size is not given (0).
    const std::vector<uint8_t> small(3 * 3 * 4, 1);
    cTexture refused(3, 3, COLOR_FORMAT_RGBA8, small.data(), int(small.size()));
    EXPECT_EQ(refused.GetTextureId(), 0u);
    const std::vector<uint8_t> one(4, 1);
    cTexture unsized(2, 2, COLOR_FORMAT_RGBA8, one.data(), 0);
    EXPECT_EQ(unsized.GetTextureId(), 0u);
}

TEST_P(TextureTest, MakingAndFillingTexturesKeepsTheBoundTexture)
{
    cTexture bound(4, 4, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DEFAULT);
    m_g->SetTexture(0, &bound);
    ASSERT_EQ(Binding(GL_TEXTURE_BINDING_2D), GLint(bound.GetTextureId()));

    cMemoryStream stream;
    FillStream(stream, MakeRgbPng(5, 5, Noise(75, 1)));
    cTexture loaded(stream);
    cTexture empty(8, 8, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DEFAULT);
    std::vector<uint8_t> texels(8 * 8 * 4, 9);
    empty.bind_data(texels.data());
    std::unique_ptr<cTexture> white(cTexture::CreateWhite());
    cTexture target(8, 8, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    sLocked l;
    Lock(loaded, l);
    EXPECT_TRUE(l.ok);

    // The device still records `bound` on unit 0, and GL agrees.
    EXPECT_EQ(m_g->GetTexture(0), &bound);
    EXPECT_EQ(Binding(GL_TEXTURE_BINDING_2D), GLint(bound.GetTextureId()));
    m_g->SetTexture(0, nullptr);
}

TEST_P(TextureTest, AdjustTextureMatrixFoldsScaleAndTargetOrientation)
{
    cMemoryStream stream;
    FillStream(stream, MakeRgbPng(100, 60, Noise(100 * 60 * 3, 1)));
    cTexture plain(stream);
    cTexture rt(480, 320, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    const float u = 0.78125f, v = 0.9375f, ru = 0.9375f, rv = -0.625f;

    cMatrix4x4 m;  // identity moved by (0.5, 0.25)
    m(3, 0) = 0.5f;
    m(3, 1) = 0.25f;

    OrientationHandlerBase* handler = m_g->GetOrientationHandler();
    ASSERT_NE(handler, nullptr);

    struct {
        const char* name;
        cTexture* texture;
        int orientation;
        cMatrix4x4 scaled;  // the matrix with the scale folded in
    } cases[] = {
        {"plain", &plain, 4, cMatrix4x4(u, 0, 0, 0, 0, v, 0, 0, 0, 0, 1, 0, 0.5f * u, 0.25f * v, 0, 1)},
        {"plain, landscape", &plain, 1, cMatrix4x4(u, 0, 0, 0, 0, v, 0, 0, 0, 0, 1, 0, 0.5f * u, 0.25f * v, 0, 1)},
        {"target, portrait", &rt, 4, cMatrix4x4(ru, 0, 0, 0, 0, rv, 0, 0, 0, 0, 1, 0, 0.5f * ru, 0.25f * rv, 0, 1)},
        {"target, upside down", &rt, 8, cMatrix4x4(ru, 0, 0, 0, 0, rv, 0, 0, 0, 0, 1, 0, 0.5f * ru, 0.25f * rv, 0, 1)},
        {"target, landscape", &rt, 1, cMatrix4x4(ru, 0, 0, 0, 0, rv, 0, 0, 0, 0, 1, 0, 0.5f * ru, 0.25f * rv, 0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler->UpdateOrientation(c.orientation, c.texture->IsRenderTarget());
        cMatrix4x4 expected = c.scaled;
        if (c.texture->IsRenderTarget()) {
            expected = handler->GetTextureRotation() * expected;
            if (c.orientation == 4 || c.orientation == 8)
                expected(3, 1) -= rv;  // the flipped target starts at the top
        }
        cMatrix4x4 got = m;
        c.texture->AdjustTextureMatrix(got);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-6f) << "element " << i;
    }
    // In landscape the target's rotation is a quarter turn, not the identity.
    handler->UpdateOrientation(1, true);
    EXPECT_GT(std::fabs(handler->GetTextureRotation()(0, 1)), 0.5f);
}


// Loader threads make textures through their own loading context; the
// render thread then reads them back.
TEST_P(TextureTest, TexturesMadeOnALoaderThread)
{
    const std::vector<uint8_t> texels = Noise(16 * 8 * 4, 33);
    const std::vector<uint8_t> png = MakeRgbaPng(16, 8, texels);
    std::unique_ptr<cTexture> made;
    std::thread loader([&] {
        cMemoryStream stream;
        FillStream(stream, png);
        made.reset(new cTexture(stream));
        FinishLoadingWork();
    });
    loader.join();
    ASSERT_NE(made->GetTextureId(), 0u);
    sLocked l;
    Lock(*made, l);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(0, std::memcmp(l.lock.pixels, texels.data(), texels.size()));

    // Deleting on another thread releases the name there.
    std::thread deleter([&] {
        made.reset();
        FinishLoadingWork();
    });
    deleter.join();
}

// A 1 x 1 texture of one colour.
cTexture* NewPlainTexture(void* where, sRGBA colour)
{
    const uint8_t texel[4] = {colour.r, colour.g, colour.b, colour.a};
    return new (where) cTexture(1, 1, COLOR_FORMAT_RGBA8, texel, 4);
}

// Draws `texture` on the clip-space rectangle (ES 2: through `effect`), the
// image's top (texel row 0) at the top and u, v covering its used part.
void DrawTexturedQuad(cGraphics* g, const cTexture* texture, cShaderEffectImpl* effect, float x0, float y0,
                      float x1, float y1)
{
    const float u = texture->GetUScale(), v = texture->GetVScale();
    const float vertices[] = {x0, y0, 0.5f, 0, v, x0, y1, 0.5f, 0, 0, x1, y1, 0.5f, u, 0, x1, y0, 0.5f, u, v};
    cVertexBuffer vb;
    vb.set_fvf(0x102, nullptr, 0);
    vb.set(vertices, 4);
    texture->select(0);
    if (effect)
        effect->BeginEffect();
    vb.select();
    g->GetQuadIndexBuffer()->select();
    g->DrawIndexed(0, 4, 0, 2);
}

void DrawWholeView(cGraphics* g, const cTexture* texture, cShaderEffectImpl* effect)
{
    DrawTexturedQuad(g, texture, effect, -1, -1, 1, 1);
}

const char kSampleShader[] =
    "attribute vec3 a_position;\n"
    "attribute vec2 a_texCoord0;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_Position = vec4(a_position, 1.0); v_uv = a_texCoord0; }\n"
    "//Fragment Shader\n"
    "precision mediump float;\n"
    "uniform sampler2D g_Samp0;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(g_Samp0, v_uv); }\n";

std::unique_ptr<cShaderEffectImpl> SampleEffect(cGraphics* g)
{
    if (!g->IsShadersOn())
        return nullptr;
    cMemoryStream source;
    source.write(kSampleShader, static_cast<unsigned long>(std::strlen(kSampleShader)));
    source.seek(0, SEEK_OFFSET_BEGIN);
    auto effect = std::make_unique<cShaderEffectImpl>(source);
    EXPECT_TRUE(effect->IsValid());
    return effect;
}

// A texture that goes while the device still names it: bound on a unit, or
// the current render target.  A texture made afterwards at the very same
// address must be bound and drawn, and nothing may read the dead one.
TEST_P(TextureTest, ATextureLeavingTheDeviceIsForgottenByIt)
{
    std::unique_ptr<cShaderEffectImpl> effect = SampleEffect(m_g);
    alignas(cTexture) unsigned char storage[sizeof(cTexture)];
    cColorQuadDrawer frame;
    frame.BeginFrame();

    cTexture* red = NewPlainTexture(storage, {255, 0, 0, 255});
    DrawWholeView(m_g, red, effect.get());
    ASSERT_EQ(m_g->GetTexture(0), red);
    red->~cTexture();
    EXPECT_EQ(m_g->GetTexture(0), nullptr);
    cTexture* green = NewPlainTexture(storage, {0, 255, 0, 255});
    ASSERT_EQ(static_cast<void*>(green), static_cast<void*>(storage));
    DrawWholeView(m_g, green, effect.get());
    sViewImage img;
    ASSERT_TRUE(m_dev.ReadFrame(img));
    EXPECT_TRUE(PixelNear(img, 32, 32, {0, 255, 0, 255})) << PixelText(img, 32, 32);
    green->~cTexture();

    // The current render target goes while it is pushed: the device no
    // longer names it, popping returns to the screen, the next frame begins
    // and ends without it.
    cTexture* target = new cTexture(16, 16, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    m_g->PushRT(target);
    ASSERT_EQ(m_g->GetRenderTarget(), target);
    delete target;
    EXPECT_EQ(m_g->GetRenderTarget(), nullptr);
    ASSERT_EQ(m_g->GetRenderTargetStack().size(), 1u);
    EXPECT_EQ(m_g->GetRenderTargetStack().back().texture, nullptr);
    m_g->EndScene();
    m_g->BeginScene();
    EXPECT_EQ(m_g->PopRT(), nullptr);
    EXPECT_EQ(m_g->GetRenderTarget(), nullptr);
    m_g->EndScene();
}

// Textures drawn on quads and looked at in the frame: a padded PNG (four
// coloured quarters) on the left half, a BGRA-filled texture top right, the
// white texture bottom right.
TEST_P(TextureTest, TexturesDrawnOnQuads)
{
    const int side = 24;  // pads to 32
    std::vector<uint8_t> quarters(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &quarters[(size_t(y) * side + x) * 4];
            const bool right = x >= side / 2, bottom = y >= side / 2;
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = 255;
        }
    }
    cMemoryStream stream;
    FillStream(stream, MakeRgbaPng(side, side, quarters));
    cTexture image(stream);
    ASSERT_NE(image.GetTextureId(), 0u);
    cTexture movie(8, 8, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DYNAMIC);
    std::vector<uint8_t> bgra;
    for (int i = 0; i < 64; ++i)
        bgra.insert(bgra.end(), {0x20, 0x80, 0xE0, 0xFF});
    movie.bind_data(bgra.data());
    std::unique_ptr<cTexture> white(cTexture::CreateWhite());

    std::unique_ptr<cShaderEffectImpl> effect = SampleEffect(m_g);
    if (m_g->IsShadersOn()) {
        ASSERT_TRUE(effect && effect->IsValid());
    }

    cColorQuadDrawer frame;
    frame.BeginFrame();
    struct {
        cTexture* texture;
        float x0, y0, x1, y1;
    } quads[] = {{&image, -1, -1, 0, 1}, {&movie, 0, 0, 1, 1}, {white.get(), 0, -1, 1, 0}};
    for (const auto& q : quads)
        DrawTexturedQuad(m_g, q.texture, effect.get(), q.x0, q.y0, q.x1, q.y1);
    sViewImage img;
    ASSERT_TRUE(m_dev.ReadFrame(img));
    m_dev.SaveFrame("textures_" + GlApiName(GetParam()) + ".png");
    m_g->EndScene();

    const struct {
        int x, y;
        sRGBA rgba;
    } expected[] = {
        {8, 16, {255, 0, 0, 255}}, {24, 16, {0, 255, 0, 255}}, {8, 48, {0, 0, 255, 255}},
        {24, 48, {255, 255, 255, 255}}, {48, 16, {0xE0, 0x80, 0x20, 255}}, {48, 48, {255, 255, 255, 255}},
    };
    for (const auto& e : expected)
        EXPECT_TRUE(PixelNear(img, e.x, e.y, e.rgba)) << e.x << "," << e.y << ": " << PixelText(img, e.x, e.y);
}

INSTANTIATE_TEST_SUITE_P(Api, TextureTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

// Post-effect passes: the blur kernel and the offsets of the passes, the
// sizes of their output targets, the uniforms each pass sends (read back from
// a probe shader), and the game's shaders at work: a point spread by the
// horizontal and vertical blur, 4 x 4 blocks averaged, two pictures mixed,
// and a glow chain over a picture saved as PNG.  Under OpenGL ES 1.1 no
// shader resource exists: the passes draw the plain quad with the input.
//
// The game's shaders come from its data folder beside the test data folder:
// $ENGINE_TEST_DATA/../../data/shaders.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "full_screen_quad.h"
#include "graphics.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "shader_alg.h"
#include "support_device.h"
#include "texture.h"

namespace {

std::string ShaderDataDir()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/../../data/shaders";
}

struct Texel {
    uint8_t r, g, b, a;
};

// A plain texture of w x h texels from a picture (row 0 at the top).
std::unique_ptr<cTexture> TextureOf(int w, int h, const std::vector<Texel>& picture)
{
    const int pw = int(GetPowerOfTwo(w)), ph = int(GetPowerOfTwo(h));
    std::vector<Texel> padded(size_t(pw) * ph, Texel{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            padded[size_t(y) * pw + x] = picture[size_t(y) * w + x];
    std::unique_ptr<cTexture> t(new cTexture(w, h, COLOR_FORMAT_RGBA8, padded.data(), int(padded.size() * 4)));
    t->set_size(w, h);
    return t;
}

std::unique_ptr<cTexture> Target(int w, int h)
{
    return std::unique_ptr<cTexture>(new cTexture(w, h, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET));
}

// The used part of a render target, picture row 0 at the top (GL stores the
// picture bottom row first).
struct Picture {
    int w = 0, h = 0;
    std::vector<Texel> texels;
    const Texel& at(int x, int y) const { return texels[size_t(y) * w + x]; }
};

bool ReadTarget(cTexture& target, Picture& out)
{
    sTextureLock lock;
    if (!target.lock(lock))
        return false;
    out.w = target.GetUsedWidth();
    out.h = target.GetUsedHeight();
    out.texels.resize(size_t(out.w) * out.h);
    for (int y = 0; y < out.h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(lock.pixels) + size_t(out.h - 1 - y) * lock.pitch;
        std::memcpy(&out.texels[size_t(y) * out.w], row, size_t(out.w) * 4);
    }
    std::free(lock.pixels);
    return true;
}

// Fills a render target with one colour (0xAARRGGBB).
void FillTarget(cGraphics* g, cTexture* target, uint32_t color)
{
    g->SetRenderTarget(target);
    g->Clear(GL_COLOR_BUFFER_BIT, color, 1.0f, 0);
}

// The normalised weights of the five taps.
const float kWeights[5] = {0.02193f, 0.22851f, 0.49912f, 0.22851f, 0.02193f};

class PostEffectTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(kWidth, kHeight, GetParam())) << m_dev.LastError();
        m_g = m_dev.Device();
        m_g->Lock();
        // Shader resources exist only when the device runs shaders.
        if (m_g->IsShadersOn())
            cShaderResource::Register();
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(ShaderDataDir()));
        m_g->BeginScene();
    }
    void TearDown() override
    {
        if (m_g)
            m_g->EndScene();
    }
    bool Gles2() const { return GetParam() == GlApi::Gles2; }

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
};

// A probe shader that reads every uniform the passes send and draws nothing.
const char* const kProbeShader =
    "attribute vec3 a_position;\n"
    "attribute vec2 a_texCoord0;\n"
    "uniform vec2 g_TextureOffsets[4];\n"
    "uniform vec2 g_VerticesOffset;\n"
    "uniform vec2 g_SampleOffsets[5];\n"
    "uniform vec4 g_SampleWeights[5];\n"
    "uniform float g_BlendFactor1;\n"
    "uniform float g_BlendFactor2;\n"
    "varying vec4 v_probe;\n"
    "void main() {\n"
    "  gl_Position = vec4(a_position.xy * 2.0 - 1.0, 0.0, 1.0);\n"
    "  vec2 s = g_VerticesOffset;\n"
    "  for (int i = 0; i < 4; ++i) s += g_TextureOffsets[i];\n"
    "  vec4 w = vec4(0.0);\n"
    "  for (int i = 0; i < 5; ++i) { s += g_SampleOffsets[i]; w += g_SampleWeights[i]; }\n"
    "  v_probe = vec4(s, g_BlendFactor1 + g_BlendFactor2, w.x + a_texCoord0.x);\n"
    "}\n"
    "//Fragment Shader\n"
    "precision highp float;\n"
    "varying vec4 v_probe;\n"
    "void main() { if (v_probe.w > -1000.0) discard; gl_FragColor = v_probe; }\n";

// The values of a uniform (`elements` entries of `components` floats each),
// element by element as GL reads arrays back.
std::vector<float> Uniform(const cShaderAlg& pass, const std::string& name, int elements, int components)
{
    const cShaderEffect* effect = pass.GetEffect();
    if (!effect)
        return {};
    std::vector<float> values;
    for (int e = 0; e < elements; ++e) {
        const std::string element = elements > 1 ? name + "[" + std::to_string(e) + "]" : name;
        const GLint location = glGetUniformLocation(effect->GetProgram(), element.c_str());
        if (location < 0)
            return {};
        float v[4] = {-99, -99, -99, -99};
        glGetUniformfv(effect->GetProgram(), location, v);
        values.insert(values.end(), v, v + components);
    }
    return values;
}

}  // namespace

// ---------------------------------------------------------------------------
// Kernels and offsets (no GL).

TEST(PostEffectKernels, GaussianTapsAndOffsets)
{
    struct Case {
        int w, h;
        bool horizontal;
        float du, dv;  // offset of the tap at k = 1
    };
    const Case cases[] = {
        {120, 80, true, 1.0f / 120, 0.0f},
        {120, 80, false, 0.0f, 1.0f / 80},
        {1, 1, true, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<cVector2d> offsets(9, cVector2d(7, 7));
        std::vector<cVector4d> weights(2);
        cGaussBlurShaderAlg::GetSampleOffsets_GaussBlur(c.w, c.h, offsets, weights, c.horizontal);
        ASSERT_EQ(5u, offsets.size());
        ASSERT_EQ(5u, weights.size());
        float sum = 0.0f;
        for (int k = -2; k <= 2; ++k) {
            const cVector2d& o = offsets[k + 2];
            EXPECT_FLOAT_EQ(k * c.du, o.x) << c.w << "x" << c.h << " k " << k;
            EXPECT_FLOAT_EQ(k * c.dv, o.y) << c.w << "x" << c.h << " k " << k;
            const cVector4d& w = weights[k + 2];
            EXPECT_NEAR(kWeights[k + 2], w.x, 1e-5f) << k;
            EXPECT_TRUE(w.x == w.y && w.x == w.z && w.x == w.w) << k;
            sum += w.x;
        }
        EXPECT_NEAR(1.0f, sum, 1e-6f);
    }

    const cVector2d vertices = cGaussBlurShaderAlg::GetVerticesOffset(cVector2d(120, 80));
    EXPECT_NEAR(-0.0041667f, vertices.x, 1e-7f);
    EXPECT_FLOAT_EQ(0.00625f, vertices.y);

    cVector2d down[4];
    cDownSample4ShaderAlg::GetTextureOffsets(480, 320, down);
    const cVector2d expected[4] = {{0, 0}, {2.0f / 480, 0}, {0, 2.0f / 320}, {2.0f / 480, 2.0f / 320}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], down[i]) << i;
}

// ---------------------------------------------------------------------------
// Output targets.

TEST_P(PostEffectTest, CompatibleTexturesFollowTheScreen)
{
    // The video mode changes after start-up: the screen viewport follows it,
    // the logical screen size stays that of the first mode.
    sVideoMode mode;
    mode.width = 240;
    mode.height = 160;
    m_g->SetVideoMode(mode);
    m_g->BeginScene();

    struct Case {
        const char* name;
        std::unique_ptr<cShaderAlg> pass;
        int w, h;    // used size
        unsigned pw, ph;  // padded size
    };
    Case cases[] = {
        {"down-sample", std::make_unique<cDownSample4ShaderAlg>("downsample4"), 60, 40, 64, 64},
        {"blur", std::make_unique<cGaussBlurShaderAlg>("gaussblur", true), 60, 40, 64, 64},
        {"generic", std::make_unique<cPosteffectAlg>("gaussblur"), 240, 160, 256, 256},
        {"blender", std::make_unique<cTextureBlenderShaderAlg>("textureblender"), 480, 320, 512, 512},
    };
    for (Case& c : cases) {
        std::unique_ptr<cTexture> t(c.pass->createCompatibleTexture());
        ASSERT_NE(nullptr, t) << c.name;
        EXPECT_TRUE(t->IsRenderTarget()) << c.name;
        EXPECT_NE(0u, t->GetFrameBuffer()) << c.name;
        EXPECT_EQ(COLOR_FORMAT_RGBA8, t->GetFormat()) << c.name;
        EXPECT_EQ(c.w, t->GetUsedWidth()) << c.name;
        EXPECT_EQ(c.h, t->GetUsedHeight()) << c.name;
        EXPECT_EQ(c.pw, t->GetWidth()) << c.name;
        EXPECT_EQ(c.ph, t->GetHeight()) << c.name;
        const cVector2d size = c.pass->GetOutputSize(t.get());
        EXPECT_EQ(cVector2d(float(c.w), float(c.h)), size) << c.name;
    }
    EXPECT_EQ(cVector2d(480, 320), cases[0].pass->GetOutputSize(nullptr));
}

// ---------------------------------------------------------------------------
// What each pass sends, and where it leaves the device.

TEST_P(PostEffectTest, PassesSendTheirUniformsAndOnlyTheGenericPassClears)
{
    if (!Gles2())
        GTEST_SKIP() << "uniforms exist only under OpenGL ES 2";
    ScratchDir dir("probe");
    dir.Write("probe/probe.glsl", kProbeShader);
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(dir.Abs("probe")));

    std::unique_ptr<cTexture> big = TextureOf(480, 320, std::vector<Texel>(480 * 320, Texel{0, 0, 255, 255}));
    std::unique_ptr<cTexture> small = TextureOf(120, 80, std::vector<Texel>(120 * 80, Texel{0, 255, 0, 255}));
    std::unique_ptr<cTexture> output = Target(120, 80);

    struct Case {
        const char* name;
        std::unique_ptr<cShaderAlg> pass;
        cTexture* input;
        const char* uniform;
        int elements, components;
        std::vector<float> expected;
        bool clears;
    };
    auto blender = std::make_unique<cTextureBlenderShaderAlg>("probe");
    EXPECT_EQ(0.5f, blender->m_blendFactor1);
    EXPECT_EQ(0.5f, blender->m_blendFactor2);
    blender->m_secondTexture = small.get();
    auto blender2 = std::make_unique<cTextureBlenderShaderAlg>("probe");
    blender2->m_blendFactor1 = 0.25f;
    blender2->m_blendFactor2 = 0.75f;

    std::vector<Case> cases;
    cases.push_back({"down-sample", std::make_unique<cDownSample4ShaderAlg>("probe"), big.get(), "g_TextureOffsets", 4, 2,
                     {0, 0, 2.0f / 480, 0, 0, 2.0f / 320, 2.0f / 480, 2.0f / 320}, false});
    cases.push_back({"blur offsets", std::make_unique<cGaussBlurShaderAlg>("probe", true), small.get(),
                     "g_SampleOffsets", 5, 2, {-2.0f / 120, 0, -1.0f / 120, 0, 0, 0, 1.0f / 120, 0, 2.0f / 120, 0}, false});
    cases.push_back({"vertical blur offsets", std::make_unique<cGaussBlurShaderAlg>("probe", false), small.get(),
                     "g_SampleOffsets", 5, 2, {0, -2.0f / 80, 0, -1.0f / 80, 0, 0, 0, 1.0f / 80, 0, 2.0f / 80}, false});
    std::vector<float> weights;
    for (float w : kWeights)
        weights.insert(weights.end(), {w, w, w, w});
    cases.push_back({"blur weights", std::make_unique<cGaussBlurShaderAlg>("probe", true), small.get(),
                     "g_SampleWeights", 5, 4, weights, false});
    cases.push_back({"blur vertices offset", std::make_unique<cGaussBlurShaderAlg>("probe", true), small.get(),
                     "g_VerticesOffset", 1, 2, {-0.5f / 120, 0.5f / 80}, false});
    cases.push_back({"blender factor 1", std::move(blender), big.get(), "g_BlendFactor1", 1, 1, {0.5f}, false});
    cases.push_back({"blender factor 2", std::move(blender2), big.get(), "g_BlendFactor2", 1, 1, {0.75f}, false});
    // All passes share the probe's program: the generic pass sets no uniform,
    // so the last blender's factor is still there.
    cases.push_back({"generic", std::make_unique<cPosteffectAlg>("probe"), big.get(), "g_BlendFactor1", 1, 1, {0.25f}, true});

    for (Case& c : cases) {
        ASSERT_NE(nullptr, c.pass->GetEffect()) << c.name;
        ASSERT_NE(0u, c.pass->GetEffect()->GetProgram()) << c.name;
        FillTarget(m_g, output.get(), 0xFFFF0000u);
        m_g->SetRenderTarget(nullptr);

        c.pass->Execute(c.input, output.get());

        const std::vector<float> sent = Uniform(*c.pass, c.uniform, c.elements, c.components);
        ASSERT_EQ(c.expected.size(), sent.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR(c.expected[i], sent[i], 2e-5f) << c.name << " [" << i << "]";

        EXPECT_EQ(output.get(), m_g->GetRenderTarget()) << c.name << ": the pass's target stays current";
        EXPECT_EQ(m_g->GetScreenViewport(), GlesGraphicsObject::m_viewport) << c.name << ": viewport back";
        EXPECT_EQ(c.input, m_g->GetTexture(0)) << c.name;

        Picture out;
        ASSERT_TRUE(ReadTarget(*output, out)) << c.name;
        const Texel t = out.at(60, 40);
        if (c.clears)
            EXPECT_TRUE(t.r == 0 && t.g == 0 && t.b == 0 && t.a == 0) << c.name << ": cleared to 0";
        else
            EXPECT_TRUE(t.r == 255 && t.g == 0 && t.b == 0 && t.a == 255) << c.name << ": left as it was";
    }
    // The blender's second texture goes to unit 1.
    m_g->SetTexture(1, nullptr);
    auto third = std::make_unique<cTextureBlenderShaderAlg>("probe");
    third->m_secondTexture = small.get();
    third->Execute(big.get(), output.get());
    EXPECT_EQ(small.get(), m_g->GetTexture(1));
    EXPECT_EQ(big.get(), m_g->GetTexture(0));
    m_g->SetTexture(1, nullptr);
    m_g->SetRenderTarget(nullptr);
}

// ---------------------------------------------------------------------------
// The game's shaders at work (OpenGL ES 2).

TEST_P(PostEffectTest, BlurChainSpreadsAPointByTheWeights)
{
    if (!Gles2())
        GTEST_SKIP() << "the passes need OpenGL ES 2";
    // 30 x 20 picture (padded to 32 x 32), black, one white texel at (10, 5).
    const int w = 30, h = 20, px = 10, py = 5;
    std::vector<Texel> picture(size_t(w) * h, Texel{0, 0, 0, 255});
    picture[size_t(py) * w + px] = Texel{255, 255, 255, 255};
    std::unique_ptr<cTexture> input = TextureOf(w, h, picture);
    std::unique_ptr<cTexture> across = Target(w, h);
    std::unique_ptr<cTexture> both = Target(w, h);

    cGaussBlurShaderAlg horizontal("gaussblur", true);
    cGaussBlurShaderAlg vertical("gaussblur", false);
    ASSERT_NE(nullptr, horizontal.GetEffect());
    ASSERT_TRUE(horizontal.GetEffect()->IsValid());
    horizontal.Execute(input.get(), across.get());
    vertical.Execute(across.get(), both.get());
    m_g->SetRenderTarget(nullptr);

    Picture a, b;
    ASSERT_TRUE(ReadTarget(*across, a));
    ASSERT_TRUE(ReadTarget(*both, b));
    auto weight = [](int d) { return d >= -2 && d <= 2 ? kWeights[d + 2] : 0.0f; };
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float once = 255.0f * weight(x - px) * (y == py ? 1.0f : 0.0f);
            const float twice = 255.0f * weight(x - px) * weight(y - py);
            const int e1 = std::abs(int(a.at(x, y).r) - int(std::lround(once)));
            const int e2 = std::abs(int(b.at(x, y).g) - int(std::lround(twice)));
            EXPECT_LE(e1, 1) << "horizontal pass at " << x << ", " << y << ": " << int(a.at(x, y).r);
            EXPECT_LE(e2, 2) << "both passes at " << x << ", " << y << ": " << int(b.at(x, y).g);
            worst = std::max(worst, std::max(e1, e2));
            EXPECT_EQ(255, b.at(x, y).a) << x << ", " << y;
        }
    }
    EXPECT_LE(worst, 2);
    // The centre keeps 0.49912^2 of the point, its neighbours along the axes 0.49912 x 0.22851.
    EXPECT_NEAR(63, b.at(px, py).r, 2);
    EXPECT_NEAR(29, b.at(px + 1, py).r, 2);
    EXPECT_NEAR(29, b.at(px, py - 1).r, 2);
}

TEST_P(PostEffectTest, DownSampleAveragesBlocksAndBlenderMixesPictures)
{
    if (!Gles2())
        GTEST_SKIP() << "the passes need OpenGL ES 2";
    // 8 x 8: four 4 x 4 blocks, each with texels that differ inside it.
    std::vector<Texel> picture(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int block = (y / 4) * 2 + x / 4;
            const uint8_t checker = ((x + y) & 1) ? 200 : 0;  // averages 100
            const uint8_t ramp = uint8_t(40 * (x % 4) + 10 * (y % 4));  // averages 75
            picture[size_t(y) * 8 + x] = Texel{uint8_t(block * 60), checker, ramp, 255};
        }
    std::unique_ptr<cTexture> input = TextureOf(8, 8, picture);
    std::unique_ptr<cTexture> output = Target(2, 2);
    cDownSample4ShaderAlg down("downsample4");
    ASSERT_TRUE(down.GetEffect() && down.GetEffect()->IsValid());
    down.Execute(input.get(), output.get());
    m_g->SetRenderTarget(nullptr);
    Picture out;
    ASSERT_TRUE(ReadTarget(*output, out));
    for (int block = 0; block < 4; ++block) {
        const Texel t = out.at(block % 2, block / 2);
        EXPECT_NEAR(block * 60, t.r, 1) << block;
        EXPECT_NEAR(100, t.g, 1) << block;
        EXPECT_NEAR(75, t.b, 1) << block;
    }

    // Blender onto the screen: 0.25 x red 200 + 0.75 x a picture of blue 200
    // in its top half and green 200 in its bottom half (a render target, read
    // the right way up).
    std::unique_ptr<cTexture> red = TextureOf(16, 16, std::vector<Texel>(256, Texel{200, 0, 0, 255}));
    std::unique_ptr<cTexture> halves = Target(16, 16);
    m_g->SetRenderTarget(halves.get());
    m_g->Clear(GL_COLOR_BUFFER_BIT, 0xFF00C800u, 1.0f, 0);
    m_g->EnableScissor(true);
    m_g->SetScissor(sRect(0, 0, 16, 8));
    m_g->Clear(GL_COLOR_BUFFER_BIT, 0xFF0000C8u, 1.0f, 0);
    m_g->EnableScissor(false);
    cTextureBlenderShaderAlg blender("textureblender");
    blender.m_blendFactor1 = 0.25f;
    blender.m_blendFactor2 = 0.75f;
    blender.m_secondTexture = halves.get();
    m_g->SetRenderTarget(nullptr);
    blender.Execute(red.get(), nullptr);
    m_g->SetTexture(1, nullptr);
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    EXPECT_TRUE(PixelNear(frame, 240, 40, sRGBA{50, 0, 150, 255}, 2)) << PixelText(frame, 240, 40);
    EXPECT_TRUE(PixelNear(frame, 240, 280, sRGBA{50, 150, 0, 255}, 2)) << PixelText(frame, 240, 280);
}

TEST_P(PostEffectTest, GlowChainOverAPicture)
{
    if (!Gles2())
        GTEST_SKIP() << "the passes need OpenGL ES 2";
    // The "scene": a dark blue picture with a white bar and a yellow square.
    std::vector<Texel> scene(size_t(kWidth) * kHeight, Texel{10, 20, 60, 255});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (y >= 60 && y < 76 && x >= 40 && x < 440)
                scene[size_t(y) * kWidth + x] = Texel{255, 255, 255, 255};
            if (y >= 160 && y < 260 && x >= 190 && x < 290)
                scene[size_t(y) * kWidth + x] = Texel{255, 220, 0, 255};
        }
    std::unique_ptr<cTexture> picture = TextureOf(kWidth, kHeight, scene);

    cDownSample4ShaderAlg down("downsample4");
    cGaussBlurShaderAlg hblur("gaussblur", true);
    cGaussBlurShaderAlg vblur("gaussblur", false);
    cTextureBlenderShaderAlg blender("textureblender");
    std::unique_ptr<cTexture> quarter(down.createCompatibleTexture());
    std::unique_ptr<cTexture> across(hblur.createCompatibleTexture());
    std::unique_ptr<cTexture> glow(vblur.createCompatibleTexture());
    down.Execute(picture.get(), quarter.get());
    hblur.Execute(quarter.get(), across.get());
    vblur.Execute(across.get(), glow.get());
    blender.m_blendFactor1 = 0.7f;
    blender.m_blendFactor2 = 0.3f;
    blender.m_secondTexture = picture.get();
    m_g->SetRenderTarget(nullptr);
    blender.Execute(glow.get(), nullptr);
    m_g->SetTexture(1, nullptr);

    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    EXPECT_FALSE(m_dev.SaveFrame("post_effects_glow.png").empty());
    // Far from both shapes, the screen's corners included: the background,
    // unchanged by the mix (the magnified glow reads no texture padding).
    for (const auto& p : {std::make_pair(20, 300), std::make_pair(0, 0), std::make_pair(479, 0),
                          std::make_pair(479, 319), std::make_pair(0, 319)})
        EXPECT_TRUE(PixelNear(frame, p.first, p.second, sRGBA{10, 20, 60, 255}, 2))
            << p.first << ", " << p.second << ": " << PixelText(frame, p.first, p.second);
    // Inside the square: mostly the square.
    EXPECT_TRUE(PixelNear(frame, 240, 210, sRGBA{255, 220, 0, 255}, 3)) << PixelText(frame, 240, 210);
    // Just outside the square's left edge the glow spills over: brighter than
    // the background, darker than the square.
    const sRGBA edge = PixelAt(frame, 186, 210);
    EXPECT_GT(edge.r, 40) << PixelText(frame, 186, 210);
    EXPECT_LT(edge.r, 200) << PixelText(frame, 186, 210);
    // The bar stays where it was: bright at its middle, background well above it.
    EXPECT_GT(PixelAt(frame, 240, 68).g, 200) << PixelText(frame, 240, 68);
    EXPECT_TRUE(PixelNear(frame, 240, 20, sRGBA{10, 20, 60, 255}, 2)) << PixelText(frame, 240, 20);
}

// ---------------------------------------------------------------------------
// Without shaders.

TEST_P(PostEffectTest, WithoutAShaderThePassDrawsThePlainQuad)
{
    cGaussBlurShaderAlg blur(Gles2() ? "no_such_shader" : "gaussblur", true);
    EXPECT_EQ(nullptr, blur.GetEffect());
    EXPECT_FALSE(blur.m_sampleWeights.IsValid());
    if (Gles2())
        return;  // under ES 2 a draw without an effect is skipped by the device

    // Fixed pipeline: the unit quad under identity matrices covers the upper
    // right quarter of clip space, textured with the input.
    std::unique_ptr<cTexture> green = TextureOf(8, 8, std::vector<Texel>(64, Texel{0, 255, 0, 255}));
    std::unique_ptr<cTexture> output = Target(32, 32);
    FillTarget(m_g, output.get(), 0xFF000000u);
    m_g->SetWorldMatrix(cMatrix4x4());
    m_g->SetViewMatrix(cMatrix4x4());
    m_g->SetProjectionMatrix(cMatrix4x4());
    blur.Execute(green.get(), output.get());
    EXPECT_EQ(output.get(), m_g->GetRenderTarget());
    m_g->SetRenderTarget(nullptr);
    Picture out;
    ASSERT_TRUE(ReadTarget(*output, out));
    EXPECT_EQ(255, out.at(24, 8).g) << "upper right quarter";
    EXPECT_EQ(0, out.at(8, 24).g) << "lower left quarter";
}

INSTANTIATE_TEST_SUITE_P(Api, PostEffectTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

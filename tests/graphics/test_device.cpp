// The graphics device on a headless GL view, under OpenGL ES 2 and the
// forced ES 1.1 fixed pipeline: clears and frame presentation, the settings
// of the video mode, the shared quad index buffer and long quad batches,
// render targets (nested, read back) and the scissor box.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "full_screen_quad.h"
#include "game_variables.h"
#include "gl_view.h"
#include "graphics.h"
#include "index_buffer.h"
#include "iphone_application.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "support_colorquad.h"
#include "support_device.h"
#include "texture.h"
#include "vertex_buffer.h"

namespace {

const sRGBA kBlack = {0, 0, 0, 0};
const sRGBA kRed = {255, 0, 0, 255};
const sRGBA kGreen = {0, 255, 0, 255};
const sRGBA kBlue = {0, 0, 255, 255};

class DeviceTest : public ::testing::TestWithParam<GlApi> {
protected:
    void Open(int w, int h)
    {
        ASSERT_TRUE(m_dev.Open(w, h, GetParam())) << m_dev.LastError();
        g = m_dev.Device();
        ASSERT_NE(g, nullptr);
    }

    // Reads the pixels of the bound framebuffer (rows from the bottom, as GL
    // counts them) at (x, y).
    static sRGBA ReadBound(int x, int y)
    {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return sRGBA{p[0], p[1], p[2], p[3]};
    }
    static bool Near(sRGBA a, sRGBA b, int tol = 2)
    {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
               std::abs(a.a - b.a) <= tol;
    }

    cTestDevice m_dev;
    cGraphics* g = nullptr;
};

// --- Clears and frames --------------------------------------------------------------

TEST_P(DeviceTest, ClearUnpacksArgbAndKeepsDepthWriteFlag)
{
    Open(32, 24);
    struct Case {
        uint32_t argb;
        sRGBA expected;
        bool depthWrite;
    };
    const Case cases[] = {
        {0x80FF0000u, {255, 0, 0, 128}, false},
        {0xFF00FF00u, {0, 255, 0, 255}, true},
        {0x400000FFu, {0, 0, 255, 64}, false},
        {0x00000000u, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        g->BeginScene();
        g->EnableZWrite(c.depthWrite);
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, c.argb, 1.0f, 0);
        GLboolean mask = !c.depthWrite;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask != GL_FALSE, c.depthWrite) << std::hex << c.argb;
        EXPECT_EQ(g->IsZWriteEnabled(), c.depthWrite);
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        EXPECT_TRUE(PixelNear(frame, 5, 5, c.expected)) << std::hex << c.argb << " gave " << PixelText(frame, 5, 5);
        g->EndScene();
    }
}

TEST_P(DeviceTest, IntervalZeroPresentsThePreviousFrameAtTheNextBegin)
{
    Open(16, 16);
    SetPresentCapture(true);
    sViewImage presented;

    // Open's Initialize began a frame; this BeginScene presents it (cleared).
    g->BeginScene();
    ASSERT_TRUE(GetLastPresentedFrame(presented));
    EXPECT_TRUE(PixelNear(presented, 3, 3, kBlack)) << PixelText(presented, 3, 3);
    g->Clear(GL_COLOR_BUFFER_BIT, 0xFFFF0000u, 1.0f, 0);
    g->EndScene();  // interval 0: nothing presented yet
    ASSERT_TRUE(GetLastPresentedFrame(presented));
    EXPECT_TRUE(PixelNear(presented, 3, 3, kBlack)) << PixelText(presented, 3, 3);

    g->BeginScene();  // presents the red frame, then clears the new one
    ASSERT_TRUE(GetLastPresentedFrame(presented));
    EXPECT_TRUE(PixelNear(presented, 3, 3, kRed)) << PixelText(presented, 3, 3);
    sViewImage current;
    ASSERT_TRUE(m_dev.ReadFrame(current));
    EXPECT_TRUE(PixelNear(current, 3, 3, kBlack)) << PixelText(current, 3, 3);
    EXPECT_EQ(g->GetPendingFrameCount(), 1);
    g->EndScene();
    SetPresentCapture(false);
}

TEST_P(DeviceTest, FrameIntervalPresentsAtEndScene)
{
    Open(16, 16);
    SetPresentCapture(true);
    sVideoMode mode;
    mode.width = 16;
    mode.height = 16;
    mode.frameInterval = 1;
    g->SetVideoMode(mode);  // presents its first cleared frame at once
    sViewImage presented;
    ASSERT_TRUE(GetLastPresentedFrame(presented));
    EXPECT_TRUE(PixelNear(presented, 2, 2, kBlack));

    g->BeginScene();
    g->Clear(GL_COLOR_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);
    g->EndScene();
    ASSERT_TRUE(GetLastPresentedFrame(presented));
    EXPECT_TRUE(PixelNear(presented, 2, 2, kBlue)) << PixelText(presented, 2, 2);
    SetPresentCapture(false);
}

TEST_P(DeviceTest, LockOnAnotherThreadMakesAContextCurrent)
{
    Open(16, 16);
    bool hasContext = false;
    std::thread loader([&] {
        Singletone<cGraphics>::instance()->Lock();
        hasContext = glGetString(GL_VERSION) != nullptr;
    });
    loader.join();
    EXPECT_TRUE(hasContext);
}

// --- Settings and set-up ----------------------------------------------------------------

TEST_P(DeviceTest, VideoSettingsAreRegisteredSavedWithTheirDefaults)
{
    Open(16, 16);
    cGameVariables* vars = Singletone<cGameVariables>::instance();
    const struct {
        const char* name;
        const char* text;
    } defaults[] = {{"video.x", "0"},      {"video.y", "0"},    {"video.width", "320"},
                    {"video.height", "480"}, {"video.bpp", "32"}, {"video.window", "true"}};
    for (const auto& d : defaults) {
        EXPECT_EQ(vars->GetVariable(d.name), d.text) << d.name;
        const auto& saved = vars->GetSavedNames();
        EXPECT_NE(std::find(saved.begin(), saved.end(), d.name), saved.end()) << d.name;
    }
    // The settings are bound to the device's mode.
    vars->m_properties.Set("video.width", "0x400");
    vars->m_properties.Set("video.window", "false");
    EXPECT_EQ(g->m_videoMode.width, 1024);
    EXPECT_FALSE(g->m_videoMode.window);
}

TEST(DeviceSettings, ValuesStoredBeforeTheDeviceReplaceTheDefaults)
{
    Singletone<cGameVariables>::instance()->m_properties.Set("video.height", "010");  // octal
    Singletone<cGameVariables>::instance()->m_properties.Set("video.bpp", "16");
    cTestDevice dev;
    ASSERT_TRUE(dev.Open(16, 16, GlApi::Gles2)) << dev.LastError();
    EXPECT_EQ(dev.Device()->m_videoMode.height, 8);
    EXPECT_EQ(dev.Device()->m_videoMode.bpp, 16);
    EXPECT_EQ(dev.Device()->m_videoMode.width, 320);
}

TEST_P(DeviceTest, SetUpFollowsTheContext)
{
    Open(40, 30);
    EXPECT_EQ(g->IsShadersOn(), GetParam() == GlApi::Gles2);
    EXPECT_EQ(g->GetScreenWidth(), 40);
    EXPECT_EQ(g->GetScreenHeight(), 30);
    sViewport vp;
    g->GetScreenVP(vp);
    EXPECT_EQ(vp, sViewport(0, 0, 40, 30, 0.0f, 1.0f));

    // A second Initialize keeps the logical size of the first.
    sVideoMode other;
    other.width = 20;
    other.height = 10;
    g->Initialize(other);
    EXPECT_EQ(g->GetScreenWidth(), 40);
    EXPECT_EQ(g->GetScreenHeight(), 30);
    EXPECT_EQ(g->GetScreenViewport(), sViewport(0, 0, 20, 10, 0.0f, 1.0f));

    // Formats: RGBA bytes always; PVRTC only where the context has it.
    const sGlExtensions& ext = g->GetExtensions();
    EXPECT_TRUE(g->IsTextureFormatSupported(COLOR_FORMAT_RGBA8));
    EXPECT_EQ(g->IsTextureFormatSupported(COLOR_FORMAT_PVRTC_RGBA_4BPP), ext.pvrtc);
    EXPECT_EQ(ext.pvrtc, HasGlExtension(ext.extensions.c_str(), "GL_IMG_texture_compression_pvrtc"));
    EXPECT_FALSE(g->IsTextureFormatSupported(-1));
    EXPECT_FALSE(g->IsTextureFormatSupported(20));
    // Render targets need framebuffer objects under both APIs here.
    EXPECT_TRUE(ext.framebufferObject);
    EXPECT_EQ(ext.api, GetParam() == GlApi::Gles2 ? 2 : 1);
}

TEST_P(DeviceTest, ConstructionRegistersTypesAndInitializeSetsTheWindow)
{
    Open(24, 20);
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    const struct {
        const char* extension;
        const char* type;
    } types[] = {{"psys", "particle"}, {"emitter", "emitter"}, {"gscene", "gscene"}, {"png", "texture"},
                 {"jpg", "jpg_texture"}, {"glsl", "glsl"}};
    for (const auto& t : types) {
        EXPECT_EQ(rm->GetTypeByExt(t.extension), t.type);
        EXPECT_TRUE(rm->IsRegistered(t.type)) << t.type;
    }
    // Shader files are real shaders under ES 2; under ES 1.1 "fx" stays the
    // placeholder type and "fxh" is not mapped.
    EXPECT_EQ(rm->GetTypeByExt("fx"), GetParam() == GlApi::Gles2 ? "glsl" : "fx");
    EXPECT_EQ(rm->GetTypeByExt("fxh"), GetParam() == GlApi::Gles2 ? "glsl" : "");

    // A windowed mode: the window rectangle, not the full-screen one.
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    EXPECT_FALSE(app->IsFullScreen());
    EXPECT_EQ(app->GetWindowRect().width, 24);
    EXPECT_EQ(app->GetWindowRect().height, 20);
    EXPECT_EQ(app->GetFullScreenRect().width, 0);
    sVideoMode full;
    full.x = 7;
    full.y = 9;
    full.width = 30;
    full.height = 10;
    full.window = false;
    g->SetVideoMode(full);
    EXPECT_TRUE(app->IsFullScreen());
    EXPECT_EQ(app->GetWindowRect().x, 0);
    EXPECT_EQ(app->GetFullScreenRect().width, 30);
    EXPECT_EQ(app->GetFullScreenRect().height, 10);
}

TEST(GlExtensionList, WholeNamesOnly)
{
    const char* list = "GL_OES_mapbuffer GL_EXT_discard_framebuffer_x GL_IMG_texture_compression_pvrtc";
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"GL_OES_mapbuffer", true},
        {"GL_EXT_discard_framebuffer", false},  // only as a prefix of another name
        {"GL_IMG_texture_compression_pvrtc", true},
        {"GL_OES", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasGlExtension(list, c.name), c.found) << c.name;
    EXPECT_FALSE(HasGlExtension(nullptr, "GL_OES_mapbuffer"));
}

// The path taken for each optional feature, from the version and the
// extension string alone.
TEST(GlExtensionPaths, CoreExtensionOrFallbackPerContext)
{
    const struct {
        const char* version;
        const char* extensions;
        int api, major, minor;
        bool blendEquation, separateEquation, separateFunc, fbo, discard, map, mapRange, pvrtc, bgra;
    } cases[] = {
        // ES 1.1 with nothing: no blend equations, no render targets, no discard, no mapping.
        {"OpenGL ES-CM 1.1 Mesa", "", 1, 1, 1, false, false, false, false, false, false, false, false, false},
        // ES 1.1 with the OES extensions.
        {"OpenGL ES-CM 1.1", "GL_OES_blend_subtract GL_OES_blend_equation_separate GL_OES_blend_func_separate "
                             "GL_OES_framebuffer_object GL_EXT_discard_framebuffer GL_OES_mapbuffer",
         1, 1, 1, true, true, true, true, true, true, false, false, false},
        // ES 2.0: blending and framebuffers are core; discard and mapping need their extensions.
        {"OpenGL ES 2.0", "", 2, 2, 0, true, true, true, true, false, false, false, false, false},
        {"OpenGL ES 2.0", "GL_IMG_texture_compression_pvrtc GL_APPLE_texture_format_BGRA8888", 2, 2, 0, true, true,
         true, true, false, false, false, true, true},
        // ES 3: invalidate stands in for discard, map range for the mapping extension.
        {"OpenGL ES 3.2 Mesa 22.3.6", "", 2, 3, 2, true, true, true, true, true, true, true, false, false},
        // An unreadable version is taken as 1.0.
        {"garbage", "", 1, 1, 0, false, false, false, false, false, false, false, false, false},
        {nullptr, nullptr, 1, 1, 0, false, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        sGlExtensions e;
        DetectGlExtensionsFrom(c.version, c.extensions, e);
        const std::string what = c.version ? c.version : "(null)";
        EXPECT_EQ(e.api, c.api) << what;
        EXPECT_EQ(e.major, c.major) << what;
        EXPECT_EQ(e.minor, c.minor) << what;
        EXPECT_EQ(e.blendEquation, c.blendEquation) << what;
        EXPECT_EQ(e.separateBlendEquation, c.separateEquation) << what;
        EXPECT_EQ(e.separateBlendFunc, c.separateFunc) << what;
        EXPECT_EQ(e.framebufferObject, c.fbo) << what;
        EXPECT_EQ(e.discardFramebuffer, c.discard) << what;
        EXPECT_EQ(e.mapBuffer, c.map) << what;
        EXPECT_EQ(e.MapBufferRange != nullptr, c.mapRange) << what;
        EXPECT_EQ(e.pvrtc, c.pvrtc) << what;
        EXPECT_EQ(e.bgra, c.bgra) << what;
        EXPECT_EQ(e.BlendFuncSeparate != nullptr, c.separateFunc) << what;
        EXPECT_EQ(e.BindFramebuffer != nullptr, c.fbo) << what;
    }
}

// --- The shared quad index buffer -------------------------------------------------------

TEST_P(DeviceTest, QuadIndexBufferRepeatsThePatternAndWrapsAt16Bits)
{
    Open(16, 16);
    cIndexBuffer* ib = g->GetQuadIndexBuffer();
    ASSERT_NE(ib, nullptr);
    ASSERT_EQ(ib->size(), 180000u);
    const uint16_t* idx = ib->data();
    const struct {
        unsigned quad;
        uint16_t first;
    } cases[] = {{0, 0}, {1, 4}, {16383, 65532}, {16384, 0}, {29999, static_cast<uint16_t>(29999 * 4)}};
    for (const auto& c : cases) {
        const uint16_t* q = idx + c.quad * 6;
        const uint16_t expected[6] = {c.first,
                                      static_cast<uint16_t>(c.first + 1),
                                      static_cast<uint16_t>(c.first + 2),
                                      static_cast<uint16_t>(c.first + 2),
                                      static_cast<uint16_t>(c.first + 3),
                                      c.first};
        EXPECT_EQ(std::memcmp(q, expected, sizeof(expected)), 0) << "quad " << c.quad;
    }
}

// Long batches from the shared quad index buffer: quads past number 16383 of
// a draw must show their own vertices, not those of the batch's first quads.
TEST_P(DeviceTest, LongQuadBatchesDrawEveryQuadFromItsOwnVertices)
{
    Open(64, 32);
    cColorQuadDrawer drawer;
    if (!drawer.Ready())
        GTEST_SKIP() << "no colour effect";

    struct Case {
        unsigned quads;       // quads in the vertex buffer
        unsigned firstQuad;   // first quad drawn
        unsigned drawnQuads;  // quads drawn
        uint32_t drawCalls;   // GL draws the device needs for them
    };
    const Case cases[] = {
        {16385, 0, 16385, 2},      // one quad past the 16-bit limit
        {40000, 0, 40000, 3},      // longer than the shared buffer itself
        {20000, 16390, 10, 1},     // a short draw that starts past the limit
        {33000, 100, 32800, 3},    // a long one that starts elsewhere
    };
    for (const Case& c : cases) {
        // The last quad drawn fills the right half green; quad 0, the one a
        // wrapped index would reach, fills the left half red; all others are
        // degenerate (no area).
        std::vector<sColorVertex> vertices;
        vertices.reserve(static_cast<size_t>(c.quads) * 4);
        for (unsigned q = 0; q < c.quads; ++q) {
            if (q == c.firstQuad + c.drawnQuads - 1)
                AppendQuad(vertices, 0.0f, -1.0f, 1.0f, 1.0f, 0, 255, 0);
            else if (q == 0)
                AppendQuad(vertices, -1.0f, -1.0f, 0.0f, 1.0f, 255, 0, 0);
            else
                AppendQuad(vertices, -0.5f, -0.5f, -0.5f, -0.5f, 255, 0, 0);
        }
        cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
        vb.set(vertices.data(), static_cast<unsigned>(c.quads * 4));

        drawer.BeginFrame();
        drawer.Draw(vb, *g->GetQuadIndexBuffer(), c.drawnQuads * 2, c.firstQuad * 6);
        EXPECT_EQ(g->GetDrawCallCount(), c.drawCalls) << c.quads;
        EXPECT_EQ(g->GetTriangleCount(), c.drawnQuads * 2) << c.quads;
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        if (&c == &cases[0])
            m_dev.SaveFrame("device_long_batch_" + GlApiName(GetParam()) + ".png");
        EXPECT_TRUE(PixelNear(frame, 48, 16, kGreen)) << c.quads << " quads: " << PixelText(frame, 48, 16);
        const sRGBA left = c.firstQuad == 0 && c.drawnQuads > 1 ? kRed : kBlack;
        EXPECT_TRUE(PixelNear(frame, 16, 16, left)) << c.quads << " quads: " << PixelText(frame, 16, 16);
        g->EndScene();
        GlesGraphicsObject::m_vb = nullptr;
    }
}

TEST_P(DeviceTest, DrawsBeyondTheirBuffersAreCut)
{
    Open(32, 16);
    cColorQuadDrawer drawer;
    if (!drawer.Ready())
        GTEST_SKIP() << "no colour effect";
    std::vector<sColorVertex> vertices;
    AppendQuad(vertices, -1.0f, -1.0f, 1.0f, 1.0f, 0, 0, 255);
    cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
    vb.set(vertices.data(), 4);
    const uint16_t six[6] = {0, 1, 2, 2, 3, 0};
    cIndexBuffer ib;
    ib.set(six, 6);

    // Shared buffer: 1000 quads asked of a buffer holding (about) one.
    drawer.BeginFrame();
    drawer.Draw(vb, *g->GetQuadIndexBuffer(), 2000);
    EXPECT_LE(g->GetTriangleCount(), 2u * (vb.capacity() / 4));
    // Own buffer: 5 triangles asked of 6 indices, and a start past the end.
    drawer.Draw(vb, ib, 5);
    drawer.Draw(vb, ib, 1, 6);
    EXPECT_LE(g->GetTriangleCount(), 2u * (vb.capacity() / 4) + 2u);
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    EXPECT_TRUE(PixelNear(frame, 16, 8, kBlue)) << PixelText(frame, 16, 8);
    g->EndScene();
    GlesGraphicsObject::m_vb = nullptr;
    GlesGraphicsObject::m_ib = nullptr;
}

// The primitive type decides how many indices one primitive takes: 3 for
// triangles, 2 for lines (also when a request is cut to the buffer).
TEST_P(DeviceTest, LinesTakeTwoIndicesPerPrimitive)
{
    Open(32, 32);
    cColorQuadDrawer drawer;
    if (!drawer.Ready())
        GTEST_SKIP() << "no colour effect";
    // Edges on pixel centres (columns and rows 8 and 23), symmetric about the
    // centre so the screen rotation leaves them in place.
    std::vector<sColorVertex> vertices;
    AppendQuad(vertices, -0.46875f, -0.46875f, 0.46875f, 0.46875f, 0, 0, 255);
    cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
    vb.set(vertices.data(), 4);
    const uint16_t triangles[6] = {0, 1, 2, 2, 3, 0};
    const uint16_t outline[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    cIndexBuffer triangleIb, outlineIb;
    triangleIb.set(triangles, 6);
    outlineIb.set(outline, 8);

    const struct Case {
        enPrimitiveType type;
        cIndexBuffer* ib;
        unsigned asked;   // primitives asked for
        unsigned drawn;   // primitives the index buffer holds of them
        bool filled;      // the centre is covered
    } cases[] = {
        {PRIMITIVE_TRIANGLES, &triangleIb, 2, 2, true},
        {PRIMITIVE_LINES, &outlineIb, 4, 4, false},
        {PRIMITIVE_LINES, &outlineIb, 5, 4, false},  // cut to the 8 indices
        {PRIMITIVE_LINES, &triangleIb, 3, 3, false}, // 0-1, 2-2, 3-0
    };
    for (const Case& c : cases) {
        const int row = static_cast<int>(&c - cases);
        drawer.BeginFrame();
        g->SetPrimitiveType(c.type);
        drawer.Draw(vb, *c.ib, c.asked);
        g->SetPrimitiveType(PRIMITIVE_TRIANGLES);
        EXPECT_EQ(g->GetTriangleCount(), c.drawn) << "case " << row;
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        EXPECT_TRUE(PixelNear(frame, 8, 16, kBlue)) << "case " << row << ": " << PixelText(frame, 8, 16);
        EXPECT_TRUE(PixelNear(frame, 16, 16, c.filled ? kBlue : kBlack))
            << "case " << row << ": " << PixelText(frame, 16, 16);
        g->EndScene();
    }
    GlesGraphicsObject::m_vb = nullptr;
    GlesGraphicsObject::m_ib = nullptr;
}

// --- Texture units ------------------------------------------------------------------------

TEST_P(DeviceTest, TexturesBindPerUnitAndTheFrameStartUnbindsThem)
{
    Open(16, 16);
    std::unique_ptr<cTexture> a(new cTexture(8, 8, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DEFAULT));
    std::unique_ptr<cTexture> b(new cTexture(4, 4, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DEFAULT));
    const bool fixed = GetParam() == GlApi::Gles1;
    auto boundOn = [](int unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return static_cast<unsigned>(name);
    };
    g->BeginScene();
    const struct {
        int unit;
        cTexture* texture;
    } steps[] = {{2, a.get()}, {2, b.get()}, {5, a.get()}, {2, nullptr}, {5, nullptr}, {0, b.get()}};
    for (const auto& st : steps) {
        g->SetTexture(st.unit, st.texture);
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, static_cast<GLint>(GL_TEXTURE0 + st.unit));  // the unit stays selected
        EXPECT_EQ(g->GetTexture(st.unit), st.texture);
        if (fixed) {
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) != GL_FALSE, st.texture != nullptr) << "unit " << st.unit;
        }
        EXPECT_EQ(boundOn(st.unit), st.texture ? st.texture->GetTextureId() : 0u) << "unit " << st.unit;
    }
    g->SetTexture(kTextureUnitCount, a.get());  // out of range: refused
    g->EndScene();

    g->BeginScene();
    for (int unit = 0; unit < kTextureUnitCount; ++unit) {
        EXPECT_EQ(g->GetTexture(unit), nullptr);
        EXPECT_EQ(boundOn(unit), 0u);
    }
    g->EndScene();
}

TEST_P(DeviceTest, FullScreenQuadCoversItsAreaAndRestoresTheDepthTest)
{
    Open(40, 40);
    cColorQuadDrawer drawer;
    if (!drawer.Ready())
        GTEST_SKIP() << "no colour effect";
    for (bool depth : {true, false}) {
        drawer.BeginFrame();
        g->EnableZBuffer(depth);
        if (drawer.Effect())
            drawer.Effect()->BeginEffect();
        // Identity transforms: the unit quad spans clip space 0..1, the
        // top-right quarter of the view.
        Singletone<cFullScreenQuad>::instance()->Draw(false);
        EXPECT_EQ(g->IsZEnabled(), depth);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) != GL_FALSE, depth);
        EXPECT_EQ(g->GetTriangleCount(), 2u);
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        EXPECT_EQ(PixelAt(frame, 30, 10).a, 255) << PixelText(frame, 30, 10);
        EXPECT_EQ(PixelAt(frame, 10, 30).a, 0) << PixelText(frame, 10, 30);
        EXPECT_EQ(PixelAt(frame, 10, 10).a, 0) << PixelText(frame, 10, 10);
        g->EndScene();
    }
}

// --- Render targets -----------------------------------------------------------------------

TEST_P(DeviceTest, NestedRenderTargetsDrawWithTheirOwnViewports)
{
    Open(96, 80);
    cColorQuadDrawer drawer;
    const bool canDraw = drawer.Ready();
    std::unique_ptr<cTexture> outer(new cTexture(64, 32, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET));
    std::unique_ptr<cTexture> inner(new cTexture(16, 8, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET));
    ASSERT_NE(outer->GetFrameBuffer(), 0u);
    ASSERT_NE(inner->GetFrameBuffer(), 0u);

    drawer.BeginFrame();
    g->PushRT(outer.get());
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 64, 32));
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);  // blue

    g->PushRT(inner.get());
    EXPECT_EQ(g->GetRenderTarget(), inner.get());
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 16, 8));
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF00FF00u, 1.0f, 0);  // green
    EXPECT_TRUE(Near(ReadBound(8, 4), kGreen));

    // Back to the outer target: its own size, not the screen's.
    EXPECT_EQ(g->PopRT(), inner.get());
    EXPECT_EQ(g->GetRenderTarget(), outer.get());
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 64, 32));
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 64);
    EXPECT_EQ(vp[3], 32);
    if (canDraw) {
        // The left half in clip space is the left half of the target.
        std::vector<sColorVertex> vertices;
        AppendQuad(vertices, -1.0f, -1.0f, 0.0f, 1.0f, 255, 0, 0);
        cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
        vb.set(vertices.data(), 4);
        drawer.Draw(vb, *g->GetQuadIndexBuffer(), 2);
        EXPECT_TRUE(Near(ReadBound(20, 16), kRed));
        EXPECT_TRUE(Near(ReadBound(40, 16), kBlue)) << "the quad overran the outer target's left half";
        GlesGraphicsObject::m_vb = nullptr;
    } else {
        EXPECT_TRUE(Near(ReadBound(40, 16), kBlue));
    }

    EXPECT_EQ(g->PopRT(), outer.get());
    EXPECT_EQ(g->GetRenderTarget(), nullptr);
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 96, 80));
    EXPECT_EQ(g->PopRT(), nullptr);  // empty stack: nothing changes
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 96, 80));

    // The screen kept the frame's clear.
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    EXPECT_TRUE(PixelNear(frame, 40, 40, kBlack)) << PixelText(frame, 40, 40);
    g->EndScene();
}

TEST_P(DeviceTest, PooledTargetsAreReusedLastPoppedFirst)
{
    Open(48, 32);
    g->BeginScene();
    g->PushRT(nullptr);
    cTexture* a = g->GetRenderTarget();
    g->PushRT(nullptr);
    cTexture* b = g->GetRenderTarget();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Screen-sized targets.
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 48, 32));
    EXPECT_TRUE(g->GetRenderTargetPool().empty());

    EXPECT_EQ(g->PopRT(), b);
    EXPECT_EQ(g->PopRT(), a);
    ASSERT_EQ(g->GetRenderTargetPool().size(), 2u);
    g->PushRT(nullptr);
    EXPECT_EQ(g->GetRenderTarget(), a);
    g->PopRT();
    g->EndScene();
}

TEST_P(DeviceTest, TargetWithoutFramebufferTakesItsSizeButNotTheBinding)
{
    Open(32, 32);
    std::unique_ptr<cTexture> plain(new cTexture(24, 12, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DEFAULT));
    g->BeginScene();
    GLint before = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    g->PushRT(plain.get());
    GLint during = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &during);
    EXPECT_EQ(during, before);
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 24, 12));
    g->PopRT();
    EXPECT_EQ(GlesGraphicsObject::m_viewport, sViewport(0, 0, 32, 32));
    g->EndScene();
}

// --- Scissor ----------------------------------------------------------------------------------

TEST_P(DeviceTest, ScissorFlipsRowsAndClampsToTheTarget)
{
    const int W = 64, H = 40;
    Open(W, H);
    struct Case {
        sRect rect;  // rows from the top
        int32_t left, bottom, right, top;  // GL rows from the bottom, clamped
    };
    const Case cases[] = {
        {sRect(0, 0, W, H), 0, 0, W, H},
        {sRect(8, 0, 24, H), 8, 0, 24, H},        // top 0, bottom H: the whole height
        {sRect(10, 5, 30, 20), 10, 20, 30, 35},   // a box near the top is near GL's top
        {sRect(-10, -4, W + 9, H + 3), 0, 0, W, H},
        {sRect(50, 30, 90, 60), 50, 0, W, 10},
    };
    g->BeginScene();
    for (const Case& c : cases) {
        g->SetScissor(c.rect);
        int32_t l, b, r, t;
        g->GetScissorBox(l, b, r, t);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(b, c.bottom);
        EXPECT_EQ(r, c.right);
        EXPECT_EQ(t, c.top);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], c.left);
        EXPECT_EQ(box[1], c.bottom);
        EXPECT_EQ(box[2], c.right - c.left);
        EXPECT_EQ(box[3], c.top - c.bottom);
    }

    // A scissored clear lands on the rows counted from the top.
    g->SetScissor(sRect(10, 5, 30, 20));
    g->EnableScissor(true);
    g->Clear(GL_COLOR_BUFFER_BIT, 0xFFFF0000u, 1.0f, 0);
    g->EnableScissor(false);
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_dev.SaveFrame("device_scissor_" + GlApiName(GetParam()) + ".png");
    EXPECT_TRUE(PixelNear(frame, 15, 6, kRed)) << PixelText(frame, 15, 6);
    EXPECT_TRUE(PixelNear(frame, 29, 19, kRed)) << PixelText(frame, 29, 19);
    EXPECT_TRUE(PixelNear(frame, 15, 21, kBlack)) << PixelText(frame, 15, 21);
    EXPECT_TRUE(PixelNear(frame, 15, 36, kBlack)) << PixelText(frame, 15, 36);
    EXPECT_TRUE(PixelNear(frame, 31, 10, kBlack)) << PixelText(frame, 31, 10);
    g->EndScene();

    // The first scissor of the next frame clips again.
    g->BeginScene();
    g->SetScissor(sRect(0, 0, 8, 8));
    g->EnableScissor(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    g->EnableScissor(false);
    g->EndScene();
}

TEST_P(DeviceTest, ScissorInARenderTargetUsesTheTargetsHeight)
{
    Open(64, 64);
    std::unique_ptr<cTexture> target(new cTexture(32, 16, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET));
    g->BeginScene();
    g->PushRT(target.get());
    g->SetScissor(sRect(0, 0, 32, 4));  // the top four rows
    int32_t l, b, r, t;
    g->GetScissorBox(l, b, r, t);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(t, 16);
    g->PopRT();
    g->EndScene();
}

INSTANTIATE_TEST_SUITE_P(Api, DeviceTest, ::testing::ValuesIn(AllGlApis()),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });

}  // namespace

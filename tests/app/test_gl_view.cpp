// The GL view under SDL's offscreen driver: both APIs, frame read-back and
// PNG output, per-thread loading contexts, the display-link interval and the
// frame timer's pacing.
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_timer.h"
#include "gl_view.h"
#include "platform.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Packs red into the lowest byte, the layout the tests expect of sViewImage::Pixel: (255, 0, 0,
// 128) becomes 0x800000ff.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Colours read back may differ by one step of rounding.
::testing::AssertionResult SameColour(uint32_t expected, uint32_t actual)
{
    // Channels are compared one by one. On the packed numbers, a difference of one in blue would
    // look like 65536.
    for (int shift = 0; shift < 32; shift += 8) {
        int e = (expected >> shift) & 0xff;
        int a = (actual >> shift) & 0xff;
        if (std::abs(e - a) > 1)
            return ::testing::AssertionFailure()
                   << std::hex << "expected 0x" << expected << ", got 0x" << actual;
    }
    return ::testing::AssertionSuccess();
}

std::string TempPng(const std::string& name)
{
    // The process id keeps test runs going on at the same time from writing to each other's files.
    return ::testing::TempDir() + "gl_view_" + std::to_string(getpid()) + "_" + name + ".png";
}

bool ReadPng(const std::string& path, sViewImage& out)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // The format has to be set before the buffer is sized, because PNG_IMAGE_SIZE is worked out
    // from it: 4 bytes per pixel here.
    png.format = PNG_FORMAT_RGBA;
    out.width = int(png.width);
    out.height = int(png.height);
    out.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    bool ok = png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// Both loader threads and the test thread meet here.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : m_parties(parties) {}
    // Returns true once the given number of threads have arrived, or false after 20 seconds, so
    // that a thread that failed cannot hang the test for ever. The count is not taken back, so an
    // object serves for one meeting; a second meeting needs its own.
    bool Arrive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (++m_arrived == m_parties)
            m_cv.notify_all();
        // The predicate is tested before sleeping, so the last thread to arrive goes straight
        // through, and a stray wake-up does not let anyone out early.
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_arrived >= m_parties; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_parties;
    int m_arrived = 0;
};

// Draws `texture` over the quad from x0 to x1 (clip space), full height.
void DrawTexturedQuad(GLuint texture, float x0, float x1)
{
    // Corners in triangle strip order: bottom left, bottom right, top left, top right. The texture
    // coordinates below use the same order.
    const GLfloat pos[] = {x0, -1, x1, -1, x0, 1, x1, 1};
    const GLfloat uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    if (IsShadersEnable()) {
        static const char* vs =
            "attribute vec2 pos; attribute vec2 uv; varying vec2 v;\n"
            "void main() { v = uv; gl_Position = vec4(pos, 0.0, 1.0); }\n";
        static const char* fs =
            "precision mediump float; varying vec2 v; uniform sampler2D tex;\n"
            "void main() { gl_FragColor = texture2D(tex, v); }\n";
        GLuint program = glCreateProgram();
        for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            ASSERT_TRUE(ok);
            glAttachShader(program, shader);
            // This only marks the shader: it stays alive while attached to the program and goes
            // away with it.
            glDeleteShader(shader);
        }
        // Attribute positions take effect at the next link, so they are bound before it. The
        // pointer calls below rely on 0 being the position and 1 the texture coordinate.
        glBindAttribLocation(program, 0, "pos");
        glBindAttribLocation(program, 1, "uv");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        glUseProgram(program);
        // The sampler is given a texture unit number, not a texture name: unit 0, which is made
        // active on the next line.
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // The arrays live in client memory and are read when the draw call is made. That needs no
        // buffer bound to GL_ARRAY_BUFFER, or the pointers would be taken as offsets into it.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, pos);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uv);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        // A program in use would only be marked for deletion; letting go of it first makes the
        // next call free it.
        glUseProgram(0);
        glDeleteProgram(program);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Takes the texture's colour as it is; the default mode would multiply it by the current
        // colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, pos);
        glTexCoordPointer(2, GL_FLOAT, 0, uv);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    // Covers both branches: errors in GL are only recorded, so a bad call above would otherwise go
    // unnoticed.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A 2 x 2 texture of one colour (bytes R, G, B, A).
GLuint MakeTexture(const uint8_t colour[4])
{
    uint8_t texels[16];
    for (int i = 0; i < 4; ++i)
        std::memcpy(texels + 4 * i, colour, 4);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps. With only level 0 uploaded the texture would be
    // incomplete and its colour would not be drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

enum class Api { Gles2, Gles1 };

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
std::string ApiName(const ::testing::TestParamInfo<Api>& info)
{
    return info.param == Api::Gles2 ? "Gles2" : "Gles1";
}

// A view of each API, with the view's context current on the test thread.
class GLViewTest : public ::testing::TestWithParam<Api> {
protected:
    // Creating the view and taking its context are two steps. The context is then kept for
    // comparison, so that tests can tell it from a loader thread's and notice when it has been
    // lost.
    void SetUp() override
    {
        sGLViewOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.hidden = true;
        options.forceGles1 = GetParam() == Api::Gles1;
        ASSERT_TRUE(CreateGLView(options));
        // The view leaves no context current behind; the render thread takes it.
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
        InitializeEAGL();
        m_viewContext = eglGetCurrentContext();
        ASSERT_NE(m_viewContext, EGL_NO_CONTEXT);
    }
    void TearDown() override
    {
        // Capture is switched off here because a test may have ended early with it still on.
        SetPresentCapture(false);
        DestroyGLView();
    }

    EGLContext m_viewContext = EGL_NO_CONTEXT;
};

TEST_P(GLViewTest, ViewRunsTheRequestedApi)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    if (GetParam() == Api::Gles2) {
        EXPECT_TRUE(IsShadersEnable());
        EXPECT_EQ(GetGLViewApiVersion(), 2);
        int major = 0;
        // Only the major number is checked, and only from below, because a driver may answer a
        // request for ES 2 with a later, compatible version.
        ASSERT_EQ(std::sscanf(version, "OpenGL ES %d", &major), 1) << version;
        EXPECT_GE(major, 2);
    } else {
        EXPECT_FALSE(IsShadersEnable());
        EXPECT_EQ(GetGLViewApiVersion(), 1);
        EXPECT_EQ(std::strncmp(version, "OpenGL ES-CM 1.1", 16), 0) << version;
    }
    EXPECT_EQ(GetGLViewWidth(), kWidth);
    EXPECT_EQ(GetGLViewHeight(), kHeight);
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // The driver is checked only when the environment asked for this one; elsewhere the tests run
    // on whatever SDL picks.
    if (forced && std::strcmp(forced, "offscreen") == 0) {
        EXPECT_EQ(GetGLViewVideoDriver(), "offscreen");
    }
    // A second view is refused; the first stays usable.
    EXPECT_FALSE(CreateGLView(sGLViewOptions()));
    // A refused call must also leave the current context alone, or the next GL call of the running
    // view would fail.
    EXPECT_EQ(eglGetCurrentContext(), m_viewContext);
}

TEST_P(GLViewTest, ClearedFrameReadsBackTopRowFirstAndRoundTripsThroughPng)
{
    BeginDraw();
    glViewport(0, 0, kWidth, kHeight);
    // The alpha is exactly 128 of 255, so the read-back and the PNG must keep a value that is
    // neither empty nor full.
    glClearColor(1.0f, 0.0f, 0.0f, 128.0f / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL counts rows from the bottom: this marks the bottom-left corner.
    glEnable(GL_SCISSOR_TEST);
    // Clearing ignores the viewport but respects the scissor box. These 16 by 8 pixels at the
    // bottom become columns 0 to 15 and rows 40 to 47 of an image whose top row comes first.
    glScissor(0, 0, 16, 8);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    sViewImage frame;
    ASSERT_TRUE(ReadViewFrameBuffer(frame));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    const uint32_t red = Rgba(255, 0, 0, 128);
    const uint32_t blue = Rgba(0, 0, 255, 255);
    EXPECT_TRUE(SameColour(red, frame.Pixel(0, 0)));
    EXPECT_TRUE(SameColour(red, frame.Pixel(kWidth - 1, kHeight - 1)));
    EXPECT_TRUE(SameColour(blue, frame.Pixel(0, kHeight - 1)));
    // Pixel (15, 40) is the inner corner of the blue box. The two checks after it step one pixel
    // to the right and one up, so a box that is off by one or upside down is noticed.
    EXPECT_TRUE(SameColour(blue, frame.Pixel(15, kHeight - 8)));
    EXPECT_TRUE(SameColour(red, frame.Pixel(16, kHeight - 8)));
    EXPECT_TRUE(SameColour(red, frame.Pixel(15, kHeight - 9)));

    const std::string path = TempPng(GetParam() == Api::Gles2 ? "clear_es2" : "clear_es1");
    ASSERT_TRUE(SaveViewFrameToPng(path));
    sViewImage fromFile;
    ASSERT_TRUE(ReadPng(path, fromFile));
    EXPECT_EQ(fromFile.width, frame.width);
    EXPECT_EQ(fromFile.height, frame.height);
    // An exact comparison without the rounding step: PNG loses nothing, and both images come from
    // the same frame.
    EXPECT_EQ(fromFile.rgba, frame.rgba);
    if (!std::getenv("KEEP_TEST_PNG"))
        std::remove(path.c_str());

    // Presenting with capture on keeps the frame as it was before the swap.
    SetPresentCapture(true);
    EndDraw();
    sViewImage presented;
    ASSERT_TRUE(GetLastPresentedFrame(presented));
    EXPECT_EQ(presented.rgba, frame.rgba);
}

// Framebuffer objects: core in ES 2, an extension (reached by name) in ES 1.1.
struct FramebufferCalls {
    void (*gen)(GLsizei, GLuint*);
    void (*bind)(GLenum, GLuint);
    void (*texture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    void (*del)(GLsizei, const GLuint*);
};

// Looks the ES 1.1 functions up at run time. Such a lookup can give null, so the caller checks the
// four pointers before it uses them.
FramebufferCalls GetFramebufferCalls()
{
    if (IsShadersEnable())
        return {glGenFramebuffers, glBindFramebuffer, glFramebufferTexture2D, glDeleteFramebuffers};
    return {reinterpret_cast<void (*)(GLsizei, GLuint*)>(eglGetProcAddress("glGenFramebuffersOES")),
            reinterpret_cast<void (*)(GLenum, GLuint)>(eglGetProcAddress("glBindFramebufferOES")),
            reinterpret_cast<void (*)(GLenum, GLenum, GLenum, GLuint, GLint)>(
                eglGetProcAddress("glFramebufferTexture2DOES")),
            reinterpret_cast<void (*)(GLsizei, const GLuint*)>(eglGetProcAddress("glDeleteFramebuffersOES"))};
}

TEST_P(GLViewTest, ViewFramebufferIsBoundAgainAfterARenderTarget)
{
    FramebufferCalls fb = GetFramebufferCalls();
    ASSERT_TRUE(fb.gen && fb.bind && fb.texture2D && fb.del);
    BeginDraw();
    glViewport(0, 0, kWidth, kHeight);
    // Blue in the view and, further down, green in the render target: the colour read back tells
    // which of the two was read.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const uint8_t black[4] = {0, 0, 0, 255};
    GLuint target = MakeTexture(black);
    GLuint framebuffer = 0;
    fb.gen(1, &framebuffer);
    // The ES 2 constants have the same values as those of the ES 1.1 extension, so one set of
    // calls serves both.
    fb.bind(GL_FRAMEBUFFER, framebuffer);
    fb.texture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Reading the view leaves the render target bound.
    sViewImage frame;
    ASSERT_TRUE(ReadViewFrameBuffer(frame));
    // Blue, although the green target is bound: the read goes to the view's own buffer, not to
    // whichever is current.
    EXPECT_TRUE(SameColour(Rgba(0, 0, 255, 255), frame.Pixel(kWidth / 2, kHeight / 2)));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, GLint(framebuffer));

    BindViewFrameBuffer();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The view draws to the default framebuffer, whose name is 0.
    EXPECT_EQ(bound, 0);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(ReadViewFrameBuffer(frame));
    // Yellow reaches the view only if the clear before it really went there and not to the
    // texture.
    EXPECT_TRUE(SameColour(Rgba(255, 255, 0, 255), frame.Pixel(0, 0)));

    fb.del(1, &framebuffer);
    glDeleteTextures(1, &target);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(GLViewTest, TwoLoaderThreadsUploadAtOnceAndTheRenderThreadDrawsTheirTextures)
{
    const std::string viewVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    // Each thread writes only its own slot, and the slots are read after the join, so they need no
    // lock.
    EGLContext contexts[2] = {EGL_NO_CONTEXT, EGL_NO_CONTEXT};
    GLuint textures[2] = {0, 0};
    std::string versions[2];
    bool repeatKeptContext[2] = {false, false};
    // Two loaders and the test thread make three. The first meeting holds until both contexts are
    // current; the second keeps the loaders waiting until the contexts have been counted.
    Rendezvous allCurrent(3);
    Rendezvous counted(3);

    std::vector<std::thread> loaders;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value: the loop moves on while the thread is still running.
        loaders.emplace_back([&, i] {
            MakeLoadingContext(false);
            contexts[i] = eglGetCurrentContext();
            const GLubyte* v = glGetString(GL_VERSION);
            versions[i] = v ? reinterpret_cast<const char*>(v) : "";
            if (!allCurrent.Arrive() || !counted.Arrive())
                return;
            textures[i] = MakeTexture(colours[i]);
            // Done before the thread ends and its context goes, so that the render thread finds
            // finished textures.
            FinishLoadingWork();
            // Asked again without renewal, the thread must keep the context it has. A new one for
            // each piece of work would show as a different handle here.
            MakeLoadingContext(false);
            repeatKeptContext[i] = eglGetCurrentContext() == contexts[i];
        });
    }
    ASSERT_TRUE(allCurrent.Arrive());
    // Both threads hold a context of their own at the same moment.
    EXPECT_EQ(GetLoadingContextCount(), 2);
    EXPECT_TRUE(counted.Arrive());
    for (auto& t : loaders)
        t.join();

    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(contexts[i], EGL_NO_CONTEXT);
        EXPECT_NE(contexts[i], m_viewContext);
        // Objects can be shared only between contexts that fit together, so the loaders must run
        // the same API version as the view.
        EXPECT_EQ(versions[i], viewVersion);
        EXPECT_TRUE(repeatKeptContext[i]);
        EXPECT_NE(textures[i], 0u);
    }
    EXPECT_NE(contexts[0], contexts[1]);
    // Released when their threads ended.
    EXPECT_EQ(GetLoadingContextCount(), 0);

    MakeCurrentContext();
    ASSERT_EQ(eglGetCurrentContext(), m_viewContext);
    BeginDraw();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With depth testing and blending off, the quads reach the buffer just as the textures hold
    // them, whatever state was left before.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // These names were made in other contexts, which have since been released. They are valid here
    // only because the contexts share their objects.
    ASSERT_TRUE(glIsTexture(textures[0]));
    ASSERT_TRUE(glIsTexture(textures[1]));
    // The first texture fills the left half and the second the right, meeting at column 32. The
    // probes at columns 4 and 60 stay well away from that seam.
    DrawTexturedQuad(textures[0], -1.0f, 0.0f);
    DrawTexturedQuad(textures[1], 0.0f, 1.0f);

    sViewImage frame;
    ASSERT_TRUE(ReadViewFrameBuffer(frame));
    EXPECT_TRUE(SameColour(Rgba(255, 0, 0, 255), frame.Pixel(4, kHeight / 2)));
    EXPECT_TRUE(SameColour(Rgba(0, 0, 255, 255), frame.Pixel(kWidth - 4, kHeight / 2)));
    const std::string path = TempPng(GetParam() == Api::Gles2 ? "loaders_es2" : "loaders_es1");
    ASSERT_TRUE(WritePngFile(path, frame));
    if (!std::getenv("KEEP_TEST_PNG"))
        std::remove(path.c_str());
    glDeleteTextures(2, textures);
}

// The renewed context replaces the old one (the count stays 1), works on its
// own and still sees what the old one made.  Its handle is not compared with
// the old one: the driver may hand out the freed handle again.
TEST_P(GLViewTest, RenewedLoadingContextIsNewAndSharesEarlierObjects)
{
    EGLContext first = EGL_NO_CONTEXT;
    EGLContext second = EGL_NO_CONTEXT;
    bool sharedAfterRenew = false;
    bool madeAfterRenew = false;
    int countAfterRenew = -1;
    std::thread loader([&] {
        MakeLoadingContext(false);
        first = eglGetCurrentContext();
        const uint8_t green[4] = {0, 255, 0, 255};
        GLuint texture = MakeTexture(green);
        FinishLoadingWork();
        // Passing true asks for a new context even though this thread already has one. The work
        // done in the first is finished before it is replaced.
        MakeLoadingContext(true);
        second = eglGetCurrentContext();
        // Counted on the loader thread while it still runs; after the join the count is 0 again
        // and would say nothing about the renewal.
        countAfterRenew = GetLoadingContextCount();
        // The texture was made in the context that has just been replaced, so it must belong to
        // the shared group and not to that one context.
        sharedAfterRenew = glIsTexture(texture) == GL_TRUE;
        const uint8_t red[4] = {255, 0, 0, 255};
        GLuint made = MakeTexture(red);
        madeAfterRenew = made != 0 && glIsTexture(made) == GL_TRUE && glGetError() == GL_NO_ERROR;
        glDeleteTextures(1, &made);
        glDeleteTextures(1, &texture);
    });
    loader.join();
    EXPECT_NE(first, EGL_NO_CONTEXT);
    EXPECT_NE(second, EGL_NO_CONTEXT);
    EXPECT_EQ(countAfterRenew, 1);
    EXPECT_TRUE(madeAfterRenew);
    EXPECT_TRUE(sharedAfterRenew);
    EXPECT_EQ(GetLoadingContextCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Apis, GLViewTest, ::testing::Values(Api::Gles2, Api::Gles1), ApiName);

TEST(GLViewSetup, EnvironmentVariableForcesTheFixedPipeline)
{
    // The options leave forceGles1 at its default, so the fixed pipeline can only come from the
    // variable.
    setenv(kForceGles1EnvVar, "1", 1);
    sGLViewOptions options;
    options.width = 16;
    options.height = 16;
    options.hidden = true;
    bool created = CreateGLView(options);
    // Removed before the result is checked: a failed ASSERT leaves the test at once, and later
    // tests would then run with the variable set.
    unsetenv(kForceGles1EnvVar);
    ASSERT_TRUE(created);
    EXPECT_FALSE(IsShadersEnable());
    EXPECT_EQ(GetGLViewApiVersion(), 1);
    DestroyGLView();
    EXPECT_FALSE(IsShadersEnable());
}

TEST(GLViewSetup, BadSizesAreRefused)
{
    // An empty side, a negative one and one that is too large. The other side is valid each time,
    // so each must be refused on its own account.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{16385, 10}}) {
        sGLViewOptions options;
        options.width = w;
        options.height = h;
        EXPECT_FALSE(CreateGLView(options)) << w << " x " << h;
        // A refusal must leave no half-made view behind, or the next creation would be turned down
        // as a second view.
        EXPECT_FALSE(IsGLViewCreated());
    }
}

TEST(GLViewContexts, FailuresAreLoggedWithTheirMessages)
{
    // Without a view nothing can be made current.
    ::testing::internal::CaptureStderr();
    // Each of the three calls has a message of its own, and the log must hold them all.
    MakeLoadingContext(false);
    MakeCurrentContext();
    InitializeEAGL();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("setCurrentContext:m_loadingContext error!"), std::string::npos) << log;
    EXPECT_NE(log.find("setCurrentContext:g_del->contentView->context error!"), std::string::npos) << log;
    EXPECT_NE(log.find("Context creation error!"), std::string::npos) << log;
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    // The view's context is current on one thread at a time.
    sGLViewOptions options;
    options.width = 16;
    options.height = 16;
    options.hidden = true;
    ASSERT_TRUE(CreateGLView(options));
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    // Takes the view's context and holds it until told to let go, which gives the test thread a
    // fixed period in which its own attempt has to fail.
    std::thread render([&] {
        MakeCurrentContext();
        std::unique_lock<std::mutex> lock(m);
        held = eglGetCurrentContext() != EGL_NO_CONTEXT;
        cv.notify_all();
        // The flag is tested under the lock, so a release given before this wait began is not
        // missed.
        cv.wait(lock, [&] { return release; });
        // The context is released by hand: EGL lets no other thread take it while it is current
        // here.
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // Waits until the other thread really has the context; trying earlier could succeed and
        // prove nothing.
        cv.wait(lock, [&] { return held; });
    }
    ::testing::internal::CaptureStderr();
    MakeCurrentContext();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("setCurrentContext:g_del->contentView->context error!"), std::string::npos) << log;
    // The failed attempt must leave this thread without a context, not with some other one.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    render.join();
    // Once released there, it can be taken here.
    MakeCurrentContext();
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
    DestroyGLView();
    // Destroying the view also takes its context off the calling thread.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(GLViewContexts, ViewDestroyedWhileALoaderThreadStillHoldsItsContext)
{
    sGLViewOptions options;
    options.width = 16;
    options.height = 16;
    options.hidden = true;
    ASSERT_TRUE(CreateGLView(options));
    // The first meeting makes sure the loader has its context before the view goes. The second
    // keeps the loader alive until the view is gone, so its end comes last.
    Rendezvous current(2);
    Rendezvous destroyed(2);
    bool hadContext = false;
    std::thread loader([&] {
        MakeLoadingContext(false);
        hadContext = eglGetCurrentContext() != EGL_NO_CONTEXT;
        current.Arrive();
        destroyed.Arrive();
        // The thread ends holding a context the view has already let go of.
    });
    ASSERT_TRUE(current.Arrive());
    DestroyGLView();
    // The loader is still waiting at this point, so the count drops because of the view's end and
    // not because of the thread's.
    EXPECT_EQ(GetLoadingContextCount(), 0);
    destroyed.Arrive();
    loader.join();
    EXPECT_TRUE(hadContext);

    // A new view serves the same kind of request again.
    ASSERT_TRUE(CreateGLView(options));
    // A new thread, so nothing it has can come from the earlier view. Its result overwrites the
    // flag set by the first loader.
    std::thread again([&] {
        MakeLoadingContext(false);
        hadContext = eglGetCurrentContext() != EGL_NO_CONTEXT;
    });
    again.join();
    EXPECT_TRUE(hadContext);
    DestroyGLView();
}

TEST(GLViewFrameSignal, DisplayLinkIntervalIsStoredOnlyWhileTheTimerExists)
{
    // There is no view yet, so the value has nowhere to go and 0 is read back.
    SetCADisplayLinkInterval(3);
    EXPECT_EQ(GetCADisplayLinkInterval(), 0);
    double tick = -1.0;
    EXPECT_TRUE(WaitForFrameTick(tick));  // no timer: every pass is a frame
    EXPECT_EQ(tick, 0.0);

    sGLViewOptions options;
    options.width = 16;
    options.height = 16;
    options.hidden = true;
    ASSERT_TRUE(CreateGLView(options));
    // The 3 set before the view existed was dropped, not kept for later.
    EXPECT_EQ(GetCADisplayLinkInterval(), 0);
    struct Case {
        int set;
        int expected;
    };
    // The order matters: -4 follows 1, and reading 1 afterwards shows that a negative interval is
    // not stored. 0 is stored, and means no timing by the display link.
    for (Case c : {Case{2, 2}, Case{0, 0}, Case{1, 1}, Case{-4, 1}}) {
        SetCADisplayLinkInterval(c.set);
        EXPECT_EQ(GetCADisplayLinkInterval(), c.expected) << "set " << c.set;
    }

    // Interval 1: a tick comes on the 60 Hz grid.
    tick = 0.0;
    EXPECT_TRUE(WaitForFrameTick(tick));
    EXPECT_GT(tick, 0.0);

    // A long interval's wait is cut short by an interruption.
    SetCADisplayLinkInterval(600);  // ten seconds per frame
    auto start = std::chrono::steady_clock::now();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        InterruptFrameWait();
    });
    // False means that the wait ended without a tick, so the caller has no frame to draw.
    EXPECT_FALSE(WaitForFrameTick(tick));
    waker.join();
    // Half of the full wait: it leaves slow machines plenty of room but still fails if the
    // interruption was ignored.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    SetCADisplayLinkInterval(0);
    tick = -1.0;
    // With interval 0 each pass is a frame again, with tick 0, just as when there is no timer.
    EXPECT_TRUE(WaitForFrameTick(tick));
    EXPECT_EQ(tick, 0.0);
    DestroyGLView();
    EXPECT_EQ(GetCADisplayLinkInterval(), 0);
}

// A clock whose waits return at once, with the time moved to the deadline.
class FakeClock : public cFrameClock {
public:
    double now = 100.0;
    int waits = 0;
    double Now() override { return now; }
    // Counts each call, even one whose deadline has passed, and does not turn the time back. The
    // lock and the condition are not used, because nothing really sleeps.
    void WaitUntil(double deadline, std::unique_lock<std::mutex>&, std::condition_variable&) override
    {
        ++waits;
        if (deadline > now)
            now = deadline;
    }
};

TEST(FrameTimer, TicksFollowTheRefreshGridAndDropTicksMissedByLongFrames)
{
    FakeClock clock;
    cFrameTimer timer(&clock, 60);
    struct Step {
        double work;          // refreshes spent on the frame before the wait
        int interval;         // refreshes per frame
        int64_t tickRefresh;  // expected tick, in refreshes since the start
        int waits;            // clock waits (one per tick that is ahead; none when due)
    };
    // The steps build on each other. After tick 4, five refreshes of work lead to refresh 9, so
    // the next tick of the two-refresh grid still ahead is 10. Four more lead to 14: tick 12 is
    // dropped, 14 is due at once and needs no wait. Interval 3 then counts from 14 and gives 17.
    const Step steps[] = {
        {0, 2, 2, 1},
        {0, 2, 4, 1},
        {5, 2, 10, 1},  // frame ran to refresh 9: ticks 6 and 8 are dropped
        {4, 2, 14, 0},  // the frame ended right on tick 14
        {0, 3, 17, 1},  // new spacing from the last tick
        {0.5, 1, 18, 1},
    };
    for (const Step& s : steps) {
        // Work is given in refreshes and the clock runs in seconds, hence the division by 60.
        clock.now += s.work / 60.0;
        timer.SetInterval(s.interval);
        // Counted afresh in each step, so the expected number covers this one wait only.
        clock.waits = 0;
        double tick = 0.0;
        ASSERT_TRUE(timer.WaitForTick(tick));
        EXPECT_NEAR(tick, 100.0 + s.tickRefresh / 60.0, 1e-7) << "tick " << s.tickRefresh;
        EXPECT_EQ(clock.waits, s.waits) << "tick " << s.tickRefresh;
        EXPECT_GE(clock.now + 1e-9, tick);
    }
    timer.SetInterval(0);  // ignored
    // The timer itself keeps its last interval, 1 from the final step. This differs from
    // SetCADisplayLinkInterval above, where 0 is stored.
    EXPECT_EQ(timer.GetInterval(), 1);
}

TEST(FrameTimer, PresentsPaceTheTicksUnderVsyncUntilTheyProveTooFast)
{
    FakeClock clock;
    cFrameTimer timer(&clock, 60);
    timer.SetInterval(1);
    timer.SetVsync(true);
    double tick = 0.0;

    // A present that waited for the display is the tick itself.
    clock.now += 1.0 / 60.0;
    // Records the present at the clock's current time, one refresh after the start.
    timer.NotePresent();
    ASSERT_TRUE(timer.WaitForTick(tick));
    // An exact comparison: the tick is the present's own time, not a point worked out on the grid.
    EXPECT_DOUBLE_EQ(tick, clock.now);
    EXPECT_EQ(clock.waits, 0);
    // No present since: the timer waits one period from that present.
    const double presentTime = clock.now;
    ASSERT_TRUE(timer.WaitForTick(tick));
    EXPECT_NEAR(tick, presentTime + 1.0 / 60.0, 1e-7);
    EXPECT_EQ(clock.waits, 1);

    // Presents that come back at once are not paced by a display.
    for (int i = 0; i < 12 && timer.IsVsync(); ++i) {
        timer.NotePresent();
        ASSERT_TRUE(timer.WaitForTick(tick));
    }
    EXPECT_FALSE(timer.IsVsync());
    clock.waits = 0;
    timer.NotePresent();
    ASSERT_TRUE(timer.WaitForTick(tick));
    // With vsync given up, a present no longer counts as a tick, so the timer has to wait on the
    // clock again.
    EXPECT_EQ(clock.waits, 1);
}

TEST(FrameTimer, InterruptEndsOneWait)
{
    FakeClock clock;
    cFrameTimer timer(&clock, 60);
    double tick = 0.0;
    // The interruption comes before any wait and is remembered: the next wait returns at once
    // without touching the clock. It is used up by that, so the wait after it gives a tick as
    // usual.
    timer.Interrupt();
    EXPECT_FALSE(timer.WaitForTick(tick));
    EXPECT_EQ(clock.waits, 0);
    EXPECT_TRUE(timer.WaitForTick(tick));
}

// Processor time used by the calling thread alone, so other threads and time spent asleep do not
// count.
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

TEST(FrameTimer, RealClockWaitsWithoutSpinning)
{
    cFrameTimer timer;
    timer.SetInterval(1);
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    double previous = 0.0;
    for (int i = 0; i < 6; ++i) {
        double tick = 0.0;
        ASSERT_TRUE(timer.WaitForTick(tick));
        // A tick must not be handed out before its time has come; the microsecond allows for
        // rounding.
        EXPECT_GE(cMonotonicClock::Get().Now() + 1e-6, tick);
        // The first tick has no earlier one to be compared with.
        if (i > 0) {
            // Ticks lie on the grid, so a late wake-up can drop some and widen the gap but cannot
            // make it narrower than one refresh.
            EXPECT_GE(tick - previous, 1.0 / 60.0 - 1e-6);
        }
        previous = tick;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Six ticks have five gaps between them, at least 5 / 60 s or about 83 ms.
    EXPECT_GE(elapsed, 5.0 / 60.0);
    // A loop that polled the clock would use nearly as much processor time as real time; a thread
    // that sleeps stays far below half.
    EXPECT_LT(ThreadCpuSeconds() - cpuStart, elapsed / 2);
}

}  // namespace

/*
 * Brings up a hidden GL view with the graphics singletons on it and takes both down again in
 * reverse order. Open makes the view first, checks its API version, then initialises the device;
 * Close deletes the singletons before the view. m_open guards this state: frame reads and Device()
 * answer nothing useful until Open has succeeded. The pixel helpers at the end unpack and compare
 * what ReadFrame returned.
 */
#include "support_device.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "graphics.h"
#include "graphics_types.h"
#include "iphone_application.h"
#include "platform.h"
#include "singleton.h"

std::vector<GlApi> AllGlApis() { return {GlApi::Gles2, GlApi::Gles1}; }

std::string GlApiName(GlApi api) { return api == GlApi::Gles1 ? "Gles1" : "Gles2"; }

cTestDevice::~cTestDevice() { Close(); }

bool cTestDevice::Open(int width, int height, GlApi api)
{
    // Reopening starts from a full teardown, so the new view may use another API.
    Close();
    m_error.clear();
    sGLViewOptions options;
    options.width = width;
    options.height = height;
    options.forceGles1 = api == GlApi::Gles1;
    options.hidden = true;
    options.title = "graphics test";
    if (!CreateGLView(options)) {
        m_error = "no GL view could be created";
        return false;
    }
    const int version = GetGLViewApiVersion();
    // Compares "asked for 1" with "got 1": asking for Gles2 and getting version 1 gives false !=
    // true, an error.
    if ((api == GlApi::Gles1) != (version == 1)) {
        m_error = "the GL view runs OpenGL ES " + std::to_string(version) + ", not the API asked for";
        // m_open is still false, so Close() would skip this view.
        DestroyGLView();
        return false;
    }
    m_open = true;
    m_api = api;
    // The size is taken from the view, not from the arguments.
    m_width = GetGLViewWidth();
    m_height = GetGLViewHeight();

    sVideoMode mode;
    mode.width = width;
    mode.height = height;
    mode.frameInterval = 0;
    mode.window = true;
    // Portrait: no rotation is folded into the projection, so clip space lands
    // on the view as it is (tests of orientation set their own).
    Singletone<ciPhoneApplication>::instance()->SetOrientation(ORIENTATION_PORTRAIT);
    cGraphics* g = Singletone<cGraphics>::instance();
    g->Initialize(mode);
    return true;
}

void cTestDevice::Close()
{
    // Makes a second Close, such as the destructor's, a no-op that leaves the singletons alone.
    if (!m_open)
        return;
    // The view's context must be current while GL objects die.
    if (Singletone<cGraphics>::m_bReady)
        MakeCurrentContext();
    SingletoneManager::process().DeleteAll();
    DestroyGLView();
    m_open = false;
}

cGraphics* cTestDevice::Device() const
{
    if (!m_open || !Singletone<cGraphics>::m_bReady)
        return nullptr;
    // Reads the pointer directly, as instance() could create a device.
    return Singletone<cGraphics>::sm_pInstance;
}

bool cTestDevice::ReadFrame(sViewImage& out) const
{
    if (!m_open)
        return false;
    MakeCurrentContext();
    return ReadViewFrameBuffer(out);
}

std::string cTestDevice::SaveFrame(const std::string& path) const
{
    std::string full = path;
    // "a.png" goes under the output folder, while "/tmp/a.png" stays as given.
    if (full.empty() || full[0] != '/')
        full = TestOutputDir() + "/" + path;
    sViewImage image;
    if (!ReadFrame(image) || !WritePngFile(full, image))
        return std::string();
    return full;
}

std::string TestOutputDir()
{
    const char* env = std::getenv("ENGINE_TEST_OUTPUT");
    // An empty variable counts as unset. The mkdir result is ignored because the folder may
    // already exist; its parent must exist.
    std::string dir = env && *env ? env : "test_output";
    ::mkdir(dir.c_str(), 0775);
    return dir;
}

sRGBA PixelAt(const sViewImage& image, int x, int y)
{
    // Red is the lowest byte: 0xFF000080 gives (128, 0, 0, 255).
    const uint32_t p = image.Pixel(x, y);
    sRGBA c;
    c.r = static_cast<uint8_t>(p & 0xFF);
    c.g = static_cast<uint8_t>((p >> 8) & 0xFF);
    c.b = static_cast<uint8_t>((p >> 16) & 0xFF);
    c.a = static_cast<uint8_t>((p >> 24) & 0xFF);
    return c;
}

bool PixelNear(const sViewImage& image, int x, int y, sRGBA expected, int tolerance)
{
    const sRGBA c = PixelAt(image, x, y);
    // Takes ints so that differences can go negative. With tolerance 2, 253 matches 255 but 252
    // does not.
    auto near = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    return near(c.r, expected.r) && near(c.g, expected.g) && near(c.b, expected.b) && near(c.a, expected.a);
}

std::string PixelText(const sViewImage& image, int x, int y)
{
    const sRGBA c = PixelAt(image, x, y);
    char text[64];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}

#pragma once
// Test helper: a headless GL view with the graphics device on it, for
// OpenGL ES 2 or (forced) OpenGL ES 1.1, and read-back of the frame.
//
//     class MyTest : public ::testing::TestWithParam<GlApi> {};
//     TEST_P(MyTest, Draws) {
//         cTestDevice dev;
//         ASSERT_TRUE(dev.Open(64, 64, GetParam()));
//         cGraphics* g = dev.Device();
//         g->BeginScene();
//         ...draw...
//         sViewImage frame;
//         ASSERT_TRUE(dev.ReadFrame(frame));     // before EndScene presents
//         dev.SaveFrame("my_test.png");          // under TestOutputDir()
//         g->EndScene();
//     }
//     INSTANTIATE_TEST_SUITE_P(Api, MyTest, ::testing::ValuesIn(AllGlApis()), GlApiName);
//
// Open creates the view (SDL's offscreen driver when SDL_VIDEODRIVER says so,
// as under ctest), the device (Singletone<cGraphics>) and runs Initialize with
// a mode of the given size (frame interval 0); Initialize begins a frame of
// its own, which the test's first BeginScene presents before it clears.
// The application's orientation is set to portrait (4) first, which folds no
// rotation into the projection: clip space lands on the view unturned.  Close (also the
// destructor) tears down every singleton of the process (the registry cannot
// drop one alone; each is made afresh on its next use) and then the view, so
// the next Open may choose the other API.  One cTestDevice at a time.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gl_view.h"

class cGraphics;

enum class GlApi { Gles2, Gles1 };

// Printed by GoogleTest in failure messages.
inline void PrintTo(GlApi api, std::ostream* os) { *os << (api == GlApi::Gles1 ? "Gles1" : "Gles2"); }

// Both APIs, ES 2 first.
std::vector<GlApi> AllGlApis();
// "Gles2" / "Gles1": names for parameterised tests (usable as the name
// generator of INSTANTIATE_TEST_SUITE_P, and as a plain function).
std::string GlApiName(GlApi api);
template <class ParamInfo>
std::string GlApiName(const ParamInfo& info)
{
    return GlApiName(static_cast<GlApi>(info.param));
}

class cTestDevice {
public:
    cTestDevice() = default;
    ~cTestDevice();
    cTestDevice(const cTestDevice&) = delete;
    cTestDevice& operator=(const cTestDevice&) = delete;

    // View and device of width x height for `api`.  False (with a reason in
    // LastError()) when the view cannot be made or the API is not the one
    // asked for.
    bool Open(int width, int height, GlApi api);
    bool Open(int width, int height, bool forceGles1)
    {
        return Open(width, height, forceGles1 ? GlApi::Gles1 : GlApi::Gles2);
    }
    void Close();
    bool IsOpen() const { return m_open; }

    cGraphics* Device() const;
    GlApi Api() const { return m_api; }
    bool IsGles1() const { return m_api == GlApi::Gles1; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& LastError() const { return m_error; }

    // Reads the view's framebuffer (the frame being drawn: call before
    // EndScene presents it) with the view's context made current.
    bool ReadFrame(sViewImage& out) const;
    // ReadFrame, then writes the image as PNG.  A relative path is put under
    // TestOutputDir().  Answers the path written, "" on failure.
    std::string SaveFrame(const std::string& path) const;

private:
    bool m_open = false;
    GlApi m_api = GlApi::Gles2;
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
};

// Folder for pictures tests write: $ENGINE_TEST_OUTPUT when set, else
// "test_output" below the working directory (created on demand).
std::string TestOutputDir();

// Pixel helpers for frames read back (sViewImage::Pixel packs 0xAABBGGRR).
struct sRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
sRGBA PixelAt(const sViewImage& image, int x, int y);
// True when every channel is within `tolerance` of the expected value.
bool PixelNear(const sViewImage& image, int x, int y, sRGBA expected, int tolerance = 2);
// Human-readable "(r, g, b, a)" of a pixel, for failure messages.
std::string PixelText(const sViewImage& image, int x, int y);

#pragma once
// Particle tests that draw: a headless device of kFrameWidth x kFrameHeight
// pixels under either API, the "color" shader, a 2D camera on which world
// units are pixels (x to the right, y up from the bottom edge, looking down
// +z), and frames read back and written as PNG.
//
//     class MyTest : public ParticleFrameTest {};
//     TEST_P(MyTest, Draws) {
//         BeginFrame();                       // cleared to opaque black
//         ... group.Update(...); group.Render(); ...
//         sViewImage frame = EndFrame("my_frame");   // also my_frame_Gles2.png
//     }
//     INSTANTIATE_TEST_SUITE_P(Api, MyTest, ::testing::ValuesIn(AllGlApis()), ApiParamName);
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "support_device.h"
#include "support_models.h"

class cGraphics;

constexpr int kFrameWidth = 200;
constexpr int kFrameHeight = 100;

class ParticleFrameTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override;
    void TearDown() override;

    // BeginScene, clear to opaque black, the 2D camera (back faces culled),
    // alpha blending, world identity.
    void BeginFrame();
    // Reads the frame, writes it as NAME_<api>.png, ends the scene.
    sViewImage EndFrame(const std::string& name);

    // The pixel at world (x, y) of the 2D camera.
    static sRGBA At(const sViewImage& frame, float x, float y);

    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
    std::unique_ptr<cTestModelResources> m_resources;
    std::unique_ptr<cCamera> m_camera;
};

// RGBA texels of a white size x size dot whose alpha falls off from the
// centre (linearly with the distance, or with its square when `soft`).
std::vector<uint8_t> DotTexels(int size, bool soft);

// Names the parameterised cases "Gles2" / "Gles1".
inline std::string ApiParamName(const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); }

// A name for the test's PNG files: "<suite>_<test>" without '/'.
std::string FrameName(const std::string& what);

/*
 * Gives particle tests a headless device to draw on and hands their pixels back. SetUp opens the
 * device, then makes the resources and camera, and TearDown releases them in reverse. In between,
 * a test calls BeginFrame, draws, calls EndFrame and probes the returned image through At.
 */
#include "support_frames.h"

#include <algorithm>
#include <cmath>

#include "graphics.h"
#include "render_states.h"

void ParticleFrameTest::SetUp()
{
    ASSERT_TRUE(m_dev.Open(kFrameWidth, kFrameHeight, GetParam())) << m_dev.LastError();
    m_g = m_dev.Device();
    m_resources.reset(new cTestModelResources());
    if (m_g->IsShadersOn()) {
        ASSERT_TRUE(m_resources->AddShader("color"));
    }
    m_camera.reset(new cCamera());
    m_camera->SetOrthoOffs(0.f, 0.f, float(kFrameWidth), float(kFrameHeight), 1.f, 1000.f);
}

void ParticleFrameTest::TearDown()
{
    // This runs even when SetUp failed early, so m_g may be null; otherwise the device lets go of
    // the camera before it is destroyed.
    if (m_g)
        m_g->SetCurrentCamera(nullptr);
    m_camera.reset();
    m_resources.reset();
    m_dev.Close();
}

void ParticleFrameTest::BeginFrame()
{
    m_g->BeginScene();
    m_g->Clear(0x4000 | 0x0100, 0xFF000000u, 1.f, 0);
    m_camera->ApplyCamera();
    m_g->SetWorldMatrix(cMatrix4x4());
    BlendStateDesc alpha;
    alpha.enabled = true;
    m_g->SetBlendState(m_g->CreateBlendState(alpha));
}

sViewImage ParticleFrameTest::EndFrame(const std::string& name)
{
    sViewImage frame;
    EXPECT_TRUE(m_dev.ReadFrame(frame));
    m_dev.SaveFrame(name + "_" + GlApiName(GetParam()) + ".png");
    m_g->EndScene();
    return frame;
}

sRGBA ParticleFrameTest::At(const sViewImage& frame, float x, float y)
{
    // Image rows count down from the top, so world y = 20 reads row 79.
    return PixelAt(frame, static_cast<int>(x), kFrameHeight - 1 - static_cast<int>(y));
}

std::string FrameName(const std::string& what)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + what : what;
    // Parameterised suite names contain '/', which a file path would take as a folder.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

std::vector<uint8_t> DotTexels(int size, bool soft)
{
    std::vector<uint8_t> texels;
    const float c = 0.5f * float(size - 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x - c) / c, dy = (y - c) / c;
            const float d2 = dx * dx + dy * dy;
            // With size 5, c is 2 and texel (1, 2) lies 0.5 from the centre: alpha 127, or 191
            // when soft. Corners clamp to 0.
            const float a = std::max(0.f, 1.f - (soft ? d2 : std::sqrt(d2)));
            texels.insert(texels.end(), {255, 255, 255, static_cast<uint8_t>(255 * a)});
        }
    return texels;
}

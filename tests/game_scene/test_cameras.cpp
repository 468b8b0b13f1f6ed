// Camera objects: the projection properties, when views are rebuilt, the
// cursor ray, the camera governing its siblings, and the camera screen drawn
// straight into its box or through a target sized by its bottom edge.
#include <gtest/gtest.h>

#include <cmath>

#include "game_camera.h"
#include "graphics.h"
#include "input.h"
#include "stderr_capture.h"
#include "texture.h"
#include "support_render.h"
#include "support_scene.h"

namespace {

class CameraTest : public SceneRenderTest {
protected:
    template <class T>
    T* Find(cGameObject* form, const std::string& path)
    {
        return static_cast<T*>(form->children().FindChildEx(path));
    }
};

bool Near(float a, float b, float tolerance = 1e-4f) { return std::fabs(a - b) <= tolerance; }

TEST_P(CameraTest, ProjectionProperties)
{
    cGameObject* form = Load("<scene>"
                             "<camera name=\"plain\" znear=\"1\"/>"
                             "<camera name=\"depth_only\" zenable=\"false\"/>"
                             "<camera name=\"aspect\" aspect=\"3\"/>"
                             "<camera_ex name=\"ex\" aspect=\"2\" fov=\"90\"/>"
                             "<camera name=\"moved\" offset=\"1 0 0 0 1 0 0 0 1 0 0 -5\" "
                             "local=\"1 0 0 0 1 0 0 0 1 3 0 0\" zfar=\"50\"/>"
                             "</scene>");
    // The default field of view is 90 degrees: f = 1 / tan(45 degrees).
    const cCamera& plain = Find<cGameCamera>(form, "plain")->GetCamera();
    EXPECT_TRUE(Near(plain.GetProjectionMatrix()(1, 1), 1.f)) << plain.GetProjectionMatrix()(1, 1);
    EXPECT_FLOAT_EQ(Find<cGameCamera>(form, "plain")->GetFOV(), 90.f);

    // "zenable" sets the depth switch and builds no projection.
    const cGameCamera* depthOnly = Find<cGameCamera>(form, "depth_only");
    EXPECT_FALSE(depthOnly->IsProjectionDirty());
    EXPECT_TRUE(depthOnly->GetCamera().GetProjectionMatrix() == cMatrix4x4::Identity);
    EXPECT_TRUE(depthOnly->GetCamera().m_overrideDepthTest);
    EXPECT_FALSE(depthOnly->GetCamera().m_depthTest);

    // A "camera" takes the aspect of the first video mode (square here), a
    // "camera_ex" its own.
    EXPECT_TRUE(Near(Find<cGameCamera>(form, "aspect")->GetCamera().GetProjectionMatrix()(0, 0), 1.f));
    EXPECT_TRUE(Near(Find<cGameCamera>(form, "ex")->GetCamera().GetProjectionMatrix()(0, 0), 2.f));

    // The view is the inverse of offset x local: the camera sits at (3, 0, -5).
    const cGameCamera* moved = Find<cGameCamera>(form, "moved");
    const cVector3d eye = cVector3d(0.f, 0.f, 0.f) * moved->GetCamera().GetViewMatrix().GetInverse();
    EXPECT_TRUE(Near(eye.x, 3.f) && Near(eye.z, -5.f)) << eye.x << " " << eye.z;
    EXPECT_FLOAT_EQ(moved->GetCamera().GetFarDistance(), 50.f);
}

TEST_P(CameraTest, OrthoTakesTheDefaultCamerasProjectionAndClipWithItsOwnView)
{
    cCamera& fallback = m_scene->GetCamera()->GetCamera();
    sRect clip;
    clip.left = 4;
    clip.top = 6;
    clip.right = 40;
    clip.bottom = 50;
    fallback.SetClipRect(true, clip);
    cGameObject* form = Load("<scene><camera name=\"flat\" ortho=\"true\" "
                             "local=\"1 0 0 0 1 0 0 0 1 7 0 0\"/></scene>");
    const cCamera& flat = Find<cGameCamera>(form, "flat")->GetCamera();
    EXPECT_TRUE(flat.GetProjectionMatrix() == fallback.GetProjectionMatrix());
    EXPECT_TRUE(flat.m_clip);
    EXPECT_TRUE(flat.GetClipRect() == clip);
    EXPECT_TRUE(Near(flat.GetViewMatrix()(3, 0), -7.f)) << "its own view";
    fallback.SetClipRect(false, clip);
}

TEST_P(CameraTest, ViewsFollowMotionsAndProjectionChangesOnly)
{
    cGameObject* form = Load("<scene><camera name=\"cam\" fov=\"60\"/></scene>");
    cGameCamera* cam = Find<cGameCamera>(form, "cam");
    auto eyeX = [cam]() { return (cVector3d(0.f, 0.f, 0.f) * cam->GetCamera().GetViewMatrix().GetInverse()).x; };

    // Moved by code: the view stays until it is rebuilt.
    cam->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(5.f, 0.f, 0.f)));
    m_scene->Update(0.1f);
    EXPECT_TRUE(Near(eyeX(), 0.f));
    cam->BuildView();
    EXPECT_TRUE(Near(eyeX(), 5.f));

    // A projection change rebuilds the view too.
    cam->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(6.f, 0.f, 0.f)));
    cam->properties().SetVariable("fov", "70");
    m_scene->Update(0.1f);
    EXPECT_TRUE(Near(eyeX(), 6.f));

    // While a motion plays, every update rebuilds it.
    TestMotion* motion = new TestMotion({{"pan", 10.f}});
    cam->motion().SetController(motion);
    motion->Play("pan");
    cam->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(8.f, 0.f, 0.f)));
    m_scene->Update(0.1f);
    EXPECT_TRUE(Near(eyeX(), 8.f));
}

TEST_P(CameraTest, TheLastCameraVisitedBuildsTheCursorRay)
{
    cGameObject* form = Load("<scene><camera_screen name=\"screen\"><camera_ex name=\"camera\"/></camera_screen>"
                             "</scene>");
    EXPECT_FALSE(Find<cGameCamera>(form, "screen/camera")->GetTakesInput()) << "a camera screen's camera";

    cInput* input = Singletone<cInput>::instance();
    input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0, L"", 48.f, 16.f));
    input->Update(0.f);
    m_scene->ProcessInput();
    // Pixel (48, 16) is world (16, 16) under the default camera.
    const cRay ray = m_scene->GetCursorRay();
    EXPECT_TRUE(Near(ray.origin.x, 16.f, 0.01f) && Near(ray.origin.y, 16.f, 0.01f))
        << ray.origin.x << ", " << ray.origin.y;
    EXPECT_GT(ray.direction.z, 0.f) << "into the screen";

    // A camera later in the tree builds it from then on.
    Load("<scene><camera name=\"cam\" fov=\"90\" local=\"1 0 0 0 1 0 0 0 1 100 0 0\"/></scene>", "second");
    m_scene->ProcessInput();
    EXPECT_TRUE(Near(m_scene->GetCursorRay().origin.x, 100.f, 1.f)) << m_scene->GetCursorRay().origin.x;
    input->Reset();
}

TEST_P(CameraTest, ACameraMovesToTheFrontAndGovernsItsSiblings)
{
    cGameObject* form = Load("<scene><object name=\"group\"><test_probe name=\"before\"/>"
                             "<camera name=\"cam\" fov=\"60\"/><test_probe name=\"after\"/></object></scene>");
    cGameObject* group = form->children().FindChild("group");
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"cam", "before", "after"}));
    sViewImage frame;
    DrawFrame(frame);
    const cCamera* cam = &Find<cGameCamera>(form, "group/cam")->GetCamera();
    ASSERT_EQ(m_journal.size(), 2u);
    for (const sProbeRecord& r : m_journal)
        EXPECT_EQ(r.camera, cam) << r.name;
}

// A camera screen over the right half of the screen (its box: the white
// quad's, scaled to 32 x 64 units and moved to x 16), showing a red quad far
// larger than its window through its perspective camera.
const char* const kRightHalfScreen =
    "<scene><camera_screen name=\"screen\" model=\"quads.white\" use_rt=\"%s\" "
    "local=\"1 0 0 0 2 0 0 0 1 16 0 0\">"
    "<camera_ex name=\"camera\" fov=\"90\"/>"
    "<test_model name=\"wall\" model=\"quads.red\" local=\"8 0 0 0 8 0 0 0 1 0 0 20\"/>"
    "<test_probe name=\"probe\" local=\"1 0 0 0 1 0 0 0 1 0 0 20\"/>"
    "</camera_screen></scene>";

std::string WithUseRt(bool on)
{
    char text[1024];
    std::snprintf(text, sizeof(text), kRightHalfScreen, on ? "true" : "false");
    return text;
}

TEST_P(CameraTest, APlainCameraScreenDrawsOnlyInsideItsBoxAtItsOwnDepth)
{
    Load(WithUseRt(false));
    sViewImage frame;
    DrawFrame(frame, "camera_screen_plain_" + GlApiName(GetParam()) + ".png");
    for (int y : {2, 32, 61}) {
        EXPECT_TRUE(ColorNear(PixelAt(frame, 10, y), sRGBA{0, 0, 0, 0})) << "left half: " << PixelText(frame, 10, y);
        EXPECT_TRUE(ColorNear(PixelAt(frame, 48, y), sRGBA{255, 0, 0, 255})) << "right half: " << PixelText(frame, 48, y);
    }
    // The whole sub-scene lands at the depth of the screen object (z 0 under
    // the default camera: (1800 - 1) / (2000 - 1)).
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_TRUE(Near(m_journal[0].viewport.minZ, 1799.f / 1999.f, 1e-3f)) << m_journal[0].viewport.minZ;
    EXPECT_FLOAT_EQ(m_journal[0].viewport.minZ, m_journal[0].viewport.maxZ);
    EXPECT_EQ(m_journal[0].target, nullptr);
    EXPECT_FALSE(m_g->GetRenderTargetStack().size());
}

TEST_P(CameraTest, ACameraScreenThroughATargetIsSizedByItsBottomEdge)
{
    // A box twice as wide as high whose bottom edge spans 40 pixels: a 40 x
    // 20 picture in one pooled target, shown on the full-screen quad.
    cGameObject* form = Load("<scene><camera_screen name=\"screen\"><camera_ex name=\"camera\" fov=\"90\"/>"
                             "<test_model name=\"wall\" model=\"quads.red\" local=\"8 0 0 0 8 0 0 0 1 0 0 20\"/>"
                             "<test_probe name=\"probe\"/></camera_screen></scene>");
    cGameObject* screen = form->children().FindChild("screen");
    screen->geometry().SetLocalBBox(cBoundingBox(cVector3d(-20.f, -10.f, 0.f), cVector3d(20.f, 10.f, 0.f)));
    sViewImage frame;
    DrawFrame(frame, "camera_screen_target_" + GlApiName(GetParam()) + ".png");
    ASSERT_EQ(m_journal.size(), 1u);
    const sProbeRecord& r = m_journal[0];
    EXPECT_NE(r.target, nullptr);
    EXPECT_EQ(r.stack, 1u) << "no extra targets: the update left none";
    EXPECT_EQ(r.viewport.width, 40);
    EXPECT_EQ(r.viewport.height, 20);
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
    for (cTexture* pooled : m_g->GetRenderTargetPool())
        EXPECT_EQ(pooled->GetUsedWidth(), kSize) << "the picture's used size is put back";
    // The 40 x 20 corner fills the screen: red all over.
    EXPECT_TRUE(ColorNear(PixelAt(frame, 5, 5), sRGBA{255, 0, 0, 255})) << PixelText(frame, 5, 5);
    EXPECT_TRUE(ColorNear(PixelAt(frame, 60, 60), sRGBA{255, 0, 0, 255})) << PixelText(frame, 60, 60);
}

TEST_P(CameraTest, ACameraScreenWithoutHeightDrawsNothingAndSaysSoOnce)
{
    for (const bool rt : {true, false}) {
        SCOPED_TRACE(rt ? "through a target" : "plain");
        cGameObject* form = Load(WithUseRt(rt));
        cGameObject* screen = form->children().FindChild("screen");
        screen->geometry().SetLocalBBox(cBoundingBox(cVector3d(-20.f, 0.f, 0.f), cVector3d(20.f, 0.f, 0.f)));
        screen->geometry().MarkBBoxChanged();
        StderrCapture log;
        sViewImage frame;
        DrawFrame(frame);
        DrawFrame(frame);
        const std::string text = log.Text();
        const std::size_t first = text.find("nothing is drawn");
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("nothing is drawn", first + 1), std::string::npos) << "once";
        EXPECT_TRUE(m_journal.empty());
        EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
        EXPECT_TRUE(ColorNear(PixelAt(frame, 48, 32), sRGBA{0, 0, 0, 0})) << PixelText(frame, 48, 32);
        Unload(form);
    }
}

INSTANTIATE_TEST_SUITE_P(Api, CameraTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

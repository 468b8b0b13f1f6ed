// The small object types: geometry collected once its model is loaded, the
// flash's timer and its manual mode, clip rectangles (nested ones clip to
// their own rectangle), and scene lights that shine in the frames their
// collection reaches them, eight at most.
#include <gtest/gtest.h>

#include <string>

#include "game_geometry.h"
#include "game_light.h"
#include "game_phys_actor.h"
#include "graphics.h"
#include "light.h"
#include "support_render.h"

namespace {

class SmallObjectTest : public SceneRenderTest {
protected:
    template <class T>
    T* Find(cGameObject* form, const std::string& path)
    {
        cGameObject* o = form->children().FindChildEx(path);
        EXPECT_TRUE(IsObjectOfType<T>(o)) << path;
        return static_cast<T*>(o);
    }
    // Scale s and translation (x, y, z) as the "local" text of a scene file.
    static std::string Local(float s, float x = 0, float y = 0, float z = 0)
    {
        const std::string k = std::to_string(s);
        return "local=\"" + k + " 0 0 0 " + k + " 0 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(z) + "\"";
    }
};

TEST_P(SmallObjectTest, GeometryIsCollectedOnceItsModelIsLoaded)
{
    cGameObject* form = Load("<scene><geometry name=\"g\"/></scene>");
    cGameGeometry* g = Find<cGameGeometry>(form, "g");
    std::vector<sRenderData> list;
    const cCamera* camera = nullptr;
    g->PreRender(list, camera);
    EXPECT_TRUE(list.empty()) << "no model: not collected";
    g->SetModel(QuadModelName("red"));
    g->PreRender(list, camera);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].object, g);
    sViewImage frame;
    DrawFrame(frame);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0.f, 0.f), {255, 0, 0, 255}));
}

TEST_P(SmallObjectTest, ClipRectanglesClipTheirSubtreeToTheirOwnBox)
{
    // Left: a 16 x 16 clip over a 32 x 32 red quad.  Right: a clip of 40 x
    // 40 inside a clip of 8 x 8 (both at x 16) over a 48 x 48 green quad:
    // the inner one clips to its own rectangle only.  Children take their
    // parents' scale, so the local scales undo the clips' own.
    cGameObject* form = Load(
        "<scene><clip_rect name=\"c\" model=\"quads.white\" " + Local(0.5f, -16.f) + ">"
        "<test_model name=\"q\" model=\"quads.red\" " + Local(2.f) + "/></clip_rect>"
        "<clip_rect name=\"outer\" model=\"quads.white\" " + Local(0.25f, 16.f) + ">"
        "<clip_rect name=\"inner\" model=\"quads.white\" " + Local(5.f) + ">"
        "<test_model name=\"q\" model=\"quads.green\" " + Local(1.2f) + "/></clip_rect></clip_rect>"
        "</scene>");
    sViewImage frame;
    DrawFrame(frame, std::string("clip_rect_") + GlApiName(GetParam()) + ".png");
    const struct {
        float x, y;
        sRGBA expected;
        const char* what;
    } probes[] = {{-16.f, 0.f, {255, 0, 0, 255}, "inside the clip"},
                  {-16.f, 12.f, {0, 0, 0, 0}, "on the quad, outside the clip"},
                  {-27.f, 0.f, {0, 0, 0, 0}, "on the quad, left of the clip"},
                  {16.f, 0.f, {0, 255, 0, 255}, "inside both"},
                  {16.f, 16.f, {0, 255, 0, 255}, "outside the outer clip, inside the inner"},
                  {16.f, 22.f, {0, 0, 0, 0}, "on the quad, outside the inner clip"}};
    for (const auto& p : probes) {
        const sRGBA c = WorldPixel(frame, p.x, p.y);
        EXPECT_TRUE(ColorNear(c, p.expected)) << p.what << ": " << ColorText(c);
    }
    // The clip objects' own models are not drawn; the caller's camera is
    // back after each subtree.
    EXPECT_EQ(m_scene->GetRenderPass().GetStats().entries, 5u);
    cGameClipPlane* clip = Find<cGameClipPlane>(form, "c");
    std::vector<sRenderData> list;
    const cCamera* camera = &m_scene->GetCamera()->GetCamera();
    clip->PreRender(list, camera);
    EXPECT_EQ(camera, &m_scene->GetCamera()->GetCamera());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].camera, &clip->GetClipCamera());

    // Without a model there is no rectangle: the subtree is clipped away.
    Unload(form);
    Load("<scene><clip_rect name=\"bare\"><test_model name=\"q\" model=\"quads.red\"/></clip_rect></scene>");
    DrawFrame(frame);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0.f, 0.f), {0, 0, 0, 0})) << ColorText(WorldPixel(frame, 0.f, 0.f));
}

TEST_P(SmallObjectTest, LightsShineWhileTheirCollectionReachesThemEightAtMost)
{
    std::string xml = "<scene><object name=\"group\"><scene_light name=\"held\"/></object>"
                      "<scene_light name=\"clear\" diffuse=\"0.5 0.25 1\"/>";
    for (int i = 0; i < 8; ++i)
        xml += "<scene_light name=\"l" + std::to_string(i) + "\"/>";
    cGameObject* form = Load(xml + "</scene>");
    const std::size_t before = m_scene->GetLightCount();
    auto light = [&](const std::string& path) { return Find<cGameLight>(form, path)->GetLight(); };
    auto frame = [&]() {
        sViewImage image;
        DrawFrame(image);
    };

    // The defaults and the diffuse colour.
    cLight* clear = light("clear");
    EXPECT_EQ(clear->GetType(), LIGHT_POINT);
    EXPECT_FLOAT_EQ(clear->GetRange(), 1000.f);
    EXPECT_TRUE(clear->GetDiffuse() == sColor(0.5f, 0.25f, 1.f, 1.f));
    EXPECT_TRUE(light("l0")->GetDiffuse() == sColor(1.f, 1.f, 1.f, 0.f));
    EXPECT_TRUE(light("l0")->GetAmbient() == sColor(0.1f, 0.1f, 0.1f, 0.f));

    // Ten lights reached: the first eight in collection order shine.
    Find<cGameLight>(form, "clear")->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(3.f, 4.f, -50.f)));
    m_scene->Update(0.f);
    frame();
    EXPECT_GE(light("group/held")->GetNumber(), 0);
    EXPECT_GE(clear->GetNumber(), 0);
    EXPECT_TRUE(clear->GetPosition() == cVector3d(3.f, 4.f, -50.f)) << "the light follows its object";
    EXPECT_GE(light("l5")->GetNumber(), 0);
    EXPECT_EQ(light("l6")->GetNumber(), -1);
    EXPECT_EQ(light("l7")->GetNumber(), -1);

    // A hidden ancestor switches its light off and frees the slot; a
    // transparent light keeps shining.
    form->children().FindChild("group")->SetVisible(false);
    Find<cGameLight>(form, "clear")->geometry().SetLocalColor(sColor(1.f, 1.f, 1.f, 0.f));
    m_scene->Update(0.f);
    frame();
    EXPECT_EQ(light("group/held")->GetNumber(), -1);
    EXPECT_GE(clear->GetNumber(), 0);
    EXPECT_GE(light("l6")->GetNumber(), 0);
    EXPECT_EQ(light("l7")->GetNumber(), -1);

    // A deleted light leaves the list and frees its slot.
    const int slot = light("l0")->GetNumber();
    ASSERT_GE(slot, 0);
    cGameObject::Delete(form->children().FindChild("l0"));
    EXPECT_EQ(m_scene->GetLightCount(), before - 1);
    EXPECT_EQ(cLight::m_lights_array[slot], nullptr);
    frame();
    EXPECT_GE(light("l7")->GetNumber(), 0);
}

TEST_P(SmallObjectTest, AFrameOfGeometryFlashAndPhysicsActor)
{
    cPhysScene physics;
    Singletone<cPhysEngine2D>::instance()->SetCurrentScene(&physics);
    cPhysEngine2D::RegisterClasses();
    cGameObject* form = Load("<scene><geometry name=\"g\" model=\"quads.red\" " + Local(0.5f, -16.f, 16.f) + "/>"
                             "<flash name=\"f\" model=\"quads.white\" manual=\"true\" " + Local(0.5f, 16.f, 16.f) + "/>"
                             "<flash name=\"hidden\" model=\"quads.white\" manual=\"true\" " +
                             Local(0.5f, 16.f, -16.f) + "/>"
                             "<phys_actor name=\"p\" model=\"quads.blue\" " + Local(0.5f, -16.f, -16.f) + "/></scene>");
    cGameFlash* flash = Find<cGameFlash>(form, "f");
    m_scene->Update(0.01f);  // both manual flashes hide at their first update
    flash->properties().SetVariable("show_model", "true");
    m_scene->Update(0.01f);
    sViewImage frame;
    DrawFrame(frame, std::string("small_objects_") + GlApiName(GetParam()) + ".png");
    const struct {
        float x, y;
        sRGBA expected;
        const char* what;
    } probes[] = {{-16.f, 16.f, {255, 0, 0, 255}, "geometry"},
                  {16.f, 16.f, {255, 255, 255, 255}, "a shown flash"},
                  {16.f, -16.f, {0, 0, 0, 0}, "a hidden flash"},
                  {-16.f, -16.f, {0, 0, 255, 255}, "a physics actor"}};
    for (const auto& p : probes) {
        const sRGBA c = WorldPixel(frame, p.x, p.y);
        EXPECT_TRUE(ColorNear(c, p.expected)) << p.what << ": " << ColorText(c);
    }
    // The actor's static body lies where the object is, in metres.
    b2Body* body = Find<cGamePhysActor>(form, "p")->actor().GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->GetPosition().x, -16.f * world_scale::g_PixelsToMeters);
    Unload(form);
    Singletone<cPhysEngine2D>::instance()->SetCurrentScene(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Api, SmallObjectTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

// --- Flash ----------------------------------------------------------------------

class FlashTest : public SceneRenderTest { };

struct sFlashStep {
    float dt;          // < 0: write "show_model" instead
    bool shown;
    float timer;
};

void RunFlash(cGameFlash* flash, const std::vector<sFlashStep>& steps, const char* what)
{
    int n = 0;
    for (const sFlashStep& s : steps) {
        if (s.dt < 0.f)
            flash->properties().SetVariable("show_model", "false");
        else
            flash->Update(s.dt);
        EXPECT_EQ(flash->IsShown(), s.shown) << what << " step " << n;
        EXPECT_NEAR(flash->GetTimer(), s.timer, 1e-5) << what << " step " << n;
        EXPECT_FLOAT_EQ(flash->geometry().GetLocalColor().a, s.shown ? 1.f : 0.f) << what << " step " << n;
        ++n;
    }
}

TEST_P(FlashTest, AutomaticAndManualFlashes)
{
    cGameObject* form =
        Load("<scene><flash name=\"auto\" model=\"quads.white\" random_min=\"2\" random_max=\"2\"/>"
             "<flash name=\"manual\" model=\"quads.white\" manual=\"true\" visible_time=\"0.5\" random_min=\"3\" "
             "random_max=\"1\"/><flash name=\"random\" random_min=\"4\" random_max=\"6\"/></scene>");
    // Automatic: hidden at the first update, then waits of exactly the
    // minimum (the maximum is not above it) and visible times of 0.3 s.
    RunFlash(static_cast<cGameFlash*>(form->children().FindChild("auto")),
        {{0.01f, false, 2.f}, {1.9f, false, 0.1f}, {0.2f, true, 0.3f}, {0.35f, false, 2.f}}, "auto");
    // Manual: hidden at the first update; "show_model" shows it for the
    // visible time.
    RunFlash(static_cast<cGameFlash*>(form->children().FindChild("manual")),
        {{0.01f, false, 3.f}, {-1.f, true, 0.5f}, {0.4f, true, 0.1f}, {0.2f, false, 3.f}, {-1.f, true, 0.5f}},
        "manual");
    // Random waits lie between the two limits.
    cGameFlash* random = static_cast<cGameFlash*>(form->children().FindChild("random"));
    for (int i = 0; i < 20; ++i) {
        random->Update(10.f);  // every update runs the timer out
        if (!random->IsShown()) {
            EXPECT_GE(random->GetTimer(), 4.f);
            EXPECT_LT(random->GetTimer(), 6.f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Api, FlashTest, ::testing::Values(GlApi::Gles2), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

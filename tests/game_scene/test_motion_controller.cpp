// Keyed motions: forwards, backwards and looped stretches of a model file's
// motion track, the blend of rotations, the rest pose, and a motion played
// on a scene object loaded from a scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "game_object.h"
#include "game_scene.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "motion_controller.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "singleton.h"

namespace {

// Key times 0, 10, 20, 30.  Rotations turn about +Z by 0, 90, 180 and 270
// degrees; the scale keys are offsets added to the rest scale.
const char* const kModel = R"(
motion fly
keytimes 0 10 20 30
position 0 0 0  10 0 0  20 0 0  30 0 0
rotation 0 0 0 1  0 0 0.70710678 0.70710678  0 0 1 0  0 0 0.70710678 -0.70710678
scale 0 0 0  1 1 1  0 0 0  0 0 0
color 1 1 1 1  1 0 0 1  0 1 0 1  0 0 1 0.5

motion grow
keytimes 0 1
scale 0.5 0.5 0.5  0.5 0.5 0.5
)";

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(CompileModelDescription(kModel, bytes, &error)) << error;
        const std::string path = dir.Abs("anim.gscene");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        model.reset(new cGSceneResource("anim", cResourceLoader(path, false)));
        model->RegisterObject();
    }
    void TearDown() override
    {
        object.reset();
        // The scene (and whatever it holds of the model) goes first.
        SingletoneManager::process().DeleteAll();
        model->UnregisterObject();
        model.reset();
        SingletoneManager::process().DeleteAll();
    }

    // A controller on a fresh object of the given local matrix.
    cMotionController& Make(const std::string& set, const cMatrix4x4& local = cMatrix4x4())
    {
        object.reset(new cGameObject("o", nullptr));
        object->geometry().SetLocalMatrix(local);
        controller = new cMotionController(&object->geometry(), set);
        object->motion().SetController(controller);
        return *controller;
    }
    cVector3d Position() const { return object->geometry().GetLocalMatrix().GetTranslation(); }
    // The turn about +Z of the local matrix, in degrees (0 to 360).
    float Turn() const
    {
        const cMatrix4x4& m = object->geometry().GetLocalMatrix();
        float a = std::atan2(m.m[1], m.m[0]) * 180.f / float(M_PI);
        return a < -0.01f ? a + 360.f : a;
    }

    ScratchDir dir{"motion"};
    std::unique_ptr<cGSceneResource> model;
    std::unique_ptr<cGameObject, cGameObjectDeleter> object;
    cMotionController* controller = nullptr;
};

::testing::AssertionResult Near3(const cVector3d& actual, const cVector3d& expected, float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST_F(MotionTest, ForwardsToTheLastPoseThenStops)
{
    cMotionController& c = Make("anim.fly");
    ASSERT_TRUE(c.HasMotion());
    c.AddMotion("go", {0.f, 30.f, 2.f, false});
    c.Play("go");
    EXPECT_TRUE(c.IsPlaying());
    EXPECT_TRUE(Near3(Position(), cVector3d(0, 0, 0), 1e-5f));

    const float positions[] = {7.5f, 15.f, 22.5f, 30.f, 30.f};
    for (int step = 0; step < 5; ++step) {
        c.update(0.5f);
        EXPECT_TRUE(Near3(Position(), cVector3d(positions[step], 0, 0), 1e-4f)) << step;
        EXPECT_EQ(c.IsPlaying(), step < 3) << step;
    }
    EXPECT_FLOAT_EQ(c.time("go"), 2.f);
    EXPECT_NEAR(Turn(), 270.f, 1e-3f);
    const sColor& colour = object->geometry().GetLocalColor();
    EXPECT_EQ(colour, sColor(0.f, 0.f, 1.f, 0.5f));
}

TEST_F(MotionTest, TheKeyTimeIsTheLastKeyPassed)
{
    cMotionController& c = Make("anim.fly");
    EXPECT_FLOAT_EQ(c.GetKeyTime(), 0.f) << "no current motion";
    c.AddMotion("go", {0.f, 30.f, 3.f, false});
    c.AddMotion("round", {0.f, 30.f, 3.f, true});
    c.AddMotion("back", {30.f, 0.f, 3.f, false});
    c.AddMotion("mid", {5.f, 25.f, 2.f, false});
    const struct {
        const char* motion;
        float dt;
        float key;
    } steps[] = {{"go", 0.f, 0.f},    {"go", 0.5f, 0.f},   {"go", 0.7f, 10.f},  {"go", 0.8f, 20.f},
                 {"go", 0.9f, 20.f},  {"go", 0.15f, 30.f},  // the end: the last key
                 {"round", 3.5f, 0.f},                       // looped round past the start
                 {"back", 0.f, 30.f}, {"back", 0.5f, 30.f}, {"back", 0.7f, 20.f}, {"back", 1.8f, 0.f},
                 // A stretch between keys runs from the first key inside it.
                 {"mid", 0.f, 10.f},  {"mid", 1.5f, 10.f},  {"mid", 1.f, 20.f}};
    std::string playing;
    for (const auto& s : steps) {
        if (playing != s.motion) {
            c.Play(s.motion);
            playing = s.motion;
        }
        c.update(s.dt);
        EXPECT_FLOAT_EQ(c.GetKeyTime(), s.key) << s.motion << " after " << s.dt << " at " << c.time();
    }
    // The object's motion front reaches it through the controller interface.
    const iMotionController* front = object->motion().GetController();
    EXPECT_FLOAT_EQ(front->GetKeyTime(), 20.f);
}

TEST_F(MotionTest, RotationsBlendComponentWiseAndStayRotations)
{
    cMotionController& c = Make("anim.fly");
    c.AddMotion("go", {0.f, 30.f, 3.f, false});
    c.Play("go");
    for (const float t : {0.25f, 0.5f, 0.75f, 1.f, 1.5f, 2.9f}) {
        SCOPED_TRACE(t);
        c.SetTime(t);
        // Frame 10 t, between key k and k + 1 at fraction f.
        const float frame = 10.f * t;
        const int k = std::min(2, int(frame / 10.f));
        const float f = frame / 10.f - k;
        const float half[4] = {0.f, 45.f, 90.f, 135.f};  // half angles of the keys
        const float z0 = std::sin(half[k] * float(M_PI) / 180.f), w0 = std::cos(half[k] * float(M_PI) / 180.f);
        const float z1 = std::sin(half[k + 1] * float(M_PI) / 180.f), w1 = std::cos(half[k + 1] * float(M_PI) / 180.f);
        const float z = z0 + (z1 - z0) * f, w = w0 + (w1 - w0) * f;
        float expected = 2.f * std::atan2(z, w) * 180.f / float(M_PI);
        if (expected < 0.f)
            expected += 360.f;
        EXPECT_NEAR(Turn(), expected, 1e-3f);
        // The scale rows keep the keyed scale (rest 1 + key offset): a
        // blended quaternion that is not renormalised would shrink them.
        const float s0 = (k == 0) ? 0.f : (k == 1 ? 1.f : 0.f);
        const float s1 = (k == 0) ? 1.f : 0.f;
        const float scale = 1.f + s0 + (s1 - s0) * f;
        const cMatrix4x4& m = object->geometry().GetLocalMatrix();
        EXPECT_NEAR(m.GetRow(0).Length(), scale, 1e-4f);
        EXPECT_NEAR(m.GetRow(1).Length(), scale, 1e-4f);
        EXPECT_NEAR(m.GetRow(0).Dot(m.GetRow(1)), 0.f, 1e-4f);
        EXPECT_NEAR(m.m[10], scale, 1e-4f);
    }
}

TEST_F(MotionTest, BackwardsAndLoopedStretches)
{
    cMotionController& c = Make("anim.fly");
    c.AddMotion("back", {30.f, 10.f, 2.f, false});
    c.AddMotion("loop", {0.f, 30.f, 1.f, true});
    c.AddMotion("backloop", {30.f, 0.f, 3.f, true});
    c.AddMotion("inner", {5.f, 25.f, 1.f, false});

    // Backwards: starts on frame 30, ends on frame 10; time counts up.
    c.Play("back");
    EXPECT_TRUE(c.IsBackwards());
    EXPECT_TRUE(Near3(Position(), cVector3d(30, 0, 0), 1e-4f));
    EXPECT_FLOAT_EQ(c.time("back"), 0.f);
    c.update(1.f);
    EXPECT_TRUE(Near3(Position(), cVector3d(20, 0, 0), 1e-4f));
    EXPECT_FLOAT_EQ(c.time("back"), 1.f);
    c.update(1.f);
    EXPECT_TRUE(Near3(Position(), cVector3d(10, 0, 0), 1e-4f));
    EXPECT_FALSE(c.IsPlaying());
    EXPECT_FLOAT_EQ(c.time("back"), 2.f);

    // Looped: 1.25 s into a 1 s motion is 0.25 s, keys restarted from the start.
    c.Play("loop");
    c.update(1.25f);
    EXPECT_TRUE(c.IsPlaying());
    EXPECT_NEAR(c.time("loop"), 0.25f, 1e-5f);
    EXPECT_TRUE(Near3(Position(), cVector3d(7.5f, 0, 0), 1e-4f));
    EXPECT_EQ(c.GetPreviousKey(), 0);
    EXPECT_EQ(c.GetNextKey(), 1);
    // Playing the looped motion again does not restart it ...
    c.Play("loop");
    EXPECT_NEAR(c.time("loop"), 0.25f, 1e-5f);
    // ... a motion that is not looped restarts.
    c.Play("inner");
    c.update(0.5f);
    c.Play("inner");
    EXPECT_FLOAT_EQ(c.time("inner"), 0.f);

    // Backwards and looped: 3.5 s into a 3 s motion from frame 30 to 0.
    c.Play("backloop");
    c.update(3.5f);
    EXPECT_NEAR(c.time("backloop"), 0.5f, 1e-5f);
    EXPECT_TRUE(Near3(Position(), cVector3d(25, 0, 0), 1e-3f));
    EXPECT_TRUE(c.IsPlaying());

    // A stretch between keys snaps to the keys inside it: 10 to 20.
    c.Play("inner");
    EXPECT_TRUE(Near3(Position(), cVector3d(10, 0, 0), 1e-4f));
    c.update(1.f);
    EXPECT_TRUE(Near3(Position(), cVector3d(20, 0, 0), 1e-4f));

    // SetTime on a stopped controller applies the pose and stays stopped.
    c.Play("back");
    c.Stop();
    c.SetTime(1.5f);
    EXPECT_FALSE(c.IsPlaying());
    EXPECT_TRUE(Near3(Position(), cVector3d(15, 0, 0), 1e-4f));
    c.Resume();
    EXPECT_TRUE(c.IsPlaying());
}

TEST_F(MotionTest, KeyedScaleAddsToTheRestPoseAndColoursWithoutKeysStay)
{
    cMatrix4x4 rest(cVector3d(1.f, 2.f, 3.f), cVector3d(2.f, 2.f, 2.f));
    cMotionController& c = Make("anim.grow", rest);
    object->geometry().SetLocalColor(sColor(0.3f, 0.4f, 0.5f, 0.6f));
    EXPECT_TRUE(Near3(c.GetRestScale(), cVector3d(2, 2, 2), 1e-6f));
    c.AddMotion("g", {0.f, 1.f, 1.f, false});
    c.Play("g");
    c.update(0.5f);
    const cMatrix4x4& m = object->geometry().GetLocalMatrix();
    EXPECT_NEAR(m.m[0], 2.5f, 1e-5f);
    EXPECT_NEAR(m.m[5], 2.5f, 1e-5f);
    EXPECT_NEAR(m.m[10], 2.5f, 1e-5f);
    EXPECT_TRUE(Near3(m.GetTranslation(), cVector3d(1, 2, 3), 1e-5f));
    EXPECT_EQ(object->geometry().GetLocalColor(), sColor(0.3f, 0.4f, 0.5f, 0.6f));
}

TEST_F(MotionTest, MissingModelOrMotionNeverMoves)
{
    for (const char* set : {"nothing.fly", "anim.none", "anim", ""}) {
        SCOPED_TRACE(set);
        const cMatrix4x4 local(cVector3d(5.f, 6.f, 7.f));
        cMotionController& c = Make(set, local);
        EXPECT_FALSE(c.HasMotion());
        c.AddMotion("go", {0.f, 30.f, 2.f, false});
        EXPECT_FLOAT_EQ(c.length("go"), 2.f);
        c.Play("go");
        c.update(1.f);
        c.SetTime(1.f);
        EXPECT_FALSE(c.IsPlaying());
        EXPECT_EQ(object->geometry().GetLocalMatrix(), local);
    }
    // Unknown names do nothing.
    cMotionController& c = Make("anim.fly");
    c.Play("unknown");
    c.SetLoop("unknown", true);
    c.SetSpeed("unknown", 3.f);
    EXPECT_FALSE(c.IsPlaying());
    EXPECT_FLOAT_EQ(c.length("unknown"), 0.f);
}

// A motion named in a scene file, played on the object the scene made.
TEST_F(MotionTest, SceneObjectPlaysItsTemplateMotion)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    dir.Write("w.rscene", R"(<w>
        <object name="panel" motion="Anim.Fly" local="1 0 0 0 1 0 0 0 1 0 5 0">
          <add_motion name="appear" first="0" last="20" length="1"/>
        </object>
      </w>)");
    cSceneResource file("w", cResourceLoader(dir.Abs("w.rscene"), false));
    ASSERT_TRUE(file.Load());
    cGameObject* window = scene->CreateObject(file.get(), scene->GetCamera());
    ASSERT_NE(window, nullptr);
    cGameObject* panel = window->children().FindChild("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(window->motion().length("appear"), 1.f);

    window->motion().Play("appear");
    EXPECT_TRUE(window->motion().IsPlaying("appear"));
    scene->Update(0.5f);
    // The rest pose carries the template's translation; the keyed position
    // is added before it.
    EXPECT_TRUE(Near3(panel->geometry().GetWorldMatrix().GetTranslation(), cVector3d(10, 5, 0), 1e-4f));
    scene->Update(0.5f);
    EXPECT_TRUE(Near3(panel->geometry().GetWorldMatrix().GetTranslation(), cVector3d(20, 5, 0), 1e-4f));
    EXPECT_FALSE(window->motion().IsPlaying());
    EXPECT_FLOAT_EQ(window->motion().progress("appear"), 1.f);
}

}  // namespace

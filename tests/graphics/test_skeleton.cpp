// Skeletal animation: skinned positions at chosen times (computed by hand),
// cycles and cycle lengths, two sets blended with fades on one track, the
// play rules, bone matrices, copies that animate on their own, and a bent
// bar drawn through a perspective camera under both APIs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "graphics.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "model_controller.h"
#include "skeletal_animator.h"
#include "support_device.h"
#include "support_models.h"
#include "vertex_buffer.h"

using namespace model_test;

namespace {

const float kHalfSqrt2 = 0.70710678f;

// Key times 0..3.  The elbow turns 90 degrees about z between keys 0 and 1
// ("bend") and rises from y = 1 to y = 3 between keys 2 and 3 ("lift").
sSourceSkeleton ArmSkeleton(std::vector<sSkinWeight> base, std::vector<sSkinWeight> arm)
{
    sSourceSkeleton sk;
    sSourceBone b0;
    b0.name = "base";
    b0.weights = std::move(base);
    sSourceBone b1;
    b1.name = "arm";
    b1.offset = cMatrix4x4(cVector3d(0, -1, 0));
    b1.weights = std::move(arm);
    sk.bones = {b0, b1};
    sSourceFrame root;
    root.name = "root";
    root.bone = 0;
    sSourceFrame elbow;
    elbow.name = "elbow";
    elbow.parent = 0;
    elbow.bone = 1;
    elbow.position = cVector3d(0, 1, 0);
    sSourceFrame tip;
    tip.name = "tip";
    tip.parent = 1;
    sk.frames = {root, elbow, tip};
    sSourceTrack track;
    track.frame = "elbow";
    const cVector4d identity(0, 0, 0, 1), quarter(0, 0, kHalfSqrt2, kHalfSqrt2);
    track.rotations = {identity, quarter, identity, identity};
    track.positions = {cVector3d(0, 1, 0), cVector3d(0, 1, 0), cVector3d(0, 1, 0), cVector3d(0, 3, 0)};
    sk.tracks = {track};
    return sk;
}

void AddSets(sSourceModel& m)
{
    m.key_times = {0.f, 1.f, 2.f, 3.f};
    m.animation_sets = {{"bend", 0.f, 1.f, 7.f, 0}, {"lift", 2.f, 3.f, 7.f, 0}};
}

// arm: v0 on the base bone, v1 and v2 on the arm, v3 half on the arm, v4 on
// no bone.
sSourceModel Arm()
{
    sSourceModel m;
    m.name = "arm";
    const cVector3d points[5] = {cVector3d(0, 0, 0), cVector3d(0, 1, 0), cVector3d(0, 2, 0), cVector3d(1, 2, 0),
                                 cVector3d(5, 5, 5)};
    for (const cVector3d& p : points) {
        sSourceVertex v;
        v.position = p;
        m.vertices.push_back(v);
    }
    sSourceMaterial mat;
    mat.triangles = {0, 1, 3, 1, 2, 3};
    m.materials.push_back(mat);
    AddSets(m);
    m.skeleton = ArmSkeleton({{0, 1.f}}, {{1, 1.f}, {2, 1.f}, {3, 0.5f}});
    return m;
}

// bar: a strip 0.4 wide from y = 0 to 2 made of two quads; the top corners
// follow the arm bone.
sSourceModel Bar()
{
    sSourceModel m = QuadModel("bar", -0.2f, 0, 0.2f, 1, 0, {"white"});
    // A second quad on top of the first, sharing nothing.
    sSourceModel top = QuadModel("top", -0.2f, 1, 0.2f, 2, 0, {"white"});
    for (const sSourceVertex& v : top.vertices)
        m.vertices.push_back(v);
    std::vector<uint16_t> tris = top.materials[0].triangles;
    for (uint16_t& i : tris)
        i = uint16_t(i + 4);
    m.materials[0].triangles.insert(m.materials[0].triangles.end(), tris.begin(), tris.end());
    AddSets(m);
    // Vertices 6 and 7 are the top corners: those follow the arm.
    m.skeleton = ArmSkeleton({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, {{6, 1}, {7, 1}});
    return m;
}

sGSceneSource Scene()
{
    sGSceneSource s;
    s.models = {Arm(), Bar()};
    return s;
}

std::vector<cVector3d> Positions(cModelControllerBase& m)
{
    std::vector<cVector3d> out;
    const void* v = m.lockVB(LOCK_READONLY);
    if (v == nullptr)
        return out;
    const unsigned stride = m.private_vb()->stride();
    for (unsigned i = 0; i < m.private_vb()->size(); ++i)
        out.push_back(PositionAt(v, stride, i));
    m.unlockVB();
    return out;
}

// The skinned positions (what render writes before it draws).
std::vector<cVector3d> Skinned(cModelControllerBase& m)
{
    m.animator()->get_effect_data(nullptr);
    return Positions(m);
}

// Vertex 2, at the arm's end, turned by `degrees` about the elbow at (0, 1).
cVector3d Turned(float degrees, float x, float y)
{
    const float a = degrees * math_lib::DEG_TO_RAD;
    // Relative to the elbow, turned counter-clockwise.
    const float rx = x, ry = y - 1.f;
    return cVector3d(rx * std::cos(a) - ry * std::sin(a), 1.f + rx * std::sin(a) + ry * std::cos(a), 0.f);
}

class SkeletonTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Open(64, 64, GetParam())) << device.LastError();
        g = device.Device();
        resources = std::make_unique<cTestModelResources>();
        resources->AddShader();
        resources->AddTexture("white", 255, 255, 255);
        ASSERT_TRUE(resources->AddScene("skin", Scene()));
    }
    void TearDown() override { resources.reset(); }

    cTestDevice device;
    cGraphics* g = nullptr;
    std::unique_ptr<cTestModelResources> resources;
};
using SkeletonEs2 = SkeletonTest;

}  // namespace

TEST_P(SkeletonEs2, SkinnedPositionsAtChosenTimes)
{
    struct Case {
        const char* name;
        const char* set;
        float cycle;   // length override; 0: none (one second)
        std::vector<float> updates;
        float degrees;  // the elbow's turn
        float lift;     // the elbow's y
    };
    const Case cases[] = {
        {"half way", "bend", 0, {0.5f}, 45.f, 1.f},
        {"three quarters in two steps", "bend", 0, {0.5f, 0.25f}, 67.5f, 1.f},
        {"a cycle lasts a second, then repeats", "bend", 0, {1.25f}, 22.5f, 1.f},
        {"at the end of a cycle: its start", "bend", 0, {1.f}, 0.f, 1.f},
        {"the file's set length is not used", "bend", 0, {0.1f}, 9.f, 1.f},
        {"a cycle of two seconds", "bend", 2.f, {1.f}, 45.f, 1.f},
        {"another key range", "lift", 0, {0.5f}, 0.f, 2.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cModelControllerBase arm("skin.arm");
        cSkeletalAnimator* a = dynamic_cast<cSkeletalAnimator*>(arm.animator());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(arm.private_vb(), nullptr);
        if (c.cycle > 0)
            a->set_animation_speed(c.set, c.cycle);
        // Before any pose the copy shows the model as loaded.
        EXPECT_FALSE(a->is_ready());
        a->play(0, sPlayInfo(c.set, 1.f, 0.f, 0.f, true));
        for (float dt : c.updates)
            a->update(dt);
        EXPECT_TRUE(a->is_ready());
        const std::vector<cVector3d> p = Skinned(arm);
        ASSERT_EQ(p.size(), 5u);
        const cVector3d up(0, c.lift - 1.f, 0);
        const cVector3d expected[5] = {
            cVector3d(0, 0, 0),                              // base bone: stays
            cVector3d(0, 1, 0) + up,                         // at the elbow
            Turned(c.degrees, 0, 2) + up,                    // the arm's end
            (Turned(c.degrees, 1, 2) + up) * 0.5f,           // weight 0.5: towards the origin
            cVector3d(5, 5, 5),                              // no bone: as loaded
        };
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Near(p[i], expected[i], 1e-4f))
                << "vertex " << i << " at " << Text(p[i]) << ", want " << Text(expected[i]);
        // The arm's skin matrix: offset x the elbow's combined matrix.
        const cMatrix4x4& m = a->matrix("arm");
        EXPECT_TRUE(Near(cVector3d(0, 2, 0) * m, expected[2], 1e-4f));
        EXPECT_EQ(a->matrix("nobody"), cMatrix4x4::Identity);
        EXPECT_EQ(&a->matrix("arm"), &a->skin_matrices()[1]);
    }
}

TEST_P(SkeletonEs2, TwoSetsOnOneTrackFadeIntoEachOther)
{
    cModelControllerBase arm("skin.arm");
    cSkeletalAnimator* a = dynamic_cast<cSkeletalAnimator*>(arm.animator());
    ASSERT_NE(a, nullptr);
    a->play(0, sPlayInfo("bend", 1.f, 0.2f, 0.4f, true));
    a->update(0.2f);
    cSkeletalAnimationSet* bend = a->animation_set("bend");
    cSkeletalAnimationSet* lift = a->animation_set("lift");
    ASSERT_NE(bend, nullptr);
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(bend->state(), cSkeletalAnimationSet::STATE_PLAYING);
    EXPECT_FLOAT_EQ(bend->weight(), 1.f);

    // Playing the second on the same track fades the first out: its weight
    // falls by dt / its fade time (0.2 s) while the second rises by
    // dt / 0.5 s; every frame the weights are normalised to sum 1.
    a->play(0, sPlayInfo("lift", 1.f, 0.5f, 0.5f, true));
    struct Step {
        float dt;
        size_t active;
        float bendWeight, liftWeight;  // absolute
        int bendState;
        float elbowY;
    };
    const Step steps[] = {
        // lift at key time 2.1 puts the elbow at y 1.2 with share 2/7; bend
        // (share 5/7) keeps it at 1.
        {0.1f, 2, 0.5f, 0.2f, cSkeletalAnimationSet::STATE_FADE_OUT, (5.f * 1.f + 2.f * 1.2f) / 7.f},
        // bend has no weight left, but its fade-out time (0.4 s) has not passed.
        {0.1f, 2, 0.f, 0.4f, cSkeletalAnimationSet::STATE_FADE_OUT, 1.4f},
        {0.2f, 1, 0.f, 0.8f, cSkeletalAnimationSet::STATE_STOPPED, 1.8f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dt);
        a->update(s.dt);
        EXPECT_EQ(a->active_sets().size(), s.active);
        EXPECT_NEAR(bend->weight(), s.bendWeight, 1e-5f);
        EXPECT_NEAR(lift->weight(), s.liftWeight, 1e-5f);
        EXPECT_EQ(bend->state(), s.bendState);
        const sAnimatedFrame& elbow = a->frames()[0].children[0];
        EXPECT_NEAR(elbow.combined.GetTranslation().y, s.elbowY, 1e-4f);
        // Playing a set that is still fading out does not restart it.
        a->play(0, sPlayInfo("bend", 1.f, 0.2f, 0.4f, true));
        if (s.bendState == cSkeletalAnimationSet::STATE_FADE_OUT) {
            EXPECT_EQ(bend->state(), cSkeletalAnimationSet::STATE_FADE_OUT);
        }
    }
    // The last play of bend above found it stopped: it runs again.
    EXPECT_EQ(bend->state(), cSkeletalAnimationSet::STATE_FADE_IN);
    EXPECT_TRUE(a->is_track_playing(0));
    EXPECT_FALSE(a->is_track_playing(1));
    EXPECT_FLOAT_EQ(a->is_track_length(0), 1.f);
    EXPECT_FLOAT_EQ(a->is_track_length(1), 0.f);

    // A name that matches no set changes nothing.
    a->play(0, sPlayInfo("nothing"));
    EXPECT_EQ(a->active_sets().size(), 2u);

    // Stopping fades everything out; once nothing plays, the pose stays.
    a->stop(0);
    a->update(0.3f);
    const std::vector<cMatrix4x4> pose = a->skin_matrices();
    a->update(1.f);
    EXPECT_TRUE(a->active_sets().empty());
    EXPECT_FALSE(a->is_playing());
    EXPECT_FALSE(a->is_track_playing(0));
    EXPECT_EQ(a->skin_matrices(), pose);
    a->update(1.f);
    EXPECT_EQ(a->skin_matrices(), pose);
}

TEST_P(SkeletonEs2, CopiesAnimateOnTheirOwn)
{
    cModelControllerBase source("skin.arm");
    cSkeletalAnimator* a = dynamic_cast<cSkeletalAnimator*>(source.animator());
    ASSERT_NE(a, nullptr);
    // Frames are found by id, depth first.
    const sAnimatedFrame& tip = a->frames()[0].children[0].children[0];
    EXPECT_EQ(a->find_frame(tip.frame.frame_id), &tip);
    EXPECT_EQ(a->find_frame(0xFFFFu), nullptr);

    a->play(0, sPlayInfo("bend", 1.f, 0.f, 0.f, true));
    a->update(0.5f);  // 45 degrees

    // A copy takes the pose but none of the play list.
    cModelControllerBase copy(source);
    cSkeletalAnimator* b = dynamic_cast<cSkeletalAnimator*>(copy.animator());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->active_sets().empty());
    EXPECT_EQ(b->influences().size(), 5u);
    EXPECT_TRUE(Near(Skinned(copy)[2], Turned(45.f, 0, 2)));

    a->update(0.25f);  // the source goes on to 67.5 degrees
    EXPECT_TRUE(Near(Skinned(source)[2], Turned(67.5f, 0, 2)));
    EXPECT_TRUE(Near(Skinned(copy)[2], Turned(45.f, 0, 2)));

    b->play(0, sPlayInfo("lift", 1.f, 0.f, 0.f, true));
    b->update(0.5f);
    EXPECT_TRUE(Near(Skinned(copy)[2], cVector3d(0, 3, 0)));
    EXPECT_TRUE(Near(Skinned(source)[2], Turned(67.5f, 0, 2)));
    // The copy's sets belong to the copy.
    EXPECT_EQ(a->animation_set("lift")->state(), cSkeletalAnimationSet::STATE_STOPPED);
}

TEST_P(SkeletonEs2, AnAnimatorOfAReloadedResourceDoesNothing)
{
    cModelControllerBase arm("skin.arm");
    cSkeletalAnimator* a = dynamic_cast<cSkeletalAnimator*>(arm.animator());
    ASSERT_NE(a, nullptr);
    a->play(0, sPlayInfo("bend", 1.f, 0.f, 0.f, true));
    a->update(0.5f);
    const std::vector<cVector3d> posed = Skinned(arm);
    const std::vector<cMatrix4x4> pose = a->skin_matrices();
    // The new file's arm has fewer vertices and other weights.
    sSourceModel small = Arm();
    small.vertices.resize(2);
    small.materials[0].triangles = {0, 1, 1};
    small.skeleton = ArmSkeleton({{0, 1.f}}, {{1, 1.f}});
    sGSceneSource s;
    s.models = {small};
    ASSERT_TRUE(resources->ReplaceScene("skin", s));
    EXPECT_TRUE(arm.is_stale());
    a->update(0.25f);
    a->get_effect_data(nullptr);
    EXPECT_EQ(a->skin_matrices(), pose);
    EXPECT_EQ(arm.lockVB(LOCK_READONLY), nullptr);
    // The private copy is the instance's own: it still holds the last pose.
    const void* v = arm.private_vb()->data();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(Near(PositionAt(v, arm.private_vb()->stride(), 2), posed[2]));
    // Loaded again, the instance follows the new file.
    ASSERT_TRUE(arm.Load("skin.arm"));
    EXPECT_EQ(dynamic_cast<cSkeletalAnimator*>(arm.animator())->influences().size(), 2u);
}

TEST_P(SkeletonTest, BentBarDrawnThroughACamera)
{
    cModelControllerBase bar("skin.bar");
    cSkeletalAnimator* a = dynamic_cast<cSkeletalAnimator*>(bar.animator());
    ASSERT_NE(a, nullptr);
    a->play(0, sPlayInfo("bend", 1.f, 0.f, 0.f, true));
    a->update(0.9999f);  // nearly a quarter turn: the top half points left

    cCamera camera;
    camera.SetPerspective(60.f, 1.f, 1.f, 100.f);
    camera.SetView(cMatrix4x4(cVector3d(0, 1, -4)));
    camera.m_cullMode = 0;
    // Where world points land in the 64 x 64 frame.
    const cMatrix4x4 vp = camera.GetViewProjection();
    auto pixel = [&vp](const cVector3d& p, int& x, int& y) {
        const cVector4d c = cVector4d(p, 1.f) * vp;
        x = int((c.x / c.w * 0.5f + 0.5f) * 64.f);
        y = int((0.5f - c.y / c.w * 0.5f) * 64.f);
    };
    g->BeginScene();
    camera.ApplyCamera();
    g->SetWorldMatrix(cMatrix4x4());
    g->EnableZBuffer(false);
    bar.render(sColor(1.f, 0.5f, 0.f, 1.f));
    sViewImage frame;
    ASSERT_TRUE(device.ReadFrame(frame));
    device.SaveFrame(std::string("skinned_bar_") + GlApiName(GetParam()) + ".png");
    g->EndScene();

    struct Probe {
        const char* name;
        cVector3d at;
        bool covered;
    };
    const Probe probes[] = {
        {"lower half", cVector3d(0, 0.5f, 0), true},
        {"the bent top half, left of the elbow", cVector3d(-0.6f, 1.0f, 0), true},
        {"where the top half stood", cVector3d(0, 1.75f, 0), false},
        {"right of the elbow", cVector3d(0.6f, 1.0f, 0), false},
    };
    for (const Probe& p : probes) {
        int x = 0, y = 0;
        pixel(p.at, x, y);
        const sRGBA expected = p.covered ? sRGBA{255, 128, 0, 255} : sRGBA{0, 0, 0, 0};
        EXPECT_TRUE(PixelNear(frame, x, y, expected, 3)) << p.name << " (" << x << ", " << y << "): "
                                                         << PixelText(frame, x, y);
    }
}

INSTANTIATE_TEST_SUITE_P(Api, SkeletonTest, ::testing::ValuesIn(AllGlApis()),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });
INSTANTIATE_TEST_SUITE_P(Api, SkeletonEs2, ::testing::Values(GlApi::Gles2),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });

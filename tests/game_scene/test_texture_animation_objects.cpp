// The texture animation render and its object "texture_animation": frames
// stepped by their durations with the overshoot carried, forward, backward,
// looped and once; jumps in time found by binary search; lengths per render;
// picking by the frame's box; frames drawn headless, mirrored objects too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_texture_animation.h"
#include "graphics.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "support_render.h"
#include "texanim_file.h"

namespace {

// Three frames on one 32 x 32 quad: frame 0 red, frame 1 blue, frame 2 a
// red quad half the size.  "steps" shows frames 0, 1, 2 for 0.1, 0.2 and
// 0.3 s; "loop" does the same looped; "empty" has no frames.
std::string Animation()
{
    // Both quads share one vertex and one index list; the frames differ only in the index range
    // and the texture they name.
    texanim_test::File f;
    const float corners[2][4] = {{-16, -16, 16, 16}, {-8, -8, 8, 8}};
    for (const auto& c : corners) {
        // Taken before the four vertices are added, so the second quad's indices become 4, 5, 6,
        // 6, 7, 4.
        const uint16_t base = uint16_t(f.vertices.size());
        f.vertices.push_back({c[0], c[1], 0, 0, 1});
        f.vertices.push_back({c[0], c[3], 0, 0, 0});
        f.vertices.push_back({c[2], c[3], 0, 1, 0});
        f.vertices.push_back({c[2], c[1], 0, 1, 1});
        for (uint16_t i : {0, 1, 2, 2, 3, 0})
            f.indices.push_back(uint16_t(base + i));
    }
    // The third and fourth numbers are the index range, the fifth picks from the texture list
    // below, and the box follows. Frame 2 starts at index 6, the smaller quad, and reuses texture
    // 0.
    f.frames.push_back({0, 0, 0, 6, 0, {-16, -16, 0, 16, 16, 0}});
    f.frames.push_back({0, 0, 0, 6, 1, {-16, -16, 0, 16, 16, 0}});
    f.frames.push_back({0, 0, 6, 6, 0, {-8, -8, 0, 8, 8, 0}});
    // Pairs of frame and seconds. The frames end at 0.1, 0.3 and 0.6 s, the numbers behind most
    // expectations below. The value after the name is the loop flag.
    f.sequences.push_back({"steps", 0, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}}});
    f.sequences.push_back({"loop", 1, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}}});
    f.sequences.push_back({"empty", 0, {}});
    f.textures = {"anim_red", "anim_blue"};
    return f.Build();
}

class TextureAnimationObjectTest : public SceneRenderTest {
protected:
    void SetUp() override
    {
        SceneRenderTest::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function, so it is asked for
        // here before the resources are used.
        if (HasFatalFailure())
            return;
        // The names have to match the texture list in Animation().
        m_res->AddTexture("anim_red", 255, 0, 0, 255);
        m_res->AddTexture("anim_blue", 0, 0, 255, 255);
        m_dir.Write("anim/flip.texanim", Animation());
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.Abs("anim")));
    }
    // Builds the object in code, without a scene element; setting "source" loads the animation but
    // selects no sequence, so the tests call play themselves.
    cGameTextureAnimation* Make(cGameObject* parent, const std::string& name = "a")
    {
        cGameTextureAnimation* a = new cGameTextureAnimation(name, parent);
        a->properties().SetVariable("source", "flip");
        return a;
    }

    ScratchDir m_dir{"texanim_objects"};
};

enum class Op { Update, SetTime, Forward, Backward };

// One operation and the state expected after it. The value is in seconds and is ignored by the two
// changes of direction.
struct sStep {
    Op op;
    float value;
    int index;       // frame index afterwards
    float timeLeft;
    float time;      // -1: not checked
    bool playing;
};

// The steps run on one render without a reset, so each row continues from the state the row before
// it left.
void RunSteps(TextureAnimationRender& r, const std::vector<sStep>& steps, const char* what)
{
    int n = 0;
    for (const sStep& s : steps) {
        switch (s.op) {
        case Op::Update: r.Update(s.value); break;
        case Op::SetTime: r.set_time(s.value); break;
        case Op::Forward: r.set_forward(true); break;
        case Op::Backward: r.set_forward(false); break;
        }
        EXPECT_EQ(r.GetFrameIndex(), s.index) << what << " step " << n;
        EXPECT_NEAR(r.GetTimeLeft(), s.timeLeft, 1e-5) << what << " step " << n;
        if (s.time >= 0.f) {
            EXPECT_NEAR(r.time(), s.time, 1e-5) << what << " step " << n;
        }
        EXPECT_EQ(r.is_animation_playing(), s.playing) << what << " step " << n;
        // Holds because both sequences list frames 0, 1 and 2 in that order, which makes the
        // position in the sequence equal to the frame's id.
        EXPECT_EQ(r.GetFrameId(), static_cast<uint32_t>(s.index)) << what << " step " << n;
        ++n;
    }
}

TEST_P(TextureAnimationObjectTest, FramesStepByTheirDurationsCarryingTheOvershoot)
{
    cGameObject* form = Load("<scene/>");
    TextureAnimationRender& r = Make(form)->render();
    r.play("steps");
    EXPECT_TRUE(r.is_forward());
    // 0.25 s use up frame 0 (0.1) and 0.15 of frame 1, leaving 0.05. The next 0.25 reach 0.2 into
    // frame 2, leaving 0.1. The last overshoots by 0.15 with no frame to follow: the render stops
    // on frame 2 and its time reads 0.
    RunSteps(r, {{Op::Update, 0.25f, 1, 0.05f, 0.25f, true},
                 {Op::Update, 0.25f, 2, 0.1f, 0.5f, true},
                 {Op::Update, 0.25f, 2, -0.15f, 0.f, false}},
             "once, forward");
    r.play("loop");
    // A frame used up exactly already gives way to the next, as the first row shows. In the last
    // row 0.05 is left and 0.1 passes, so the remaining 0.05 is taken from frame 0 of the next
    // round.
    RunSteps(r, {{Op::Update, 0.1f, 1, 0.2f, 0.1f, true},
                 {Op::Update, 0.25f, 2, 0.25f, 0.35f, true},
                 {Op::Update, 0.2f, 2, 0.05f, 0.55f, true},
                 {Op::Update, 0.1f, 0, 0.05f, 0.05f, true}},
             "looped, forward");
    // Backward: the part already shown becomes the part still to show.
    r.play("loop");
    // At 0.15 s frame 1 has shown 0.05 and has 0.15 left; turning round swaps the two and leaves
    // the time as it was. Going below the start of frame 0 wraps to the end of frame 2: 0.6 - 0.05
    // = 0.55.
    RunSteps(r, {{Op::Update, 0.15f, 1, 0.15f, 0.15f, true},
                 {Op::Backward, 0, 1, 0.05f, 0.15f, true},
                 {Op::Update, 0.1f, 0, 0.05f, 0.05f, true},
                 {Op::Update, 0.1f, 2, 0.25f, 0.55f, true}},
             "looped, backward");
    r.play("steps");
    EXPECT_TRUE(r.is_forward()) << "play always goes forward";
    // Nothing of frame 0 has been shown yet, so turning round leaves 0 but does not stop. The next
    // update finds no earlier frame and does.
    RunSteps(r, {{Op::Backward, 0, 0, 0.f, 0.f, true}, {Op::Update, 0.05f, 0, -0.05f, 0.f, false}},
             "once, backward from the first frame");
}

TEST_P(TextureAnimationObjectTest, SetTimeFindsTheFrameByItsEndTime)
{
    cGameObject* form = Load("<scene/>");
    TextureAnimationRender& r = Make(form)->render();
    r.play("loop");
    // The frame is the first whose end time is not below the wanted time: 0.25 lies between 0.1
    // and 0.3, so frame 1 with 0.05 left. 2.0 less three rounds of 0.6 is 0.2, also frame 1.
    RunSteps(r, {{Op::SetTime, 0.25f, 1, 0.05f, 0.25f, true},
                 {Op::SetTime, 2.0f, 1, 0.1f, 0.2f, true},  // wrapped into the length 0.6
                 {Op::SetTime, 0.1f, 0, 0.f, 0.1f, true},   // the end time itself is not below
                 {Op::SetTime, 0.f, 0, 0.1f, 0.f, true},
                 {Op::Backward, 0, 0, 0.f, 0.f, true},
                 {Op::SetTime, 0.25f, 1, 0.15f, 0.25f, true}},  // backward: duration minus that
             "looped");
    r.play("steps");
    r.stop();
    // Setting the time moves a stopped render without starting it; the position reached, 0.6,
    // shows only after resume.
    RunSteps(r, {{Op::SetTime, 2.0f, 2, 0.f, -1.f, false}}, "once: clamped to the length, still stopped");
    EXPECT_NEAR(r.time(), 0.f, 1e-6) << "a stopped render reports no time";
    r.resume();
    EXPECT_NEAR(r.time(), 0.6f, 1e-6);
    // Half of 0.6 is 0.3, exactly the end of frame 1, which still belongs to that frame.
    r.set_progress(0.5f);
    EXPECT_EQ(r.GetFrameIndex(), 1);
    EXPECT_NEAR(r.time(), 0.3f, 1e-6);
}

TEST_P(TextureAnimationObjectTest, SelectionLoopsAndLengthsBelongToOneRender)
{
    cGameObject* form = Load("<scene/>");
    TextureAnimationRender& r = Make(form, "a")->render();
    TextureAnimationRender& other = Make(form, "b")->render();
    // Unknown names and animations without frames select nothing.
    r.play("nothing");
    r.play("empty");
    EXPECT_EQ(r.animation_name(), "");
    EXPECT_FALSE(r.is_animation_playing());
    EXPECT_FLOAT_EQ(r.length(), 0.f);
    r.resume();
    EXPECT_FALSE(r.is_animation_playing()) << "nothing selected: nothing to resume";

    // Set before play and kept for the later selection. Doubling the length from 0.6 to 1.2
    // doubles each duration, and the end times are summed anew.
    r.set_length("steps", 1.2f);
    r.set_loop("steps", true);
    r.play("steps");
    EXPECT_EQ(r.animation_name(), "steps");
    EXPECT_TRUE(r.is_selected_animation("steps"));
    EXPECT_TRUE(r.is_animation_playing("steps"));
    EXPECT_FALSE(r.is_animation_playing("loop"));
    EXPECT_FLOAT_EQ(r.length(), 1.2f);
    EXPECT_TRUE(r.is_looped());
    const auto& mine = r.GetAnimations().at("steps").m_timings;
    const float durations[] = {0.2f, 0.4f, 0.6f}, ends[] = {0.2f, 0.6f, 1.2f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mine[i].m_duration, durations[i], 1e-6) << i;
        EXPECT_NEAR(mine[i].m_endTime, ends[i], 1e-6) << i;
    }
    other.play("steps");
    EXPECT_FLOAT_EQ(other.length(), 0.6f) << "the other render keeps the resource's timings";
    EXPECT_FALSE(other.is_looped());
    // The resource is shared by both renders, so a changed length must stay in the render's own
    // copy.
    EXPECT_FLOAT_EQ(r.resource()->GetAnimations().at("steps").m_length, 0.6f);

    // A new resource deselects and stops.
    r.SetModel("flip");
    // Even the same resource set again drops the selection, so play has to be called afterwards.
    EXPECT_EQ(r.animation_name(), "");
    EXPECT_FALSE(r.is_animation_playing());
    EXPECT_EQ(r.GetFrameId(), 0u);
    ASSERT_EQ(r.textures().size(), 2u);
    r.SetModel("no_such_animation");
    // An unknown name empties the render instead of keeping the old model, and "steps" can no
    // longer be selected.
    EXPECT_TRUE(r.textures().empty());
    r.play("steps");
    EXPECT_FALSE(r.is_animation_playing());
}

TEST_P(TextureAnimationObjectTest, TheFramesBoxIsTheObjectsAndPicksIt)
{
    cGameObject* form = Load("<scene><texture_animation name=\"a\" source=\"flip\"/></scene>");
    cGameTextureAnimation* a = static_cast<cGameTextureAnimation*>(form->children().FindChild("a"));
    ASSERT_TRUE(IsObjectOfType<cGameTextureAnimation>(a));
    TextureAnimationRender& r = a->render();
    EXPECT_FLOAT_EQ(a->geometry().GetLocalBBox().max.x, 16.f) << "the source's first frame";
    EXPECT_EQ(a->geometry().collision().collision_interface(), &r);
    r.play("steps");
    // 0.5 s falls into frame 2, the half-size quad, and the box shrinks with it.
    r.set_time(0.5f);
    EXPECT_FLOAT_EQ(a->geometry().GetLocalBBox().max.x, 8.f);
    EXPECT_FLOAT_EQ(r.bbox().max.x, 8.f);

    const cRay hit(cVector3d(0.f, 0.f, -100.f), cVector3d(0.f, 0.f, 200.f));
    // x = 12 is inside the first frame's box, which reaches 16, but outside the current one, which
    // reaches 8. It misses only if the current frame's box is used.
    const cRay beside(cVector3d(12.f, 0.f, -100.f), cVector3d(0.f, 0.f, 200.f));
    EXPECT_TRUE(r.IsRayIntersect(hit));
    EXPECT_FALSE(r.IsRayIntersect(beside));
    // Filled with 9 so that a point left unwritten would be noticed.
    cVector3d point(9.f, 9.f, 9.f);
    ASSERT_TRUE(r.GetIntersection(hit, point));
    // The direction, normalised, times the ray parameter of the hit.
    EXPECT_NEAR(point.x, 0.f, 1e-5);
    // The ray starts at z -100 with a direction 200 long and meets z 0 halfway, at parameter 0.5.
    // Times the unit direction this gives 0.5, not the distance of 100.
    EXPECT_NEAR(point.z, 0.5f, 1e-5);
    EXPECT_FALSE(r.GetIntersection(beside, point));
    EXPECT_TRUE(a->geometry().collision().IsRayIntersect(hit)) << "the object's picking asks the render";
}

TEST_P(TextureAnimationObjectTest, FramesDrawnAlsoWhenMirrored)
{
    // The scale of -0.5 mirrors "a" in x. Scaled to 16 units, the quads cover -24 to -8 and 8 to
    // 24.
    cGameObject* form = Load("<scene><texture_animation name=\"a\" source=\"flip\" "
                             "local=\"-0.5 0 0 0 0.5 0 0 0 1 -16 0 0\"/>"
                             "<texture_animation name=\"b\" source=\"flip\" "
                             "local=\"0.5 0 0 0 0.5 0 0 0 1 16 0 0\"/></scene>");
    auto* a = static_cast<cGameTextureAnimation*>(form->children().FindChild("a"));
    auto* b = static_cast<cGameTextureAnimation*>(form->children().FindChild("b"));
    a->render().play("steps");
    b->render().play("steps");
    b->render().Update(0.15f);  // frame 1, blue
    // Mirroring reverses the winding of the triangles, so with plain back face culling one of the
    // two objects would vanish.
    m_g->SetCullMode(CULL_BACK);
    sViewImage frame;
    DrawFrame(frame, std::string("texture_animation_") + GlApiName(GetParam()) + ".png");
    EXPECT_EQ(m_g->GetCullMode(), CULL_BACK) << "the cull mode is put back";
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -16.f, 0.f), {255, 0, 0, 255})) << ColorText(WorldPixel(frame, -16.f, 0.f));
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 16.f, 0.f), {0, 0, 255, 255})) << ColorText(WorldPixel(frame, 16.f, 0.f));
    // The gap between the two quads stays clear.
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0.f, 0.f), {0, 0, 0, 0}));
    // The third frame is the smaller quad.
    b->render().set_time(0.5f);
    DrawFrame(frame);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 16.f, 0.f), {255, 0, 0, 255}));
    // Frame 2 at half scale ends at 16 + 4 = 20, so x = 22, which frame 1 covered, is now empty.
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 22.f, 0.f), {0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Api, TextureAnimationObjectTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

// Morphing and texture-frame animators: vertex positions, texture
// coordinates and texture offsets at chosen times (computed by hand), loops,
// direction, overrides and the play rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animator.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "model_controller.h"
#include "stderr_capture.h"
#include "support_device.h"
#include "support_models.h"
#include "vertex_buffer.h"

using namespace model_test;

namespace {

// blob: three vertices loaded at (9, 9, 9), key times 0, 1, 2.  Key k puts
// vertex v at (v, k, 10k + v) with texture coordinates (0.1k, v).
sSourceModel Blob()
{
    sSourceModel m;
    m.name = "blob";
    m.layout.normal = true;  // the texture coordinates do not start the vertex
    m.layout.texcoord_sets = 1;
    for (int v = 0; v < 3; ++v) {
        sSourceVertex vertex;
        // The loaded position and texture coordinates match none of the keys, so a vertex the
        // animator has not written is easy to tell from one it has.
        vertex.position = cVector3d(9, 9, 9);
        vertex.uv[0] = cVector2d(7, 7);
        m.vertices.push_back(vertex);
    }
    sSourceMaterial mat;
    mat.triangles = {0, 1, 2};
    m.materials.push_back(mat);
    m.key_times = {0.f, 1.f, 2.f};
    sSourceMorphChannel positions;
    positions.element = MORPH_ELEMENT_POSITION;
    sSourceMorphChannel uv;
    uv.element = MORPH_ELEMENT_TEXCOORD1;
    for (int k = 0; k < 3; ++k) {
        std::vector<float> p, t;
        for (int v = 0; v < 3; ++v) {
            // One key is a flat list over the vertices, three floats each for positions and two
            // for texture coordinates. Key 1 holds (0, 1, 10), (1, 1, 11), (2, 1, 12).
            p.insert(p.end(), {float(v), float(k), float(10 * k + v)});
            t.insert(t.end(), {0.1f * k, float(v)});
        }
        positions.keys.push_back(p);
        uv.keys.push_back(t);
    }
    m.morph_channels = {positions, uv};
    // Each set gives a name, its start and end on the key-time axis, its playing length and its
    // flags. "wave" spreads key times 0..2 over a length of 4, so playing time 1 falls on key time
    // 0.5.
    m.animation_sets = {
        {"wave", 0.f, 2.f, 4.f, ANIMATION_SET_LOOPED},
        {"once", 0.f, 2.f, 2.f, 0},
        {"snap", 0.f, 2.f, 2.f, ANIMATION_SET_LOOPED | ANIMATION_SET_STEPPED},
        {"late", 5.f, 6.f, 1.f, ANIMATION_SET_LOOPED},
        {"still", 0.f, 2.f, 0.f, 0},
        {"part", 0.5f, 1.5f, 1.f, 0},
        {"past", 0.f, 4.f, 1.f, 0},  // runs on past the last key time
    };
    return m;
}

// flick: blob's first two keys, with key times 0 and 1e-30, and a stepped
// animation over 0..1.
sSourceModel Flick()
{
    sSourceModel m = Blob();
    m.name = "flick";
    // With keys this close, playing time 0.5 is far past both of them, and dividing by their gap
    // would give a huge number. Both animations are expected to show key 1 there.
    m.key_times = {0.f, 1e-30f};
    // Drops the third key of both channels, so that the number of keys matches the two key times.
    for (sSourceMorphChannel& channel : m.morph_channels)
        channel.keys.resize(2);
    m.animation_sets = {{"tiny", 0.f, 1.f, 1.f, ANIMATION_SET_LOOPED | ANIMATION_SET_STEPPED},
                        {"smooth", 0.f, 1.f, 1.f, ANIMATION_SET_LOOPED}};
    return m;
}

// sparks: a grid of 4 columns and 16 frames of a quarter texture each.
sSourceModel Sparks()
{
    sSourceModel m = QuadModel("sparks", 0, 0, 1, 1, 0.5f, {"white"});
    m.has_frame_grid = true;
    // Cell width, cell height, frame count and columns: 16 frames in 4 columns make 4 rows, which
    // fill the texture exactly.
    m.frame_grid = {0.25f, 0.25f, 16, 4};
    m.animation_sets = {
        {"shine", 0.f, 15.f, 1.6f, ANIMATION_SET_LOOPED},
        {"over", 0.f, 20.f, 2.f, 0},  // runs past the grid's last frame
        {"zero", 3.f, 9.f, 0.f, 0},
    };
    return m;
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and skips the test body, but TearDown still runs; resetting
        // the empty pointer does no harm.
        ASSERT_TRUE(device.Open(16, 16, GlApi::Gles2)) << device.LastError();
        resources = std::make_unique<cTestModelResources>();
        resources->AddTexture("white", 255, 255, 255);
        sGSceneSource s;
        s.models = {Blob(), Sparks(), Flick()};
        ASSERT_TRUE(resources->AddScene("anim", s));
    }
    // The resources go while the device is still open. The member order below gives the same order
    // of destruction, since the device is declared first and so destroyed last.
    void TearDown() override { resources.reset(); }

    cTestDevice device;
    std::unique_ptr<cTestModelResources> resources;
};

// Steps applied after play.
struct Step {
    // The value is ignored for 'b' and 'r'.
    char op;  // 'u' update(value), 's' set_time(value), 'b' backward, 'r' resume
    float value;
};

void Apply(cAnimator& a, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        switch (s.op) {
        case 'u': a.update(s.value); break;
        case 's': a.set_time(s.value); break;
        case 'b': a.set_forward(false); break;
        case 'r': a.resume(0); break;
        default: break;
        }
    }
}

}  // namespace

TEST_F(AnimatorTest, MorphBlendsKeysAtChosenTimes)
{
    struct Case {
        const char* name;
        const char* set;
        std::vector<Step> steps;
        bool playing;
        float keys;  // the blended key position k (vertex 1 at (1, k, 10k + 1)); < 0: as loaded
    };
    // The expected key position is start + time / length * (end - start). For "wave", time 3 gives
    // 3 / 4 * 2 = 1.5; going back 1 from the start wraps to time 3 and gives the same. "part"
    // covers key times 0.5..1.5: at time 0.25 it is at 0.75, before key 1, and holds that key,
    // while at 0.75 it is at 1.25 and blends towards key 2. "past" is at 3.6 by time 0.9 and holds
    // the last key.
    const Case cases[] = {
        {"a quarter through", "wave", {{'u', 1.f}}, true, 0.5f},
        {"three quarters", "wave", {{'u', 3.f}}, true, 1.5f},
        {"looped past the end", "wave", {{'u', 1.f}, {'u', 4.f}}, true, 0.5f},
        {"set_time wraps a loop", "wave", {{'s', 6.f}}, true, 1.f},
        {"backward from the start wraps to the end", "wave", {{'b', 0}, {'u', 1.f}}, true, 1.5f},
        {"unlooped, between keys", "once", {{'u', 1.5f}}, true, 1.5f},
        {"unlooped, stops at its end", "once", {{'u', 1.5f}, {'u', 1.f}}, false, 2.f},
        {"stepped, before half way", "snap", {{'u', 0.4f}}, true, 0.f},
        {"stepped, after half way", "snap", {{'u', 0.6f}}, true, 1.f},
        {"length 0 keeps the first key", "still", {{'u', 0.5f}}, false, 0.f},
        {"window starts at the first key after the start", "part", {{'u', 0.25f}}, true, 1.f},
        {"window blends towards its last key", "part", {{'u', 0.25f}, {'u', 0.5f}}, true, 1.25f},
        {"starts after the last key: never plays", "late", {{'r', 0}, {'u', 1.f}}, false, -1.f},
        {"past the last key time the last key holds", "past", {{'u', 0.9f}}, true, 2.f},
        {"flick: keys 1e-30 apart, stepped", "tiny", {{'u', 0.5f}}, true, 1.f},
        {"flick: keys 1e-30 apart, blended", "smooth", {{'u', 0.5f}}, true, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sets "tiny" and "smooth" exist in flick alone; the other names belong to blob.
        cModelControllerBase blob(std::string(c.set) == "tiny" || std::string(c.set) == "smooth" ? "anim.flick"
                                                                                                  : "anim.blob");
        cMorphingAnimator* a = dynamic_cast<cMorphingAnimator*>(blob.animator());
        ASSERT_NE(a, nullptr);
        a->play(0, sPlayInfo(c.set));
        Apply(*a, c.steps);
        EXPECT_EQ(a->is_playing(), c.playing);
        a->get_effect_data(nullptr);

        const void* v = blob.lockVB(LOCK_READONLY);
        ASSERT_NE(v, nullptr);
        const unsigned stride = blob.private_vb()->stride();
        // PositionAt takes no offset, so the check of the normals below moves the base pointer on
        // by the 12 bytes of the position instead.
        const unsigned uvOffset = 24;  // after position and normal
        for (unsigned i = 0; i < 3; ++i) {
            // A negative k stands for vertices never written, which must still hold the loaded (9,
            // 9, 9) and (7, 7). Otherwise the keys are linear in k, so one number gives the
            // blended result for positions and texture coordinates alike.
            const float k = c.keys;
            const cVector3d expected = k < 0 ? cVector3d(9, 9, 9) : cVector3d(float(i), k, 10 * k + float(i));
            const cVector2d expectedUv = k < 0 ? cVector2d(7, 7) : cVector2d(0.1f * k, float(i));
            EXPECT_TRUE(Near(PositionAt(v, stride, i), expected, 1e-4f))
                << "vertex " << i << " at " << Text(PositionAt(v, stride, i)) << ", want " << Text(expected);
            const cVector2d uv = Vec2At(v, stride, i, uvOffset);
            EXPECT_NEAR(uv.x, expectedUv.x, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(uv.y, expectedUv.y, 1e-5f) << "vertex " << i;
            // The normals in between are no channel: untouched.
            EXPECT_TRUE(Near(PositionAt(static_cast<const uint8_t*>(v) + 12, stride, i), cVector3d()));
        }
        blob.unlockVB();
    }
}

TEST_F(AnimatorTest, MorphPlayRulesAndOverrides)
{
    cModelControllerBase blob("anim.blob");
    cAnimator* a = blob.animator();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->is_clone_vb());
    EXPECT_FALSE(a->is_texture_animated());

    // Playing the looped animation already playing does not restart it.
    a->play(0, sPlayInfo("wave"));
    a->update(1.f);
    a->play(0, sPlayInfo("wave"));
    EXPECT_FLOAT_EQ(a->time(), 1.f);
    // An unlooped one restarts.
    a->play(0, sPlayInfo("once"));
    a->update(0.5f);
    a->play(0, sPlayInfo("once"));
    EXPECT_FLOAT_EQ(a->time(), 0.f);
    // A loop override for the current name applies at once...
    EXPECT_FALSE(a->is_looped());
    a->set_loop("once", true);
    EXPECT_TRUE(a->is_looped());
    // Time was 0 after the restart, so 2.5 in a length of 2 wraps to 0.5 and goes on playing.
    // Without the loop override it would have stopped at 2.
    a->update(2.5f);
    EXPECT_TRUE(a->is_playing());
    EXPECT_FLOAT_EQ(a->time(), 0.5f);
    // ...a length override at the next play of that name (a looped
    // animation that is playing would not restart: stop it first).
    a->set_animation_speed("once", 8.f);
    EXPECT_FLOAT_EQ(a->length(), 2.f);
    // "once" loops by now and is still playing, so this play leaves it alone and the length
    // override is not picked up yet.
    a->play(0, sPlayInfo("once"));
    EXPECT_FLOAT_EQ(a->length(), 2.f);
    a->stop(0);
    a->play(0, sPlayInfo("once"));
    EXPECT_FLOAT_EQ(a->length(), 8.f);
    EXPECT_TRUE(a->is_looped());  // the override stays

    // Stop and resume; a name the model lacks changes nothing.
    a->stop(0);
    EXPECT_FALSE(a->is_playing());
    a->resume(0);
    EXPECT_TRUE(a->is_playing());
    a->play(0, sPlayInfo("nothing"));
    EXPECT_EQ(a->name(), "once");
    EXPECT_TRUE(a->is_playing());

    // A clone starts afresh.
    std::unique_ptr<cAnimator> clone(a->clone(&blob));
    EXPECT_FALSE(clone->is_playing());
    EXPECT_EQ(clone->name(), "");
}

TEST_F(AnimatorTest, TextureFramesStepThroughTheGrid)
{
    struct Case {
        const char* name;
        const char* set;
        std::vector<Step> steps;
        bool playing;
        int frame;
        float u, v;
    };
    // The offset is (frame % 4 * 0.25, frame / 4 * 0.25), with frame / 4 rounded down. The frames
    // fit rounding start + time / length * (end - start) to the nearest: for "shine", 0.5 / 1.6 *
    // 15 = 4.69 gives 5, and going back 0.4 wraps to time 1.2, where 11.25 gives 11. "over"
    // reaches 18 at time 1.8 and is held at 15, the last frame of the grid.
    const Case cases[] = {
        {"frame 5 is column 1, row 1", "shine", {{'u', 0.5f}}, true, 5, 0.25f, 0.25f},
        {"the end shows the last frame", "shine", {{'u', 1.6f}}, true, 15, 0.75f, 0.75f},
        {"looped past the end", "shine", {{'u', 2.0f}}, true, 4, 0.f, 0.25f},
        {"set_time", "shine", {{'s', 0.8f}}, true, 8, 0.f, 0.5f},
        {"backward from the start wraps", "shine", {{'b', 0}, {'u', 0.4f}}, true, 11, 0.75f, 0.5f},
        {"frames past the grid show its last", "over", {{'u', 1.8f}}, true, 15, 0.75f, 0.75f},
        {"unlooped, stops at its end", "over", {{'u', 3.f}}, false, 15, 0.75f, 0.75f},
        {"set_time past the grid", "over", {{'s', 5.f}}, true, 15, 0.75f, 0.75f},
        {"length 0 keeps the start frame", "zero", {{'u', 1.f}}, false, 3, 0.75f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cModelControllerBase sparks("anim.sparks");
        cTextureAnimator* a = dynamic_cast<cTextureAnimator*>(sparks.animator());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(sparks.private_vb(), nullptr);  // the texture animator writes no vertices
        a->play(0, sPlayInfo(c.set));
        Apply(*a, c.steps);
        EXPECT_EQ(a->is_playing(), c.playing);
        EXPECT_EQ(a->frame(), c.frame);
        // The frame shows up as the texture offset of the controller's own material, so there is
        // no vertex buffer to lock as in the morph test.
        const cVector2d offset = sparks.materials()[0].get_offset();
        EXPECT_FLOAT_EQ(offset.x, c.u);
        EXPECT_FLOAT_EQ(offset.y, c.v);
    }
}

TEST_F(AnimatorTest, TexturePlayRestartsAndTakesOverridesAtTheNextPlay)
{
    cModelControllerBase sparks("anim.sparks");
    cAnimator* a = sparks.animator();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->is_texture_animated());
    a->play(0, sPlayInfo("shine"));
    a->update(0.5f);
    a->play(0, sPlayInfo("shine"));  // restarts, looped or not
    EXPECT_FLOAT_EQ(a->time(), 0.f);
    EXPECT_EQ(sparks.materials()[0].get_offset(), cVector2d(0.f, 0.f));

    a->set_loop("shine", false);
    // The morphing animator differs here: there a loop override for the current name takes effect
    // at once.
    EXPECT_TRUE(a->is_looped());  // not before the next play
    a->set_animation_speed("shine", 3.2f);
    EXPECT_FLOAT_EQ(a->length(), 1.6f);
    a->play(0, sPlayInfo("shine"));
    EXPECT_FALSE(a->is_looped());
    EXPECT_FLOAT_EQ(a->length(), 3.2f);
    a->update(1.f);  // f = 1 / 3.2: frame 5
    EXPECT_EQ(sparks.materials()[0].get_offset(), cVector2d(0.25f, 0.25f));
    // The time would be 11, well past the length of 3.2, and the loop override now holds, so the
    // animation stops instead of wrapping.
    a->update(10.f);
    EXPECT_FALSE(a->is_playing());
    a->resume(0);
    EXPECT_TRUE(a->is_playing());
}

TEST_F(AnimatorTest, AGridWithoutColumnsIsRefused)
{
    sGSceneSource s;
    s.models = {Sparks()};
    sGSceneImage image;
    ASSERT_TRUE(BuildGSceneImage(s, image));
    ASSERT_EQ(image.tables.frame_grids.size(), 1u);
    // The zero goes in between building and serializing, so it reaches the file and it is the
    // loader that has to refuse it. The size check above keeps the index valid.
    image.tables.frame_grids[0].columns = 0;
    std::vector<uint8_t> bytes;
    SerializeGSceneImage(image, bytes);
    ASSERT_TRUE(resources->AddSceneBytes("nocolumns", bytes));
    // Registering does not load the scene; the controller's reference does. The capture therefore
    // has to start before the controller is made, or the message would be missed.
    StderrCapture capture;
    cModelControllerBase sparks("nocolumns.sparks");
    EXPECT_NE(capture.Text().find("texture-frame grid 0: 0 columns"), std::string::npos);
    EXPECT_EQ(sparks.model(), nullptr);
    EXPECT_EQ(sparks.animator(), nullptr);
}

TEST_F(AnimatorTest, KeyTimesThatAreNoNumbersOrRunBackwardsAreRefused)
{
    const float nan = std::nanf("");
    // The text logged is part of what is tested. Infinity is reported with the same words as NaN,
    // and in the last case key 2 at time 1 follows key 1 at time 2.
    const struct {
        const char* name;
        std::vector<float> times;
        const char* logged;
    } cases[] = {
        {"not a number", {0.f, nan, 2.f}, "key time 1 is not a number"},
        {"infinite", {0.f, 1.f, INFINITY}, "key time 2 is not a number"},
        {"backwards", {0.f, 2.f, 1.f}, "model 0: key time 2 (1) comes before the one ahead of it (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sGSceneSource s;
        s.models = {Blob()};
        sGSceneImage image;
        ASSERT_TRUE(BuildGSceneImage(s, image));
        // Blob is the scene's one model, so the table holds just its three key times. Equal sizes
        // mean that swapping in the bad times changes values and not counts.
        ASSERT_EQ(image.tables.key_times.size(), c.times.size());
        image.tables.key_times = c.times;
        std::vector<uint8_t> bytes;
        SerializeGSceneImage(image, bytes);
        // The loop variable is a reference into the array, so the pointer difference is the case's
        // index: times_0, times_1, times_2. Scenes stay registered until TearDown, so each case
        // needs a name of its own.
        const std::string name = std::string("times_") + std::to_string(&c - cases);
        ASSERT_TRUE(resources->AddSceneBytes(name, bytes));
        StderrCapture capture;
        cModelControllerBase blob(name + ".blob");
        EXPECT_NE(capture.Text().find(c.logged), std::string::npos) << capture.Text();
        EXPECT_EQ(blob.model(), nullptr);
    }
}

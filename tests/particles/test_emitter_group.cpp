// Emitter groups: playing, looping and stopping their emitters together,
// and drawing every particle in one call, sorted within each emitter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "emitter.h"
#include "emitter_data.h"
#include "emitter_group.h"
#include "graphics.h"
#include "support_frames.h"
#include "support_particles.h"

namespace {

// An emitter description of length `length` (an angle track) that emits
// `rate` particles a second living `life` seconds.
void Describe(cEmitterData& e, float length, float rate, float life)
{
    AddTrack<0, TRACK_ANGLE>(e, false, {0.f, 0.f}, {0.f, length});
    AddTrack<0, TRACK_EMIT>(e, false, {rate}, {0.f});
    AddTrack<0, TRACK_LIFE_TIME>(e, false, {life}, {0.f});
    e.Reset();
}

class EmitterGroupTest : public ParticleFrameTest {
protected:
    void SetUp() override
    {
        ParticleFrameTest::SetUp();
        m_camera->ApplyCamera();
    }
    // Emitter descriptions made in code.
    cEmitterData* Add(float length, float rate, float life)
    {
        data.m_emitters.push_back(new cEmitterData());
        Describe(*data.m_emitters.back(), length, rate, life);
        return data.m_emitters.back();
    }
    cEmitterGroupData data;
};

TEST_P(EmitterGroupTest, ANonLoopingGroupStopsOnceItsEmittersAreOverAndEmpty)
{
    Add(1.f, 10.f, 0.6f);
    Add(3.f, 10.f, 0.6f);
    cEmitterGroup group(&data);
    ASSERT_EQ(group.m_emitters.size(), 2u);
    EXPECT_EQ(group.m_length, 3.f);
    group.m_playing = true;
    int updates = 0;
    while (group.m_playing && updates < 100) {
        EXPECT_GT(group.m_emitters[1]->m_time + 0.25f, 0.f);
        group.Update(0.25f, sColor(1, 1, 1, 1));
        ++updates;
        if (group.m_playing) {
            EXPECT_TRUE(group.m_active);
        }
    }
    // Time 3 (update 12) ends the second emitter; the particles it emitted
    // at 2.75 (life 0.6) are gone in the next update.
    EXPECT_EQ(updates, 13);
    EXPECT_FALSE(group.m_active);
    EXPECT_EQ(group.m_count, 0u);
    for (const cEmitter* e : group.m_emitters)
        EXPECT_EQ(e->m_time, 0.f);

    // Not playing: nothing moves.
    group.m_emitters[0]->m_particles.assign(1, sPart());
    group.m_emitters[0]->m_particles[0].Init(cVector3d(), 5.f);
    group.Update(0.25f, sColor(1, 1, 1, 1));
    EXPECT_EQ(group.m_emitters[0]->m_particles[0].m_age, 0.f);
}

TEST_P(EmitterGroupTest, LoopingSpeedAndTheCamera)
{
    Add(0.f, 0.f, 1.f);
    Add(0.f, 0.f, 1.f);
    cEmitterGroup group(&data);
    group.m_loop = true;
    group.m_playing = true;
    for (int i = 0; i < 3; ++i) {
        group.Update(0.1f, sColor(1, 1, 1, 1));
        for (const cEmitter* e : group.m_emitters)
            EXPECT_EQ(e->m_time, 0.f) << "all emitters start over together";
        EXPECT_TRUE(group.m_playing);
    }

    cEmitterGroupData longer;
    longer.m_emitters.push_back(new cEmitterData());
    Describe(*longer.m_emitters.back(), 10.f, 0.f, 1.f);
    cEmitterGroup fast(&longer);
    fast.m_playing = true;
    fast.m_speed = 2.f;
    fast.Update(0.25f, sColor(1, 1, 1, 1));
    EXPECT_EQ(fast.m_emitters[0]->m_time, 0.5f);
    EXPECT_EQ(fast.m_length, 10.f);

    m_g->SetCurrentCamera(nullptr);
    fast.Update(0.25f, sColor(1, 1, 1, 1));
    EXPECT_EQ(fast.m_emitters[0]->m_time, 0.5f) << "no camera, no update";
}

TEST_P(EmitterGroupTest, SetDataKeepsTheEmittersItStillHas)
{
    Add(1.f, 0.f, 1.f);
    Add(2.f, 0.f, 1.f);
    Add(3.f, 0.f, 1.f);
    cEmitterGroup group(&data);
    cEmitter* first = group.m_emitters[0];
    first->m_particles.assign(4, sPart());
    first->m_time = 0.5f;

    cEmitterGroupData one;
    one.m_emitters.push_back(new cEmitterData());
    Describe(*one.m_emitters.back(), 5.f, 0.f, 1.f);
    group.SetData(&one);
    ASSERT_EQ(group.m_emitters.size(), 1u);
    EXPECT_EQ(group.m_emitters[0], first);
    EXPECT_EQ(first->m_particles.size(), 4u);
    EXPECT_EQ(first->m_time, 0.5f);
    EXPECT_EQ(first->m_data, one.m_emitters[0]);
    EXPECT_EQ(group.m_length, 5.f);
}

// Draws particles placed by hand: each one a quad of `size` at (x, y, z)
// with a colour, in emitter `emitter` of the group.
void Place(cEmitterGroup& group, size_t emitter, float x, float y, float z, float size, const sColor& colour)
{
    cEmitter& e = *group.m_emitters[emitter];
    sPart own = e.m_own;
    own.m_scale = 0.f;
    own.m_mass = 0.f;
    own.m_color = sColor(1, 1, 1, 1);
    e.m_particles.emplace_back();
    sPart& p = e.m_particles.back();
    p.Init(cVector3d(x, y, z), 10.f);
    p.m_scale = size;
    p.m_color = colour;
    p.Update(own, sCameraMatrix(cMatrix4x4()), 0.f);
}

TEST_P(EmitterGroupTest, EmittersDrawInOrderEachSortedByDepth)
{
    cEmitterGroupData two;
    two.m_emitters.push_back(new cEmitterData());
    two.m_emitters.push_back(new cEmitterData());
    cEmitterGroup group(&two);  // no texture: vertex colours only
    const sColor red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    // Left: emitter 0 red far, emitter 1 blue near; the second emitter is
    // drawn over the first whatever the depths.
    Place(group, 0, 50, 50, 500, 40, red);
    Place(group, 1, 50, 50, 10, 20, blue);
    // Right: within emitter 0, the particle of larger depth is drawn last.
    Place(group, 0, 150, 50, 300, 20, white);
    Place(group, 0, 150, 50, 20, 40, green);
    BeginFrame();
    group.Render();
    const sViewImage frame = EndFrame(FrameName("order"));
    struct Probe {
        const char* what;
        float x, y;
        sRGBA expected;
    } probes[] = {
        {"second emitter over the first", 50, 50, {0, 0, 255, 255}},
        {"first emitter's particle around it", 35, 50, {255, 0, 0, 255}},
        {"deeper particle drawn later", 150, 50, {255, 255, 255, 255}},
        {"nearer particle under it", 135, 50, {0, 255, 0, 255}},
        {"background", 100, 50, {0, 0, 0, 255}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(PixelNear(frame, int(p.x), kFrameHeight - 1 - int(p.y), p.expected, 3))
            << p.what << ": " << PixelText(frame, int(p.x), kFrameHeight - 1 - int(p.y));
}

TEST_P(EmitterGroupTest, TwentyThousandParticlesDrawInOneGroup)
{
    cEmitterGroupData one;
    one.m_emitters.push_back(new cEmitterData());
    cEmitterGroup group(&one);
    // One particle per pixel: the first 16384 red, the rest green.
    const int total = kFrameWidth * kFrameHeight;
    for (int i = 0; i < total; ++i)
        Place(group, 0, float(i % kFrameWidth) + 0.5f, float(i / kFrameWidth) + 0.5f, 10.f, 1.f,
              i < 16384 ? sColor(1, 0, 0, 1) : sColor(0, 1, 0, 1));
    BeginFrame();
    group.Render();
    const sViewImage frame = EndFrame(FrameName("twenty_thousand"));
    int wrong = 0;
    for (int i = 0; i < total && wrong < 5; ++i) {
        const float x = float(i % kFrameWidth), y = float(i / kFrameWidth);
        const sRGBA expected = i < 16384 ? sRGBA{255, 0, 0, 255} : sRGBA{0, 255, 0, 255};
        const sRGBA got = At(frame, x, y);
        if (got.r != expected.r || got.g != expected.g || got.b != expected.b) {
            ++wrong;
            ADD_FAILURE() << "particle " << i << " at (" << x << ", " << y << "): "
                          << PixelText(frame, int(x), kFrameHeight - 1 - int(y));
        }
    }
}

// A damaged emission rate stops at kMaxLiveParticles for the whole group:
// its emitters share the limit, and particles that die in the frame they
// were born in still count for that frame.  Each emitter had the limit to
// itself, so a 3 KB file of a hundred runaway emitters made ten million
// particles a frame and kept room for all of them.
TEST_P(EmitterGroupTest, RunawayEmittersShareTheGroupsParticleLimit)
{
    const struct {
        const char* what;
        float life;
        size_t live;  // particles after each frame
    } cases[] = {
        {"particles that live on", 5.f, kMaxLiveParticles},
        {"particles that die at once", 0.05f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cEmitterGroupData runaway;
        for (int i = 0; i < 4; ++i) {
            runaway.m_emitters.push_back(new cEmitterData());
            Describe(*runaway.m_emitters.back(), 10.f, 1e9f, c.life);
        }
        cEmitterGroup group(&runaway);
        group.m_playing = true;
        group.Update(0.1f, sColor(1, 1, 1, 1));  // the tracks fill the accumulators
        for (int frame = 1; frame <= 3; ++frame) {
            group.Update(0.1f, sColor(1, 1, 1, 1));
            size_t born = 0, room = 0;
            for (const cEmitter* e : group.m_emitters) {
                born += e->m_born;
                room += e->m_particles.capacity();
            }
            EXPECT_EQ(group.m_count, c.live) << "frame " << frame;
            EXPECT_LE(born, kMaxLiveParticles) << "frame " << frame;
            EXPECT_LE(room, c.live + 4 * 4096) << "frame " << frame;
        }
    }
}

// A group described in the particle writer's text: red sparks rising from a
// line, blue ones falling from a point, on a soft round texture.
const char* const kSparks = R"(
emitter_group sparks
texture spark
loop
emitter
track emitter emit curve
key 0 120
track emitter bounding_box curve
key 0 40 0 0
track emitter velocity range
key 0 -10 30 0 10 60 0
track emitter scale curve
key 0 14
track emitter life_time curve
key 0 1.5
track particle color particle_curve
key 0 1 0.1 0.1 1
key 1 1 0.6 0.1 0
emitter
track emitter emit curve
key 0 60
track emitter position curve
key 0 0 40 -5
track particle velocity particle_random
key 0 -40 -40 0 40 -10 0
track particle scale particle_curve
key 0 10
key 1 2
track emitter life_time curve
key 0 1
track particle color particle_curve
key 0 0.2 0.4 1 1
key 1 0.2 0.4 1 0.2
)";

TEST_P(EmitterGroupTest, AnEffectFromAFileLooksRight)
{
    m_resources->AddTexture("spark", 16, 16, DotTexels(16, false));
    cMemoryStream bytes = StreamOf(CompileText(kSparks));
    cEmitterGroupData sparks;
    ASSERT_TRUE(sparks.Load(&bytes));
    ASSERT_TRUE(sparks.m_texture);
    cEmitterGroup group(&sparks);
    group.m_loop = sparks.m_loop;
    group.m_playing = true;
    group.m_position = cVector3d(100, 30, 50);
    std::srand(2024);
    for (int i = 0; i < 60; ++i)
        group.Update(1.f / 60.f, sColor(1, 1, 1, 1));
    EXPECT_GT(group.m_count, 100u);
    BeginFrame();
    group.Render();
    const sViewImage frame = EndFrame(FrameName("sparks"));

    // Red sparks stay red and blue ones blue; the corners stay dark.
    int reddish = 0, bluish = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const sRGBA c = PixelAt(frame, x, y);
            if (c.r > 100 && c.b < 60)
                ++reddish;
            if (c.b > 100 && c.r < 80)
                ++bluish;
        }
    EXPECT_GT(reddish, 200);
    EXPECT_GT(bluish, 100);
    EXPECT_TRUE(PixelNear(frame, 0, 0, {0, 0, 0, 255}, 3)) << PixelText(frame, 0, 0);
    EXPECT_TRUE(PixelNear(frame, kFrameWidth - 1, kFrameHeight - 1, {0, 0, 0, 255}, 3));
}

INSTANTIATE_TEST_SUITE_P(Api, EmitterGroupTest, ::testing::ValuesIn(AllGlApis()), ApiParamName);

}  // namespace

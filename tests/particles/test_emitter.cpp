// Emitters and their particles: the clock, emission from the accumulator,
// the emission box and alternatives under a seeded generator, the life time
// new particles get, and each particle's quad.
#include <gtest/gtest.h>

#include <cstdlib>

#include "emitter.h"
#include "emitter_data.h"
#include "support_particles.h"

namespace {

class EmitterTest : public ::testing::Test {
protected:
    // One update at the origin under the front camera.
    uint32_t Frame(cEmitter& e, float dt, bool loop)
    {
        uint32_t count = 0;
        e.Update(cVector3d(), FrontCamera(), dt, count, loop, sColor(1, 1, 1, 1));
        return count;
    }
    cEmitterData data;
};

TEST_F(EmitterTest, TheAccumulatorEmitsWholeParticles)
{
    cEmitter e(&data);
    struct Case {
        float accumulator;
        size_t emitted;
        float left;
    } cases[] = {{2.7f, 2, 0.7f}, {0.99f, 0, 0.99f}, {1.f, 1, 0.f}, {-3.f, 0, -3.f}};
    for (const Case& c : cases) {
        e.m_particles.clear();
        e.m_emit_accumulator = c.accumulator;
        e.Emit(cVector3d());
        EXPECT_EQ(e.m_particles.size(), c.emitted) << c.accumulator;
        EXPECT_NEAR(e.m_emit_accumulator, c.left, 1e-6f) << c.accumulator;
    }
    // Every emitted particle takes two numbers of the part counter and
    // keeps the second; constructing an emitter sets the counter to 0.
    cEmitter fresh(&data);
    EXPECT_EQ(sPart::PART_NUMBER, 0u);
    fresh.m_emit_accumulator = 2.f;
    fresh.Emit(cVector3d());
    ASSERT_EQ(fresh.m_particles.size(), 2u);
    EXPECT_EQ(fresh.m_particles[0].m_random_offset, 2);
    EXPECT_EQ(fresh.m_particles[1].m_random_offset, 3);
    EXPECT_EQ(sPart::PART_NUMBER, 4u);
}

TEST_F(EmitterTest, ClockAndDefaultEmissionWithAndWithoutLoop)
{
    // Length 2 from an angle track; particles live long enough to count.
    AddTrack<0, TRACK_ANGLE>(data, false, {0.f, 0.f}, {0.f, 2.f});
    data.Reset();
    struct Step {
        float time, delta;
        size_t particles;
    };
    const Step once[] = {{0.5f, 0.5f, 0}, {1.f, 0.5f, 50}, {1.5f, 0.5f, 100}, {2.f, 0.5f, 100}, {2.5f, 0.5f, 100}};
    const Step looped[] = {{0.5f, 0.5f, 0}, {1.f, 0.5f, 50}, {1.5f, 0.5f, 100}, {0.f, 0.f, 150}, {0.5f, 0.5f, 150}};
    for (bool loop : {false, true}) {
        cEmitter e(&data);
        EXPECT_EQ(e.m_length, 2.f);
        e.m_own.m_life_time = 100.f;  // no life-time track: it stays
        for (const Step& s : loop ? looped : once) {
            Frame(e, 0.5f, loop);
            EXPECT_FLOAT_EQ(e.m_time, s.time) << "loop " << loop;
            EXPECT_FLOAT_EQ(e.m_frame_delta, s.delta) << "loop " << loop;
            EXPECT_EQ(e.m_particles.size(), s.particles) << "loop " << loop << " at " << s.time;
        }
    }
    // The default rate at 60 frames a second: 1.6667 a frame.
    cEmitterData none;
    cEmitter e(&none);
    e.m_length = 10.f;
    Frame(e, 1.f / 60.f, true);
    EXPECT_NEAR(e.m_emit_accumulator, 1.6667f, 1e-4f);
    // Length 0 with loop: every update sets time and delta to dt.
    cEmitter zero(&none);
    for (float dt : {0.1f, 0.3f}) {
        Frame(zero, dt, true);
        EXPECT_EQ(zero.m_time, dt);
        EXPECT_EQ(zero.m_frame_delta, dt);
    }
}

TEST_F(EmitterTest, BoxAndAlternativesDrawInTheirOrder)
{
    for (int i = 0; i < 3; ++i)
        AddTrack<6, TRACK_SCALE>(data, true, {1.f}, {0.f}, true);
    data.Reset();
    cEmitter e(&data);
    e.m_box_flag = 1;
    e.m_box_half_size = cVector3d(2, 0, 1);
    e.m_emit_accumulator = 3.f;
    std::srand(42);
    struct Expected {
        float x, z;
        unsigned selector;
    } expected[3];
    for (Expected& x : expected) {
        x.x = 8.f + math_lib::frand() * 4.f;   // axis x
        x.z = -1.f + math_lib::frand() * 2.f;  // axis y draws nothing
        x.selector = math_lib::rand() % 3;     // parameter 7 only
    }
    std::srand(42);
    e.Emit(cVector3d(10, 10, 0));
    ASSERT_EQ(e.m_particles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const sPart& p = e.m_particles[i];
        EXPECT_FLOAT_EQ(p.m_origin.x, expected[i].x) << i;
        EXPECT_EQ(p.m_origin.y, 10.f) << i;
        EXPECT_FLOAT_EQ(p.m_origin.z, expected[i].z) << i;
        EXPECT_GE(p.m_origin.x, 8.f);
        EXPECT_LT(p.m_origin.x, 12.f);
        for (int q = 0; q < TRACK_PARAMETER_COUNT; ++q)
            EXPECT_EQ(p.m_selectors[q], q == TRACK_SCALE ? expected[i].selector : 255u) << i << " " << q;
    }
}

TEST_F(EmitterTest, NewParticlesTakeTheLifeTimeTheTracksSet)
{
    // A life-time curve from 1 s at time 0 to 3 s at time 1; 60 particles
    // a second.
    AddTrack<0, TRACK_LIFE_TIME>(data, false, {1.f, 3.f}, {0.f, 1.f});
    AddTrack<0, TRACK_EMIT>(data, false, {60.f, 60.f}, {0.f, 2.f});
    data.Reset();
    cEmitter e(&data);
    e.m_emit_accumulator = 2.f;  // born in the first update, before any track ran
    Frame(e, 0.25f, false);
    ASSERT_EQ(e.m_particles.size(), 2u);
    EXPECT_EQ(e.m_particles[0].m_life_time, 3.f) << "the own record's life time at construction";
    EXPECT_FLOAT_EQ(e.m_own.m_life_time, 1.5f) << "the track's value stays after the update";
    // Later births take the value of the frame before theirs.
    const float lifeOfPreviousFrame[] = {1.5f, 2.f, 2.5f};
    for (float life : lifeOfPreviousFrame) {
        const size_t before = e.m_particles.size();
        Frame(e, 0.25f, false);
        ASSERT_GT(e.m_particles.size(), before);
        EXPECT_FLOAT_EQ(e.m_particles.back().m_life_time, life);
    }
}

TEST_F(EmitterTest, ParticlesLiveTheirLifeTimeAndAreUpdatedOncePerFrame)
{
    AddTrack<0, TRACK_EMIT>(data, false, {0.f, 0.f}, {0.f, 10.f});
    data.Reset();
    cEmitter e(&data);
    e.m_own.m_life_time = 1.f;
    e.m_emit_accumulator = 1.f;
    const uint32_t counts[] = {1, 1, 1, 0};
    for (uint32_t expected : counts)
        EXPECT_EQ(Frame(e, 0.25f, false), expected);

    // The last particle moves into a dead one's place and is still updated
    // in that frame.
    e.m_particles.assign(3, sPart());
    const float lives[] = {5.f, 0.1f, 5.f};
    for (int i = 0; i < 3; ++i)
        e.m_particles[i].Init(cVector3d(float(i), 0, 0), lives[i]);
    Frame(e, 0.25f, false);
    ASSERT_EQ(e.m_particles.size(), 2u);
    EXPECT_EQ(e.m_particles[1].m_origin.x, 2.f);
    for (const sPart& p : e.m_particles)
        EXPECT_EQ(p.m_age, 0.25f);
}

TEST_F(EmitterTest, QuadsSizeAndColourFromTheOwnRecordAndTheParticle)
{
    cEmitter e(&data);  // defaults: scale 100, mass 1
    sPart p;
    p.Init(cVector3d(1, 2, 5), 10.f);
    p.Update(e.m_own, FrontCamera(), 0.f);
    EXPECT_EQ(p.m_vertices[0].x, 1.f - 50.f);
    EXPECT_EQ(p.m_vertices[0].y, 2.f - 50.f);
    EXPECT_EQ(p.m_vertices[2].x, 1.f + 50.f);
    EXPECT_EQ(p.m_vertices[2].y, 2.f + 50.f);
    EXPECT_EQ(p.m_depth, 5.f);
    EXPECT_EQ(p.m_vertices[1].u, 1.f);
    EXPECT_EQ(p.m_vertices[1].v, 0.f);

    p.m_scale = 20.f;
    p.m_color = sColor(1, 0.5f, 1, 1);
    e.m_own.m_color = sColor(0.5f, 1, 1, 1);
    p.Update(e.m_own, FrontCamera(), 0.f);
    EXPECT_EQ(p.m_vertices[2].x - p.m_vertices[0].x, 120.f);
    for (const sParticleVertex& v : p.m_vertices)
        EXPECT_EQ(v.color, 0xFF7F7FFFu) << "alpha 255, red 127, green 127, blue 255";

    // Motion in closed form: velocity and mass-weighted acceleration.
    p.m_scale = 0.f;
    p.m_velocity = cVector3d(1, 0, 0);
    p.m_acceleration = cVector3d(0, 2, 0);
    p.m_mass = 1.f;  // plus the own record's 1
    p.Update(e.m_own, FrontCamera(), 2.f);  // age 2
    EXPECT_FLOAT_EQ(p.m_vertices[0].x, 1.f + 2.f - 50.f);
    EXPECT_FLOAT_EQ(p.m_vertices[0].y, 2.f + 0.5f * 4.f * 2.f * 2.f - 50.f);
}

}  // namespace

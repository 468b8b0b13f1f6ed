// psys files and the "particle" resource, and the older particle system:
// bursts inside their window, the end of an animation, the particles' size,
// colour and direction, and a drawn frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "emitter.h"
#include "graphics.h"
#include "graphics_services.h"
#include "model_controller.h"
#include "particle_resources.h"
#include "particle_system.h"
#include "psys.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "support_frames.h"
#include "support_particles.h"

namespace {

// The 144 fixed bytes with a distinct value in every field: field i holds
// 100 + i (floats) or 1000 + i (integers).
cBytes FixedFields()
{
    // Two words, ten floats, an integer, three floats, an integer, six zero words and thirteen
    // floats make 8 + 40 + 4 + 12 + 4 + 24 + 52 = 144 bytes. The zero words carry no field number,
    // so the numbering goes on at 17 behind them. The tests below cut and patch this block by byte
    // offset, so a change of order here moves those offsets too.
    cBytes b;
    b.i32(1000).u32(0xDEADBEEFu);
    for (int i = 2; i <= 11; ++i)
        b.f32(100.f + i);
    b.i32(1012);
    for (int i = 13; i <= 15; ++i)
        b.f32(100.f + i);
    b.i32(1016);
    for (int i = 0; i < 6; ++i)
        b.u32(0);
    for (int i = 17; i <= 29; ++i)
        b.f32(100.f + i);
    return b;
}

sParticles Read(const std::string& bytes)
{
    sParticles p;
    cMemoryStream s = StreamOf(bytes);
    StreamConverter::Read(&s, p);
    return p;
}

TEST(PsysFile, FieldsInFileOrder)
{
    cBytes file = FixedFields();
    ASSERT_EQ(file.s.size(), kPsysFixedSize);
    // Behind the fixed block come the texture name, a counted list of colour keys and a counted
    // list of animations, where an animation is a name, a length and one byte for the loop. The
    // two animations share a name but differ in length and loop, so the checks can tell that
    // neither replaced the other.
    file.str("smoke").u32(1).f32(0.5f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f);
    file.u32(2).str("idle").f32(2.f).u8(1).str("idle").f32(3.f).u8(0);
    const sParticles p = Read(file.s);
    EXPECT_EQ(p.m_emit_count, 1000);
    EXPECT_EQ(p.m_period, 102.f);
    EXPECT_EQ(p.m_window_length, 105.f);
    EXPECT_EQ(p.m_size_variance, 111.f);
    EXPECT_EQ(p.m_spin_count, 1012);
    EXPECT_EQ(p.m_angle_variance, 115.f);
    EXPECT_EQ(p.m_mode, 1016);
    EXPECT_EQ(p.m_polar_base, 117.f);
    EXPECT_EQ(p.m_azimuth_variance, 120.f);
    EXPECT_EQ(p.m_direction, cVector3d(121, 122, 123));
    EXPECT_EQ(p.m_acceleration, cVector3d(124, 125, 126));
    EXPECT_EQ(p.m_spread, 127.f);
    EXPECT_EQ(p.m_shrink_time, 129.f);
    EXPECT_EQ(p.m_texture_name, "smoke");
    ASSERT_EQ(p.m_color_keys.size(), 1u);
    EXPECT_EQ(p.m_color_keys[0].time, 0.5f);
    EXPECT_EQ(p.m_color_keys[0].color, sColor(0.1f, 0.2f, 0.3f, 0.4f)) << "red, green, blue, alpha";
    ASSERT_EQ(p.m_animations.size(), 2u) << "both animations of one name are kept";
    EXPECT_EQ(p.m_animations[1].length, 3.f);
    EXPECT_TRUE(p.m_animations[0].loop);

    // The writer's form is the reader's.
    cMemoryStream out;
    StreamConverter::Write(&out, p);
    std::string expected = file.s;
    expected.replace(4, 4, std::string(4, '\0'));  // the unused word reads back as written
    // The written bytes are read and written once more: equal texts mean that nothing is lost or
    // altered on the way through the structure.
    const sParticles again = Read(StreamText(out));
    cMemoryStream twice;
    StreamConverter::Write(&twice, again);
    EXPECT_EQ(StreamText(twice), StreamText(out));
    // The comparison starts at byte 8, behind the emit count and the word 0xDEADBEEF, so it does
    // not require that word to survive.
    EXPECT_EQ(StreamText(out).substr(8), file.s.substr(8));

    // Integers where the file holds integers.
    std::string spin = file.s;
    // Byte 48 is field 12, the spin count: two words and ten floats lie before it. The bytes are
    // those of the float 1.0, and the expected 1065353216 is their value as an integer, so a
    // reader that took the field for a float would give 1. The explicit length keeps the leading
    // zero bytes in the string.
    spin.replace(48, 4, std::string("\x00\x00\x80\x3F", 4));
    EXPECT_EQ(Read(spin).m_spin_count, 1065353216);
}

TEST(PsysFile, ShortFilesReadWhatTheyHold)
{
    const std::string fixed = FixedFields().s;
    sParticles onlyFixed = Read(fixed);
    EXPECT_EQ(onlyFixed.m_texture_name, "");
    EXPECT_TRUE(onlyFixed.m_color_keys.empty());
    EXPECT_TRUE(onlyFixed.m_animations.empty());

    // An 8-byte pair cut inside reads as two zeros.
    const sParticles cutPair = Read(fixed.substr(0, 28));
    EXPECT_EQ(cutPair.m_window_length, 105.f);
    EXPECT_EQ(cutPair.m_life_base, 0.f);
    EXPECT_EQ(cutPair.m_life_variance, 0.f);

    // A colour key cut short is opaque white.
    const sParticles cutKey = Read(cBytes().raw(fixed).str("").u32(1).f32(0.5f).f32(0.f).s);
    ASSERT_EQ(cutKey.m_color_keys.size(), 1u);
    EXPECT_EQ(cutKey.m_color_keys[0].time, 0.5f);
    EXPECT_EQ(cutKey.m_color_keys[0].color, sColor(1, 1, 1, 1));

    // Counts the rest of the file cannot hold are cut down.
    StderrCapture log;
    // A colour key is five floats, 20 bytes, so the 40 bytes left can hold two keys whatever the
    // count claims. The bound has to be applied before the list is sized, or a count of 2^32 - 1
    // would ask for an enormous allocation.
    const sParticles huge = Read(cBytes().raw(fixed).str("").u32(0xFFFFFFFFu).raw(std::string(40, '\0')).s);
    EXPECT_EQ(huge.m_color_keys.size(), 2u);
    EXPECT_NE(log.Text().find("cut to 2"), std::string::npos);
    cBytes whole = cBytes().raw(fixed).str("tex").u32(1).f32(0).f32(1).f32(1).f32(1).f32(1);
    whole.u32(1).str("play").f32(1.f).u8(1);
    // Reads every prefix, from no bytes at all to the complete file. There is nothing to compare:
    // the check is that a cut at any byte, inside a name, a count or a float, still lets the
    // reader return.
    for (size_t n = 0; n <= whole.s.size(); ++n)
        Read(whole.s.substr(0, n));
}

TEST(PsysFile, TheParticleResourceKeepsItsDescriptionOverAnUnload)
{
    ScratchDir dir("psys");
    ASSERT_FALSE(dir.path().empty());
    cBytes file = FixedFields();
    file.str("").u32(0).u32(1).str("burst").f32(1.f).u8(0);
    dir.Write("res/smoke.psys", file.s);
    ASSERT_TRUE(MountParticleFolder(dir.path(), "res"));
    // A plain pointer that outlives the res_ptr below. It holds no reference, so it can look at
    // the resource after the last reference is gone; that works only as long as an unload leaves
    // the object itself in place.
    cParticleResource* resource = nullptr;
    {
        res_ptr<cParticleResource> smoke("smoke");
        ASSERT_TRUE(smoke);
        EXPECT_STREQ(smoke->GetType(), "particle");
        ASSERT_EQ(smoke->m_particles.m_animations.size(), 1u);
        resource = smoke.get();
    }
    ASSERT_EQ(resource->m_particles.m_animations.size(), 1u) << "kept over the unload";
    // Emptied by hand so that the single animation found after the next load can only have come
    // from reading the file again, and not from the description that was kept.
    resource->m_particles.m_animations.clear();
    {
        res_ptr<cParticleResource> again("smoke");
        EXPECT_EQ(again->m_particles.m_animations.size(), 1u) << "read again at the next load";
    }
    SingletoneManager::process().DeleteAll();
}

// --- The particle system ----------------------------------------------------------

// A description: one particle per burst, straight up at speed 1, size 10,
// living `life`, window over the whole cycle, one animation "a".
sParticles Burst(float period, float life, float length, bool loop)
{
    sParticles d;
    d.m_emit_count = 1;
    d.m_period = period;
    d.m_life_base = life;
    // The velocity comes out as 1 from this 0.1: the direction test below expects a y velocity of
    // 1 for a particle going straight up.
    d.m_speed_base = 0.1f;
    d.m_size_base = 10.f;
    d.m_window_start = 0.f;
    // Longer than any cycle used with this description, so bursts are held back only where a test
    // narrows the window itself.
    d.m_window_length = 1000.f;
    d.m_animations.push_back({"a", length, loop});
    return d;
}

class ParticleSystemTest : public ParticleFrameTest {
protected:
    void SetUp() override
    {
        ParticleFrameTest::SetUp();
        m_camera->ApplyCamera();
    }
    // The frames (1-based) in which a burst came out (an emission restarts
    // the emission timer), over `frames` updates.
    static std::vector<int> Bursts(cParticleSystem& system, int frames, float dt)
    {
        std::vector<int> out;
        for (int f = 1; f <= frames; ++f) {
            system.Update(dt);
            // An exact comparison is enough because an emission sets the timer to zero instead of
            // computing it. The timer must also move on in frames without a burst; otherwise an
            // animation that emits nothing would be reported in every frame.
            if (system.m_emit_timer == 0.f)
                out.push_back(f);
        }
        return out;
    }
};

TEST_P(ParticleSystemTest, BurstsComeAtThePeriodInsideTheirWindow)
{
    // The timer restarts from zero and drops what it overshot: at dt 0.04 it reaches 0.12 in frame
    // 3 and starts afresh, giving 3, 6, 9, where carrying the 0.02 over would give about 3, 5, 8.
    // In the second case frame 5 starts at 0.5 s, just on the window's end, and still emits; frame
    // 17 starts the next cycle at 2 s. In the third, frame 3 runs from 0.25 to 0.375 s and so
    // covers the window from 0.3 to 0.35 s.
    struct Case {
        const char* what;
        float period, windowStart, windowLength, length, dt;
        int frames;
        std::vector<int> bursts;
    } cases[] = {
        {"period 0.1 at dt 0.04: every third frame", 0.1f, 0.f, 1000.f, 10.f, 0.04f, 9, {3, 6, 9}},
        {"first half second of a 2 s cycle", 0.125f, 0.f, 0.5f, 2.f, 0.125f, 20, {1, 2, 3, 4, 5, 17, 18, 19, 20}},
        {"a frame that steps over a short window", 0.125f, 0.3f, 0.05f, 2.f, 0.125f, 20, {3, 19}},
        {"an animation of length 0 never emits", 0.01f, 0.f, 1000.f, 0.f, 0.1f, 5, {}},
    };
    for (const Case& c : cases) {
        sParticles d = Burst(c.period, 100.f, c.length, true);
        d.m_window_start = c.windowStart;
        d.m_window_length = c.windowLength;
        cParticleSystem system(&d);
        system.Play("a");
        EXPECT_EQ(Bursts(system, c.frames, c.dt), c.bursts) << c.what;
    }
}

TEST_P(ParticleSystemTest, AnimationsEndAndStop)
{
    // Not looping, length 3, base life 1: bursts while more than 1 s is
    // left, then every particle goes in the first update past 3 s.
    sParticles once = Burst(0.5f, 1.f, 3.f, false);
    cParticleSystem a(&once);
    a.Play("a");
    std::vector<size_t> counts;
    std::vector<bool> playing;
    for (int f = 0; f < 7; ++f) {
        a.Update(0.5f);
        // Only the particles are given a long life. The description keeps its base life of 1,
        // because that is what decides when the last burst may come.
        for (cParticle* p : a.m_particles)
            p->m_life_time = 100.f;  // long enough to be seen going all at once
        counts.push_back(a.m_particles.size());
        playing.push_back(a.m_playing);
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 3, 3, 3, 0}));
    EXPECT_EQ(playing, (std::vector<bool>{true, true, true, true, true, true, false}));

    // Stop on a looping animation of length 2: two more seconds, then gone.
    sParticles looped = Burst(0.5f, 100.f, 2.f, true);
    cParticleSystem b(&looped);
    b.Play("a");
    b.Update(0.5f);
    // Half a second of the cycle has gone by, yet the whole length of 2 s is counted from here:
    // four updates use it up and the fifth clears the particles. Going on from the place in the
    // cycle would take one update less.
    b.Stop();
    EXPECT_FALSE(b.m_loop);
    int frames = 0;
    // The limit of 20 turns a system that never stops into a failed count instead of an endless
    // loop.
    while (b.m_playing && frames < 20) {
        b.Update(0.5f);
        ++frames;
    }
    EXPECT_EQ(frames, 5) << "2 s at 0.5 s a frame, gone in the update past them";
    EXPECT_TRUE(b.m_particles.empty());

    // Length 0 without loop stops in its first update; unknown names do nothing.
    sParticles none = Burst(0.1f, 1.f, 0.f, false);
    cParticleSystem c(&none);
    c.Play("missing");
    EXPECT_FALSE(c.m_playing);
    c.Play("a");
    c.Update(0.1f);
    EXPECT_FALSE(c.m_playing);
    EXPECT_TRUE(c.m_particles.empty());

    // The later of two animations of one name wins.
    sParticles twice = Burst(0.1f, 1.f, 1.f, false);
    // The second entry differs from the first in both length and loop, so the two checks show
    // which one was taken.
    twice.m_animations.push_back({"a", 5.f, true});
    cParticleSystem d(&twice);
    d.Play("a");
    EXPECT_EQ(d.m_cycle_length, 5.f);
    EXPECT_TRUE(d.m_loop);
}

TEST_P(ParticleSystemTest, ThePeakCountIsCappedForAnyPeriod)
{
    // Dividing a life by these periods gives infinity, a negative number, a huge number and a NaN.
    // Both the vertex buffer, with four vertices a particle, and the reserved list have to stay
    // under the cap. NaN is the hard one: ordinary comparisons with it are false, so a plain upper
    // limit can let it through.
    for (float period : {0.f, -1.f, 1e-30f, std::nanf("")}) {
        sParticles d = Burst(period, 1.f, 1.f, true);
        d.m_emit_count = 1000;
        cParticleSystem system(&d);
        EXPECT_LE(system.m_vertex_buffer.size(), 4u * cParticleSystem::kMaxExpectedParticles) << period;
        EXPECT_LE(system.m_particles.capacity(), size_t(cParticleSystem::kMaxExpectedParticles)) << period;
    }
}

// One particle of a description, updated until its age reaches `age` (in
// steps of `dt`), then one more update of `dt`; its quad's width.
float WidthAfter(const sParticles& d, float age, float dt)
{
    std::srand(1);
    cParticle p(&d, cMatrix4x4(), cVector3d());
    const sCameraMatrix camera = FrontCamera();
    // The small margin allows for rounding in the summed age, which could otherwise cost one step
    // too many. The loop stops at the wanted age, and the update after it builds the quad from the
    // age before its own step: for age 0.25 the particle ends at 0.5 but has the width of 0.25.
    while (p.m_age + 1e-6f < age)
        p.update(dt, camera);
    p.update(dt, camera);
    return p.m_vertices[2].x - p.m_vertices[0].x;
}

TEST(Particle, GrowsShrinksAndTakesItsColourFromTheKeys)
{
    sParticles d = Burst(1.f, 2.f, 1.f, true);
    d.m_grow_time = 0.5f;
    EXPECT_FLOAT_EQ(WidthAfter(d, 0.25f, 0.25f), 5.f) << "half grown at age 0.25";
    EXPECT_FLOAT_EQ(WidthAfter(d, 1.f, 0.25f), 10.f);
    d.m_grow_time = 0.f;
    d.m_shrink_time = 0.5f;
    EXPECT_FLOAT_EQ(WidthAfter(d, 1.75f, 0.25f), 5.f) << "half shrunk at age 1.75 of 2";

    // Colour over the life; the word puts blue in the lowest byte.
    const sCameraMatrix camera = FrontCamera();
    sParticles keyed = Burst(1.f, 2.f, 1.f, true);
    keyed.m_color_keys = {{0.f, sColor(1, 0, 0, 1)}, {1.f, sColor(0, 1, 0, 1)}};
    cParticle p(&keyed, cMatrix4x4(), cVector3d());
    p.update(0.f, camera);
    EXPECT_EQ(p.m_color, 0xFFFF0000u);
    // Unlike the size, the colour follows the age after the step: this update takes the particle
    // from 0 to 1 of 2 s, halfway between the keys. Half of 255 is 127.5, cut to 127 or 0x7F, in
    // both red and green.
    p.update(1.f, camera);  // half the life
    EXPECT_EQ(p.m_color, 0xFF7F7F00u);
    for (const sParticleVertex& v : p.m_vertices)
        EXPECT_EQ(v.color, 0xFF7F7F00u);
    p.update(1.5f, camera);
    EXPECT_EQ(p.m_color, 0xFF00FF00u) << "past the last key";

    // A particle living less than the base life runs on the longest life.
    keyed.m_life_variance = 2.f;  // timeline 4 s
    // Key times are fractions of base life plus variance, here 2 + 2 = 4 s. At age 1 that gives
    // 0.25, so red is 0.75 * 255 = 191 (0xBF) and green 63 (0x3F). Measured against its own life
    // of 1 s, the particle would already be fully green.
    cParticle shortLived(&keyed, cMatrix4x4(), cVector3d());
    shortLived.m_life_time = 1.f;
    shortLived.update(1.f, camera);
    EXPECT_EQ(shortLived.m_color, 0xFFBF3F00u) << "a quarter of the way to green";

    sParticles plain = Burst(1.f, 2.f, 1.f, true);
    cParticle white(&plain, cMatrix4x4(), cVector3d());
    white.update(0.5f, camera);
    EXPECT_EQ(white.m_color, 0xFFFFFFFFu);
}

TEST(Particle, AllSystemsPackColoursAlike)
{
    const sColor c(0.2f, 0.4f, 0.6f, 0.8f);
    cEmitterData data;
    cEmitter e(&data);
    // With a white own record the expected word is that of the particle's colour alone: 0.8, 0.2,
    // 0.4 and 0.6 of 255 are 0xCC, 0x33, 0x66 and 0x99.
    e.m_own.m_color = sColor(1, 1, 1, 1);
    sPart part;
    part.Init(cVector3d(), 1.f);
    part.m_color = c;
    part.Update(e.m_own, FrontCamera(), 0.f);

    sParticles d = Burst(1.f, 2.f, 1.f, true);
    d.m_color_keys = {{0.f, c}};
    cParticle old(&d, cMatrix4x4(), cVector3d());
    old.update(0.f, FrontCamera());

    EXPECT_EQ(part.m_vertices[0].color, 0xCC336699u);
    EXPECT_EQ(old.m_color, 0xCC336699u);
    EXPECT_EQ(PackVertexColor(c), 0xCC336699u);
}

TEST(Particle, DirectionsFromAStillOriginPointUp)
{
    sParticles d = Burst(1.f, 2.f, 1.f, true);
    d.m_polar_base = 1.5707964f;
    d.m_polar_variance = 3.f;  // towards every side, downwards too
    d.m_azimuth_variance = 3.f;
    std::srand(8);
    for (int i = 0; i < 200; ++i) {
        cParticle p(&d, cMatrix4x4(), cVector3d());
        EXPECT_GE(p.m_velocity.y, 0.f) << i;
    }
    // A moving origin adds its direction: straight up plus moving right.
    d.m_polar_variance = 0.f;
    d.m_polar_base = 0.f;
    // The motion of 3 counts by its direction only: at speed 1 it adds 1 to the x velocity, not 3.
    // The azimuth variance is still set but has no effect at polar angle 0.
    cParticle moved(&d, cMatrix4x4(cVector3d(5, 0, 0)), cVector3d(3, 0, 0));
    EXPECT_FLOAT_EQ(moved.m_velocity.x, 1.f);
    EXPECT_FLOAT_EQ(moved.m_velocity.y, 1.f);
    EXPECT_EQ(moved.m_position, cVector3d(5, 0, 0));
}

TEST_P(ParticleSystemTest, AMovingOriginGivesLaterBurstsItsMotion)
{
    sParticles d = Burst(0.1f, 100.f, 10.f, true);
    cParticleSystem system(&d);
    system.Play("a");
    system.SetOrigin(cMatrix4x4(cVector3d(10, 0, 0)));
    system.Update(0.1f);
    ASSERT_EQ(system.m_particles.size(), 1u);
    EXPECT_NEAR(system.m_particles[0]->m_velocity.x, 0.f, 1e-5f) << "the first burst has no motion";
    // The first origin had none before it to be compared with; this one lies 10 to the right,
    // which is the motion the second burst takes on. The check looks for the fastest particle, so
    // it does not depend on where new ones are put in the list.
    system.SetOrigin(cMatrix4x4(cVector3d(20, 0, 0)));
    system.Update(0.1f);
    ASSERT_EQ(system.m_particles.size(), 2u);
    float fastest = 0.f;
    for (const cParticle* p : system.m_particles)
        fastest = std::max(fastest, p->m_velocity.x);
    EXPECT_GT(fastest, 0.5f);
}

TEST_P(ParticleSystemTest, ParticlesStartOnTheShapeModel)
{
    sGSceneSource source;
    std::string error;
    ASSERT_TRUE(ParseModelDescription("model square\n"
                                      "vertex -20 -20 0\nvertex -20 20 0\nvertex 20 20 0\nvertex 20 -20 0\n"
                                      "material\ntriangle 0 1 2\ntriangle 2 3 0\n",
                                      source, &error))
        << error;
    ASSERT_TRUE(m_resources->AddScene("shapes", source));
    cModelControllerBase square("shapes.square");
    ASSERT_NE(square.model(), nullptr);
    sParticles d = Burst(0.1f, 100.f, 10.f, true);
    d.m_emit_count = 50;
    cParticleSystem system(&d);
    system.m_shape = &square;
    // Shape and collision model are both set before the first update, since the burst that places
    // the particles comes in that update.
    system.m_collision.SetModel(&square);
    system.SetOrigin(cMatrix4x4(cVector3d(100, 50, 7)));
    system.Play("a");
    std::srand(4);
    system.Update(0.1f);
    ASSERT_EQ(system.m_particles.size(), 50u);
    int away = 0;
    for (const cParticle* p : system.m_particles) {
        // Taking the origin away leaves the place on the shape. The square lies flat at z 0, and
        // its corners are 20 * sqrt(2), about 28.28, from the centre, hence the limit of 28.3.
        const cVector3d start = p->m_position - cVector3d(100, 50, 7);
        EXPECT_EQ(start.z, 0.f);
        EXPECT_LE(start.Length(), 28.3f) << "inside the square's circle";
        if (start.Length() > 1.f)
            ++away;
    }
    EXPECT_GT(away, 25) << "spread over the shape, not all at its centre";
}

// In all three colour keys blue is at most equal to red, and the pixel check of the test relies on
// that. The last key has alpha 0, so particles fade out by the end of their life.
const char* const kSmoke = R"(
psys
emit_count 6
period 0.05
window 0 100
life 1.2 0.3
speed 3 0.4
size 18 0.5
polar 0 0.6
azimuth 0 3.2
acceleration 0.05 0.1 0
grow 0.2
shrink 0.6
texture puff
color 0 1 0.9 0.2 1
color 0.5 1 0.3 0.1 0.8
color 1 0.3 0.3 0.3 0
animation burn 10 loop
)";

TEST_P(ParticleSystemTest, AFrameOfAPsysEffect)
{
    // The texture has to be registered before the system is built, because m_texture is expected
    // to be there right after construction.
    m_resources->AddTexture("puff", 16, 16, DotTexels(16, true));
    sParticles smoke = Read(CompileText(kSmoke));
    cParticleSystem fire(&smoke);
    ASSERT_TRUE(fire.m_texture);
    fire.Play("burn");
    std::srand(77);
    // 90 steps of 1/60 s are 1.5 s, longer than the base life of 1.2 s, so old particles are
    // already dying while new ones come. The origin moves 0.3 a step to leave a trail.
    for (int i = 0; i < 90; ++i) {
        fire.SetOrigin(cMatrix4x4(cVector3d(80.f + 0.3f * i, 15, 50)));
        fire.Update(1.f / 60.f);
    }
    EXPECT_GT(fire.m_particles.size(), 50u);
    BeginFrame();
    fire.Render();
    const sViewImage frame = EndFrame(FrameName("fire"));
    int orange = 0;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const sRGBA c = PixelAt(frame, x, y);
            if (c.r > 120 && c.r > c.b + 60)
                ++orange;
            // The grey last key has red and blue alike, so a blend may differ by a little
            // rounding; 3 steps are allowed for it.
            EXPECT_LE(int(c.b), int(c.r) + 3) << "no blue where the keys have none (" << x << ", " << y << ")";
        }
    EXPECT_GT(orange, 300);
    EXPECT_TRUE(PixelNear(frame, 0, 0, {0, 0, 0, 255}, 3)) << PixelText(frame, 0, 0);
}

// Runs the TEST_P cases once for each graphics API in the list; the plain TEST cases above do not
// depend on it.
INSTANTIATE_TEST_SUITE_P(Api, ParticleSystemTest, ::testing::ValuesIn(AllGlApis()), ApiParamName);

}  // namespace

// Track classes, the factory and the evaluation of the nine kinds with the
// parameters' functors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include "emitter.h"
#include "emitter_data.h"
#include "singleton.h"
#include "support_particles.h"
#include "track.h"
#include "track_factory.h"

namespace {

// --- Factory --------------------------------------------------------------------

// Components of each parameter's value: the parameter table of the format.
constexpr unsigned kValueSize[TRACK_PARAMETER_COUNT] = {3, 3, 3, 1, 1, 1, 1, 1, 4, 1, 1,
                                                        1, 1, 1, 1, 1, 1, 1, 1, 1, 3};

// Gives 0 for a type that is none of the three, which matches no entry of kValueSize, so an
// unexpected value type fails the comparison.
template <class T>
constexpr unsigned SizeOf()
{
    return std::is_same<T, float>::value ? 1 : std::is_same<T, cVector3d>::value ? 3
                                           : std::is_same<T, sColor>::value    ? 4
                                                                               : 0;
}

template <int N, int M>
void CheckPair(cTrackFactory& factory)
{
    for (bool alternative : {false, true}) {
        // The caller owns the track that the factory returns, hence the unique_ptr.
        std::unique_ptr<cTrackBase> t(factory.CreateTrack(N, M, alternative));
        // A failed ASSERT leaves only this function, so the remaining pairs are still checked.
        ASSERT_NE(t, nullptr) << N << ", " << M;
        // Compares the exact class of the object, which the kind and parameter fields alone would
        // not prove: they could be right on an object of another class.
        EXPECT_EQ(typeid(*t), typeid(tTrackOf<N, M>)) << N << ", " << M;
        EXPECT_EQ((SizeOf<typename tTrackOf<N, M>::ValueType>()), kValueSize[M]) << M;
        EXPECT_EQ(t->m_kind, N);
        EXPECT_EQ(t->m_parameter, M);
        EXPECT_EQ(t->m_bAlternative, alternative);
        EXPECT_EQ(t->m_random_slot, 0u);
        EXPECT_EQ(t->m_alternative_index, 255u);
        EXPECT_EQ(t->GetMaxTime(), 0.f);
        EXPECT_TRUE((static_cast<tTrackOf<N, M>*>(t.get())->m_keys.empty()));
    }
}

// The fold expression calls CheckPair for all parameters of one kind. The numbers must be template
// arguments, because tTrackOf<N, M> is chosen at compile time and a run-time loop could not name
// it.
template <int N, int... M>
void CheckKind(cTrackFactory& factory, std::integer_sequence<int, M...>)
{
    (CheckPair<N, M>(factory), ...);
}

template <int... N>
void CheckAll(cTrackFactory& factory, std::integer_sequence<int, N...>)
{
    (CheckKind<N>(factory, std::make_integer_sequence<int, TRACK_PARAMETER_COUNT>()), ...);
}

TEST(TrackFactory, EveryPairMakesAnEmptyTrackOfItsOwnClass)
{
    cTrackFactory* factory = Singletone<cTrackFactory>::instance();
    CheckAll(*factory, std::make_integer_sequence<int, TRACK_KIND_COUNT>());

    std::unique_ptr<cTrackBase> a(factory->CreateTrack(8, 20, true));
    std::unique_ptr<cTrackBase> b(factory->CreateTrack(8, 20, true));
    EXPECT_NE(a.get(), b.get());
}

TEST(TrackFactory, PairsOutsideTheRangesGiveNoTrack)
{
    cTrackFactory* factory = Singletone<cTrackFactory>::instance();
    // Kind and parameter have to be checked one by one. Folded into a single index of kind * 21 +
    // parameter, (0, 21) would pass for (1, 0) and (3, -1) for (2, 20), and 1 << 30 would overflow
    // an int.
    const int cases[][2] = {{9, 0}, {0, 21}, {-1, 3}, {3, -1}, {1 << 30, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(factory->CreateTrack(c[0], c[1], false), nullptr) << c[0] << ", " << c[1];
}

TEST(TrackFactory, StableRandomNumbersAreDrawnOncePerProcess)
{
    std::srand(3);
    sPart::InitRandom();
    // The same seed again replays the numbers InitRandom drew, so the table must hold them in
    // drawing order.
    std::srand(3);
    for (uint32_t i = 0; i < sPart::kRandomCount; ++i) {
        const float r = math_lib::frand();
        EXPECT_EQ(sPart::m_random_static[i], r) << i;
        EXPECT_GE(r, 0.f);
        EXPECT_LT(r, 1.f);
    }

    Singletone<cTrackFactory>::instance();
    std::vector<float> before(sPart::m_random_static, sPart::m_random_static + sPart::kRandomCount);
    SingletoneManager::process().DeleteAll();
    // Another seed makes a second drawing visible: if the new factory filled the table again, its
    // numbers would differ from the copy taken before.
    std::srand(99);
    Singletone<cTrackFactory>::instance();
    EXPECT_EQ(std::vector<float>(sPart::m_random_static, sPart::m_random_static + sPart::kRandomCount), before);
}

// --- Evaluation -----------------------------------------------------------------

class TrackEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With this table an entry holds its index divided by 100: entry 50 is 0.5 and entry 5 is
        // 0.05. The offset of 0 makes a track's slot the index itself.
        SetRampRandomTable();
        emitter.m_own.m_random_offset = 0;
    }
    // The own record's scale after one evaluation at emitter time t.
    template <class Track>
    float Scale(const Track& track, float t, float dt = 0.f)
    {
        emitter.m_time = t;
        emitter.m_frame_delta = dt;
        // Tracks add to the scale instead of setting it, so it is cleared first and the result is
        // what this one track contributes.
        emitter.m_own.m_scale = 0.f;
        track.Calculate(&emitter);
        return emitter.m_own.m_scale;
    }
    template <int N, int M>
    static tTrackOf<N, M> Track(const std::vector<std::pair<float, typename tTrackOf<N, M>::ValueType>>& keys)
    {
        tTrackOf<N, M> t(false);
        for (const auto& k : keys) {
            sTrackData<typename tTrackOf<N, M>::ValueType> key;
            key.time = k.first;
            key.value = k.second;
            t.m_keys.push_back(key);
        }
        return t;
    }

    // Declared before the emitter, which takes its address: members are built in this order and
    // destroyed in reverse.
    cEmitterData data;
    cEmitter emitter{&data};
};

TEST_F(TrackEval, CurveKeysInterpolateAndHoldTheirEnds)
{
    const auto curve = Track<0, TRACK_SCALE>({{0.f, 10.f}, {1.f, 20.f}, {3.f, 0.f}});
    const auto single = Track<0, TRACK_SCALE>({{2.f, 7.f}});
    struct Case {
        float x, curve, single;
    } cases[] = {
        {-1.f, 10.f, 7.f}, {0.f, 10.f, 7.f}, {0.5f, 15.f, 7.f}, {1.f, 20.f, 7.f},
        {2.f, 10.f, 7.f},  {3.f, 0.f, 7.f},  {5.f, 0.f, 7.f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Scale(curve, c.x), c.curve) << "x " << c.x;
        EXPECT_FLOAT_EQ(Scale(single, c.x), c.single) << "x " << c.x;
    }
}

TEST_F(TrackEval, RangeKeysBlendTheirLowerAndUpperCurves)
{
    // Pairs (min, max) at 1, 2, 3; the stable number of slot 50 is 0.5.
    auto range = Track<1, TRACK_SCALE>({{1.f, 0.f}, {1.f, 10.f}, {2.f, 2.f}, {2.f, 20.f}, {3.f, 4.f}, {3.f, 40.f}});
    range.m_random_slot = 50;
    auto one = Track<1, TRACK_SCALE>({{5.f, 2.f}, {5.f, 4.f}});
    one.m_random_slot = 50;
    struct Case {
        float x, range, one;
    } cases[] = {
        {0.f, 5.f, 3.f}, {1.f, 5.f, 3.f}, {1.5f, 8.f, 3.f}, {2.f, 11.f, 3.f}, {3.f, 22.f, 3.f}, {9.f, 22.f, 3.f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Scale(range, c.x), c.range) << "x " << c.x;
        EXPECT_FLOAT_EQ(Scale(one, c.x), c.one) << "x " << c.x;
    }
    // The stable number is the own record's: the same in every frame, and
    // another offset reads another entry.
    EXPECT_FLOAT_EQ(Scale(range, 1.5f), 8.f);
    // The offset is added to the slot: 50 + 25 reads entry 75, and 0.75 of the way from 0 to 10 is
    // 7.5.
    emitter.m_own.m_random_offset = 25;  // slot 50 now reads 0.75
    EXPECT_FLOAT_EQ(Scale(range, 0.f), 7.5f);
}

TEST_F(TrackEval, FreshRangesDrawOneNumberEachFrame)
{
    const auto range = Track<2, TRACK_SCALE>({{0.f, 0.f}, {0.f, 100.f}});
    std::srand(11);
    // The numbers are drawn ahead and the seed is set back, so the evaluations meet the same
    // sequence. Finding r3 next proves that the two calls used exactly one number each.
    const float r1 = math_lib::frand(), r2 = math_lib::frand(), r3 = math_lib::frand();
    std::srand(11);
    EXPECT_FLOAT_EQ(Scale(range, 0.f), 100.f * r1);
    EXPECT_FLOAT_EQ(Scale(range, 0.f), 100.f * r2);
    EXPECT_EQ(math_lib::frand(), r3);
}

TEST_F(TrackEval, EventKeysFireOnceInTheirFrameWindow)
{
    // The window is open at its start and closed at its end, (t - dt, t]. Frames that follow one
    // another therefore neither miss a key on their border nor fire it twice. It also means that a
    // key at 0 fires only if a window begins before 0.
    const auto events = Track<3, TRACK_EMIT>({{0.f, 3.f}, {1.f, 5.f}, {1.01f, 7.f}});
    struct Case {
        const char* what;
        float t, dt, added;
    } cases[] = {
        {"window (0.98, 1.01] holds 1.0", 1.01f, 0.03f, 5.f},
        {"the frame before", 0.98f, 0.02f, 0.f},
        {"a key exactly at t fires", 1.f, 0.02f, 5.f},
        {"a key exactly at t0 does not", 1.03f, 0.02f, 0.f},
        {"two keys in one window: the first only", 1.02f, 0.04f, 5.f},
        {"the window after 1.0 reaches 1.01", 1.015f, 0.01f, 7.f},
        {"dt 0 fires nothing", 1.f, 0.f, 0.f},
        {"a key at 0 is not in the first window (0, dt]", 0.02f, 0.02f, 0.f},
        {"a window starting before 0 holds it", 0.01f, 0.02f, 3.f},
    };
    for (const Case& c : cases) {
        emitter.m_time = c.t;
        emitter.m_frame_delta = c.dt;
        emitter.m_emit_accumulator = 0.f;
        events.Calculate(&emitter);
        EXPECT_FLOAT_EQ(emitter.m_emit_accumulator, c.added) << c.what;
    }
}

TEST_F(TrackEval, RangeEventsBlendThePairThatFires)
{
    // 0.25 of the way from 10 to 20 is 12.5. In the next evaluation the window is (1.1, 1.2],
    // which no longer holds the key at 1, so nothing is added.
    auto stable = Track<4, TRACK_SCALE>({{1.f, 10.f}, {1.f, 20.f}});
    stable.m_random_slot = 25;  // 0.25
    EXPECT_FLOAT_EQ(Scale(stable, 1.f, 0.1f), 12.5f);
    EXPECT_FLOAT_EQ(Scale(stable, 1.2f, 0.1f), 0.f);

    // Kind 5 draws its number in every frame, fired or not.
    const auto fresh = Track<5, TRACK_SCALE>({{1.f, 0.f}, {1.f, 10.f}});
    std::srand(5);
    const float r1 = math_lib::frand(), r2 = math_lib::frand(), r3 = math_lib::frand();
    std::srand(5);
    // Nothing fires here, but the call uses up r1, which is why the pair that fires next is
    // blended with r2.
    EXPECT_FLOAT_EQ(Scale(fresh, 0.5f, 0.1f), 0.f);
    EXPECT_FLOAT_EQ(Scale(fresh, 1.05f, 0.1f), 10.f * r2);
    EXPECT_EQ(math_lib::frand(), r3);
    (void)r1;
}

TEST_F(TrackEval, TracksWithoutUsableKeysDoNothing)
{
    const auto emptyCurve = Track<0, TRACK_SCALE>({});
    const auto emptyRange = Track<2, TRACK_SCALE>({});
    const auto oneEntry = Track<1, TRACK_SCALE>({{0.f, 9.f}});
    const auto emptyEvent = Track<3, TRACK_SCALE>({});
    // After the loop the first number of this seed must still be the next one: the kind 2 track
    // without keys may not touch the sequence.
    std::srand(1);
    const float first = math_lib::frand();
    std::srand(1);
    for (float x : {-1.f, 0.f, 1.f}) {
        EXPECT_EQ(Scale(emptyCurve, x), 0.f);
        EXPECT_EQ(Scale(emptyRange, x), 0.f);
        EXPECT_EQ(Scale(oneEntry, x), 0.f);
        EXPECT_EQ(Scale(emptyEvent, x, 1.f), 0.f);
    }
    EXPECT_EQ(math_lib::frand(), first) << "a track without keys draws no number";

    // An unpaired last entry is left out: three entries act as their first
    // pair, and an event on the unpaired entry does not fire.
    auto odd = Track<1, TRACK_SCALE>({{0.f, 2.f}, {0.f, 4.f}, {1.f, 100.f}});
    odd.m_random_slot = 50;
    EXPECT_FLOAT_EQ(Scale(odd, 5.f), 3.f);
    auto oddEvent = Track<4, TRACK_SCALE>({{0.f, 2.f}, {0.f, 4.f}, {1.f, 100.f}});
    EXPECT_EQ(Scale(oddEvent, 1.f, 0.5f), 0.f);

    // Particle kinds likewise.
    emitter.m_particles.assign(1, sPart());
    emitter.m_particles[0].Init(cVector3d(), 1.f);
    emitter.m_particles[0].m_age = 0.5f;
    const auto emptyParticles = Track<8, TRACK_SCALE>({});
    emptyParticles.Calculate(&emitter);
    EXPECT_EQ(emitter.m_particles[0].m_scale, 0.f);
}

TEST_F(TrackEval, ParticleTracksActOnTheParticlesThatMatch)
{
    // Particles: life 2 age 1 (x 0.5); life 0 (skipped); a particle whose
    // selector names alternative 1; another with offset 10.
    emitter.m_particles.assign(4, sPart());
    const float lives[] = {2.f, 0.f, 2.f, 2.f};
    for (int i = 0; i < 4; ++i) {
        emitter.m_particles[i].Init(cVector3d(), lives[i]);
        emitter.m_particles[i].m_age = 1.f;
        emitter.m_particles[i].m_random_offset = i * 10;
    }
    emitter.m_particles[2].m_selectors[TRACK_SCALE] = 1;

    const auto curve = Track<6, TRACK_SCALE>({{0.f, 0.f}, {1.f, 10.f}});
    curve.Calculate(&emitter);
    const float curveScales[] = {5.f, 0.f, 0.f, 5.f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(emitter.m_particles[i].m_scale, curveScales[i]) << i;

    // An alternative acts on the particles that drew it only.
    auto alternative = Track<6, TRACK_SCALE>({{0.f, 1.f}});
    alternative.m_alternative_index = 1;
    alternative.Calculate(&emitter);
    EXPECT_FLOAT_EQ(emitter.m_particles[2].m_scale, 1.f);
    EXPECT_FLOAT_EQ(emitter.m_particles[0].m_scale, 5.f);

    // Kind 7: each particle its own stable place between the curves.
    for (sPart& p : emitter.m_particles)
        p.m_scale = 0.f;
    auto stable = Track<7, TRACK_SCALE>({{0.f, 0.f}, {0.f, 100.f}});
    stable.m_random_slot = 5;
    // Run twice: the sum is exactly double because the number read for a particle stays the same.
    // Slot 5 with offset 0 reads entry 5, with offset 30 entry 35.
    stable.Calculate(&emitter);
    stable.Calculate(&emitter);
    EXPECT_FLOAT_EQ(emitter.m_particles[0].m_scale, 2 * 5.f);    // entry 5
    EXPECT_FLOAT_EQ(emitter.m_particles[3].m_scale, 2 * 35.f);   // entry 35
}

TEST_F(TrackEval, FreshParticleRangesDrawPerMatchingParticleEvenWithNothingToChange)
{
    emitter.m_particles.assign(3, sPart());
    for (sPart& p : emitter.m_particles)
        p.Init(cVector3d(), 1.f);
    emitter.m_particles[1].m_life_time = 0.f;  // does not match
    // Neither parameter changes anything on a particle, but the two kind 8 tracks draw for it all
    // the same. With one particle out of three not matching, that is 2 + 2 draws, and the kind 6
    // track adds none. Leaving out the seemingly useless draws would shift the numbers of all
    // later ones.
    const auto lifeTrack = Track<8, TRACK_LIFE_TIME>({{0.f, 5.f}, {0.f, 6.f}});
    const auto lifeCurve = Track<6, TRACK_LIFE_TIME>({{0.f, 5.f}});
    const auto box = Track<8, TRACK_BOUNDING_BOX>({{0.f, {1, 1, 1}}, {0.f, {2, 2, 2}}});
    std::srand(21);
    std::vector<float> draws;
    for (int i = 0; i < 5; ++i)
        draws.push_back(math_lib::frand());
    std::srand(21);
    lifeTrack.Calculate(&emitter);
    lifeCurve.Calculate(&emitter);
    box.Calculate(&emitter);
    EXPECT_EQ(math_lib::frand(), draws[4]) << "two draws per kind 8 track, one per matching particle";
    EXPECT_EQ(emitter.m_particles[0].m_life_time, 1.f);
    EXPECT_EQ(emitter.m_box_flag, 0u);
}

TEST_F(TrackEval, InterpolatedColoursKeepTheirChannelsRoundedToBytes)
{
    typedef std::pair<float, sColor> K;
    const sColor red(1, 0, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);
    // Kind 0 on the own record.
    const auto reds = Track<0, TRACK_COLOR>({K(0.f, red), K(0.8f, red)});
    // An interpolated channel passes through a whole byte value and is cut, not rounded up: 0.5 *
    // 255 = 127.5 becomes 127, and 0.1 * 255 = 25.5 becomes 25. A result taken straight from a key
    // skips this step.
    const auto ramp = Track<0, TRACK_COLOR>({K(0.f, sColor(0, 0, 0, 1)), K(1.f, sColor(1, 0.2f, 1, 1))});
    struct Case {
        const char* what;
        const tTrackOf<0, TRACK_COLOR>& track;
        float x;
        sColor expected;
    } cases[] = {
        {"between two red keys", reds, 0.5f, red},
        {"at the last key, as stored", reds, 0.8f, red},
        {"a half channel is 127/255", ramp, 0.5f, sColor(127 / 255.f, 25 / 255.f, 127 / 255.f, 1)},
        {"outside the keys, as stored", ramp, 2.f, sColor(1, 0.2f, 1, 1)},
    };
    for (const Case& c : cases) {
        emitter.m_time = c.x;
        c.track.Calculate(&emitter);
        const sColor& got = emitter.m_own.m_color;
        EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.what;
        EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.what;
        EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.what;
        EXPECT_FLOAT_EQ(got.a, c.expected.a) << c.what;
    }
    // A range of colours: the blend of one pair is rounded once.
    auto pair = Track<1, TRACK_COLOR>({K(0.f, sColor(0, 0, 0, 0)), K(0.f, sColor(1, 1, 1, 1))});
    pair.m_random_slot = 50;
    emitter.m_time = 0.f;
    pair.Calculate(&emitter);
    EXPECT_FLOAT_EQ(emitter.m_own.m_color.r, 127 / 255.f);
    EXPECT_FLOAT_EQ(emitter.m_own.m_color.a, 127 / 255.f);
    (void)grey;
}

TEST(TrackMaxTime, IsTheLargestEntryTime)
{
    tTrackOf<1, TRACK_SCALE> range(false);
    EXPECT_EQ(range.GetMaxTime(), 0.f);
    range.m_keys = {{0.5f, 1.f}, {0.5f, 2.f}, {2.f, 1.f}, {2.f, 3.f}};
    EXPECT_EQ(range.GetMaxTime(), 2.f);
    tTrackOf<0, TRACK_COLOR> before(false);
    // The largest time is sought among the entries themselves. Starting the search from 0 would
    // return 0 here instead of -1.
    before.m_keys.resize(2);
    before.m_keys[0].time = -3.f;
    before.m_keys[1].time = -1.f;
    EXPECT_EQ(before.GetMaxTime(), -1.f) << "not limited to positive times";
}

// --- Parameters -----------------------------------------------------------------

class TrackParameters : public ::testing::Test {
protected:
    // One update of an emitter on `data` (reset first) at 60 frames a second.
    void Frame(cEmitter& e, float dt = 1.f / 60.f)
    {
        uint32_t count = 0;
        // The last argument is the group colour, which the own record shows when no colour track
        // replaces it.
        e.Update(cVector3d(), FrontCamera(), dt, count, true, sColor(0.25f, 0.5f, 0.75f, 1));
    }
    cEmitterData data;
};

TEST_F(TrackParameters, VectorsAndTheirComponentsAddUp)
{
    // The vector tracks and the x component share one position: (1, 0, 0) + (0, 2, 0) + 3 in x
    // gives (4, 2, 0). If the sum were not cleared between frames, the second frame would show (8,
    // 4, 0).
    AddTrack<0, TRACK_POSITION>(data, false, {{1, 0, 0}}, {0.f});
    AddTrack<0, TRACK_POSITION>(data, false, {{0, 2, 0}}, {0.f});
    AddTrack<0, TRACK_POSITION_X>(data, false, {3.f}, {0.f});
    AddTrack<0, TRACK_VELOCITY_Y>(data, false, {4.f}, {0.f});
    AddTrack<0, TRACK_ANGLE>(data, false, {0.5f}, {0.f});
    AddTrack<0, TRACK_ANGLE>(data, false, {0.25f}, {0.f});
    data.Reset();
    cEmitter e(&data);
    for (int frame = 0; frame < 3; ++frame) {
        Frame(e);
        EXPECT_EQ(e.m_own.m_position, cVector3d(4, 2, 0)) << "rebuilt from zero every frame";
        EXPECT_EQ(e.m_own.m_velocity, cVector3d(0, 4, 0));
        EXPECT_FLOAT_EQ(e.m_own.m_angle, 0.75f);
    }
}

TEST_F(TrackParameters, EmitRatesAndEventCounts)
{
    // The curve is a rate: 30 a second over 1/60 s adds 0.5 a frame. The event is a count and adds
    // its 30 at once, not scaled by the frame time. Its time of 0.05 s is the end of the third
    // frame, so that is where the jump comes.
    AddTrack<0, TRACK_EMIT>(data, false, {30.f}, {0.f});
    AddTrack<3, TRACK_EMIT>(data, false, {30.f}, {0.05f});
    // Adds nothing to the angle; it is there for its last key time, which makes the effect 1 s
    // long so that the event at 0.05 s lies inside it.
    AddTrack<0, TRACK_ANGLE>(data, false, {0.f, 0.f}, {0.f, 1.f});  // length 1
    data.Reset();
    cEmitter e(&data);
    const float expected[] = {0.5f, 1.f, 1.5f + 30.f, 2.f + 30.f};
    for (float after : expected) {
        Frame(e, 1.f / 60.f);
        // Emission takes whole particles before the tracks add.
        EXPECT_NEAR(e.m_emit_accumulator + float(e.m_particles.size()), after, 1e-4f);
    }
}

TEST_F(TrackParameters, ReplacingParameters)
{
    AddTrack<0, TRACK_LIFE_TIME>(data, false, {2.f}, {0.f});
    AddTrack<0, TRACK_BOUNDING_BOX>(data, false, {{-2, 3, -4}}, {0.f});
    AddTrack<0, TRACK_COLOR>(data, false, {sColor(0, 1, 0, 1)}, {0.f});
    data.Reset();
    cEmitter e(&data);
    Frame(e);
    EXPECT_EQ(e.m_own.m_life_time, 2.f);
    EXPECT_EQ(e.m_box_flag, 1u);
    // The box track gives (-2, 3, -4); the half size takes the absolute value of each component,
    // so the signs in the file do not matter.
    EXPECT_EQ(e.m_box_half_size, cVector3d(2, 3, 4));
    EXPECT_EQ(e.m_own.m_color, sColor(0, 1, 0, 1)) << "the colour track replaces the group colour";

    cEmitterData plain;
    cEmitter p(&plain);
    Frame(p);
    EXPECT_EQ(p.m_own.m_color, sColor(0.25f, 0.5f, 0.75f, 1)) << "without a colour track the group colour";
}

}  // namespace

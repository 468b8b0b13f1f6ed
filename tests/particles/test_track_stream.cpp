// The key list of tracks (Load, Save) and the conversion of the older
// track layout, against byte fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "stderr_capture.h"
#include "support_particles.h"
#include "track.h"
#include "track_factory.h"

namespace {

// Returns a copy of the keys after reading them in the current layout, or in the older one with
// `convert`. The value type follows from the parameter M, so a caller gets floats, vectors or
// colours without naming them.
template <int N, int M>
std::vector<sTrackData<typename tTrackOf<N, M>::ValueType>> Loaded(const std::string& bytes, bool convert = false)
{
    tTrackOf<N, M> t(false);
    cMemoryStream s = StreamOf(bytes);
    if (convert)
        t.Convert(&s);
    else
        t.Load(&s);
    return t.m_keys;
}

template <int N, int M>
std::string Saved(const std::vector<sTrackData<typename tTrackOf<N, M>::ValueType>>& keys)
{
    // The keys are put in directly, without going through Load, so Save is tested on its own.
    tTrackOf<N, M> t(false);
    t.m_keys = keys;
    cMemoryStream s;
    t.Save(&s);
    return StreamText(s);
}

TEST(TrackKeyList, EachValueTypeHasItsByteForm)
{
    const std::string floats = cBytes().u32(2).f32(0.f).f32(1.5f).f32(2.f).f32(-3.f).s;
    auto f = Loaded<0, TRACK_SCALE>(floats);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].time, 2.f);
    EXPECT_EQ(f[1].value, -3.f);
    // The extra parentheses are needed: without them the comma between the template arguments
    // would split the macro's argument in two.
    EXPECT_EQ((Saved<0, TRACK_SCALE>(f)), floats);

    const std::string vectors = cBytes().u32(1).f32(0.25f).f32(1.f).f32(2.f).f32(3.f).s;
    auto v = Loaded<2, TRACK_VELOCITY>(vectors);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].time, 0.25f);
    EXPECT_EQ(v[0].value, cVector3d(1, 2, 3));
    EXPECT_EQ((Saved<2, TRACK_VELOCITY>(v)), vectors);

    // Colour keys are stored time, alpha, red, green, blue.
    const std::string colours = cBytes().u32(1).f32(0.5f).f32(1.f).f32(0.25f).f32(0.5f).f32(0.75f).s;
    auto c = Loaded<6, TRACK_COLOR>(colours);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].time, 0.5f);
    // The file has 1 first among the channels, and it must end up as alpha, the last argument
    // here. The other three are all different, so a shifted order would show.
    EXPECT_EQ(c[0].value, sColor(0.25f, 0.5f, 0.75f, 1.f));
    EXPECT_EQ((Saved<6, TRACK_COLOR>(c)), colours);

    EXPECT_TRUE((Loaded<0, TRACK_SCALE>(cBytes().u32(0).s).empty()));
    // Two of the count's four bytes. The explicit length matters, as the second byte is zero and
    // would otherwise end the string.
    EXPECT_TRUE((Loaded<0, TRACK_SCALE>(std::string("\x01\x00", 2)).empty())) << "no whole count";
}

TEST(TrackKeyList, AListCutShortKeepsTheKeysItBegins)
{
    StderrCapture log;
    // Count 3, then 12 bytes: one whole key and the time of the second.
    auto f = Loaded<0, TRACK_MASS>(cBytes().u32(3).f32(1.f).f32(2.f).f32(3.f).s);
    // A key that has begun counts: 12 bytes at 8 a key give two, not one, and the value that is
    // missing stays zero.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].time, 1.f);
    EXPECT_EQ(f[0].value, 2.f);
    EXPECT_EQ(f[1].time, 3.f);
    EXPECT_EQ(f[1].value, 0.f);

    // A vector value cut short keeps the bytes that arrived.
    auto v = Loaded<0, TRACK_POSITION>(cBytes().u32(1).f32(1.f).f32(4.f).raw(std::string("\x00\x00", 2)).s);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].value.x, 4.f);
    EXPECT_EQ(v[0].value.y, 0.f);
    EXPECT_EQ(v[0].value.z, 0.f);

    // A count of 2^32 - 1 before two keys' worth of bytes sizes nothing
    // beyond them.
    auto huge = Loaded<6, TRACK_COLOR>(cBytes().u32(0xFFFFFFFFu).raw(std::string(40, '\0')).s);
    EXPECT_EQ(huge.size(), 2u);
    EXPECT_NE(log.Text().find("count 4294967295 cut to 2"), std::string::npos);
}

// Saving and loading again gives the same bytes for tracks of every value type.
template <int N, int M>
void RoundTrip(const std::string& bytes)
{
    // The comparison is made on bytes, not on values, so it also catches changes that == on floats
    // would hide, such as a lost sign of zero.
    auto keys = Loaded<N, M>(bytes);
    const std::string saved = Saved<N, M>(keys);
    EXPECT_EQ(saved, bytes) << N << ", " << M;
    EXPECT_EQ((Saved<N, M>(Loaded<N, M>(saved))), saved);
}

TEST(TrackKeyList, SaveWritesWhatLoadReads)
{
    cBytes floats, vectors, colours;
    floats.u32(3);
    vectors.u32(3);
    colours.u32(3);
    for (int i = 0; i < 3; ++i) {
        // The value is the next float above i, which any detour through rounded text or another
        // precision would likely change; for i = 0 it is the smallest number above zero. The
        // vectors add a negative zero and very small and very large numbers.
        floats.f32(i * 0.5f).f32(std::nextafter(float(i), 10.f));
        vectors.f32(i * 0.5f).f32(-1.f * i).f32(1e-30f).f32(3e30f);
        colours.f32(i * 0.5f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f);
    }
    RoundTrip<0, TRACK_EMIT>(floats.s);
    // Kinds 5, 7, 1 and 8 take their keys in pairs when evaluated, yet an odd list of three must
    // come through whole: loading and saving do not look at the pairing.
    RoundTrip<5, TRACK_ANGLE>(floats.s);
    RoundTrip<7, TRACK_ACCELERATION_Z>(floats.s);
    RoundTrip<1, TRACK_BOUNDING_BOX>(vectors.s);
    RoundTrip<8, TRACK_POSITION>(vectors.s);
    RoundTrip<4, TRACK_COLOR>(colours.s);
}

TEST(TrackConvert, FloatAndAngleCurves)
{
    // The same bytes are read for two parameters. The angular velocity is turned from degrees into
    // radians, 180 becoming pi, while the life time keeps its 180.
    const std::string degrees = cBytes().u32(2).f32(0.f).f32(180.f).f32(1.f).f32(-90.f).s;
    auto angle = Loaded<0, TRACK_ANGULAR_VELOCITY>(degrees, true);
    ASSERT_EQ(angle.size(), 2u);
    EXPECT_FLOAT_EQ(angle[0].value, 3.1415927f);
    EXPECT_FLOAT_EQ(angle[1].value, -1.5707964f);
    EXPECT_EQ(angle[1].time, 1.f);
    auto plain = Loaded<7, TRACK_LIFE_TIME>(degrees, true);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].value, 180.f);
}

TEST(TrackConvert, PackedColours)
{
    // The word 0x80FF8000 holds alpha 0x80, red 0xFF, green 0x80 and blue 0. The second key has
    // its time but only two bytes of its colour, which then becomes zero in all channels, alpha
    // included.
    const std::string packed = cBytes().u32(2).f32(0.25f).u32(0x80FF8000u).f32(1.f).raw("\x01\x02").s;
    auto c = Loaded<6, TRACK_COLOR>(packed, true);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].time, 0.25f);
    EXPECT_FLOAT_EQ(c[0].value.r, 1.f);
    EXPECT_FLOAT_EQ(c[0].value.g, 128 / 255.f);
    EXPECT_FLOAT_EQ(c[0].value.b, 0.f);
    EXPECT_FLOAT_EQ(c[0].value.a, 128 / 255.f);
    EXPECT_EQ(c[1].time, 1.f);
    EXPECT_EQ(c[1].value, sColor(0, 0, 0, 0)) << "a packed colour that cannot be read";
}

// Three component curves, each a float key list of (time, value) pairs.
std::string Curves(const std::vector<std::vector<std::pair<float, float>>>& xyz)
{
    cBytes b;
    for (const auto& curve : xyz) {
        b.u32(static_cast<uint32_t>(curve.size()));
        for (const auto& k : curve)
            b.f32(k.first).f32(k.second);
    }
    return b.s;
}

TEST(TrackConvert, VectorCurvesMergeIntoKeys)
{
    // The second case shows how closeness is measured. 0.000005 lies within 1e-5 of the kept time
    // 0 and is dropped. 0.000012 is only 0.000007 from the dropped one but more than 1e-5 from 0,
    // so it stays. In the first case x at 0.5 is halfway from 1 to 3, and y, with a single key, is
    // 2 throughout.
    struct Case {
        const char* what;
        std::string bytes;
        bool paired;  // converted for kind 1 instead of kind 0
        std::vector<float> times;
        std::vector<cVector3d> values;
    } cases[] = {
        {"plain curves sampled at every time",
         Curves({{{0, 1}, {1, 3}}, {{0.5f, 2}}, {{0, 0}, {1, 0}}}),
         false,
         {0.f, 0.5f, 1.f},
         {{1, 2, 0}, {2, 2, 0}, {3, 2, 0}}},
        {"times closer than 1e-5 to the last kept merge",
         Curves({{{0, 1}, {0.000005f, 1}}, {{0.000012f, 2}}, {{1, 3}}}),
         false,
         {0.f, 0.000012f, 1.f},
         {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"paired curves give a minimum and a maximum key per time",
         Curves({{{0, 1}, {0, 2}, {1, 3}, {1, 4}}, {{0, 1}, {0, 2}, {1, 3}, {1, 4}}, {{0, 1}, {0, 2}, {1, 3}, {1, 4}}}),
         true,
         {0.f, 0.f, 1.f, 1.f},
         {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}},
        {"empty curves", Curves({{}, {}, {}}), false, {}, {}},
    };
    for (const Case& c : cases) {
        auto keys = c.paired ? Loaded<1, TRACK_POSITION>(c.bytes, true) : Loaded<0, TRACK_POSITION>(c.bytes, true);
        ASSERT_EQ(keys.size(), c.times.size()) << c.what;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].time, c.times[i]) << c.what << " key " << i;
            EXPECT_EQ(keys[i].value, c.values[i]) << c.what << " key " << i;
        }
    }
    // The event kinds convert as paired curves too; kind 6 as plain ones.
    const std::string pairs = Curves({{{0, 1}, {0, 2}}, {{0, 1}, {0, 2}}, {{0, 1}, {0, 2}}});
    EXPECT_EQ((Loaded<3, TRACK_VELOCITY>(pairs, true).size()), 2u);
    EXPECT_EQ((Loaded<6, TRACK_VELOCITY>(pairs, true).size()), 1u);
}

}  // namespace

// Emitter group files: the reader, the derived data of each emitter, the
// defaults and per-frame clearing of the own record, damaged files and the
// "emitter" resource.
#include <gtest/gtest.h>

#include "emitter.h"
#include "emitter_data.h"
#include "graphics_services.h"
#include "particle_resources.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "support_particles.h"

namespace {

// The first emitter mixes range, event and curve tracks, alternative and plain, so that slots,
// alternative indices and length each have something to tell apart. Its latest emitter key is at
// 4, while a particle key at 7 lies beyond it on purpose. The second emitter has no tracks at all.
// Changing a track here shifts the expected arrays in TracksSlotsAlternativesAndLength.
const char* const kGroupText = R"(
emitter_group fx
texture none
loop
emitter
track emitter scale range
key 0 1 2
key 2.5 1 2
track emitter angle event_range
key 4 0 1
track emitter mass range
key 1 1 1
track particle scale particle_curve alternative
key 0 1
track particle scale particle_range alternative
key 0 1 2
track particle scale particle_range alternative
key 7 1 2
track particle scale particle_curve
key 0 3
track particle mass particle_range
key 0 1 2
emitter
)";

class EmitterFile : public ::testing::Test {
protected:
    // Process-wide singletons outlive a test, so deleting them keeps the folders and resources of
    // one test out of the next.
    void TearDown() override { SingletoneManager::process().DeleteAll(); }
    // Reads into the one shared `data`, so a test that calls this repeatedly also relies on each
    // load replacing what the previous one left.
    bool Load(const std::string& bytes)
    {
        cMemoryStream s = StreamOf(bytes);
        return data.Load(&s);
    }
    cEmitterGroupData data;
};

TEST_F(EmitterFile, AnEmptyFile)
{
    // The smallest whole file: an emitter count of 0, the texture name, the group name and the
    // loop byte, in that order.
    ASSERT_TRUE(Load(cBytes().u32(0).str("").str("").u8(0).s));
    EXPECT_TRUE(data.m_emitters.empty());
    EXPECT_FALSE(data.m_texture);
    EXPECT_EQ(data.m_name, "");
    EXPECT_FALSE(data.m_loop);
}

TEST_F(EmitterFile, TracksSlotsAlternativesAndLength)
{
    ASSERT_TRUE(Load(CompileText(kGroupText)));
    ASSERT_EQ(data.m_emitters.size(), 2u);
    EXPECT_EQ(data.m_name, "fx");
    EXPECT_TRUE(data.m_loop);
    EXPECT_FALSE(data.m_texture) << "an unknown texture name";

    const cEmitterData& e = *data.m_emitters[0];
    ASSERT_EQ(e.m_emitter_tracks.size(), 3u);
    ASSERT_EQ(e.m_particle_tracks.size(), 5u);
    // The emitter tracks end at 2.5 (scale), 4 (angle) and 1 (mass), and the largest of them
    // becomes the length.
    EXPECT_FLOAT_EQ(e.m_max_time, 4.f) << "emitter tracks only; particle key at 7 does not count";
    // Range tracks take the next random slot of their list, and event_range counts as one of them,
    // hence 0, 1, 2.
    const uint32_t emitterSlots[] = {0, 1, 2};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(e.m_emitter_tracks[i]->m_random_slot, emitterSlots[i]) << i;
    // Numbering starts again at 0 for the particle list. The curves at positions 0 and 3 draw no
    // random number and stay at 0, so the three ranges get 0, 1 and 2.
    const uint32_t particleSlots[] = {0, 0, 1, 0, 2};
    // Alternatives are numbered in file order within their parameter. The last two tracks are not
    // alternatives and carry 255, even the plain scale curve that shares its parameter with the
    // first three.
    const uint32_t alternatives[] = {0, 1, 2, 255, 255};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(e.m_particle_tracks[i]->m_random_slot, particleSlots[i]) << i;
        EXPECT_EQ(e.m_particle_tracks[i]->m_alternative_index, alternatives[i]) << i;
    }
    ASSERT_EQ(e.m_alternatives[TRACK_SCALE].size(), 3u);
    // The alternatives list points at the same track objects as the particle list; it holds no
    // copies.
    EXPECT_EQ(e.m_alternatives[TRACK_SCALE][2], e.m_particle_tracks[2]);
    EXPECT_TRUE(e.m_alternatives[TRACK_MASS].empty());
    for (int p = 0; p < TRACK_PARAMETER_COUNT; ++p)
        EXPECT_EQ(e.Has(p), p == TRACK_SCALE || p == TRACK_ANGLE || p == TRACK_MASS) << p;

    const cEmitterData& empty = *data.m_emitters[1];
    EXPECT_TRUE(empty.m_emitter_tracks.empty());
    EXPECT_EQ(empty.m_max_time, 0.f);
    EXPECT_TRUE(empty.m_exists.none());
}

TEST_F(EmitterFile, DefaultsAndPerFrameClearing)
{
    cEmitterData none;
    // The record starts with values that differ from the defaults, so each check below shows that
    // SetNonExistsValues really wrote the field.
    sPart own(cVector3d(), 3.f);
    own.m_position = own.m_velocity = cVector3d(5, 5, 5);
    own.m_angle = 2.f;
    own.m_color = sColor(0, 0, 0, 0);
    none.SetNonExistsValues(own);
    EXPECT_EQ(own.m_mass, 1.f);
    EXPECT_EQ(own.m_scale, 100.f);
    EXPECT_EQ(own.m_life_time, 1.f);
    EXPECT_EQ(own.m_color, sColor(1, 1, 1, 1));
    EXPECT_EQ(own.m_position, cVector3d());
    EXPECT_EQ(own.m_velocity, cVector3d());
    EXPECT_EQ(own.m_angle, 0.f);
    float accumulator = 0.25f;
    // The default rate adds 100 * 0.5 = 50 to the 0.25 carried over, so the fraction of a particle
    // is not lost between frames. The colour passed in replaces the record's white.
    none.ResetValues(own, accumulator, 0.5f, sColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(accumulator, 50.25f) << "100 particles a second without an emit track";
    EXPECT_EQ(own.m_color, sColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(own.m_scale, 100.f) << "a parameter without tracks keeps its default";

    // Only a position-y track: x and z keep their default, the whole
    // position is cleared each frame; an emit track stops the default rate.
    cEmitterData y;
    // From here on the parameters with tracks are position y, emit and scale, so the two calls
    // below must treat them differently from the rest.
    AddTrack<0, TRACK_POSITION_Y>(y, false, {1.f}, {0.f});
    AddTrack<0, TRACK_EMIT>(y, false, {0.f}, {0.f});
    AddTrack<0, TRACK_SCALE>(y, false, {0.f}, {0.f});
    y.Reset();
    own.m_position = cVector3d(5, 5, 5);
    own.m_scale = 7.f;
    // Defaults go only to parameters without a track: x and z fall back to 0, while y keeps 5 and
    // scale keeps 7.
    y.SetNonExistsValues(own);
    EXPECT_EQ(own.m_position, cVector3d(0, 5, 0));
    EXPECT_EQ(own.m_scale, 7.f);
    accumulator = 0.f;
    // Clearing works the other way round: scale has a track now, so 7 becomes 0 instead of
    // staying. The emit track, though its rate is 0, keeps the default 50 particles from being
    // added.
    y.ResetValues(own, accumulator, 0.5f, sColor(1, 1, 1, 1));
    EXPECT_EQ(own.m_position, cVector3d());
    EXPECT_EQ(own.m_scale, 0.f);
    EXPECT_EQ(accumulator, 0.f);
}

// A particle's choice of alternative is a byte (255: none): of 300
// alternatives of one parameter the first 255 are kept (logged) and every
// particle draws one of them.  The tracks after them keep their slots.
TEST_F(EmitterFile, AlternativesPastTheByteAreDropped)
{
    // Indices 0 to 254 are usable because 255 means no choice, so 300 - 255 = 45 tracks are
    // dropped. The mass track comes last to show that reading goes on correctly after the dropped
    // ones.
    std::string text = "emitter_group many\ntexture none\nemitter\n";
    for (int i = 0; i < 300; ++i)
        text += "track particle scale particle_curve alternative\nkey 0 " + std::to_string(i) + "\n";
    text += "track particle mass particle_range\nkey 0 1 2\n";
    StderrCapture log;
    ASSERT_TRUE(Load(CompileText(text)));
    EXPECT_NE(log.Text().find("parameter 7 has 45 alternative tracks past the 255"), std::string::npos)
        << log.Text();
    const cEmitterData& e = *data.m_emitters[0];
    ASSERT_EQ(e.m_alternatives[TRACK_SCALE].size(), 255u);
    // 255 kept scale alternatives plus the mass track.
    ASSERT_EQ(e.m_particle_tracks.size(), 256u);
    EXPECT_EQ(e.m_particle_tracks[254]->m_alternative_index, 254u);
    EXPECT_EQ(e.m_particle_tracks.back()->m_parameter, TRACK_MASS);
    EXPECT_EQ(e.m_particle_tracks.back()->m_random_slot, 0u);

    cEmitter emitter(&e);
    // An accumulator of 2000 asks for 2000 particles. With even draws over 255 choices, the chance
    // that none picks index 254 is about 0.04 percent.
    emitter.m_emit_accumulator = 2000.f;
    emitter.Emit(cVector3d());
    bool highest = false;
    for (const sPart& p : emitter.m_particles) {
        // A selector of 255 would mean that the particle has no alternative, although the
        // parameter offers some.
        ASSERT_LT(p.m_selectors[TRACK_SCALE], 255);
        highest = highest || p.m_selectors[TRACK_SCALE] == 254;
    }
    EXPECT_TRUE(highest) << "the last kept alternative is drawn too";
}

TEST_F(EmitterFile, UnknownTracksRefuseTheFile)
{
    // The last kind has all bits set, which would turn into -1 if it were handled as a signed
    // number.
    struct Case {
        const char* what;
        uint32_t parameter, kind;
    } cases[] = {{"kind 9", 3, 9}, {"parameter 21", 21, 0}, {"kind 2^32 - 1", 0, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        StderrCapture log;
        // A complete emitter stands before the bad track and valid names follow it, so the checks
        // below prove that a refused load keeps nothing, not even the part already read.
        const std::string bytes = cBytes()
                                      .u32(2)
                                      .u32(0).u32(0)                                  // a whole emitter
                                      .u32(1).u32(c.parameter).u32(c.kind).u8(0).u32(0)  // the unknown track
                                      .u32(0)
                                      .str("tex").str("name").u8(1)
                                      .s;
        EXPECT_FALSE(Load(bytes)) << c.what;
        EXPECT_TRUE(data.m_emitters.empty()) << c.what;
        EXPECT_EQ(data.m_name, "") << c.what;
        EXPECT_NE(log.Text().find("no such track"), std::string::npos) << c.what;
    }
}

TEST_F(EmitterFile, CountsBeyondTheDataAndEveryCutLoadWithoutHarm)
{
    {
        StderrCapture log;
        // Both the emitter count and the first track count claim far more than the eight bytes
        // present. The counts are cut and the load still succeeds, unlike with an unknown track.
        ASSERT_TRUE(Load(cBytes().u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).s));
        EXPECT_LE(data.m_emitters.size(), 1u);
        EXPECT_NE(log.Text().find("cut to"), std::string::npos);
    }
    const std::string whole = CompileText(kGroupText);
    StderrCapture quiet;
    // Tries every prefix, from no bytes to the whole file. The result of Load is ignored because
    // only the state left behind matters: each emitter in the list must be readable and have a
    // sensible length.
    for (size_t n = 0; n <= whole.size(); ++n) {
        Load(whole.substr(0, n));
        for (const cEmitterData* e : data.m_emitters)
            EXPECT_GE(e->m_max_time, 0.f);
    }
    // The same object must still load the whole file after all the damaged ones.
    EXPECT_TRUE(Load(whole));
    EXPECT_EQ(data.m_emitters.size(), 2u);
}

TEST_F(EmitterFile, TheEmitterResourceBuildsANewDescriptionAtEachLoad)
{
    ScratchDir dir("emitters");
    ASSERT_FALSE(dir.path().empty());
    dir.Write("res/fx.emitter", CompileText(kGroupText));
    // One emitter with one track of parameter 99, which does not exist.
    dir.Write("res/broken.emitter", cBytes().u32(1).u32(1).u32(99).u32(0).u8(0).s);
    ASSERT_TRUE(MountParticleFolder(dir.path(), "res"));

    // Kept as a plain pointer past the end of the reference, because dropping the last reference
    // frees the description but leaves the resource object in place.
    cEmitterResource* resource = nullptr;
    {
        res_ptr<cEmitterResource> fx("fx");
        ASSERT_TRUE(fx);
        EXPECT_STREQ(fx->GetType(), "emitter");
        ASSERT_NE(fx->m_data, nullptr);
        EXPECT_EQ(fx->m_data->m_emitters.size(), 2u);
        EXPECT_EQ(fx->m_data->m_name, "fx");
        resource = fx.get();
    }
    EXPECT_EQ(resource->m_data, nullptr) << "unloaded with the last reference";
    {
        res_ptr<cEmitterResource> again("fx");
        // The second request finds the same resource object, with its description loaded anew.
        ASSERT_EQ(again.get(), resource);
        ASSERT_NE(again->m_data, nullptr);
        EXPECT_EQ(again->m_data->m_emitters.size(), 2u);
    }
    // The capture opens before the resource is requested, so that it catches the message its load
    // writes.
    StderrCapture log;
    res_ptr<cEmitterResource> broken("broken");
    ASSERT_TRUE(broken);
    // A refused file still gives a usable resource with an empty group, so code that uses it finds
    // a description rather than null.
    ASSERT_NE(broken->m_data, nullptr);
    EXPECT_TRUE(broken->m_data->m_emitters.empty());
    EXPECT_NE(log.Text().find("emitter group \"broken\" refused"), std::string::npos);
}

}  // namespace

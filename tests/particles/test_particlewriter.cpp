// The particle writer: text descriptions into emitter group and psys files.
#include <gtest/gtest.h>

#include <fstream>

#include "emitter_data.h"
#include "particle_writer.h"
#include "scratch_dir.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "support_particles.h"
#include "track.h"

namespace {

// Compiles a text, loads the bytes with the real reader and compares the values, so writer and
// reader are checked against each other. The text mixes a trailing comment, single entries, paired
// keys, and tracks given by name and by number.
TEST(ParticleWriter, EmitterGroupsReadBackAsWritten)
{
    const std::string bytes = CompileText(R"(
emitter_group glow   # the group's name
texture dot
emitter
track emitter color event_random
key 0.5  1 0 0 1   0 0 1 0.5
entry 2  0.1 0.2 0.3 0.4
track particle velocity particle_curve alternative
key 0 1 2 3
track particle 13 7
key 1 4 5
)");
    cMemoryStream s = StreamOf(bytes);
    cEmitterGroupData data;
    ASSERT_TRUE(data.Load(&s));
    EXPECT_EQ(data.m_name, "glow");
    // The text has no loop statement, so the flag stays off.
    EXPECT_FALSE(data.m_loop);
    ASSERT_EQ(data.m_emitters.size(), 1u);
    const cEmitterData& e = *data.m_emitters[0];
    ASSERT_EQ(e.m_emitter_tracks.size(), 1u);
    ASSERT_EQ(e.m_particle_tracks.size(), 2u);

    // Kind and parameter are both template arguments of the track class, so a successful cast
    // proves the two at once.
    const auto* colour = dynamic_cast<const tTrackOf<5, TRACK_COLOR>*>(e.m_emitter_tracks[0]);
    ASSERT_NE(colour, nullptr);
    // The key line gives two entries that share time 0.5 and the entry line adds one at time 2,
    // which makes 2 + 1 = 3.
    ASSERT_EQ(colour->m_keys.size(), 3u) << "a range key is a pair of entries; an entry is one";
    EXPECT_EQ(colour->m_keys[0].value, sColor(1, 0, 0, 1));
    EXPECT_EQ(colour->m_keys[1].value, sColor(0, 0, 1, 0.5f));
    EXPECT_EQ(colour->m_keys[1].time, 0.5f);
    EXPECT_EQ(colour->m_keys[2].value, sColor(0.1f, 0.2f, 0.3f, 0.4f));

    const auto* velocity = dynamic_cast<const tTrackOf<6, TRACK_VELOCITY>*>(e.m_particle_tracks[0]);
    ASSERT_NE(velocity, nullptr);
    EXPECT_TRUE(velocity->m_bAlternative);
    EXPECT_EQ(velocity->m_keys[0].value, cVector3d(1, 2, 3));
    // The numbers 13 and 7 in the text select this class. Its key line holds a time and two
    // values, so 4 and 5 become two entries at time 1.
    const auto* z = dynamic_cast<const tTrackOf<7, TRACK_POSITION_Z>*>(e.m_particle_tracks[1]);
    ASSERT_NE(z, nullptr) << "parameters and kinds by number";
    ASSERT_EQ(z->m_keys.size(), 2u);
    EXPECT_EQ(z->m_keys[1].value, 5.f);
    // There is no fixture here to do this, so the test clears the process-wide singletons itself.
    SingletoneManager::process().DeleteAll();
}

TEST(ParticleWriter, RefusesWhatItCannotWrite)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 0: empty description"},
        {"texture x\n", "line 1: a description starts with"},
        {"emitter_group\ntrack emitter emit curve\n", "line 2: \"track\" before any \"emitter\""},
        {"emitter_group\nemitter\nkey 0 1\n", "line 3: \"key\" before any \"track\""},
        {"emitter_group\nemitter\ntrack emitter spin curve\n", "line 3: unknown parameter: spin"},
        {"emitter_group\nemitter\ntrack emitter emit sometimes\n", "line 3: unknown kind: sometimes"},
        {"emitter_group\nemitter\ntrack emitter position range\nkey 0 1 2 3\n", "line 4: \"key\" takes 7 number(s)"},
        {"emitter_group\nemitter\ntrack emitter 40 0\nkey 0 1\n", "line 3: no track of parameter 40 and kind 0"},
        {"emitter_group\nemitter\ntrack emitter 20 9\n", "line 3: no track of parameter 20 and kind 9"},
        {"psys\nlife x\n", "line 2: not a number: x"},
        {"psys\nemit_count 1.5\n", "line 2: \"emit_count\" takes an integer"},
        {"psys\nanimation a\n", "line 2: animation NAME LENGTH [loop]"},
        {"psys\nwobble 1\n", "line 2: unknown statement: wobble"},
    };
    for (const Case& c : cases) {
        StderrCapture log;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CompileParticleDescription(c.text, bytes, &error)) << c.text;
        // rfind with position 0 matches only at the very start, so the line number must be right
        // while the end of the message may vary.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(ParticleWriter, TheToolWritesTheFile)
{
    ScratchDir dir("particlewriter");
    ASSERT_FALSE(dir.path().empty());
    // The first number of the color statement is the key's time, so 0 1 0.5 0 1 means red 1, green
    // 0.5, blue 0 and alpha 1 at time 0.
    dir.Write("smoke.txt", "psys\nemit_count 3\nlife 2 0.5\ntexture puff\ncolor 0 1 0.5 0 1\nanimation go 4 loop\n");
    StderrCapture log;
    // The exit code tells the failures apart: 2 for a wrong number of arguments, 1 for an input
    // file that is not there.
    EXPECT_EQ(ParticleWriterMain({"only one"}), 2);
    EXPECT_EQ(ParticleWriterMain({dir.path() + "/missing.txt", dir.path() + "/x.psys"}), 1);
    ASSERT_EQ(ParticleWriterMain({dir.path() + "/smoke.txt", dir.path() + "/smoke.psys"}), 0);
    // Binary mode keeps the bytes as written on platforms that translate line ends in text files.
    std::ifstream in(dir.path() + "/smoke.psys", std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sParticles p;
    cMemoryStream s = StreamOf(bytes);
    StreamConverter::Read(&s, p);
    EXPECT_EQ(p.m_emit_count, 3);
    EXPECT_EQ(p.m_life_base, 2.f);
    EXPECT_EQ(p.m_life_variance, 0.5f);
    EXPECT_EQ(p.m_texture_name, "puff");
    ASSERT_EQ(p.m_color_keys.size(), 1u);
    EXPECT_EQ(p.m_color_keys[0].color, sColor(1, 0.5f, 0, 1));
    ASSERT_EQ(p.m_animations.size(), 1u);
    EXPECT_EQ(p.m_animations[0].name, "go");
    EXPECT_TRUE(p.m_animations[0].loop);
    // The reader must use up every byte; a field that only the writer knows would leave some over.
    EXPECT_TRUE(s.is_eos());
}

}  // namespace

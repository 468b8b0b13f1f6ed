// The kit file writer: the description's statements and errors, file
// identifiers, the tool's command line, and the game's shipped effects,
// each written, opened and played.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "kit_reader.h"
#include "scratch_dir.h"
#include "support_kit.h"
#include "utils.h"

namespace {

using PtcWriterTest = KitTest;

// Each description must be refused, with the same message in the error string and in the log. The
// expected texts are searched for as substrings, so an entry may give just the start of a message,
// as the 1.46 version case does.
TEST_F(PtcWriterTest, DescriptionErrorsNameTheirLine)
{
    struct Case {
        // A std::string rather than a pointer because the last case builds its text at run time,
        // with a 300-character name to pass the 255-byte limit.
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"particles p\n", "line 1: \"particles\": only inside an emitter"},
        {"emitter e\n  rate 10\n", "line 2: rate: only inside a particle type (particles NAME)"},
        {"emitter e\n  particles p\n    life 10 .. \n", "line 3: life: a value is missing"},
        {"emitter e\n  particles p\n    size 1:2 x\n", "line 3: size: \"x\" is not part of a value"},
        {"emitter e\n  particles p\n    rate 0:1:2\n", "line 3: rate: \"0:1:2\" is not a key X:Y"},
        {"emitter e\n  particles p\n    colour 1,1,1\n", "line 3: \"colour\" is not a statement"},
        {"emitter e\n  particles p\n    color 1,1\n", "line 3: color: \"1,1\" is not a key X:R,G,B"},
        {"emitter e\n  duration soon\n", "line 2: duration: \"soon\" is not a number"},
        {"emitter e\n  duration\n", "line 2: duration takes 1 value"},
        {"emitter e\n  shape star 3\n", "line 2: shape: \"star\" is not point"},
        {"emitter e\n  shape line 10 outward\n", "line 2: shape: \"outward\" is not part of a line"},
        {"emitter e\n  particles p\n  records 3 3 3\n", "line 3: records: before the first particle type"},
        {"emitter e\n  particles p\n    max -1\n", "line 3: max: \"-1\" is not a whole number"},
        {"emitter e\n  particles p\n    texture t uv 0 0 1\n", "line 3: texture: a number is missing"},
        {"folder f\n  emitter e\n", "line 2: folder \"f\" is not closed with end"},
        {"end\n", "line 1: end: no folder is open"},
        {"identifier -3\n", "line 1: identifier: \"-3\" is not a whole number"},
        {"embed t /no/such/file.png\n", "line 1: embed: cannot read /no/such/file.png"},
        // Before, the missing name was read past the line's words (here the
        // freed name of the line above).
        {"emitter a_name_longer_than_a_short_string\n  particles\n", "line 2: particles takes 1 value"},
        {"emitter e\n  particles # a comment\n    life 10\n", "line 2: particles takes 1 value"},
        {"version effect\n", "line 1: version: the kit reads \"1.18 (release)\" to \"1.45 (release)\", not \"effect\""},
        {"version 1.46 (release)\n", "line 1: version: the kit reads"},
        {"emitter " + std::string(300, 'x'), "text longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> bytes;
        std::string error;
        LogCapture log;
        EXPECT_FALSE(CompilePtcDescription(c.text, bytes, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(log.Text().find(c.error), std::string::npos);
    }
}

// What the statements write: versions, identifiers, embedded textures.
TEST_F(PtcWriterTest, StatementsGiveTheirRecords)
{
    ScratchDir dir("ptcwriter");
    dir.Write("art/star.png", "not really a png");
    const std::string text = R"(
identifier 4242
version 1.20 (release)
embed star art/star.png as images/star.png
emitter old
  records 3 2 0
  particles p
    texture star
    rate 0:10 1:20
    life 100 .. 200
)";
    sPtcSource source;
    std::string error;
    // The last argument is the folder that relative embed paths start from, so art/star.png is
    // found in the scratch folder.
    ASSERT_TRUE(ParsePtcDescription(text, source, &error, dir.path())) << error;
    EXPECT_FALSE(source.randomIdentifier);
    EXPECT_EQ(source.header.identifier, 4242u);
    EXPECT_EQ(source.header.version, "1.20 (release)");
    const kit::ParticleSystemRecord& system = source.entries.at(0).system;
    // The first number of "records 3 2 0" ends up as the emitter's record version, the second as
    // the version of its particle type.
    EXPECT_EQ(system.item.version, 3u);
    EXPECT_EQ(system.types.at(0).version, 2u);
    EXPECT_FALSE(system.types[0].rate.marked);  // curves in the older layout
    // The particle type keeps the embed's short name; the path given after "as" shows up once the
    // kit reads the file back.
    EXPECT_EQ(system.types[0].pictures.files.at(0).name, "star");

    const std::vector<uint8_t> bytes = KitFile(source);
    kit::FileHeader header;
    ASSERT_TRUE(kit::ReadRecordAt(bytes.data(), bytes.size(), 0, header));
    EXPECT_EQ(header.headerVersion, 6u);
    EXPECT_EQ(header.identifier, 4242u);
    const int e = LoadKit(bytes);
    ASSERT_GT(e, 0);
    // Magic_GetTexture takes an index but no emitter, so it works on the particle type locked
    // here; the matching unlock follows when the texture has been checked.
    Magic_LockParticlesType(e, 0);
    MAGIC_TEXTURE t;
    ASSERT_EQ(Magic_GetTexture(0, &t), MAGIC_SUCCESS);
    EXPECT_STREQ(t.file, "images/star.png");
    // Compared by length, since embedded data need not end in a zero byte.
    EXPECT_EQ(std::string(t.data, t.length), "not really a png");
    Magic_UnlockParticlesType();
    Magic_Restart(e);
    EXPECT_TRUE(Advance(e, 500));
    EXPECT_GT(Magic_GetParticlesCount(e), 0);

    // Without an identifier statement every file gets a fresh non-zero one.
    std::set<uint32_t> seen;
    // Four files from identical text must carry four different identifiers; a repeat would leave
    // the set smaller than 4.
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> b = KitFile("emitter e\n");
        kit::FileHeader h;
        ASSERT_TRUE(kit::ReadRecordAt(b.data(), b.size(), 0, h));
        EXPECT_EQ(h.headerVersion, 6u);
        EXPECT_NE(h.identifier, 0u);
        seen.insert(h.identifier);
    }
    EXPECT_EQ(seen.size(), 4u);
}

// The exit codes are 0 for a written file, 2 for a wrong number of arguments, and 1 when reading,
// compiling or writing fails. The description path comes first, the output path second.
TEST_F(PtcWriterTest, CommandLine)
{
    ScratchDir dir("ptcwriter");
    dir.Write("fx/spark.ptcdesc", "emitter effect\n  particles p\n    texture t\n    rate 5\n");
    const std::string out = dir.Abs("spark.ptc");
    EXPECT_EQ(PtcWriterMain({dir.Abs("fx/spark.ptcdesc"), out}), 0);
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(LoadKit(bytes), 0);
    LogCapture log;
    EXPECT_EQ(PtcWriterMain({out}), 2);
    EXPECT_EQ(PtcWriterMain({dir.Abs("missing.ptcdesc"), out}), 1);
    // A description that is readable but wrong: rate stands outside a particle type, so compiling
    // fails, not reading.
    dir.Write("bad.ptcdesc", "rate 5\n");
    EXPECT_EQ(PtcWriterMain({dir.Abs("bad.ptcdesc"), out}), 1);
    // The description is good, but the output folder does not exist, so the failure comes from
    // writing.
    EXPECT_EQ(PtcWriterMain({dir.Abs("fx/spark.ptcdesc"), dir.Abs("no/such/folder/x.ptc")}), 1);
}

// Climbs two folders from the test data: tests/data/../../data/particles is data/particles.
// Without the environment variable the path is relative to the working directory.
std::string EffectsFolder()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/../../data/particles";
}

// Every effect the game plays by name is authored; each one opens, loads as
// an emitter named as the game plays it ("effect", any case, unless the
// table says otherwise), plays, draws textured particles and (unless it
// loops) finishes.
TEST_F(PtcWriterTest, ShippedEffectsPlay)
{
    // The least that must be present. Other descriptions in the folder are played too, and their
    // names need not be listed here.
    const std::set<std::string> needed = {
        "blue_totem", "purple_totem", "red_totem_comet", "white_totem", "wealth_emitter", "cometpoint",
        "sand_sidewind", "time_adder_effect", "orange_totem_effect1", "chest_complete_emitter", "sparks1", "sparks2",
        "score_frenzy_sand"};
    // The effects the game plays by another name than "effect".
    const std::map<std::string, std::string> played = {
        {"cometpoint", "emitter"}, {"sand_sidewind", "emitter"}, {"score_frenzy_sand", "score_frenzy"}};
    std::set<std::string> found;
    DIR* folder = opendir(EffectsFolder().c_str());
    ASSERT_NE(folder, nullptr) << EffectsFolder();
    std::vector<std::string> files;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        const size_t dot = name.rfind(".ptcdesc");
        // Accepts the extension only at the very end: "sparks1.ptcdesc" has it at 7, and 7 + 8 is
        // its length of 15, while "sparks1.ptcdesc.bak" is 19 long and is skipped.
        if (dot != std::string::npos && dot + 8 == name.size())
            files.push_back(name.substr(0, dot));
    }
    closedir(folder);
    // readdir promises no order; sorting keeps the runs and their failure output alike on every
    // machine.
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        found.insert(name);
        std::ifstream in(EffectsFolder() + "/" + name + ".ptcdesc");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<uint8_t> bytes = KitFile(text);
        const int loaded = LoadKit(bytes);
        // A fatal check leaves the whole test, so the files after a broken one are not played and
        // the list of needed names is not compared.
        ASSERT_GT(loaded, 0);
        ASSERT_NE(Magic_GetEmitterName(loaded), nullptr);
        const auto name_played = played.find(name);
        EXPECT_EQ(utils::to_lower(Magic_GetEmitterName(loaded)), name_played != played.end() ? name_played->second : "effect");
        // Summed over all particle types of the emitter, because the total is also the upper bound
        // for the texture ids of the drawn lists below.
        int textures = 0;
        for (int t = 0; t < Magic_GetParticlesTypeCount(loaded); ++t) {
            Magic_LockParticlesType(loaded, t);
            for (int i = 0; i < Magic_GetTextureCount(); ++i) {
                MAGIC_TEXTURE tex;
                Magic_GetTexture(i, &tex);
                // The comparison adds 1 for a texture that has a file name and 0 for one without.
                textures += tex.file != nullptr;
            }
            Magic_UnlockParticlesType();
        }
        EXPECT_GT(textures, 0);

        // A copy is placed and played; the loaded emitter itself is never restarted.
        const int e = Magic_DuplicateEmitter(loaded);
        MAGIC_POSITION at = {200, 300};
        Magic_SetEmitterPosition(e, &at);
        Magic_Restart(e);
        int most = 0;
        double t = 0;
        // Steps of a sixtieth of a second up to 20000 ms, about 1200 updates. The loop ends sooner
        // when Magic_Update reports that the effect is over.
        for (; t < 20000 && Magic_Update(e, 1000.0 / 60.0); t += 1000.0 / 60.0) {
            most = std::max(most, Magic_GetParticlesCount(e));
            for (const sCollectedList& l : CollectParticles(e)) {
                // Ids count from zero, so with 3 textures the drawn lists may use 0, 1 and 2.
                EXPECT_GE(l.list.texture_id, 0);
                EXPECT_LT(l.list.texture_id, textures);
            }
        }
        EXPECT_GT(most, 5);
        // Checks both directions: a looping effect must still be running at the time limit, and
        // any other must have stopped before it.
        EXPECT_EQ(t >= 20000, Magic_GetLoopMode(e) == MAGIC_LOOP);
        // Clears the loaded emitter and its copy, so the next file does not start with emitters
        // left from this one.
        Magic_DestroyAll();
    }
    // Run after the playing loop, so every missing effect is reported by name in one go.
    for (const std::string& name : needed)
        EXPECT_TRUE(found.count(name)) << name << " is not authored";
}

}  // namespace

// The profile's game record: the bytes of every field as laid out, a save
// and load that give the same bytes again, records cut at each field, and
// damaged counts that leave the profile as it was; a damaged record in a
// profile file is kept aside and never saved over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "file.h"
#include "game_variables.h"
#include "profile.h"
#include "profile_manager.h"
#include "profile_record.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"
#include "stream_signer.h"
#include "support_game.h"

namespace {

// Copies the whole buffer from data() and size(), so the result does not depend on where the
// stream's position stands.
std::string Bytes(cMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

// Each call starts from an empty stream, so two records can be compared by comparing the strings
// returned for them. Most tests here use that in place of a field-by-field comparison.
std::string Write(const sProfileGameRecord& r)
{
    cMemoryStream s;
    WriteGameRecord(&s, r);
    return Bytes(s);
}

// The result is that of ReadGameRecord, and r is passed in as the caller left it. Tests rely on
// this to see what a read does to a record that already holds values.
bool Read(const std::string& bytes, sProfileGameRecord& r)
{
    cMemoryStream s;
    s.write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Writing leaves the position at the end. Without going back to the beginning the reader would
    // meet no bytes, which counts as an empty record and not as a failure.
    s.seek(0, SEEK_OFFSET_BEGIN);
    return ReadGameRecord(&s, r);
}

// A level record with every field set.
Match3Level SampleLevel(int seed)
{
    // Each number is the seed plus a different offset, so two fields swapped in the writer or
    // reader give different bytes. Seeds used together, such as 0 and 20, also keep one level's
    // numbers apart from another's.
    Match3Level level;
    level.m_crystalsOnBoard = seed + 1;
    level.m_collectedColors = {CHIP_BLUE, CHIP_WHITE};
    level.m_crystalsTarget = seed + 2;
    level.m_shufflesLeft = seed + 3;
    level.m_movesMade = seed + 4;
    level.m_levelNumber = seed + 5;
    level.m_mode = Match3Level::MODE_PUZZLE;
    level.m_score = seed + 6;
    level.m_elapsedTime = 12.5f;
    level.m_longestCombo = seed + 7;
    level.m_chipsDestroyed = seed + 8;
    level.m_bonusesCollected = seed + 9;
    level.m_totemsActivated = seed + 10;
    level.m_board.write("grid", 4);
    return level;
}

// The expected bytes of SampleLevel(seed), built without the writer under test. With two colours
// and a four-byte board it comes to 16 four-byte values plus "grid", 68 bytes. A level with no
// colours and no board takes 14 values, the 56 bytes used elsewhere in these tests.
std::string LevelBytes(int seed)
{
    return U32(seed + 1) + U32(2) + U32(CHIP_BLUE) + U32(CHIP_WHITE) + U32(seed + 2) + U32(seed + 3) + U32(seed + 4) +
           U32(seed + 5) + U32(2) + U32(seed + 6) + F32(12.5f) + U32(seed + 7) + U32(seed + 8) + U32(seed + 9) +
           U32(seed + 10) + U32(4) + "grid";
}

// A record with something in every field, and its bytes written by hand
// from the layout, field by field.
struct Sample {
    // The three members must stay in step: fields[i] holds the bytes of the i-th part of record,
    // and zeroes[i] what is written for that part after a read that never reached it. A new field
    // in the layout needs an entry in both lists at the same index.
    sProfileGameRecord record;
    std::vector<std::string> fields;   // the 20 fields' bytes
    std::vector<std::string> zeroes;   // each field as a record cut before it reads it
    std::string bytes() const
    {
        std::string all;
        for (const std::string& f : fields)
            all += f;
        return all;
    }
};

// Values are chosen so that order and width show in the bytes. Containers are filled out of order
// where the layout sorts them, and filled in a telling order where the layout keeps it.
Sample MakeSample()
{
    Sample s;
    sProfileGameRecord& r = s.record;
    r.level = SampleLevel(0);
    for (int k = 0; k < sGameStat::KIND_COUNT; ++k) {
        // Four separate ranges, 100 to 400, tell the tables apart, and adding k tells the kinds
        // apart within a table. A mix-up of either sort changes the expected bytes.
        r.stat.m_total[k] = 100 + k;
        r.stat.m_bestCombo[k] = 200 + k;
        r.stat.m_bestLevel[k] = 300 + k;
        r.stat.m_level[k] = 400 + k;
        r.stat.m_combo[k] = 999;  // not saved
    }
    r.stat.m_totalPlayTime = 3600.25f;
    r.stat.m_longestLevelTime = 61.5f;
    r.stat.m_bestLevelScore = 8800;
    r.stat.m_longestCombo = 11;
    r.levelHistory = {SampleLevel(20)};
    // Eleven hex digits do not fit in 32 bits, so a score cut down to an int anywhere on the way
    // would show.
    r.score = 0x123456789AB;
    r.freeStars = 7;
    r.crystals = 8;
    r.currentLevel = 9;
    r.gameLevel = 10;
    // Given as b, a, -5 but expected as 0xFB, a, b. The flags are ordered as signed values, so -5
    // comes first although its byte is the largest.
    r.storyFlags = {'b', 'a', static_cast<signed char>(-5)};
    r.buildings["forge"] = sBuilding{"forge", 3, 4};
    r.awards["medals_count"].level = 2;
    r.awards["medals_count"].value = 40;
    r.awards["medals_count"].third = 5;
    r.awards["medals_count"].thresholds[0] = 77;  // not saved
    // These two lists differ in kind: the sections are expected in the order given, intro before
    // bank, while the shown help is expected sorted, tutor_crystal before tutor_totem.
    r.playedSections = {"intro", "bank"};
    r.shownHelp = {"tutor_totem", "tutor_crystal"};
    r.nameFlags = {{"off", false}, {"on", true}};
    r.newGame = true;
    r.storeState.value = 3;
    r.storeState.caps = {{"bomb", 6}};
    // Sorting goes by character code, so the upper-case "SCORE" is written ahead of
    // "global.currentStage".
    r.variables = {{"global.currentStage", "1"}, {"SCORE", "x"}};
    r.timedLevels[4].m_flag = true;
    // Medal 2 is added before medal 0 on purpose. The medal bits come out as 1, 0, 1 whatever the
    // order, while the won list must keep 2, 0.
    r.timedLevels[4].AddMedal(2);
    r.timedLevels[4].AddMedal(0);
    r.autoBalance = {0, 2};

    std::string stat;
    // The file's order of kinds differs from the index order of the arrays. Each table is written
    // whole before the next, so the totals come out as 100, 105, 101, 102, 103, 104, 106, and then
    // the best combos start at 200.
    const int order[] = {0, 5, 1, 2, 3, 4, 6};  // totems, frenzies, bonuses, chips, crystals, blockers, score
    for (int base : {100, 200, 300, 400})
        for (int kind : order)
            stat += U32(base + kind);
    stat += F32(3600.25f) + F32(61.5f) + U32(8800) + U32(11);

    s.fields = {
        LevelBytes(0),
        stat,
        U32(1) + LevelBytes(20),
        I64(0x123456789AB),
        U32(7),
        U32(8),
        U32(9),
        U32(10),
        U32(3) + U8(0xFB) + "a" + "b",
        U32(1) + Str("forge") + U32(3) + U32(4) + Str("forge"),
        U32(1) + Str("medals_count") + U32(2) + U32(40) + U32(5),
        U32(2) + Str("intro") + Str("bank"),
        U32(2) + Str("tutor_crystal") + Str("tutor_totem"),
        U32(2) + Str("off") + U8(0) + Str("on") + U8(1),
        U8(1),
        U32(3),
        U32(1) + Str("bomb") + U32(6),
        U32(2) + Str("SCORE") + Str("x") + Str("global.currentStage") + Str("1"),
        U32(1) + U32(4) + U8(1) + U32(3) + U8(1) + U8(0) + U8(1) + U32(2) + U32(2) + U32(0),
        U32(2) + U32(0) + U32(2),
    };
    const std::string zero4 = U32(0);
    // The first two sizes are an empty level, 14 values of 4 bytes, and the statistics, 4 tables
    // of 7 kinds plus 4 single values, 32 times 4 bytes. For a container the four zero bytes are
    // its count, so it is written as empty.
    s.zeroes = {std::string(56, '\0'), std::string(128, '\0'), zero4, I64(0), zero4, zero4, zero4, zero4,
                zero4, zero4, zero4, zero4, zero4, zero4, U8(0), zero4, zero4, zero4, zero4, zero4};
    return s;
}

TEST(ProfileRecordTest, TheRecordIsWrittenFieldByFieldAsLaidOutAndReadsBackToTheSameBytes)
{
    const Sample s = MakeSample();
    ASSERT_EQ(20u, s.fields.size());
    const std::string written = Write(s.record);
    EXPECT_EQ(s.bytes(), written);

    sProfileGameRecord back;
    ASSERT_TRUE(Read(written, back));
    // Comparing rewritten bytes covers each saved field at once. The checks after it deal with
    // what the bytes cannot show, the members that are left out of the record.
    EXPECT_EQ(written, Write(back));
    EXPECT_EQ(0, back.awards["medals_count"].thresholds[0]);  // thresholds come back at selection
    EXPECT_EQ(0, back.stat.m_combo[0]);                        // the combo is not saved
    EXPECT_EQ("grid", std::string(reinterpret_cast<const char*>(back.level.m_board.data()), 4));
    EXPECT_EQ((std::vector<int32_t>{2, 0}), back.timedLevels[4].m_wonOrder);

    // The board is written whole wherever its position stands.
    sProfileGameRecord moved = s.record;
    moved.level.m_board.seek(1, SEEK_OFFSET_BEGIN);
    EXPECT_EQ(written, Write(moved));
}

TEST(ProfileRecordTest, ARecordCutAtAFieldLoadsWhatItHoldsAndZeroForTheRest)
{
    // Prefix grows by one field per round, so the cuts run from no field at all to the complete
    // record. Each loaded record is written again and compared with the prefix followed by the
    // zero form of the fields that were cut.
    const Sample s = MakeSample();
    std::string prefix;
    for (std::size_t cut = 0; cut <= s.fields.size(); ++cut) {
        SCOPED_TRACE("fields kept: " + std::to_string(cut));
        sProfileGameRecord loaded;
        // It has a second use in the later rounds: when the cut comes before the current level,
        // the 55 must be replaced by 0, so a missing field is reset and does not keep its former
        // value.
        loaded.currentLevel = 55;  // an empty stream changes nothing
        ASSERT_TRUE(Read(prefix, loaded));
        std::string expected = prefix;
        for (std::size_t f = cut; f < s.fields.size(); ++f)
            expected += s.zeroes[f];
        if (cut == 0)
            EXPECT_EQ(55, loaded.currentLevel);
        else
            EXPECT_EQ(expected, Write(loaded));
        if (cut < s.fields.size())
            prefix += s.fields[cut];
    }
    // Cut inside a number: the number reads as 0.
    sProfileGameRecord loaded;
    const std::string upToScore = s.fields[0] + s.fields[1] + s.fields[2];
    // Five of the score's eight bytes are present. They must not be turned into a partial number,
    // and the fields behind them read as zero or empty too.
    ASSERT_TRUE(Read(upToScore + s.fields[3].substr(0, 5), loaded));
    EXPECT_EQ(0, loaded.score);
    EXPECT_EQ(0, loaded.currentLevel);
    EXPECT_TRUE(loaded.buildings.empty());
}

TEST(ProfileRecordTest, ACountTheRestCannotHoldFailsTheReadAndChangesNothing)
{
    const Sample s = MakeSample();
    const std::string good = s.bytes();
    std::vector<std::size_t> at(s.fields.size());
    // Running sum of the field sizes: at[f] is the offset of field f. Field 0 takes 68 bytes and
    // the statistics 128, so at[2], the history count, is 196.
    for (std::size_t f = 1; f < s.fields.size(); ++f)
        at[f] = at[f - 1] + s.fields[f - 1].size();
    // An offset inside a field skips what stands before the count. For the variable value length
    // that is 4 for the number of entries, 4 for the key length and 5 for "SCORE". Values range
    // from absurd to just too large: 3 auto-balance steps need 12 bytes where 8 remain. The colour
    // count 0x40000000 times 4 is exactly 2 to the 32nd, which would wrap to 0 in 32-bit
    // arithmetic.
    struct Case {
        const char* what;
        std::size_t offset;  // of the u32 replaced
        uint32_t value;
        bool cut;  // the record ends after the replaced count
    } cases[] = {
        {"collected colours", 4, 0x40000000u, false},
        {"board bytes", 4 * 15, 5000, false},
        {"level history", at[2], 1000000, false},
        {"story flags", at[8], 4, true},
        {"building key length", at[9] + 4, 0x7FFFFFFFu, false},
        {"awards", at[10], 0xFFFFFFFFu, false},
        {"variable value length", at[17] + 4 + 4 + 5, 100000, false},
        {"medal bits", at[18] + 4 + 4 + 1, 0x10000000u, false},
        {"auto-balance steps", at[19], 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        bad.replace(c.offset, 4, U32(c.value));
        // Four story flags would fit into the bytes of the fields that follow, so the count is
        // only too large once those bytes are gone.
        if (c.cut)
            bad.resize(c.offset + 4);
        // The target starts out full. Several of the damaged counts come late in the record, after
        // many good fields, so equal bytes before and after show that nothing read up to that
        // point was stored.
        sProfileGameRecord kept = s.record;
        const std::string before = Write(kept);
        StderrCapture log;
        EXPECT_FALSE(Read(bad, kept));
        EXPECT_NE(std::string::npos, log.Text().find("profile record:"));
        EXPECT_EQ(before, Write(kept));
    }
}

TEST(ProfileRecordTest, MedalBitsAndRepeatedKeys)
{
    // b = 3 with bytes 1, 0, 1: medals 0 and 2; the won list is its own.
    // Level 9 comes twice: the later entry's values stand.
    const std::string timed = U32(3) + U32(6) + U8(0) + U32(3) + U8(1) + U8(0) + U8(1) + U32(1) + U32(2) +
                              U32(9) + U8(0) + U32(1) + U8(1) + U32(1) + U32(0) +
                              U32(9) + U8(7) + U32(2) + U8(0) + U8(1) + U32(0);
    // An empty level, empty statistics, no history and a zero score. The loop below adds the four
    // plain numbers that come before the story flags.
    std::string bytes = std::string(56, '\0') + std::string(128, '\0') + U32(0) + I64(0);
    for (int i = 0; i < 4; ++i)
        bytes += U32(0);
    bytes += U32(0);  // story flags
    bytes += U32(2) + Str("a") + U32(1) + U32(0) + Str("a") + Str("a") + U32(5) + U32(0) + Str("a");
    bytes += U32(0) + U32(0) + U32(0) + U32(0);  // awards, sections, help, name flags
    bytes += U8(0) + U32(0) + U32(0) + U32(0);   // new game, store, caps, variables
    // The record ends here without the auto-balance list, which then reads as empty, as for any
    // record cut at a field.
    bytes += timed;
    sProfileGameRecord r;
    ASSERT_TRUE(Read(bytes, r));
    ASSERT_EQ(1u, r.buildings.size());
    EXPECT_EQ(5, r.buildings["a"].level);  // the later entry of a key wins
    const sTimedLevelSaveData& save = r.timedLevels[6];
    EXPECT_FALSE(save.m_flag);
    EXPECT_TRUE(save.HasMedal(0));
    EXPECT_FALSE(save.HasMedal(1));
    EXPECT_TRUE(save.HasMedal(2));
    // Medals 0 and 2 are both held, yet the won list has just the 2 that was stored. It is read
    // from its own bytes and not rebuilt from the medal bits.
    EXPECT_EQ((std::vector<int32_t>{2}), save.m_wonOrder);
    const sTimedLevelSaveData& again = r.timedLevels[9];
    // The stored flag byte is 7, so any value other than zero reads as true. The first entry's
    // medal 0 and its won list must be gone, which shows that the later entry replaces the earlier
    // one and is not merged into it.
    EXPECT_TRUE(again.m_flag);
    EXPECT_EQ((std::vector<bool>{false, true}), again.m_medals);
    EXPECT_TRUE(again.m_wonOrder.empty());
}

// A record read into a live profile (a save slot, another run's file)
// replaces what it covers: a timed level 3 with its grid saved, read over
// by a record of level 9 without a board, has no board to resume; nor do
// the level-history entries keep the boards they held.
TEST(ProfileRecordTest, ARecordWithoutABoardLeavesNone)
{
    sProfileGameRecord slot;
    slot.level.SetUpTimed(9);
    slot.levelHistory = {Match3Level()};
    slot.levelHistory[0].m_levelNumber = 8;
    const std::string bytes = Write(slot);

    sProfileGameRecord live;
    live.level.SetUpTimed(3);
    live.level.m_board.write("grid", 4);
    // Two entries with boards are read over by a history of one entry without a board. That
    // catches a reader that reuses existing elements as well as one that appends to them.
    live.levelHistory = {SampleLevel(0), SampleLevel(1)};
    ASSERT_TRUE(Read(bytes, live));
    EXPECT_EQ(9, live.level.m_levelNumber);
    EXPECT_EQ(Match3Level::MODE_TIMED, live.level.m_mode);
    EXPECT_EQ(0u, live.level.m_board.size());
    ASSERT_EQ(1u, live.levelHistory.size());
    EXPECT_EQ(8, live.levelHistory[0].m_levelNumber);
    EXPECT_EQ(0u, live.levelHistory[0].m_board.size());
    EXPECT_EQ(bytes, Write(live));

    // The nested record alone does the same.
    Match3Level level = SampleLevel(0);
    cMemoryStream in;
    WriteLevelRecord(&in, Match3Level());
    in.seek(0, SEEK_OFFSET_BEGIN);
    // Goes through the stream's own get for a level instead of ReadGameRecord. The level number
    // drops from the sample's 5 to 1, the value a newly made level has.
    in.get(level);
    EXPECT_EQ(0u, level.m_board.size());
    EXPECT_EQ(1, level.m_levelNumber);
}

TEST(ProfileRecordTest, ALevelWhoseClockIsNoNumberOrBelowZeroStartsAfresh)
{
    // NaN compares false with everything, so a plain test for below zero would let it pass. Minus
    // zero is not less than zero and is kept, and 3.0e38 is still a finite float.
    const struct {
        const char* what;
        float elapsed;
        bool kept;
    } cases[] = {
        {"12.5 s", 12.5f, true},
        {"none yet", 0.f, true},
        {"a huge clock", 3.0e38f, true},
        {"not a number", std::nanf(""), false},
        {"infinite", INFINITY, false},
        {"below zero", -1.f, false},
        {"minus zero", -0.f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sProfileGameRecord slot;
        slot.level = SampleLevel(0);
        slot.level.m_elapsedTime = c.elapsed;
        slot.levelHistory = {SampleLevel(20)};
        const std::string bytes = Write(slot);

        sProfileGameRecord live;
        StderrCapture log;
        // A clock that is refused does not fail the read. It costs the level its board, its
        // elapsed time and the undo history, and the other fields are loaded.
        ASSERT_TRUE(Read(bytes, live));
        const std::string text = log.Text();
        // The rest of the level reads as it stands.
        EXPECT_EQ(live.level.m_levelNumber, 5);
        EXPECT_EQ(live.level.m_score, 6);
        if (c.kept) {
            EXPECT_EQ(live.level.m_elapsedTime, c.elapsed);
            EXPECT_EQ(live.level.m_board.size(), 4u);
            EXPECT_EQ(live.levelHistory.size(), 1u);
            EXPECT_EQ(text.find("elapsed time"), std::string::npos) << text;
        } else {
            EXPECT_EQ(live.level.m_elapsedTime, 0.f);
            EXPECT_EQ(live.level.m_board.size(), 0u) << "no board to resume";
            EXPECT_TRUE(live.levelHistory.empty()) << "no undo into the refused level";
            EXPECT_NE(text.find("elapsed time"), std::string::npos) << text;
        }
    }
    // A step of the undo history with such a clock takes the history along,
    // the level in play stays.
    sProfileGameRecord slot;
    slot.level = SampleLevel(0);
    slot.levelHistory = {SampleLevel(20), SampleLevel(21)};
    // The first step is good and the second is damaged, yet the whole history is expected to go,
    // not just the bad step.
    slot.levelHistory[1].m_elapsedTime = std::nanf("");
    sProfileGameRecord live;
    ASSERT_TRUE(Read(Write(slot), live));
    EXPECT_EQ(live.level.m_board.size(), 4u);
    EXPECT_TRUE(live.levelHistory.empty());
}

// Runs the profile manager against real files in a scratch directory. The directory is a member of
// the fixture, so it exists before SetUp and outlasts TearDown, and files written by one Run are
// there for the next.
class ProfileFileTest : public GameCoreTest {
protected:
    void SetUp() override
    {
        GameCoreTest::SetUp();
        // The directory is set before the profiles directory is reset, and Run keeps the same
        // order.
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", dir.path());
        cProfileManager::ResetProfilesDir();
    }
    void TearDown() override
    {
        GameCoreTest::TearDown();
        cProfileManager::ResetProfilesDir();
    }
    // A new run: the manager reads the index and selects its profile.
    cProfileManager* Run()
    {
        // The singletons are dropped to imitate a restart, so the engine directory has to be set
        // again on the new game variables. A manager pointer from an earlier Run must not be used
        // afterwards, which is why the test assigns m anew each time.
        SingletoneManager::process().DeleteAll();
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", dir.path());
        cProfileManager::ResetProfilesDir();
        cProfileManager* m = Singletone<cProfileManager>::instance();
        m->Initialize(&ProfileCreator, nullptr, 5, 0);
        return m;
    }
    std::string FileBytes(const std::string& name) const
    {
        std::string out;
        cFileStream f(dir.Abs(name), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
        std::vector<char> buffer(f.size());
        // An empty file gives an empty vector, whose data() may be null, so the read is skipped.
        if (!buffer.empty())
            f.read(buffer.data(), static_cast<unsigned long>(buffer.size()));
        return std::string(buffer.begin(), buffer.end());
    }

    ScratchDir dir{"game_profile"};
};

TEST_F(ProfileFileTest, AProfileComesBackFromItsFileAndADamagedRecordIsKeptAside)
{
    cProfileManager* m = Run();
    ASSERT_TRUE(m->CreateNew(L"player"));
    ASSERT_TRUE(m->Select(L"player", true));
    ASSERT_EQ(m->GetActiveProfile(), Profile::m_active);
    Profile::m_active->SetCurrentLevel(14);
    Profile::m_active->SetScore(77000);
    Profile::m_active->GetTimedLevelSaveData(3).AddMedal(1);
    // Taken from the live profile before it goes to disk. Further down it serves to find where the
    // game record starts inside the file's payload.
    const std::string record = [] {
        cMemoryStream s;
        Profile::m_active->Save(&s);
        return Bytes(s);
    }();
    // Both saves are needed for the next run: one for the profile's own file, one for the
    // manager's index, from which Run selects the profile.
    ASSERT_TRUE(Profile::m_active->Save());
    ASSERT_TRUE(m->Save());

    m = Run();
    ASSERT_NE(nullptr, Profile::m_active);
    EXPECT_EQ(14, Profile::m_active->GetCurrentLevel());
    EXPECT_EQ(77000, Profile::m_active->GetScore());
    EXPECT_EQ(1, Profile::m_active->GetCompareProfilesValue());

    // Damage the record inside a valid envelope: the history count of the
    // game record becomes too large for the file.
    const std::string file = cProfileManager::GetFileName(L"player", true);
    const std::string signedFile = FileBytes(file);
    cMemoryStream in;
    in.write(signedFile.data(), static_cast<unsigned long>(signedFile.size()));
    in.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream payload;
    ASSERT_TRUE(StreamSigner::ReadFromFile(in, payload));
    std::string bytes = Bytes(payload);
    // Confirms that the game record is the last part of the payload. The offset worked out next
    // counts back from the end and depends on it.
    ASSERT_EQ(record, bytes.substr(bytes.size() - record.size()));
    // This profile's level has no colours and no board, so it takes 56 bytes, and the statistics
    // take 128. The history count follows at 184 bytes into the record. At 56 bytes or more for
    // each level, 50000 entries would need 2.8 million bytes.
    const std::size_t history = bytes.size() - record.size() + 56 + 128;
    bytes.replace(history, 4, U32(50000));
    cMemoryStream damaged;
    damaged.write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    cMemoryStream out;
    // Signing the altered payload again keeps the envelope valid, so the load gets as far as the
    // game record and it is the record's count that is refused.
    StreamSigner::WriteToFile(damaged, out);
    dir.Write(file, Bytes(out));

    StderrCapture log;
    m = Run();
    // Must be checked before ValidateCurrentProfile. That call returns false here, and after it
    // there is an active profile again, at level 1 and not at the saved 14.
    EXPECT_EQ(nullptr, Profile::m_active);  // not selected: not valid
    EXPECT_FALSE(m->ValidateCurrentProfile());
    EXPECT_NE(std::string::npos, log.Text().find("GameProfile: the game record of \"player\" is damaged"));
    EXPECT_EQ(Bytes(out), FileBytes(file + ".bad"));
    ASSERT_NE(nullptr, Profile::m_active);  // a fresh profile of the same name
    EXPECT_EQ(1, Profile::m_active->GetCurrentLevel());
}

TEST_F(ProfileFileTest, ARefusedRecordLeavesTheProfileAsItWas)
{
    Profile p;
    p.SetCurrentLevel(7);
    p.SetScore(123);
    p.SetVariable("story", "told");
    std::string bytes = MakeSample().bytes();
    // Offset 4 is the second value of the level, the number of collected colours, so the read is
    // refused near the very start of the record.
    bytes.replace(0 + 4, 4, U32(0x7FFFFFFF));  // the collected colours
    cMemoryStream s;
    s.write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    s.seek(0, SEEK_OFFSET_BEGIN);
    p.Load(&s, 0);
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(7, p.GetCurrentLevel());
    EXPECT_EQ(123, p.GetScore());
    // The refused record carries variables of its own. The profile's variables must be neither
    // replaced by them nor cleared.
    EXPECT_EQ("told", p.GetVariable("story"));
    EXPECT_EQ("1", p.GetVariable("global.animateProgressToLevel"));

    Profile q;
    cMemoryStream empty;
    // An empty stream is no damage: the profile stays valid and keeps the values it was made with.
    // This is the profile-level counterpart of the record cut before its first field.
    q.Load(&empty, 0);
    EXPECT_TRUE(q.IsValid());
    EXPECT_EQ(1, q.GetCurrentLevel());
}

}  // namespace

// The player's profile: a new game and its default variables, computed
// variables, awards, the building and bonus tables, the bonuses a match may
// give, stage progress, the end of the game, auto-balance steps, what goes
// to the leaderboards, and selection.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_settings.h"
#include "game_center_api.h"
#include "game_variables.h"
#include "levels.h"
#include "platform_manager.h"
#include "profile.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_game.h"

namespace {

// Turns the whole record into bytes, so two profiles can be compared in all that is written, not
// just in the fields a test names. The size is passed along because the bytes may contain zeros,
// which would end a plain C string early.
std::string RecordBytes(const Profile& p)
{
    cMemoryStream s;
    WriteGameRecord(&s, p.GetRecord());
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

class ProfileTest : public GameCoreTest {
protected:
    void SetUp() override
    {
        GameCoreTest::SetUp();
        // Pairs of a building and the bonus it gives. Two buildings share the bomb on purpose, so
        // that the lookup from bonus to building has a choice to make.
        Hooks().city = {{"bank", "crystal_count"}, {"forge", "bomb"}, {"mill", "bomb"}, {"tower", "lightning"}};
    }
};

TEST_F(ProfileTest, ANewGameHasTheDefaultVariablesAndRestartGoesBackToIt)
{
    Profile fresh;
    std::map<std::string, std::string> expected = {
        {"global.bronzeMedalCount", "0"}, {"global.silverMedalCount", "0"}, {"global.goldMedalCount", "0"},
        {"global.currentStage", "0"}, {"global.stageScreenOpened", "false"}, {"global.animateProgressToLevel", "1"},
        {"global.animateProgressToStage", "0"}, {"global.medalsCount", "0"}, {"global.levelsWithoutFail", "0"},
        {"global.levelsWithoutMedals", "0"}, {"global.levelsWithoutMedalsMarketing", "0"},
        {"global.levelsWithoutCrystals", "0"}, {"global.doorClickCount", "0"}, {"global.progressBarClickCount", "0"},
        {"global.levelsWithoutMedalsPerStage", "0"}, {"global.bonusStar_earned", "0"},
        {"global.difficultyModifier", "0"}, {"global.difficultyLevel", "0"}, {"global.difficultyLevelChoosed", "false"},
        {"global.autoBalanceLevel", "0"}, {"global.autoBalanceLevelsWithoutMedals", "0"},
        {"global.preloaderHintId", "0"}, {"global.puzzleLevel", "0"}, {"global.gameCompletedCount", "0"},
        {"global.helpWindowShowed", "false"}, {"global.doDoubleScore", "false"},
    };
    // Two flags for each of the seven colour numbers, 0 to 6.
    for (int c = 0; c < 7; ++c) {
        expected["global.spawnSpecificColor" + std::to_string(c)] = "false";
        expected["global.spawnSpecificColorUsed" + std::to_string(c)] = "false";
    }
    // The whole map is compared, so a default that is added, dropped or changed in the profile
    // must be changed here too.
    EXPECT_EQ(expected, fresh.GetVariables());
    // This name and SCORE are computed from the profile, which is why they are missing from the
    // map above.
    EXPECT_EQ("1", fresh.GetVariable("MATCH3_LEVEL"));
    EXPECT_EQ("0", fresh.GetVariable("SCORE"));
    // A variable that was never stored reads as empty text, not as 0.
    EXPECT_EQ("", fresh.GetVariable("global.playerRank"));
    EXPECT_TRUE(fresh.IsNewGame());
    Profile& p = fresh;
    const Match3Level& level = p.GetLevel();
    EXPECT_EQ(10, level.m_crystalsTarget);
    EXPECT_EQ(2, level.m_shufflesLeft);
    EXPECT_EQ(1, level.m_levelNumber);
    // Room for at least 50 levels is reserved up front, so the first entries can be added without
    // moving the list.
    EXPECT_GE(p.GetLevelHistory().capacity(), 50u);

    // Play a while, then start anew: the same record as a new profile's,
    // but the level keeps its mode.
    const std::string newGame = RecordBytes(fresh);
    Profile played;
    // The calls from here to Restart touch many separate parts of the record; one that Restart
    // failed to clear would show up as a difference in the bytes.
    played.SetScore(5000);
    played.SetFreeStars(3);
    played.SetCurrentLevel(12);
    played.SetVariable("global.currentStage", "1");
    played.SetVariable("story", "seen");
    played.flagSet('q');
    played.setBuildingStars("bank", 2);
    played.addAward("total_crystals", 2);
    played.SetHelpShown("tutor_match3", true);
    played.GetTimedLevelSaveData(4).AddMedal(1);
    played.SetAutoBalanceValue(3, 2);
    played.GetLevel().SetUpTimed(7);
    played.GetLevel().m_board.write("grid", 4);
    played.GetLevelHistory().push_back(played.GetLevel());
    played.GetStat().AddChipDestructed();
    // Saving also stores the state of the shop, so Restart has to clear that as well.
    played.SaveState();
    played.GetPlayedSections().push_back("intro");
    played.GetNameFlags()["x"] = true;
    played.Restart();
    EXPECT_EQ(Match3Level::MODE_TIMED, played.GetLevel().m_mode);
    // The mode is put back by hand because Restart leaves it alone, and it must not be what makes
    // the two records differ.
    played.GetLevel().m_mode = Match3Level::MODE_CLASSIC;
    EXPECT_EQ(newGame, RecordBytes(played));
}

TEST_F(ProfileTest, ComputedNamesAreReadFromTheProfileAndOthersAreStoredTexts)
{
    Profile p;
    // Larger than 32 bits: the text form keeps all the digits, while GetVariableInt stops at
    // INT_MAX.
    p.SetScore(1234567890123LL);
    p.SetFreeStars(17);
    p.SetCrystals(-4);
    p.SetCurrentLevel(9);
    p.SetGameLevel(2);
    p.setBuildingStars("tower", 3);
    p.SetVariable("SCORE", "5");  // stored, but never read back through the name
    // Stored texts are turned into numbers by their prefix, as in C: 0x1F is 16 + 15 = 31, and 010
    // is octal, so 8. Text that is no number gives 0.
    p.SetVariable("hex", "0x1F");
    p.SetVariable("octal", "010");
    p.SetVariable("word", "abc");
    p.SetVariable("big", "99999999999");
    struct Case {
        const char* name;
        const char* text;
        int number;
    } cases[] = {
        {"SCORE", "1234567890123", INT_MAX}, {"MONEY", "17", 17}, {"CRYSTALS", "-4", -4},
        {"MATCH3_LEVEL", "9", 9},            {"GAME_LEVEL", "2", 2}, {"LEVEL_OF:tower", "3", 3},
        {"hex", "0x1F", 31},                 {"octal", "010", 8},   {"word", "abc", 0},
        {"big", "99999999999", INT_MAX},     {"missing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, p.GetVariable(c.name));
        EXPECT_EQ(c.number, p.GetVariableInt(c.name));
    }
    // An unknown building gives empty text and a line in the log. The capture starts only now,
    // after the cases that are expected to work.
    StderrCapture log;
    EXPECT_EQ("", p.GetVariable("LEVEL_OF:cellar"));
    EXPECT_NE(std::string::npos, log.Text().find("GameProfile: No such building: \"cellar\""));

    // Storing empty text removes an existing entry and makes no new one, so a variable that was
    // emptied looks the same as one never set.
    p.SetVariable("word", "");
    p.SetVariable("never", "");
    EXPECT_EQ(0u, p.GetVariables().count("word"));
    EXPECT_EQ(0u, p.GetVariables().count("never"));
    p.SetVariableBool("flag", true);
    EXPECT_EQ("true", p.GetVariable("flag"));
    EXPECT_TRUE(p.GetVariableBool("flag"));

    // The second argument becomes the end of the variable's name and the third its value, so this
    // call stores 5 under a name ending in _2.
    p.SetSpecialBonusTypeCount(SpecialBonusType::SCORE_MULTIPLIER, 2, 5);
    p.SetSpecialBonusTypeCount(SpecialBonusType::NONE, 1, 9);
    EXPECT_EQ("5", p.GetVariable("special_bonus_score_multiplier_2"));
    int specialBonusVariables = 0;
    // compare gives 0 when the first 14 characters are the prefix, so each matching name adds 1 to
    // the count.
    for (const auto& v : p.GetVariables())
        specialBonusVariables += v.first.compare(0, 14, "special_bonus_") == 0;
    EXPECT_EQ(1, specialBonusVariables);  // kind 9 (none) stores nothing
}

TEST_F(ProfileTest, AwardsRiseAndNeverFall)
{
    Profile p;
    // This read is what creates the entry that the next line finds.
    EXPECT_EQ(0, p.getAwardLevel("unknown"));
    EXPECT_EQ(1u, p.GetRecord().awards.count("unknown"));  // made on access
    p.addAward("total_score_count", 2);
    // addAward keeps the higher level, so 1 after 2 changes nothing.
    p.addAward("total_score_count", 1);
    EXPECT_EQ(2, p.getAwardLevel("total_score_count"));
    // Unlike addAward, setAwardLevel writes the level it is given, so it can also lower one.
    p.setAwardLevel("total_score_count", 1);
    EXPECT_EQ(1, p.getAwardLevel("total_score_count"));
    sAward award;
    award.level = 3;
    award.value = 40;
    p.setAward("medals_count", award);
    EXPECT_EQ(40, p.getAward("medals_count").value);
}

TEST_F(ProfileTest, SelectionResetsTheStoryTellsTheMenuBalancesTheLevelsAndReadsTheTrophyThresholds)
{
    // The thresholds are read during OnSelect, so the parameters must be in place before it. A
    // trophy without a level_2 keeps 0 there, and a name outside the known trophies is passed
    // over.
    AddParams("<p><trophy><total_crystals level_1=\"10\" level_2=\"100\" level_3=\"1000\"/>"
              "<double_score_frenzy level_1=\"1\" level_3=\"9\"/><not_listed level_1=\"5\"/></trophy></p>");
    Profile p;
    // Selecting hands this variable on to Levels, which is asked for it below.
    p.SetVariable("global.difficultyLevel", "1");
    p.OnSelect();
    EXPECT_EQ(&p, Profile::m_active);
    // The order counts: the story is reset before the menu is told.
    EXPECT_EQ((std::vector<std::string>{"screenplay", "menu"}), Hooks().calls);
    EXPECT_EQ(1, Singletone<Levels>::instance()->GetDifficulty());
    std::string cursor;
    Singletone<cGameVariables>::instance()->m_properties.Get("system_cursor", cursor);
    EXPECT_EQ("true", cursor);
    const sAward& crystals = p.getAward("total_crystals");
    EXPECT_EQ((std::vector<int>{10, 100, 1000}),
              (std::vector<int>{crystals.thresholds[0], crystals.thresholds[1], crystals.thresholds[2]}));
    const sAward& frenzy = p.getAward("double_score_frenzy");
    EXPECT_EQ((std::vector<int>{1, 0, 9}),
              (std::vector<int>{frenzy.thresholds[0], frenzy.thresholds[1], frenzy.thresholds[2]}));
    EXPECT_EQ(22u, p.GetRecord().awards.size());  // the 22 trophies, with zero progress
    EXPECT_EQ(0u, p.GetRecord().awards.count("not_listed"));
    // The story takes its open section back while the profile is still
    // the active one.
    p.OnUnselect();
    // The active pointer is cleared on the way out, so it does not go on pointing at a local that
    // is about to end.
    EXPECT_EQ(nullptr, Profile::m_active);
    EXPECT_EQ((std::vector<std::string>{"screenplay", "menu", "rollback"}), Hooks().calls);
    // A profile that is not the active one leaves the story alone.
    Profile other;
    // The number of calls stays at 3, so no second rollback was asked for.
    other.OnUnselect();
    EXPECT_EQ(3u, Hooks().calls.size());
}

TEST_F(ProfileTest, BonusLevelsAndCapsFollowTheBuildingOfTheBonus)
{
    Profile p;
    EXPECT_EQ("forge", Profile::bonusNameToBuildingName("bomb"));  // the first of two in name order
    EXPECT_EQ("", Profile::bonusNameToBuildingName("nothing"));
    // Indexed by the number of stars. The levels begin at 1, 2, 4 and 6 stars, so the third, fifth
    // and seventh star raise nothing by themselves.
    const int levels[] = {0, 1, 2, 2, 3, 3, 4, 4};
    for (int stars = 0; stars < 8; ++stars) {
        p.setBonusStars("bomb", stars);
        EXPECT_EQ(levels[stars], p.bonusLevel("bomb")) << stars << " stars";
    }
    // Indexed by the building's level. Each cap is the smallest number of stars that reaches the
    // bonus level of the same number: building level 3 allows 4 stars, and 4 stars give bonus
    // level 3.
    const int caps[] = {0, 1, 2, 4, 6};
    for (int level = 0; level < 5; ++level) {
        p.setBuildingStars("forge", level);
        EXPECT_EQ(caps[level], p.bonusTopStars("bomb")) << "building level " << level;
    }
    // Each pair is the level asked for and the building level read back. The two part from 3 on: 3
    // is stored as 4, 4 as 6, and 9 is held at 6 as well.
    const int stored[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 6}, {9, 6}};
    for (const auto& s : stored) {
        p.setMaxBonusLevel("lightning", s[0]);
        EXPECT_EQ(s[1], p.buildingLevel("tower")) << "max level " << s[0];
    }
    // A bonus without a building: nothing stored, 0 stars, 4 crystal slots.
    p.setBonusStars("nothing", 5);
    EXPECT_EQ(0, p.bonusStars("nothing"));
    EXPECT_EQ(0, p.bonusTopStars("nothing"));
    EXPECT_EQ(4, p.getMaxCrystals());
    p.setBonusStars("crystal_count", 4);
    // Four stars are bonus level 3 in the table above, and 3 on top of the 4 basic slots makes 7.
    EXPECT_EQ(7, p.getMaxCrystals());
    p.SetFreeStars(2);
    // The forge's 7 stars are left over from the last pass of the first loop.
    EXPECT_EQ(2 + 7 + 4, p.GetTotalStars());  // free + forge's 7 + bank's 4

    p.setBuildingStars("bank", 3);
    p.SaveState();
    sStoreState now;
    p.MakeCurrentStoreState(now);
    EXPECT_EQ(now, p.GetStoreState());
    // The caps are keyed by bonus, not by building. The bank at level 3 gives 4; the forge, still
    // at level 4 from its loop, gives 6; the tower kept the 6 stored last. The mill adds no entry,
    // since the bomb belongs to the forge.
    EXPECT_EQ((std::map<std::string, int32_t>{{"crystal_count", 4}, {"bomb", 6}, {"lightning", 6}}), now.caps);
    // The saved state does not follow the buildings until the next SaveState, so lowering the
    // forge makes the two states differ.
    p.setBuildingStars("forge", 1);
    p.MakeCurrentStoreState(now);
    EXPECT_NE(now, p.GetStoreState());
}

TEST_F(ProfileTest, MatchesOfFiveOfferTheColourDiscardAndHintBonusesAndMatchesOfFourNever)
{
    // Listed out of name order on purpose: the expected lists are all in name order.
    Hooks().bonuses = {"lightning", "hint_bonus", "bomb", "color_discard_bonus"};
    // Each bonus needs a building of its own here, because stars set for a bonus without one are
    // not stored.
    Hooks().city = {{"b1", "lightning"}, {"b2", "hint_bonus"}, {"b3", "bomb"}, {"b4", "color_discard_bonus"}};
    using Names = std::vector<std::string>;
    // A match of five or more offers only the colour discard and the hint while at least one of
    // them is available, and otherwise falls back to the rest, as with lightning and bomb. A match
    // of four drops those two even if nothing remains. A match of three filters nothing.
    struct Case {
        Names unlocked;
        bool unlockedOnly;
        int size;
        Names expected;
    } cases[] = {
        {{"lightning", "hint_bonus", "bomb", "color_discard_bonus"}, true, 5, {"color_discard_bonus", "hint_bonus"}},
        {{"lightning", "hint_bonus"}, true, 6, {"hint_bonus"}},
        {{"lightning", "bomb"}, true, 5, {"bomb", "lightning"}},
        {{"lightning", "hint_bonus", "bomb", "color_discard_bonus"}, true, 4, {"bomb", "lightning"}},
        {{"hint_bonus", "color_discard_bonus"}, true, 4, {}},
        {{"lightning", "hint_bonus"}, true, 3, {"hint_bonus", "lightning"}},
        {{}, false, 3, {"bomb", "color_discard_bonus", "hint_bonus", "lightning"}},
        {{}, false, 5, {"color_discard_bonus", "hint_bonus"}},
        {{}, true, 3, {}},
    };
    for (const Case& c : cases) {
        Profile p;
        // A single star is enough for a bonus to count as unlocked.
        for (const std::string& bonus : c.unlocked)
            p.setBonusStars(bonus, 1);
        Names out;
        p.GetBonuses(out, c.unlockedOnly, c.size);
        EXPECT_EQ(c.expected, out) << "match of " << c.size << ", " << c.unlocked.size() << " unlocked";
    }
}

TEST_F(ProfileTest, StageProgressCountsPassedStagesFullAndStagesAheadEmpty)
{
    // Progress is the number of levels passed in a stage of eight, held between 0 and 8: current
    // level - 1 - 8 * stage. Level 16 in stage 1 gives 15 - 8 = 7, level 17 gives 8, and level 12
    // in stage 2 would give -5 and so counts as 0.
    const int cases[][3] = {
        // current level, stage, progress
        {9, 0, 8}, {5, 0, 4}, {8, 0, 7}, {1, 0, 0}, {17, 1, 8}, {16, 1, 7},
        {9, 1, 0}, {5, 1, 0}, {5, 3, 0}, {12, 2, 0},
    };
    for (const auto& c : cases) {
        Profile p;
        p.SetCurrentLevel(c[0]);
        EXPECT_EQ(c[2], p.GetLevelProgressInStage(c[1])) << "level " << c[0] << ", stage " << c[1];
        EXPECT_EQ(8, p.GetLevelCountInStage(c[1]));
    }
    Profile p;
    p.SetCurrentLevel(17);
    // At level 17 sixteen levels are passed, which makes two full stages of eight.
    EXPECT_EQ(2, p.GetStageProgress());
}

TEST_F(ProfileTest, CompletingTheGameKeepsTrophiesHelpRankAndScoreAndRaisesTheExpertModifier)
{
    // The modifier grows by one only when the game was finished at difficulty 1; from difficulty 0
    // it goes back to 0. In both cases the next game starts at difficulty 1.
    struct Case {
        const char* difficulty;
        const char* modifier;
        const char* modifierAfter;
    } cases[] = {{"1", "2", "3"}, {"0", "2", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        Profile p;
        // The active profile is set by hand here, without OnSelect, so the story and the menu are
        // not called.
        Profile::m_active = &p;
        p.SetVariable("global.difficultyLevel", c.difficulty);
        p.SetVariable("global.difficultyModifier", c.modifier);
        p.SetVariable("global.gameCompletedCount", "1");
        p.SetVariable("global.playerRank", "7");
        p.SetVariable("global.playerScore", "12345678901");
        p.SetVariable("global.helpWindowShowed", "1");
        // The stage, level, buildings, stars and timed medals set from here on are progress in the
        // finished game and must be gone afterwards; the trophy and the help set among them must
        // stay.
        p.SetVariable("global.currentStage", "5");
        p.addAward("stage_complete", 3);
        p.SetHelpShown("tutor_totem", true);
        p.SetCurrentLevel(48);
        p.setBuildingStars("forge", 4);
        p.SetFreeStars(9);
        p.GetTimedLevelSaveData(48).AddMedal(2);
        p.CompleteGame();
        EXPECT_EQ("2", p.GetVariable("global.gameCompletedCount"));
        EXPECT_EQ(c.modifierAfter, p.GetVariable("global.difficultyModifier"));
        EXPECT_EQ("1", p.GetVariable("global.difficultyLevel"));
        EXPECT_EQ("true", p.GetVariable("global.difficultyLevelChoosed"));
        EXPECT_EQ("7", p.GetVariable("global.playerRank"));
        // The score is too large for 32 bits, so it would lose digits if it were carried over as
        // an int.
        EXPECT_EQ("12345678901", p.GetVariable("global.playerScore"));
        // It went in as 1 and comes back as true: the value is carried over as a flag, not as its
        // old text.
        EXPECT_EQ("true", p.GetVariable("global.helpWindowShowed"));
        EXPECT_EQ("0", p.GetVariable("global.currentStage"));
        EXPECT_EQ(3, p.getAwardLevel("stage_complete"));
        EXPECT_EQ(1u, p.GetRecord().shownHelp.count("tutor_totem"));
        EXPECT_EQ(1, p.GetCurrentLevel());
        EXPECT_TRUE(p.GetBuildings().empty());
        EXPECT_EQ(0, p.GetFreeStars());
        EXPECT_TRUE(p.GetTimedLevelSaves().empty());
        EXPECT_EQ(1, Singletone<Levels>::instance()->GetDifficulty());
        // This name was never marked as shown, yet it counts as shown once the game has been
        // completed. The new profile below answers by name instead.
        EXPECT_TRUE(p.IsHelpShown("any_hint_at_all"));
        // The profile ends with this pass of the loop, so the pointer to it must not stay behind.
        Profile::m_active = nullptr;
    }
    Profile fresh;
    EXPECT_FALSE(fresh.IsHelpShown("tutor_totem"));
    fresh.SetHelpShown("tutor_totem", true);
    EXPECT_TRUE(fresh.IsHelpShown("tutor_totem"));
    fresh.SetHelpShown("tutor_totem", false);
    EXPECT_FALSE(fresh.IsHelpShown("tutor_totem"));
}

TEST_F(ProfileTest, AutoBalanceStepsGrowWithTheLevelIds)
{
    Profile p;
    // The list is indexed by level id, so writing id 5 makes six entries and fills the gap with
    // zeros. Writing id 3 afterwards changes its entry in place and keeps the length.
    p.SetAutoBalanceValue(5, 2);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, 0, 2}), p.GetRecord().autoBalance);
    p.SetAutoBalanceValue(3, 1);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1, 0, 2}), p.GetRecord().autoBalance);
    EXPECT_EQ(1, p.GetAutoBalanceValue(3));
    // An id past the end or below zero reads as 0, the same as a level that was never balanced.
    EXPECT_EQ(0, p.GetAutoBalanceValue(6));
    EXPECT_EQ(0, p.GetAutoBalanceValue(-1));
}

TEST_F(ProfileTest, LeaderboardsGetScoresClampedTo32BitsAndEveryReachedTrophyLevel)
{
    // This text becomes the first part of the score and trophy names checked below. The setting is
    // shared, so the end of the test erases it.
    cAppSettings::Shared().Set("bundle_identifier", "org.example.match");
    struct Case {
        int64_t score;
        uint32_t sent;
    } cases[] = {{(int64_t(1) << 32) + 5, UINT32_MAX}, {-20, 0}, {4000000000LL, 4000000000u}};
    // A plain cast to 32 bits would turn the first score into 5 and the second into a number above
    // four billion; clamping gives the maximum and 0. The third is too large for a signed int but
    // fits unsigned, so it goes through unchanged.
    for (const Case& c : cases) {
        // Scores and trophies wait in a singleton, so it is dropped to keep one pass from seeing
        // those of the pass before.
        SingletoneManager::process().DeleteAll();
        Profile p;
        p.SetScore(c.score);
        p.GetStat().m_bestCombo[sGameStat::KIND_SCORE] = 700;
        p.GetStat().m_bestLevelScore = 9000;
        p.addAward("stage_complete", 2);
        p.addAward("medals_count", 7);  // damaged: a trophy has three levels
        // Reading the award creates it at level 0, and a trophy at level 0 must send nothing.
        p.getAward("door_click_count");
        p.SubmitData();
        GameCenterAPI* gc = Singletone<GameCenterAPI>::instance();
        const std::map<std::string, uint32_t> scores = gc->GetPendingScores();
        EXPECT_EQ((std::map<std::string, uint32_t>{{"org.example.match.OneCombo", 700},
                                                    {"org.example.match.TotalScore", c.sent},
                                                    {"org.example.match.OneLevel", 9000}}),
                  scores)
            << c.score;
        // A trophy sends each level up to the one reached, not just the last: level 2 gives _1 and
        // _2, and the level of 7 stops at _3.
        EXPECT_EQ((std::set<std::string>{"org.example.match.medals_count_1", "org.example.match.medals_count_2",
                                         "org.example.match.medals_count_3", "org.example.match.stage_complete_1",
                                         "org.example.match.stage_complete_2"}),
                  gc->GetPendingAchievements());
    }
    cAppSettings::Shared().Erase("bundle_identifier");
}

TEST_F(ProfileTest, CountersMedalsAndBonusStars)
{
    Profile p;
    p.GetTimedLevelSaveData(1).AddMedal(0);
    p.GetTimedLevelSaveData(1).AddMedal(2);
    p.GetTimedLevelSaveData(9).AddMedal(1);
    p.GetTimedLevelSaveData(12);  // an entry without medals
    p.SetVariable("global.bonusStar_earned", "4");
    // Two medals on level 1, one on level 9 and none on level 12 make 3; the 4 earned bonus stars
    // are added to them.
    EXPECT_EQ(3 + 4, p.GetCompareProfilesValue());

    Profile::AddBonusStar(1);  // no active profile: nothing
    EXPECT_TRUE(Hooks().trophies.empty());
    Profile::m_active = &p;
    // The method is static and works on the active profile: 4 + 2 = 6 is stored, and the trophy is
    // given the new total, not the 2 just added.
    Profile::AddBonusStar(2);
    EXPECT_EQ("6", p.GetVariable("global.bonusStar_earned"));
    EXPECT_EQ(6, Hooks().LastTrophy("all_bonus_star"));
    Profile::m_active = nullptr;

    p.AddLevelScore(150);
    p.AddLevelScore(50);
    EXPECT_EQ(200, p.GetLevel().m_score);
    // The points go into the level and into the combo and level counters at once, but the total of
    // the statistics stays 0 at this point.
    EXPECT_EQ(200, p.GetStat().m_combo[sGameStat::KIND_SCORE]);
    EXPECT_EQ(200, p.GetStat().m_level[sGameStat::KIND_SCORE]);
    EXPECT_EQ(0, p.GetStat().m_total[sGameStat::KIND_SCORE]);
}

TEST_F(ProfileTest, DifficultyTheSandAndTheColoursOfTheDevice)
{
    Profile p;
    Profile::m_active = &p;
    p.SetVariable("global.levelsWithoutMedals", "4");
    p.SetVariable("global.levelsWithoutFail", "6");
    // Choosing a difficulty also starts the counts of levels without a medal or a failure again,
    // and passes the choice on to Levels.
    p.SetDifficultyLevel(1);
    EXPECT_EQ("0", p.GetVariable("global.levelsWithoutMedals"));
    EXPECT_EQ("0", p.GetVariable("global.levelsWithoutFail"));
    EXPECT_EQ(1, Singletone<Levels>::instance()->GetDifficulty());

    // Only level 3 is listed, so level 4 shows the factor of 1 used for a level without an entry.
    std::unique_ptr<cXmlFile> levels = ParseXml("<levels><level id=\"3\" sandLeakFactor=\"1.5\"><medal value=\"1\"/></level></levels>");
    Singletone<Levels>::instance()->LoadLevels(levels->root());
    p.GetLevel().SetUpTimed(3);
    EXPECT_FLOAT_EQ(1.5f, p.GetSandLeakFactor());
    p.GetLevel().SetUpTimed(4);
    EXPECT_FLOAT_EQ(1.f, p.GetSandLeakFactor());
    Profile::m_active = nullptr;

    for (const char* target : {"0", "1"}) {
        // The device target is fixed when its manager is built, so the old one is dropped before
        // the next target is set and a new profile asks about colours.
        SingletoneManager::process().DeleteAll();
        cAppSettings::Shared().Set("target_platform", target);
        Profile q;
        // Of the two targets, 0 has a large screen and 1 a small one, where yellow is left out;
        // purple stays on both.
        const bool small = std::string(target) == "1";
        EXPECT_EQ(!small, q.IsColorEnabled(CHIP_YELLOW)) << target;
        EXPECT_TRUE(q.IsColorEnabled(CHIP_PURPLE));
    }
    cAppSettings::Shared().Erase("target_platform");
}

}  // namespace

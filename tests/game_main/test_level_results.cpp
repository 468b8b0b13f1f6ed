// The results of a timed level: what one play wins and writes into the
// profile (medals, the bar, stars, the next level, the counters, the
// auto-balance, the cheat keys), the sequence that shows it at a fixed
// frame time, the tap that skips it, the buttons, and the chest with its
// coins.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cheat_manager.h"
#include "chest_object.h"
#include "game_core_hooks.h"
#include "game_scene.h"
#include "help_manager.h"
#include "input.h"
#include "levels.h"
#include "profile.h"
#include "screen_tools.h"
#include "support_level_screens.h"
#include "timed_stats_form.h"

namespace {

// Level 5 (stage 1) with medals of 10, 20 and 30 thousand and a star of 40;
// level 6 with two equal medals; level 7 without a star above its medals;
// level 2 offers no star (ids up to 2); level 12 is in stage 2.
const char kLevels[] =
    "<levels>"
    "<level id=\"2\"><medal value=\"10\"/><medal value=\"20\"/><star value=\"30\"/></level>"
    "<level id=\"5\"><medal value=\"10\"/><medal value=\"20\"/><medal value=\"30\"/><star value=\"40\"/></level>"
    "<level id=\"6\"><medal value=\"10\"/><medal value=\"10\"/><medal value=\"20\"/><star value=\"30\"/></level>"
    "<level id=\"7\"><medal value=\"10\"/><medal value=\"20\"/><medal value=\"30\"/></level>"
    "<level id=\"8\"><medal value=\"10\"/><star value=\"20\"/></level>"
    "<level id=\"12\"><medal value=\"10\"/><medal value=\"20\"/><medal value=\"30\"/><star value=\"40\"/></level>"
    "</levels>";

std::vector<std::pair<std::string, int>>& Trophies()
{
    static std::vector<std::pair<std::string, int>> calls;
    return calls;
}

void RecordTrophy(const std::string& id, int value) { Trophies().emplace_back(id, value); }

// The last value a trophy was checked with (-1: never).
int LastTrophyValue(const std::string& id)
{
    int value = -1;
    for (const auto& call : Trophies())
        if (call.first == id)
            value = call.second;
    return value;
}

class LevelResultsTest : public LevelScreensTest {
protected:
    void SetUp() override
    {
        LevelScreensTest::SetUp();
        LoadLevelList(kLevels);
        Trophies().clear();
        GetGameCoreHooks().check_win_trophy_greater = &RecordTrophy;
    }
    // One play of a level: the form runs (the evaluation) and goes.
    TimedStatsForm* Play(int level, int score, int crystals = 0)
    {
        Player(level, score, crystals);
        TimedStatsForm* form = MakeResults();
        form->Run();
        return form;
    }
    void PlayAndClose(int level, int score, int crystals = 0) { cGameObject::Delete(Play(level, score, crystals)); }
    sTimedLevelSaveData& Save(int level) { return profile->GetTimedLevelSaveData(level); }
    int Var(const std::string& name) { return profile->GetVariableInt(name); }
};

// ---------------------------------------------------------------------------
// The evaluation

TEST_F(LevelResultsTest, OnePlayWinsAtMostOneMedalFillsTheBarAndEarnsItsStars)
{
    struct Case {
        const char* what;
        int level;
        std::vector<int> wonBefore;
        bool starBefore;
        int score;
        int newMedal;
        float progress;
        bool notComplete, nothingLeft, starWonNow;
        int stars;      // free stars and new stars of the store, both
        int nextLevel;  // the current level afterwards
        int scoreGain;  // the profile's total score
    } cases[] = {
        {"the highest medal reached", 5, {}, false, 35000, 2, (3 + 0.5f) / 4, true, false, false, 0, 5, 35000},
        {"the next one down", 5, {2}, false, 35000, 1, (3 + 0.5f) / 4, true, false, false, 0, 5, 35000},
        {"the last one completes the level", 5, {1, 2}, false, 35000, 0, (3 + 0.5f) / 4, false, false, false, 1, 6,
         35000},
        {"between two marks", 5, {}, false, 15000, 0, (1 + 0.5f) / 4, true, false, false, 0, 5, 15000},
        {"a medal at exactly its score, the bar below it", 5, {}, false, 10000, 0, 1.f / 4, true, false, false, 0, 5,
         10000},
        {"no medal", 5, {}, false, 5000, -1, 0.5f / 4, true, false, false, 0, 5, 0},
        {"the star without a medal", 5, {0, 1, 2}, false, 45000, -1, 1.f, false, true, true, 1, 5, 0},
        {"the star with the last medal", 5, {1, 2}, false, 40000, 0, 1.f, false, false, true, 2, 6, 40000},
        {"nothing left to win", 5, {0, 1, 2}, true, 45000, -1, 1.f, false, true, false, 0, 5, 0},
        {"no star offered", 2, {0, 1}, false, 35000, -1, 1.f, false, true, false, 0, 5, 0},
        // Equal marks: the section between them is full (it divided by zero).
        {"equal neighbouring marks", 6, {}, false, 15000, 0, (1 + 1.f) / 4, true, false, false, 0, 5, 15000},
        // No star above the top medal: the star section is full.
        {"no star score", 7, {}, false, 35000, 2, 1.f, true, false, true, 1, 5, 35000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile.reset();
        Profile& p = Player(c.level, c.score);
        p.SetCurrentLevel(5);
        p.SetNewStars(1);  // a star the store has not shown yet
        for (int medal : c.wonBefore)
            Save(c.level).AddMedal(medal);
        Save(c.level).m_flag = c.starBefore;
        TimedStatsForm* form = Play(c.level, c.score);
        EXPECT_EQ(form->m_newMedal, c.newMedal);
        EXPECT_FLOAT_EQ(form->m_progress, c.progress);
        EXPECT_EQ(form->m_notComplete, c.notComplete);
        EXPECT_EQ(form->m_nothingLeft, c.nothingLeft);
        EXPECT_EQ(form->m_starWonNow, c.starWonNow);
        EXPECT_EQ(p.GetFreeStars(), c.stars);
        EXPECT_EQ(p.GetStoreState().value, 1 + c.stars);
        EXPECT_EQ(p.GetCurrentLevel(), c.nextLevel);
        EXPECT_EQ(p.GetScore(), c.scoreGain);
        EXPECT_EQ(Save(c.level).m_flag, c.starBefore || c.starWonNow);
        if (c.newMedal >= 0) {
            EXPECT_TRUE(Save(c.level).HasMedal(c.newMedal));
        }
        cGameObject::Delete(form);
    }
}

TEST_F(LevelResultsTest, ThreePlaysAtTheTopScoreCollectTheMedalsOneAtATime)
{
    Player(5, 0).SetCurrentLevel(5);
    for (int play = 0; play < 3; ++play)
        PlayAndClose(5, 35000);
    EXPECT_EQ(Save(5).m_wonOrder, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(profile->GetCurrentLevel(), 6);
    EXPECT_EQ(Var("global.animateProgressToLevel"), 6);
    EXPECT_EQ(profile->GetFreeStars(), 1);
    EXPECT_EQ(profile->GetScore(), 3 * 35000);
    EXPECT_EQ(Var("global.medalsCount"), 3);
    // The star was offered three times, the top medal was missing after none.
    EXPECT_EQ(Var("global.starAttempt5"), 3);
    EXPECT_EQ(Var("global.lastMedalAttempt5"), 0);
    EXPECT_EQ(LastTrophyValue("total_score_count"), 3 * 35000);
}

TEST_F(LevelResultsTest, TheCrystalsAddTheirValueTimesTheMultiplierToTheTotal)
{
    AddParams("<p><level_time l0=\"250\" l2=\"400\"/></p>");
    GetGameCoreHooks().crystal_multiplier = [](int crystals) { return crystals >= 5 ? 3 : 1; };
    GetGameCoreHooks().special_bonus_level = [](int kind) { return kind == SpecialBonusType::CRYSTALS ? 2 : 0; };
    TimedStatsForm* form = Play(5, 12000, 6);
    EXPECT_EQ(form->m_crystals, 6);
    EXPECT_EQ(form->m_crystalValue, 250 + 500);
    EXPECT_EQ(form->m_crystalMultiplier, 3);
    EXPECT_EQ(form->m_total, 12000 + 750 * 6 * 3);
    EXPECT_EQ(profile->GetStat().m_bestLevelScore, form->m_total);
    EXPECT_EQ(Text(form, "res_crystal_1"), "6");
    EXPECT_EQ(Text(form, "res_crystal_2"), "x");
    EXPECT_EQ(Text(form, "res_crystal_3"), "750");
    EXPECT_EQ(Text(form, "res_crystal_bonus"), "13 500");
    EXPECT_EQ(Text(form, "res_crystal_mult"), "x3");
    EXPECT_TRUE(form->children().FindChildRec("multiply_x3")->IsVisible());
    EXPECT_FALSE(form->children().FindChildRec("multiply_x2")->IsVisible());
    EXPECT_TRUE(form->children().FindChildRec("brick_parent")->IsVisible());
    EXPECT_EQ(Var("global.levelsWithoutCrystals"), 0);
    cGameObject::Delete(form);

    // Without crystals the line is empty, the total is the score.
    profile->GetStat().m_bestLevelScore = 99999;
    profile->GetTimedLevelSaveData(5) = sTimedLevelSaveData();
    profile->SetVariableInt("global.levelsWithoutCrystals", 2);
    form = Play(5, 12000, 0);
    EXPECT_EQ(form->m_total, 12000);
    EXPECT_EQ(profile->GetStat().m_bestLevelScore, 99999);  // only raised
    EXPECT_EQ(Text(form, "res_crystal_1"), "0");
    EXPECT_EQ(Text(form, "res_crystal_3"), "");
    EXPECT_EQ(Text(form, "res_crystal_bonus"), "0");
    EXPECT_EQ(Text(form, "res_crystal_mult"), "");
    EXPECT_FALSE(form->children().FindChildRec("brick_parent")->IsVisible());
    EXPECT_EQ(Var("global.levelsWithoutCrystals"), 3);
    cGameObject::Delete(form);
}

TEST_F(LevelResultsTest, ThePlaysWithoutMedalsAndTheFirstMedalWonAreCounted)
{
    struct Case {
        const char* what;
        int level;
        std::vector<int> wonBefore;
        int withoutMedals;  // "global.levelsWithoutMedals" before
        int score;
        int withoutMedalsAfter, marketing, perStage, autoBalanceMisses, withoutFail, medals;
        const char* doubleScore;
    } cases[] = {
        {"a miss", 5, {}, 2, 5000, 3, 1, 1, 1, 7, 0, "false"},
        {"the fifth miss in a row", 5, {}, 4, 5000, 5, 1, 1, 1, 7, 0, "true"},
        {"the fifth miss on a later level", 12, {}, 4, 5000, 5, 1, 1, 1, 7, 0, "false"},
        {"the top medal first", 5, {}, 4, 35000, 0, 0, 0, 0, 8, 1, "false"},
        {"another medal first", 5, {}, 4, 15000, 0, 0, 0, 0, 0, 1, "false"},
        {"a second medal", 5, {0}, 4, 25000, 0, 0, 0, 0, 7, 1, "false"},
        {"a replay with nothing left", 2, {0, 1}, 4, 5000, 4, 0, 0, 0, 7, 0, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile.reset();
        Profile& p = Player(c.level, c.score);
        for (int medal : c.wonBefore)
            Save(c.level).AddMedal(medal);
        p.SetVariableInt("global.levelsWithoutMedals", c.withoutMedals);
        p.SetVariableInt("global.levelsWithoutFail", 7);
        p.GetLevel().m_board.write("saved", 5);
        PlayAndClose(c.level, c.score);
        EXPECT_EQ(Var("global.levelsWithoutMedals"), c.withoutMedalsAfter);
        EXPECT_EQ(Var("global.levelsWithoutMedalsMarketing"), c.marketing);
        EXPECT_EQ(Var("global.levelsWithoutMedalsPerStage"), c.perStage);
        EXPECT_EQ(Var("global.autoBalanceLevelsWithoutMedals"), c.autoBalanceMisses);
        EXPECT_EQ(Var("global.levelsWithoutFail"), c.withoutFail);
        EXPECT_EQ(Var("global.medalsCount"), c.medals);
        EXPECT_EQ(p.GetVariable("global.doDoubleScore"), c.doubleScore);
        EXPECT_EQ(p.GetLevel().m_board.size(), 0u);  // no longer resumable
        EXPECT_EQ(Var("global.lastMedalAttempt" + std::to_string(c.level)),
                  Save(c.level).HasMedal(static_cast<int>(c.level == 2 ? 1 : 2)) ? 0 : 1);
    }
}

TEST_F(LevelResultsTest, CompletingALevelStepsTheAutoBalanceByItsStage)
{
    AddParams("<p><autoBalance><complicateOnFails stage1=\"1\" stage2=\"0\"/>"
              "<stayOnFails stage1=\"3\" stage2=\"1\"/></autoBalance></p>");
    struct Case {
        int level;
        int misses;       // "global.autoBalanceLevelsWithoutMedals"
        int stepBefore;   // "global.autoBalanceLevel"
        int currentStage; // "global.currentStage"
        int stepAfter;
    } cases[] = {
        {5, 0, 2, 0, 3},  {5, 1, 2, 0, 3},  {5, 2, 2, 0, 2}, {5, 3, 2, 0, 2}, {5, 4, 2, 0, 1},
        {12, 1, 2, 1, 2}, {12, 2, 2, 1, 1},
        // Level 8 opens stage 2: the step is halved first.
        {8, 0, 5, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " after " + std::to_string(c.misses) + " misses");
        profile.reset();
        Profile& p = Player(c.level, 0);
        p.SetCurrentLevel(c.level);
        const int medals = static_cast<int>(Singletone<Levels>::instance()->FindTimedById(c.level)->medals.size());
        for (int i = 1; i < medals; ++i)
            Save(c.level).AddMedal(i);
        p.SetVariableInt("global.autoBalanceLevelsWithoutMedals", c.misses);
        p.SetVariableInt("global.autoBalanceLevel", c.stepBefore);
        p.SetVariableInt("global.currentStage", c.currentStage);
        p.SetVariable("global.doDoubleScore", "true");
        p.SetVariable("global.spawnSpecificColor3", "1");
        p.SetVariable("global.spawnSpecificColor4", "no");
        PlayAndClose(c.level, 12000);
        ASSERT_EQ(p.GetCurrentLevel(), c.level + 1);
        EXPECT_EQ(Var("global.autoBalanceLevel"), c.stepAfter);
        EXPECT_EQ(p.GetAutoBalanceValue(c.level + 1), c.stepAfter);
        EXPECT_EQ(p.GetVariable("global.autoBalanceLevelsWithoutMedals"), "0");
        EXPECT_EQ(p.GetVariable("global.doDoubleScore"), "false");
        EXPECT_EQ(p.GetVariable("global.spawnSpecificColor3"), "false");
        EXPECT_EQ(p.GetVariable("global.spawnSpecificColor4"), "no");
        EXPECT_EQ(Var("global.animateProgressToStage"), c.level == 8 ? 1 : 0);
    }
}

TEST_F(LevelResultsTest, TheCheatKeysWinEveryMedalAndCountMisses)
{
    Player(5, 1000);
    Save(5).AddMedal(2);
    Save(5).m_flag = true;
    // Without cheat mode the keys do nothing.
    cInput* input = Singletone<cInput>::instance();
    input->HandleInputEvent(sInputEvent(KEY_DOWN, input_const::KEY_END));
    input->HandleInputEvent(sInputEvent(KEY_DOWN, input_const::KEY_HOME));
    input->Update(0.f);
    input->Update(0.f);  // held from the second frame on
    TimedStatsForm* form = Play(5, 1000);
    EXPECT_EQ(form->m_newMedal, -1);
    EXPECT_EQ(Var("global.levelsWithoutMedals"), 1);
    cGameObject::Delete(form);

    Singletone<cCheatManager>::instance()->SetCheats(true, false, false);
    form = Play(5, 1000);
    // Every medal but the last again, in order; the total wins the last.
    EXPECT_EQ(form->m_total, 1000000);
    EXPECT_EQ(form->m_newMedal, 2);
    EXPECT_EQ(Save(5).m_wonOrder, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(Save(5).m_flag);  // the star's flag stays
    EXPECT_FALSE(form->m_notComplete);
    EXPECT_EQ(Var("global.levelsWithoutMedals"), 0);  // "10", then a medal
    cGameObject::Delete(form);

    // The board's request does what the first key does, once.
    input->HandleInputEvent(sInputEvent(KEY_UP, input_const::KEY_END));
    input->HandleInputEvent(sInputEvent(KEY_UP, input_const::KEY_HOME));
    input->Update(0.f);
    Player(5, 1000);
    form = MakeResults();
    form->m_allMedalsRequest = true;
    form->Run();
    EXPECT_EQ(form->m_newMedal, 2);
    EXPECT_FALSE(form->m_allMedalsRequest);
    form->Run();
    EXPECT_EQ(form->m_newMedal, -1);
    cGameObject::Delete(form);
}

TEST_F(LevelResultsTest, TheTotalScoreTrophySeesTheScoreClampedToInt)
{
    Profile& p = Player(5, 20000);
    p.SetScore(int64_t(INT_MAX) + 5);
    PlayAndClose(5, 20000);
    EXPECT_EQ(p.GetScore(), int64_t(INT_MAX) + 5 + 20000);
    EXPECT_EQ(LastTrophyValue("total_score_count"), INT_MAX);  // its low bits read negative
}

TEST_F(LevelResultsTest, ALevelWithoutDescriptionShowsTheScoreAndWinsNothing)
{
    Profile& p = Player(30, 8000);
    p.GetLevel().m_board.write("saved", 5);
    TimedStatsForm* form = Play(30, 8000);
    EXPECT_EQ(form->m_total, 8000);
    EXPECT_EQ(form->GetChest(), nullptr);
    EXPECT_TRUE(form->GetMedals().empty());
    EXPECT_EQ(form->m_newMedal, -1);
    EXPECT_TRUE(form->m_notComplete);
    EXPECT_FALSE(form->m_levelHasStar);
    EXPECT_FALSE(form->children().FindChildRec("star_reveal_parent")->IsVisible());
    EXPECT_EQ(Var("global.levelsWithoutMedals"), 0);  // no counters
    EXPECT_EQ(p.GetLevel().m_board.size(), 0u);
    EXPECT_EQ(LastTrophyValue("total_score_count"), 0);
    // Through an empty bar to the buttons; the middle one plays again.
    Frames(8.f);
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asDone);
    int next = 0;
    struct sCount {
        int* n;
        void On(cGameObject*) { ++*n; }
    } counter{&next};
    form->SetAction("on_next", MakeCallback(&counter, &sCount::On));
    form->OnOk(nullptr);
    EXPECT_EQ(next, 1);
    cGameObject::Delete(form);
}

// ---------------------------------------------------------------------------
// The sequence at 20 frames a second

struct sActions {
    std::vector<std::string> raised;
    void Ls(cGameObject*) { raised.push_back("on_ls"); }
    void Next(cGameObject*) { raised.push_back("on_next"); }
    void Finished(cGameObject*) { raised.push_back("on_finished"); }
    void Shop(cGameObject*) { raised.push_back("on_shop"); }
    void Bind(cGameObject* form)
    {
        form->SetAction("on_ls", MakeCallback(this, &sActions::Ls));
        form->SetAction("on_next", MakeCallback(this, &sActions::Next));
        form->SetAction("on_finished", MakeCallback(this, &sActions::Finished));
        form->SetAction("on_shop", MakeCallback(this, &sActions::Shop));
    }
};

// Frame numbers count from the Run, 16 frames a second: the fade-in ends in
// frame 5, where the counting starts.
TEST_F(LevelResultsTest, TheSequenceCountsFillsTheBarAndFlipsTheMedal)
{
    Player(5, 15000);  // medal 0 won, the bar at (1 + 0.5) / 4
    TimedStatsForm* form = MakeResults();
    sActions actions;
    actions.Bind(form);
    form->Run();
    AddMedalMotions(form);
    cGameObject* left = form->children().FindChildRec("left");
    cGameObject* bar = form->children().FindChildRec("bar");
    EXPECT_EQ(Sounds(), std::vector<std::string>{"endlevel"});

    Step(4);
    EXPECT_EQ(form->GetState(), FORM_STATE_APPEAR);
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asReset);
    Step(1);  // 5
    ASSERT_EQ(form->GetState(), FORM_STATE_WORKING);
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asScore);
    Step(8);  // 13: half way through "show_score1" (1 s), its sound
    EXPECT_FLOAT_EQ(form->m_scoreCounter.m_shown, 9 * 15000 / 16.f);
    EXPECT_EQ(LastTrophyValue("score_per_level"), 8437);
    EXPECT_EQ(CountSound("show_score"), 1);
    EXPECT_FALSE(left->IsEnabled());
    form->OnLevelScreen(nullptr);  // not yet
    EXPECT_TRUE(actions.raised.empty());
    Step(7);  // 20: counted
    EXPECT_FLOAT_EQ(form->m_scoreCounter.m_shown, 15000.f);
    EXPECT_FLOAT_EQ(form->m_totalCounter.m_shown, 15000.f);
    cGameObject* line = form->children().FindChildRec("score_line");
    Step(4);  // 24: "show_score1" ended in frame 21, 0.3 s to the crystals
    EXPECT_EQ(line->motion().GetController()->GetCurrentName(), "show_score1");
    Step(1);  // 25: no crystals: the silent line
    EXPECT_EQ(line->motion().GetController()->GetCurrentName(), "show_score2_zero");
    EXPECT_EQ(CountSound("show_score"), 1);
    Step(23);  // 48: 1.5 s after the crystal line...
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asScore);
    Step(1);  // 49: ...the bar
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asProgress);
    EXPECT_EQ(CountSound("progress_bar_grow"), 1);

    // The bar is the fourth power of half its time: 0.5^4 after 1 s.
    Step(16);  // 65
    EXPECT_NEAR(bar->motion().progress("progress"), 0.0625f, 1e-5f);
    const TimedStatsForm::sMedal& medal = form->GetMedals()[0];
    std::string played;
    medal.object->properties().GetVariable("anim_played", played);
    EXPECT_EQ(played, "");
    Step(7);  // 72: the bar passes the won medal's mark (1/4): it turns
    medal.object->properties().GetVariable("anim_played", played);
    EXPECT_EQ(played, "true");
    EXPECT_EQ(CountSound("progress_coin_rotate"), 1);
    EXPECT_TRUE(medal.object->motion().IsPlaying("rotate"));
    Step(3);  // 75: the bar reaches 0.375 and stops there
    EXPECT_FLOAT_EQ(bar->motion().progress("progress"), 0.375f);
    EXPECT_FALSE(bar->motion().IsPlaying("progress"));
    EXPECT_EQ(CountSound("stop:progress_bar_grow"), 1);
    EXPECT_EQ(CountSound("progress_bar_full"), 0);
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asMedal);
    EXPECT_TRUE(medal.object->GetParent()->motion().IsPlaying("win_medal"));
    EXPECT_EQ(CountSound("win_medal"), 1);
    EXPECT_EQ(LastTrophyValue("medals_count"), 1);

    Step(6);  // 81
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asMedal);
    Step(1);  // 82: "win_medal" (0.4 s) over: the level is not complete
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asDone);
    Step(1);
    EXPECT_TRUE(left->IsEnabled());
    EXPECT_TRUE(left->IsVisible());
    form->OnLevelScreen(nullptr);
    form->OnOk(nullptr);  // the form is going: no second answer
    EXPECT_EQ(actions.raised, std::vector<std::string>{"on_ls"});
    EXPECT_EQ(form->GetState(), FORM_STATE_DISAPPEAR);
    cGameObject::Delete(form);
}

TEST_F(LevelResultsTest, ACompletingPlayCountsTheCrystalsLightsTheStarAndOpensTheChest)
{
    AddParams("<p><level_time l0=\"1000\"/></p>");
    GetGameCoreHooks().crystal_multiplier = [](int) { return 2; };
    Player(5, 35000, 5);  // 45000 in all: the last medal, and the bar full
    Save(5).AddMedal(1);
    Save(5).AddMedal(2);
    TimedStatsForm* form = MakeResults();
    sActions actions;
    actions.Bind(form);
    form->Run();
    AddMedalMotions(form);
    ASSERT_EQ(form->m_total, 45000);
    ASSERT_EQ(form->m_newMedal, 0);
    ASSERT_TRUE(form->m_starWonNow);
    cGameObject* left = form->children().FindChildRec("left");
    cGameObject* line = form->children().FindChildRec("score_line");

    Step(13);
    EXPECT_EQ(CountSound("show_score"), 1);
    Step(12);  // 25: the crystal line, with its sound, counted at once
    EXPECT_EQ(CountSound("show_score"), 2);
    EXPECT_EQ(line->motion().GetController()->GetCurrentName(), "show_score2");
    EXPECT_FLOAT_EQ(form->m_crystalCounter.m_shown, 5.f);
    Step(24);  // 49: 1.5 s later the total counts on by the crystal bonus
    EXPECT_EQ(line->motion().GetController()->GetCurrentName(), "show_score3");
    Step(4);  // 53
    EXPECT_EQ(CountSound("show_score"), 3);
    Step(6);  // 59: counted over "show_score3"'s 0.6 s
    EXPECT_FLOAT_EQ(form->m_totalCounter.m_shown, 45000.f);
    Step(4);  // 63: 0.3 s after "show_score3"
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asProgress);

    Step(31);
    EXPECT_EQ(CountSound("progress_bar_full"), 0);
    Step(1);  // 95: full, its sound once, the star
    EXPECT_EQ(CountSound("progress_bar_full"), 1);
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asExtraStar);
    EXPECT_EQ(CountSound("extra_star_achieved"), 1);
    Step(8);  // 103
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asMedal);
    Step(7);  // 110: the level complete, the chest opens
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asChest);
    EXPECT_EQ(CountSound("chest_open"), 1);
    EXPECT_EQ(CountSound("star_achieved"), 1);
    Step(13);  // 123: the lid is open: the chest idles
    EXPECT_TRUE(form->children().FindChildRec("lid")->motion().IsPlaying("idle_chest"));
    Step(3);  // 126: the star shown, the buttons change
    EXPECT_EQ(CountSound("change_buttons"), 1);
    EXPECT_TRUE(left->IsVisible());
    Step(7);  // 133: "hide_buttons" over
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asDone);
    EXPECT_FALSE(left->IsVisible());
    Step(1);
    EXPECT_FALSE(left->IsEnabled());
    EXPECT_EQ(CountSound("progress_bar_full"), 1);
    form->OnShop(nullptr);  // a completed level leaves through the middle
    form->OnOk(nullptr);
    EXPECT_EQ(actions.raised, std::vector<std::string>{"on_finished"});
    cGameObject::Delete(form);
}

TEST_F(LevelResultsTest, TheFullBarSoundPlaysOnceAtAnyFrameRate)
{
    // At 128 frames a second the bar stays above 0.9 for a dozen frames.
    Player(5, 45000);
    Save(5).AddMedal(0);
    TimedStatsForm* form = MakeResults();
    form->Run();
    ASSERT_FLOAT_EQ(form->m_progress, 1.f);
    for (int frame = 0; frame < 128 * 10 && form->GetAnimState() != TimedStatsForm::asMedal &&
                        form->GetAnimState() != TimedStatsForm::asExtraStar;
         ++frame)
        Step(1, 1.f / 128.f);
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asExtraStar);
    EXPECT_EQ(CountSound("progress_bar_full"), 1);
    cGameObject::Delete(form);
}

TEST_F(LevelResultsTest, ATapDuringTheCountJumpsToTheResult)
{
    Player(5, 35000);
    TimedStatsForm* form = MakeResults();
    form->Run();
    AddMedalMotions(form);
    Step(13);
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asScore);
    TouchDown();
    form->DoProcessInput();
    EXPECT_FLOAT_EQ(form->m_scoreCounter.m_shown, 35000.f);
    EXPECT_FLOAT_EQ(form->m_totalCounter.m_shown, 35000.f);
    EXPECT_FLOAT_EQ(form->children().FindChildRec("bar")->motion().progress("progress"), 0.875f);
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asMedal);
    // The medals passed below the one won keep their half turn, the one won
    // its whole turn.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form->GetMedals()[static_cast<std::size_t>(i)].object->motion().GetController()->GetCurrentName(),
                  "rotate_half")
            << i;
    EXPECT_EQ(form->GetMedals()[2].object->motion().GetController()->GetCurrentName(), "rotate");
    // A tap during the medal step does nothing more.
    Singletone<cInput>::instance()->Update(0.f);
    TouchDown();
    form->DoProcessInput();
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asMedal);
    cGameObject::Delete(form);
}

TEST_F(LevelResultsTest, TheStarHintHoldsTheSequenceUntilItCloses)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    HelpManager* help = new HelpManager(Camera());
    Player(5, 15000);
    TimedStatsForm* form = MakeResults();
    form->SetHelpManager(help);
    form->Run();
    Step(13);
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asReset);
    EXPECT_TRUE(help->IsHelpVisible());
    EXPECT_EQ(form->children().FindChildRec("light")->motion().GetController()->GetCurrentName(), "light_up_star");
    help->Stop();
    scene->Update(0.f);
    Step(1);
    EXPECT_EQ(form->GetAnimState(), TimedStatsForm::asScore);
    EXPECT_EQ(form->children().FindChildRec("light")->motion().GetController()->GetCurrentName(), "light_down_star");
    EXPECT_TRUE(profile->IsHelpShown("tutor_star"));
    // Done, the progress hint shows once.
    TouchDown();
    form->DoProcessInput();
    Frames(1.f);
    ASSERT_EQ(form->GetAnimState(), TimedStatsForm::asDone);
    EXPECT_TRUE(help->IsHelpVisible());
    cGameObject::Delete(form);
}

// ---------------------------------------------------------------------------
// The chest

TEST_F(LevelResultsTest, TheChestTakesTheVariantOfItsMedalCountAndLabelsItsCoins)
{
    LoadLevelList("<levels><level id=\"3\"><medal value=\"5\"/><medal value=\"15\"/><medal value=\"25\"/>"
                  "</level></levels>");
    ChestObject* chest = new ChestObject("chest", Camera());
    chest->Init(false);
    chest->LoadByLevel(3);
    EXPECT_EQ(chest->GetLevel(), 3);
    ASSERT_EQ(chest->GetMedalCount(), 3);
    ASSERT_EQ(chest->GetCoins().size(), 3u);
    const struct {
        int index;
        const char* coin;  // medal kind by score: 10 and up 1, 20 and up 2
        const char* label;
    } coins[] = {{0, "medal_0", "5k"}, {1, "medal_1", "15k"}, {2, "medal_2", "25k"}};
    for (const auto& c : coins) {
        cGameObject* coin = chest->GetCoins()[static_cast<std::size_t>(c.index)].coin;
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(coin->GetName(), c.coin);
        EXPECT_EQ(coin->GetParent()->GetName(), "medal_placement_" + std::to_string(c.index + 1));
        EXPECT_EQ(Text(coin, "text_medal"), c.label);
    }
    // The same count keeps the variant and its coins; the same score its coin.
    cGameObject* first = chest->GetCoins()[0].coin;
    chest->LoadChest(3);
    EXPECT_EQ(chest->LoadMedal(0, 5), first);
    cGameObject::cLifeGuard firstAlive(first);
    cGameObject* other = chest->LoadMedal(0, 12);
    EXPECT_FALSE(firstAlive);
    EXPECT_EQ(other->GetName(), "medal_1");
    // A variant the scene lacks leaves the chest empty.
    chest->LoadChest(2);
    EXPECT_EQ(chest->GetMedalCount(), 2);
    EXPECT_TRUE(chest->children().empty());
    EXPECT_TRUE(chest->GetCoins().empty());
    // An index past the list grows it; a coin without placement stays on the chest.
    cGameObject* fourth = chest->LoadMedal(3, 30);
    EXPECT_EQ(chest->GetCoins().size(), 4u);
    EXPECT_EQ(chest->GetCoins()[1].coin, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->GetParent(), chest);
    cGameObject::Delete(chest);
}

TEST_F(LevelResultsTest, TheResultsBuildTheChestWithTheWonMedalsInTheirPose)
{
    Player(5, 1000);
    Save(5).AddMedal(1);
    TimedStatsForm* form = Play(5, 1000);
    ASSERT_NE(form->GetChest(), nullptr);
    EXPECT_EQ(form->GetChest()->GetParent(), form->children().FindChildRec("main_chest_parent"));
    ASSERT_EQ(form->GetMedals().size(), 3u);
    EXPECT_EQ(form->GetMedals()[2].score, 30);
    std::string earned[3];
    for (int i = 0; i < 3; ++i)
        form->GetMedals()[static_cast<std::size_t>(i)].object->properties().GetVariable("earned", earned[i]);
    EXPECT_EQ(earned[0], "");
    EXPECT_EQ(earned[1], "true");
    EXPECT_EQ(Text(form, "res_extra_star"), "40k");
    // A second run rebuilds the chest.
    cGameObject::cLifeGuard old(form->GetChest());
    form->Run();
    EXPECT_FALSE(old);
    EXPECT_EQ(form->GetMedals().size(), 3u);
    cGameObject::Delete(form);
}

TEST(GroupDigitsTest, ASpaceBeforeEveryCompleteGroupOfThreeFromFourDigitsOn)
{
    const struct {
        long long value;
        const char* text;
    } cases[] = {{0, "0"},          {999, "999"},        {1000, "1 000"},          {12500, "12 500"},
                 {1234567, "1 234 567"}, {-999, "-999"}, {-1234, "-1 234"},       {-123456, "-123 456"},
                 {LLONG_MIN, "-9 223 372 036 854 775 808"}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupDigits(c.value), c.text) << c.value;
}

}  // namespace

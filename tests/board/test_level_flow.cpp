// The level's states frame by frame: the end of a timed level (the warning,
// the time up, the bonuses fired one by one, the settling and the
// results), a classic level's crystals, the three rounds of a puzzle, the
// clock and what stops it, the score frenzy's faster time, and the rules
// of a resting field (hints, tutorials, the shuffle, the glint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chip.h"
#include "chip_mixer.h"
#include "game_core_hooks.h"
#include "game_effect.h"
#include "game_scene.h"
#include "match_hints.h"
#include "sand.h"
#include "scene_resource.h"
#include "support_level.h"
#include "xml_parameters.h"

namespace {

class LevelFlowTest : public LevelTest {};

TEST_F(LevelFlowTest, ATimedLevelWarnsFromFiftyFiveSecondsAndEndsAtSixty)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    Level().m_elapsedTime = 54.9f;
    Frames(1);
    EXPECT_FALSE(IsPlaying("warning"));
    ASSERT_TRUE(PlayUntil([&] { return IsPlaying("warning"); }, 0.3f));
    EXPECT_GE(Level().m_elapsedTime, 55.f);
    // Time given back below 55 s: once the warning has ended it comes back
    // only at 55 s (the sound is stopped here: the test's frames run faster
    // than the sound device).
    Level().AddTime(4.f);
    StopSound("warning");
    Play(0.5f);
    EXPECT_FALSE(IsPlaying("warning"));
    EXPECT_LT(Level().m_elapsedTime, 55.f);
    ASSERT_TRUE(PlayUntil([&] { return IsPlaying("warning"); }, 4.f));
    EXPECT_GE(Level().m_elapsedTime, 55.f);

    Level().m_elapsedTime = 59.99f;
    ASSERT_TRUE(PlayUntil([&] { return board->m_state != BS_PLAYING; }, 0.2f));
    EXPECT_EQ(board->m_state, BS_TIME_UP);
    EXPECT_FALSE(IsPlaying("warning"));
    EXPECT_TRUE(IsPlaying("lifelost"));
    EXPECT_TRUE(board->GetSand()->GetSandObject()->IsFrenzyDisabled());
    EXPECT_TRUE(board->motion().IsPlaying("time_is_up_effect"));
    EXPECT_EQ(TextOf("time"), "0:00");
}

TEST_F(LevelFlowTest, AtTheEndTheBonusesFireOneEveryFifthOfASecondThenTheFieldSettlesIntoTheResults)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    for (int x : {1, 4, 6})
        Field().GetCell(x, 7)->m_chip->CreateBonus("recording_bonus");
    Level().m_board.write("earlier", 7);
    Level().m_elapsedTime = 60.f;
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_BONUS_DISCHARGE; }, 4.f));
    float t = 0.f;
    std::vector<float> fired;
    parts.calls.clear();
    const float dt = 1.f / 60.f;
    while (board->m_state == BS_BONUS_DISCHARGE && t < 3.f) {
        Frames(1, dt);
        t += dt;
        for (const std::string& call : parts.calls)
            if (call.compare(0, 6, "apply ") == 0)
                fired.push_back(t);
        parts.calls.clear();
    }
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_NEAR(fired[0], 0.2f, 2.5f * dt);
    for (std::size_t i = 1; i < fired.size(); ++i)
        EXPECT_NEAR(fired[i] - fired[i - 1], 0.2f, 2.5f * dt) << i;
    // No bonus left: settling from the first frame after the next 0.2 s.
    EXPECT_EQ(board->m_state, BS_SETTLING);
    EXPECT_NEAR(t - fired.back(), 0.2f, 2.5f * dt);

    // Half a second of a field at rest, then the timed results in front of
    // a board that takes nothing.
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_RESULTS; }, 5.f, dt));
    TimedStatsForm* results = board->GetTimedStatsSlot().m_pForm;
    ASSERT_NE(results, nullptr);
    EXPECT_GE(results->GetState(), FORM_STATE_APPEAR);
    Frames(1, dt);
    EXPECT_FALSE(board->IsEnabled());
    EXPECT_FALSE(IsPlaying("score_frenzy_loop"));
    // The results close the level (its saved board goes); ended at 60 s,
    // the board writes nothing after them.
    EXPECT_EQ(Level().m_board.size(), 0u);
}

TEST_F(LevelFlowTest, AClassicLevelEndsWhenItsCrystalsAreIn)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 2));
    EXPECT_EQ(Level().m_crystalsTarget, 10);
    Play(0.5f);
    EXPECT_EQ(board->m_state, BS_PLAYING);
    Level().m_crystalsTarget = 0;
    ASSERT_TRUE(PlayUntil([&] { return board->m_state != BS_PLAYING; }, 0.5f));
    EXPECT_EQ(board->m_state, BS_BONUS_DISCHARGE);
    ASSERT_NE(board->GetMatch3StatsSlot().m_pForm, nullptr);
    EXPECT_GE(board->GetMatch3StatsSlot().m_pForm->GetState(), FORM_STATE_APPEAR);
}

std::vector<std::string>* g_trophies = nullptr;
void RecordTrophy(const std::string& id, int) { g_trophies->push_back(id); }

class PuzzleFlowTest : public LevelTest {
protected:
    void TearDown() override
    {
        g_trophies = nullptr;
        LevelTest::TearDown();
    }
    // From now on every trophy won goes into `trophies`, by id.
    void RecordTrophies()
    {
        g_trophies = &trophies;
        GetGameCoreHooks().win_trophy = &RecordTrophy;
    }
    // The clean sweeps among them.
    int CleanSweeps() const
    {
        return static_cast<int>(std::count(trophies.begin(), trophies.end(), "all_chips_destructed"));
    }
    // Plays into the next round's countdown and puts the case's chips in
    // place of its layout (none: an empty field), without refill.
    bool NextRound(const std::vector<std::string>& rows = {})
    {
        if (!PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 12.f))
            return false;
        board->Kill();
        Field().m_refillEnabled = false;
        return Layout(rows);
    }

    std::vector<std::string> trophies;
};

TEST_F(PuzzleFlowTest, ThreeRoundsWonGiveTheExtraStarAndLeaveForTheStore)
{
    profile->SetVariableInt("global.puzzleLevel", 4);
    const int stars = profile->GetFreeStars();
    const int storeValue = profile->GetStoreState().value;
    Level().SetUpPuzzle(4);
    board->Run();
    // The first round opens with the puzzle's own text.
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_PUZZLE_INTRO; }, 1.f));
    EXPECT_TRUE(board->GetEffectsParent()->motion().IsPlaying("start_in_countdown"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ASSERT_TRUE(NextRound());
        EXPECT_EQ(board->m_puzzleRound, round);
        // No chip on the field: the round is won as play begins.
        ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_ROUND_WON; }, 4.f));
        EXPECT_TRUE(IsPlaying("puzzle_win"));
        Frames(1);
        EXPECT_EQ(TextOf("scores_full"), "") << "no move counter once the round is won";
        ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_ROUND_WON_CLEARING; }, 4.f));
    }
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_PUZZLE_COMPLETE; }, 4.f));
    EXPECT_EQ(board->m_puzzleRound, -1);
    EXPECT_EQ(profile->GetFreeStars(), stars + 1);
    EXPECT_EQ(profile->GetStoreState().value, storeValue + 1);
    EXPECT_EQ(profile->GetVariable("global.puzzleLevel"), "0");
    EXPECT_TRUE(board->motion().IsPlaying("win_star_3"));
    EXPECT_TRUE(IsPlaying("extra_star_achieved"));
    ASSERT_TRUE(PlayUntil([&] { return !raised.empty(); }, 6.f));
    EXPECT_EQ(raised, std::vector<std::string>{"on_shop"});
    EXPECT_EQ(board->m_state, BS_RESULTS);
}

TEST_F(PuzzleFlowTest, ARoundWithNoMoveLeftIsPlayedAgain)
{
    RecordTrophies();
    Level().SetUpPuzzle(2);
    board->Run();
    ASSERT_TRUE(NextRound({"", "", "", "", "", "", "", "RGBR"}));
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_ROUND_FAILED; }, 4.f));
    EXPECT_FALSE(IsPlaying("puzzle_win"));
    StopSound("puzzle_start");
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_ROUND_FAILED_CLEARING; }, 4.f));
    // The same round again, with its text and no sound.
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 4.f));
    EXPECT_EQ(board->m_puzzleRound, 0);
    EXPECT_EQ(Level().m_mode, Match3Level::MODE_PUZZLE);
    EXPECT_FALSE(IsPlaying("puzzle_start"));
    // The field the failed round's end blew away was no clean sweep.
    EXPECT_EQ(CleanSweeps(), 0);
}

// The solution a puzzle round's source gives ("# solution: x,y-x,y ..."),
// one swap of two cells a move.
std::vector<std::vector<int>> RoundSolution(int level, int round)
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    std::ifstream in(std::string(data != nullptr ? data : "tests/data") + "/../../data/levels/puzzle_l" +
                     std::to_string(level) + "_r" + std::to_string(round) + ".level");
    std::vector<std::vector<int>> moves;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("# solution:", 0) == 0) {
            std::istringstream words(line.substr(11));
            std::string move;
            int x0, y0, x1, y1;
            while (words >> move)
                if (std::sscanf(move.c_str(), "%d,%d-%d,%d", &x0, &y0, &x1, &y1) == 4)
                    moves.push_back({x0, y0, x1, y1});
        }
    return moves;
}

TEST_F(PuzzleFlowTest, EveryRoundIsClearedByItsSolutionInItsCountWithoutRefill)
{
    // A level in play under no mode's rules, so that a round cleared or
    // stuck does not move the level on.
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 1));
    for (int level = 1; level <= 14; ++level)
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("puzzle " + std::to_string(level) + " round " + std::to_string(round));
            board->Kill();
            Level().SetUpPuzzle(level);
            board->m_puzzleRound = round - 1;
            board->LoadPuzzleLevel();
            Level().m_mode = 3;
            Field().m_refillEnabled = false;
            int rest = 0;
            const auto settled = [&] { return (rest = Field().IsIdle() ? rest + 1 : 0) == 2; };
            // The chips fall onto the grid's floor first.
            Field().MoveDown(0, 0);
            ASSERT_TRUE(PlayUntil(settled, 5.f));
            const std::vector<std::vector<int>> moves = RoundSolution(level, round);
            const std::string count =
                "puzzle_levels/l" + std::to_string(level) + "/round" + std::to_string(round) + "/count";
            EXPECT_EQ(static_cast<int>(moves.size()), Singletone<XmlParameters>::instance()->GetInt(count));
            for (const std::vector<int>& m : moves) {
                sCell* a = Field().GetCell(m[0], m[1]);
                sCell* b = Field().GetCell(m[2], m[3]);
                ASSERT_TRUE(a != nullptr && b != nullptr && a->m_chip != nullptr && b->m_chip != nullptr)
                    << m[0] << "," << m[1] << "-" << m[2] << "," << m[3] << "\n" << Letters();
                Field().Swap(*a, *b);
                rest = 0;
                ASSERT_TRUE(PlayUntil(settled, 5.f));
            }
            std::vector<sCell*> left;
            Field().GetCellsWithChips(left, true);
            EXPECT_TRUE(left.empty()) << Letters();
        }
}

// A round's next layout comes without a reset of the field: the round
// before it, blown away at its end, does not keep the next ones from the
// clean sweep when play empties them.  Each round, once its own layout is
// in play, is given chips that one move clears (the shipped rounds keep
// their steel).
TEST_F(PuzzleFlowTest, EveryRoundThatPlayEmptiesWinsTheCleanSweep)
{
    RecordTrophies();
    Level().SetUpPuzzle(1);
    board->Run();
    int rest = 0;
    const auto settled = [&] { return (rest = Field().IsIdle() ? rest + 1 : 0) == 2; };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(PlayUntil(
            [&] { return board->m_state == BS_PLAYING && board->GetState() == FORM_STATE_WORKING; }, 12.f));
        rest = 0;
        ASSERT_TRUE(PlayUntil(settled, 5.f));
        EXPECT_EQ(board->m_puzzleRound, round - 1);
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        ASSERT_TRUE(Layout({"", "", "", "", "", "", "", "RRGRGG"}));
        trophies.clear();
        Field().Swap(*Field().GetCell(2, 7), *Field().GetCell(3, 7));
        ASSERT_TRUE(PlayUntil([&] { return board->m_state != BS_PLAYING; }, 5.f)) << Letters();
        EXPECT_EQ(board->m_state, BS_ROUND_WON);
        EXPECT_GE(CleanSweeps(), 1);
        ASSERT_TRUE(PlayUntil([&] { return board->m_state != BS_ROUND_WON; }, 4.f));
    }
}

TEST_F(LevelFlowTest, TheClockRunsOnlyInPlayWithTheTimeTutorialSeenAndNothingInFront)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    const float dt = 1.f / 30.f;
    auto advanced = [&]() {
        const float before = Level().m_elapsedTime;
        Frames(10, dt);
        return Level().m_elapsedTime - before;
    };
    EXPECT_NEAR(advanced(), 10 * dt, 1e-4f) << "open";

    profile->SetHelpShown("tutor_time", false);
    EXPECT_FLOAT_EQ(advanced(), 0.f) << "before the time tutorial";
    profile->SetHelpShown("tutor_time", true);

    profile->SetEditorLevelPath("level.m3level");
    profile->SetEditorPlay(true);
    EXPECT_FLOAT_EQ(advanced(), 0.f) << "a level file open";
    profile->SetEditorLevelPath("");

    HelpWindow* window = help->ShowHelp("tutor_bonus_upgrade", "tutor_down", cVector3d(), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(advanced(), 0.f) << "a hint on screen";
    help->Stop();
    Frames(1);

    // A start text on the effects' parent.
    res_ptr<cSceneResource> text("round_game_text_effect");
    cGameObject* effect = m_scene->CreateObject(text->get(), board->GetEffectsParent());
    effect->motion().Play("start_in_countdown");
    EXPECT_FLOAT_EQ(advanced(), 0.f) << "a start text";
    cGameObject::Delete(effect);

    // The frenzy does not speed the clock up.
    SetFrenzy(true);
    EXPECT_NEAR(advanced(), 10 * dt, 1e-4f) << "in a frenzy";
}

TEST_F(LevelFlowTest, TheFrenzySpeedsTheBoardUpButNotItsClock)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    const float dt = 0.05f;
    for (bool frenzy : {false, true}) {
        SCOPED_TRACE(frenzy ? "frenzy" : "no frenzy");
        SetFrenzy(frenzy);
        board->AddShake(1);
        const float clock = Level().m_elapsedTime;
        Frames(1, dt);
        EXPECT_NEAR(board->GetShake().m_time, frenzy ? 1.1f * dt : dt, 1e-5f);
        EXPECT_NEAR(Level().m_elapsedTime - clock, dt, 1e-5f);
        Frames(20, dt);
    }
}

TEST_F(LevelFlowTest, AFieldAtRestGetsAHintATutorialOrAShuffle)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    sGameStat& stat = profile->GetStat();
    const struct {
        const char* what;
        const char* row;  // the bottom row, the rest empty
        std::size_t moves;
        bool hintSeen;
        const char* window;  // the hint window on screen, "" for a hint arrow
    } cases[] = {{"the hint seen", "RRGRGGBG", 2, true, ""},
                 {"the hint not seen", "RRGRGGBG", 2, false, "tutor_hint"},
                 {"one move left", "RRGRBOBO", 1, true, "tutor_shuffle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        help->Stop();
        board->Kill();
        Field().m_refillEnabled = false;
        ASSERT_TRUE(Layout({"", "", "", "", "", "", "", c.row}));
        std::vector<sMatchHint> moves;
        cMatchHelper(&Field()).findHints(moves);
        ASSERT_EQ(moves.size(), c.moves);
        profile->SetHelpShown("tutor_hint", c.hintSeen);
        profile->SetHelpShown("tutor_shuffle", c.moves != 1);
        const int score = Level().m_score;
        // Four seconds and more of play, no chip destroyed in the last four.
        stat.m_levelTime = 4.5f;
        stat.m_chipTimes.Clear();
        Frames(2);
        const HelpWindow* shown = help->First();
        if (c.window[0] == '\0') {
            EXPECT_EQ(shown, nullptr);
            EXPECT_EQ(Field().GetHintManager().GetWanted(), 1) << "one hint arrow";
            EXPECT_EQ(Level().m_score, score) << "for free";
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->GetHelpId(), c.window);
            EXPECT_FALSE(shown->children().FindChild("background")->IsVisible()) << "no black-out";
            EXPECT_FALSE(shown->children().FindChild("ok")->IsVisible()) << "no OK button";
        }
    }
    // No move at all: the field is shuffled.
    help->Stop();
    board->Kill();
    ASSERT_TRUE(Layout(RowsWithoutMoves()));
    Frames(2);
    EXPECT_TRUE(Field().GetChipMixer().IsMixing());
}

TEST_F(LevelFlowTest, ATimedFieldAtRestGlintsEveryFourSeconds)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    profile->GetStat().m_levelTime = 0.f;  // no hint meanwhile
    auto& glints = Pool<cGameEffectAnimationKey>();
    res_ptr<cSceneResource> scene("chips_idle");
    const cGameEffectAnimationKey key(board, scene, "chips_idle/chip_idle_parent", true);
    const std::size_t free = glints.GetFreeCount(key);
    Play(3.8f);
    EXPECT_EQ(glints.GetFreeCount(key), free) << "not yet";
    Play(0.4f);
    EXPECT_LT(glints.GetFreeCount(key), free - 10) << "a wave over about two chips in three";
}

}  // namespace

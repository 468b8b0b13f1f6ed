// The level's panel and what the player does with it: the hint and
// shuffle buttons, the skip of a puzzle, the difficulty questions before a
// countdown, where the player goes after a level, the panel's texts and
// clock, the shake of the frame, and the answers to the score frenzy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "chip_mixer.h"
#include "converter.h"
#include "game_core_hooks.h"
#include "game_message_box.h"
#include "match_hints.h"
#include "object_text.h"
#include "support_level.h"
#include "xml_parameters.h"

namespace {

// Shares the set-up of LevelTest and gives the panel's tests their own suite; PromptTest below
// builds on it for the difficulty questions.
class LevelPanelTest : public LevelTest {};

TEST_F(LevelPanelTest, AHintCostsAThousandPointsAndRestsTheButtonThreeSeconds)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    cGameObject* button = board->children().FindChildRec("hint");
    ASSERT_NE(button, nullptr);
    const struct {
        // The score before and after the click. The price is taken down to zero at the lowest: 600
        // becomes 0 and the hint is given all the same, while 1001 keeps 1.
        int score, after;
    } cases[] = {{600, 0}, {1000, 0}, {1001, 1}, {5000, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        // Each row begins with no hint asked for and the button on again. Otherwise the rest left
        // by the row before would still hold, and GetWanted() would not speak for this click
        // alone.
        Field().GetHintManager().Reset();
        button->SetEnable(true);
        Level().m_score = c.score;
        // The handler is called directly with the button, which it turns off itself; no pointer is
        // involved.
        board->OnHintButtonClicked(button);
        EXPECT_EQ(Level().m_score, c.after);
        EXPECT_EQ(Field().GetHintManager().GetWanted(), 1);
        EXPECT_FALSE(button->IsEnabled());
        EXPECT_FLOAT_EQ(board->m_hintCooldown, 3.f);
    }
    // 2.9 s is just short of the three seconds and 0.2 s more is just past them, so the two checks
    // close in on the moment from both sides.
    Play(2.9f);
    EXPECT_FALSE(button->IsEnabled());
    Play(0.2f);
    EXPECT_TRUE(button->IsEnabled());
    // Nothing while a hint window holds the level.
    ASSERT_NE(help->ShowHelp("tutor_bonus_upgrade", "tutor_down", cVector3d(), nullptr), nullptr);
    // Makes sure the level really is held, as otherwise the click below would simply buy a hint.
    ASSERT_TRUE(help->IsHelpHold());
    Level().m_score = 5000;
    board->OnHintButtonClicked(button);
    EXPECT_EQ(Level().m_score, 5000);
    // Still on, so the refused click did not start the button's rest either.
    EXPECT_TRUE(button->IsEnabled());
}

TEST_F(LevelPanelTest, TwoShufflesALevelAndARefusedOneCostsNothing)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    EXPECT_EQ(Level().m_shufflesLeft, 2);
    cGameObject* button = board->children().FindChildRec("shuffle");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsVisible());
    // Refused while a chip falls: no shuffle spent.
    Field().GetCell(3, 3)->Reset();
    // One frame lets the field see the emptied cell and set the chips moving; the check after it
    // makes sure that something is falling when the click comes.
    Frames(1);
    ASSERT_FALSE(Field().GetChipAnimators().empty());
    board->OnShuffleButtonClicked(button);
    EXPECT_EQ(Level().m_shufflesLeft, 2);
    // The number left after each click: the first leaves 1, the second 0.
    for (int left : {1, 0}) {
        // Both conditions are needed: the mixing of the round before must have ended, and a field
        // that is not idle would refuse the click as above.
        ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle() && !Field().GetChipMixer().IsMixing(); }, 8.f));
        board->OnShuffleButtonClicked(button);
        EXPECT_TRUE(Field().GetChipMixer().IsMixing());
        EXPECT_EQ(Level().m_shufflesLeft, left);
    }
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle() && !Field().GetChipMixer().IsMixing(); }, 8.f));
    Frames(1);
    EXPECT_FALSE(button->IsVisible()) << "none left";
    // The handler is called although the button is hidden, so it has to refuse by itself; the
    // count stays at 0 and does not go below it.
    board->OnShuffleButtonClicked(button);
    EXPECT_FALSE(Field().GetChipMixer().IsMixing());
    EXPECT_EQ(Level().m_shufflesLeft, 0);
}

TEST_F(LevelPanelTest, TheSkipOfAPuzzleLeavesForTheStoreExceptWhileItsLastRoundClears)
{
    // Set up and run by hand instead of through StartLevel(), as the test goes on from the
    // countdown and sets the states it needs itself.
    Level().SetUpPuzzle(3);
    // The profile's number of the running puzzle; a skip that is accepted sets it to 0, which is
    // how the test tells the two clicks apart.
    profile->SetVariableInt("global.puzzleLevel", 3);
    board->Run();
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 8.f));
    // Ignored while the third round is cleared.
    board->m_state = BS_ROUND_WON_CLEARING;
    // Rounds are counted from 0, so 2 is the third. The state and the round are written directly;
    // nobody has to solve the puzzle to get here.
    board->m_puzzleRound = 2;
    board->OnSkipButtonClicked(nullptr);
    EXPECT_EQ(board->GetState(), FORM_STATE_WORKING);
    EXPECT_EQ(profile->GetVariable("global.puzzleLevel"), "3");
    // The same clearing state but one round earlier, and the skip works: it takes the state and
    // the last round together to block it.
    board->m_puzzleRound = 1;
    board->OnSkipButtonClicked(nullptr);
    EXPECT_EQ(profile->GetVariable("global.puzzleLevel"), "0");
    EXPECT_EQ(board->GetState(), FORM_STATE_DISAPPEAR);
    // The form first has to disappear; the action is raised only after that, so the test waits for
    // it instead of looking at once.
    ASSERT_TRUE(PlayUntil([&] { return !raised.empty(); }, 2.f));
    EXPECT_EQ(raised, std::vector<std::string>{"on_shop"});
}

TEST_F(LevelPanelTest, APuzzleButtonsCaptionShowsUnderThePointerAndHidesOnceAwayFromTheButtons)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_PUZZLE, 1));
    cGameObject* back = board->children().FindChildRec("back");
    cGameObject* caption = board->children().FindChildRec("caption_back");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(caption, nullptr);
    const cVector3d onBack = back->geometry().GetCurrentWorld().GetTranslation();
    // The middle of the field, far from the panel, stands for a pointer over no button.
    const cVector3d away = Field().GetCenterOfTheField();
    // Each place comes twice in a row, so a pointer that merely stays must not start a motion
    // again, and the last two steps show that the change works more than once.
    struct Step {
        const char* what;
        cVector3d at;
        const char* selected;  // the caption's motion afterwards
    } steps[] = {
        {"on the button", onBack, "show_hint_button_back"},
        {"on it again", onBack, "show_hint_button_back"},
        {"away", away, "hide_hint_all_buttons"},
        {"away again", away, "hide_hint_all_buttons"},
        {"back on the button", onBack, "show_hint_button_back"},
        {"away once more", away, "hide_hint_all_buttons"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Hold(s.at);
        // Looked at before any time is played: the pointer's event itself selects the motion.
        EXPECT_TRUE(caption->motion().IsSelected(s.selected));
        Play(0.5f);
        // Each caption plays its motion once and rests at its end, whatever
        // the pointer does meanwhile.
        Hold(s.at);
        // After the half second and a second Hold() at the same place, the motion is still the
        // selected one but no longer runs. A restart by the repeated event would show as playing.
        EXPECT_TRUE(caption->motion().IsSelected(s.selected));
        EXPECT_FALSE(caption->motion().IsPlaying(s.selected));
    }
}

TEST_F(LevelPanelTest, OnlyTheCaptionOfTheButtonUnderThePointerGainsStrength)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_PUZZLE, 1));
    const char* const names[] = {"back", "restart", "skip"};
    // Captions and places share the index of the names: 0 is "back", 1 "restart" and 2 "skip".
    cGameObject* captions[3];
    cVector3d on[3];
    for (int i = 0; i < 3; ++i) {
        cGameObject* button = board->children().FindChildRec(names[i]);
        captions[i] = board->children().FindChildRec(std::string("caption_") + names[i]);
        ASSERT_NE(button, nullptr) << names[i];
        ASSERT_NE(captions[i], nullptr) << names[i];
        on[i] = button->geometry().GetCurrentWorld().GetTranslation();
    }
    // The strength is the alpha of the caption's own colour, from 0 for hidden to 1 for full, read
    // afresh at each call.
    const auto strength = [&](int i) { return captions[i]->geometry().GetLocalColor().a; };
    // The pointer from button to button, away, and on a button again before
    // its caption has faded out; -1 is the field.
    const struct {
        int under;
        // Twelve frames, 0.4 s, are enough for a fade to finish; two or three break it off in the
        // middle. In the third and fourth steps "skip" rises for three frames and must then sink
        // from there, while "restart" turns round before it has gone.
        int frames;  // of 1/30 s
    } steps[] = {{0, 12}, {1, 12}, {2, 3}, {1, 2}, {-1, 12}, {0, 3}, {-1, 2}, {0, 12}};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(strength(i), 0.f) << names[i] << " at the start";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.under < 0 ? "away" : names[s.under]);
        const cVector3d at = s.under < 0 ? Field().GetCenterOfTheField() : on[s.under];
        float before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = strength(i);
        // The pointer is held anew for each frame and the strengths are compared after every one,
        // so a jump in the middle of a step cannot hide behind a correct end.
        for (int f = 0; f < s.frames; ++f) {
            Hold(at);
            Frames(1);
            for (int i = 0; i < 3; ++i) {
                const float now = strength(i);
                // A caption rises only under the pointer and falls only away
                // from it, from the strength it had: none jumps.
                if (i == s.under)
                    EXPECT_GE(now, before[i] - 1e-4f) << names[i] << " frame " << f;
                else
                    EXPECT_LE(now, before[i] + 1e-4f) << names[i] << " frame " << f;
                // No more than a quarter per frame in either direction, so a whole fade takes at
                // least four frames and a switch from 0 to 1 fails.
                EXPECT_LE(std::fabs(now - before[i]), 0.25f) << names[i] << " frame " << f;
                // The next frame is measured against this one and not against the start of the
                // step.
                before[i] = now;
            }
        }
        // Only the long steps have time to settle; after a short one the captions are rightly
        // somewhere in between.
        if (s.frames >= 12) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(strength(i), i == s.under ? 1.f : 0.f, 1e-4f) << names[i] << " at the end";
        }
    }
}

TEST_F(LevelPanelTest, InCheatModeATouchOnTheScoreDoublesItWithAHundredAtLeast)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 2));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    cGameObject* score = board->children().FindChildRec("scores_full");
    ASSERT_NE(score, nullptr);
    // The touch goes through the pointer to where the score's object stands, not straight to a
    // handler.
    const cVector3d at = score->geometry().GetCurrentWorld().GetTranslation();
    cCheatManager* cheats = Singletone<cCheatManager>::instance();
    const struct {
        bool cheats;
        // The larger of twice the score and 100: 30 would give 60 and becomes 100, 50 gives 100
        // either way, 60 becomes 120. Twice 2000000000 does not fit an int and is held at
        // 2147483647. Without cheats 60 stays 60.
        int score, after;
    } cases[] = {{true, 0, 100},      {true, 30, 100}, {true, 50, 100}, {true, 60, 120},
                 {true, 4000, 8000}, {false, 60, 60}, {true, 2000000000, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + (c.cheats ? " cheats" : ""));
        cheats->SetCheats(c.cheats, false, false);
        Level().m_score = c.score;
        // A press and its release are one touch and double the score once: 4000 becomes 8000, not
        // 16000.
        Press(at);
        Release(at);
        EXPECT_EQ(Level().m_score, c.after);
    }
    // The cheat manager is shared and outlives the test, so the cheats are turned off for those
    // that follow.
    cheats->SetCheats(false, false, false);
}

class PromptTest : public LevelPanelTest {
protected:
    // The board's own question, when one is up.
    cGameMessageBoxYesNo* Question()
    {
        const cGameObjectsGroup& forms = m_scene->GetCamera()->children();
        // The question hangs on the camera among other forms, so it is found by its type. The
        // shared yes/no box is passed over, and so is a hidden box, which is why an answered
        // question counts as gone as soon as it can no longer be seen.
        for (std::size_t i = 0; i < forms.size(); ++i)
            if (cGameMessageBoxYesNo* box = dynamic_cast<cGameMessageBoxYesNo*>(forms[i]))
                if (box != cGameMessageBox::m_pMB_YN && box->IsVisible())
                    return box;
        // Null is an ordinary answer here: the tests use it for "no question" and to wait until
        // one has closed.
        return nullptr;
    }
};

TEST_F(PromptTest, BeforeTheCountdownTheLevelAsksAboutTheDifficultyAtItsThresholds)
{
    const struct {
        // Difficulty 1 can be asked to go lower, by the levels without medals: on level 8 at 5 and
        // 8 but not at 6 or 7, on level 9 at 10 and 13 but no longer at 5. Difficulty 0 can be
        // asked to go upper, by the levels without a fail: at 5 on level 3, at 10 on level 12.
        // Once the game has been completed, neither is asked.
        int level, difficulty, withoutMedals, withoutFail, completed;
        const char* asked;  // "lower", "upper" or "" for the countdown
    } cases[] = {
        {8, 1, 5, 0, 0, "lower"},  {8, 1, 6, 0, 0, ""},  {8, 1, 7, 0, 0, ""},      {8, 1, 8, 0, 0, "lower"},
        {9, 1, 5, 0, 0, ""},       {9, 1, 10, 0, 0, "lower"}, {9, 1, 13, 0, 0, "lower"},
        {3, 0, 0, 5, 0, "upper"},  {3, 0, 0, 6, 0, ""},  {12, 0, 0, 10, 0, "upper"}, {12, 0, 0, 5, 0, ""},
        {8, 1, 5, 0, 1, ""},       {3, 0, 0, 5, 2, ""},  {3, 1, 0, 5, 0, ""},
    };
    // Started once for all rows; each row then restarts the same board with its own level.
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " difficulty " + std::to_string(c.difficulty) + " M " +
                     std::to_string(c.withoutMedals) + " F " + std::to_string(c.withoutFail) + " completed " +
                     std::to_string(c.completed));
        // All four variables are written for every row, since the board changes some of them and
        // the next row must not inherit them.
        profile->SetVariableInt("global.difficultyLevel", c.difficulty);
        profile->SetVariableInt("global.levelsWithoutMedals", c.withoutMedals);
        profile->SetVariableInt("global.levelsWithoutFail", c.withoutFail);
        profile->SetVariableInt("global.gameCompletedCount", c.completed);
        // The level starts again (as after "next"), the form working.
        Level().SetUpTimed(c.level);
        board->Restart(true);
        // A single frame is enough for the board to choose between the question and the countdown.
        Frames(1);
        cGameMessageBoxYesNo* box = Question();
        // The rows without a question end here; what follows needs a box to answer.
        if (c.asked[0] == '\0') {
            EXPECT_EQ(box, nullptr);
            EXPECT_EQ(board->m_state, BS_COUNTDOWN);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(board->m_state, BS_RESULTS) << "the level waits behind the question";
        // This counter is reset by the asking, before any answer, so a player who declines is not
        // asked again on the next level for the same run.
        if (std::string(c.asked) == "upper") {
            EXPECT_EQ(profile->GetVariableInt("global.levelsWithoutFail"), 0);
        }
        box->OnNo(nullptr);
        EXPECT_EQ(board->m_state, BS_COUNTDOWN) << "declined: the countdown at once";
        // A "no" leaves the difficulty as the row set it.
        EXPECT_EQ(profile->GetVariableInt("global.difficultyLevel"), c.difficulty);
        // The box takes a moment to close. Without this wait the next row could find the old
        // question and take it for its own.
        ASSERT_TRUE(PlayUntil([&] { return Question() == nullptr; }, 2.f)) << "the question goes";
    }
}

TEST_F(PromptTest, AYesChangesTheDifficultyAndResetsTheCounters)
{
    const struct {
        // The difficulty moves one way in each row: 1 with five levels without medals goes down to
        // 0, and 0 with five without a fail goes up to 1.
        int difficulty, withoutMedals, withoutFail, after;
    } cases[] = {{1, 5, 3, 0}, {0, 2, 5, 1}};
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        profile->SetVariableInt("global.difficultyLevel", c.difficulty);
        // Both counters start above zero in both rows, so the reset shows on the one that had
        // nothing to do with the question too: 3 in the first row, 2 in the second.
        profile->SetVariableInt("global.levelsWithoutMedals", c.withoutMedals);
        profile->SetVariableInt("global.levelsWithoutFail", c.withoutFail);
        Level().SetUpTimed(2);
        board->Restart(true);
        Frames(1);
        ASSERT_NE(Question(), nullptr);
        // Question() is looked up again and finds the same box, as no frame has passed since the
        // check.
        Question()->OnYes(nullptr);
        EXPECT_EQ(profile->GetVariableInt("global.difficultyLevel"), c.after);
        EXPECT_EQ(profile->GetVariableInt("global.levelsWithoutMedals"), 0);
        EXPECT_EQ(profile->GetVariableInt("global.levelsWithoutFail"), 0);
        // The countdown begins with the answer itself and does not wait for the box to close.
        EXPECT_EQ(board->m_state, BS_COUNTDOWN);
        ASSERT_TRUE(PlayUntil([&] { return Question() == nullptr; }, 2.f));
    }
}

TEST_F(LevelPanelTest, AfterALevelThePlayerGoesOnByModeAndIntoThePuzzleThatFollows)
{
    // "Next": a puzzle leaves for the store, a timed level starts again, a
    // classic one stays.
    const struct {
        int mode;
        const char* raised;  // "" for none
        // Whether "next" is expected to start the level anew on this board; told by the score
        // below.
        bool restarted;
    } next[] = {{Match3Level::MODE_PUZZLE, "on_shop", false},
                {Match3Level::MODE_TIMED, "", true},
                {Match3Level::MODE_CLASSIC, "", false}};
    for (const auto& c : next) {
        SCOPED_TRACE(c.mode);
        raised.clear();
        // The puzzle is set up by its number and run as far as the countdown; the other modes go
        // through the fixture's StartLevel().
        if (c.mode == Match3Level::MODE_PUZZLE) {
            Level().SetUpPuzzle(2);
            board->Run();
            ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 8.f));
        } else {
            ASSERT_TRUE(StartLevel(c.mode, 2));
        }
        profile->SetVariableInt("global.puzzleLevel", 2);
        // A marker: a restart wipes the score, while a level that stays or leaves keeps it. So 777
        // must be gone in the timed row and still there in the other two.
        Level().m_score = 777;
        board->OnNext(nullptr);
        EXPECT_EQ(Level().m_score == 777, !c.restarted);
        // Time for a form that leaves to disappear and raise its action, and in the other rows for
        // an unwanted one to show up.
        Play(1.f);
        EXPECT_EQ(raised, c.raised[0] != '\0' ? std::vector<std::string>{c.raised} : std::vector<std::string>());
        if (c.mode == Match3Level::MODE_PUZZLE) {
            EXPECT_EQ(profile->GetVariable("global.puzzleLevel"), "0");
        }
    }

    // A finished timed level: the puzzle that follows its level is played
    // on the board, else the level screen or, in a new stage, the store.
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(cBoard::PUZZLE_FOLLOWS_LEVEL[i]);
        raised.clear();
        ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
        // The current level is already the one after the finished level, hence the + 1. Entry i of
        // the table leads to puzzle i + 1, as the checks below expect.
        profile->SetCurrentLevel(cBoard::PUZZLE_FOLLOWS_LEVEL[i] + 1);
        board->OnFinished(nullptr);
        EXPECT_EQ(Level().m_mode, Match3Level::MODE_PUZZLE);
        EXPECT_EQ(Level().m_levelNumber, i + 1);
        EXPECT_EQ(profile->GetVariableInt("global.puzzleLevel"), i + 1);
        // The puzzle takes over the running form, so the form must not begin to leave and no
        // action may be raised.
        EXPECT_EQ(board->GetState(), FORM_STATE_WORKING) << "on the same board";
        EXPECT_TRUE(raised.empty());
    }
    const struct {
        // The two rows with level 12 differ in the profile's stage alone: with 1 the player goes
        // to the level screen, with 0 to the store.
        int current, animated;
        const char* raised;
    } finished[] = {{4, 0, "on_ls"}, {12, 1, "on_ls"}, {12, 0, "on_shop"}, {5, -1, "on_shop"}};
    for (const auto& c : finished) {
        SCOPED_TRACE(c.current);
        raised.clear();
        ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
        profile->SetCurrentLevel(c.current);
        profile->SetVariableInt("global.animateProgressToStage", c.animated);
        board->OnFinished(nullptr);
        Play(1.f);
        EXPECT_EQ(raised, std::vector<std::string>{c.raised});
        board->Run();  // the flow would switch; here the board starts again
    }
}

TEST_F(LevelPanelTest, TheResultsButtonsLeadToTheLevelScreenTheMapAndTheStore)
{
    for (const char* action : {"on_ls", "on_ss", "on_shop"}) {
        SCOPED_TRACE(action);
        raised.clear();
        ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
        const std::string name = action;
        // Each handler raises the action the loop is named after, and the checks below are the
        // same for all three.
        if (name == "on_ls")
            board->OnLevelScreen(nullptr);
        else if (name == "on_ss")
            board->OnStageScreen(nullptr);
        else
            board->OnShop(nullptr);
        // The click only starts the form's leaving; the action waits until that is over.
        EXPECT_EQ(board->GetState(), FORM_STATE_DISAPPEAR);
        EXPECT_TRUE(raised.empty()) << "only once the form has stopped";
        Play(1.f);
        EXPECT_FALSE(board->IsVisible());
        // Exactly one action, so the leaving form raised nothing else on its way.
        EXPECT_EQ(raised, std::vector<std::string>{name});
    }
}

TEST_F(LevelPanelTest, TheClockCountsDownInTimedLevelsAndUpInClassicOnes)
{
    const struct {
        int mode;
        // A timed level has 60 s and rounds what is left up: 0.4 s played leaves 59.6 and shows
        // "1:00", 59.9 leaves 0.1 and shows "0:01". A classic clock rounds down, so 7.9 shows
        // "0:07". The largest classic clock is 16666666 minutes and 40 seconds, which is
        // 1000000000 seconds: the value is held there before it becomes a whole number.
        float elapsed;
        const char* shown;
    } cases[] = {{Match3Level::MODE_TIMED, 0.4f, "1:00"},   {Match3Level::MODE_TIMED, 59.9f, "0:01"},
                 {Match3Level::MODE_TIMED, 60.f, "0:00"},   {Match3Level::MODE_TIMED, 75.f, "0:00"},
                 {Match3Level::MODE_TIMED, 7.f, "0:53"},    {Match3Level::MODE_CLASSIC, 0.f, "0:00"},
                 {Match3Level::MODE_CLASSIC, 75.f, "1:15"}, {Match3Level::MODE_CLASSIC, 7.9f, "0:07"},
                 // Clocks no level reaches are held in range.
                 {Match3Level::MODE_TIMED, 3e38f, "0:00"},  {Match3Level::MODE_TIMED, -5.f, "1:00"},
                 {Match3Level::MODE_CLASSIC, -5.f, "0:00"}, {Match3Level::MODE_CLASSIC, 3e38f, "16666666:40"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.elapsed));
        // Mode and time are written straight into the level and no level is started, so the text
        // depends on these two values alone.
        Level().m_mode = c.mode;
        Level().m_elapsedTime = c.elapsed;
        board->UpdateTexts(0.f);
        EXPECT_EQ(TextOf("time"), c.shown);
    }
}

TEST_F(LevelPanelTest, APuzzleHidesTheClockAndItsBarAndTheNextTimedLevelShowsThem)
{
    cGameObject* clock = board->children().FindChildRec("clock");
    // Looked for among the board's direct children, while the clock may lie deeper.
    cGameObject* bar = board->children().FindChild("leftpanel_slider2");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(bar, nullptr);
    // One level after another on the same board, as the game plays them.
    const struct {
        // Two puzzles in a row check that the second does not bring the clock back, and the timed
        // level after them that hiding it was not for good.
        int mode, number;
        bool shown;
    } cases[] = {{Match3Level::MODE_TIMED, 1, true},
                 {Match3Level::MODE_PUZZLE, 1, false},
                 {Match3Level::MODE_PUZZLE, 2, false},
                 {Match3Level::MODE_TIMED, 2, true},
                 {Match3Level::MODE_CLASSIC, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " level " + std::to_string(c.number));
        ASSERT_TRUE(StartLevel(c.mode, c.number));
        EXPECT_EQ(clock->IsVisible(), c.shown);
        // Checked right after the start and again after half a second, as the panel is brought up
        // to date in each frame and could undo what the start has set.
        EXPECT_EQ(bar->IsVisible(), c.shown);
        // The clock stays as it is through play.
        Play(0.5f);
        EXPECT_EQ(clock->IsVisible(), c.shown);
        EXPECT_EQ(bar->IsVisible(), c.shown);
    }
}

TEST_F(LevelPanelTest, TheScoreCountsTowardTheLevelsScoreAndThePuzzleShowsItsMoves)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    // Outside a puzzle the score uses the left and right texts, label and number, and leaves the
    // full-width one empty; a puzzle does the opposite.
    EXPECT_EQ(TextOf("scores_left"), "Score");
    EXPECT_EQ(TextOf("scores_full"), "");
    Level().m_score = 1200;
    board->UpdateTexts(0.1f);
    // The update only gives the animator its target. The number shown runs toward it, so the text
    // is read after a second and a half of play.
    EXPECT_FLOAT_EQ(board->GetScoreAnimator().m_target, 1200.f);
    Play(1.5f);
    // Thousands are set apart by a space.
    EXPECT_EQ(TextOf("scores_right"), "1 200");
    // No crystal counter while the level has a crystals target.
    EXPECT_EQ(TextOf("crystal"), "0");
    Level().m_crystalsTarget = 5;
    board->UpdateTexts(0.f);
    EXPECT_EQ(TextOf("crystal"), "");

    // Set up without running it: the round, the state and the moves are written by hand and the
    // texts updated with no time passing.
    Level().SetUpPuzzle(1);
    board->m_puzzleRound = 1;
    board->m_state = BS_PLAYING;
    Level().m_movesMade = 2;
    board->UpdateTexts(0.f);
    // The 2 is the number of moves just set; the 4 belongs to the puzzle's round and is not set
    // here.
    EXPECT_EQ(TextOf("scores_full"), "Moves 2 of 4");
    EXPECT_EQ(TextOf("scores_left"), "");
    EXPECT_EQ(TextOf("scores_right"), "");
    // A round that is won has no moves left to show, so the text goes empty.
    board->m_state = BS_ROUND_WON;
    board->UpdateTexts(0.f);
    EXPECT_EQ(TextOf("scores_full"), "");
}

TEST_F(LevelPanelTest, AShakeGrowsWithShakesOnTopOfItAndEndsAtRest)
{
    cGameObject* frame = board->children().FindChild("frame_parent");
    ASSERT_NE(frame, nullptr);
    // The amplitude of each key: its offset with the fading taken out lies
    // between A and 1.5 A.
    auto amplitude = [&](float& low, float& high) {
        // Starting values beyond any real amplitude, so that the first key replaces both.
        low = 1e9f;
        high = 0.f;
        for (const sSimpleAnimatorKey& key : board->GetShake().m_keys) {
            // The keys at both ends are left out. At 0.6 s the fading reaches zero and the
            // division below would have no meaning.
            if (key.time <= 0.f || key.time >= 0.6f)
                continue;
            const cVector3d at = key.matrix.GetTranslation();
            // The fading runs in a straight line from 1 at the start to 0 at 0.6 s. A key at 0.3 s
            // with an offset of 0.6 has a fade of 0.5 and so an amplitude of 1.2, which fits A =
            // 1.
            const float fade = 1.f - key.time / 0.6f;
            for (float v : {std::fabs(at.x) / fade, std::fabs(at.y) / fade}) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    };
    // Each shake that comes while the last one still runs adds one to the amplitude, up to 3,
    // where further ones change nothing.
    const float expected[] = {1.f, 2.f, 3.f, 3.f, 3.f};
    for (float a : expected) {
        SCOPED_TRACE(a);
        board->AddShake(10);
        ASSERT_EQ(board->GetShake().m_keys.size(), 16u);
        float low, high;
        amplitude(low, high);
        EXPECT_GE(low, a - 1e-3f);
        EXPECT_LE(high, 1.5f * a + 1e-3f);
        // The last key has no offset at all, so the frame ends exactly in its place and no shift
        // is left to add up over many shakes.
        EXPECT_EQ(board->GetShake().m_keys.back().matrix.GetTranslation(), cVector3d()) << "at rest";
        EXPECT_FLOAT_EQ(board->GetShake().m_keys.back().time, 0.6f);
        // Only 0.05 s of the 0.6 passes, so the next shake falls on one still running.
        Frames(1, 0.05f);
    }
    // A strength of 1 lets the pile grow by one step only.
    Frames(20, 0.05f);
    // Twenty frames of 0.05 s are a full second, longer than the shake. The pile has to be gone
    // before the next part, which counts from 1 again.
    ASSERT_FALSE(board->GetShake().m_playing);
    EXPECT_EQ(frame->geometry().GetLocalMatrix().GetTranslation(), cVector3d());
    // No frame is played between these shakes, so each lands on the one before: the second still
    // raises the amplitude to 2 and the third leaves it there, where a strength of 10 went on to
    // 3.
    for (float a : {1.f, 2.f, 2.f}) {
        board->AddShake(1);
        float low, high;
        amplitude(low, high);
        EXPECT_GE(low, a - 1e-3f) << a;
        EXPECT_LE(high, 1.5f * a + 1e-3f) << a;
    }
}

TEST_F(LevelPanelTest, TheFrenzyShakesPlaysAndTheSecondDoubleFrenzyWinsItsTrophy)
{
    // Static because the hook's lambda captures nothing and can reach the list only this way. It
    // keeps its contents between runs of the test, so it is emptied first.
    static std::vector<std::string> trophies;
    trophies.clear();
    GetGameCoreHooks().win_trophy = [](const std::string& id, int level) {
        trophies.push_back(id + " " + std::to_string(level));
    };
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    // The profile may already hold some, so the check below compares with the count before.
    const int frenzies = profile->GetStat().m_level[sGameStat::KIND_SCORE_FRENZY];
    // The sand's messages are given to the board by name, without bringing the sand itself into
    // these states.
    board->OnSandChangeState("score_frenzy_is_on");
    EXPECT_TRUE(board->GetShake().m_playing);
    EXPECT_TRUE(IsPlaying("scorefrenzy"));
    EXPECT_TRUE(IsPlaying("score_frenzy_loop"));
    EXPECT_TRUE(Field().IsEffectPlaying(10)) << "the frenzy's text";
    EXPECT_EQ(profile->GetStat().m_level[sGameStat::KIND_SCORE_FRENZY], frenzies + 1);
    board->OnSandChangeState("score_frenzy_is_off");
    EXPECT_FALSE(IsPlaying("score_frenzy_loop"));
    board->OnSandChangeState("something else");

    // Three double frenzies: the bonus each time, the trophy once.
    const int bonus = Singletone<XmlParameters>::instance()->GetInt("double_score_frenzy_score/l0");
    // The bonus comes from the game's parameters, but the text looked for below has the 1000
    // written out, so a changed parameter should stop the test here.
    ASSERT_EQ(bonus, 1000);
    // Taken after the plain frenzy, so the difference below comes from the three double ones
    // alone.
    const int score = Level().m_score;
    for (int i = 1; i <= 3; ++i)
        board->OnSandChangeState("double_score_frenzy");
    EXPECT_EQ(Level().m_score, score + 3 * bonus);
    // One entry after three calls: the first does not win it yet and the third does not ask again.
    // The number after the name is the level the hook was given, here 1.
    EXPECT_EQ(trophies, std::vector<std::string>{"double_score_frenzy 1"});
    // Its text: the praise and the bonus with its digit groups.
    Frames(1);
    // Several effects may be alive at once, one for each double frenzy among them, so all are
    // walked through and one with the right text is enough.
    bool found = false;
    for (const cGameEffect* e = Field().GetLiveEffects().First(); e != nullptr; e = Field().GetLiveEffects().Next(e))
        if (const cGameObject* text = e->children().FindChild("text")) {
            std::string shown;
            // The cast is there only because GetObjectText() takes an object that is not const;
            // the text is read and converted to be compared.
            converter::convert(GetObjectText(const_cast<cGameObject*>(text)), shown);
            found = found || shown == "Double frenzy!\n+ 1 000";
        }
    EXPECT_TRUE(found);
    // A restart counts again from none: the second asks for the trophy again.
    board->Restart(true);
    board->OnSandChangeState("double_score_frenzy");
    board->OnSandChangeState("double_score_frenzy");
    // One from before the restart and one from the two calls after it. If the count had gone on
    // from three, the list would still hold a single entry.
    EXPECT_EQ(trophies.size(), 2u);
}

}  // namespace

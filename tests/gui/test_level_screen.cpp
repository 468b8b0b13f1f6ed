// The level screen on its shipped scene: the ring turned by the buttons and
// by swipes (past 20 units, wrapping round), the play button and the tap on
// the front chest, a locked chest, a chest with nothing left to win, the
// buttons held back while a sequence runs or a hint holds the input, the
// hints that lead to the play button, and the progress after a won level:
// the chest's flight, the chest complete, the next column unlocking with
// its medal slots one by one, the key after a stage, and after the last
// level the brilliant, the end-of-game window and the credits; the column
// it opens on, from the level record, and the record it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chest_object.h"
#include "credits_window.h"
#include "game_core_hooks.h"
#include "game_finish_window.h"
#include "game_magic_emitter.h"
#include "game_message_box.h"
#include "level_background.h"
#include "level_screen.h"
#include "levels.h"
#include "match3_level.h"
#include "screen_tools.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "support_screens.h"

namespace {

struct sActions {
    std::vector<std::string> raised;
    LevelScreen* screen = nullptr;
    CreditsWindow* credits = nullptr;
    void Play(cGameObject*) { raised.push_back("on_play"); }
    void Shop(cGameObject*) { raised.push_back("on_shop"); }
    void Map(cGameObject*) { raised.push_back("on_map"); }
    // As the form flow runs the credits and tells the screen when they end.
    void Credits(cGameObject*)
    {
        raised.push_back("run_credits");
        credits = new CreditsWindow("credits", screen);
        credits->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, -1000.f)));
        credits->SetCallbackOnStateEntering(MakeCallback(this, &sActions::CreditsStopped), FORM_STATE_STOPPED);
        credits->Run();
    }
    void CreditsStopped(cGameObject*) { screen->CallAction("on_credits_stopped"); }
    int Count(const std::string& action) const
    {
        int n = 0;
        for (const std::string& a : raised)
            n += a == action ? 1 : 0;
        return n;
    }
};

int g_minigames = 0;
void CountMinigame() { ++g_minigames; }

class LevelScreenTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        g_minigames = 0;
        GetGameCoreHooks().run_minigame = &CountMinigame;
    }
    // The screen of a stage with the profile at `current` and the progress
    // variables given, built and run as the form flow does.  Hints are
    // marked seen unless the case wants them.
    LevelScreen* Make(int stage, int current, int toLevel = 0, int toStage = -1, bool hints = false)
    {
        profile->SetVariableInt("global.currentStage", stage);
        profile->SetCurrentLevel(current);
        profile->SetVariableInt("global.animateProgressToLevel", toLevel);
        profile->SetVariableInt("global.animateProgressToStage", toStage);
        if (!hints) {
            help->SetHelpShown("tutor_level_screen", true);
            help->SetHelpShown("tutor_play", true);
        }
        screen = Hang(new LevelScreen("level_screen", nullptr));
        actions.screen = screen;
        screen->SetHelpManager(help);
        screen->SetAction("on_play", MakeCallback(&actions, &sActions::Play));
        screen->SetAction("on_shop", MakeCallback(&actions, &sActions::Shop));
        screen->SetAction("on_map", MakeCallback(&actions, &sActions::Map));
        screen->SetAction("run_credits", MakeCallback(&actions, &sActions::Credits));
        screen->Run();
        return screen;
    }
    bool Settles(LevelScreen::eAnimState state = LevelScreen::Idle, int limit = 900)
    {
        return FramesUntil([&] { return screen->GetAnimState() == state && !screen->IsHighlightFading(); }, limit);
    }
    cGameObject* Find(const char* name) { return screen->children().FindChildRec(name); }
    static bool Heard(const char* sound)
    {
        return Singletone<cSoundManager>::instance()->IsNotStoppingExist(res_ptr<cSoundResource>(sound));
    }
    void WinAllMedals(int level)
    {
        const TimedLevelDesc* desc = Singletone<Levels>::instance()->FindTimedById(level);
        ASSERT_NE(desc, nullptr);
        for (std::size_t i = 0; i < desc->medals.size(); ++i)
            profile->GetTimedLevelSaveData(level).AddMedal(static_cast<int>(i));
    }
    // The pointer goes down at `from`, moves by (dx, dy) and lifts.
    void Swipe(const cVector3d& from, float dx, float dy)
    {
        Press(from);
        Hold(cVector3d(from.x + dx * 0.5f, from.y + dy * 0.5f, 0.f));
        Hold(cVector3d(from.x + dx, from.y + dy, 0.f));
        Release(cVector3d(from.x + dx, from.y + dy, 0.f));
    }

    LevelScreen* screen = nullptr;
    sActions actions;
};

TEST_F(LevelScreenTest, TheButtonsTurnTheRingRoundAndASecondTurnWaits)
{
    Make(0, 1);
    ASSERT_EQ(screen->GetColumns().size(), 8u);
    ASSERT_EQ(screen->GetChests().size(), 8u);
    ASSERT_TRUE(Settles());
    EXPECT_EQ(screen->GetPosition(), 0);
    const struct {
        const char* button;
        int position;
        const char* turn;  // what the ring plays
    } steps[] = {
        {"left", 7, "chest_rotate_8_back"},  // one before the first is the last
        {"right", 0, "chest_rotate_1"},      // one after the last is the first
        {"right", 1, "chest_rotate_2"},
        {"left", 0, "chest_rotate_1_back"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        Tap(At(Find(s.button)));
        EXPECT_EQ(screen->GetPosition(), s.position);
        EXPECT_TRUE(screen->GetColumns()[0]->motion().IsSelected(s.turn));
        EXPECT_TRUE(Heard(std::string(s.button) == "left" ? "columns_rotate_ccw" : "columns_rotate_cw"));
        // Asked again while the highlight fades: nothing.
        screen->OnRight(nullptr);
        EXPECT_EQ(screen->GetPosition(), s.position);
        ASSERT_TRUE(Settles());
        EXPECT_EQ(screen->GetLevel(), s.position + 1);
        // The selected column is lit, the others grey.
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(screen->GetColumns()[i]->geometry().GetLocalColor().r, i == s.position ? 1.f : 0.7f);
    }
}

TEST_F(LevelScreenTest, ASwipeTurnsTheRingOnlyWhenItIsMostlySidewaysAndLongerThan20)
{
    const struct {
        float dx, dy;
        int turn;  // -1 back, +1 forward, 0 none
    } swipes[] = {
        {25.f, 0.f, -1},   // the finger moved right: the ring turns back
        {-25.f, 0.f, +1},
        {20.f, 0.f, 0},    // exactly 20: no turn
        {-19.f, 3.f, 0},
        {25.f, 25.f, 0},   // as far up as across: the touch is used, no turn
        {40.f, 30.f, -1},
    };
    for (const auto& s : swipes) {
        SCOPED_TRACE(std::to_string(s.dx) + " " + std::to_string(s.dy));
        Make(0, 1);
        ASSERT_TRUE(Settles());
        Swipe(cVector3d(-200.f, -20.f, 0.f), s.dx, s.dy);
        EXPECT_EQ(screen->GetPosition(), (8 + s.turn) % 8);
        // One turn per touch at most: going on does not turn again.
        ASSERT_TRUE(Settles());
        EXPECT_TRUE(actions.raised.empty());
        cGameObject::Delete(screen);
    }
    // A swipe whose vertical part equals its horizontal part used the
    // touch: moving on sideways turns nothing.
    Make(0, 1);
    ASSERT_TRUE(Settles());
    const cVector3d from(-200.f, -20.f, 0.f);
    Press(from);
    Hold(cVector3d(from.x + 25.f, from.y + 25.f, 0.f));
    Hold(cVector3d(from.x + 80.f, from.y + 25.f, 0.f));
    Release(cVector3d(from.x + 80.f, from.y + 25.f, 0.f));
    EXPECT_EQ(screen->GetPosition(), 0);
}

TEST_F(LevelScreenTest, PlayOrAOneFrameTapOnTheFrontChestStartsTheLevel)
{
    for (const char* how : {"play", "chest"}) {
        SCOPED_TRACE(how);
        actions.raised.clear();
        Make(1, 12);
        ASSERT_TRUE(Settles());
        EXPECT_EQ(screen->GetLevel(), 12);
        if (std::string(how) == "play")
            Tap(At(Find("play")));
        else
            Tap(At(Find("chest_click")));  // down in one frame, up in the next
        EXPECT_EQ(screen->GetAnimState(), LevelScreen::PlayLift);
        EXPECT_EQ(screen->GetState(), FORM_STATE_DISAPPEAR);
        EXPECT_TRUE(IsPlayingName(screen->GetColumns()[3], "special_lift_up"));
        EXPECT_TRUE(IsPlayingName(screen->GetColumns()[4], "lift_down"));
        EXPECT_TRUE(Heard("column_play"));
        EXPECT_EQ(profile->GetVariableInt("global.currentStage"), 1);
        EXPECT_EQ(profile->GetLevel().m_levelNumber, 12);
        // The form waits for the rise; then "on_play" comes, once.
        Frames(5);
        EXPECT_TRUE(actions.raised.empty());
        EXPECT_EQ(screen->GetState(), FORM_STATE_DISAPPEAR);
        ASSERT_TRUE(FramesUntil([&] { return !actions.raised.empty(); }));
        Frames(10);
        EXPECT_EQ(actions.raised, std::vector<std::string>{"on_play"});
        EXPECT_GE(screen->GetState(), FORM_STATE_STOPPED);
        cGameObject::Delete(screen);
    }
}

TEST_F(LevelScreenTest, ALockedChestShakesAndStartsNothing)
{
    Make(0, 3);
    ASSERT_TRUE(Settles());
    ASSERT_EQ(screen->GetLevel(), 3);  // the reached level is selected
    screen->OnRight(nullptr);
    ASSERT_TRUE(Settles());
    ASSERT_EQ(screen->GetLevel(), 4);  // beyond it
    cGameObject* column = screen->GetColumns()[3];
    screen->OnPlay(nullptr);
    EXPECT_TRUE(IsPlayingName(column, "locked_chest_click"));
    EXPECT_TRUE(Heard("chest_locked_click"));
    Frames(3);
    const float t = NameTime(column, "locked_chest_click");
    screen->OnPlay(nullptr);  // not started again while it plays
    EXPECT_FLOAT_EQ(NameTime(column, "locked_chest_click"), t);
    Frames(30);
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::Idle);
    EXPECT_TRUE(actions.raised.empty());
}

TEST_F(LevelScreenTest, AChestWithNothingLeftAsksFirstAndNoLeavesItAsItWas)
{
    // Levels 1 and 2 offer no star: played once, nothing is left to win.
    Make(0, 3);
    ASSERT_TRUE(Settles());
    screen->OnLeft(nullptr);
    ASSERT_TRUE(Settles());
    screen->OnLeft(nullptr);
    ASSERT_TRUE(Settles());
    ASSERT_EQ(screen->GetLevel(), 1);
    screen->OnPlay(nullptr);
    Frames(1);  // the box hangs itself under the camera
    cGameMessageBoxYesNo* box = nullptr;
    for (cGameObject* child : m_scene->GetCamera()->children().GetChildren())
        if (auto* b = dynamic_cast<cGameMessageBoxYesNo*>(child))
            if (b->GetState() == FORM_STATE_APPEAR)
                box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::Idle);
    Frames(20);
    box->OnNo(nullptr);
    Frames(20);
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::Idle);
    EXPECT_EQ(screen->GetState(), FORM_STATE_WORKING);
    EXPECT_TRUE(actions.raised.empty());

    // "yes" plays it.
    screen->OnPlay(nullptr);
    screen->OnPlayYes(nullptr);
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::PlayLift);
    ASSERT_TRUE(FramesUntil([&] { return actions.Count("on_play") == 1; }));
}

TEST_F(LevelScreenTest, ButtonsWaitForTheSequenceButTheMiniGameDoesNot)
{
    Make(0, 5);
    ASSERT_EQ(screen->GetAnimState(), LevelScreen::LiftUp);  // the columns rise as the screen appears
    screen->OnRight(nullptr);
    screen->OnMap(nullptr);
    screen->OnShop(nullptr);
    screen->OnPlay(nullptr);
    EXPECT_EQ(screen->GetPosition(), 4);
    EXPECT_TRUE(actions.raised.empty());
    screen->OnMinigame(nullptr);
    EXPECT_EQ(g_minigames, 1);
    ASSERT_TRUE(Settles());
    // Idle: "map" leads away at once, "shop" after the columns have sunk.
    screen->OnShop(nullptr);
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::LiftDown);
    EXPECT_TRUE(actions.raised.empty());
    ASSERT_TRUE(FramesUntil([&] { return actions.Count("on_shop") == 1; }));
}

TEST_F(LevelScreenTest, TheHintsLeadToThePlayButtonAndHoldTheOthersBack)
{
    Make(0, 1, 0, -1, true);
    ASSERT_TRUE(Settles());
    Frames(1);
    // The screen's hint first; while it holds the input the buttons wait.
    EXPECT_TRUE(help->IsHelpShown("tutor_level_screen"));
    if (help->IsHelpHold()) {
        screen->OnRight(nullptr);
        EXPECT_EQ(screen->GetPosition(), 0);
    }
    // A touch away from it closes it; then the play hint points at "play"
    // and the store and the map wait until a level was played.
    Tap(cVector3d(-450.f, -200.f, 0.f));
    ASSERT_TRUE(FramesUntil([&] { return help->IsHelpShown("tutor_play"); }));
    Frames(1);
    EXPECT_FALSE(Find("shop")->IsEnabled());
    EXPECT_FALSE(Find("map")->IsEnabled());
    Frames(30);
    Tap(At(Find("play")));
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::PlayLift);
    EXPECT_TRUE(Find("shop")->IsEnabled());
    EXPECT_TRUE(Find("map")->IsEnabled());
}

TEST_F(LevelScreenTest, WithoutAProgressTheScreenJustRisesAndShowsTheCurrentLevel)
{
    WinAllMedals(1);
    Make(0, 2);
    EXPECT_FALSE(screen->IsProgressPending());
    ASSERT_TRUE(Settles());
    EXPECT_EQ(screen->GetLevel(), 2);
    EXPECT_EQ(profile->GetCurrentLevel(), 2);
}

// The column the screen opens on comes from the level record; the reached
// level only locks the chests above it, and is never written.
struct sCurrentLevelCase {
    const char* what;
    int mode;         // the record's
    int number;       // the record's level number
    int reached;
    int toLevel;      // "global.animateProgressToLevel"
    int shown;        // the level selected when the screen opens
    int numberAfter;  // the record's level number once the screen is idle
};

TEST_F(LevelScreenTest, TheScreenOpensOnTheLevelRecordsLevel)
{
    const sCurrentLevelCase cases[] = {
        {"a replay of level 2 with level 5 reached", Match3Level::MODE_TIMED, 2, 5, 0, 2, 2},
        {"a puzzle played last: the reached level", Match3Level::MODE_PUZZLE, 1, 5, 0, 5, 1},
        {"level 4 won: shown, then the ring turns on to level 5", Match3Level::MODE_TIMED, 4, 5, 5, 4, 5},
        {"a puzzle after level 3 won: the won level first", Match3Level::MODE_PUZZLE, 1, 4, 4, 3, 1},
    };
    for (const sCurrentLevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        Match3Level& record = profile->GetLevel();
        if (c.mode == Match3Level::MODE_PUZZLE)
            record.SetUpPuzzle(c.number);
        else
            record.SetUpTimed(c.number);
        if (c.toLevel != 0)
            WinAllMedals(c.toLevel - 1);
        Make(0, c.reached, c.toLevel);
        EXPECT_EQ(screen->GetLevel(), c.shown);
        ASSERT_TRUE(Settles());
        EXPECT_EQ(record.m_mode, c.mode);
        EXPECT_EQ(record.m_levelNumber, c.numberAfter);
        EXPECT_EQ(profile->GetCurrentLevel(), c.reached);
        cGameObject::Delete(screen);
        screen = nullptr;
    }
}

// A level left in play is not renumbered by the progress the screen plays:
// the record stays the level its board was played as, with its board and
// its progress, still to be taken up.
TEST_F(LevelScreenTest, ALevelLeftInPlayKeepsItsBoardOnTheScreen)
{
    Match3Level& record = profile->GetLevel();
    record.SetUpTimed(2);
    record.m_board.write("board", 5);
    record.m_score = 50;
    record.m_movesMade = 1;
    record.m_elapsedTime = 12.15f;
    WinAllMedals(2);
    Make(0, 3, 3);
    EXPECT_EQ(screen->GetLevel(), 2);
    ASSERT_TRUE(Settles());
    EXPECT_EQ(record.m_levelNumber, 2);
    EXPECT_EQ(record.m_board.size(), 5u);
    EXPECT_EQ(record.m_score, 50);
    EXPECT_EQ(record.m_movesMade, 1);
    EXPECT_FLOAT_EQ(record.m_elapsedTime, 12.15f);
    EXPECT_TRUE(record.IsLeftInPlay());
    // Play sets the level chosen on the ring up afresh.
    const int chosen = screen->GetLevel();
    Tap(At(Find("play")));
    EXPECT_EQ(record.m_levelNumber, chosen);
    EXPECT_EQ(record.m_board.size(), 0u);
    EXPECT_EQ(record.m_score, 0);
    EXPECT_FALSE(record.IsLeftInPlay());
}

TEST_F(LevelScreenTest, AWonLevelFliesItsChestToTheBarAndUnlocksTheNext)
{
    WinAllMedals(2);
    profile->GetTimedLevelSaveData(3).AddMedal(0);  // won before: its coin shows once open
    Make(0, 3, 3);
    EXPECT_EQ(screen->GetLevel(), 2);  // the won level
    EXPECT_TRUE(screen->IsProgressPending());
    EXPECT_TRUE(screen->IsChestEffectPending());
    EXPECT_EQ(profile->GetCurrentLevel(), 3);  // the reached level stays
    EXPECT_EQ(profile->GetVariableInt("global.animateProgressToLevel"), 0);
    ChestObject* won = screen->GetChests()[1];
    ChestObject* next = screen->GetChests()[2];
    ASSERT_TRUE(IsPlayingName(next, "set_locked") || next->motion().IsSelected("set_locked"));

    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::ChestFlight; }));
    EXPECT_TRUE(Heard("chest_complete_gold"));
    cGameObject* emitter = screen->GetEmitter();
    const cVector3d from = At(screen->GetColumns()[1]->children().FindChildRec("chest_front"));
    const cVector3d to = At(Find("progress_slot2"));
    EXPECT_NEAR(emitter->geometry().GetLocalMatrix().GetTranslation().x, from.x, 1.f);
    Frames(15);  // half a second of the one-second flight
    const cVector3d half = emitter->geometry().GetLocalMatrix().GetTranslation();
    EXPECT_NEAR(half.x, (from.x + to.x) / 2, 20.f);
    EXPECT_NEAR(half.y, (from.y + to.y) / 2, 20.f);

    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::ChestComplete; }));
    EXPECT_TRUE(IsPlayingName(screen, "chest_complete_2"));
    // The ring turns on to the next level, whose chains then break.
    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::UnlockNext; }));
    EXPECT_EQ(screen->GetPosition(), 2);
    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::Unlocking; }));
    EXPECT_FALSE(screen->IsHighlightFading());
    EXPECT_TRUE(IsPlayingName(next, "unlock"));
    EXPECT_TRUE(Heard("chains_break"));

    // The medal slots open one by one, a fifth of a second apart.
    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::MedalSlots; }));
    const int slots = next->GetMedalCount();
    ASSERT_GE(slots, 2);
    std::vector<int> opened;
    for (int i = 0; i < 120 && screen->GetAnimState() == LevelScreen::MedalSlots; ++i) {
        Frames(1);
        if (opened.empty() || opened.back() != screen->GetMedalSlot())
            opened.push_back(screen->GetMedalSlot());
    }
    std::vector<int> expected;
    for (int k = 1; k <= slots; ++k)
        expected.push_back(k);
    EXPECT_EQ(opened, expected);
    // Level 3 offers a star: its slot shows last.
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::SlotStar);
    EXPECT_TRUE(IsPlayingName(next, "show_slot_star"));
    ASSERT_TRUE(Settles());
    EXPECT_TRUE(actions.raised.empty());
    (void)won;

    LevelBackground* back = Hang(new LevelBackground("hi", nullptr));
    back->Run();
    Frames(10);
    sViewImage frame;
    Draw(frame, "level_screen_won.png");
    // The won level's gem stands in the second socket of the bar.
    const sRGBA gem = ScreenPixel(frame, to.x, to.y);
    EXPECT_GT(gem.r, 150) << RgbText(gem);
}

TEST_F(LevelScreenTest, AStagesLastLevelWinsItsKeyAndLeadsToTheMap)
{
    WinAllMedals(8);
    Make(0, 9, 9, 1);
    EXPECT_EQ(screen->GetLevel(), 8);
    EXPECT_TRUE(screen->IsChestEffectPending());
    EXPECT_EQ(profile->GetVariableInt("global.animateProgressToLevel"), 9);  // the next stage's screen shows its unlock
    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::GetKey; }));
    EXPECT_TRUE(IsPlayingName(screen, "get_key"));
    EXPECT_FALSE(IsPlayingName(screen, "get_brilliant"));
    EXPECT_TRUE(Heard("key_achieved"));
    ASSERT_TRUE(FramesUntil([&] { return actions.Count("on_map") == 1; }));
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::Idle);
}

TEST_F(LevelScreenTest, ANewStageOpensItsFirstLevelWithoutAFlight)
{
    Make(1, 9, 9, -1);
    EXPECT_EQ(screen->GetLevel(), 9);
    EXPECT_TRUE(screen->IsProgressPending());
    EXPECT_FALSE(screen->IsChestEffectPending());
    EXPECT_EQ(profile->GetVariableInt("global.animateProgressToLevel"), 0);
    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::Unlocking; }));
    EXPECT_TRUE(IsPlayingName(screen->GetChests()[0], "unlock"));
    ASSERT_TRUE(Settles());
    EXPECT_EQ(profile->GetCurrentLevel(), 9);
}

TEST_F(LevelScreenTest, AnEarlierStagesScreenKeepsTheReachedLevel)
{
    // Stage 2 was opened and its unlock is still to be shown; the player
    // looks at stage 1 first.
    Make(0, 9, 9, -1);
    EXPECT_FALSE(screen->IsProgressPending());
    EXPECT_EQ(profile->GetCurrentLevel(), 9);  // not the won level 8: level 9 stays playable
    ASSERT_TRUE(Settles());
}

TEST_F(LevelScreenTest, TheLastLevelWinsTheBrilliantThenTheEndWindowThenTheCredits)
{
    for (int level = 1; level <= 40; ++level)
        WinAllMedals(level);
    profile->SetScore(4321000);
    Make(4, 41, 41, 5);
    EXPECT_EQ(screen->GetLevel(), 40);
    LevelBackground* back = Hang(new LevelBackground("hi", nullptr));
    back->Run();
    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::GetBrilliant; }));
    EXPECT_TRUE(IsPlayingName(screen, "get_brilliant"));
    EXPECT_FALSE(IsPlayingName(screen, "get_key"));
    EXPECT_TRUE(Heard("brilliant_achieved"));
    Frames(20);
    sViewImage frame;
    Draw(frame, "level_screen_brilliant.png");

    ASSERT_TRUE(FramesUntil([&] { return screen->GetAnimState() == LevelScreen::FinishWindow; }));
    GameFinishWindow* window = screen->GetGameFinishSlot().m_pForm;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), screen);
    ASSERT_TRUE(FramesUntil([&] { return window->GetStep() == 4; }, 1800));
    Frames(1);
    Draw(frame, "game_finish_after_level_40.png");
    EXPECT_TRUE(actions.raised.empty());
    Tap(At(window->children().FindChildRec("center")));
    ASSERT_TRUE(FramesUntil([&] { return actions.Count("run_credits") == 1; }));
    EXPECT_EQ(screen->GetAnimState(), LevelScreen::Credits);
    ASSERT_NE(actions.credits, nullptr);
    Frames(200);
    Draw(frame, "credits_after_level_40.png");
    EXPECT_TRUE(actions.raised == std::vector<std::string>{"run_credits"});
    // The credits end: back to the map.
    Tap(cVector3d(0.f, 0.f, 0.f));
    ASSERT_TRUE(FramesUntil([&] { return actions.Count("on_map") == 1; }));
}

}  // namespace

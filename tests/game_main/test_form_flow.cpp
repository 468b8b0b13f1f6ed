// The form flow: switches (one at a time, screens this build cannot make
// left out), trophies with their thresholds and popups, the movie form, the
// mini game's slot and the hints waiting behind the mini game.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "game.h"
#include "game_form.h"
#include "game_core_hooks.h"
#include "game_manager.h"
#include "game_scene.h"
#include "game_seams.h"
#include "main_menu.h"
#include "match3_level.h"
#include "movie_screen.h"
#include "profile.h"
#include "stderr_capture.h"
#include "support_game_main.h"

namespace {

// A screen of the flow that only counts its runs.
class CountingForm : public cGameForm {
public:
    CountingForm(const std::string& name, cGameObject* parent) : cGameForm(name, parent) { ++sm_made; }
    void Run() override
    {
        ++sm_runs;
        cGameForm::Run();
    }
    static int sm_made;
    static int sm_runs;

protected:
    ~CountingForm() override = default;
};
int CountingForm::sm_made = 0;
int CountingForm::sm_runs = 0;

cGameObject* MakeCountingForm(const std::string& name, cGameObject* parent) { return new CountingForm(name, parent); }
// The hint manager as the flow sees it: a plain object with one hint.
cGameObject* MakeHints(cGameObject* root)
{
    cGameObject* help = new cGameObject("helpManager", root);
    new cGameObject("tutor_play", help);
    return help;
}

class FormFlowTest : public GameMainTest {
protected:
    void SetUp() override
    {
        GameMainTest::SetUp();
        CountingForm::sm_made = 0;
        CountingForm::sm_runs = 0;
    }
    GameManager* Flow() { return Singletone<GameManager>::instance(); }
    // Frames until no switch is pending (false after two seconds).
    bool RunUntilSwitched()
    {
        for (int i = 0; i < 400; ++i) {
            Singletone<cGameScene>::instance()->Update(0.01f);
            if (Flow()->GetPendingTarget() == GameManager::RUN_NONE)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(FormFlowTest, ASecondSwitchWhileOneIsPendingIsDropped)
{
    Profile& p = ActivateProfile();
    GameSeams().flow_forms[FLOW_STORE] = &MakeCountingForm;
    GameSeams().flow_forms[FLOW_LEVEL_BACKGROUND] = &MakeCountingForm;
    const std::string opened = p.GetVariable("global.stageScreenOpened");

    Flow()->RunForm(GameManager::RUN_STORE);
    EXPECT_EQ(Flow()->GetPendingTarget(), GameManager::RUN_STORE);
    Flow()->RunForm(GameManager::RUN_STAGE_MAP);  // dropped, not queued
    EXPECT_EQ(Flow()->GetPendingTarget(), GameManager::RUN_STORE);
    EXPECT_EQ(p.GetVariable("global.stageScreenOpened"), opened);

    ASSERT_TRUE(RunUntilSwitched());
    // The backdrop "low" and the store were built and run, once each.
    EXPECT_EQ(CountingForm::sm_made, 2);
    EXPECT_EQ(CountingForm::sm_runs, 2);
    ASSERT_NE(Flow()->GetSlot(FLOW_STORE).m_pForm, nullptr);
    EXPECT_EQ(Flow()->GetSlot(FLOW_LEVEL_BACKGROUND).m_name, "low");
    EXPECT_EQ(Flow()->GetSlot(FLOW_STORE).m_pForm->GetParent(), Flow()->GetBoardTarget());

    // The dropped request left nothing behind: a new switch starts.
    Flow()->RunForm(GameManager::RUN_STORE);
    EXPECT_EQ(Flow()->GetPendingTarget(), GameManager::RUN_STORE);
    ASSERT_TRUE(RunUntilSwitched());
    EXPECT_EQ(CountingForm::sm_made, 4);  // the old store and backdrop were deleted, new ones built
}

TEST_F(FormFlowTest, TheMainMenuAndTheStageMapAreBuiltAnewOnEverySwitch)
{
    Profile& p = ActivateProfile();
    GameManager* flow = Flow();
    flow->RunForm(GameManager::RUN_MAIN_MENU);
    ASSERT_TRUE(RunUntilSwitched());
    MainMenu* first = flow->GetMainMenuSlot().m_pForm;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), flow->GetBoardTarget());
    EXPECT_EQ(p.GetVariable("global.stageScreenOpened"), "false");

    cGameObject::cLifeGuard firstAlive(first);
    flow->RunForm(GameManager::RUN_STAGE_MAP);
    ASSERT_TRUE(RunUntilSwitched());
    MainMenu* second = flow->GetMainMenuSlot().m_pForm;
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(firstAlive);  // the old menu was deleted, not reused
    EXPECT_EQ(p.GetVariable("global.stageScreenOpened"), "true");
    EXPECT_NE(second->GetState(), FORM_STATE_IDLE);
}

TEST_F(FormFlowTest, ASwitchToAScreenThisBuildCannotMakeIsLeftOut)
{
    ActivateProfile();
    for (GameManager::enRunForm target : {GameManager::RUN_LEVEL_SCREEN, GameManager::RUN_STORE, GameManager::RUN_BOARD}) {
        Flow()->RunForm(target);
        EXPECT_EQ(Flow()->GetPendingTarget(), GameManager::RUN_NONE) << "target " << target;
    }
    // A puzzle level goes from the level screen straight to the board.
    GameSeams().flow_forms[FLOW_BOARD] = &MakeCountingForm;
    Profile::m_active->SetVariable("global.puzzleLevel", "3");
    Flow()->RunForm(GameManager::RUN_LEVEL_SCREEN);
    EXPECT_EQ(Flow()->GetPendingTarget(), GameManager::RUN_BOARD);
}

TEST_F(FormFlowTest, ABoardLeavingForAScreenThisBuildCannotMakeEndsOnTheMainMenu)
{
    Profile& p = ActivateProfile();
    p.GetLevel().SetUpTimed(2);
    for (enFlowForm kind : {FLOW_BOARD, FLOW_LEVEL_BACKGROUND})
        GameSeams().flow_forms[kind] = &MakeCountingForm;
    const struct {
        const char* action;
        enFlowForm screen;
        bool built;
        GameManager::enRunForm next;
    } cases[] = {{"on_ls", FLOW_LEVEL_SCREEN, false, GameManager::RUN_MAIN_MENU},
                 {"on_shop", FLOW_STORE, false, GameManager::RUN_MAIN_MENU},
                 {"on_ls", FLOW_LEVEL_SCREEN, true, GameManager::RUN_LEVEL_SCREEN},
                 {"on_shop", FLOW_STORE, true, GameManager::RUN_STORE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.built ? " built" : " missing"));
        GameSeams().flow_forms[c.screen] = c.built ? &MakeCountingForm : nullptr;
        Flow()->RunForm(GameManager::RUN_BOARD);
        ASSERT_TRUE(RunUntilSwitched());
        cGameForm* board = Flow()->GetBoard();
        ASSERT_NE(board, nullptr);
        // The board has stopped and raises where it leaves for.
        board->Stop();
        StderrCapture log;
        board->CallAction(c.action);
        EXPECT_EQ(Flow()->GetPendingTarget(), c.next);
        ASSERT_TRUE(RunUntilSwitched());
        EXPECT_EQ(Flow()->GetBoard(), nullptr) << "the stopped board went with the switch";
    }
}

int LevelShown(cGameForm*) { return 7; }

TEST_F(FormFlowTest, PlayFromTheLevelScreenStopsItAtOnceAndSetsUpItsLevel)
{
    Profile& p = ActivateProfile();
    for (enFlowForm kind : {FLOW_LEVEL_SCREEN, FLOW_LEVEL_BACKGROUND, FLOW_BOARD})
        GameSeams().flow_forms[kind] = &MakeCountingForm;
    GameSeams().board.level_screen_level = &LevelShown;
    Flow()->RunForm(GameManager::RUN_LEVEL_SCREEN);
    ASSERT_TRUE(RunUntilSwitched());
    cGameForm* screen = Flow()->GetSlot(FLOW_LEVEL_SCREEN).m_pForm;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Flow()->GetSlot(FLOW_LEVEL_BACKGROUND).m_name, "hi");
    Singletone<cGameScene>::instance()->Update(0.01f);
    ASSERT_EQ(screen->GetState(), FORM_STATE_WORKING);

    cGameObject::cLifeGuard alive(screen);
    Flow()->RunForm(GameManager::RUN_BOARD);
    // Stopped at once (its disappear phase), deleted when the switch starts.
    EXPECT_TRUE(alive);
    EXPECT_EQ(screen->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_EQ(p.GetLevel().m_mode, Match3Level::MODE_TIMED);
    EXPECT_EQ(p.GetLevel().m_levelNumber, 7);
    ASSERT_TRUE(RunUntilSwitched());
    EXPECT_FALSE(alive);
    EXPECT_NE(Flow()->GetBoard(), nullptr);
    EXPECT_EQ(Flow()->GetSlot(FLOW_LEVEL_BACKGROUND).m_name, "low");
}

TEST_F(FormFlowTest, TheStoreAbandonsALevelInProgress)
{
    Profile& p = ActivateProfile();
    GameSeams().flow_forms[FLOW_STORE] = &MakeCountingForm;
    p.GetLevel().m_board.write("board", 5);
    Flow()->RunStore(nullptr);
    EXPECT_EQ(p.GetLevel().m_board.size(), 0u);
    // The store is built behind the preloader, then run.
    for (int i = 0; i < 200 && Flow()->GetSlot(FLOW_STORE).m_pForm == nullptr; ++i) {
        Singletone<cGameScene>::instance()->Update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(Flow()->GetSlot(FLOW_STORE).m_pForm, nullptr);
    EXPECT_EQ(CountingForm::sm_runs, 1);
}

// The board's set-up on the loader thread (the flow hands it the tutorial
// hints from its form-created callback) takes a while, and the game loop
// polls the board all the time, as cGame::Update and Render do.  The loop
// never sees a board whose set-up is still under way, and the board joins
// the tree only after it.
std::atomic<bool> g_boardSetUp{false};
std::atomic<bool> g_attachedDuringSetUp{false};

void SlowBoardSetUp(cGameObject* form, cGameObject*)
{
    if (form->GetName() != "main_scene")
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    g_attachedDuringSetUp = form->GetParent() != nullptr;
    g_boardSetUp = true;
}

TEST_F(FormFlowTest, TheGameLoopMeetsTheBoardOnlyOnceItIsSetUp)
{
    ActivateProfile();
    GameSeams().flow_forms[FLOW_BOARD] = &MakeCountingForm;
    GameSeams().flow_forms[FLOW_LEVEL_BACKGROUND] = &MakeCountingForm;
    GameSeams().board.set_help_manager = &SlowBoardSetUp;
    g_boardSetUp = false;
    g_attachedDuringSetUp = false;
    cGame game;
    bool seenEarly = false;
    Flow()->RunForm(GameManager::RUN_BOARD);
    for (int i = 0; i < 400 && Flow()->GetPendingTarget() != GameManager::RUN_NONE; ++i) {
        game.Update(0.01f);
        const bool setUp = g_boardSetUp;
        if (Flow()->GetBoard() != nullptr && !setUp)
            seenEarly = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Flow()->GetPendingTarget(), GameManager::RUN_NONE);
    EXPECT_TRUE(g_boardSetUp);
    EXPECT_FALSE(seenEarly);
    EXPECT_FALSE(g_attachedDuringSetUp);
    cGameForm* board = Flow()->GetBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetParent(), Flow()->GetBoardTarget());
    EXPECT_EQ(CountingForm::sm_runs, 2);  // the backdrop and the board
    // The board's "on_delete" reaches its slot.
    cGameObject::Delete(board);
    EXPECT_EQ(Flow()->GetBoard(), nullptr);
}

int g_boardSaves = 0;
void CountBoardSave(cGameForm*) { ++g_boardSaves; }

TEST_F(FormFlowTest, QuittingSavesTheBoardOnlyWhileItWorks)
{
    ActivateProfile();
    GameSeams().flow_forms[FLOW_BOARD] = &MakeCountingForm;
    GameSeams().flow_forms[FLOW_LEVEL_BACKGROUND] = &MakeCountingForm;
    GameSeams().board.save_profile = &CountBoardSave;
    g_boardSaves = 0;
    Flow()->RunForm(GameManager::RUN_BOARD);
    ASSERT_TRUE(RunUntilSwitched());
    cGameForm* board = Flow()->GetBoard();
    ASSERT_NE(board, nullptr);
    const enGameFormState states[] = {FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR, FORM_STATE_WORKING};
    const int saves[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        board->SelectState(states[i]);
        Flow()->OnQuitGame(nullptr);
        EXPECT_EQ(g_boardSaves, saves[i]) << "state " << states[i];
    }
}

struct sTrophyCase {
    int thresholds[3];
    int third;
    int startLevel;
    int value;
    int level;     // reached afterwards
    int progress;  // the record's value afterwards
};

TEST_F(FormFlowTest, CountersReachTheTrophyLevelsOfTheirThresholds)
{
    const sTrophyCase cases[] = {
        {{10, 50, 0}, 77, 0, 60, 2, 77},      // the scan met a 0: the third value
        {{10, 50, 100}, 77, 0, 60, 2, 60},
        {{10, 50, 100}, 77, 0, 5, 0, 5},       // below the first: nothing awarded
        {{10, 50, 100}, 77, 0, 100, 3, 77},    // level 3: the third value
        {{10, 50, 100}, 77, 2, 20, 2, 20},     // a lower level never lowers the record
        {{0, 50, 100}, 77, 0, 500, 0, 77},     // a first threshold of 0 ends at once
        {{10, 10, 10}, 77, 0, 10, 3, 77},
    };
    for (const sTrophyCase& c : cases) {
        Profile& p = ActivateProfile();
        sAward record;
        record.level = c.startLevel;
        record.third = c.third;
        for (int i = 0; i < 3; ++i)
            record.thresholds[i] = c.thresholds[i];
        p.setAward("combo", record);
        Flow()->CheckWinTrophyGreater("combo", c.value);
        SCOPED_TRACE("thresholds " + std::to_string(c.thresholds[0]) + "," + std::to_string(c.thresholds[1]) + "," +
                     std::to_string(c.thresholds[2]) + " value " + std::to_string(c.value));
        EXPECT_EQ(p.getAward("combo").level, c.level);
        EXPECT_EQ(p.getAward("combo").value, c.progress);
    }
}

TEST_F(FormFlowTest, ATrophyIsQueuedOnceAndNotDuringAPuzzleOnScreen)
{
    Profile& p = ActivateProfile();
    GameManager* flow = Flow();
    flow->OnWinTrophy("credits_viewed", 1);
    flow->OnWinTrophy("credits_viewed", 1);  // not above the recorded level
    flow->OnWinTrophy("combo", 1);
    flow->OnWinTrophy("combo", 3);           // already waiting: not queued again
    ASSERT_EQ(flow->GetPopups().size(), 2u);
    EXPECT_EQ(flow->GetPopups()[0].id, "credits_viewed");
    EXPECT_EQ(flow->GetPopups()[1].id, "combo");
    EXPECT_EQ(p.getAwardLevel("combo"), 3);

    // A puzzle level on screen: the board appearing, working or disappearing.
    GameSeams().flow_forms[FLOW_BOARD] = &MakeCountingForm;
    GameSeams().flow_forms[FLOW_LEVEL_BACKGROUND] = &MakeCountingForm;
    p.GetLevel().SetUpPuzzle(2);
    flow->RunForm(GameManager::RUN_BOARD);
    ASSERT_TRUE(RunUntilSwitched());
    ASSERT_NE(flow->GetBoard(), nullptr);
    ASSERT_NE(flow->GetBoardInState(FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR), nullptr);
    flow->OnWinTrophy("puzzle_master", 1);
    EXPECT_EQ(p.getAwardLevel("puzzle_master"), 0);
    // The same outside a puzzle is recorded.
    p.GetLevel().SetUpTimed(2);
    flow->OnWinTrophy("puzzle_master", 1);
    EXPECT_EQ(p.getAwardLevel("puzzle_master"), 1);
}

TEST_F(FormFlowTest, TheMovieFormClosesWhenThePlatformPlaysNothingAndCreditsAwardATrophy)
{
    EXPECT_EQ(MovieScreen::PlatformMovieName("intro", 0), "retina_intro");
    EXPECT_EQ(MovieScreen::PlatformMovieName("intro", 2), "retina_intro");
    EXPECT_EQ(MovieScreen::PlatformMovieName("intro", 3), "intro");
    EXPECT_EQ(MovieScreen::PlatformMovieName("intro", 4), "intro");

    struct sCase {
        const char* movie;
        int trophy;
    };
    for (const sCase& c : {sCase{"intro", 0}, sCase{"credits_final", 1}}) {
        Profile& p = ActivateProfile();
        GameManager* flow = Flow();
        int finished = 0;
        struct sCounter {
            int* n;
            void On(cGameObject*) { ++*n; }
        } counter{&finished};
        flow->PlayMovie(c.movie);
        MovieScreen* screen = flow->GetMovieScreen();
        ASSERT_NE(screen, nullptr);
        screen->SetAction("on_finished", MakeCallback(&counter, &sCounter::On));
        for (int i = 0; i < 10 && finished == 0; ++i)
            Singletone<cGameScene>::instance()->Update(0.05f);
        EXPECT_EQ(finished, 1) << c.movie;
        EXPECT_EQ(p.getAwardLevel("credits_viewed"), c.trophy) << c.movie;
        SingletoneManager::process().DeleteAll();
    }
}

TEST_F(FormFlowTest, TheMiniGameSlotMakesItsFormOnceAndRunsItOnEveryAsk)
{
    ActivateProfile();
    StderrCapture log;
    Flow();
    // Without a mini game the ask is left out, with one logged line.
    RunMinigame();
    RunMinigame();
    EXPECT_EQ(MinigameForm(), nullptr);
    EXPECT_EQ(CountOf(log.Text(), "The form flow has no creator for the mini game"), 1);

    GameSeams().flow_forms[FLOW_MINIGAME] = &MakeCountingForm;
    RunMinigame();
    cGameForm* game = MinigameForm();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetName(), "");
    EXPECT_EQ(CountingForm::sm_runs, 1);
    // It hangs under the camera once the scene has carried out its queue:
    // drawn and given input like the other forms.
    cGameScene* scene = Singletone<cGameScene>::instance();
    scene->Update(0.f);
    EXPECT_EQ(game->GetParent(), scene->GetCamera());
    EXPECT_TRUE(game->IsVisibleEffective());
    game->Stop();
    RunMinigame();
    EXPECT_EQ(MinigameForm(), game);
    EXPECT_EQ(CountingForm::sm_made, 1);
    EXPECT_EQ(CountingForm::sm_runs, 2);
    EXPECT_EQ(game->GetState(), FORM_STATE_APPEAR);
}

TEST_F(FormFlowTest, TheHintsOfTheScreenBelowWaitHiddenWhileTheMiniGameIsUp)
{
    ActivateProfile();
    GameSeams().help_manager = &MakeHints;
    GameSeams().flow_forms[FLOW_MINIGAME] = &MakeCountingForm;
    GameManager* flow = Flow();
    cGameObject* help = flow->GetHelpManager();
    ASSERT_NE(help, nullptr);
    cGameScene* scene = Singletone<cGameScene>::instance();
    auto frame = [&]() {
        flow->Update(0.01f);
        scene->Update(0.01f);
    };
    frame();
    EXPECT_TRUE(help->IsVisible());

    // From the frame it opens in until it has closed, whatever its phase.
    RunMinigame();
    cGameForm* game = MinigameForm();
    ASSERT_NE(game, nullptr);
    flow->Update(0.f);
    EXPECT_FALSE(help->IsVisible()) << "appearing";
    frame();
    frame();
    ASSERT_EQ(game->GetState(), FORM_STATE_WORKING);
    EXPECT_FALSE(help->IsVisible()) << "working";
    game->Stop();
    flow->Update(0.f);
    EXPECT_FALSE(help->IsVisible()) << "disappearing";
    frame();
    frame();
    EXPECT_TRUE(help->IsVisible()) << "closed";
    EXPECT_TRUE(help->children().FindChild("tutor_play")->IsVisible());

    // A mini game that goes away without closing leaves the hints shown too.
    RunMinigame();
    flow->Update(0.f);
    EXPECT_FALSE(help->IsVisible());
    cGameObject::Delete(MinigameForm());
    EXPECT_EQ(MinigameForm(), nullptr);
    frame();
    EXPECT_TRUE(help->IsVisible());
}

}  // namespace

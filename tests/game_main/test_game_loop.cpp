// The loading screen's steps and its quit question, the trophy bubble that
// shows one popup at a time, and the intro the game object starts once the
// loading screen has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cheat_manager.h"
#include "game.h"
#include "game_loading_screen.h"
#include "game_manager.h"
#include "game_scene.h"
#include "game_text.h"
#include "input.h"
#include "iphone_application.h"
#include "main_menu.h"
#include "movie_screen.h"
#include "object_text.h"
#include "profile.h"
#include "support_game_main.h"
#include "text_manager.h"

namespace {

class GameLoopTest : public GameMainTest {
protected:
    GameManager* Flow() { return Singletone<GameManager>::instance(); }
    static std::wstring TextOf(cGameObject* object) { return GetObjectText(object); }
};

TEST_F(GameLoopTest, TheLoadingStepsPrepareTheMenuAndTheShareClimbsToOne)
{
    ActivateProfile();
    GameLoadingScreen* loading = new GameLoadingScreen();
    const float shares[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f};
    for (int step = 0; step < 9; ++step) {
        EXPECT_TRUE(loading->OnLoading()) << "step " << step;
        EXPECT_FLOAT_EQ(loading->GetLoadedShare(), shares[step]) << "step " << step;
        if (step == 1) {
            // The shared windows and the bubble exist before the menu is built.
            EXPECT_NE(Flow()->GetMovieScreen(), nullptr);
            EXPECT_NE(Flow()->GetAchievementBubble(), nullptr);
            EXPECT_EQ(Flow()->GetMainMenuSlot().m_pForm, nullptr);
        }
    }
    EXPECT_NE(Flow()->GetMainMenuSlot().m_pForm, nullptr);
    EXPECT_FALSE(loading->IsLoaded());
    EXPECT_FALSE(loading->OnLoading());  // step 9: done
    EXPECT_TRUE(loading->IsLoaded());
    EXPECT_FLOAT_EQ(loading->GetLoadedShare(), 1.f);

    // Once loading is done, closing the window asks first.
    loading->OnComplete();
    EXPECT_TRUE(Singletone<ciPhoneApplication>::instance()->GetCloseHandler() == MakeCallback(&AskToQuitGame));
    cGameObject::Delete(loading);
}

TEST_F(GameLoopTest, TheBubbleShowsOnePopupAtATimeAndDropsOnesWithoutText)
{
    Profile& p = ActivateProfile();
    cTextManager* texts = Singletone<cTextManager>::instance();
    texts->add_text("default", "achievements", "combo_name", L"Combo master");
    texts->add_text("default", "achievements", "combo_mini_2", L"Twenty in a row");
    texts->add_text("default", "achievements", "stars_name", L"Stars");
    texts->add_text("default", "achievements", "stars_mini_1", L"First star");
    GameManager* flow = Flow();
    flow->LoadResources();
    cGameForm* bubble = flow->GetAchievementBubble();
    ASSERT_NE(bubble, nullptr);
    cGameObject* line1 = new cGameText("text_1", bubble);
    cGameObject* line2 = new cGameText("text_2", bubble);
    cGameScene* scene = Singletone<cGameScene>::instance();
    scene->Update(0.f);

    flow->OnWinTrophy("silent", 1);  // no texts: dropped when its turn comes
    flow->OnWinTrophy("combo", 1);
    flow->OnWinTrophy("combo", 2);   // raised while waiting: shows level 2
    flow->OnWinTrophy("stars", 1);
    EXPECT_EQ(flow->GetPopups().size(), 3u);

    flow->Update(0.f);  // "silent" taken and dropped
    EXPECT_EQ(bubble->GetState(), FORM_STATE_IDLE);
    EXPECT_EQ(flow->GetPopups().size(), 2u);
    flow->Update(0.f);
    EXPECT_EQ(bubble->GetState(), FORM_STATE_APPEAR);
    EXPECT_EQ(TextOf(line1), L"Combo master");
    EXPECT_EQ(TextOf(line2), L"Twenty in a row");
    EXPECT_EQ(p.getAwardLevel("combo"), 2);

    // The next waits until the bubble has stopped: working is cut short.
    flow->Update(0.f);
    EXPECT_EQ(flow->GetPopups().size(), 1u);
    for (int i = 0; i < 6 && !flow->GetPopups().empty(); ++i) {
        scene->Update(0.1f);
        flow->Update(0.1f);
    }
    EXPECT_TRUE(flow->GetPopups().empty());
    EXPECT_EQ(TextOf(line1), L"Stars");
}

TEST_F(GameLoopTest, TheIntroStartsOnceAfterTheLoadingScreenEnds)
{
    ActivateProfile();
    cGame game;
    game.Update(0.f);
    EXPECT_EQ(Flow()->GetMovieScreen(), nullptr);
    game.OnGame(nullptr);
    EXPECT_TRUE(game.IsIntroPending());
    game.Update(0.f);  // the logos of this platform are done at once
    EXPECT_FALSE(game.IsIntroPending());
    ASSERT_NE(Flow()->GetMovieScreen(), nullptr);
    EXPECT_EQ(Flow()->GetMovieScreen()->GetMovieName(), "intro");

    // No movie player here: the intro ends at once and the main menu is
    // built behind the preloader; the case ends once it stands, so no
    // loader thread outlives it.
    for (int i = 0; i < 400 && Flow()->GetMainMenuSlot().m_pForm == nullptr; ++i) {
        game.Update(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(Flow()->GetMainMenuSlot().m_pForm, nullptr);
    EXPECT_FALSE(game.IsIntroPending());
}

// Records the time steps the scene hands it.
class StepRecorder : public cGameObject {
public:
    StepRecorder(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }
    void Update(float dt) override
    {
        last = dt;
        cGameObject::Update(dt);
    }
    float last = -1.f;

protected:
    ~StepRecorder() override = default;
};

struct sScaleCase {
    bool cheats;
    std::vector<int> held;
    float factor;
};

TEST_F(GameLoopTest, DeveloperKeysScaleTimeOnlyWithCheatsOn)
{
    const sScaleCase cases[] = {
        {false, {}, 1.f}, {false, {124}, 1.f}, {false, {123}, 1.f},
        {true, {}, 1.f},  {true, {124}, 10.f}, {true, {123}, 0.1f}, {true, {123, 124}, 1.f},
    };
    for (const sScaleCase& c : cases) {
        SingletoneManager::process().DeleteAll();
        ActivateProfile();
        cGame game;
        Singletone<cCheatManager>::instance()->SetCheats(c.cheats, false, false);
        cGameScene* scene = Singletone<cGameScene>::instance();
        StepRecorder* recorder = new StepRecorder("steps", scene->GetCamera());
        for (int key : c.held)
            Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(KEY_DOWN, key));
        // The keys go down in the first frame and are held from the next.
        for (int i = 0; i < 3; ++i)
            game.Update(0.05f);
        EXPECT_NEAR(recorder->last, 0.05f * c.factor, 1e-6f)
            << "cheats " << c.cheats << ", keys held " << c.held.size();
        cGameObject::Delete(recorder);
    }
}

}  // namespace

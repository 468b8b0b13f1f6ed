// The main menu's start decision: a level left in play offered first, the
// difficulty choice on the first start, the help window on the start after
// it, then the stage map; the level screen straight away after the last
// stage; nothing while switching.  The
// menu's windows and stage map stand in it as it is made, off the game
// thread, and reach the tree with it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "game_form.h"
#include "game_scene.h"
#include "game_seams.h"
#include "main_menu.h"
#include "match3_level.h"
#include "profile.h"
#include "support_game_main.h"

namespace {

// The windows and the stage map of the menu, standing for the later forms.
class WindowForm : public cGameForm {
public:
    WindowForm(const std::string& name, cGameObject* parent) : cGameForm(name, parent) { }

protected:
    ~WindowForm() override = default;
};

cGameObject* MakeWindow(const std::string& name, cGameObject* parent) { return new WindowForm(name, parent); }

struct sCounter {
    int calls = 0;
    void On(cGameObject*) { ++calls; }
};

class MainMenuTest : public GameMainTest {
protected:
    void SetUp() override
    {
        GameMainTest::SetUp();
        for (enFlowForm kind : {FLOW_STAGE_SCREEN, FLOW_DIFFICULTY_WINDOW, FLOW_HELP_WINDOW, FLOW_ACHIEVEMENT_WINDOW})
            GameSeams().flow_forms[kind] = &MakeWindow;
    }
    MainMenu* MakeMenu()
    {
        cGameScene* scene = Singletone<cGameScene>::instance();
        MainMenu* menu = new MainMenu("main_menu", nullptr);
        scene->SetParent(menu, scene->GetCamera());
        scene->Update(0.f);  // the menu attached
        return menu;
    }
    static cGameForm* Child(MainMenu* menu, const char* name)
    {
        return static_cast<cGameForm*>(menu->children().FindChildRec(name));
    }
    // The menu's windows and its stage map are children of the menu.
    static void ExpectPartsInMenu(MainMenu* menu)
    {
        ASSERT_NE(menu->GetStageScreen(), nullptr);
        EXPECT_EQ(menu->GetStageScreen()->GetParent(), menu);
        for (const char* name : {"achievementWindow", "difficultytWindow", "gameHelpWindow"}) {
            cGameObject* window = Child(menu, name);
            ASSERT_NE(window, nullptr) << name;
            EXPECT_EQ(window->GetParent(), menu) << name;
        }
    }
};

// The loading screen builds the menu on its own thread, outside the tree:
// the menu's parts go into it at once.  Nothing of it waits in the scene's
// queue, where the game thread would move objects its builder still works
// on.
TEST_F(MainMenuTest, TheWindowsAndTheStageMapStandInTheMenuAsItIsMade)
{
    ActivateProfile();
    cGameScene* scene = Singletone<cGameScene>::instance();
    const std::size_t queued = scene->GetQueuedParentChanges();
    MainMenu* menu = new MainMenu("main_menu", nullptr);
    EXPECT_EQ(scene->GetQueuedParentChanges(), queued);
    ExpectPartsInMenu(menu);
    cGameObject::Delete(menu);
}

// The same on another thread while the game thread applies its queue
// frame after frame; the menu is handed over through the queue once made.
TEST_F(MainMenuTest, AMenuMadeOffTheGameThreadJoinsTheTreeWhole)
{
    ActivateProfile();
    cGameScene* scene = Singletone<cGameScene>::instance();
    std::atomic<MainMenu*> made{nullptr};
    std::thread loader([&] {
        MainMenu* menu = new MainMenu("main_menu", nullptr);
        scene->SetParent(menu, scene->GetCamera());
        made = menu;
    });
    while (made == nullptr)
        scene->Update(0.f);
    loader.join();
    scene->Update(0.f);
    MainMenu* menu = made;
    EXPECT_EQ(menu->GetParent(), scene->GetCamera());
    ExpectPartsInMenu(menu);
    cGameObject::Delete(menu);
}

TEST_F(MainMenuTest, TheFirstStartsGoThroughTheDifficultyAndTheHelpToTheStageMap)
{
    Profile& p = ActivateProfile();
    MainMenu* menu = MakeMenu();
    cGameForm* difficulty = Child(menu, "difficultytWindow");
    cGameForm* help = Child(menu, "gameHelpWindow");
    ASSERT_NE(difficulty, nullptr);
    ASSERT_NE(help, nullptr);
    ASSERT_NE(menu->GetStageScreen(), nullptr);

    menu->OnGame(nullptr);
    EXPECT_EQ(difficulty->GetState(), FORM_STATE_APPEAR);
    EXPECT_EQ(help->GetState(), FORM_STATE_IDLE);

    // Choosing closes the window, whose disappear phase asks again.
    p.SetVariable("global.difficultyLevelChoosed", "true");
    difficulty->Stop();
    EXPECT_EQ(help->GetState(), FORM_STATE_APPEAR);
    EXPECT_FALSE(menu->IsSwitchingToStages());

    p.SetVariable("global.helpWindowShowed", "1");
    help->Stop();
    EXPECT_TRUE(menu->IsSwitchingToStages());

    // Another start while switching does nothing.
    help->SelectState(FORM_STATE_IDLE);
    menu->OnGame(nullptr);
    EXPECT_EQ(help->GetState(), FORM_STATE_IDLE);
    cGameObject::Delete(menu);
}

TEST_F(MainMenuTest, AfterTheLastStageStartLeadsToTheLevelScreen)
{
    Profile& p = ActivateProfile();
    p.SetCurrentLevel(41);  // stage progress 5
    p.SetVariable("global.animateProgressToStage", "4");
    MainMenu* menu = MakeMenu();
    sCounter levelScreen;
    menu->GetStageScreen()->SetAction("on_level_screen", MakeCallback(&levelScreen, &sCounter::On));
    menu->OnGame(nullptr);
    EXPECT_EQ(levelScreen.calls, 1);
    EXPECT_FALSE(menu->IsSwitchingToStages());
    EXPECT_EQ(Child(menu, "difficultytWindow")->GetState(), FORM_STATE_IDLE);

    // With the progress animation done, the usual decision applies.
    p.SetVariable("global.animateProgressToStage", "-1");
    menu->OnGame(nullptr);
    EXPECT_EQ(levelScreen.calls, 1);
    EXPECT_EQ(Child(menu, "difficultytWindow")->GetState(), FORM_STATE_APPEAR);
    cGameObject::Delete(menu);
}

TEST_F(MainMenuTest, StartOffersALevelLeftInPlayBeforeAnythingElse)
{
    Profile& p = ActivateProfile();
    p.GetLevel().SetUpTimed(2);
    p.GetLevel().m_board.write("board", 5);
    p.GetLevel().m_elapsedTime = 12.15f;
    MainMenu* menu = MakeMenu();
    cGameForm* difficulty = Child(menu, "difficultytWindow");
    ASSERT_NE(difficulty, nullptr);
    // Without a flow to ask, start takes its usual road.
    menu->OnGame(nullptr);
    EXPECT_EQ(difficulty->GetState(), FORM_STATE_APPEAR);
    difficulty->SelectState(FORM_STATE_IDLE);

    sCounter offered;
    menu->SetAction("on_continue_match3", MakeCallback(&offered, &sCounter::On));
    menu->OnGame(nullptr);
    EXPECT_EQ(offered.calls, 1);
    EXPECT_EQ(difficulty->GetState(), FORM_STATE_IDLE);
    EXPECT_FALSE(menu->IsSwitchingToStages());
    EXPECT_EQ(p.GetLevel().m_board.size(), 5u);

    // A finished level is not offered.
    p.GetLevel().m_elapsedTime = 60.f;
    menu->OnGame(nullptr);
    EXPECT_EQ(offered.calls, 1);
    EXPECT_EQ(difficulty->GetState(), FORM_STATE_APPEAR);
    cGameObject::Delete(menu);
}

TEST_F(MainMenuTest, WithoutTheStageMapStartStaysOnTheMenu)
{
    GameSeams().flow_forms[FLOW_STAGE_SCREEN] = nullptr;
    Profile& p = ActivateProfile();
    p.SetVariable("global.difficultyLevelChoosed", "true");
    p.SetVariable("global.helpWindowShowed", "true");
    MainMenu* menu = MakeMenu();
    EXPECT_EQ(menu->GetStageScreen(), nullptr);
    menu->SetEnable(false);  // as the start button leaves it
    menu->OnGame(nullptr);
    EXPECT_FALSE(menu->IsSwitchingToStages());
    EXPECT_TRUE(menu->IsEnabled());
    cGameObject::Delete(menu);
}

}  // namespace

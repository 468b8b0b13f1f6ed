#pragma once
// MainMenu: the game's main menu.  On top of the framework's main menu
// (buttons, options, profile menu, quit question, rating) it holds the
// stage map as a child and switches between its own button panel and the
// map with the motions "switch_to_stage_screen" and "switch_to_main_menu",
// keeps the achievements, difficulty and help windows, and decides what the
// start button leads to: the level screen after the last stage, the
// difficulty choice on the first start, the help window on the start after
// that, otherwise the stage map.  While the player's level record holds a
// level left in play, start first raises the menu's own "on_continue_match3"
// (the form flow asks whether to go on with it) when it is bound.
//
//     safe_game_form<MainMenu, true> slot;       // the form flow's
//     slot.m_name = "main_menu";
//     slot.LoadNoThread();                       // builds the menu from "mainmenu"
//     slot.m_pForm->Run();                       // menu panel, or the map when
//                                                // "global.stageScreenOpened" is set
//
// The stage map and the three windows come from the creators of
// game_seams.h; without one the menu leaves it out, and "start" logs a
// notice and stays on the menu panel.  They go into the menu as it is
// built (on the loading thread, outside the tree), not through the scene's
// queue: the menu reaches the tree whole, through the queue, once built.
#include <string>

#include "game_main_menu.h"

class MainMenu : public cGameMainMenu {
public:
    MainMenu(const std::string& name, cGameObject* parent);

    void OnGame(cGameObject* sender);
    void OnMenu(cGameObject* sender);
    void OnContinue(cGameObject*) { }
    void OnAchievements(cGameObject* sender);
    void OnCreditsClicked(cGameObject* sender);
    void OnSubmenu(cGameObject* sender);
    void OnProfileChanged();
    void OniCloudCheckboxChange(cGameObject* sender);
    // Sends "Main Menu stats" with "Buttons percentage" = label.
    void ReportButton(const std::string& label);

    bool DoProcessInput() override;
    void Update(float dt) override;
    void Run() override;
    bool OnAppear(float dt) override;
    void OnProfile(cGameObject* sender) override;
    void OnSubscribe(cGameObject* sender) override;
    void OnOptions(cGameObject* sender) override;
    void OnExit(cGameObject* sender) override;
    void OnMoreGames(cGameObject* sender) override;
    void OnRate(cGameObject* sender) override;

    cGameObject* GetStageScreen() const { return m_stageScreen; }
    bool IsSwitchingToStages() const { return m_switchingToStages; }
    bool IsSubmenuShown() const { return m_submenuShown; }

protected:
    ~MainMenu() override;

private:
    // Binds the help window's "on_credits" to the menu's own.
    void BindHelpCredits();
    void PlayBoth(const std::string& name);

    cGameObject* m_stageScreen = nullptr;
    cGameForm* m_achievementWindow = nullptr;
    cGameForm* m_difficultyWindow = nullptr;
    cGameForm* m_helpWindow = nullptr;
    cGameObject* m_menuButton = nullptr;
    cGameObject* m_continueButton = nullptr;
    bool m_submenuShown = false;
    bool m_switchingToStages = false;
};

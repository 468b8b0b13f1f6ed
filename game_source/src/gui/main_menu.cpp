/*
 * Runs the main menu panel and the passage between it and the stage map. The shared state is
 * m_switchingToStages: it is set when the panel is left and stays set while the map is in use,
 * until OnMenu clears it, and many of the panel's handlers return at once while it is set. OnGame
 * is a chain of gates that the difficulty and help windows enter again when they close. Past the
 * last gate it starts the switch animation, and Update enables the map once that has ended. Run
 * can also open the map directly, without the animation.
 */
#include "main_menu.h"

#include "cloud_api.h"
#include "game_center_api.h"
#include "game_core_hooks.h"
#include "game_message_box.h"
#include "game_options.h"
#include "game_profile_menu.h"
#include "game_seams.h"
#include "object_text.h"
#include "input.h"
#include "log.h"
#include "match3_level.h"
#include "object_creator.h"
#include "options_form_setup.h"
#include "profile.h"
#include "profile_manager.h"
#include "rate_api.h"
#include "reporting_api.h"
#include "scene_loader.h"
#include "screen_tools.h"
#include "text_manager.h"

namespace {

// With no active profile a flag reads as false, the same as one that was not set.
bool ProfileFlag(const char* name)
{
    return Profile::m_active != nullptr && Profile::ToBool(Profile::m_active->GetVariable(name));
}

void SetTranslation(cGameObject* object, float x, float y, float z)
{
    // This replaces the whole local matrix, so an earlier rotation or scale of the object is lost
    // too.
    object->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, y, z)));
}

// A window of the menu, in front of it.  The menu is still being built,
// maybe on the loading thread, outside the live tree: its windows and its
// stage map go into it at once, and reach the tree with it.
cGameForm* MakeWindow(enFlowForm kind, const char* name, cGameObject* menu)
{
    // The result may be null, so the window members are tested before each use.
    cGameForm* window = CreateSeamForm(kind, name, menu, SEAM_ATTACH_NOW);
    if (window != nullptr)
        SetTranslation(window, 0.f, 0.f, -1000.f);
    return window;
}

// Entries of the seam table may be null; test each one before calling it.
const sBoardSeam& Seam() { return GameSeams().board; }

}  // namespace

MainMenu::MainMenu(const std::string&, cGameObject* parent) : cGameMainMenu("", parent)
{
    SetName("");
    SetAction("on_game", MakeCallback(this, &MainMenu::OnGame));
    ApplyActionRec("menu", "on_click", MakeCallback(this, &MainMenu::OnMenu));
    ApplyActionRec("continue", "on_click", MakeCallback(this, &MainMenu::OnContinue));
    ApplyActionRec("achievements", "on_click", MakeCallback(this, &MainMenu::OnAchievements));
    ApplyActionRec("credits", "on_click", MakeCallback(this, &MainMenu::OnCreditsClicked));

    for (cGameForm* form : {static_cast<cGameForm*>(m_optionsForm.m_pForm), static_cast<cGameForm*>(m_profileForm.m_pForm)}) {
        if (form != nullptr) {
            form->m_appearSound = "window";
            form->m_disappearSound = "close_window";
        }
    }
    PlayBoth("main");

    cGameObject* container = children().FindChildRec("stage_screen");
    m_stageScreen = CreateSeamObject(FLOW_STAGE_SCREEN, "stage_screen_root", this, SEAM_ATTACH_NOW);
    // The map stays disabled until Update or Run enables it. It is kept even when the scene has no
    // "stage_screen" container; only the load needs one.
    if (m_stageScreen != nullptr) {
        m_stageScreen->SetEnable(false);
        if (container != nullptr && Seam().stage_load != nullptr)
            Seam().stage_load(m_stageScreen, container, this);
    }
    m_menuButton = children().FindChildRec("menu");
    m_continueButton = children().FindChildRec("continue");

    ApplyActionRec("submenu", "on_click", MakeCallback(this, &MainMenu::OnSubscribe));
    if (cGameObject* submenu = children().FindChildRec("submenu")) {
        SetObjectText(submenu->children().FindChild("subscribe"),
                      Singletone<cTextManager>::instance()->get_text("subscribe"));
    }

    m_achievementWindow = MakeWindow(FLOW_ACHIEVEMENT_WINDOW, "achievementWindow", this);
    m_difficultyWindow = MakeWindow(FLOW_DIFFICULTY_WINDOW, "difficultytWindow", this);
    m_helpWindow = MakeWindow(FLOW_HELP_WINDOW, "gameHelpWindow", this);
    // Closing this window enters OnGame again, which reads the difficulty flag anew: once it is
    // set the flow moves on to the next gate, otherwise the window opens again.
    if (m_difficultyWindow != nullptr)
        m_difficultyWindow->SetCallbackOnStateEntering(MakeCallback(this, &MainMenu::OnGame), FORM_STATE_DISAPPEAR);

    if (m_pRatingButton != nullptr) {
        // The button is hidden before its pointer is cleared; afterwards a test of this member
        // finds no button.
        m_pRatingButton->SetVisible(false);
        m_pRatingButton = nullptr;
    }
    SetPreloaderProgress(1.f);
}

MainMenu::~MainMenu() = default;

void MainMenu::PlayBoth(const std::string& name) { PlayName(this, name); }

// Gives the help window the menu's own "on_credits" slot. An empty callback is stored first if the
// menu has none, so that the slot exists when ActionSlot asks for it.
void MainMenu::BindHelpCredits()
{
    if (m_helpWindow == nullptr)
        return;
    if (!HasAction("on_credits"))
        SetAction("on_credits", cCallback<cGameObject*>());
    m_helpWindow->SetAction("on_credits", ActionSlot("on_credits"));
}

// The order of the tests is the order of the player's path: level left in play, progress shown on
// the map, difficulty, help, then the map itself. Each gate that applies returns, and the two
// windows come back here on closing, so every pass starts again from the top.
void MainMenu::OnGame(cGameObject*)
{
    // Takes off the callback set further down. Left in place, it would start the game when the
    // help window is later opened by OnCreditsClicked and closed.
    if (m_helpWindow != nullptr)
        m_helpWindow->SetCallbackOnStateEntering(cCallback<cGameObject*>(), FORM_STATE_DISAPPEAR);
    if (m_switchingToStages)
        return;
    Profile* profile = Profile::m_active;
    // A level left in play: the form flow asks whether to go on with it,
    // and its answer leads away from the menu.
    if (profile != nullptr && profile->GetLevel().IsLeftInPlay() && HasAction("on_continue_match3")) {
        CallAction("on_continue_match3");
        return;
    }
    // The level screen is reached through the map's action, without the panel's switch, so
    // m_switchingToStages stays false here. At progress 5 with the variable at -1 the flow goes on
    // to the gates below.
    if (profile != nullptr && profile->GetStageProgress() == 5 &&
        profile->GetVariableInt("global.animateProgressToStage") != -1) {
        if (m_stageScreen != nullptr)
            m_stageScreen->CallAction("on_level_screen");
        return;
    }
    if (!ProfileFlag("global.difficultyLevelChoosed") && m_difficultyWindow != nullptr) {
        m_difficultyWindow->Run();
        return;
    }
    if (!ProfileFlag("global.helpWindowShowed") && m_helpWindow != nullptr) {
        m_helpWindow->Run();
        BindHelpCredits();
        m_helpWindow->SetCallbackOnStateEntering(MakeCallback(this, &MainMenu::OnGame), FORM_STATE_DISAPPEAR);
        return;
    }
    if (m_stageScreen == nullptr) {
        // No map could be made: stay on the menu panel.
        IsSeamFormAvailable(FLOW_STAGE_SCREEN);
        SetEnable(true);
        return;
    }
    // The submenu must be folded before m_switchingToStages is set, because OnSubmenu does nothing
    // once it is.
    if (m_submenuShown)
        OnSubmenu(nullptr);
    PlayBoth("switch_to_stage_screen");
    if (Seam().stage_hide_small_window != nullptr)
        Seam().stage_hide_small_window(m_stageScreen);
    // The map is still disabled at this point; this flag is what lets Update enable it when the
    // animation is over.
    m_switchingToStages = true;
    PlayEffect("panel_disappear");
}

// The way back from the map. It works only after a switch and is refused while the map reports
// itself blocked.
void MainMenu::OnMenu(cGameObject*)
{
    if (m_stageScreen == nullptr || !m_switchingToStages)
        return;
    if (Seam().stage_blocked != nullptr && Seam().stage_blocked(m_stageScreen))
        return;
    // Disabling the map and clearing the flag belong together: with the flag still set, Update
    // would take the disabled map for a finished switch and enable it again.
    m_stageScreen->SetEnable(false);
    if (Seam().stage_stop != nullptr)
        Seam().stage_stop(m_stageScreen);
    PlayBoth("switch_to_main_menu");
    m_switchingToStages = false;
    PlayEffect("panel_appear");
    if (Seam().stage_hide_small_window != nullptr)
        Seam().stage_hide_small_window(m_stageScreen);
}

void MainMenu::OnAchievements(cGameObject*)
{
    if (!m_switchingToStages && m_achievementWindow != nullptr)
        m_achievementWindow->Run();
}

// Opens the same help window as OnGame but sets no callback for its closing, so the player stays
// on the menu afterwards.
void MainMenu::OnCreditsClicked(cGameObject*)
{
    if (m_switchingToStages)
        return;
    ReportButton("Tips pressed");
    if (m_helpWindow != nullptr) {
        m_helpWindow->Run();
        BindHelpCredits();
    }
}

void MainMenu::OnSubmenu(cGameObject*)
{
    if (m_switchingToStages)
        return;
    PlayBoth(m_submenuShown ? "hide_submenu" : "show_submenu");
    m_submenuShown = !m_submenuShown;
}

void MainMenu::OnProfileChanged()
{
    if (m_stageScreen != nullptr && Seam().stage_reset != nullptr)
        Seam().stage_reset(m_stageScreen);
}

void MainMenu::OnProfile(cGameObject* sender)
{
    if (!m_switchingToStages)
        cGameMainMenu::OnProfile(sender);
}

void MainMenu::OnExit(cGameObject* sender)
{
    if (!m_switchingToStages)
        cGameMainMenu::OnExit(sender);
}

void MainMenu::OnOptions(cGameObject* sender)
{
    if (m_switchingToStages)
        return;
    cGameMainMenu::OnOptions(sender);
    // Done on each opening, so the check mark shows the cloud setting of that moment. A null form
    // is accepted.
    PrepareOptionsForm(m_optionsForm.m_pForm, MakeCallback(this, &MainMenu::OniCloudCheckboxChange));
}

void MainMenu::OniCloudCheckboxChange(cGameObject* sender) { ToggleCloudOption(sender); }

void MainMenu::OnMoreGames(cGameObject* sender)
{
    if (m_switchingToStages)
        return;
    ReportButton("More Games pressed");
    if (Profile* profile = Profile::m_active) {
        // The count is kept in the profile, and the test is for equality, so the trophy is asked
        // for on one click only: a stored 1 becomes 2 and wins it, a stored 2 becomes 3 and does
        // not.
        const int clicks = profile->GetVariableInt("more_games_clicked") + 1;
        profile->SetVariableInt("more_games_clicked", clicks);
        if (clicks == 2)
            WinTrophy("more_games", 1);
    }
    cGameMainMenu::OnMoreGames(sender);
}

void MainMenu::OnSubscribe(cGameObject* sender)
{
    if (m_switchingToStages)
        return;
    ReportButton("Newsletter pressed");
    cGameMainMenu::OnSubscribe(sender);
}

void MainMenu::OnRate(cGameObject*)
{
    Singletone<RateAPI>::instance()->ShowRatingRequest("", cCallback<RateAPI::RateResult>(), -1);
}

// All buttons share one event name and one key, so the label alone tells them apart in the
// statistics.
void MainMenu::ReportButton(const std::string& label)
{
    ReportingEvent event("Main Menu stats");
    event.SetValue("Buttons percentage", label);
}

void MainMenu::Run()
{
    Singletone<GameCenterAPI>::instance()->EnableAPI(static_cast<GameCenterAPIConsts::API>(0));
    if (m_stageScreen != nullptr && Seam().stage_reset != nullptr)
        Seam().stage_reset(m_stageScreen);
    cGameMainMenu::Run();
    SetModal(false);
    // Opens the map at once: the panel jumps to the end pose of the switch. Since the map is
    // enabled here, the branch in Update that waits for the animation does not call stage_run a
    // second time.
    if (ProfileFlag("global.stageScreenOpened") && m_stageScreen != nullptr) {
        m_switchingToStages = true;
        m_stageScreen->SetEnable(true);
        SetEndPose(this, "switch_to_stage_screen");
        if (Seam().stage_run != nullptr)
            Seam().stage_run(m_stageScreen, false);
        if (Seam().stage_hide_small_window != nullptr)
            Seam().stage_hide_small_window(m_stageScreen);
    } else {
        PlayEffect("panel_appear");
    }
    for (const char* name : {"polzova", "text_profile_select", "text_profile_welcome"})
        if (cGameObject* object = children().FindChildRec(name))
            object->SetVisible(false);
}

void MainMenu::Update(float dt)
{
    // The name may be playing as a motion or as an animation, so both must have ended. Testing
    // that the map is disabled makes this happen once per switch.
    if (m_switchingToStages && m_stageScreen != nullptr && !m_stageScreen->IsEnabled() &&
        !motion().IsPlaying("switch_to_stage_screen") && !animation().IsPlaying("switch_to_stage_screen")) {
        m_stageScreen->SetEnable(true);
        if (Seam().stage_run != nullptr)
            Seam().stage_run(m_stageScreen, true);
    }
    // Worked out every frame, so the buttons come back as soon as the map is free. Without a map
    // or without the hook nothing counts as blocked.
    const bool blocked =
        m_stageScreen != nullptr && Seam().stage_blocked != nullptr && Seam().stage_blocked(m_stageScreen);
    if (m_menuButton != nullptr)
        m_menuButton->SetEnable(!blocked);
    if (m_continueButton != nullptr)
        m_continueButton->SetEnable(!blocked);
    if (GetState() == FORM_STATE_WORKING) {
        iCloudAPI* cloud = iCloudAPI::Existing();
        if (cloud != nullptr && cloud->WantCopyFromCloud())
            cloud->CopyDataFromCloud();
    }
    cGameMainMenu::Update(dt);
}

// Holds back the base class's appearing step while "firstrun" plays; returning false means the
// form has not finished appearing.
bool MainMenu::OnAppear(float dt)
{
    if (motion().IsPlaying("firstrun") || animation().IsPlaying("firstrun"))
        return false;
    return cGameMainMenu::OnAppear(dt);
}

bool MainMenu::DoProcessInput()
{
    // With cheats on, the confirm key starts the game as the start button would.
    if (Singletone<cProfileManager>::instance()->IsCheats() &&
        Singletone<cInput>::instance()->IsPressed(input_const::KEY_CONFIRM))
        OnGame(nullptr);
    return cGameMainMenu::DoProcessInput();
}

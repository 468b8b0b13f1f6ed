#pragma once
// cGameMainMenu: the framework's main menu, a modal menu form built from the
// scene "mainmenu".  It binds the usual buttons (start, options, profile,
// high score, help, quit, subscribe, more games, rating, cheats, save
// slots) to its handlers, owns the options window, the profile menu and the
// save slots menu in three form slots, greets the active player by name,
// asks for a player name when there is none, asks before quitting, opens
// the rating window and holds a hidden console whose code word switches
// cheat mode on.  It reports upward only by its actions "on_game",
// "on_options", "on_high_score", "on_help", "on_profile" and
// "on_change_profile" (each called with the menu) and by analytics tokens;
// a game derives from it and overrides the handlers it needs.
//
//     class MainMenu : public cGameMainMenu {
//     public:
//         MainMenu(const std::string& name, cGameObject* parent) : cGameMainMenu(name, parent) { }
//         void OnOptions(cGameObject* sender) override { ...; cGameMainMenu::OnOptions(sender); }
//     };
//     menu->SetAction("on_game", MakeCallback(game, &cGame::OnStartGame));
//     menu->Run();
//
// First showing: the input stays off until the logo in front has ended
// (property "logo_end"), the menu works and no message box is up; then the
// profile check runs once: without an active profile the name prompt shows
// (the localised default name as its start value), and a refused name
// prompts again, so the menu never goes on without an active profile.
// Quitting saves the attached game and the settings before the application
// terminates.  The console word is the app setting "console_code_word"
// ("mirabelo" when unset); attempts are not logged.
//
// Threads: construction may run on a form-loading thread; everything else
// on the game thread.
#include <string>

#include "callback.h"
#include "game_form.h"
#include "rate_api.h"
#include "safe_game_form.h"

class cGameEdit;
class cGameOptions;
class cGameProfileMenu;
class SaveSlotsMenu;

class cGameMainMenu : public cGameMenuBase {
public:
    // The object name is always "Main Menu"; `parent` is also the parent of
    // the three sub-forms.
    cGameMainMenu(const std::string& name, cGameObject* parent);

    // Loads the scene and binds everything (called by the constructor).
    void Construct(cGameObject* parent);

    void OnParentChanged() override;
    void Update(float dt) override;
    void Run() override;
    void Stop() override;
    void OnStateChange(enGameFormState state) override;

    // --- Handlers (derived menus override or call them) -----------------------
    virtual void OnProfile(cGameObject* sender);
    virtual void OnSubscribe(cGameObject* sender);
    virtual void OnOptions(cGameObject* sender);
    // With a sender: the quit question.  Without: save and terminate.
    virtual void OnExit(cGameObject* sender);
    virtual cGameObject* GetMoreGamesMarker();
    virtual void OnConsoleCommand(cGameObject* edit);
    virtual void UpdateButtons(cGameObject* sender);
    virtual void OnMoreGames(cGameObject* sender);
    virtual void OnRate(cGameObject* sender);
    // The rating service's answer: 0 agreed, 1 declined, 2 later.
    virtual void OnRated(RateAPI::RateResult answer);

    void OnStart(cGameObject* sender);
    void OnSaveSlots(cGameObject* sender);
    void OnHighScore(cGameObject* sender);
    void OnHelp(cGameObject* sender);
    void OnCheatsButton(cGameObject* sender);
    // The name prompt's cancel: the quit question ("no" prompts again).
    void OnTryExit(cGameObject* sender);
    // The name prompt when there is no active profile, then the profile
    // manager's own check.
    void OnValidateProfile(cGameObject* sender);
    // The name prompt's accept: creates and selects the profile, or prompts
    // again with the refused name.
    void OnAccept(cGameObject* sender);
    void OnZVQNewsletterClosed(bool sent);
    void UpdateMoreGamesCountMarker(cGameObject* marker);
    // Moves the sub-forms under `parent` (under the scene lock).
    void ReparentWindows(cGameObject* parent);

    // Whether the one-per-process check at the first working state has run
    // (tests reset it).
    static bool sm_bFirstWorkingDone;

    cGameObject* GetWelcomeText() const { return m_pWelcomeText; }
    cGameObject* GetRatingButton() const { return m_pRatingButton; }
    cGameEdit* GetConsole() const { return m_pConsole; }
    bool IsValidatePending() const { return m_bValidatePending; }

protected:
    ~cGameMainMenu() override;

    cCallback<cGameObject*>* m_pOnGame;
    cCallback<cGameObject*>* m_pOnOptions;
    cCallback<cGameObject*>* m_pOnHighScore;
    cCallback<cGameObject*>* m_pOnHelp;
    cCallback<cGameObject*>* m_pOnProfile;
    cCallback<cGameObject*>* m_pOnChangeProfile;
    std::wstring m_consoleWord;
    cGameObject* m_pWelcomeText = nullptr;
    cGameObject* m_pRatingButton = nullptr;
    safe_game_form<cGameOptions, false> m_optionsForm;
    safe_game_form<cGameProfileMenu, false> m_profileForm;
    safe_game_form<SaveSlotsMenu, false> m_saveSlotsForm;
    cGameEdit* m_pConsole = nullptr;
    std::wstring m_shownProfileName;
    std::wstring m_welcomePrefix;
    std::wstring m_welcomeSuffix;
    bool m_bStartPressed = false;
    bool m_bLogoEnd = true;
    bool m_bValidatePending = false;
    bool m_bFirstRun = true;
    bool m_bMoreGamesAllowed = true;
    bool m_bRatingsAllowed = true;

private:
    // The object below which the welcome and profile-select texts sit.
    cGameObject* FindTextRoot();
    // Raises one of the menu's actions with the menu.
    void Raise(cCallback<cGameObject*>* slot);
    // Creates and selects the default player when no profile can be named.
    void EnsureDefaultProfile();

    // A refused name prompts again once the prompt has closed, starting
    // from that name.
    bool m_bPromptAgain = false;
    std::string m_refusedName;
};

/*
 * Runs the main menu: it wires the scene's buttons to handlers, keeps the options, profile and
 * save slot forms, and makes sure a player profile exists. Handlers mostly raise an action slot
 * for the owner and report a token. What has to wait is left as a flag for Update: the first
 * profile check, a repeated name prompt and the start of the game after its animation. Run, Update
 * and the message box callbacks share these flags.
 */
#include "game_main_menu.h"

#include <cstdio>

#include "cheat_manager.h"
#include "converter.h"
#include "framework_hooks.h"
#include "game_edit.h"
#include "game_edit_box.h"
#include "game_message_box.h"
#include "game_options.h"
#include "game_profile_menu.h"
#include "game_scene.h"
#include "log.h"
#include "main_menu_buttons.h"
#include "platform.h"
#include "profile_manager.h"
#include "reporting_api.h"
#include "save_slots_menu.h"
#include "scene_resource.h"
#include "screen_format.h"
#include "service_bridges.h"
#include "string_utils.h"
#include "text_manager.h"
#include "utils.h"
#include "windows_support.h"

// Shared by all menus, so the checks in OnStateChange are made once per process and not again for
// a menu built later.
bool cGameMainMenu::sm_bFirstWorkingDone = false;

namespace {

const std::wstring& Text(const std::string& key) { return Singletone<cTextManager>::instance()->get_text(key); }

cProfileManager* Profiles() { return Singletone<cProfileManager>::instance(); }

void Report(int token) { ReportingAPI::instance()->ReportToken(token); }

bool CheatsOn() { return Singletone<cCheatManager>::instance()->IsCheatsEnabled(); }

// Runs a sub-form in front of the other children of its parent.
template <class T>
T* RunInFront(T* form)
{
    // A form that was not loaded is null and is passed through, so callers can use the result as
    // their own test.
    if (form != nullptr) {
        form->SetSortOrder(false);
        form->Run();
    }
    return form;
}

}  // namespace

cGameMainMenu::cGameMainMenu(const std::string&, cGameObject* parent)
    : cGameMenuBase("Main Menu", parent),
      m_pOnGame(&ActionSlot("on_game")),
      m_pOnOptions(&ActionSlot("on_options")),
      m_pOnHighScore(&ActionSlot("on_high_score")),
      m_pOnHelp(&ActionSlot("on_help")),
      m_pOnProfile(&ActionSlot("on_profile")),
      m_pOnChangeProfile(&ActionSlot("on_change_profile"))
{
    LOG_MESSAGE("cGameMainMenu init");
    Construct(parent);
}

cGameMainMenu::~cGameMainMenu()
{
    // The callback is bound to this menu and must not outlive it. The ready flag keeps the
    // destructor from touching a manager that is not there.
    if (Singletone<MainMenuButtonsManager>::m_bReady)
        Singletone<MainMenuButtonsManager>::sm_pInstance->SetOnNewsLetterCallBack(cCallback<bool>());
}

cGameObject* cGameMainMenu::FindTextRoot()
{
    cGameObject* root = this;
    // A scene may wrap its whole content in a single object; the search then starts inside it.
    // From there it goes down through nested "text_parent" objects and returns the innermost one,
    // or the start itself when there are none.
    if (children().size() == 1)
        root = children()[0];
    while (cGameObject* next = root->children().FindChild("text_parent"))
        root = next;
    return root;
}

void cGameMainMenu::Construct(cGameObject* parent)
{
    // These feature names are negative: a platform that supports "no_more_games" does not get the
    // button.
    m_bMoreGamesAllowed = !isFeaturesSupported("no_more_games");
    m_bRatingsAllowed = !isFeaturesSupported("no_ratings");

    res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource("mainmenu");
    if (!scene.empty() && scene->get() != nullptr)
        Load(scene->get());
    animation().SetLoop("working", true);

    m_optionsForm.m_name = "options";
    // The sub-forms take the menu's own parent and are not children of the menu, which is why
    // ReparentWindows has to move them along.
    m_optionsForm.m_pParent = parent;
    m_optionsForm.Load(false);

    // Without this resource the profile form is never loaded, and OnValidateProfile picks a
    // default profile in place of asking for a name.
    if (!res_ptr<cSceneResource>("profile_menu").empty()) {
        m_profileForm.m_name = "profile_menu";
        m_profileForm.m_pParent = parent;
        m_profileForm.Load(false);
        if (cGameObject* jump = children().FindChildRec("jump")) {
            if (CheatsOn()) {
                m_saveSlotsForm.m_name = "save_slots_menu";
                m_saveSlotsForm.m_pParent = parent;
                m_saveSlotsForm.Load(false);
                jump->SetAction("on_click", MakeCallback(this, &cGameMainMenu::OnSaveSlots));
            } else {
                jump->SetVisible(false);
            }
        }
    }

    cGameObject* textRoot = FindTextRoot();

    // The console stays hidden until F1 toggles it in Update.
    m_pConsole = new cGameEdit("console", this);
    m_pConsole->SetVisible(false);
    m_pConsole->properties().SetVariable("max_length", "16");
    m_pConsole->properties().SetVariable("font_id", "0");
    m_pConsole->SetAction("on_enter", MakeCallback(this, &cGameMainMenu::OnConsoleCommand));

    m_pWelcomeText = textRoot->children().FindChildEx("text_profile_welcome");
    if (m_pWelcomeText != nullptr)
        m_pWelcomeText->properties().SetVariable("replaceMissingCharacters", "true");
    if (cGameObject* select = textRoot->children().FindChild("text_profile_select"))
        select->SetAction("on_click", MakeCallback(this, &cGameMainMenu::OnProfile));

    if (cGameObject* appstore = children().FindChild("appstore"))
        appstore->SetVisible(false);

    ApplyActionRec("start", "on_click", MakeCallback(this, &cGameMainMenu::OnStart));
    ApplyActionRec("text_profile_select", "on_click", MakeCallback(this, &cGameMainMenu::OnProfile));
    ApplyActionRec("options", "on_click", MakeCallback(this, &cGameMainMenu::OnOptions));
    ApplyActionRec("quit", "on_click", MakeCallback(this, &cGameMainMenu::OnExit));
    ApplyActionRec("high_score", "on_click", MakeCallback(this, &cGameMainMenu::OnHighScore));
    ApplyActionRec("help", "on_click", MakeCallback(this, &cGameMainMenu::OnHelp));
    ApplyActionRec("subscribe", "on_click", MakeCallback(this, &cGameMainMenu::OnSubscribe));
    ApplyActionRec("cheats", "on_click", MakeCallback(this, &cGameMainMenu::OnCheatsButton));

    // Fetched once here; Update puts the player's name between the two.
    m_welcomePrefix = Text("profile_welcome_0");
    m_welcomeSuffix = Text("profile_welcome_1");

    // Starts as true, so a menu opened without logos is not held back. A logo that has this menu
    // as its owner changes it through the registered name "logo_end".
    m_bLogoEnd = true;
    m_bValidatePending = false;
    properties().RegisterValue("logo_end", m_bLogoEnd);
    m_shownProfileName.clear();
    // A developer setting; an empty one keeps the default (an empty word
    // would open cheat mode to an empty console).
    const std::string word = GetAppSetting("console_code_word", "");
    m_consoleWord = converter::to_wide(word.empty() ? std::string("mirabelo") : word);
    m_bFirstRun = true;

    if (cGameObject* moreGames = children().FindChildRec("more_games")) {
        if (m_bMoreGamesAllowed)
            moreGames->SetAction("on_click", MakeCallback(this, &cGameMainMenu::OnMoreGames));
        else
            moreGames->SetVisible(false);
    }
    if (cGameObject* cheats = children().FindChildRec("cheats"))
        cheats->SetVisible(CheatsOn());

    m_pRatingButton = children().FindChildRec("rating");
    if (m_pRatingButton != nullptr) {
        if (m_bRatingsAllowed)
            m_pRatingButton->SetAction("on_click", MakeCallback(this, &cGameMainMenu::OnRate));
        else
            m_pRatingButton->SetVisible(false);
    }

    MainMenuButtonsManager* buttons = MainMenuButtonsManager::instance();
    buttons->SetMainMenu(this);
    // Both registrations point back to this menu: Stop withdraws the first, the destructor the
    // second.
    buttons->SetOnNewsLetterCallBack(MakeCallback(this, &cGameMainMenu::OnZVQNewsletterClosed));
}

void cGameMainMenu::Raise(cCallback<cGameObject*>* slot) { FireAction(*slot); }

// --- Life cycle -----------------------------------------------------------------------

void cGameMainMenu::Run()
{
    // Also called when the player returns to the menu, so the rating and newsletter buttons are
    // brought up to date each time.
    SetLocation(0);
    logMainMenuShown();
    UpdateButtons(nullptr);
    motion().Play("start");
    animation().Play("start");
    cGameMessageBox::Close();
    cGameMenuBase::Run();
    m_bStartPressed = false;
    // On its first run the menu stays disabled until Update has made the profile check, so that no
    // button can be used before a name was asked for. Later runs are enabled at once.
    if (m_bFirstRun) {
        m_bValidatePending = true;
        m_bFirstRun = false;
        SetEnable(false);
    } else {
        m_bValidatePending = false;
        SetEnable(true);
    }
    if (cGameObject* marker = GetMoreGamesMarker())
        UpdateMoreGamesCountMarker(marker);
}

void cGameMainMenu::Stop()
{
    // The manager must not go on using a menu that is no longer shown.
    MainMenuButtonsManager::instance()->SetMainMenu(nullptr);
    motion().Stop();
    animation().Stop();
    cGameMenuBase::Stop();
}

void cGameMainMenu::Update(float dt)
{
    cGameMenuBase::Update(dt);

    if (KeyPressed(input_const::KEY_F1) && m_pConsole != nullptr) {
        m_pConsole->SetVisible(!m_pConsole->IsVisible());
        // Emptied on both opening and closing, so old input does not come back.
        m_pConsole->properties().SetVariable("text", "");
    }

    // The check waits until no message box is open, the logos are over and the menu is working.
    // The test for a disabled menu matches the state in which the first Run left it.
    const bool boxShown = cGameMessageBox::IsAnyShown();
    if (!boxShown && m_bValidatePending && m_bLogoEnd && GetState() == FORM_STATE_WORKING && !IsEnabled()) {
        m_bValidatePending = false;
        SetEnable(true);
        OnValidateProfile(this);
    } else if (!boxShown && m_bPromptAgain) {
        m_bPromptAgain = false;
        // A null sender marks a repeated prompt, which then starts from the refused name; the
        // first check passes the menu itself.
        OnValidateProfile(nullptr);
    }

    // Both tracks have to end before the game starts; a scene that has neither starts it at the
    // next update.
    if (m_bStartPressed && !motion().IsPlaying("game_start") && !animation().IsPlaying("game_start")) {
        SetEnable(true);
        m_bStartPressed = false;
        Raise(m_pOnGame);
        // Leaves at once, so no member is used after the owner's handler has run.
        return;
    }

    // Looked at in each update, so a profile changed anywhere is noticed without a message. With
    // the prefix "Hello," and the suffix "!", the name Ann gives "Hello, Ann!".
    const std::wstring& name = Profiles()->GetActiveName();
    if (name != m_shownProfileName && m_pWelcomeText != nullptr) {
        m_shownProfileName = name;
        const std::wstring text = m_welcomePrefix + L" " + utils::convert_to_display_string(name) + m_welcomeSuffix;
        m_pWelcomeText->properties().SetVariable("text", converter::to_utf8(text));
        // An empty name still renews the text but does not count as a change of profile.
        if (!name.empty())
            Raise(m_pOnChangeProfile);
    }
}

void cGameMainMenu::OnStateChange(enGameFormState state)
{
    cGameMenuBase::OnStateChange(state);
    if (state != FORM_STATE_WORKING || sm_bFirstWorkingDone)
        return;
    sm_bFirstWorkingDone = true;
    bool soundBox = false;
    // The hook is optional; without it the sound device counts as working.
    if (bool (*failed)() = GetFrameworkHooks().is_sound_device_failed) {
        if (failed()) {
            cGameMessageBox("sound_error_title", "sound_error_text");
            soundBox = true;
        }
    }
    if (CheatsOn())
        Singletone<cCheatManager>::instance()->SetCheats(true, !soundBox, true);
}

void cGameMainMenu::OnParentChanged()
{
    cGameMenuBase::OnParentChanged();
    ReparentWindows(GetParent());
}

void cGameMainMenu::ReparentWindows(cGameObject* parent)
{
    // The scene is locked while the forms move, so every path between Lock and Unlock has to reach
    // the Unlock. Forms that were not loaded are skipped.
    cGameScene* scene = SceneIfReady();
    if (scene != nullptr)
        scene->Lock();
    cGameObject* forms[] = {m_optionsForm.m_pForm, m_profileForm.m_pForm, m_saveSlotsForm.m_pForm};
    for (cGameObject* form : forms)
        if (form != nullptr)
            form->children().SetOwner(parent, true);
    if (scene != nullptr)
        scene->Unlock();
}

// --- Buttons ----------------------------------------------------------------------------

void cGameMainMenu::OnStart(cGameObject*)
{
    // Disabled so that a second press cannot start the game twice; Update enables the menu again
    // and raises on_game when the tracks have ended.
    SetEnable(false);
    m_bStartPressed = true;
    motion().Play("game_start");
    animation().Play("game_start");
    Report(1000022);
}

void cGameMainMenu::OnOptions(cGameObject*)
{
    RunInFront(m_optionsForm.m_pForm);
    Raise(m_pOnOptions);
    Report(1000023);
}

void cGameMainMenu::OnProfile(cGameObject*)
{
    if (cGameProfileMenu* menu = RunInFront(m_profileForm.m_pForm)) {
        // Another profile may have given its rating or not, so the buttons are renewed when the
        // player comes back.
        menu->SetAction("on_back", MakeCallback(this, &cGameMainMenu::UpdateButtons));
        menu->m_bCancelAlways = false;
    }
    Raise(m_pOnProfile);
    Report(1000024);
}

void cGameMainMenu::OnSaveSlots(cGameObject*) { RunInFront(m_saveSlotsForm.m_pForm); }

void cGameMainMenu::OnHighScore(cGameObject*)
{
    Raise(m_pOnHighScore);
    Report(1000025);
}

void cGameMainMenu::OnHelp(cGameObject*)
{
    Raise(m_pOnHelp);
    Report(1000030);
}

void cGameMainMenu::OnSubscribe(cGameObject*)
{
    OpenEmailApp();
    Report(1000011);
}

void cGameMainMenu::OnCheatsButton(cGameObject*)
{
    cCheatManager* cheats = Singletone<cCheatManager>::instance();
    cheats->SetCheats(!cheats->IsCheatsEnabled(), true, true);
    if (cGameObject* jump = children().FindChildRec("jump"))
        jump->SetVisible(cheats->IsCheatsEnabled());
}

void cGameMainMenu::OnMoreGames(cGameObject*)
{
    // Hidden as soon as the player has looked; the next Run sets it again from the count.
    if (cGameObject* marker = GetMoreGamesMarker())
        marker->SetVisible(false);
    MainMenuButtonsManager::instance()->OnMoreGames(nullptr);
}

void cGameMainMenu::OnRate(cGameObject*)
{
    RateAPI* rate = RateAPI::instance();
    // Set before the prompt is shown, so its answer finds the callback in place.
    rate->setOnComplete(MakeCallback(this, &cGameMainMenu::OnRated));
    rate->ShowSimpleRating();
    Report(1000013);
    ReportingAPI::instance()->ReportCustomEvent(ReportingAPIConsts::API(0), "Rating from main menu shown", "", "");
}

void cGameMainMenu::OnExit(cGameObject* sender)
{
    // Serves both the button and the answer to the question. A call with a sender only asks, and
    // saving and quitting happen only for a null sender.
    if (sender != nullptr) {
        cGameMessageBox::Show(Text("exit_title"), Text("quit_game"), MakeCallback(this, &cGameMainMenu::OnExit),
                              cCallback<cGameObject*>());
        return;
    }
    SaveGameAndTerminate();
}

// --- The player's name --------------------------------------------------------------------

void cGameMainMenu::OnValidateProfile(cGameObject* sender)
{
    // Does nothing but the final validation when a profile is already active. Otherwise the player
    // is asked for a name, where accepting leads to OnAccept and cancelling to OnTryExit.
    if (Profiles()->GetActiveName().empty()) {
        if (m_profileForm.m_pForm != nullptr) {
            // A retry starts from the refused name.
            const std::string start =
                sender == nullptr && !m_refusedName.empty() ? m_refusedName : converter::to_utf8(Text("default_player_name"));
            cGameMessageBox::Show(Text("enter_title"), Text("enter_your_name"), start,
                                  MakeCallback(this, &cGameMainMenu::OnAccept),
                                  MakeCallback(this, &cGameMainMenu::OnTryExit), cCallback<cGameObject*>());
            if (cGameMessageBox::m_pEdit != nullptr)
                if (cGameObject* cancel = cGameMessageBox::m_pEdit->children().FindChildRec("cancel"))
                    cancel->SetEnable(true);
        } else {
            EnsureDefaultProfile();
        }
    }
    Profiles()->ValidateCurrentProfile();
}

void cGameMainMenu::EnsureDefaultProfile()
{
    // Without a profile menu the player cannot name a profile: a default
    // one keeps the game from running without any.
    std::wstring name = Text("default_player_name");
    if (name.empty())
        name = L"Player";
    // The default profile may already exist. It is then not created again, only selected.
    if (!Profiles()->IsProfileExist(name))
        Profiles()->CreateNew(name);
    Profiles()->Select(name, true);
}

void cGameMainMenu::OnAccept(cGameObject*)
{
    std::string value;
    if (cGameMessageBox::m_pEdit != nullptr)
        cGameMessageBox::m_pEdit->GetValue(value);
    const std::wstring name = converter::to_wide(value);
    // Select runs only if CreateNew succeeded, so a refused name never switches the active
    // profile.
    if (Profiles()->CreateNew(name) && Profiles()->Select(name, true)) {
        m_refusedName.clear();
        return;
    }
    // A refused name (empty or taken) asks again once this prompt has closed.
    m_refusedName = value;
    // Only a flag, since the box that called this is still open; Update shows the new prompt when
    // no box is left.
    m_bPromptAgain = true;
}

void cGameMainMenu::OnTryExit(cGameObject*)
{
    // Declining to quit leads back to the name check, so cancelling the prompt does not let the
    // player go on without a profile.
    cGameMessageBox::Show(Text("exit_title"), Text("quit_game"), MakeCallback(this, &cGameMainMenu::OnExit),
                          MakeCallback(this, &cGameMainMenu::OnValidateProfile));
}

// --- Rating, newsletter, more games ------------------------------------------------------

void cGameMainMenu::UpdateButtons(cGameObject*)
{
    // The unused argument lets this method serve as the "on_back" action of the profile menu too.
    if (m_pRatingButton != nullptr) {
        if (!m_bRatingsAllowed)
            m_pRatingButton->SetVisible(false);
        else
            m_pRatingButton->SetVisible(!RateAPI::instance()->IsRatedByCurrentProfile());
    }
    if (cGameObject* newsletter = children().FindChildRec("newsletter_zvq"))
        newsletter->SetVisible(!IsNewsletterWasSend());
}

void cGameMainMenu::OnRated(RateAPI::RateResult answer)
{
    if (m_pRatingButton == nullptr)
        return;
    // The button stays for another try after "no" or "later", and after any answer given without
    // an internet connection. With a connection, any other answer hides it.
    const bool notAgreed = answer == RateAPI::RESULT_NO || answer == RateAPI::RESULT_LATER;
    m_pRatingButton->SetVisible(m_bRatingsAllowed && (notAgreed || !IsInternetConnection()));
}

void cGameMainMenu::OnZVQNewsletterClosed(bool sent)
{
    if (!sent)
        return;
    Report(1000033);
    // The newsletter button goes away once the sending has been recorded.
    UpdateButtons(nullptr);
}

cGameObject* cGameMainMenu::GetMoreGamesMarker()
{
    // Scenes place the button either at the top or inside "main_menu_back", so both paths are
    // tried; null means the scene has no marker.
    if (cGameObject* marker = children().FindChildEx("more_games/mark"))
        return marker;
    return children().FindChildEx("main_menu_back/more_games/mark");
}

void cGameMainMenu::UpdateMoreGamesCountMarker(cGameObject* marker)
{
    const int count = GetMoreGamesCount();
    // A count of 0 hides the marker, though its number is still written.
    marker->SetVisible(count > 0);
    if (cGameObject* num = marker->children().FindChild("num")) {
        // An int needs at most 11 characters with its sign, so 32 are enough.
        char text[32];
        std::snprintf(text, sizeof text, "%i", count);
        num->properties().SetVariable("text", text);
    }
}

// --- Console ---------------------------------------------------------------------------------

void cGameMainMenu::OnConsoleCommand(cGameObject* edit)
{
    std::string utf8;
    edit->properties().GetVariable(cGameObject::getNameId("text"), utf8);
    const std::wstring t = converter::to_wide(utf8);
    // The input is compared whole and without its first character, so one extra character in front
    // does not matter. The empty case is kept apart because substr(1) throws on an empty string.
    const std::wstring t1 = t.empty() ? t : t.substr(1);
    if (t1 == m_consoleWord || t == m_consoleWord)
        Singletone<cCheatManager>::instance()->SetCheats(true, true, false);
    // Attempts are not logged: the log would give the word away.
    if (m_pConsole != nullptr)
        m_pConsole->SetVisible(false);
}

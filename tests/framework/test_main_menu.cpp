// The framework's main menu: what it finds in its scene, the first-run
// name prompt (and that it never leaves the game without a profile), the
// quit question, the welcome text, the rating button, the cheats and the
// console's code word.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app_settings.h"
#include "cheat_manager.h"
#include "game_edit.h"
#include "frame_timer.h"
#include "game_main_menu.h"
#include "game_variables.h"
#include "iphone_application.h"
#include "rate_api.h"
#include "stderr_capture.h"
#include "support_windows.h"
#include "windows_support.h"

namespace {

// text_parent occurs twice, one inside the other, and the profile texts hang below the inner one,
// so a menu that stopped at the first match would not have them as direct children.
const char kMenu[] =
    "<mainmenu><object name=\"back\">"
    "<object name=\"text_parent\"><object name=\"text_parent\">"
    "<object name=\"text_profile_welcome\"/><object name=\"text_profile_select\"/>"
    "</object></object>"
    "<object name=\"start\"/><object name=\"options\"/><object name=\"quit\"/><object name=\"high_score\"/>"
    "<object name=\"help\"/><object name=\"rating\"/><object name=\"cheats\"/><object name=\"jump\"/>"
    "<object name=\"newsletter_zvq\"/>"
    "<object name=\"more_games\"><object name=\"mark\"><object name=\"num\"/></object></object>"
    "</object></mainmenu>";

class MainMenuTest : public WindowsTest {
protected:
    void SetUp() override
    {
        AddScene("mainmenu", kMenu);
        AddScene("profile_menu", "<profile_menu><object name=\"window_users\"><object name=\"user_text_0\"/>"
                                 "<object name=\"ok\"/></object></profile_menu>");
        AddScene("options", "<options><object name=\"window_options\"/></options>");
        AddScene("mb_ok", kOkBoxScene);
        AddScene("mb_yn", kYesNoScene);
        AddScene("edit_box", kEditBoxScene);
        WindowsTest::SetUp();
        SetText("default_player_name", L"Player");
        // The menu joins these two around the active name and adds the space itself: "Hello," + "
        // " + "Anna" + "!". With no active name it reads "Hello, !".
        SetText("profile_welcome_0", L"Hello,");
        SetText("profile_welcome_1", L"!");
        CreateBoxes();
    }
    void TearDown() override
    {
        // These settings are shared and tests below change them; left set, they would reach the
        // next test.
        for (const char* key : {"SupportedFeatures", "internet", "console_code_word"})
            cAppSettings::Shared().Set(key, "");
        WindowsTest::TearDown();
    }
    // All five actions share one recorder, which writes the sender's name and not the action's, so
    // each of them appears as "raised:Main Menu". A test tells them apart by what it has just
    // triggered.
    cGameMainMenu* Build()
    {
        cGameMainMenu* menu = new cGameMainMenu("ignored", camera);
        for (const char* action : {"on_game", "on_options", "on_profile", "on_change_profile", "on_high_score"})
            menu->SetAction(action, MakeCallback(&raised, &CallRecorder::Call));
        Frame(0.f);
        return menu;
    }
    // Runs the menu until its first-run check has shown what it shows.
    cGameMainMenu* RunFirst()
    {
        cGameMainMenu* menu = Build();
        menu->Run();
        for (int i = 0; i < 5; ++i)
            Frame();
        return menu;
    }
    cGameObject* Find(cGameMainMenu* menu, const std::string& name) { return menu->children().FindChildRec(name); }
    static void Accept(const std::string& text)
    {
        cGameMessageBox::m_pEdit->SetValue(text);
        cGameMessageBox::m_pEdit->OnAccept(nullptr);
    }
    // Frames until the shared boxes are all down again.
    void Settle()
    {
        // Stops waiting after 10 frames if a box stays up. The extra frame runs in either case and
        // gives the menu another turn, so a prompt may be open again when this returns.
        for (int i = 0; i < 10 && cGameMessageBox::IsAnyShown(); ++i)
            Frame();
        Frame();
    }
    bool Terminated() const { return Singletone<ciPhoneApplication>::instance()->is_terminated(); }

    CallRecorder raised{"raised"};
};

TEST_F(MainMenuTest, FindsItsTextsBelowTheInnermostTextParent)
{
    cGameMainMenu* menu = Build();
    EXPECT_EQ("Main Menu", menu->GetName());
    ASSERT_NE(nullptr, menu->GetWelcomeText());
    EXPECT_EQ("text_parent", menu->GetWelcomeText()->GetParent()->GetName());
    EXPECT_EQ("true", Prop(menu->GetWelcomeText(), "replaceMissingCharacters"));
    EXPECT_TRUE(Find(menu, "text_profile_select")->HasAction("on_click"));
    EXPECT_FALSE(Find(menu, "cheats")->IsVisible());
    EXPECT_FALSE(Find(menu, "jump")->IsVisible()) << "no cheats when the menu was built";
    ASSERT_NE(nullptr, menu->GetConsole());
    EXPECT_FALSE(menu->GetConsole()->IsVisible());
    EXPECT_EQ("true", Prop(menu, "logo_end"));
}

TEST_F(MainMenuTest, TheFirstRunAsksForANameOnceTheMenuWorks)
{
    cGameMainMenu* menu = Build();
    // Set by hand, as no logo is built here; without it the menu has "true" from the start and
    // would ask within the five frames below.
    menu->properties().SetVariable("logo_end", "false");  // a logo still plays in front
    menu->Run();
    // Input stays locked from Run until the check is done, so no button can be used before it is
    // known whether a name is needed.
    EXPECT_FALSE(menu->IsEnabled());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(IsFormShowing(cGameMessageBox::m_pEdit)) << "not while the logo plays";
    menu->properties().SetVariable("logo_end", "true");
    Frame();
    EXPECT_TRUE(menu->IsEnabled());
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pEdit));
    EXPECT_EQ("Player", EditValue()) << "the localised default name";
    Accept("Anna");
    EXPECT_EQ(L"Anna", Manager()->GetActiveName());
    Frame();
    EXPECT_EQ("Hello, Anna!", Prop(menu->GetWelcomeText(), "text"));
    EXPECT_TRUE(Contains(TestJournal().Lines(), "raised:Main Menu"));

    // Later runs: the input is on at once and nobody is asked.
    Settle();
    // Anna is active by now, so the second run has nothing to validate and no reason to lock the
    // input.
    menu->Stop();
    menu->Run();
    EXPECT_TRUE(menu->IsEnabled());
    EXPECT_FALSE(menu->IsValidatePending());
}

TEST_F(MainMenuTest, ARefusedNameAsksAgainSoAProfileIsAlwaysActive)
{
    // CreateNew does not make the profile active, so the first run still asks for a name, and
    // "Taken" is refused because it exists.
    ASSERT_TRUE(Manager()->CreateNew(L"Taken"));
    RunFirst();
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pEdit));
    Accept("Taken");
    EXPECT_EQ(L"", Manager()->GetActiveName());
    Settle();
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pEdit)) << "asked again";
    EXPECT_EQ("Taken", EditValue()) << "starting from the refused name";
    Accept("Other");
    EXPECT_EQ(L"Other", Manager()->GetActiveName());
    Settle();
    EXPECT_FALSE(cGameMessageBox::IsAnyShown());
}

TEST_F(MainMenuTest, CancellingTheNameAsksWhetherToQuit)
{
    RunFirst();
    // The cancel itself opens the question, so no frame is needed between the two; the same goes
    // for the prompt that returns after a no.
    cGameMessageBox::m_pEdit->OnCancel(nullptr);
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pMB_YN));
    cGameMessageBox::m_pMB_YN->OnNo(nullptr);
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pEdit)) << "no: the name prompt again";
    cGameMessageBox::m_pEdit->OnCancel(nullptr);
    cGameMessageBox::m_pMB_YN->OnYes(nullptr);
    EXPECT_TRUE(Terminated());
}

TEST_F(MainMenuTest, QuitAsksFirst)
{
    // With an active profile the first run asks nothing, so the yes/no box seen later comes from
    // the quit button.
    ASSERT_TRUE(Manager()->CreateNew(L"Anna"));
    ASSERT_TRUE(Manager()->Select(L"Anna", true));
    cGameMainMenu* menu = RunFirst();
    Settle();
    Find(menu, "quit")->CallAction("on_click");
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pMB_YN));
    cGameMessageBox::m_pMB_YN->OnNo(nullptr);
    EXPECT_FALSE(Terminated());
    Settle();
    Find(menu, "quit")->CallAction("on_click");
    cGameMessageBox::m_pMB_YN->OnYes(nullptr);
    EXPECT_TRUE(Terminated());
}

// A game that quits through the menu in its first frame.
class QuittingGame : public cGameBaseApp {
public:
    bool IsGraphicsReady() override { return true; }
    // Update returns true even in the frame that quits, so it is OnExit and not the return value
    // that ends Run. If the loop went on, frames would pass 1 and the test would fail.
    bool Update(float) override
    {
        if (++frames == 1)
            menu->OnExit(nullptr);
        return true;
    }
    void Render() override { }
    void Save() override { TestJournal().Add("game:save"); }
    void GameDidBecomeActive() override { }
    void GameWillGoBackground() override { }
    cGameMainMenu* menu = nullptr;
    int frames = 0;
};

// A clock that needs no real time: each reading is 0.05 later than the one before, 10.05, then
// 10.10, and waiting returns at once.
class StillClock : public cFrameClock {
public:
    double Now() override { return now += 0.05; }
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override { }
    double now = 10.0;
};

TEST_F(MainMenuTest, QuittingSavesTheGameAndTheSettingsBeforeTheEnd)
{
    cGameVariables* settings = Singletone<cGameVariables>::instance();
    settings->m_properties.Set("short_name", "windows_quit");
    ASSERT_TRUE(settings->Initialize());
    // Removes a file left by an earlier run; otherwise the check at the end would pass without
    // anything being written.
    std::remove(settings->GetSettingsFile().c_str());
    QuittingGame game;
    game.menu = Build();
    StillClock clock;
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    app->SetClock(&clock);
    app->Run(&game);
    // The clock is a local of this test, so the application, a singleton that outlives it, must
    // let go of it first.
    app->SetClock(nullptr);
    EXPECT_EQ(1, game.frames);
    EXPECT_TRUE(Contains(TestJournal().Lines(), "game:save"));
    EXPECT_TRUE(Terminated());
    EXPECT_TRUE(std::ifstream(settings->GetSettingsFile()).good()) << "the settings were written";
}

TEST_F(MainMenuTest, TheWelcomeTextFollowsTheActiveProfile)
{
    ASSERT_TRUE(Manager()->CreateNew(L"Anna"));
    ASSERT_TRUE(Manager()->CreateNew(L"Bo"));
    ASSERT_TRUE(Manager()->Select(L"Anna", true));
    cGameMainMenu* menu = RunFirst();
    Settle();
    EXPECT_EQ("Hello, Anna!", Prop(menu->GetWelcomeText(), "text"));
    TestJournal().Clear();
    ASSERT_TRUE(Manager()->Select(L"Bo", false));
    Frame();
    EXPECT_EQ("Hello, Bo!", Prop(menu->GetWelcomeText(), "text"));
    EXPECT_TRUE(Contains(TestJournal().Lines(), "raised:Main Menu"));
    // Bo is the active profile, and deleting it does not make Anna active again: the name is empty
    // and the greeting keeps a gap, "Hello, !".
    ASSERT_TRUE(Manager()->Delete(L"Bo"));
    TestJournal().Clear();
    Frame();
    EXPECT_EQ("Hello, !", Prop(menu->GetWelcomeText(), "text"));
    EXPECT_FALSE(Contains(TestJournal().Lines(), "raised:Main Menu")) << "an empty name raises nothing";
}

TEST_F(MainMenuTest, TheRatingButtonAfterEachAnswer)
{
    // ratingsOff and online become settings, answer goes to OnRated, and visible is the button's
    // state afterwards. With ratings on, only a yes given online takes the button away; a yes
    // without a connection leaves it, as does a no or a later given online.
    const struct {
        const char* name;
        bool ratingsOff;
        bool online;
        RateAPI::RateResult answer;
        bool visible;
    } cases[] = {
        {"agreed offline", false, false, RateAPI::RESULT_YES, true},
        {"agreed online", false, true, RateAPI::RESULT_YES, false},
        {"declined online", false, true, RateAPI::RESULT_NO, true},
        {"later online", false, true, RateAPI::RESULT_LATER, true},
        {"ratings off", true, false, RateAPI::RESULT_NO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cAppSettings::Shared().Set("SupportedFeatures", c.ratingsOff ? "no_ratings" : "");
        cAppSettings::Shared().Set("internet", c.online ? "1" : "0");
        cGameMainMenu* menu = Build();
        cGameObject* rating = menu->GetRatingButton();
        ASSERT_NE(nullptr, rating);
        menu->UpdateButtons(nullptr);
        // Before an answer the button depends on the feature alone, not on the connection.
        EXPECT_EQ(!c.ratingsOff, rating->IsVisible());
        menu->OnRated(c.answer);
        EXPECT_EQ(c.visible, rating->IsVisible());
        cGameObject::Delete(menu);
    }
}

TEST_F(MainMenuTest, TheConsoleWordSwitchesCheatsOnAndAttemptsAreNotLogged)
{
    // The typed text must match as a whole, so one letter short fails, and a word in the settings
    // replaces the default instead of adding to it, as the last row shows.
    const struct {
        const char* word;  // the setting; "" the default
        const char* typed;
        bool cheats;
    } cases[] = {
        {"", "mirabelo", true},
        {"", "`mirabelo", true},  // the key that opened the console leads
        {"", "mirabel", false},
        {"open sesame", "open sesame", true},
        {"open sesame", "mirabelo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        cAppSettings::Shared().Set("console_code_word", c.word);
        // The cheat manager is a singleton, so after a match the next case would start with cheats
        // already on.
        Singletone<cCheatManager>::instance()->SetCheats(false, false, false);
        cGameMainMenu* menu = Build();
        cGameEdit* console = menu->GetConsole();
        console->SetVisible(true);
        console->properties().SetVariable("text", c.typed);
        StderrCapture capture;
        console->CallAction("on_enter");
        const std::string log = capture.Text();
        EXPECT_EQ(c.cheats, Singletone<cCheatManager>::instance()->IsCheatsEnabled());
        EXPECT_EQ(std::string::npos, log.find(c.typed));
        EXPECT_FALSE(console->IsVisible());
        cGameObject::Delete(menu);
    }
}

TEST_F(MainMenuTest, KeyF1ShowsAndHidesTheConsoleAndClearsIt)
{
    cGameMainMenu* menu = Build();
    menu->Run();
    cGameEdit* console = menu->GetConsole();
    // The first press shows the console and the second hides it. The text is set anew for each, so
    // both passes prove that it is cleared. A frame follows the press and another the release, so
    // the second press counts as a new one.
    for (bool shown : {true, false}) {
        console->properties().SetVariable("text", "abc");
        Down(input_const::KEY_F1);
        Frame();
        Up(input_const::KEY_F1);
        Frame();
        EXPECT_EQ(shown, console->IsVisible());
        EXPECT_EQ("", Prop(console, "text"));
    }
}

TEST_F(MainMenuTest, CheatsSwitchedOnLaterShowJumpWithoutSaveSlots)
{
    cGameMainMenu* menu = Build();
    // Calls the action straight on the button, with no tap needed. Cheats come on after the menu
    // was built, so jump has to be shown at that moment, without a rebuild.
    Find(menu, "cheats")->CallAction("on_click");
    EXPECT_TRUE(Singletone<cCheatManager>::instance()->IsCheatsEnabled());
    EXPECT_TRUE(Find(menu, "jump")->IsVisible());
    EXPECT_FALSE(Find(menu, "jump")->HasAction("on_click"));
}

TEST_F(MainMenuTest, ButtonsRaiseTheirActions)
{
    cGameMainMenu* menu = Build();
    menu->Run();
    Settle();
    TestJournal().Clear();
    Find(menu, "high_score")->CallAction("on_click");
    Find(menu, "options")->CallAction("on_click");
    EXPECT_EQ((std::vector<std::string>{"raised:Main Menu", "raised:Main Menu"}), TestJournal().Lines());
    cGameObject* options = camera->children().FindChild("Options Menu");
    ASSERT_NE(nullptr, options) << "the options window, built with the menu, hangs beside it";
    EXPECT_TRUE(options->IsVisible());

    // Start locks the input until "game_start" has played, then raises "on_game".
    TestJournal().Clear();
    Find(menu, "start")->CallAction("on_click");
    EXPECT_FALSE(menu->IsEnabled());
    // The scene has nothing of its own that plays "game_start", so a single frame is enough to end
    // the wait.
    Frame();
    EXPECT_TRUE(menu->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"raised:Main Menu"}), TestJournal().Lines());
}

}  // namespace

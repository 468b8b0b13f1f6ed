// The framework's windows over the shipped scenes: the shared boxes, the
// main menu with its first-run name prompt, the profile menu and the
// rating window find what they bind, and the prompt draws on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app_settings.h"
#include "converter.h"
#include "game_loading_screen_base.h"
#include "game_main_menu.h"
#include "game_options.h"
#include "game_variables.h"
#include "game_message_box.h"
#include "game_profile_menu.h"
#include "input.h"
#include "profile_manager.h"
#include "rate_menu.h"
#include "scratch_dir.h"
#include "support_game_bundle.h"
#include "windows_support.h"

namespace {

// The smallest profile the manager can be given: Save and Load are empty, so whatever a case sees
// of a profile comes from cProfileBase and the manager alone.
class PlainProfile : public cProfileBase {
public:
    void Save(cStream*) override { }
    void Load(cStream*, int) override { }
};
cProfileBase* MakeProfile() { return new PlainProfile(); }

class GameWindowsTest : public GameBundleTest {
protected:
    // The order matters: the engine directory is pointed at the scratch folder before the profiles
    // directory is reset and the manager initialized, so that the manager starts out from the
    // fixture's own folder. The message boxes come last, and a frame of zero length then updates
    // them without any time passing.
    void SetUp() override
    {
        GameBundleTest::SetUp();
        cAppSettings::Shared().Set("skip_fixed_waits", "1");
        Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", profiles.path());
        cProfileManager::ResetProfilesDir();
        Singletone<cProfileManager>::instance()->Initialize(&MakeProfile, nullptr, 5, 0);
        cGameMessageBox::Create();
        Frame(0.f);
    }
    // The profiles directory is static state that outlives the fixture, so it is reset here, while
    // the scratch folder still exists; that folder goes with the fixture object, after TearDown.
    void TearDown() override
    {
        GameBundleTest::TearDown();
        cProfileManager::ResetProfilesDir();
    }
    // Input goes first so that the scene's objects see this frame's input state, not the last
    // one's.
    void Frame(float dt)
    {
        Singletone<cInput>::instance()->Update(dt);
        m_scene->Update(dt);
    }
    ScratchDir profiles{"game_windows"};
};

TEST_F(GameWindowsTest, TheSharedBoxesFindTheirObjects)
{
    // These two are asserted because a null box would crash the lookups below.
    ASSERT_NE(nullptr, cGameMessageBox::m_pMB_OK);
    ASSERT_NE(nullptr, cGameMessageBox::m_pEdit);
    EXPECT_NE(nullptr, cGameMessageBox::m_pMB_OK->children().FindChildRec("ok"));
    EXPECT_NE(nullptr, cGameMessageBox::m_pMB_YN->children().FindChildEx("window_profile_small/yes"));
    EXPECT_NE(nullptr, cGameMessageBox::m_pEdit->GetEditObject());
    EXPECT_NE(nullptr, cGameMessageBox::m_pEdit->children().FindChildRec("cancel"));
}

TEST_F(GameWindowsTest, TheMainMenuAsksTheFirstPlayerForANameOnTheScreen)
{
    cGameMainMenu* menu = new cGameMainMenu("menu", m_scene->GetCamera());
    EXPECT_NE(nullptr, menu->GetWelcomeText());
    EXPECT_NE(nullptr, menu->GetRatingButton());
    EXPECT_NE(nullptr, menu->children().FindChildRec("start"));
    Frame(0.f);
    EXPECT_NE(nullptr, m_scene->GetCamera()->children().FindChild("Profile Menu"));
    menu->Run();
    // Waits at most 120 frames, which is 4 seconds of scene time, and stops at the first frame
    // that shows the prompt.
    for (int i = 0; i < 120 && !IsFormShowing(cGameMessageBox::m_pEdit); ++i)
        Frame(1.f / 30.f);
    ASSERT_TRUE(IsFormShowing(cGameMessageBox::m_pEdit)) << "the name prompt";
    // Two more seconds of scene time before the text is read and the picture is taken.
    for (int i = 0; i < 60; ++i)
        Frame(1.f / 30.f);
    std::string value;
    cGameMessageBox::m_pEdit->GetValue(value);
    EXPECT_FALSE(value.empty()) << "the default name";
    sViewImage frame;
    Draw(frame, "game_windows_name_prompt.png");

    // Calls the accept handler directly in place of a press. The text read above must become the
    // active profile's name, widened because the manager's name is compared as a wide string.
    cGameMessageBox::m_pEdit->OnAccept(nullptr);
    EXPECT_EQ(converter::to_wide(value), Singletone<cProfileManager>::instance()->GetActiveName());
}

TEST_F(GameWindowsTest, TheRatingWindowHasItsButtons)
{
    RateMenu* menu = new RateMenu(cCallback<RateAPI::RateResult>());
    EXPECT_NE(nullptr, menu->children().FindChildRec("no"));
    // Either button name will do, but one of them has to be there.
    EXPECT_TRUE(menu->children().FindChildRec("rate_now") != nullptr ||
                menu->children().FindChildRec("rate") != nullptr);
    menu->Run();
    // Dismissed straight after Run, before any frame has passed. The pointer is not used again
    // during the two seconds of frames that follow.
    menu->OnLatter(nullptr);
    for (int i = 0; i < 60; ++i)
        Frame(1.f / 30.f);
}

TEST_F(GameWindowsTest, TheOptionsSlidersStepTheVolumes)
{
    // Set before the window is built, so that the slider starts from a known value: 0.5 shows as
    // 50. One press of plus adds ten, giving 60 on the slider and 0.6 in the variable.
    Singletone<cGameVariables>::instance()->m_properties.Set("sound_volume", "0.5");
    cGameOptions* options = new cGameOptions("options", m_scene->GetCamera());
    Frame(0.f);
    options->Run();
    cGameObject* sound = options->children().FindChildEx("window_options/sound");
    ASSERT_NE(nullptr, sound);
    std::string cur;
    sound->properties().GetVariable("cur", cur);
    EXPECT_EQ("50", cur);
    options->children().FindChildEx("window_options/sound/plus")->CallAction("on_click");
    sound->properties().GetVariable("cur", cur);
    EXPECT_EQ("60", cur);
    EXPECT_NEAR(0.6, std::atof(Singletone<cGameVariables>::instance()->GetVariable("sound_volume").c_str()), 1e-4);
    // The state is checked with no frame in between, so the click itself has to start the closing.
    options->children().FindChildEx("window_options/close")->CallAction("on_click");
    EXPECT_EQ(FORM_STATE_DISAPPEAR, options->GetState());
}

class OneStepLoading : public cGameLoadingScreenBase {
public:
    OneStepLoading() : cGameLoadingScreenBase(false, true) { }
    // The whole load in one call: progress jumps to 1 and the loaded flag is set at once.
    bool OnLoading() override
    {
        m_fLoaded = 1.f;
        m_bLoaded = true;
        return true;
    }
    void OnComplete() override { }
};

TEST_F(GameWindowsTest, TheLoadingScreenPlaysItsProgressToTheEnd)
{
    OneStepLoading* screen = new OneStepLoading();
    bool gone = false;
    // Lives on the test's stack and is reached through a raw pointer in the callback, as is the
    // flag it sets.
    struct Gone {
        bool* flag;
        void On(cGameObject*) { *flag = true; }
    } watcher{&gone};
    screen->SetAction("on_delete", MakeCallback(&watcher, &Gone::On));
    screen->RunThread();
    // The loader thread takes its own time (it builds the message boxes
    // first): until it is done the frames show no progress.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The order of the tests matters: once gone is set the screen is deleted, and the short
    // circuit keeps IsCompleted from being called on it. The deadline is real time, because the
    // loader does not run on the scene's clock.
    while (!gone && !screen->IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        Frame(1.f / 30.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(!gone && screen->IsCompleted()) << "the loader did not finish";
    // From then on the display plays to its end at a frame's time a frame.
    const float total = screen->GetTotal();
    // At most 600 frames, or 20 seconds of scene time. The total was copied beforehand because the
    // screen no longer exists once gone is set.
    for (int i = 0; i < 600 && !gone; ++i)
        Frame(1.f / 30.f);
    EXPECT_TRUE(gone);
    EXPECT_GT(total, 0.f) << "the scene's \"loading\" motion gives the display its length";
}

}  // namespace

// The windows around a level: the level statistics, the continue box, the
// pause window with its options form, and how the form flow makes and binds
// the last two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud_api.h"
#include "continue_match3_form.h"
#include "game_manager.h"
#include "game_message_box.h"
#include "game_scene.h"
#include "game_seams.h"
#include "in_game_options.h"
#include "input.h"
#include "match3_stats_form.h"
#include "profile.h"
#include "screen_seams.h"
#include "support_level_screens.h"
#include "text_manager.h"

namespace {

// Collects the answers in the order they arrive, so comparing the whole vector checks which action
// fired, how often and in what order. Forms are bound to it by address, so it has to outlive them.
struct sRaised {
    std::vector<std::string> names;
    // The sender is part of the record: an answer that passes an object along gives a different
    // string and fails the comparison with "yes".
    void Yes(cGameObject* sender) { names.push_back(sender == nullptr ? "yes" : "yes from an object"); }
    void No(cGameObject*) { names.push_back("no"); }
    void Ok(cGameObject*) { names.push_back("ok"); }
    void Replay(cGameObject*) { names.push_back("replay"); }
    void MainMenu(cGameObject*) { names.push_back("main menu"); }
};

// Keys take two steps: Press hands the event to the input, and Drain runs one input update so that
// a form can see it in DoProcessInput. Presses made before the same Drain fall into one frame.
class LevelWindowsTest : public LevelScreensTest {
protected:
    static void Press(input_const::enKeyCode key)
    {
        cInput* input = Singletone<cInput>::instance();
        input->HandleInputEvent(sInputEvent(KEY_DOWN, key));
    }
    // Zero time passes, so the input moves on a frame without advancing the scene or its forms.
    static void Drain() { Singletone<cInput>::instance()->Update(0.f); }
};

// ---------------------------------------------------------------------------
// Level statistics

TEST_F(LevelWindowsTest, TheStatisticsShowTheLevelRecord)
{
    Profile& p = ActivateProfile();
    // A reference into the active profile. The form gets only a name and a parent, so what is
    // written here is what it has to find by itself.
    Match3Level& level = p.GetLevel();
    level.m_score = 4321;
    level.m_longestCombo = 6;
    level.m_chipsDestroyed = 180;
    level.m_bonusesCollected = 4;
    level.m_totemsActivated = 2;
    // Whole minutes and two-digit seconds, with the fraction dropped: 125.9 s is 2 minutes and 5.9
    // s, shown as "2:05", and 59.99 does not round up to a minute. There is no hours part, so 3600
    // gives "60:00", and a negative time shows as zero.
    const struct {
        float seconds;
        const char* shown;
    } times[] = {{125.9f, "2:05"}, {0.f, "0:00"}, {59.99f, "0:59"}, {3600.f, "60:00"}, {-3.f, "0:00"}};
    for (const auto& t : times) {
        level.m_elapsedTime = t.seconds;
        cMatch3StatsForm* form = new cMatch3StatsForm("level_stats", Camera());
        form->Run();
        EXPECT_EQ(Text(form, "res_time"), t.shown) << t.seconds;
        EXPECT_EQ(Text(form, "res_score"), "4321");
        EXPECT_EQ(Text(form, "res_gold"), "100");
        EXPECT_EQ(Text(form, "res_combo"), "6");
        EXPECT_EQ(Text(form, "res_chip"), "180");
        EXPECT_EQ(Text(form, "res_bonus"), "4");
        EXPECT_EQ(Text(form, "res_totem"), "2");
        EXPECT_FLOAT_EQ(form->geometry().GetLocalMatrix()(3, 2), -1010.f);
        cGameObject::Delete(form);
    }
    EXPECT_EQ(level.m_score, 4321);  // read, never written
}

TEST_F(LevelWindowsTest, TheStatisticsButtonsCloseTheWindowAndReport)
{
    ActivateProfile();
    sRaised raised;
    for (const char* button : {"ok", "replay"}) {
        cMatch3StatsForm* form = new cMatch3StatsForm("level_stats", Camera());
        form->SetAction("on_ok", MakeCallback(&raised, &sRaised::Ok));
        form->SetAction("on_replay", MakeCallback(&raised, &sRaised::Replay));
        form->Run();
        Step(8);
        // Clicking the child goes through the window's own wiring, from the button to the form's
        // handler to the bound action, instead of calling the handler directly.
        form->children().FindChildRec(button)->CallAction("on_click");
        EXPECT_EQ(form->GetState(), FORM_STATE_DISAPPEAR) << button;
        cGameObject::Delete(form);
    }
    // The recorder is not cleared between the two windows, so this also shows that neither button
    // raised the other's action.
    EXPECT_EQ(raised.names, (std::vector<std::string>{"ok", "replay"}));
}

// ---------------------------------------------------------------------------
// The continue box

TEST_F(LevelWindowsTest, TheContinueBoxAnswersOnlyWhileItIsShowing)
{
    Singletone<cTextManager>::instance()->add_text("default", "default", "continue_match3_text",
                                                   L"Continue the level you left?");
    ContinueMatch3Form* box = new ContinueMatch3Form();
    Singletone<cGameScene>::instance()->SetParent(box, Camera());
    Step(1);
    EXPECT_EQ(Text(box, "text_window"), "Continue the level you left?");
    sRaised raised;
    // Bound after construction: the box calls what is bound when it answers.
    box->SetAction("on_yes", MakeCallback(&raised, &sRaised::Yes));
    box->SetAction("on_no", MakeCallback(&raised, &sRaised::No));

    box->OnYes(nullptr);  // idle: no answer
    EXPECT_TRUE(raised.names.empty());
    box->Run();
    box->OnYes(nullptr);
    box->OnNo(nullptr);  // closing already
    EXPECT_EQ(raised.names, std::vector<std::string>{"yes"});
    EXPECT_EQ(box->GetState(), FORM_STATE_DISAPPEAR);

    // The keys: the confirm button is yes, Escape no; both in one frame, yes.
    const struct {
        // The last case presses Escape first, so yes wins by precedence and not by order of
        // arrival.
        std::vector<input_const::enKeyCode> keys;
        const char* answer;
    } keys[] = {{{input_const::KEY_CONFIRM}, "yes"},
                {{input_const::KEY_ESCAPE}, "no"},
                {{input_const::KEY_ESCAPE, input_const::KEY_CONFIRM}, "yes"}};
    for (const auto& k : keys) {
        raised.names.clear();
        // The previous answer left the box closing, and a box that is not showing drops answers,
        // so each round has to open it again.
        box->Run();
        for (input_const::enKeyCode key : k.keys)
            Press(key);
        Drain();
        EXPECT_TRUE(box->DoProcessInput());
        EXPECT_EQ(raised.names, std::vector<std::string>{k.answer});
        // No KEY_UP is sent, so the key counts as held from here on. Neither a held key nor a
        // closing box may be reported as handled input.
        Drain();
        EXPECT_FALSE(box->DoProcessInput());
    }
    // With nothing bound to "on_no", no still closes the box.
    box->SetAction("on_no", cCallback<cGameObject*>());
    box->Run();
    box->OnNo(nullptr);
    EXPECT_EQ(box->GetState(), FORM_STATE_DISAPPEAR);
    cGameObject::Delete(box);
}

// ---------------------------------------------------------------------------
// The pause window

TEST_F(LevelWindowsTest, ThePauseWindowsButtonsCloseItAndReport)
{
    sRaised raised;
    const struct {
        const char* button;
        // What the click must report; an empty list means that the button closes the window
        // without raising either bound action.
        std::vector<std::string> raised;
    } cases[] = {{"to_main_menu", {"main menu"}}, {"close", {}}, {"replay", {"replay"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        raised.names.clear();
        InGameOptions* pause = new InGameOptions("in_game_options");
        Singletone<cGameScene>::instance()->SetParent(pause, Camera());
        pause->SetAction("on_mainmenu", MakeCallback(&raised, &sRaised::MainMenu));
        pause->SetAction("on_replay", MakeCallback(&raised, &sRaised::Replay));
        EXPECT_FALSE(pause->IsHold());
        pause->Run();
        Step(2);
        EXPECT_TRUE(pause->IsHold());
        pause->children().FindChildEx(std::string("window_options/") + c.button)->CallAction("on_click");
        // Checked before another frame runs: the action is raised within the click, while the hold
        // is released only once the window has gone.
        EXPECT_EQ(raised.names, c.raised);
        Step(2);
        EXPECT_FALSE(pause->IsHold());
        cGameObject::Delete(pause);
    }
}

TEST_F(LevelWindowsTest, TheOptionsFormOpensFromThePauseWindowAndGoesWhenClosed)
{
    // One pause window serves both passes, so the second pass also covers reopening it after an
    // options form has come and gone.
    InGameOptions* pause = new InGameOptions("in_game_options");
    Singletone<cGameScene>::instance()->SetParent(pause, Camera());
    pause->Run();
    Step(2);
    // Looked up once and clicked in both passes, which relies on the window keeping its children
    // while it is closed.
    cGameObject* optionsButton = pause->children().FindChildEx("window_options/options");
    for (bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "cloud sync on" : "cloud sync off");
        // Set before the click, because the click makes the options form and its cloud box has to
        // reflect this setting.
        Singletone<iCloudAPI>::instance()->SetCloudEnable(cloud);
        pause->Run();
        Step(2);
        optionsButton->CallAction("on_click");
        // The pause window goes, the options form comes: still held.
        EXPECT_EQ(pause->GetState(), FORM_STATE_DISAPPEAR);
        cGameOptions* options = pause->GetOptionsSlot().m_pForm;
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->GetState(), FORM_STATE_APPEAR);
        // The hold spans both windows. It must not drop during the handover, or the level would
        // run on between them, so it is checked here, again once the pause window is invisible,
        // and finally after the options form is gone.
        EXPECT_TRUE(pause->IsHold());
        Step(4);
        EXPECT_FALSE(pause->IsVisible());
        // The options form hangs beside the pause window under the same camera, not inside the
        // window that has just become invisible.
        EXPECT_EQ(options->GetParent(), Camera());
        EXPECT_TRUE(pause->IsHold());
        cGameObject* box = options->children().FindChildRec("icloud");
        EXPECT_EQ(box->IsVisible(), cloud);
        EXPECT_EQ(options->children().FindChildRec("text_icloud")->IsVisible(), cloud);
        EXPECT_FALSE(options->children().FindChildRec("reset")->IsVisible());
        std::string checked;
        box->properties().GetVariable("checked", checked);
        EXPECT_EQ(checked, cloud ? "true" : "false");
        // Runs only where the cloud is unsupported; elsewhere the click on the box is not
        // exercised.
        if (cloud && !iCloudAPI::IsCloudSupported()) {
            // Without a cloud on this machine the box says so and keeps its state.
            cGameMessageBox::Create();
            box->CallAction("on_click");
            box->properties().GetVariable("checked", checked);
            EXPECT_EQ(checked, "true");
            EXPECT_EQ(cGameMessageBox::m_pMB_OK->GetState(), FORM_STATE_APPEAR);
            cGameMessageBox::Close();
        }
        // Closed, the options form deletes itself; the pause window stays shut.
        cGameObject::cLifeGuard alive(options);
        // After the next frames both options and box point to deleted objects, so only the guard
        // and the slot may be asked.
        options->Stop();
        Step(4);
        EXPECT_FALSE(alive);
        EXPECT_EQ(pause->GetOptionsSlot().m_pForm, nullptr);
        EXPECT_FALSE(pause->IsHold());
        EXPECT_FALSE(pause->IsVisible());
    }
    cGameObject::Delete(pause);
}

// ---------------------------------------------------------------------------
// The form flow's shared windows

TEST_F(LevelWindowsTest, TheFlowMakesBothWindowsWholeUnderItsRoot)
{
    ActivateProfile();
    InstallScreenSeams();
    GameManager* flow = Singletone<GameManager>::instance();
    flow->LoadResources();
    // The flow hands out windows it keeps itself, so unlike the windows made in the tests above
    // they are not deleted here.
    cGameForm* pause = flow->GetInGameOptions();
    cGameForm* box = flow->GetContinueBox();
    // The getters return the base form, so the cast checks the concrete type; it also fails on a
    // null pointer, before anything below uses it.
    ASSERT_NE(dynamic_cast<InGameOptions*>(pause), nullptr);
    ASSERT_NE(dynamic_cast<ContinueMatch3Form*>(box), nullptr);
    // Bound before the game thread sees them; attached under the root.
    for (const char* action : {"on_mainmenu", "on_replay"})
        EXPECT_TRUE(pause->HasAction(action)) << action;
    for (const char* action : {"on_yes", "on_no"})
        EXPECT_TRUE(box->HasAction(action)) << action;
    // Still without a parent although the actions are already bound: attaching waits for the next
    // frame, so no frame can show a window whose buttons do nothing.
    EXPECT_EQ(pause->GetParent(), nullptr);
    Step(1);
    EXPECT_EQ(pause->GetParent(), flow->GetRoot());
    EXPECT_EQ(box->GetParent(), flow->GetRoot());
    // The board's "on_menu" runs the pause window.
    flow->OnRunInGameOptions(nullptr);
    // Only the requested window starts; the continue box stays idle although it is attached under
    // the same root.
    EXPECT_EQ(pause->GetState(), FORM_STATE_APPEAR);
    EXPECT_EQ(box->GetState(), FORM_STATE_IDLE);
}

}  // namespace

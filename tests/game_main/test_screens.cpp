// The fading form and the preloader: the fade's alpha over time, the
// working state that waits for Stop, the preloader's tips in turn and its
// progress ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fade_form.h"
#include "game_core_hooks.h"
#include "game_scene.h"
#include "input.h"
#include "game_text.h"
#include "object_text.h"
#include "preloader_form_old.h"
#include "profile.h"
#include "support_game_main.h"
#include "text_manager.h"

namespace {

class ScreensTest : public GameMainTest {
protected:
    // Serves as the parent of every form these tests make.
    cGameObject* Camera() { return Singletone<cGameScene>::instance()->GetCamera(); }
};

// One row of a fade table. The rows drive the same form one after another, so each expected alpha
// depends on the time all earlier rows have used up.
struct sFadeStep {
    float dt;
    enGameFormState state;  // after the update
    float alpha;
};

TEST_F(ScreensTest, AFadingFormFadesInWorksUntilStoppedAndFadesOut)
{
    cFadeForm* form = new cFadeForm("fade", Camera());
    // With 0.5 s the steps below (0.25, 0.125, 0.375) are exact binary fractions, so the timer
    // lands on exactly 0 and the boundary rows test that case, not a rounding error.
    form->m_fadeTime = 0.5f;
    EXPECT_FLOAT_EQ(form->GetAlpha(), 1.f);  // untouched until it runs
    form->Run();
    EXPECT_EQ(form->GetState(), FORM_STATE_APPEAR);
    EXPECT_FLOAT_EQ(form->GetAlpha(), 0.f);
    const sFadeStep appear[] = {
        {0.25f, FORM_STATE_APPEAR, 0.5f},
        {0.25f, FORM_STATE_APPEAR, 1.f},   // the timer reached 0: not yet over
        {0.01f, FORM_STATE_WORKING, 1.f},  // below 0: the appear phase ends
        {10.f, FORM_STATE_WORKING, 1.f},   // working waits for Stop
    };
    for (const sFadeStep& s : appear) {
        form->Update(s.dt);
        EXPECT_EQ(form->GetState(), s.state);
        EXPECT_FLOAT_EQ(form->GetAlpha(), s.alpha);
    }
    // Selecting the current state again changes nothing.
    form->SelectState(FORM_STATE_WORKING);
    EXPECT_FLOAT_EQ(form->GetAlpha(), 1.f);

    form->Stop();
    // The alpha now follows the time left: after 0.125 of 0.5 s it is 0.75, and 0.375 s more
    // brings it to 0. As in the appear phase, reaching 0 is not enough; the next step ends it.
    // STOPPED lasts for one update, then the form is IDLE.
    const sFadeStep disappear[] = {
        {0.125f, FORM_STATE_DISAPPEAR, 0.75f},
        {0.375f, FORM_STATE_DISAPPEAR, 0.f},
        {0.01f, FORM_STATE_STOPPED, 0.f},
        {0.01f, FORM_STATE_IDLE, 0.f},
    };
    for (const sFadeStep& s : disappear) {
        form->Update(s.dt);
        EXPECT_EQ(form->GetState(), s.state);
        EXPECT_FLOAT_EQ(form->GetAlpha(), s.alpha);
    }
    cGameObject::Delete(form);
}

TEST_F(ScreensTest, SkipFadeShowsTheFormAtOnceAndStoppingMidFadeStartsFromOpaque)
{
    cFadeForm* form = new cFadeForm("fade", Camera());
    // Set before Run, which picks the starting alpha: 1 here, against 0 in the test above.
    form->properties().SetVariable("skip_fade", "true");
    form->Run();
    EXPECT_FLOAT_EQ(form->GetAlpha(), 1.f);
    form->Update(0.f);
    EXPECT_EQ(form->GetState(), FORM_STATE_APPEAR);  // a zero step does not end it
    // The smallest step ends the phase, so under skip_fade the timer had no time left to count.
    form->Update(0.001f);
    EXPECT_EQ(form->GetState(), FORM_STATE_WORKING);
    cGameObject::Delete(form);

    // This form keeps its default fade time. After 0.1 s it is still mostly transparent, yet Stop
    // jumps to alpha 1; the 0.5 expected 0.25 s later holds for a default of 0.5 s.
    cFadeForm* other = new cFadeForm("fade", Camera());
    other->Run();
    other->Update(0.1f);
    other->Stop();  // the disappear phase always fades, from opaque
    EXPECT_FLOAT_EQ(other->GetAlpha(), 1.f);
    other->Update(0.25f);
    EXPECT_FLOAT_EQ(other->GetAlpha(), 0.5f);
    cGameObject::Delete(other);
}

TEST_F(ScreensTest, ThePreloaderShowsTheTipsInTurnAndKeepsItsProgressRange)
{
    cTextManager* texts = Singletone<cTextManager>::instance();
    for (int n = 1; n <= 3; ++n)
        texts->add_text("default", "default", "loading_hint_text_" + std::to_string(n), L"tip " + std::to_wstring(n));
    texts->add_text("default", "default", "loading_hint_text_5", L"after a gap: never counted");
    Profile& p = ActivateProfile();
    PreloaderFormOld* preloader = new PreloaderFormOld("preloader", Camera());
    // Counting goes up from 1 and ends at the first missing number: 4 is absent, so the result is
    // 3 although tip 5 exists.
    EXPECT_EQ(preloader->GetHintCount(), 3);
    // The label must be in place before Run, which writes the tip into the child of this name.
    cGameObject* hint = new cGameText("loading_hint_text", preloader);

    std::vector<std::wstring> shown;
    std::vector<std::string> stored;
    // Four runs over three tips, so the last one shows the wrap to the first.
    for (int i = 0; i < 4; ++i) {
        preloader->Run();
        shown.push_back(GetObjectText(hint));
        stored.push_back(p.GetVariable("global.preloaderHintId"));
        preloader->Stop();
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"tip 1", L"tip 2", L"tip 3", L"tip 1"}));
    // The profile keeps the zero-based index of the next tip, not of the one shown: tip 1 stores
    // 1, tip 3 wraps to 0, and the fourth run starts over with tip 1.
    EXPECT_EQ(stored, (std::vector<std::string>{"1", "2", "0", "1"}));
    cGameObject::Delete(preloader);

    // Without any tip the label is emptied and the turn stays at 0.
    for (int n = 1; n <= 3; ++n)
        texts->add_text("default", "default", "loading_hint_text_" + std::to_string(n), L"");
    preloader = new PreloaderFormOld("preloader", Camera());
    hint = new cGameText("loading_hint_text", preloader);
    // Gives the label something to lose, so the empty text after Run proves that it was cleared.
    SetObjectText(hint, L"old");
    // An empty text counts as a missing tip, so counting ends at number 1.
    EXPECT_EQ(preloader->GetHintCount(), 0);
    preloader->Run();
    EXPECT_EQ(GetObjectText(hint), L"");
    // The profile still held "1" from the fourth run above, so this shows that Run writes the 0
    // even without tips.
    EXPECT_EQ(p.GetVariable("global.preloaderHintId"), "0");
    preloader->Stop();

    preloader->properties().SetVariable("progress", "0.5");
    EXPECT_FLOAT_EQ(preloader->GetProgress(), 0.5f);
    preloader->properties().SetVariable("progress_end", "0.5");  // not above the end: same range, new end
    EXPECT_FLOAT_EQ(preloader->GetRangeStart(), 0.f);
    EXPECT_FLOAT_EQ(preloader->GetRangeEnd(), 0.5f);
    // 0.8 lies above the current end of 0.5, so that end becomes the new start and the progress
    // begins again at 0.
    preloader->properties().SetVariable("progress_end", "0.8");  // a new range after the old one
    EXPECT_FLOAT_EQ(preloader->GetRangeStart(), 0.5f);
    EXPECT_FLOAT_EQ(preloader->GetRangeEnd(), 0.8f);
    EXPECT_FLOAT_EQ(preloader->GetProgress(), 0.f);
    preloader->Stop();
    EXPECT_FLOAT_EQ(preloader->GetRangeStart(), 0.f);
    EXPECT_FLOAT_EQ(preloader->GetRangeEnd(), 1.f);
    cGameObject::Delete(preloader);
}

TEST_F(ScreensTest, TapsOnThePreloaderCountTowardItsTrophy)
{
    Profile& p = ActivateProfile();
    std::vector<int> checked;
    struct sHook {
        // A local class cannot have static data members, so the pointer lives in a static inside
        // this function. Check has no other way to reach the test's vector, being a plain function
        // without captures.
        static std::vector<int>*& Target()
        {
            static std::vector<int>* target = nullptr;
            return target;
        }
        static void Check(const std::string& id, int value)
        {
            if (id == "progress_bar_click_count")
                Target()->push_back(value);
        }
    };
    sHook::Target() = &checked;
    GetGameCoreHooks().check_win_trophy_greater = &sHook::Check;
    PreloaderFormOld* preloader = new PreloaderFormOld("preloader", Camera());
    cInput* input = Singletone<cInput>::instance();
    for (int tap = 0; tap < 2; ++tap) {
        // Each event is followed by an input update, so the preloader sees the press and the
        // release in separate passes. Only the press counts: two taps give two checks, not four.
        input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0));
        input->Update(0.f);
        EXPECT_FALSE(preloader->DoProcessInput());  // never consumed
        input->HandleInputEvent(sInputEvent(MOUSE_UP, 0));
        input->Update(0.f);
        EXPECT_FALSE(preloader->DoProcessInput());  // no touch went down
    }
    // The hook gets the running total on each tap, and the profile holds the same number at the
    // end.
    EXPECT_EQ(checked, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.GetVariable("global.progressBarClickCount"), "2");
    cGameObject::Delete(preloader);
}

}  // namespace

// Cheat mode: the switch and its message, the gesture object, slides and
// two-finger slides with the bounding-box toggle, and the gate of the keys
// only developers may use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_settings.h"
#include "cheat_manager.h"
#include "data_store.h"
#include "framework_hooks.h"
#include "input.h"
#include "support_services.h"

namespace {

// Plays gestures through the shared input object and the scene, and journals which actions of the
// gesture object fire, in order.
class CheatTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        input = cInput::instance();
        cheats = cCheatManager::instance();
    }
    // One frame: the events, then the input state, the cursor and the scene.
    void Frame(const std::vector<sInputEvent>& events, const cVector3d& cursor)
    {
        // The events and the cursor ray are both in place before the scene updates, so whatever
        // that update runs sees the touches and the cursor of the same frame.
        for (const sInputEvent& e : events)
            input->HandleInputEvent(e);
        input->Update(0.f);
        scene->SetCursorRay(cRay(cursor, cVector3d(0.f, 0.f, 1.f)));
        scene->Update(0.016f);
    }
    // Binds the five actions of the gesture object to a journal of
    // "<action>" lines.
    void Watch(Lines& journal)
    {
        CheatManagerHelper* helper = cheats->GetHelper();
        // Watch() needs cheats switched on with gestures first. A failure here leaves only this
        // method, not the test that called it.
        ASSERT_NE(helper, nullptr);
        for (const char* action : {"on_multy_touch", "on_slide_left", "on_slide_right", "on_slide_up", "on_slide_down"}) {
            // The callback keeps the recorder's address, so each recorder is allocated on its own;
            // stored by value, they would move when the vector grows.
            recorders.emplace_back(new Recorder{action, &journal});
            helper->SetAction(action, MakeCallback(recorders.back().get(), &Recorder::OnAction));
        }
    }
    struct Recorder {
        std::string action;
        Lines* journal;
        void OnAction(cGameObject* object)
        {
            EXPECT_EQ(object->GetName(), "cheat_manager");
            journal->push_back(action);
        }
    };
    // These live as long as the fixture, but the journal they point to belongs to the test body,
    // so no action may fire after that body ends.
    std::vector<std::unique_ptr<Recorder>> recorders;
    cInput* input = nullptr;
    cCheatManager* cheats = nullptr;
};

TEST_F(CheatTest, SlidesAndTwoFingerSlidesFireTheirActions)
{
    cheats->SetCheats(true, false, true);
    scene->Update(0.f);  // the gesture object joins the scene
    ASSERT_NE(cheats->GetHelper(), nullptr);
    EXPECT_EQ(cheats->GetHelper()->GetParent(), scene->GetCamera());
    Lines fired;
    Watch(fired);

    // Slides are numbered 0 none, 1 left, 2 right, 3 up and 4 down. A move must be longer than 100
    // units, and sideways wins only when x outweighs y: {0, 0, 101} is long enough, has x and y
    // level at 0, and so counts as vertical and, with y not above 0, as down. The boxes column
    // carries over from row to row, so the order of the rows matters.
    const struct {
        const char* what;
        int fingers;
        cVector3d move;
        int slide;
        Lines actions;
        bool boxes;  // the bounding-box display afterwards
    } cases[] = {
        {"100 units are not a slide", 1, {100.f, 0.f, 0.f}, 0, {}, false},
        {"101 units right", 1, {101.f, 0.f, 0.f}, 2, {"on_slide_right"}, false},
        {"left", 1, {-150.f, 20.f, 0.f}, 1, {"on_slide_left"}, false},
        {"a diagonal counts as vertical", 1, {80.f, 80.f, 0.f}, 3, {"on_slide_up"}, false},
        {"down", 1, {10.f, -200.f, 0.f}, 4, {"on_slide_down"}, false},
        {"depth counts in the length", 1, {0.f, 0.f, 101.f}, 4, {"on_slide_down"}, false},
        {"one finger up: no toggle", 1, {0.f, 300.f, 0.f}, 3, {"on_slide_up"}, false},
        {"two fingers up toggle the boxes", 2, {0.f, 300.f, 0.f}, 3, {"on_multy_touch", "on_slide_up"}, true},
        {"two fingers right do not", 2, {300.f, 0.f, 0.f}, 2, {"on_multy_touch", "on_slide_right"}, true},
        {"two fingers up again toggle them back", 2, {0.f, 300.f, 0.f}, 3, {"on_multy_touch", "on_slide_up"}, false},
    };
    const cVector3d start(500.f, 400.f, 0.f);
    for (const auto& c : cases) {
        fired.clear();
        // The touch coordinates are the same on press and lift; the length of a slide comes from
        // the cursor ray alone.
        Frame({sInputEvent(TOUCH_DOWN, 1, L"", 10.f, 10.f)}, start);
        Frame({}, start);
        if (c.fingers == 2)  // the start is taken again when the second finger comes
            Frame({sInputEvent(TOUCH_DOWN, 2, L"", 20.f, 20.f)}, start);
        // Halfway through a move of 300 the cursor is already 150 units out, past the limit, yet
        // the table expects each action just once.
        Frame({}, start + c.move * 0.5f);
        std::vector<sInputEvent> lift{sInputEvent(TOUCH_UP, 1, L"", 10.f, 10.f)};
        if (c.fingers == 2)
            lift.push_back(sInputEvent(TOUCH_UP, 2, L"", 20.f, 20.f));
        Frame(lift, start + c.move);
        EXPECT_EQ(fired, c.actions) << c.what;
        EXPECT_EQ(cheats->GetLastSlide(), c.slide) << c.what;
        EXPECT_EQ(scene->IsBoundingBoxMode(), c.boxes) << c.what;
        Frame({}, start);  // a frame without touch forgets the slide
        EXPECT_EQ(cheats->GetLastSlide(), 0) << c.what;
    }

    // Off: no gestures, the boxes go off, the object goes at the next update.
    scene->SetBoundingBoxMode(true);
    cheats->SetCheats(false, false, true);
    // The last case left the display off, so it was switched on by hand just before; otherwise
    // this check would pass whatever SetCheats() did.
    EXPECT_FALSE(scene->IsBoundingBoxMode());
    EXPECT_EQ(cheats->GetHelper(), nullptr);
    fired.clear();
    Frame({sInputEvent(TOUCH_DOWN, 1, L"", 10.f, 10.f)}, start);
    // 300 units to the right would fire on_slide_right with cheats on, so an empty journal cannot
    // be blamed on too short a move.
    Frame({sInputEvent(TOUCH_UP, 1, L"", 10.f, 10.f)}, start + cVector3d(300.f, 0.f, 0.f));
    EXPECT_EQ(fired, Lines{});
    EXPECT_EQ(scene->GetCamera()->children().FindChild("cheat_manager"), nullptr);
    bool multi = true;
    // Only the answer is checked, not what becomes of the flag passed in.
    EXPECT_EQ(cheats->DoProcessInput(multi), 0);
}

// The three arguments of SetCheats() are exercised apart: the first is the mode itself, the second
// asks for the message, the third for the gesture object.
TEST_F(CheatTest, TheSwitchSaysWhatItDidAndMakesTheGestureObjectOnlyWhenAsked)
{
    // Nothing here hands this object to the cheat manager, yet its flag has to follow the switch
    // both on and off.
    ProfileManagerBase registry;
    EXPECT_FALSE(cheats->IsCheatsEnabled());
    EXPECT_FALSE(registry.IsCheats());

    cheats->SetCheats(true, true, false);
    EXPECT_TRUE(cheats->IsCheatsEnabled());
    EXPECT_TRUE(registry.IsCheats());
    EXPECT_EQ(cheats->GetHelper(), nullptr);
    EXPECT_EQ(Messages(), Lines{"Cheats|Cheat mode enabled."});

    cheats->SetCheats(true, false, true);
    CheatManagerHelper* helper = cheats->GetHelper();
    ASSERT_NE(helper, nullptr);
    cheats->SetCheats(true, false, true);  // asked again: the same object
    EXPECT_EQ(cheats->GetHelper(), helper);
    scene->Update(0.f);
    cheats->SetCheats(true, false, false);  // without gestures it goes
    // The manager lets go of the object at once; its absence from the camera's children is checked
    // only after a scene update.
    EXPECT_EQ(cheats->GetHelper(), nullptr);
    scene->Update(0.f);
    EXPECT_EQ(scene->GetCamera()->children().FindChild("cheat_manager"), nullptr);

    cheats->SetCheats(false, true, false);
    // The journal of messages adds up over the test: five calls so far, but only the two that
    // asked for a message left one.
    EXPECT_EQ(Messages(), (Lines{"Cheats|Cheat mode enabled.", "Cheats|Cheat mode disabled."}));
    EXPECT_FALSE(registry.IsCheats());

    // Without the framework's windows the message goes to the log.
    GetFrameworkHooks().show_ok_box = nullptr;
    cheats->SetCheats(false, true, false);
    // Still the two earlier messages: with the hook gone, this call adds nothing to the journal.
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(CheatTest, DeveloperKeysNeedCheatsOrTheDeveloperSetting)
{
    // A null setting means the key is absent. "1" and "yes" open the keys without cheats, "0" does
    // not, and with cheats on even "no" cannot close them.
    const struct {
        bool cheats;
        const char* setting;
        bool allowed;
    } cases[] = {
        {false, nullptr, false}, {false, "0", false}, {false, "1", true},
        {true, nullptr, true},   {true, "no", true},  {false, "yes", true},
    };
    for (const auto& c : cases) {
        cheats->SetCheats(c.cheats, false, false);
        // The setting outlasts a round of the loop, so the null rows must erase it: the fourth row
        // would otherwise run with the "1" of the third and pass without proving that cheats alone
        // are enough.
        if (c.setting != nullptr)
            Set("developer.keys", c.setting);
        else
            cAppSettings::Shared().Erase("developer.keys");
        EXPECT_EQ(cCheatManager::AreDeveloperKeysAllowed(), c.allowed) << c.cheats << " " << (c.setting ? c.setting : "-");
    }
}

}  // namespace

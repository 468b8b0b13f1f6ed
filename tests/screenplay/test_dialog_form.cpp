// The dialog window on a scene of small characters: a line brings its
// character on with "appear" and waits for a tap, lines change the text of
// an open cloud, an "ok" button alone ends a line, timed waits and waits
// for animations, animations that leave the form ready, a character that
// cannot be loaded, the totem choice, the finishing sequence, and the form
// set aside between two visits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "input.h"
#include "support_story.h"

namespace {

class DialogFormTest : public StoryTest {
protected:
    // The form started, with no section open (clouds stay after a tap).
    cDialogForm* Open()
    {
        Start();
        cDialogForm* dialog = Dialog();
        dialog->Run();
        Frame();  // appear is over at once: the form has nothing to play
        EXPECT_EQ(FORM_STATE_WORKING, dialog->GetState());
        return dialog;
    }
    static std::string Property(cGameObject* object, const std::string& path, const std::string& word)
    {
        cGameObject* child = object->children().FindChildRec(path);
        std::string text;
        if (child != nullptr)
            child->properties().GetVariable(word, text);
        return text;
    }
    static bool Selected(cGameObject* object, const std::string& motion)
    {
        return object != nullptr && object->motion().IsSelected(motion);
    }
};

TEST_F(DialogFormTest, ALineBringsItsCharacterOnAndWaitsForATapOnceItHasAppeared)
{
    cDialogForm* dialog = Open();
    dialog->Say("elder", "story_hello", "", "");
    cGameObject* elder = Character("elder");
    ASSERT_NE(elder, nullptr);
    EXPECT_TRUE(elder->IsVisible());
    EXPECT_EQ("story_hello", Property(elder, "text", "text_id"));
    EXPECT_TRUE(Selected(elder, "appear"));
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_EQ(1, dialog->GetRunningCount());
    EXPECT_NE(Log().find("Animating elder : appear*"), std::string::npos);

    // A tap while it appears does nothing: no tap is awaited yet.
    Tap();
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsWaitingForTap());
    Frames(kAppearTime);
    EXPECT_TRUE(dialog->IsWaitingForTap());
    EXPECT_TRUE(Selected(elder, "main"));
    EXPECT_EQ(0, dialog->GetRunningCount());

    Tap();
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsWaitingForTap());
    EXPECT_NE(Log().find("DialogForm finished by click"), std::string::npos);
    // No statement follows: the cloud stays for the finishing sequence.
    EXPECT_TRUE(dialog->GetCharacters().at("elder").m_cloudShown);
    EXPECT_FALSE(Selected(elder, "hide_cloud"));

    // The next line of the same character changes the text in the open
    // cloud and waits for a tap at once.
    dialog->Say("elder", "story_again", "", "");
    EXPECT_EQ("story_again", Property(elder, "text", "text_id"));
    EXPECT_TRUE(dialog->IsWaitingForTap());
    EXPECT_FALSE(dialog->IsReady());
    Tap();
    EXPECT_TRUE(dialog->IsReady());

    // A second character comes on beside the first.
    dialog->Say("scout", "story_scout", "pop_cloud", "drop_cloud");
    EXPECT_TRUE(elder->IsVisible());
    EXPECT_TRUE(Selected(Character("scout"), "appear"));
    EXPECT_EQ("drop_cloud", dialog->GetCharacters().at("scout").m_hideCloud);
}

TEST_F(DialogFormTest, ALineWithAnOkButtonEndsOnlyThroughIt)
{
    cDialogForm* dialog = Open();
    dialog->Say("guard", "story_halt", "", "");
    Frames(kAppearTime + kMainTime);
    Tap();
    EXPECT_FALSE(dialog->IsReady());

    dialog->Say("guard", "story_halt_again", "", "");
    cGameObject* ok = Character("guard")->children().FindChildRec("ok");
    ASSERT_NE(ok, nullptr);
    ok->CallAction("on_click");
    EXPECT_TRUE(dialog->IsReady());

    // Even while its cloud is still opening.
    dialog->Animate("guard", "disappear");
    Frames(kDisappearTime + 0.1f);
    dialog->Say("guard", "story_back", "", "");
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsWaitingForTap());
    ok->CallAction("on_click");
    EXPECT_TRUE(dialog->IsReady());
}

TEST_F(DialogFormTest, TimedWaitsEndWhenTheClockReachesTheirDeadline)
{
    const struct {
        float seconds;
        float dt;
        int frames;  // after the frame that fixes the deadline
    } cases[] = {
        {2.5f, 0.5f, 5},
        {0.25f, 0.5f, 1},
        {0.f, 0.5f, 0},
        {-1.f, 0.5f, 0},
        {0.f, 0.005f, 0},   // just after a wait: the clock is near 0
        {0.004f, 0.005f, 1},  // a deadline of 0.009: due all the same
    };
    cDialogForm* dialog = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        dialog->Wait(c.seconds);
        EXPECT_FALSE(dialog->IsReady());
        Frame(c.dt);
        int frames = 0;
        while (!dialog->IsReady() && frames < 100) {
            Frame(c.dt);
            ++frames;
        }
        EXPECT_EQ(c.frames, frames);
        EXPECT_NE(Log().find("DialogForm finished by time"), std::string::npos);
    }
    // After a wait the clock starts again from 0.
    dialog->Wait(1.f);
    Frame(0.5f);
    EXPECT_NE(Log().find("DialogForm: Time X is 1.500000, and now is 0.500000"), std::string::npos);
}

TEST_F(DialogFormTest, AnimationsLeaveTheFormReadyUnlessTheScriptWaitsForThem)
{
    cDialogForm* dialog = Open();
    dialog->Animate("elder", "wave");
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_TRUE(Character("elder")->IsVisible());
    EXPECT_TRUE(Selected(Character("elder"), "wave"));
    dialog->WaitForAnimations();
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_NE(Log().find("WAIT (1 left)"), std::string::npos);
    Frames(kWaveTime - 0.2f);
    EXPECT_FALSE(dialog->IsReady());
    Frames(0.3f);
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_NE(Log().find("DialogForm finished by animation end"), std::string::npos);

    // "disappear" hides the character and forgets its cloud; its next line
    // brings it back with "appear".
    dialog->Say("elder", "story_hello", "", "");
    Frames(kAppearTime + kMainTime);
    dialog->Animate("elder", "disappear");
    Frames(kDisappearTime + 0.1f);
    EXPECT_FALSE(Character("elder")->IsVisible());
    EXPECT_FALSE(dialog->GetCharacters().at("elder").m_cloudShown);
    Log();
    dialog->Say("elder", "story_again", "", "");
    EXPECT_NE(Log().find("Animating elder : appear*"), std::string::npos);

    // A wait for animations when nothing runs ends on the next frame.
    Frames(kAppearTime + kMainTime);
    dialog->WaitForAnimations();
    Frame();
    EXPECT_TRUE(dialog->IsReady());
}

TEST_F(DialogFormTest, ACharacterThatCannotBeLoadedShowsNothingAndHoldsNothing)
{
    cDialogForm* dialog = Open();
    dialog->Say("ghost", "story_boo", "", "");
    const std::string log = Log();
    EXPECT_NE(log.find("Error: cDialogForm: Can not find character \"ghost\""), std::string::npos) << log;
    // The line ends as if it had been tapped away.
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsWaitingForTap());
    EXPECT_EQ(0u, dialog->GetCharacters().count("ghost"));
    dialog->WaitForClick();
    dialog->Animate("ghost", "wave");
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_EQ(0, dialog->GetRunningCount());
}

TEST_F(DialogFormTest, TheChoiceWritesTheTotemConfirmedLast)
{
    cDialogForm* dialog = Open();
    dialog->DoChoice("story.totem", "story_question", "pic_blue", "story_blue", "pic_green", "story_green");
    cGameObject* window = dialog->GetChoiceWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ("dialog_choice", window->GetName());
    EXPECT_EQ(dialog, window->GetParent());
    EXPECT_TRUE(dialog->IsChoiceOpen());
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_EQ("story_question", Property(window, "text", "text_id"));
    EXPECT_EQ("story_blue", Property(window, "option1_text", "text_id"));
    EXPECT_EQ("story_green", Property(window, "option2_text", "text_id"));
    cGameObject* left = window->children().FindChildRec("totem_left");
    cGameObject* right = window->children().FindChildRec("totem_right");
    cGameObject* confirm = window->children().FindChildRec("choice");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(confirm, nullptr);
    EXPECT_NE(left->children().FindChildRec("blue_mark"), nullptr);
    EXPECT_NE(right->children().FindChildEx("choice_right_picture/green_mark"), nullptr);
    Frame();

    // Nothing chosen: the button does nothing.
    confirm->CallAction("on_click");
    EXPECT_TRUE(dialog->IsChoiceOpen());
    EXPECT_EQ("", Player().GetVariable("story.totem"));

    cInput* input = Singletone<cInput>::instance();
    auto pressAt = [&](float x) {
        PointAt(x, 0.f);
        input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0));
        Frame();
        input->HandleInputEvent(sInputEvent(MOUSE_UP, 0));
        Frame();
    };
    pressAt(0.f);  // between the totems
    EXPECT_EQ(-1, dialog->GetSelectedOption());
    pressAt(-200.f);
    EXPECT_EQ(0, dialog->GetSelectedOption());
    EXPECT_TRUE(Selected(left, "select"));
    EXPECT_TRUE(Selected(right, "deselect"));
    pressAt(210.f);
    EXPECT_EQ(1, dialog->GetSelectedOption());
    EXPECT_TRUE(Selected(left, "deselect"));
    EXPECT_TRUE(Selected(right, "select"));

    confirm->CallAction("on_click");
    EXPECT_EQ("1", Player().GetVariable("story.totem"));
    EXPECT_EQ(-2, dialog->GetSelectedOption());
    pressAt(-200.f);  // confirmed: no more changes
    EXPECT_EQ(-2, dialog->GetSelectedOption());
    EXPECT_FALSE(dialog->IsReady());
    Frames(0.3f);
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsChoiceOpen());
    EXPECT_EQ(nullptr, dialog->GetChoiceWindow());
    EXPECT_EQ(nullptr, dialog->children().FindChild("dialog_choice"));
}

TEST_F(DialogFormTest, AChoiceWithoutItsWindowOrPicturesGoesOnWithWhatThereIs)
{
    std::remove(res.Abs("res/window_choice_totem.rscene").c_str());
    cDialogForm* dialog = Open();
    dialog->DoChoice("story.totem", "q", "pic_blue", "l", "pic_green", "r");
    ASSERT_NE(dialog->GetChoiceWindow(), nullptr);
    EXPECT_EQ(0u, dialog->GetChoiceWindow()->children().size());
    EXPECT_TRUE(dialog->IsReady());  // as it was
    EXPECT_FALSE(dialog->IsChoiceOpen());
    Frames(0.5f);
    EXPECT_EQ("", Player().GetVariable("story.totem"));
}

TEST_F(DialogFormTest, AMissingPictureLeavesItsTotemEmpty)
{
    cDialogForm* dialog = Open();
    dialog->DoChoice("story.totem", "q", "no_such_picture", "l", "pic_green", "r");
    cGameObject* picture = dialog->GetChoiceWindow()->children().FindChildRec("choice_left_picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(0u, picture->children().size());
    EXPECT_TRUE(dialog->IsChoiceOpen());
}

TEST_F(DialogFormTest, TheFinishingSequenceWaitsForEveryCharacterToLeave)
{
    cDialogForm* dialog = Open();
    dialog->Say("elder", "story_hello", "", "");
    Frames(kAppearTime + kMainTime + 0.1f);  // the elder stands idle
    dialog->Say("scout", "story_scout", "", "");
    Frames(kAppearTime / 2);                 // the scout is still appearing
    dialog->StartFinishingSequence();
    EXPECT_TRUE(dialog->IsFinishing());
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_TRUE(Selected(Character("elder"), "disappear"));
    EXPECT_TRUE(Selected(Character("elder"), "hide_cloud"));
    EXPECT_TRUE(Selected(Character("scout"), "appear"));

    Frames(kAppearTime / 2 + 0.05f);  // the scout's appear ends: it leaves too
    EXPECT_TRUE(Selected(Character("scout"), "disappear"));
    EXPECT_EQ(FORM_STATE_WORKING, dialog->GetState());
    Frames(kDisappearTime + 0.1f);
    EXPECT_TRUE(dialog->GetCharacters().empty());
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsFinishing());
    Frames(0.2f);
    // Hidden once stopped, the form is no longer updated: it stays there.
    EXPECT_EQ(FORM_STATE_STOPPED, dialog->GetState());
    EXPECT_FALSE(dialog->IsVisible());

    // On a form that does not run it only makes the form ready.
    dialog->WaitForClick();
    dialog->StartFinishingSequence();
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_FALSE(dialog->IsFinishing());
}

TEST_F(DialogFormTest, SetAsideItWaitsHiddenWithItsLineAndFadesBackIn)
{
    cDialogForm* dialog = Open();
    dialog->Say("elder", "story_hello", "", "");
    Frames(kAppearTime + kMainTime);
    ASSERT_TRUE(dialog->IsWaitingForTap());

    // Off the screen at once; hidden, it gets no tap.
    dialog->SetAside(0.5f);
    EXPECT_TRUE(dialog->IsSetAside());
    EXPECT_FALSE(dialog->IsVisible());
    Tap();
    Frames(1.f);
    EXPECT_TRUE(dialog->IsWaitingForTap());
    EXPECT_FALSE(dialog->IsReady());
    EXPECT_TRUE(Character("elder")->IsVisible());
    EXPECT_TRUE(dialog->GetCharacters().at("elder").m_cloudShown);
    EXPECT_EQ("story_hello", Property(Character("elder"), "text", "text_id"));

    // Back, it fades in over the seconds, taking no tap until it is
    // opaque; the line still waits.
    dialog->BringBack();
    EXPECT_FALSE(dialog->IsSetAside());
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_FLOAT_EQ(0.f, dialog->GetAlpha());
    Frames(0.25f);
    EXPECT_NEAR(0.5f, dialog->GetAlpha(), 0.06f);
    Tap();
    EXPECT_TRUE(dialog->IsWaitingForTap());
    Frames(0.2f);
    EXPECT_FLOAT_EQ(1.f, dialog->GetAlpha());
    Tap();
    EXPECT_TRUE(dialog->IsReady());
}

TEST_F(DialogFormTest, SetAsideTheFormKeepsItsStateWhateverItWasDoing)
{
    // A form that does not run has nothing to set aside.
    Start();
    cDialogForm* dialog = Dialog();
    dialog->SetAside(0.5f);
    EXPECT_FALSE(dialog->IsSetAside());
    dialog->BringBack();
    EXPECT_FALSE(dialog->IsVisible());

    // A timed wait: hidden, its clock stands still.
    dialog = Open();
    dialog->Wait(0.3f);
    Frame();
    dialog->SetAside(0.f);
    Frames(1.f);
    EXPECT_FALSE(dialog->IsReady());
    dialog->BringBack();
    EXPECT_FLOAT_EQ(1.f, dialog->GetAlpha());
    Frames(0.2f);
    EXPECT_FALSE(dialog->IsReady());
    Frames(0.15f);
    EXPECT_TRUE(dialog->IsReady());

    // The characters leave as it comes back: the finishing sequence runs
    // through the fade in and the form stops; its next run is opaque.
    dialog->Say("elder", "story_hello", "", "");
    Frames(kAppearTime + kMainTime);
    dialog->SetAside(2.f);
    dialog->BringBack();
    dialog->StartFinishingSequence();
    Frames(kDisappearTime + 0.3f);
    EXPECT_EQ(FORM_STATE_STOPPED, dialog->GetState());
    EXPECT_TRUE(dialog->IsReady());
    EXPECT_TRUE(dialog->GetCharacters().empty());
    dialog->Run();
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_FLOAT_EQ(1.f, dialog->GetAlpha());
}

}  // namespace

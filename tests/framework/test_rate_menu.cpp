// The rating window: each answer, given once when the window has stopped,
// then the window gone; the empty layout; the zoom buttons and their way
// back; the window as the rating service's in-game form.
#include <gtest/gtest.h>

#include "rate_menu.h"
#include "support_scene.h"
#include "support_windows.h"

namespace {

// Opens the rating window over a small layout of named buttons, clicks one and collects the answer
// passed to its callback. The window deletes itself, and its on_delete action writes to the
// journal, which is how the tests learn that it is gone; a test therefore clears the journal
// before opening and leaves the pointer alone afterwards. The last test goes the other way round
// and lets the rating service create the window. The layout has but1 and but3 but no but2, which
// the zoom test relies on.
const char kRating[] =
    "<window_rating><object name=\"frame\"><object name=\"rate_now\"/><object name=\"rate\"/>"
    "<object name=\"no\"/><object name=\"remind\"/><object name=\"cancel\"/>"
    "<object name=\"but1\"/><object name=\"but3\"/></object></window_rating>";

struct Answers {
    void On(RateAPI::RateResult answer) { values.push_back(answer); }
    cCallback<RateAPI::RateResult> Callback() { return MakeCallback(this, &Answers::On); }
    std::vector<int> values;
};

class RateMenuTest : public WindowsTest {
protected:
    void SetUp() override
    {
        // Registered before the base SetUp runs; the tests that change the scenes later likewise
        // do so before they call Restart().
        AddScene("window_rating", kRating);
        WindowsTest::SetUp();
    }
    RateMenu* Open()
    {
        RateMenu* menu = new RateMenu(answers.Callback());
        menu->SetAction("on_delete", gone.Callback());
        menu->Run();
        Frame();
        return menu;
    }
    // Frames until the window is deleted (at most 20).
    bool UntilGone()
    {
        // Any journal line ends the wait, not just the one for on_delete, so the journal must be
        // empty when the window opens or the loop stops without running a frame.
        for (int i = 0; i < 20 && TestJournal().Lines().empty(); ++i)
            Frame();
        return !TestJournal().Lines().empty();
    }
    Answers answers;
    CallRecorder gone{"gone"};
};

TEST_F(RateMenuTest, EachAnswerArrivesOnceAfterTheWindowHasStopped)
{
    // Both rate buttons give 3, the in-game yes; 1 is no, and remind, cancel and the close key all
    // count as later, 2.
    const struct {
        const char* button;  // null: the close key
        int answer;
    } cases[] = {{"rate_now", 3}, {"rate", 3}, {"no", 1}, {"remind", 2}, {"cancel", 2}, {nullptr, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button != nullptr ? c.button : "close key");
        answers.values.clear();
        TestJournal().Clear();
        RateMenu* menu = Open();
        EXPECT_EQ(camera, menu->GetParent());
        if (c.button != nullptr)
            menu->children().FindChildRec(c.button)->CallAction("on_click");
        else
            PressAndRelease(menu, input_const::KEY_CLOSE);
        EXPECT_TRUE(answers.values.empty()) << "not before the window has stopped";
        ASSERT_TRUE(UntilGone());
        EXPECT_EQ(std::vector<int>{c.answer}, answers.values);
    }
}

TEST_F(RateMenuTest, AWindowWithoutAnyLayoutDeclinesAtOnce)
{
    scenes.clear();
    Restart();
    TestJournal().Clear();
    RateMenu* menu = Open();
    (void)menu;
    ASSERT_TRUE(UntilGone());
    EXPECT_EQ(std::vector<int>{1}, answers.values);
}

TEST_F(RateMenuTest, TheSecondLayoutServesWhenTheFirstIsEmpty)
{
    scenes.clear();
    // A root element without children counts as empty, so the window goes on to the layout named
    // rating.
    AddScene("window_rating", "<window_rating/>");
    AddScene("rating", "<rating><object name=\"no\"/></rating>");
    Restart();
    TestJournal().Clear();
    RateMenu* menu = Open();
    ASSERT_NE(nullptr, menu->children().FindChildRec("no"));
    menu->children().FindChildRec("no")->CallAction("on_click");
    ASSERT_TRUE(UntilGone());
    EXPECT_EQ(std::vector<int>{1}, answers.values);
}

TEST_F(RateMenuTest, ZoomButtonsZoomTheirShownPictureAndBack)
{
    RateMenu* menu = Open();
    cGameObject* but1 = menu->children().FindChildRec("but1");
    cGameObject* but3 = menu->children().FindChildRec("but3");
    EXPECT_TRUE(but1->HasAction("on_click"));
    EXPECT_FALSE(but3->HasAction("on_click")) << "numbering stops at the first gap";

    cGameObject* faded = new cGameObject("faded", but1);
    faded->geometry().SetLocalColor(sColor(1.f, 1.f, 1.f, 0.5f));
    cGameObject* picture = new cGameObject("picture", but1);
    // The lengths decide the steps below: 0.3 s outlasts the 0.2 s of tap and untap, while one
    // 0.05 s frame does not.
    TestMotion* motion = new TestMotion({{"tap", 0.2f}, {"untap", 0.2f}, {"working", 2.f}});
    picture->motion().SetController(motion);
    picture->geometry().SetLocalColor(sColor(1.f, 1.f, 1.f, 0.5f));
    Frame(0.f);

    but1->CallAction("on_click");
    Frame(0.05f);
    EXPECT_EQ(but1, menu->GetTappedButton()) << "no child fully shown yet: still waiting";
    EXPECT_EQ("", motion->current);
    // Only picture becomes opaque; faded stays at alpha 0.5 and was added first, so the zoom must
    // pick by visibility, not by position.
    picture->geometry().SetLocalColor(sColor(1.f, 1.f, 1.f, 1.f));
    Frame(0.f);  // the colour reaches the world colour at the end of the frame
    Frame(0.05f);
    EXPECT_EQ(picture, menu->GetZoomed());
    EXPECT_EQ("tap", motion->current);

    but1->CallAction("on_click");  // ignored while zoomed
    EXPECT_EQ(nullptr, menu->GetTappedButton());
    Press(menu, input_const::POINTER_BUTTON_0);  // "tap" still plays: nothing
    EXPECT_FALSE(menu->IsUntapping());
    Frame(0.3f);
    Press(menu, input_const::POINTER_BUTTON_0);
    EXPECT_TRUE(menu->IsUntapping());
    EXPECT_EQ("untap", motion->current);
    Frame(0.3f);
    Frame(0.05f);
    EXPECT_FALSE(menu->IsUntapping());
    EXPECT_EQ(nullptr, menu->GetZoomed());
    EXPECT_EQ("working", motion->current);
    EXPECT_TRUE(answers.values.empty()) << "a zoom button does not answer";
}

TEST_F(RateMenuTest, TheRatingServiceShowsItAsItsInGameForm)
{
    InstallRateMenu();
    struct Done {
        void On(RateAPI::RateResult r) { TestJournal().Add("service:" + std::to_string(r)); }
    } done;
    RateAPI::instance()->setOnComplete(MakeCallback(&done, &Done::On));
    ASSERT_TRUE(RateAPI::instance()->ShowSimpleRating());
    EXPECT_FALSE(RateAPI::instance()->ShowSimpleRating()) << "one question at a time";
    Frame();
    cGameObject* menu = camera->children().FindChild("rate_menu");
    ASSERT_NE(nullptr, menu);
    menu->children().FindChildRec("no")->CallAction("on_click");
    // UntilGone() does not fit here: this window was opened by the service without the on_delete
    // action that Open() sets, so a fixed number of frames is run.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(Contains(TestJournal().Lines(), "service:1"));
    EXPECT_EQ(nullptr, camera->children().FindChild("rate_menu"));
    // The form maker is static and would otherwise stay set for the tests that follow.
    RateAPI::SetRatingFormMaker(nullptr);
}

}  // namespace

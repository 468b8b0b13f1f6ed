// The shared message boxes: which states let a Show through, the texts and
// callbacks a Show leaves, answers by button and by key, Close, and boxes
// opened from the callbacks of others.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework_hooks.h"
#include "game_message_box.h"
#include "support_windows.h"

namespace {

// The boxes' scenes, the boxes not made yet.
class MessageBoxOnLoaderTest : public WindowsTest {
protected:
    void SetUp() override
    {
        AddScene("mb_ok", kOkBoxScene);
        AddScene("mb_yn", kYesNoScene);
        AddScene("edit_box", kEditBoxScene);
        WindowsTest::SetUp();
    }
};

class MessageBoxTest : public MessageBoxOnLoaderTest {
protected:
    void SetUp() override
    {
        MessageBoxOnLoaderTest::SetUp();
        CreateBoxes();
        ok = cGameMessageBox::m_pMB_OK;
        yn = cGameMessageBox::m_pMB_YN;
    }

    cGameObject* OkButton() const { return ok->children().FindChildRec("ok"); }
    cGameObject* Yes() const { return yn->children().FindChildEx("window_profile_small/yes"); }
    cGameObject* No() const { return yn->children().FindChildEx("window_profile_small/no"); }
    std::string OkText() const { return Prop(ok->children().FindChildRec("text_window"), "text"); }

    cGameMessageBoxOk* ok = nullptr;
    cGameMessageBoxYesNo* yn = nullptr;
    // Each recorder writes its name, a colon and the sender's name, with "-" in its place for the
    // boxes' answers: "first:-".
    CallRecorder first{"first"};
    CallRecorder second{"second"};
    CallRecorder yes{"yes"};
    CallRecorder no{"no"};
};

TEST_F(MessageBoxTest, CreateBuildsEachWindowOnceUnderTheCamera)
{
    ASSERT_NE(nullptr, ok);
    ASSERT_NE(nullptr, yn);
    ASSERT_NE(nullptr, cGameMessageBox::m_pEdit);
    EXPECT_EQ("Message Box ( Ok )", ok->GetName());
    EXPECT_EQ("Message Box (Yes/No )", yn->GetName());
    EXPECT_EQ(camera, ok->GetParent());
    EXPECT_EQ(camera, yn->GetParent());
    EXPECT_EQ(camera, cGameMessageBox::m_pEdit->GetParent());
    // A second call must keep the existing windows; replacing them would leave ok and yn pointing
    // at boxes no longer in use.
    cGameMessageBox::Create();
    Frame();
    EXPECT_EQ(ok, cGameMessageBox::m_pMB_OK);
    EXPECT_EQ(yn, cGameMessageBox::m_pMB_YN);
    EXPECT_FALSE(ok->IsVisible());
}

TEST_F(MessageBoxTest, AShowIsDroppedWhileTheBoxIsAppearingOrWorkingAndTakenOtherwise)
{
    cGameMessageBox::Show(L"T", L"one", first.Callback());
    EXPECT_EQ(FORM_STATE_APPEAR, ok->GetState());
    cGameMessageBox::Show(L"T", L"two", second.Callback());  // appearing: dropped
    ASSERT_TRUE(RunUntil(ok, FORM_STATE_WORKING));
    cGameMessageBox::Show(L"T", L"three", second.Callback());  // working: dropped
    // Both later calls were dropped whole: not only the text but also the callback stays the first
    // one's, as the single "first:-" below shows.
    EXPECT_EQ("one", OkText());
    OkButton()->CallAction("on_click");
    EXPECT_EQ((std::vector<std::string>{"first:-"}), TestJournal().Lines());
    EXPECT_EQ(FORM_STATE_DISAPPEAR, ok->GetState());

    // Disappearing: the texts and the callback are replaced and it opens again.
    cGameMessageBox::Show(L"T", L"four", second.Callback());
    EXPECT_EQ(FORM_STATE_APPEAR, ok->GetState());
    EXPECT_EQ("four", OkText());
    OkButton()->CallAction("on_click");
    EXPECT_EQ((std::vector<std::string>{"first:-", "second:-"}), TestJournal().Lines());
}

TEST_F(MessageBoxTest, ShowWithoutCallbackReplacesTheEarlierOne)
{
    cGameMessageBox::Show(L"T", L"one", first.Callback());
    // Without the Close the box would still be appearing and the second Show would be dropped.
    cGameMessageBox::Close();
    cGameMessageBox::Show(L"T", L"plain");
    // If Show left the old callback in place, this click would write "first:-".
    OkButton()->CallAction("on_click");
    EXPECT_TRUE(TestJournal().Lines().empty());
}

TEST_F(MessageBoxTest, AnswersActOnlyWhileTheBoxIsUp)
{
    // OK tapped twice (the second while it fades out) answers once.
    cGameMessageBox::Show(L"T", L"x", first.Callback());
    // No frame has run since Show, so the first click finds the box still appearing, which already
    // counts as up.
    OkButton()->CallAction("on_click");
    OkButton()->CallAction("on_click");
    EXPECT_EQ(FORM_STATE_DISAPPEAR, ok->GetState());
    EXPECT_EQ((std::vector<std::string>{"first:-"}), TestJournal().Lines());

    cGameMessageBox::Show(L"T", L"q", yes.Callback(), no.Callback());
    ASSERT_TRUE(RunUntil(yn, FORM_STATE_WORKING));
    // The first yes starts the fade; the second yes and the no then meet a box that is
    // disappearing and are dropped, so three clicks give one answer.
    Yes()->CallAction("on_click");
    Yes()->CallAction("on_click");
    No()->CallAction("on_click");
    EXPECT_EQ((std::vector<std::string>{"first:-", "yes:-"}), TestJournal().Lines());
}

TEST_F(MessageBoxTest, KeysAnswerTheBoxes)
{
    // release tells whether the key goes up again before the box looks at it; answer is the
    // expected journal line; taken is what DoProcessInput must return. The OK box answers its keys
    // but returns false, while the yes/no box returns true for the keys it answers.
    struct Case {
        const char* name;
        bool yesNo;
        int code;
        bool release;
        const char* answer;  // "" none
        bool taken;
    };
    const Case cases[] = {
        {"close key on OK", false, input_const::KEY_CLOSE, true, "first:-", false},
        {"confirm on OK", false, input_const::KEY_CONFIRM, false, "first:-", false},
        {"close key on yes/no", true, input_const::KEY_CLOSE, true, "no:-", true},
        {"escape on yes/no", true, input_const::KEY_ESCAPE, false, "no:-", true},
        {"confirm on yes/no", true, input_const::KEY_CONFIRM, false, "yes:-", true},
        {"another key", true, input_const::KEY_F1, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestJournal().Clear();
        // A box still up from the case before would drop the next Show.
        cGameMessageBox::Close();
        Frame();
        if (c.yesNo)
            cGameMessageBox::Show(L"T", L"q", yes.Callback(), no.Callback());
        else
            cGameMessageBox::Show(L"T", L"x", first.Callback());
        cGameMenuBase* box = c.yesNo ? static_cast<cGameMenuBase*>(yn) : ok;
        bool taken = false;
        Down(c.code);
        // Only the input is updated and no frame is run, so the box handles the key in the
        // DoProcessInput call below and its return value can be checked.
        Singletone<cInput>::instance()->Update(0.f);
        if (c.release) {
            Up(c.code);
            Singletone<cInput>::instance()->Update(0.f);
        }
        taken = box->DoProcessInput();
        if (!c.release) {
            // Keys that act on the press are let go only now, after the box has looked; left down,
            // they would still be held in the next case.
            Up(c.code);
            Singletone<cInput>::instance()->Update(0.f);
        }
        EXPECT_EQ(c.taken, taken);
        const std::vector<std::string> expected =
            *c.answer != '\0' ? std::vector<std::string>{c.answer} : std::vector<std::string>{};
        EXPECT_EQ(expected, TestJournal().Lines());
    }
}

TEST_F(MessageBoxTest, CloseStopsWithoutCallingAnything)
{
    cGameMessageBox::Show(L"T", L"q", yes.Callback(), no.Callback());
    ASSERT_TRUE(RunUntil(yn, FORM_STATE_WORKING));
    cGameMessageBox::Close();
    EXPECT_EQ(FORM_STATE_DISAPPEAR, yn->GetState());
    EXPECT_TRUE(TestJournal().Lines().empty());
    EXPECT_FALSE(ok->IsVisible());
}

// A callback reopening its own box is dropped; one opening the other box
// opens it on top.
class Chain {
public:
    // Show is called from inside the answer, while the box still counts as up, so it is dropped:
    // the callback runs first and the fade begins after it.
    void SameBox(cGameObject*) { cGameMessageBox::Show(L"T", L"again", MakeCallback(this, &Chain::Noted)); }
    void OtherBox(cGameObject*)
    {
        cGameMessageBox::Show(L"T", L"other", MakeCallback(this, &Chain::Noted), cCallback<cGameObject*>());
    }
    void Noted(cGameObject*) { TestJournal().Add("noted"); }
};

TEST_F(MessageBoxTest, ACallbackMayOpenTheOtherBoxButNotItsOwn)
{
    Chain chain;
    cGameMessageBox::Show(L"T", L"x", MakeCallback(&chain, &Chain::SameBox));
    OkButton()->CallAction("on_click");
    EXPECT_EQ("x", OkText());
    EXPECT_EQ(FORM_STATE_DISAPPEAR, ok->GetState());

    cGameMessageBox::Close();
    Frame();
    cGameMessageBox::Show(L"T", L"x", MakeCallback(&chain, &Chain::OtherBox));
    OkButton()->CallAction("on_click");
    EXPECT_EQ(FORM_STATE_APPEAR, yn->GetState());
    EXPECT_EQ(camera->children().GetChildren().back(), yn);
    Yes()->CallAction("on_click");
    // One entry only: it comes from the yes on the second box, as the callback given to the
    // dropped Show was never installed.
    EXPECT_EQ((std::vector<std::string>{"noted"}), TestJournal().Lines());
}

TEST_F(MessageBoxTest, TextKeysAndSounds)
{
    SetText("exit_title", L"Leave?");
    SetText("quit_game", L"Really leave the game?");
    // This builds a temporary from two text keys. The constructor looks up their localised texts
    // and opens the shared OK box with them; the temporary is gone at the end of the line, the box
    // stays.
    cGameMessageBox("exit_title", "quit_game");
    EXPECT_EQ("Leave?", Prop(ok->children().FindChildRec("text_title"), "text"));
    EXPECT_EQ("Really leave the game?", OkText());

    AddSound("pop");
    cGameMessageBox::SetAppearSound("pop");
    cGameMessageBox::SetDisappearSound("pop");
    TestJournal().Clear();
    cGameMessageBox::Show(L"T", L"q", yes.Callback(), no.Callback());
    No()->CallAction("on_click");
    // The answer lies between the two sounds: the callback is called before the box starts to
    // disappear.
    EXPECT_EQ((std::vector<std::string>{"sound:pop", "no:-", "sound:pop"}), TestJournal().Lines());
}

TEST_F(MessageBoxTest, APrivateBoxDeletesItselfOnceClosed)
{
    // Unlike the shared boxes this one is set up by hand. With m_bDeleteOnStop it goes once it has
    // stopped, so the test must neither delete it nor read through the pointer after the frames
    // below.
    cGameMessageBoxYesNo* box = new cGameMessageBoxYesNo();
    box->m_bDeleteOnStop = true;
    box->SetAction("on_yes", yes.Callback());
    box->SetAction("on_delete", first.Callback());
    box->SetTitle("T");
    box->SetMessage("private");
    box->Run();
    Frame();
    EXPECT_EQ(camera, box->GetParent());
    box->children().FindChildEx("window_profile_small/yes")->CallAction("on_click");
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ((std::vector<std::string>{"yes:-", "first:Message Box (Yes/No )"}), TestJournal().Lines());
    // Compares the address only; the box itself no longer exists.
    EXPECT_NE(box, cGameMessageBox::m_pMB_YN);
}

// The loading screen's thread makes the boxes and installs their hooks while
// the game thread already asks for the OK box: it sees either no box or the
// finished one.
TEST_F(MessageBoxOnLoaderTest, TheGameThreadSeesTheHooksOnlyOnceTheBoxesAreMade)
{
    std::atomic<bool> made{false};
    std::thread loader([&] {
        cGameMessageBox::Create();
        made = true;
    });
    cGameForm* seen = nullptr;
    while (!made && seen == nullptr) {
        // The hook is null until the loader installs it. It is read once into a local, so the
        // pointer tested is the one called.
        if (cGameForm* (*get)() = GetFrameworkHooks().get_ok_box) {
            seen = get();
            ShowFrameworkMessage(L"T", L"early");  // reaches the box just made
        }
    }
    loader.join();
    // After the join the loader can no longer add windows, so the frame runs on a tree that only
    // this thread touches.
    Frame(0.f);
    // seen stays null when the loader is done before the loop first finds the hook, so these
    // checks depend on timing; the ones after them apply either way.
    if (seen != nullptr) {
        EXPECT_EQ(cGameMessageBox::m_pMB_OK, seen);
        EXPECT_EQ("Message Box ( Ok )", seen->GetName());
    }
    cGameForm* (*get)() = GetFrameworkHooks().get_ok_box;
    ASSERT_NE(nullptr, get);
    EXPECT_EQ(cGameMessageBox::m_pMB_OK, get());
}

TEST(MessageBoxBeforeCreate, ShowsAndCloseDoNothing)
{
    // A plain TEST with no fixture, so nothing here makes the boxes. With boxes left over from
    // another test the calls below would prove nothing, hence the ASSERT.
    ASSERT_EQ(nullptr, cGameMessageBox::m_pMB_OK);
    cGameMessageBox::Show(L"T", L"x");
    cGameMessageBox::Show(L"T", L"x", cCallback<cGameObject*>(), cCallback<cGameObject*>());
    cGameMessageBox::Close();
    cGameMessageBox::SetAppearSound("pop");
    EXPECT_FALSE(cGameMessageBox::IsAnyShown());
}

}  // namespace

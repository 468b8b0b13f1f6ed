// The loading screen: the shared boxes built first on its thread, the
// loading steps, a progress display that never moves faster than the frame
// time, OnComplete once, "on_complete" as it starts to disappear, and the
// screen gone once stopped; the logo chain in front of it and the tap that
// skips a logo.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "game_loading_screen_base.h"
#include "game_logo.h"
#include "support_scene.h"
#include "support_windows.h"
#include "texture_resource.h"

namespace {

// Reports as much work done as the test allows; with a display bar of the
// given length (0: none).
class TestLoading : public cGameLoadingScreenBase {
public:
    TestLoading(float barLength, bool logos) : cGameLoadingScreenBase(logos, false)
    {
        if (barLength > 0.f) {
            RenderedObject* bar = new RenderedObject("bar", this);
            bar->render.set_length("loading", barLength);
        }
        TestJournal().Add("built");
    }
    // The loading thread calls this step after step while the test raises allowed from its own
    // thread. One step picks up the new share, passes it on in m_fLoaded, and sets m_bLoaded once
    // the share reaches 1.
    bool OnLoading() override
    {
        ++steps;
        // Noted on the first step only: if the boxes were made after loading began, the journal
        // would say "no boxes" here.
        if (steps == 1)
            TestJournal().Add(cGameMessageBox::m_pMB_OK != nullptr ? "first step:boxes" : "first step:no boxes");
        const float share = allowed.load();
        if (share > m_fLoaded)
            m_fLoaded = share;
        if (share >= 1.f)
            m_bLoaded = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    // The number in the entry is the form's state at the moment of the call, so a test can check
    // when it came as well as how often.
    void OnComplete() override { TestJournal().Add("complete:" + std::to_string(GetState())); }
    float Loaded() const { return m_fLoaded; }
    bool Loaded100() const { return m_bLoaded; }

    std::atomic<float> allowed{0.f};
    std::atomic<int> steps{0};

protected:
    // Gone() looks for this entry. Once it is there, the test's screen pointer dangles and must
    // not be read.
    ~TestLoading() override { TestJournal().Add("deleted"); }
};

class LoadingScreenTest : public WindowsTest {
protected:
    void SetUp() override
    {
        AddScene("mb_ok", kOkBoxScene);
        AddScene("mb_yn", kYesNoScene);
        AddScene("edit_box", kEditBoxScene);
        AddScene("davozovi_logo", "<davozovi_logo><object name=\"logo\"/></davozovi_logo>");
        AddScene("ombrix_logo", "<ombrix_logo><object name=\"logo\"/></ombrix_logo>");
        WindowsTest::SetUp();
    }

    // The actions are hooked up before RunThread, since loading steps run on another thread from
    // then on. The caller does not own the returned pointer: the screen is deleted after it has
    // stopped, not by the test.
    TestLoading* Start(float barLength, bool logos = false)
    {
        TestLoading* screen = new TestLoading(barLength, logos);
        screen->SetAction("on_complete", onComplete.Callback());
        screen->SetAction("on_delete", deleted.Callback());
        screen->RunThread();
        return screen;
    }
    // Waits (without frames) until the loader has taken the share.
    static bool WaitFor(TestLoading* screen, float share)
    {
        for (int i = 0; i < 2000; ++i) {
            if (screen->Loaded() >= share)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool Gone() const { return Contains(TestJournal().Lines(), "deleted"); }

    CallRecorder onComplete{"on_complete"};
    CallRecorder deleted{"on_delete"};
};

TEST_F(LoadingScreenTest, TheDisplayCatchesUpAtFrameSpeedThenTheScreenCompletesAndGoes)
{
    TestLoading* screen = Start(1.0f);
    screen->allowed = 0.3f;
    ASSERT_TRUE(WaitFor(screen, 0.3f));
    const float dt = 0.1f;
    float before = 0.f;
    // Eight frames of 0.1 would allow 0.8, well past the reported 0.3, so the check after the loop
    // shows that the display stops at the share and not for lack of time.
    for (int i = 0; i < 8; ++i) {
        Frame(dt);
        EXPECT_LE(screen->GetShown() - before, dt + 1e-5f);
        before = screen->GetShown();
    }
    EXPECT_NEAR(0.3f, screen->GetShown(), 1e-4f) << "held at the reported share";
    EXPECT_EQ(FORM_STATE_WORKING, screen->GetState());

    // A jump to the end still moves the display by at most dt per frame.
    screen->allowed = 1.f;
    // Waits for m_bLoaded without running frames; otherwise the frames counted below could pass
    // before the loader has seen the new share.
    for (int i = 0; i < 200 && !screen->Loaded100(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frame(0.f);
    EXPECT_NEAR(0.3f, screen->GetShown(), 1e-4f) << "a frame of dt 0 does not move it";
    int frames = 0;
    // From 0.3 to 1 there is 0.7 left, so at 0.1 a frame the screen needs at least 7 frames. The
    // limit of 30 ends the loop if it never goes.
    for (; frames < 30 && !Gone(); ++frames) {
        before = screen->GetShown();
        Frame(dt);
        // The frame just run may have deleted the screen, so this is asked again before it is
        // read.
        if (!Gone()) {
            EXPECT_LE(screen->GetShown() - before, dt + 1e-5f);
        }
    }
    EXPECT_GE(frames, 7);
    const std::vector<std::string> lines = TestJournal().Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("built", lines[0]);
    EXPECT_EQ("first step:boxes", lines[1]) << "the shared boxes come first";
    EXPECT_EQ("complete:2", lines[2]);
    EXPECT_EQ("on_complete:loading", lines[3]);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "complete:2"));
}

TEST_F(LoadingScreenTest, WithoutADisplayTheScreenStopsInTheFirstFrameAfterTheWork)
{
    TestLoading* screen = Start(0.f);
    // Two frames with allowed still 0 show that the screen keeps working without a display; a
    // total of 0 alone must not count as finished.
    Frame();
    Frame();
    EXPECT_EQ(FORM_STATE_WORKING, screen->GetState());
    EXPECT_EQ(0.f, screen->GetTotal());
    screen->allowed = 1.f;
    for (int i = 0; i < 2000 && !screen->Loaded100(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frame();
    // With a total of 0, a progress taken as shown divided by total would be 0/0, which is NaN.
    EXPECT_FALSE(std::isnan(screen->animation().progress("loading")));
    EXPECT_TRUE(Contains(TestJournal().Lines(), "on_complete:loading"));
    for (int i = 0; i < 5 && !Gone(); ++i)
        Frame();
    EXPECT_TRUE(Gone());
}

TEST_F(LoadingScreenTest, WorkDoneBeforeTheScreenRunsStopsItInsideRun)
{
    TestLoading* screen = Start(2.0f);
    screen->allowed = 1.f;
    // No frame runs during this wait, so the run queued by RunThread is still pending and the
    // state stays idle although the work is done.
    for (int i = 0; i < 2000 && !screen->Loaded100(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(FORM_STATE_IDLE, screen->GetState());
    Frame();  // the queued run: the display jumps to its end and the screen stops
    const std::vector<std::string> lines = TestJournal().Lines();
    ASSERT_GE(lines.size(), 4u);
    // Index 2 comes right after "built" and the first step's entry. Here on_complete precedes
    // OnComplete, the reverse of the first test, because the screen already stops inside its run.
    EXPECT_EQ("on_complete:loading", lines[2]);
    EXPECT_EQ(0u, lines[3].find("complete:")) << "OnComplete follows in the same frame's update";
    for (int i = 0; i < 5 && !Gone(); ++i)
        Frame();
    EXPECT_TRUE(Gone());
}

TEST_F(LoadingScreenTest, LogosPlayInFrontLastFirstAndTheScreenRunsWhenTheFirstFades)
{
    TestLoading* screen = Start(0.5f, true);
    const std::vector<cGameForm*> logos = screen->GetLogos();
    ASSERT_EQ(2u, logos.size());
    EXPECT_EQ("davozovi_logo", logos[0]->GetName());
    EXPECT_EQ("ombrix_logo", logos[1]->GetName());
    EXPECT_EQ("false", Prop(screen, "logo_end"));
    EXPECT_EQ(FORM_STATE_APPEAR, logos[1]->GetState());
    EXPECT_EQ(FORM_STATE_IDLE, logos[0]->GetState());

    // Each form starts when the one in front of it begins to disappear.
    std::vector<std::string> order;
    // allowed is still 0, so the loader cannot report the end while the loop reads the screen. A
    // form enters order once, when it is first seen appearing.
    for (int i = 0; i < 20; ++i) {
        Frame();
        for (cGameForm* form : {logos[1], logos[0], static_cast<cGameForm*>(screen)})
            if (form->GetState() == FORM_STATE_APPEAR &&
                std::find(order.begin(), order.end(), form->GetName()) == order.end())
                order.push_back(form->GetName());
    }
    // The logo in front was already appearing before the loop and has moved on by the first look,
    // so its name is not listed.
    EXPECT_EQ((std::vector<std::string>{"davozovi_logo", "loading"}), order);
    EXPECT_EQ("true", Prop(logos[0], "logo_end"));
    EXPECT_EQ("true", Prop(screen, "logo_end"));
    screen->allowed = 1.f;
    // The sleep gives the loading thread time to take the full share between frames.
    for (int i = 0; i < 40 && !Gone(); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(Gone());
}

// The skipping tap on a logo with a one-second appear phase.
class LogoTest : public WindowsTest {
protected:
    // All three phases last one second, so seconds and shares of a phase are the same number: 0.4
    // s into appear is a progress of 0.4.
    void SetUp() override
    {
        AddScene("splash", "<splash><object name=\"picture\"/></splash>");
        WindowsTest::SetUp();
        owner = new JournalForm("owner", camera);
        logo = new cGameLogo("splash", owner);
        RenderedObject* picture = new RenderedObject("anim", logo);
        picture->render.set_length("appear", 1.f);
        picture->render.set_length("working", 1.f);
        picture->render.set_length("disappear", 1.f);
        Frame(0.f);
    }
    JournalForm* owner = nullptr;
    cGameLogo* logo = nullptr;
};

TEST_F(LogoTest, ATapAfterTheFirstMomentSkipsToTheMirroredPointOfDisappear)
{
    EXPECT_EQ(camera, logo->GetParent());
    EXPECT_EQ(-1000.f, logo->geometry().GetLocalMatrix().GetTranslation().z);
    EXPECT_EQ("false", Prop(owner, "logo_end"));
    logo->Run();
    Frame(0.1f);
    Press(logo, input_const::POINTER_BUTTON_0);
    EXPECT_EQ(FORM_STATE_APPEAR, logo->GetState()) << "too early: ignored";
    Frame(0.1f);
    Frame(0.1f);
    Frame(0.1f);  // 0.4 s into appear
    Press(logo, input_const::POINTER_BUTTON_0);
    EXPECT_EQ(FORM_STATE_DISAPPEAR, logo->GetState());
    // Appear was 0.4 done, so disappear starts at 1 - 0.4 = 0.6, the matching point of the
    // fade-out, and not at its beginning.
    EXPECT_NEAR(0.6f, logo->animation().progress("disappear"), 0.02f);
    EXPECT_EQ(FORM_STATE_APPEAR, owner->GetState()) << "the owner starts as the logo fades";

    Press(logo, input_const::POINTER_BUTTON_0);  // taps while disappearing are ignored
    EXPECT_NEAR(0.6f, logo->animation().progress("disappear"), 0.02f);
    logo->children().FindChild("anim")->GetRender()->stop();  // the disappear phase ends
    ASSERT_TRUE(RunUntil(logo, FORM_STATE_STOPPED));
    EXPECT_EQ("true", Prop(owner, "logo_end"));
}

TEST_F(LogoTest, ALogoWithoutItsSceneStopsAsSoonAsItWorks)
{
    // No scene is registered under this name and no picture is added, so the logo has no phase
    // lengths to wait for.
    cGameLogo* empty = new cGameLogo("missing_logo", owner);
    Frame(0.f);
    empty->Run();
    ASSERT_TRUE(RunUntil(empty, FORM_STATE_STOPPED));
    EXPECT_NE(FORM_STATE_IDLE, owner->GetState()) << "the chain goes on";
    empty->SetLogoTexture(res_ptr<cTextureResource>());  // logged, nothing else
}

}  // namespace

// The app delegate's lifecycle against the game thread: every order of focus
// in, focus out, window close and terminate ends with the game thread run
// out, the pause lock free and the game saved; the window's close goes to
// the game's close handler on the game thread; the run options that end a
// run after a number of frames and time frames by a fixed step.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "app_delegate.h"
#include "app_settings.h"
#include "iphone_application.h"
#include "logo_images.h"
#include "platform.h"

namespace {

// The game the test entry point runs: counts frames and saves, and sleeps
// a little per frame (there is no view, so nothing paces the frames).
class CountingGame : public cGameBaseApp {
public:
    bool IsGraphicsReady() override { return true; }
    bool Update(float dt) override
    {
        steps.push_back(dt);
        frames.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return true;
    }
    void Render() override {}
    void Save() override { saves.fetch_add(1); }
    void GameDidBecomeActive() override {}
    void GameWillGoBackground() override {}

    std::atomic<int> frames{0};
    std::atomic<int> saves{0};
    std::vector<float> steps;
};

CountingGame* g_game = nullptr;
std::atomic<bool> g_mayRun{true};

int CountingEntry(const sApplicationData&)
{
    while (!g_mayRun.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Singletone<ciPhoneApplication>::instance()->Run(g_game) == 0 ? 0 : 3;
}

// Whether another thread can take the pause lock within a second.
bool PauseLockIsFree()
{
    auto taken = std::async(std::launch::async, [] {
        cCriticalSection& lock = Singletone<ciPhoneApplication>::instance()->GetPauseLock();
        lock.Enter();
        lock.Leave();
        return true;
    });
    return taken.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
}

bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    for (int i = 0; i < ms && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        cAppSettings::Shared().Reset();
        cAppSettings::Shared().Set("skip_fixed_waits", "1");
        game.reset(new CountingGame);
        g_game = game.get();
        g_mayRun.store(true);
    }
    void TearDown() override
    {
        delegate.reset();
        g_game = nullptr;
        SingletoneManager::process().DeleteAll();
        cAppSettings::Shared().Reset();
    }

    void Launch(const sRunOptions& options = sRunOptions(), bool createView = false)
    {
        delegate.reset(new eaglAppDelegate(options, createView));
        ASSERT_TRUE(delegate->DidFinishLaunching(&CountingEntry));
    }
    bool Running()
    {
        return WaitUntil([] { return Singletone<ciPhoneApplication>::instance()->is_runned(); });
    }
    bool GameThreadFinished()
    {
        return WaitUntil([] {
            cMainLoop* loop = cMainLoop::instance(false);
            return loop == nullptr || loop->is_finished();
        });
    }
    // Lets some frames run (or none, while paused).
    void SomeTime() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    std::unique_ptr<CountingGame> game;
    std::unique_ptr<eaglAppDelegate> delegate;
};

void Apply(eaglAppDelegate& d, char op)
{
    switch (op) {
    case 'I': d.DidBecomeActive(); break;
    case 'O': d.WillResignActive(); break;
    case 'C': d.OnWindowClose(); break;
    case 'T': d.WillTerminate(); break;
    default: FAIL() << "no such step " << op;
    }
}

}  // namespace

// Steps: I focus in, O focus out (resign), C window close (no close handler:
// the close quits), T terminate.  Steps before "|" happen before the game
// reaches its frame loop.  At the end the delegate terminates unless that
// already happened.  Every run saves exactly once per way into the
// background: each resign of an active game, and the end of a loop that
// ended while active.
TEST_F(LifecycleTest, EveryOrderOfFocusCloseAndTerminateEndsCleanly)
{
    const struct Case {
        const char* steps;
        int saves;
    } cases[] = {
        {"", 1},          // terminate while active: the loop's end saves
        {"I", 1},         // the first focus takes and releases nothing
        {"OI", 2},        // resign saves, the end saves again
        {"O", 1},         // terminate while paused releases the resign's lock
        {"OOI", 2},       // a second focus loss takes the lock once
        {"IIOI", 2},
        {"C", 1},         // close while active: the game quits and saves
        {"OC", 1},        // close while paused quits at once
        {"OIC", 2},
        {"TIOC", 1},      // after terminate nothing counts
        {"O|I", 1},       // focus lost before the game ran: nothing to save yet
        {"O|", 1},        // paused before the loop, terminated: the loop's end saves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("steps \"") + c.steps + "\"");
        SetUp();
        const std::string steps = c.steps;
        const bool gated = steps.find('|') != std::string::npos;
        g_mayRun.store(!gated);
        Launch();
        size_t i = 0;
        if (gated) {
            for (; steps[i] != '|'; ++i)
                Apply(*delegate, steps[i]);
            ++i;
            g_mayRun.store(true);
        }
        ASSERT_TRUE(Running());
        SomeTime();
        for (; i < steps.size(); ++i) {
            Apply(*delegate, steps[i]);
            SomeTime();
        }
        delegate->WillTerminate();
        EXPECT_TRUE(GameThreadFinished());
        EXPECT_FALSE(delegate->IsPauseHeld());
        EXPECT_TRUE(PauseLockIsFree());
        EXPECT_EQ(game->saves.load(), c.saves);
        TearDown();
    }
}

// A close handler: the close reaches it on the game thread at the next frame
// and the game goes on; the handler's own quit ends the loop, which saves.
class QuitQuestion {
public:
    void OnClose(bool)
    {
        thread = std::this_thread::get_id();
        if (++asked == 2)
            Singletone<ciPhoneApplication>::instance()->Terminate();
    }
    std::atomic<int> asked{0};
    std::thread::id thread;
};

TEST_F(LifecycleTest, TheWindowsCloseAsksTheGameOnTheGameThread)
{
    QuitQuestion question;
    Launch();
    ASSERT_TRUE(Running());
    Singletone<ciPhoneApplication>::instance()->SetCloseHandler(MakeCallback(&question, &QuitQuestion::OnClose));
    delegate->OnWindowClose();  // the player says no
    ASSERT_TRUE(WaitUntil([&] { return question.asked.load() == 1; }));
    EXPECT_NE(question.thread, std::this_thread::get_id());
    // The game goes on: frames come (as soon as the game thread gets the
    // processor), and nothing is saved.
    const int frames = game->frames.load();
    EXPECT_TRUE(WaitUntil([&] { return game->frames.load() > frames; }));
    EXPECT_EQ(game->saves.load(), 0);

    delegate->OnWindowClose();  // yes
    EXPECT_TRUE(GameThreadFinished());
    EXPECT_EQ(question.asked.load(), 2);
    EXPECT_EQ(game->saves.load(), 1);
    EXPECT_EQ(delegate->RunLoop(), 0);
}

TEST_F(LifecycleTest, AFrameLimitEndsTheRunAfterExactlyThatManyFixedSteps)
{
    sRunOptions options;
    options.frames = 7;
    options.step = 0.02;
    Launch(options);
    EXPECT_EQ(delegate->RunLoop(), 0);
    EXPECT_EQ(game->frames.load(), 7);
    EXPECT_EQ(game->saves.load(), 1);
    ASSERT_EQ(game->steps.size(), 7u);
    EXPECT_FLOAT_EQ(game->steps[0], 0.f);  // the first frame starts the time base
    for (size_t i = 1; i < game->steps.size(); ++i)
        EXPECT_NEAR(game->steps[i], 0.02, 1e-6) << "frame " << i;
    EXPECT_TRUE(cAppSettings::Shared().GetBool("skip_fixed_waits", false));
}

// The main thread's loop sleeps until each step of its timer, however
// little is left of the step: one pass per step (and one per burst of window
// events), without a view and with the headless view.
TEST_F(LifecycleTest, TheMainLoopSleepsUntilEachTimerStepWithoutPolling)
{
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "headless view" : "no view");
        SetUp();
        sRunOptions options;
        options.headless = view;
        options.frames = view ? 30 : 1000;  // half a second at 60 frames a second; 200 ms of sleeping frames
        Launch(options, view);
        EXPECT_EQ(delegate->RunLoop(), 0);
        EXPECT_GE(delegate->TimerSteps(), 10);
        EXPECT_LE(delegate->LoopPasses(), delegate->TimerSteps() + 5);
        TearDown();
    }
}

// With the logo sequence on: the view takes no touches and the engine hears
// that the logos play until the engine's stop has faded the loading
// picture out; the main thread's timer steps the sequence.
TEST_F(LifecycleTest, TheLogosHoldTheTouchesUntilTheEnginesStopHasFadedThemOut)
{
    cAppSettings::Shared().Erase("skip_fixed_waits");
    cAppSettings::Shared().Set("logos.play", "1");
    Launch();
    ASSERT_TRUE(Running());
    ASSERT_NE(delegate->Logos(), nullptr);
    EXPECT_FALSE(IsLogosPlayFinished());
    EXPECT_FALSE(delegate->glview().can_recieve_touches());
    for (int i = 0; i < 300; ++i)
        delegate->OnTimer(0.01f);
    EXPECT_FALSE(IsLogosPlayFinished());
    StopLogos(true);  // the engine has loaded
    for (int i = 0; i < 600 && !IsLogosPlayFinished(); ++i)
        delegate->OnTimer(0.01f);
    EXPECT_TRUE(IsLogosPlayFinished());
    EXPECT_TRUE(delegate->glview().can_recieve_touches());
    delegate->WillTerminate();
    EXPECT_TRUE(GameThreadFinished());
}

// A worker still building when the run ends (the loading screen's thread
// in the middle of a menu): it notes when it is done and how many saves had
// been made by then.
class SlowLoader : public cThread {
public:
    SlowLoader() : cThread(0) {}
    ~SlowLoader() override { WaitForExit(); }
    bool ProcessThread() override
    {
        inStep.store(true);
        while (!IsTerminated())
            Sleep(1);
        Sleep(200);  // the rest of the form it builds
        savesWhenDone.store(g_game->saves.load());
        done.store(true);
        return false;
    }
    std::atomic<bool> inStep{false};
    std::atomic<bool> done{false};
    std::atomic<int> savesWhenDone{-1};
};

// However the run ends, the workers have ended before the game saves and
// before the run is over (the services they use go right after it).
TEST_F(LifecycleTest, TheEndOfARunWaitsForEveryWorkerBeforeTheSave)
{
    for (const char* end : {"frame limit", "terminate", "window close"}) {
        SCOPED_TRACE(end);
        SetUp();
        sRunOptions options;
        if (std::string(end) == "frame limit")
            options.frames = 5;
        // Building already when the game starts (a worker ended before its
        // first step runs none).
        SlowLoader loader;
        loader.RunThread();
        ASSERT_TRUE(WaitUntil([&] { return loader.inStep.load(); }));
        Launch(options);
        ASSERT_TRUE(Running());
        if (std::string(end) == "terminate")
            delegate->WillTerminate();
        else if (std::string(end) == "window close")
            delegate->OnWindowClose();
        EXPECT_EQ(delegate->RunLoop(), 0);
        EXPECT_TRUE(loader.done.load()) << "the run ended while a worker was building";
        EXPECT_EQ(loader.savesWhenDone.load(), 0) << "saved while a worker was building";
        EXPECT_EQ(game->saves.load(), 1);
        TearDown();
    }
}

// A terminate that comes before the game thread's first step (a signal at
// launch): the thread ends without running the game, and the main loop
// still sees it finish.
TEST_F(LifecycleTest, ATerminateRightAfterLaunchEndsTheRunEvenBeforeTheGameRan)
{
    for (int round = 0; round < 20; ++round) {
        SetUp();
        Launch();
        delegate->WillTerminate();
        EXPECT_TRUE(GameThreadFinished());
        EXPECT_EQ(delegate->RunLoop(), 0);
        TearDown();
    }
}

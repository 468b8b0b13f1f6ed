// The application base and the platform's application object: the frame
// clock (clamp, carry, reset), activation handlers, termination, the
// orientation and window rectangle, and frames run headless on an injected
// clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame_timer.h"
#include "graphics_services.h"
#include "iphone_application.h"

namespace {

// What the tests of one case saw, in order.
using Journal = std::vector<std::string>;

// A BaseApp whose frame loop is a test's script.
class ScriptedApp : public BaseApp {
public:
    double GetTime() override { return clock; }
    int RunInternal() override
    {
        if (loop)
            loop();
        return 42;
    }
    void OnActivateChangedInternal() override { journal->push_back(is_activated() ? "app:on" : "app:off"); }

    double clock = 0.0;
    std::function<void()> loop;
    Journal* journal = nullptr;
};

// A game that records its steps and answers false from Update at a chosen
// frame.
class RecordingGame : public cGameBaseApp {
public:
    bool IsGraphicsReady() override { return true; }
    bool Update(float dt) override
    {
        steps.push_back(dt);
        if (onUpdate)
            onUpdate(steps.size());
        return static_cast<int>(steps.size()) != stopAtFrame;
    }
    void Render() override { ++renders; }
    void Save() override { journal->push_back("game:save"); }
    void GameDidBecomeActive() override { journal->push_back("game:active"); }
    void GameWillGoBackground() override { journal->push_back("game:background"); }

    std::vector<float> steps;
    int renders = 0;
    int stopAtFrame = -1;
    std::function<void(std::size_t)> onUpdate;
    Journal* journal = nullptr;
};

// An activation handler that writes "<tag>:<0|1>".
struct Listener {
    std::string tag;
    Journal* journal;
    BaseApp* terminates = nullptr;  // terminates this application when called
    void OnActivate(bool active)
    {
        journal->push_back(tag + ":" + (active ? "1" : "0"));
        if (terminates != nullptr)
            terminates->Terminate();
    }
    cCallback<bool> Handler() { return MakeCallback(this, &Listener::OnActivate); }
};

// ---------------------------------------------------------------------------
// Frame clock
// ---------------------------------------------------------------------------

// An application and a game that write to one journal.
class BaseAppTest : public ::testing::Test {
protected:
    BaseAppTest()
    {
        app.journal = &journal;
        game.journal = &journal;
    }
    Journal journal;
    ScriptedApp app;
    RecordingGame game;
};
using FrameClock = BaseAppTest;
using Activation = BaseAppTest;

TEST_F(FrameClock, StepsClampCarryAndRestartAfterResetsAndActivationChanges)
{
    enum Kind { FRAME, CLOCK_FRAME, RESET, DEACTIVATE, ACTIVATE };
    const struct Step {
        const char* what;
        Kind kind;
        double t;       // timestamp (FRAME) or clock (CLOCK_FRAME)
        double dt;      // expected step (frames only)
    } steps[] = {
        {"the first frame after Run", FRAME, 5.0, 0.0},
        {"a plain step", FRAME, 5.05, 0.05},
        {"a gap of half a second is clamped", FRAME, 5.55, 0.1},
        {"a timestamp before the last frame", FRAME, 5.5, 0.0},
        {"the last frame time stayed", FRAME, 5.6, 0.05},
        {"timestamp 0 reads the clock", CLOCK_FRAME, 5.62, 0.02},
        {"", RESET, 0, 0},
        {"the frame after ResetTime", FRAME, 9.0, 0.0},
        {"time runs on from there", FRAME, 9.03, 0.03},
        {"", DEACTIVATE, 0, 0},
        {"", ACTIVATE, 0, 0},
        {"the frame after an activation change", FRAME, 20.0, 0.0},
        {"exactly the clamp", FRAME, 20.1, 0.1},
    };

    std::vector<std::string> frames;
    app.loop = [&] {
        for (const Step& s : steps) {
            switch (s.kind) {
            case FRAME: app.DoFrame(s.t); break;
            case CLOCK_FRAME: app.clock = s.t; app.DoFrame(0.0); break;
            case RESET: app.ResetTime(); break;
            case DEACTIVATE: app.SetActivatedInternal(false); break;
            case ACTIVATE: app.SetActivatedInternal(true); break;
            }
            if (s.kind == FRAME || s.kind == CLOCK_FRAME)
                frames.push_back(s.what);
        }
    };
    EXPECT_EQ(app.Run(&game), 42);

    ASSERT_EQ(game.steps.size(), frames.size());
    std::size_t frame = 0;
    double sum = 0.0;
    for (const Step& s : steps) {
        if (s.kind != FRAME && s.kind != CLOCK_FRAME)
            continue;
        EXPECT_NEAR(game.steps[frame], s.dt, 1e-6) << s.what;
        sum += game.steps[frame];
        ++frame;
    }
    EXPECT_EQ(game.steps[2], 0.1f) << "the clamp is the float nearest 0.1";
    EXPECT_NEAR(app.GetTimeFromStart(), sum, 1e-5);
    EXPECT_EQ(game.renders, static_cast<int>(frames.size()));
}

TEST_F(FrameClock, FloatStepsAddUpToTheClockThroughTheCarry)
{
    // Steps of 1/60 s narrowed to float each lose a little; the carry hands
    // the loss to the next step, so the sum stays on the clock.
    const double start = 1000.0;
    const int frames = 600;
    app.loop = [&] {
        for (int i = 0; i <= frames; ++i)
            app.DoFrame(start + i / 60.0);
    };
    app.Run(&game);

    double sum = 0.0;
    for (float dt : game.steps)
        sum += dt;
    const double elapsed = (start + frames / 60.0) - start;
    EXPECT_NEAR(sum, elapsed, 1e-8);
    // Without the carry the error would be hundreds of times larger.
    const double lossPerStep = std::fabs(static_cast<double>(static_cast<float>(1.0 / 60.0)) - 1.0 / 60.0);
    EXPECT_GT(lossPerStep * frames, 1e-7);
}

TEST_F(FrameClock, UpdateAnsweringFalseStillRendersAndTerminates)
{
    Listener a{"a", &journal};
    app.AddActivateHandler(a.Handler());
    game.stopAtFrame = 2;
    app.loop = [&] {
        for (int i = 0; i < 5 && !app.is_terminated(); ++i)
            app.DoFrame(1.0 + i * 0.01);
        EXPECT_TRUE(app.is_terminated());
        EXPECT_EQ(app.GetActivateHandlerCount(), 0u);
    };
    app.Run(&game);
    EXPECT_EQ(game.steps.size(), 2u);
    EXPECT_EQ(game.renders, 2);
    EXPECT_TRUE(app.is_runned());
    EXPECT_EQ(app.GetGame(), nullptr);
}

TEST_F(FrameClock, AFrameWithoutAGameOnlyTerminates)
{
    Listener a{"a", &journal};
    app.AddActivateHandler(a.Handler());
    app.DoFrame(3.0);
    EXPECT_TRUE(app.is_terminated());
    EXPECT_EQ(app.GetActivateHandlerCount(), 0u);
    EXPECT_EQ(app.GetTimeFromStart(), 0.f);
    EXPECT_TRUE(journal.empty());
}

// ---------------------------------------------------------------------------
// Activation
// ---------------------------------------------------------------------------

TEST_F(Activation, HandlersRunInOrderAfterThePlatformsOwnReaction)
{
    Listener a{"a", &journal}, b{"b", &journal}, c{"c", &journal};
    app.AddActivateHandler(a.Handler());
    app.AddActivateHandler(b.Handler());
    app.AddActivateHandler(a.Handler());  // equal: not added again
    app.AddActivateHandler(cCallback<bool>());
    app.AddActivateHandler(cCallback<bool>());  // two empty ones are equal too
    app.AddActivateHandler(c.Handler());
    EXPECT_EQ(app.GetActivateHandlerCount(), 4u);

    // Before Run only the platform's reaction runs.
    app.SetActivatedInternal(true);
    app.SetActivatedInternal(false);
    EXPECT_EQ(journal, (Journal{"app:on", "app:off"}));
    journal.clear();

    app.loop = [&] {
        EXPECT_TRUE(app.is_activated());  // Run activates without telling anyone
        EXPECT_TRUE(journal.empty());
        app.SetActivatedInternal(true);  // no change: nothing is called
        app.SetActivatedInternal(false);
        app.RemoveActivateHandler(b.Handler());
        app.SetActivatedInternal(true);
    };
    app.Run(&game);
    EXPECT_EQ(journal, (Journal{"app:off", "a:0", "b:0", "c:0", "app:on", "a:1", "c:1"}));
    EXPECT_EQ(app.GetActivateHandlerCount(), 0u) << "Run releases the handlers on its way out";
}

TEST_F(Activation, AHandlerThatTerminatesEndsTheRound)
{
    Listener a{"a", &journal}, quit{"quit", &journal, &app}, b{"b", &journal};
    app.AddActivateHandler(a.Handler());
    app.AddActivateHandler(quit.Handler());
    app.AddActivateHandler(b.Handler());
    app.loop = [&] {
        app.DoFrame(1.0);
        app.DoFrame(1.05);
        app.SetActivatedInternal(false);
        // The time base was not restarted: the next step is a real one.
        app.DoFrame(1.08);
        // Terminated: changes no longer reach handlers.
        app.SetActivatedInternal(true);
    };
    app.Run(&game);
    EXPECT_EQ(journal, (Journal{"app:off", "a:0", "quit:0", "app:on"}));
    ASSERT_EQ(game.steps.size(), 3u);
    EXPECT_NEAR(game.steps[2], 0.03, 1e-6);
    EXPECT_TRUE(app.is_terminated());
}

// The platform's main thread terminates the application while the game
// thread's Run ends its loop and lets go of the handlers, and while handlers
// are still being added: the handler list is shared between the two
// (ThreadSanitizer runs this test with scripts/test --tsan).
TEST_F(Activation, TerminateFromAnotherThreadWhileRunReleasesTheHandlers)
{
    for (int round = 0; round < 50; ++round) {
        ScriptedApp racing;
        racing.journal = &journal;
        std::vector<Listener> listeners(8, Listener{"h", &journal});
        std::atomic<bool> looping{false};
        racing.loop = [&] {
            for (Listener& l : listeners)
                racing.AddActivateHandler(l.Handler());
            looping.store(true);
            while (!racing.is_terminated())
                racing.RemoveActivateHandler(listeners[0].Handler());
        };
        std::thread gameThread([&] { racing.Run(&game); });
        while (!looping.load())
            std::this_thread::yield();
        racing.Terminate();
        gameThread.join();
        EXPECT_TRUE(racing.is_terminated());
        EXPECT_EQ(racing.GetActivateHandlerCount(), 0u);
    }
}

// ---------------------------------------------------------------------------
// The platform's application object
// ---------------------------------------------------------------------------

// A clock the test moves by hand.
class ManualClock : public cFrameClock {
public:
    double Now() override { return now.load(); }
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override { }
    std::atomic<double> now{0.0};
};

class ApplicationObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        app = Singletone<ciPhoneApplication>::instance();
        app->SetClock(&clock);
    }
    void TearDown() override { SingletoneManager::process().DeleteAll(); }

    ManualClock clock;
    ciPhoneApplication* app = nullptr;
};

TEST_F(ApplicationObjectTest, RunsFramesHeadlessOnTheInjectedClockAcrossAPause)
{
    Journal journal;
    Listener sound{"sound", &journal};
    app->AddActivateHandler(sound.Handler());
    RecordingGame game;
    game.journal = &journal;
    clock.now = 50.0;

    // The platform's main thread pauses and resumes the application while
    // the game thread runs its frames.
    std::atomic<bool> pauseWanted{false};
    std::thread mainThread([&] {
        while (!pauseWanted.load())
            std::this_thread::yield();
        cCriticalSectionLock pause(app->GetPauseLock());
        app->SetActivatedInternal(false);
        clock.now = clock.now + 30.0;  // a long time in the background
        app->SetActivatedInternal(true);
    });
    std::size_t activeAt = 0;
    game.onUpdate = [&](std::size_t frame) {
        clock.now = clock.now + 1.0 / 30.0;
        if (frame == 3)
            pauseWanted = true;
        if (activeAt == 0 && !journal.empty() && journal.back() == "sound:1")
            activeAt = frame;
        if (activeAt != 0 && frame == activeAt + 2)
            app->Terminate();
    };
    EXPECT_EQ(app->Run(&game), 0);
    mainThread.join();

    // The game's own end of the loop deactivates it once more (it saves);
    // the handlers were let go by the termination.
    EXPECT_EQ(journal, (Journal{"game:save", "game:background", "sound:0", "game:active", "sound:1", "game:save",
                                "game:background"}));
    ASSERT_GE(game.steps.size(), 5u);
    EXPECT_EQ(game.steps[0], 0.f);
    EXPECT_NEAR(game.steps[1], 1.0 / 30.0, 1e-6);
    // The frame that saw the change was the first with a step of 0; the
    // background time is not handed to the game.
    EXPECT_EQ(game.steps[activeAt - 1], 0.f);
    EXPECT_NEAR(game.steps[activeAt], 1.0 / 30.0, 1e-6);
    for (float dt : game.steps)
        EXPECT_LE(dt, 0.1f);
    EXPECT_EQ(game.renders, static_cast<int>(game.steps.size()));
    EXPECT_TRUE(app->is_terminated());
    EXPECT_EQ(app->GetActivateHandlerCount(), 0u);
    EXPECT_EQ(app->GetGame(), nullptr);
}

TEST_F(ApplicationObjectTest, ActivationChangesWithoutAGameReachOnlyTheHandlers)
{
    Journal journal;
    EXPECT_FALSE(app->is_activated());
    app->SetActivatedInternal(true);  // no game, not run: nothing to tell
    app->SetActivatedInternal(false);
    EXPECT_TRUE(journal.empty());
    EXPECT_DOUBLE_EQ(app->GetTime(), 0.0);
    clock.now = 12.5;
    EXPECT_DOUBLE_EQ(app->GetTime(), 12.5);
    app->SetClock(nullptr);
    const double monotonic = cMonotonicClock::Get().Now();
    EXPECT_NEAR(app->GetTime(), monotonic, 1.0);
}

TEST_F(ApplicationObjectTest, OrientationStartsLandscapeAndNotifiesItsCallback)
{
    EXPECT_EQ(app->GetOrientation(), ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_EQ(GetApplicationOrientation(), 2);
    EXPECT_EQ(GetApplication(), static_cast<BaseApp*>(app));

    std::vector<enOrientation> seen;
    struct Recorder {
        std::vector<enOrientation>* seen;
        void OnOrientation(enOrientation o) { seen->push_back(o); }
    } recorder{&seen};
    app->SetOrientationCallback(MakeCallback(&recorder, &Recorder::OnOrientation));
    for (enOrientation o : {ORIENTATION_PORTRAIT, ORIENTATION_LANDSCAPE_LEFT, ORIENTATION_PORTRAIT_UPSIDE_DOWN}) {
        app->SetOrientation(o);
        EXPECT_EQ(GetApplicationOrientation(), static_cast<int>(o));
    }
    EXPECT_EQ(seen, (std::vector<enOrientation>{ORIENTATION_PORTRAIT, ORIENTATION_LANDSCAPE_LEFT,
                                               ORIENTATION_PORTRAIT_UPSIDE_DOWN}));
    app->SetOrientationCallback(cCallback<enOrientation>());
    app->SetOrientation(ORIENTATION_LANDSCAPE_RIGHT);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ApplicationObjectTest, WindowPositionIgnoresTheOriginAndKeepsTheLastFullScreenRect)
{
    const struct {
        int x, y, w, h;
        bool fullscreen;
        int fullW, fullH;  // full-screen rectangle afterwards
    } steps[] = {
        {5, 6, 320, 480, true, 320, 480},
        {1, 1, 640, 960, false, 320, 480},  // windowed: the full-screen rect stays
        {0, 0, 768, 1024, true, 768, 1024},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(SetApplicationWindowPos(s.x, s.y, s.w, s.h, s.fullscreen));
        EXPECT_EQ(app->IsFullScreen(), s.fullscreen);
        EXPECT_EQ(app->GetWindowRect().x, 0);
        EXPECT_EQ(app->GetWindowRect().y, 0);
        EXPECT_EQ(app->GetWindowRect().width, s.w);
        EXPECT_EQ(app->GetWindowRect().height, s.h);
        EXPECT_EQ(app->GetFullScreenRect().width, s.fullW);
        EXPECT_EQ(app->GetFullScreenRect().height, s.fullH);
    }
}

}  // namespace

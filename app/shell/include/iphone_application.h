#pragma once
// The engine's application object on this platform: the BaseApp the game
// runs in, a process-wide singleton created on first use.  It supplies the
// clock frames are timed by, the frame loop of the game thread and the
// game's reactions to activation changes; it keeps the window rectangle the
// graphics device asks for and starts in landscape orientation (home button
// on the right).
//
//     ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
//     app->Run(game);          // on the game thread, until Terminate
//
// The loop waits for the frame signal of the GL view (at once without a
// view: the frame then reads the clock), takes the pause lock and runs one
// frame while the application is active.  The main thread holds the pause
// lock while it deactivates and reactivates the application, so activation
// changes never fall inside a frame.
//
// Closing the window asks the game (RequestClose): the game thread calls the
// close handler at its next frame, which may ask the player first; without a
// handler the close quits.  However the loop ends (the main thread's
// Terminate, the game's own quit), an application still active is
// deactivated once more on the game thread before Run returns, so the game
// saves on every way out.
//
// Making the application reads the app's settings file (cAppSettings).
// Tests inject a clock (SetClock) to run frames headless at chosen times; a
// fixed frame step (SetFixedFrameStep) times frame n at n steps (the frames
// keep their pace).
#include <atomic>
#include <functional>

#include "base_app.h"
#include "callback.h"
#include "singleton.h"
#include "thread.h"

class cFrameClock;

struct sWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ciPhoneApplication : public BaseApp, public Singletone<ciPhoneApplication> {
public:
    ciPhoneApplication();
    ~ciPhoneApplication() override;

    // --- BaseApp ------------------------------------------------------------------
    // Seconds on the application's clock (the monotonic clock unless one was
    // injected).
    double GetTime() override;
    // Frame passes until the application is terminated; then every other
    // registered worker thread is told to end.  Answers 0.
    int RunInternal() override;
    // With a game attached: activated, GameDidBecomeActive; deactivated, the
    // game's Save and then GameWillGoBackground.
    void OnActivateChangedInternal() override;

    // One pass of the frame driver: waits for the frame signal, then runs a
    // frame with the tick's timestamp (0 without one) under the pause lock.
    void UpdateApplication();
    // A frame at `t`, only while the application is activated: first the
    // answers the outside services posted since the last frame
    // (DeliverServiceReplies), then DoFrame.
    void Update(double t);

    // The clock (not owned; null returns to the monotonic clock).
    void SetClock(cFrameClock* clock) { m_clock = clock; }
    // Held around every frame, and by the main thread across a pause.
    cCriticalSection& GetPauseLock() { return m_pauseLock; }
    // The game thread, spared when the loop ends the other workers.
    void SetGameThread(cThread* thread) { m_gameThread.store(thread); }

    // The handler a window close goes to (the game installs a quit
    // question); empty: the close terminates the application.  Called with
    // true on the game thread, at the frame after the request.
    void SetCloseHandler(const cCallback<bool>& handler) { m_closeHandler = handler; }
    const cCallback<bool>& GetCloseHandler() const { return m_closeHandler; }
    // Any thread: the window was closed.  Handled by the next frame.
    void RequestClose() { m_closeRequested.store(true); }
    bool IsCloseRequested() const { return m_closeRequested.load(); }

    // Seconds of game time per frame (0, the default, times frames by the
    // clock).  Set before Run.
    void SetFixedFrameStep(double seconds) { m_fixedStep = seconds; }
    double GetFixedFrameStep() const { return m_fixedStep; }

    // Called on the game thread around every frame that runs (inside the
    // pause lock): before the game's update with the frame's number
    // (counted from 0), after its render.  Set before Run.
    using FrameHook = std::function<void(long frame)>;
    void SetFrameHooks(FrameHook before, FrameHook after);
    // Frames run so far.
    long GetFrameCount() const { return m_frames.load(); }
    // The time of the frame running or last run (seconds on the clock, or
    // the fixed step times the frame's number); 0 before the first frame.
    double GetFrameTime() const { return m_frameTime.load(); }

    // The orientations the application may turn to (enOrientation bits) and
    // whether it follows the device's orientation inside them.
    void SetOrientationMask(int mask, bool followDevice);
    int GetOrientationMask() const { return m_orientationMask; }
    bool IsFollowingDeviceOrientation() const { return m_followDevice; }

    // --- Window -------------------------------------------------------------------
    // Stores the window rectangle as (0, 0, width, height) (x and y are not
    // used) and, when `fullscreen`, the same rectangle as the full-screen
    // rectangle; stores the full-screen flag.  Answers true.
    bool SetWindowPos(int x, int y, int width, int height, bool fullscreen);

    bool IsFullScreen() const { return m_fullScreen; }
    const sWindowRect& GetWindowRect() const { return m_windowRect; }
    const sWindowRect& GetFullScreenRect() const { return m_fullScreenRect; }

private:
    void HandleCloseRequest();
    // The last deactivation of a loop that ended while active.
    void DeactivateAtEnd();

    cFrameClock* m_clock = nullptr;
    std::atomic<bool> m_closeRequested{false};
    double m_fixedStep = 0.0;
    FrameHook m_beforeFrame;
    FrameHook m_afterFrame;
    std::atomic<long> m_frames{0};
    std::atomic<double> m_frameTime{0.0};
    int m_orientationMask = ORIENTATION_LANDSCAPE_RIGHT;
    bool m_followDevice = false;
    cCriticalSection m_pauseLock;
    std::atomic<cThread*> m_gameThread{nullptr};
    cCallback<bool> m_closeHandler;
    bool m_fullScreen = true;
    sWindowRect m_windowRect;
    sWindowRect m_fullScreenRect;
};

// The orientation of the window: the view is always landscape here
// (ORIENTATION_LANDSCAPE_RIGHT, like a device held with its home button on
// the right).
enOrientation GetDeviceOrientation();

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
// The loop waits for the frame signal of the GL view (at once with a
// display-link interval of 0 or no view: the frame then reads the clock),
// takes the pause lock and runs one frame while the application is active.
// The main thread holds the pause lock while it deactivates and reactivates
// the application, so activation changes never fall inside a frame.
//
// Making the application reads the app's settings file (cAppSettings).
// Tests inject a clock (SetClock) to run frames headless at chosen times.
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
    void SetGameThread(cThread* thread) { m_gameThread = thread; }

    // The handler a window close goes to (the game installs a quit
    // question); empty: the close terminates the application.  Called with
    // true on the main thread.
    void SetCloseHandler(const cCallback<bool>& handler) { m_closeHandler = handler; }
    const cCallback<bool>& GetCloseHandler() const { return m_closeHandler; }

    // --- Window -------------------------------------------------------------------
    // Stores the window rectangle as (0, 0, width, height) (x and y are not
    // used) and, when `fullscreen`, the same rectangle as the full-screen
    // rectangle; stores the full-screen flag.  Answers true.
    bool SetWindowPos(int x, int y, int width, int height, bool fullscreen);

    bool IsFullScreen() const { return m_fullScreen; }
    const sWindowRect& GetWindowRect() const { return m_windowRect; }
    const sWindowRect& GetFullScreenRect() const { return m_fullScreenRect; }

private:
    cFrameClock* m_clock = nullptr;
    cCriticalSection m_pauseLock;
    cThread* m_gameThread = nullptr;
    cCallback<bool> m_closeHandler;
    bool m_fullScreen = true;
    sWindowRect m_windowRect;
    sWindowRect m_fullScreenRect;
};

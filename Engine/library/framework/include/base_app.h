#pragma once
// The application base.  It attaches the game, turns the timestamps of the
// platform's frame loop into clamped time steps for the game's Update and
// Render, keeps the activation state with its list of activation handlers,
// the terminate flag, the screen orientation and the game time since start.
// It owns no loop, clock or window: the platform's application object
// derives from it and supplies the clock (GetTime), the frame loop
// (RunInternal) and its own reaction to activation changes.
//
//     class cMyPlatformApp : public BaseApp {
//         double GetTime() override { return clock_seconds(); }
//         int RunInternal() override
//         {
//             while (!is_terminated())
//                 DoFrame(0);          // 0: read the clock through GetTime
//             return 0;
//         }
//     };
//     app->AddActivateHandler(MakeCallback(sound, &cSnd::OnActivate));
//     app->Run(game);                  // returns when the loop ends
//
// A frame's step is the time since the last frame plus what the previous
// step lost when it was narrowed to float, clamped to [0, 0.1] seconds; the
// first frame after Run, after an activation change and after ResetTime has
// a step of 0.
//
// Threads: Run, DoFrame and the game's Update and Render run on the game
// thread; SetActivatedInternal and Terminate come from the platform's main
// thread, while the platform holds its pause lock (so never inside a frame).
// Handlers are added during start-up, before Run.  The handler list has a
// lock of its own: the main thread's Terminate may clear it while the game
// thread's Run does the same at the end of its loop.
#include <atomic>
#include <cstddef>
#include <mutex>

#include "callback.h"

class cShareContent;

// Screen orientations (bit values, so that sets of them fit in one int).
enum enOrientation : int {
    ORIENTATION_UNKNOWN = 0,
    ORIENTATION_LANDSCAPE_LEFT = 1,   // landscape, home button on the left
    ORIENTATION_LANDSCAPE_RIGHT = 2,  // landscape, home button on the right
    ORIENTATION_PORTRAIT = 4,
    ORIENTATION_PORTRAIT_UPSIDE_DOWN = 8,
};

inline bool IsLandscapeOrientation(int o) { return o == ORIENTATION_LANDSCAPE_LEFT || o == ORIENTATION_LANDSCAPE_RIGHT; }
inline bool IsPortraitOrientation(int o) { return o == ORIENTATION_PORTRAIT || o == ORIENTATION_PORTRAIT_UPSIDE_DOWN; }

// What the application calls on the game.  Update and Render run every frame
// (through BaseApp::DoFrame); the platform's application object calls Save,
// GameDidBecomeActive and GameWillGoBackground on activation changes.  The
// other operations are hooks that do nothing unless a game overrides them.
class cGameBaseApp {
public:
    virtual bool IsGraphicsReady() = 0;
    virtual ~cGameBaseApp();
    // One frame's work; false ends the application.
    virtual bool Update(float dt) = 0;
    virtual void StandBy();
    virtual void Render() = 0;
    virtual void Clear();
    virtual void Save();
    virtual void OnShareContent(cShareContent* content);
    virtual void GameDidBecomeActive() = 0;
    virtual void GameWillGoBackground() = 0;
    // The graphics context was lost and has been made again.
    virtual void OnContextLost();
    virtual void OnMoreGamesDataReceived();
    virtual void OnScreenSizeChanged(int width, int height);
};

class BaseApp {
public:
    BaseApp();

    // --- Running ---------------------------------------------------------------
    // Marks the application as run and active (without calling
    // OnActivateChangedInternal or the handlers), attaches the game and stays
    // in RunInternal; when that returns, releases every activation handler,
    // detaches the game and answers RunInternal's result.
    int Run(cGameBaseApp* game);
    // One frame: `t` is the frame's timestamp in seconds, or 0 to read the
    // clock through GetTime.  Calls the game's Update with the step, then
    // its Render (also when Update answered false, which terminates the
    // application).  With no game attached it only terminates.
    void DoFrame(double t);
    // Sets the terminated flag and releases every activation handler; the
    // platform's loop ends when it sees is_terminated().  Answers true.
    bool Terminate();
    // The handler a close request of the platform goes to; the platform's
    // application object keeps it (the base drops it).
    virtual void SetCloseHandler(const cCallback<bool>& handler);
    // The platform's report of an activation change: see base_app.cpp.
    void SetActivatedInternal(bool active);
    // The next frame's step is 0 (after the game thread was blocked for long).
    void ResetTime();

    // --- Memory a loading freed ---------------------------------------------
    // Once a loading is over, what it freed goes back to the system
    // (utils::GiveBackFreeMemory) at the end of the tenth frame from now,
    // when the objects it dropped are deleted too (DeleteLater takes a
    // frame); a later request puts it off.  KeepFreeMemory calls off a
    // request (a new loading starts: its reads take what was freed).  Any
    // thread.
    static void GiveBackFreeMemorySoon();
    static void KeepFreeMemory();

    // Activation handlers, called in order with the new state when the
    // application is activated or deactivated.  An equal handler (both
    // empty, or the same object and function) is not added twice; removing
    // takes out the first equal one.
    void AddActivateHandler(const cCallback<bool>& handler);
    void RemoveActivateHandler(const cCallback<bool>& handler);
    std::size_t GetActivateHandlerCount() const;

    bool is_activated() const { return m_activated.load(); }
    bool is_terminated() const { return m_terminated.load(); }
    bool is_runned() const { return m_runned.load(); }

    // Stores the orientation, then calls the orientation callback with it
    // when one is set.
    void SetOrientation(enOrientation orientation);
    // What SetOrientation stored last (0 until then).
    enOrientation GetOrientation() const { return m_orientation; }
    // Called by SetOrientation with every new value (may be empty).
    void SetOrientationCallback(const cCallback<enOrientation>& callback) { m_orientationCallback = callback; }

    // Game time in seconds: the sum of the steps handed to the game (time
    // lost to the clamp is not counted).
    float GetTimeFromStart() const { return m_timeFromStart; }
    // The attached game (null before Run and after it returns).
    cGameBaseApp* GetGame() const { return m_game.load(); }

    // --- Supplied by the platform ----------------------------------------------
    // The current time in seconds on the application's clock.
    virtual double GetTime() = 0;
    // Called on every change of the activated flag (before the handlers).
    virtual void OnActivateChangedInternal();
    // The frame loop; returns once the application is terminated.
    virtual int RunInternal() = 0;

protected:
    // Not deleted through the base: the platform object is a singleton that
    // dies through its own class.
    ~BaseApp();

private:
    void ClearActivateHandlers();

    // Set and cleared by Run on the game thread; the main thread reads it
    // in its activation reports (OnActivateChangedInternal).
    std::atomic<cGameBaseApp*> m_game{nullptr};
    mutable std::mutex m_handlersLock;  // guards m_activateHandlers
    cHandlerList<bool> m_activateHandlers;
    std::atomic<bool> m_activated{false};
    double m_lastFrameTime = 0.0;
    // What the previous step lost when it was narrowed from double to float.
    double m_carry = 0.0;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_runned{false};
    static std::atomic<int> s_giveBackIn;  // frames until the give-back; 0: none asked
    // When set, the next frame starts a new time base and its step is 0.
    bool m_resetTime = true;
    float m_timeFromStart = 0.f;
    enOrientation m_orientation = ORIENTATION_UNKNOWN;
    cCallback<enOrientation> m_orientationCallback;
};

// The application object the game runs in.  Defined by the platform shell.
BaseApp* GetApplication();

// Fills the scene's services for buttons (analytics, links, mail and
// messages, the rating prompt) with the framework's facades (true), or
// empties them (false).  The application base does it while it lives.
void InstallFrameworkSceneServices(bool install);

#pragma once
// eaglAppDelegate: the program on this machine, from launch to exit.  It
// owns the order of start-up, the window's events and the lifecycle:
//
//     int main(int argc, char** argv) { return RunApplication(argc, argv, &GameMain); }
//
// RunApplication keeps the arguments, reads the shell's options
// (run_options.h), launches (DidFinishLaunching: the settings file and the
// supported features, the analytics glue and the app-open ping, the device,
// the window with its GL view, the logo sequence, the language, the
// orientation mask, the cloud folder, the full-screen movie player and the
// native screens, then the game thread, then the rating alert and the
// marketing glue) and runs the main thread's loop until the game thread has
// finished: window events, the 0.01 s timer step, posted requests.  The
// maker framework's hooks (ombrix_framework.h) run after the delegate's own
// launch and activation.
//
// Lifecycle, main thread:
//   - WillResignActive (focus lost, minimised): takes the application's
//     pause lock (the game thread stops at its next frame boundary), pauses
//     the sound device and deactivates the application, which saves;
//   - DidBecomeActive (focus back): restores the sound, activates the
//     application and gives the lock back;
//   - OnWindowClose: the game's close handler at the next frame (the game
//     may ask the player; a confirmed quit ends the frame loop, which saves
//     on its way out); while paused the close quits at once;
//   - WillTerminate: gives the lock back and ends the game thread.
// An input script's "focus lost" and "focus back" lines (input_script.h)
// take the same roads as the window's focus.
// The delegate remembers whether it holds the pause lock, so any order of
// these (focus lost before the first focus, two focus losses, a close while
// paused or active, a terminate without a resign) takes the lock once,
// gives it back once and ends with the game thread running out.
#include <atomic>
#include <memory>
#include <string>

#include "egl_view.h"
#include "input_script.h"
#include "logo_images.h"
#include "main_loop.h"
#include "run_options.h"

union SDL_Event;
class cFullScreenMovie;
class cNativeScreens;

class eaglAppDelegate {
public:
    // `createView` false: no window (tests of the lifecycle); frames then
    // run without a view.
    explicit eaglAppDelegate(const sRunOptions& options, bool createView = true);
    ~eaglAppDelegate();

    eaglAppDelegate(const eaglAppDelegate&) = delete;
    eaglAppDelegate& operator=(const eaglAppDelegate&) = delete;

    // The live delegate (null without one).
    static eaglAppDelegate* Current();

    // The start-up; false when no window could be made or the input script
    // cannot be read (nothing was started then).
    bool DidFinishLaunching(GameEntryPoint entry);

    void DidBecomeActive();
    void WillResignActive();
    void WillTerminate();
    void OnWindowClose();

    // One step of the main thread's 0.01 s timer.
    void OnTimer(float dt);
    // One window event: lifecycle, typed text, pointer and keys.
    void HandleEvent(const SDL_Event& event);
    // The main thread's loop until the game thread has finished; answers the
    // exit status: the entry point's result, 1 when the input script failed
    // or when a run with a script or a frame limit could not save at its
    // quit (the files not saved are logged).
    int RunLoop();

    // Native screens over the game (the full-screen movie, the screens of
    // native_screens.h): while one is up the pointer, the window's and the
    // input script's, goes to it and not to the game (the game's live
    // touches end).  Any thread.
    void onOpenModalVC();
    void onCloseModalVC();
    bool IsNativeScreenUp() const { return m_nativeScreenUp.load(); }
    // The logo sequence has ended: the view takes touches.
    void onLogosEnded();

    bool IsGameStarted() const { return m_gameStarted; }
    bool IsPauseHeld() const { return m_pauseHeld; }
    bool IsTerminated() const { return m_terminated; }
    eglView& glview() { return m_glview; }
    cFullScreenMovie* Movie() { return m_movie.get(); }
    LogoImagesViewController* Logos() { return m_logos.get(); }
    // The native screens (null without a view).
    cNativeScreens* Screens() { return m_screens.get(); }
    // Passes of RunLoop so far and, of them, the timer's steps: a loop that
    // waits passes once per step and once per burst of window events.
    long LoopPasses() const { return m_loopPasses.load(); }
    long TimerSteps() const { return m_timerSteps.load(); }

private:
    // A script or a frame limit drives the run.
    bool IsUnattendedRun() const { return !m_options.inputFile.empty() || m_options.frames > 0; }
    bool Launch(GameEntryPoint entry);
    void BecomeActive();
    // The pointer and typed text on their way to the game, the window's and
    // the input script's alike: what stands over the game takes them first.
    // The screens of native_screens.h take a release as a tap and the typed
    // text, and keep the rest from the game; typed text else goes on to the
    // game; the full-screen movie takes a release on its skip button and
    // keeps the rest; the logo sequence takes a release as a tap on its
    // picture.  `e` is in view pixels (type 0: neither pointer nor text).
    // True when the event stays above the game.  Either thread.
    bool TakenOverGame(const sInputEvent& e);
    // One script event (game thread): what stands over the game takes it,
    // else the game.
    void SendScriptEvent(const sInputEvent& e);
    // The main thread's turn for the script's focus lines.
    void PlayScriptFocus();
    void InstallFrameHooks();
    void BeforeFrame(long frame);
    void AfterFrame(long frame);
    void ApplyLanguage();
    void ApplyOrientationMask();
    void UpdateViewScale();

    sRunOptions m_options;
    bool m_createView;
    bool m_gameStarted = false;
    bool m_pauseHeld = false;
    bool m_terminated = false;
    std::atomic<bool> m_nativeScreenUp{false};
    std::atomic<bool> m_developerKeys{false};
    std::atomic<bool> m_scriptFailed{false};
    eglView m_glview;  // the window's surface, context and touches
    std::unique_ptr<cInputScript> m_script;
    std::unique_ptr<LogoImagesViewController::iDelegate> m_logoDelegate;
    std::unique_ptr<LogoImagesViewController> m_logos;
    std::unique_ptr<cFullScreenMovie> m_movie;
    std::unique_ptr<cNativeScreens> m_screens;
    std::atomic<int> m_focusAsked{0};  // 1 lose it, 2 get it back (script)
    bool m_scriptPaused = false;        // main thread: the script took the focus
    bool m_scriptTouchDown = false;     // game thread: the game has the script's touch
    float m_scriptTouchX = 0.f;
    float m_scriptTouchY = 0.f;
    long m_pausedTicks = 0;
    std::atomic<long> m_loopPasses{0};
    std::atomic<long> m_timerSteps{0};
};

// Keeps the arguments, launches and runs the main loop; answers the
// process's exit status (2 for unusable options, 1 when the launch failed).
int RunApplication(int argc, char** argv, GameEntryPoint entry);

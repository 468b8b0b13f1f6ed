#pragma once
// cMainLoop: the game thread.  It runs the game's entry point once (GameMain
// in the game; tests give one of their own), and the game's start-up, every
// frame and all drawing happen inside that call; when it returns the thread
// reports itself finished and the shell's main thread ends the process.
//
//     SetApplicationData(argc, argv);          // main thread, at start-up
//     cMainLoop::SetEntry(&GameMain);
//     cMainLoop::instance(true);               // starts the game thread
//     ...
//     cMainLoop::SetActive(false);             // main thread, pause lock held
//     cMainLoop::Terminate();                  // main thread, at the end
//     if (cMainLoop::instance(false)->is_finished()) cMainLoop::Destroy();
//
// Terminate marks the application terminated (its frame loop ends at the
// next check and no longer waits for a frame tick) and asks the thread to
// end; it never waits.  Destroy waits for the thread's end and deletes it.
#include <atomic>

#include "application_data.h"
#include "thread.h"

// The entry point the game thread runs.
using GameEntryPoint = int (*)(const sApplicationData& data);

// The process arguments (kept as given: the pointers must outlive the game).
void SetApplicationData(int argc, char** argv);
// A copy of what SetApplicationData kept ({0, null} before).
sApplicationData GetApplicationData();

class cMainLoop : public cThread {
public:
    // The function the next thread made by instance(true) runs (GameMain
    // unless a test gives another).  Main thread, before instance(true).
    static void SetEntry(GameEntryPoint entry);

    // The game thread object; when there is none and `create` is true, makes
    // it and starts it.  With `create` false it never makes one.
    static cMainLoop* instance(bool create);
    // Waits for the thread to end and deletes it (instance(false) is null
    // afterwards).  Main thread.
    static void Destroy();

    // The entry point has returned, or the thread ended without running it
    // (terminated before its first step).
    bool is_finished() const { return m_finished.load() || !IsAlive(); }
    // What it returned (0 until then).
    int GetResult() const { return m_result.load(); }

    // The application object becomes active or inactive on the calling
    // (main) thread: the game saves and goes to the background, or comes
    // back.  The caller holds the application's pause lock.
    static void SetActive(bool active);
    // Spares this thread from the end of the frame loop, terminates the
    // application, wakes the loop's wait for a tick and asks the thread to end.
    static void Terminate();

    bool ProcessThread() override;

private:
    explicit cMainLoop(GameEntryPoint entry);
    ~cMainLoop() override;

    GameEntryPoint m_entry;
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_result{0};
};

#pragma once
// cGameLoadingScreenBase: the first screen, a form and a worker thread at
// once.  The thread first builds the shared message boxes, then calls the
// derived OnLoading again and again until it sets m_bLoaded; meanwhile the
// game thread moves the progress display (the motion and animation named
// m_progressName, positioned by time) towards m_fLoaded of its length, by at
// most the frame time per frame, and sleeps 10 ms every frame to leave the
// loader room.  Once m_bLoaded is seen OnComplete runs once on the game
// thread; when the display has reached its end the screen stops, fires
// "on_complete" as it starts to disappear, and deletes itself (and its logo
// forms) once stopped, and the memory the loading freed goes back to the
// system a few frames later (BaseApp::GiveBackFreeMemorySoon).  Logo splash forms (game_logo.h) may play in front.
//
//     class cMyLoading : public cGameLoadingScreenBase {
//     public:
//         cMyLoading() : cGameLoadingScreenBase(false, true) { }
//         bool OnLoading() override
//         {
//             LoadNextPack();
//             m_fLoaded = Done() / float(Total());
//             if (Done() == Total()) { m_fLoaded = 1.f; m_bLoaded = true; }
//             return true;
//         }
//         void OnComplete() override { ... }   // game thread
//     };
//     cMyLoading* screen = new cMyLoading();
//     screen->SetAction("on_complete", MakeCallback(game, &cGame::OnGame));
//     screen->RunThread();
//
// While the frame pace is on (frame_pace.h) the thread takes one step
// (the message boxes, then one OnLoading) per frame, so the progress and
// the end of the work come at the same frames in every run.
//
// The 10 ms sleep is skipped when the app setting "skip_fixed_waits" is on
// (tests, the headless run).  A display of length 0 (no "game_loading"
// scene) counts as at its end.
//
// Threads: the loader thread runs ProcessThread, OnLoading and
// cGameMessageBox::Create; the game thread everything else.  m_logos is
// guarded by m_section; m_bLoaded and m_fLoaded have one writer (the loader)
// and only grow.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "callback.h"
#include "game_form.h"
#include "frame_pace.h"
#include "thread.h"

class cGameLoadingScreenBase : public cGameForm, public cThread {
public:
    typedef std::vector<std::pair<std::string, std::string>> tLogoList;  // scene, texture

    // Builds the screen under the camera, its scene ("game_loading" when
    // loadScene) and, with showLogos, the logo chain; the thread waits for
    // RunThread.
    cGameLoadingScreenBase(bool showLogos, bool loadScene);

    // Plays the progress display from its start and runs the form; stops at
    // once when the work is already done.
    void Run() override;
    // A scene callback that calls Run.
    void DoRun(cGameObject*);
    void Update(float dt) override;
    // Disappear fires "on_complete"; stopped deletes the logos, ends the
    // thread and deletes the screen.
    void SelectState(enGameFormState state) override;

    // One step of the work (loader thread); sets m_fLoaded and at last
    // m_bLoaded (m_fLoaded first: 1.0).  The result is not used.
    virtual bool OnLoading() = 0;
    // Once, on the game thread, after m_bLoaded was seen.
    virtual void OnComplete() = 0;
    // The thread's step (see game_loading_screen_base.cpp).
    bool ProcessThread() override;

    // The application's close request while loading: ends the thread, the
    // screen and the application.
    void OnExitLoading(bool);

    // The share of the display shown (seconds) and its length.
    float GetShown() const { return m_fShown; }
    float GetTotal() const { return m_fTotal; }
    bool IsCompleted() const { return m_bCompleted; }
    bool AreMessageBoxesCreated() const { return m_bMessageBoxesCreated; }
    // The logo forms (a copy, under the lock).
    std::vector<cGameForm*> GetLogos();

protected:
    ~cGameLoadingScreenBase() override;

    // Loads the scene (when loadScene) and starts the logo chain, or queues
    // DoRun for the next scene update when there are no logos.
    void Run(bool loadScene, const tLogoList& logos);

    std::string m_progressName;
    std::atomic<bool> m_bLoaded{false};
    std::atomic<float> m_fLoaded{0.f};
    cCallback<cGameObject*>* m_pOnComplete;
    cCriticalSection m_section;
    std::vector<cGameForm*> m_logos;
    float m_fTotal = 0.f;
    float m_fShown = 0.f;
    bool m_bCompleted = false;
    std::atomic<bool> m_bMessageBoxesCreated{false};

private:
    cFramePace::cTurns m_pace;

    // Whether every logo form is hidden (the screen stopped counts as all).
    bool AreLogosHidden();
};

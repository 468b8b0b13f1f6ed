#pragma once
// Loading behind the preloader: a worker thread builds what takes long (a
// form with its whole scene, textures and models) while the game thread
// keeps updating and drawing the shared preloader form.  What the worker
// built reaches the game thread only through the scene's reparenting queue
// (cGameScene::SetParent), which the game thread applies at the start and
// the end of every scene update; the completion runs there, under the scene
// lock, and then the loader deletes itself.
//
//     cSceneLoaderBase::SetPreloader(preloader);          // once
//     new cSceneLoaderCall(MakeCallback(this, &cFlow::BuildForms),   // worker thread
//                          MakeCallback(this, &cFlow::RunForms),     // game thread
//                          true);                                    // show the preloader
//     new cSceneLoader<cMenu>("mainmenu", camera, onLoaded, onRun, true, true);
//
// A load runs in this order: the preloader is run (when asked and it is
// hidden or disappearing), the work runs on the worker, the completion runs
// on the game thread at the next scene update, the preloader is stopped
// when the loader goes.  The worker does not end before the preloader has
// finished appearing, so a fast load never cuts the preloader short.
//
// Owners create loaders with new on the game thread and never delete them.
// When the last loader alive goes, the memory freed meanwhile is handed back
// to the system a few frames later (BaseApp::GiveBackFreeMemorySoon).
// While the frame pace is on (frame_pace.h) the work runs in the frame
// after the loader was made, whatever the machine's speed, and is handed
// over in that frame.
#include <atomic>
#include <string>

#include "callback.h"
#include "game_form.h"
#include "game_scene.h"
#include "frame_pace.h"
#include "thread.h"

class cSceneLoaderBase : public cThread {
public:
    // The preloader form shared by all loaders (not owned; null: none).
    static void SetPreloader(cGameForm* form);
    static cGameForm* GetPreloader();

    // Makes the worker thread, suspended; with `show_preloader`, runs the
    // preloader when it is hidden or disappearing (one that is appearing or
    // working is left alone).
    explicit cSceneLoaderBase(bool show_preloader);
    // Stops the preloader unless it is stopped (an idle one too).
    ~cSceneLoaderBase() override;

protected:
    // On the worker: waits, 10 ms at a time, while the preloader is shown
    // and appearing and the loader was not told to end.
    void WaitForPreloader();
    // Stops the preloader (unless it is stopped) and waits until the worker
    // has left its body.  The most derived destructor calls it first, so the
    // worker never runs while the loader is being taken apart.
    void FinishWorker();
    // On the worker: waits for the frame in which the work may run (at once
    // unless paced), and tells that it has been handed over.
    void AwaitTurn() { m_pace.Begin(*this); }
    void WorkHandedOver() { m_pace.Leave(); }

private:
    // Stops the preloader once per loader.
    void StopPreloader();

    static std::atomic<cGameForm*> m_pPreLoader;
    static std::atomic<int> m_alive;  // loaders made and not yet deleted
    bool m_preloaderStopped = false;
    cFramePace::cTurns m_pace;
};

// Runs a piece of work on the worker thread, then a completion on the game
// thread (both called with a null object; empty callbacks are skipped).  A
// work that fails reports it through what it leaves for the completion.
class cSceneLoaderCall : public cSceneLoaderBase {
public:
    cSceneLoaderCall(const cCallback<cGameObject*>& work, const cCallback<cGameObject*>& completion,
                     bool show_preloader);
    ~cSceneLoaderCall() override;

    // The worker's body, run once.
    bool ProcessThread() override;
    // On the game thread: the completion, then the loader deletes itself.
    void OnLoadComplete(cGameObject*);

private:
    cCallback<cGameObject*> m_work;
    cCallback<cGameObject*> m_completion;
};

// Builds one form of type T (constructible from a name and a parent) on the
// worker thread, without a parent, and has the game thread attach it to
// `parent`; then, on the game thread: on_loaded with the form, and with
// `run` the form's Run and on_run.  Without a parent the form is handed
// over all the same and stays unattached.
template <class T>
class cSceneLoader : public cSceneLoaderBase {
public:
    cSceneLoader(const std::string& name, cGameObject* parent, const cCallback<T*>& on_loaded,
                 const cCallback<T*>& on_run, bool run, bool show_preloader)
        : cSceneLoaderBase(show_preloader), m_name(name), m_parent(parent), m_onLoaded(on_loaded),
          m_onRun(on_run), m_run(run)
    {
        RunThread();
    }
    ~cSceneLoader() override { FinishWorker(); }

    bool ProcessThread() override
    {
        AwaitTurn();
        m_form = new T(m_name, nullptr);
        Singletone<cGameScene>::instance()->SetParent(m_form, m_parent,
                                                      MakeCallback(this, &cSceneLoader::OnLoadComplete));
        WorkHandedOver();
        WaitForPreloader();
        return false;
    }

    // On the game thread, the form attached.
    void OnLoadComplete(cGameObject*)
    {
        T* form = m_form;
        m_onLoaded(form);
        if (m_run) {
            form->Run();
            m_onRun(form);
        }
        delete this;
    }

private:
    std::string m_name;
    cGameObject* m_parent;
    cCallback<T*> m_onLoaded;
    cCallback<T*> m_onRun;
    bool m_run;
    T* m_form = nullptr;  // not owned: the scene tree holds it once attached
};

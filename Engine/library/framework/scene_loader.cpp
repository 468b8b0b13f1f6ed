#include "scene_loader.h"

#include "base_app.h"

std::atomic<cGameForm*> cSceneLoaderBase::m_pPreLoader{nullptr};
std::atomic<int> cSceneLoaderBase::m_alive{0};

void cSceneLoaderBase::SetPreloader(cGameForm* form) { m_pPreLoader.store(form); }

cGameForm* cSceneLoaderBase::GetPreloader() { return m_pPreLoader.load(); }

cSceneLoaderBase::cSceneLoaderBase(bool show_preloader) : cThread(0)
{
    m_alive.fetch_add(1);
    BaseApp::KeepFreeMemory();
    m_pace.Join();
    cGameForm* preloader = m_pPreLoader.load();
    if (show_preloader && preloader != nullptr &&
        (!preloader->IsVisible() || preloader->GetState() == FORM_STATE_DISAPPEAR))
        preloader->Run();
}

cSceneLoaderBase::~cSceneLoaderBase()
{
    StopPreloader();
    // The last loading is over: what it freed (the documents it read, what
    // it built and dropped) goes back to the system.
    if (m_alive.fetch_sub(1) == 1)
        BaseApp::GiveBackFreeMemorySoon();
}

void cSceneLoaderBase::StopPreloader()
{
    if (m_preloaderStopped)
        return;
    m_preloaderStopped = true;
    cGameForm* preloader = m_pPreLoader.load();
    if (preloader != nullptr && preloader->GetState() != FORM_STATE_STOPPED)
        preloader->Stop();
}

void cSceneLoaderBase::WaitForPreloader()
{
    // Only the state and the shown copy are read here: everything else about
    // the preloader belongs to the game thread.  A stale value costs one more
    // sleep.
    for (;;) {
        cGameForm* preloader = m_pPreLoader.load();
        if (IsTerminated() || preloader == nullptr || !preloader->IsShownForOtherThreads() ||
            preloader->GetState() != FORM_STATE_APPEAR)
            return;
        Sleep(10);
    }
}

void cSceneLoaderBase::FinishWorker()
{
    // Stopping the preloader ends the worker's wait; the worker then leaves
    // at its next look.
    m_pace.Leave();
    StopPreloader();
    WaitForExit();
}

// ---------------------------------------------------------------------------
// cSceneLoaderCall
// ---------------------------------------------------------------------------

cSceneLoaderCall::cSceneLoaderCall(const cCallback<cGameObject*>& work, const cCallback<cGameObject*>& completion,
                                   bool show_preloader)
    : cSceneLoaderBase(show_preloader), m_work(work), m_completion(completion)
{
    RunThread();
}

cSceneLoaderCall::~cSceneLoaderCall() { FinishWorker(); }

bool cSceneLoaderCall::ProcessThread()
{
    AwaitTurn();
    m_work(nullptr);
    // A request without an object only runs its callback: the scene's queue
    // is the road back to the game thread.
    Singletone<cGameScene>::instance()->SetParent(nullptr, nullptr,
                                                  MakeCallback(this, &cSceneLoaderCall::OnLoadComplete));
    WorkHandedOver();
    WaitForPreloader();
    return false;
}

void cSceneLoaderCall::OnLoadComplete(cGameObject*)
{
    m_completion(nullptr);
    delete this;
}

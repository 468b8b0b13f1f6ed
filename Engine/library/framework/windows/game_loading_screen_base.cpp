/*
 * Runs the loading screen: a chain of logos, then a progress display, while a worker thread loads.
 * The worker calls OnLoading until m_bLoaded is set; the game thread's Update moves the display
 * towards m_fLoaded and stops the form once it reaches the end. SelectState then ends the worker
 * before the object is deleted. Both threads look at the list of logos, so m_section guards it.
 */
#include "game_loading_screen_base.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base_app.h"
#include "game_camera.h"
#include "game_logo.h"
#include "game_message_box.h"
#include "game_scene.h"
#include "platform.h"
#include "resource_manager.h"
#include "texture_resource.h"
#include "windows_support.h"

namespace {

cGameObject* SceneCamera()
{
    cGameScene* scene = SceneIfReady();
    return scene != nullptr ? scene->GetCamera() : nullptr;
}

bool SkipFixedWaits() { return GetAppSettingBool("skip_fixed_waits", false); }

void SetCloseHandler(const cCallback<bool>& handler)
{
    if (BaseApp* app = GetApplication())
        app->SetCloseHandler(handler);
}

}  // namespace

cGameLoadingScreenBase::cGameLoadingScreenBase(bool showLogos, bool loadScene)
    : cGameForm("loading", SceneCamera()), cThread(0), m_pOnComplete(&ActionSlot("on_complete"))
{
    m_progressName = "loading";
    m_fLoaded = 0.f;
    m_fShown = 0.f;
    tLogoList logos;
    if (showLogos) {
        cCriticalSectionLock lock(m_section);
        logos.emplace_back("davozovi_logo", std::string());
        if (Singletone<cResourceManager>::instance()->IsExists<cTextureResource>("splash")) {
            logos.emplace_back("ombrix_logo_splash", std::string());
            logos.emplace_back("portal_logo", std::string());
        } else {
            logos.emplace_back("ombrix_logo", std::string());
        }
    }
    Run(loadScene, logos);
    m_bLoaded = false;
    m_bCompleted = false;
    m_bMessageBoxesCreated = false;
    SetCloseHandler(MakeCallback(this, &cGameLoadingScreenBase::OnExitLoading));
    m_pace.Join();
}

cGameLoadingScreenBase::~cGameLoadingScreenBase()
{
    // The loader thread uses this object's members: it ends before they go.
    m_pace.Leave();
    Terminate();
    WaitForExit();
}

void cGameLoadingScreenBase::Run(bool loadScene, const tLogoList& logos)
{
    if (loadScene)
        LoadSceneInto(this, "game_loading");
    if (logos.empty()) {
        // Without logos there is no form to start this one, so the start goes through the scene's
        // queue.
        if (cGameScene* scene = SceneIfReady())
            scene->SetParent(nullptr, nullptr, MakeCallback(this, &cGameLoadingScreenBase::DoRun));
        return;
    }
    cCriticalSectionLock lock(m_section);
    // Each logo owns the one after it in play, so they are shown from the back of the list. For A,
    // B, C the owner of C is B, of B is A, and of A this screen: C runs first, and the screen runs
    // when A disappears.
    cGameForm* owner = this;
    for (const auto& logo : logos) {
        cGameLogo* form = new cGameLogo(logo.first, owner);
        form->SetLogoTexture(res_ptr<cTextureResource>(logo.second));
        m_logos.push_back(form);
        owner = form;
    }
    cGameForm* last = m_logos.back();
    last->Run();
    last->motion().Play("fadein");
    last->animation().Play("fadein");
}

void cGameLoadingScreenBase::DoRun(cGameObject*) { Run(); }

void cGameLoadingScreenBase::Run()
{
    SetCloseHandler(MakeCallback(this, &cGameLoadingScreenBase::OnExitLoading));
    // Playing and stopping at once keeps the tracks from running by themselves; Update sets their
    // position from the progress.
    motion().Play(m_progressName);
    animation().Play(m_progressName);
    motion().Stop();
    animation().Stop();
    cGameForm::Run();
    m_fTotal = std::max(motion().length(m_progressName), animation().length(m_progressName));
    // Loading may finish while the logos are still playing. The display then jumps to its end and
    // the form stops at once.
    if (m_fLoaded >= 1.f) {
        motion().SetTime(m_progressName, m_fTotal);
        animation().SetProgress(m_progressName, 1.f);
        Stop();
    }
}

void cGameLoadingScreenBase::Update(float dt)
{
    cGameForm::Update(dt);
    if (!SkipFixedWaits())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // The display runs in real time but never past the loaded share. With a total of 4 and half
    // loaded the target is 2, so 1.9 plus a step of 0.2 is held at 2. A negative target mirrors
    // this and keeps the value between the target and 0.
    const float target = m_fTotal * m_fLoaded;
    const float shown = m_fShown + dt;
    m_fShown = target >= 0.f ? std::min(std::max(shown, 0.f), target) : std::min(std::max(shown, target), 0.f);
    motion().SetTime(m_progressName, m_fShown);
    // A display of length 0 stands at its end.
    animation().SetProgress(m_progressName, m_fTotal > 0.f ? m_fShown / m_fTotal : 1.f);

    if (!m_bLoaded)
        return;
    // OnComplete runs here on the game thread, once, after the close handler has been taken away.
    if (!m_bCompleted) {
        SetCloseHandler(cCallback<bool>());
        OnComplete();
        m_bCompleted = true;
    }
    // Besides m_bLoaded, m_fLoaded has to reach 1: with a total of 4 and 0.9 loaded the display
    // halts at 3.6 and the form stays up.
    if (std::fabs(m_fShown - m_fTotal) < 0.001f && GetState() == FORM_STATE_WORKING)
        Stop();
}

bool cGameLoadingScreenBase::AreLogosHidden()
{
    // Called from the worker, so only the state and the copy of the visibility meant for other
    // threads are read. Entries become null once the screen has stopped.
    if (GetState() == FORM_STATE_STOPPED)
        return true;
    cCriticalSectionLock lock(m_section);
    for (cGameForm* logo : m_logos)
        if (logo != nullptr && logo->IsShownForOtherThreads())
            return false;
    return true;
}

std::vector<cGameForm*> cGameLoadingScreenBase::GetLogos()
{
    cCriticalSectionLock lock(m_section);
    // The caller gets a copy, so it can walk the list without holding the lock.
    return m_logos;
}

bool cGameLoadingScreenBase::ProcessThread()
{
    // The message boxes get a pass of their own before the first OnLoading. Returning true asks
    // for another pass, false ends the thread.
    if (!m_bMessageBoxesCreated) {
        const bool paced = m_pace.Begin(*this);
        cGameMessageBox::Create();
        // Each successful Begin needs its End, or a Leave, before the pass is over.
        m_bMessageBoxesCreated = true;
        if (paced)
            m_pace.End();
        return true;
    }
    const bool hidden = AreLogosHidden();
    if (!m_bLoaded) {
        const bool paced = m_pace.Begin(*this);
        OnLoading();
        // Once loaded only the logos are waited for: the game thread no
        // longer waits for this thread.
        if (m_bLoaded)
            m_pace.Leave();
        else if (paced)
            m_pace.End();
    }
    if (!m_bLoaded)
        return true;
    bool anyLogo = false;
    {
        cCriticalSectionLock lock(m_section);
        anyLogo = !m_logos.empty();
    }
    const bool waiting = anyLogo && !hidden;
    // Nothing to do while the logos play out: leave the processor alone.
    if (waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return waiting;
}

void cGameLoadingScreenBase::SelectState(enGameFormState state)
{
    // The base class changes the state first, so the callback below already sees the new one.
    cGameForm::SelectState(state);
    if (state == FORM_STATE_DISAPPEAR) {
        const cCallback<cGameObject*> callback = *m_pOnComplete;
        callback(this);
    } else if (state == FORM_STATE_STOPPED) {
        {
            // The lock has to be released before WaitForExit below: the worker takes it too, and
            // would never get to its end while the game thread held it and waited.
            cCriticalSectionLock lock(m_section);
            for (cGameForm*& logo : m_logos) {
                if (logo != nullptr)
                    logo->DeleteLater();
                logo = nullptr;
            }
        }
        // Terminate only asks the worker to leave; the wait makes sure it no longer uses the
        // members when the object goes.
        Terminate();
        WaitForExit();
        DeleteLater();
        // The loading is over: what it freed goes back to the system.
        BaseApp::GiveBackFreeMemorySoon();
    }
}

void cGameLoadingScreenBase::OnExitLoading(bool)
{
    // The user closes the application during loading: the worker ends first, then the screen goes.
    // Nothing after Delete uses a member of this object.
    Terminate();
    WaitForExit();
    Delete();
    if (BaseApp* app = GetApplication())
        app->Terminate();
}

/*
 * Asks the player to rate the game and hands the outcome to the callback given at construction.
 * Buttons and the close key end in Stop, and OnStopped then delivers m_answer, so the callback
 * runs from the stop handling and not from the tap. RateMenu adds picture buttons: OnZoomButton
 * only notes the tap, Update starts the zoom and later ends it, and DoProcessInput starts the way
 * back.
 */
#include "rate_menu.h"

#include <string>

#include "game_camera.h"
#include "game_scene.h"
#include "reporting_api.h"
#include "service_bridges.h"
#include "windows_support.h"

namespace {

bool MakeRateMenu(bool, const cCallback<RateAPI::RateResult>& done)
{
    // The pointer is not used after Run: the constructor sets m_bDeleteOnStop, and a form without
    // children already stops inside Run.
    RateMenu* menu = new RateMenu(done);
    menu->Run();
    return true;
}

}  // namespace

void InstallRateMenu() { RateAPI::SetRatingFormMaker(&MakeRateMenu); }

// --- Question ----------------------------------------------------------------------

RateMenuBase::RateMenuBase(const cCallback<RateAPI::RateResult>& onResult)
    : cGameMenuBase("rate_menu", nullptr), m_onResult(onResult)
{
    LoadSceneInto(this, "window_rating");
    if (children().size() == 0)
        LoadSceneInto(this, "rating");
    ApplyActionRec("rate_now", "on_click", MakeCallback(this, &RateMenuBase::OnRate));
    ApplyActionRec("rate", "on_click", MakeCallback(this, &RateMenuBase::OnRate));
    ApplyActionRec("no", "on_click", MakeCallback(this, &RateMenuBase::OnCancel));
    ApplyActionRec("remind", "on_click", MakeCallback(this, &RateMenuBase::OnLatter));
    ApplyActionRec("cancel", "on_click", MakeCallback(this, &RateMenuBase::OnLatter));
    m_bWorkingWaitsForStop = true;
    m_bDeleteOnStop = true;
    if (cGameScene* scene = SceneIfReady())
        scene->SetParent(this, scene->GetCamera(), cCallback<cGameObject*>());
}

RateMenuBase::~RateMenuBase() = default;

void RateMenuBase::OnRate(cGameObject*)
{
    // m_answer is not touched here, so the callback gets the value it was initialised with.
    ReportingAPI::instance()->ReportCustomEvent(ReportingAPIConsts::API(0), "Rating from rating screen tapped", "",
                                                "");
    Stop();
}

void RateMenuBase::OnCancel(cGameObject*)
{
    logRateMainMenuCanceled();
    m_answer = RateAPI::RESULT_NO;
    Stop();
}

void RateMenuBase::OnLatter(cGameObject*)
{
    logRateMainMenuCanceled();
    m_answer = RateAPI::RESULT_LATER;
    Stop();
}

void RateMenuBase::Run()
{
    cGameMenuBase::Run();
    // When neither scene gave any children there is no button to press, so the form answers
    // RESULT_NO and stops at once; the caller still gets its result through OnStopped.
    if (children().size() == 0) {
        m_answer = RateAPI::RESULT_NO;
        Stop();
    }
}

void RateMenuBase::OnStopped()
{
    m_onResult(m_answer);
    cGameForm::OnStopped();
}

bool RateMenuBase::DoProcessInput()
{
    if (KeyReleased(input_const::KEY_CLOSE))
        OnLatter(nullptr);
    return cGameObject::DoProcessInput();
}

// --- Zoom buttons -------------------------------------------------------------------

RateMenu::RateMenu(const cCallback<RateAPI::RateResult>& onResult) : RateMenuBase(onResult)
{
    RegisterZoomButtons();
}

RateMenu::~RateMenu() = default;

void RateMenu::RegisterZoomButtons()
{
    // The names must run from but1 without a gap: with but1, but2 and but4 the search ends at 3
    // and but4 gets no action.
    for (int n = 1;; ++n) {
        cGameObject* button = children().FindChildRec("but" + std::to_string(n));
        if (button == nullptr)
            break;
        button->SetAction("on_click", MakeCallback(this, &RateMenu::OnZoomButton));
    }
}

void RateMenu::OnZoomButton(cGameObject* button)
{
    if (m_pZoomed == nullptr && !m_bUntapping)
        m_pTappedButton = button;
}

void RateMenu::Update(float dt)
{
    cGameForm::Update(dt);
    if (m_pTappedButton != nullptr) {
        for (cGameObject* child : m_pTappedButton->children().GetChildren()) {
            // The first child with a world alpha of exactly 1 is the one to zoom. While there is
            // none, the tap stays pending and the next Update tries again.
            if (child->geometry().GetWorldColor().a == 1.f) {
                motion().Stop("working");
                child->motion().Play("tap");
                m_pTappedButton = nullptr;
                m_pZoomed = child;
                break;
            }
        }
    }
    if (m_bUntapping && !motion().IsPlaying("untap")) {
        m_bUntapping = false;
        motion().Resume("working");
        // The zoomed child takes over the form's time in "working", so both run in step again.
        const float t = motion().time("working");
        if (m_pZoomed != nullptr) {
            m_pZoomed->motion().Play("working");
            m_pZoomed->motion().SetTime("working", t);
        }
        m_pZoomed = nullptr;
    }
}

bool RateMenu::DoProcessInput()
{
    // m_pZoomed stays set until Update sees the untap end, which keeps OnZoomButton from taking a
    // new tap meanwhile.
    if (KeyPressed(input_const::POINTER_BUTTON_0) && m_pZoomed != nullptr && !motion().IsPlaying("tap") &&
        !m_bUntapping) {
        m_pZoomed->motion().Play("untap");
        m_bUntapping = true;
    }
    return RateMenuBase::DoProcessInput();
}

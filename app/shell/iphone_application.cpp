#include "iphone_application.h"

#include "app_settings.h"
#include "frame_timer.h"
#include "graphics_services.h"
#include "service_replies.h"

ciPhoneApplication::ciPhoneApplication()
{
    cAppSettings::Shared().EnsureLoaded();
    SetOrientation(ORIENTATION_LANDSCAPE_RIGHT);
}

ciPhoneApplication::~ciPhoneApplication() = default;

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

double ciPhoneApplication::GetTime()
{
    return m_clock != nullptr ? m_clock->Now() : cMonotonicClock::Get().Now();
}

int ciPhoneApplication::RunInternal()
{
    while (!is_terminated())
        UpdateApplication();
    cThread::KillAll(m_gameThread);
    return 0;
}

void ciPhoneApplication::UpdateApplication()
{
    // The wait for the frame signal stays outside the pause lock, so a pause
    // never waits for a tick.
    double tick = 0.0;
    if (!WaitForFrameTick(tick))
        return;
    cCriticalSectionLock pause(m_pauseLock);
    if (!is_terminated())
        Update(tick);
}

void ciPhoneApplication::Update(double t)
{
    if (!is_activated())
        return;
    // What the outside services answered since the last frame.
    DeliverServiceReplies();
    DoFrame(t);
}

void ciPhoneApplication::OnActivateChangedInternal()
{
    cGameBaseApp* game = GetGame();
    if (game == nullptr)
        return;
    if (is_activated()) {
        game->GameDidBecomeActive();
    } else {
        game->Save();
        game->GameWillGoBackground();
    }
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

bool ciPhoneApplication::SetWindowPos(int /*x*/, int /*y*/, int width, int height, bool fullscreen)
{
    m_windowRect.x = 0;
    m_windowRect.y = 0;
    m_windowRect.width = width;
    m_windowRect.height = height;
    if (fullscreen)
        m_fullScreenRect = m_windowRect;
    m_fullScreen = fullscreen;
    return true;
}

// --- What the graphics layer asks of the application ------------------------

int GetApplicationOrientation()
{
    return Singletone<ciPhoneApplication>::instance()->GetOrientation();
}

bool SetApplicationWindowPos(int x, int y, int w, int h, bool fullscreen)
{
    return Singletone<ciPhoneApplication>::instance()->SetWindowPos(x, y, w, h, fullscreen);
}

BaseApp* GetApplication()
{
    return Singletone<ciPhoneApplication>::instance();
}

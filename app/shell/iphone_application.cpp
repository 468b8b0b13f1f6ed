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
    // The loaders, the sound and the movie threads end before the save and
    // before anything they use goes.
    cThread::StopAll(m_gameThread.load());
    DeactivateAtEnd();
    return 0;
}

void ciPhoneApplication::DeactivateAtEnd()
{
    // Under the pause lock: a resign of the main thread either came first
    // (and saved) or finds the application inactive.
    cCriticalSectionLock pause(m_pauseLock);
    if (is_activated())
        SetActivatedInternal(false);
}

void ciPhoneApplication::UpdateApplication()
{
    // The wait for the frame signal stays outside the pause lock, so a pause
    // never waits for a tick.  A fixed step changes the frames' times, not
    // their pace: the game's worker threads (loading) run on the clock.
    double tick = 0.0;
    if (!WaitForFrameTick(tick))
        return;
    cCriticalSectionLock pause(m_pauseLock);
    if (is_terminated())
        return;
    if (m_fixedStep > 0.0)
        tick = m_fixedStep * static_cast<double>(m_frames.load() + 1);
    Update(tick);
}

void ciPhoneApplication::Update(double t)
{
    if (!is_activated())
        return;
    if (m_closeRequested.exchange(false)) {
        HandleCloseRequest();
        if (is_terminated())
            return;
    }
    const long frame = m_frames.load();
    m_frameTime.store(t != 0.0 ? t : GetTime());
    if (m_beforeFrame) {
        m_beforeFrame(frame);
        if (is_terminated())
            return;
    }
    // What the outside services answered since the last frame.
    DeliverServiceReplies();
    DoFrame(t);
    m_frames.store(frame + 1);
    if (m_afterFrame)
        m_afterFrame(frame);
    if (m_followDevice) {
        const enOrientation device = GetDeviceOrientation();
        if (device != GetOrientation() && (device & m_orientationMask) != 0)
            SetOrientation(device);
    }
}

void ciPhoneApplication::HandleCloseRequest()
{
    if (m_closeHandler.empty())
        Terminate();
    else
        m_closeHandler(true);
}

void ciPhoneApplication::SetFrameHooks(FrameHook before, FrameHook after)
{
    m_beforeFrame = std::move(before);
    m_afterFrame = std::move(after);
}

void ciPhoneApplication::SetOrientationMask(int mask, bool followDevice)
{
    m_orientationMask = mask;
    m_followDevice = followDevice;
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

enOrientation GetDeviceOrientation() { return ORIENTATION_LANDSCAPE_RIGHT; }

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

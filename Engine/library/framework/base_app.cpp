#include "base_app.h"

#include <vector>

#include "frame_pace.h"
#include "utils.h"

// ---------------------------------------------------------------------------
// cGameBaseApp: the hooks a game may leave alone
// ---------------------------------------------------------------------------

cGameBaseApp::~cGameBaseApp() = default;
void cGameBaseApp::StandBy() { }
void cGameBaseApp::Clear() { }
void cGameBaseApp::Save() { }
void cGameBaseApp::OnShareContent(cShareContent*) { }
void cGameBaseApp::OnContextLost() { }
void cGameBaseApp::OnMoreGamesDataReceived() { }
void cGameBaseApp::OnScreenSizeChanged(int, int) { }

// ---------------------------------------------------------------------------
// BaseApp
// ---------------------------------------------------------------------------

namespace {

// The largest step a frame hands to the game, in seconds.
constexpr float kMaxFrameStep = 0.1f;

// Frames from a loading's end to the give-back of what it freed.
constexpr int kGiveBackFrames = 10;

}  // namespace

std::atomic<int> BaseApp::s_giveBackIn{0};

void BaseApp::GiveBackFreeMemorySoon() { s_giveBackIn.store(kGiveBackFrames); }

void BaseApp::KeepFreeMemory() { s_giveBackIn.store(0); }

BaseApp::BaseApp()
{
    // The scene's objects reach the framework's facades while the
    // application lives.
    InstallFrameworkSceneServices(true);
}

BaseApp::~BaseApp() { InstallFrameworkSceneServices(false); }

void BaseApp::OnActivateChangedInternal() { }

int BaseApp::Run(cGameBaseApp* game)
{
    m_runned.store(true);
    m_game.store(game);
    m_activated.store(true);
    const int result = RunInternal();
    ClearActivateHandlers();
    m_game.store(nullptr);
    return result;
}

void BaseApp::DoFrame(double t)
{
    cGameBaseApp* game = m_game.load();
    if (game == nullptr) {
        Terminate();
        return;
    }
    if (t == 0.0)
        t = GetTime();
    if (m_resetTime) {
        m_resetTime = false;
        m_lastFrameTime = t;
        m_carry = 0.0;
    }

    // The step is computed in double and handed on as float; what the
    // narrowing loses is carried into the next step, so the steps add up to
    // the clock's elapsed time.  A clamped step drops the rest of its gap; a
    // clock that went backwards gives steps of 0 until it passes the last
    // frame time again.
    const double raw = (t - m_lastFrameTime) + m_carry;
    float dt = static_cast<float>(raw);
    if (dt >= kMaxFrameStep) {
        dt = kMaxFrameStep;
        m_carry = 0.0;
        m_lastFrameTime = t;
    } else if (dt < 0.f) {
        dt = 0.f;
    } else {
        m_carry = raw - static_cast<double>(dt);
        m_lastFrameTime = t;
    }
    m_timeFromStart += dt;

    // Paced loaders take this frame's step before the game looks at them.
    cFramePace::RunFrame();
    if (!game->Update(dt))
        Terminate();
    game->Render();
    int left = s_giveBackIn.load();
    while (left > 0 && !s_giveBackIn.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1)
        utils::GiveBackFreeMemory();
}

void BaseApp::SetCloseHandler(const cCallback<bool>&) { }

bool BaseApp::Terminate()
{
    m_terminated.store(true);
    ClearActivateHandlers();
    return true;
}

void BaseApp::AddActivateHandler(const cCallback<bool>& handler)
{
    std::lock_guard<std::mutex> guard(m_handlersLock);
    m_activateHandlers.Add(handler);
}

void BaseApp::RemoveActivateHandler(const cCallback<bool>& handler)
{
    std::lock_guard<std::mutex> guard(m_handlersLock);
    m_activateHandlers.Remove(handler);
}

std::size_t BaseApp::GetActivateHandlerCount() const
{
    std::lock_guard<std::mutex> guard(m_handlersLock);
    return m_activateHandlers.Size();
}

void BaseApp::ClearActivateHandlers()
{
    std::lock_guard<std::mutex> guard(m_handlersLock);
    m_activateHandlers.Clear();
}

// An activation change calls the platform's own reaction first.  The
// handlers hear of it only once the application runs and is not terminated;
// a handler that terminates the application ends the round at once.  After
// the last handler the next frame's step is made 0.
void BaseApp::SetActivatedInternal(bool active)
{
    if (active == m_activated.load())
        return;
    m_activated.store(active);
    OnActivateChangedInternal();
    if (!m_runned.load() || m_terminated.load())
        return;
    // From a copy: a handler may add or remove handlers while they are called.
    std::vector<cCallback<bool>> handlers;
    {
        std::lock_guard<std::mutex> guard(m_handlersLock);
        handlers = m_activateHandlers.Handlers();
    }
    for (const cCallback<bool>& handler : handlers) {
        if (handler.empty())
            continue;
        handler(active);
        if (m_terminated.load())
            return;
    }
    m_resetTime = true;
}

void BaseApp::ResetTime() { m_resetTime = true; }

void BaseApp::SetOrientation(enOrientation orientation)
{
    m_orientation = orientation;
    if (m_orientationCallback)
        m_orientationCallback(orientation);
}

#include "app_delegate.h"

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app_open_ping.h"
#include "app_settings.h"
#include "cheat_manager.h"
#include "cloud_controller.h"
#include "file.h"
#include "frame_timer.h"
#include "full_screen_movie.h"
#include "game_variables.h"
#include "gl_view.h"
#include "http_client.h"
#include "iphone_application.h"
#include "kg_utils.h"
#include "frame_pace.h"
#include "log.h"
#include "logo_images.h"
#include "marketing_manager.h"
#include "math_lib.h"
#include "native_screens.h"
#include "ombrix_framework.h"
#include "ombrix_statistics.h"
#include "platform.h"
#include "platform_linux.h"
#include "rating_req.h"
#include "service_backends.h"
#include "singleton.h"
#include "sound_device.h"
#include "text_input.h"

namespace {

eaglAppDelegate* g_current = nullptr;

// SIGTERM or SIGINT came: the main loop quits the game as the end of
// --frames does (the workers stop, the game saves, the services go).
std::atomic<bool> g_quitSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnQuitSignal(int) { g_quitSignal.store(true); }

// Our handlers go in before the window's library starts, which then leaves
// them alone: a signal at any moment of the run, start-up included, ends it
// through the same road.  They stay to the process's end, so a signal during
// the exit after the run (a second SIGTERM) does not cut it short either.
void CatchQuitSignals()
{
    g_quitSignal.store(false);
    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

constexpr float kTimerSeconds = 0.01f;

ciPhoneApplication* App() { return Singletone<ciPhoneApplication>::instance(); }

// The frames' own time: the movie over a frame keeps to the game's time,
// also when a fixed step runs frames faster than the clock.
class FrameTimeClock : public cFrameClock {
public:
    double Now() override { return App()->GetFrameTime(); }
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override {}
};

// The logo controller's delegate: the view takes touches when the logos end.
class LogoDelegate : public LogoImagesViewController::iDelegate {
public:
    explicit LogoDelegate(eaglAppDelegate* app) : m_app(app) {}
    void onLogosEnded() override { m_app->onLogosEnded(); }
    void onOpenModalVC() override { m_app->onOpenModalVC(); }
    void onCloseModalVC() override { m_app->onCloseModalVC(); }

private:
    eaglAppDelegate* m_app;
};

bool BundleImageExists(const std::string& name)
{
    const std::string base = GetResourceFilePath() + "/" + name;
    struct stat st {};
    return stat(base.c_str(), &st) == 0 || stat((base + ".png").c_str(), &st) == 0;
}

// "de_DE.UTF-8" -> "de"; "C" and "POSIX" give nothing.
std::string LanguageOfLocale(const char* locale)
{
    if (locale == nullptr)
        return std::string();
    std::string code;
    for (const char* p = locale; *p != '\0' && *p != '_' && *p != '.' && *p != '@'; ++p)
        code.push_back(*p);
    if (code == "C" || code == "POSIX")
        return std::string();
    return code;
}

}  // namespace

eaglAppDelegate::eaglAppDelegate(const sRunOptions& options, bool createView)
    : m_options(options), m_createView(createView)
{
    g_current = this;
}

eaglAppDelegate::~eaglAppDelegate()
{
    if (m_gameStarted && !m_terminated)
        WillTerminate();
    if (cMainLoop::instance(false) != nullptr)
        cMainLoop::Destroy();
    StopAppOpenPing();
    // The statistics logged so far reach their queue (and the stored queue
    // where a send round ends) before the requests stop.
    OmbrixStatAccessLog::Flush();
    // No request answers into the engine once it goes.
    cHttpClient::Shared().Stop();
    SetFullScreenMoviePlayer(nullptr);
    m_movie.reset();
    if (GetNativeUi() == m_screens.get())
        SetNativeUi(nullptr);
    m_screens.reset();
    iCloudController::Stop();
    // No worker outlives the services it uses (a game thread that did not
    // reach its loop's end left them running).
    cThread::StopAll(nullptr);
    // An event those threads logged meanwhile is taken by the statistics'
    // worker too, and the request it may have started stops, so that none
    // is at work while the engine goes.
    OmbrixStatAccessLog::Flush();
    cHttpClient::Shared().Stop();
    if (m_glview.HasSurface()) {
        // The engine's singletons go while the view (and so the share group
        // of their GL objects) is still there; the view after them.
        SingletoneManager::process().DeleteAll();
        m_glview.releaseView();
    }
    if (g_current == this)
        g_current = nullptr;
}

eaglAppDelegate* eaglAppDelegate::Current() { return g_current; }

bool eaglAppDelegate::DidFinishLaunching(GameEntryPoint entry)
{
    // The framework's analytics start-up follows the delegate's own launch.
    return OMdynamicDidFinishLaunching([this, entry] { return Launch(entry); });
}

bool eaglAppDelegate::Launch(GameEntryPoint entry)
{
    // The settings file (the property list): the supported features come
    // with it.
    cAppSettings::Shared().EnsureLoaded();
    FlurryHelper::instance();
    SendAppOpenPing();
    if (m_options.step > 0.0 || m_options.headless || !m_options.inputFile.empty())
        cAppSettings::Shared().Set("skip_fixed_waits", "1");
    // A fixed-step run played from a script replays frame for frame: the
    // loaders hand over at frames fixed by their work, not by the machine.
    cFramePace::SetOn(m_options.step > 0.0 && !m_options.inputFile.empty());

    if (!m_options.inputFile.empty()) {
        m_script.reset(new cInputScript);
        std::string error;
        if (!m_script->LoadFile(m_options.inputFile, error)) {
            LOG_ERROR("input script: %s", error.c_str());
            return false;
        }
        cInputScript::sActions actions;
        // Both run on the game thread, inside a frame.
        actions.close = [] { App()->RequestClose(); };
        actions.quit = [] { App()->Terminate(); };
        // Asked of the main thread, which takes the focus at its next turn.
        actions.focus = [this](bool lost) { m_focusAsked.store(lost ? 1 : 2); };
        actions.send = [this](const sInputEvent& e) { SendScriptEvent(e); };
        m_script->SetActions(actions);
    }

    // The device, then the window in its size.
    KGUtils::Init();
    DeviceInfo device = GetPlatformType();
    int width = static_cast<int>(device.GetScreenWidth());
    int height = static_cast<int>(device.GetScreenHeight());
    if (m_createView) {
        if (m_options.headless)
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        sGLViewOptions view;
        view.width = width;
        view.height = height;
        view.title = GetAppSetting("product_display_name", "Match 3");
        if (!m_glview.initWithFrame(view)) {
            LOG_ERROR("launch: no window with a GL view");
            return false;
        }
        width = m_glview.backingWidth();
        height = m_glview.backingHeight();
        UpdateViewScale();
    }
    device.SetScreenSize(static_cast<float>(width), static_cast<float>(height));
    SetPlatformType(device);
    m_glview.SetViewSize(width, height);

    // The logo sequence; without it the view takes touches at once.
    if (GetAppSettingBool("logos.play", false) && !GetAppSettingBool("skip_fixed_waits", false)) {
        m_logoDelegate.reset(new LogoDelegate(this));
        m_logos.reset(new LogoImagesViewController(m_logoDelegate.get(), BundleImageExists,
                                                   KGUtils::getDeviceSuffixWithout2x(),
                                                   KGUtils::IsTallPhone()));
        m_logos->startLogos();
        BeginLogoSequence();
    } else {
        onLogosEnded();
    }

    ApplyLanguage();
    ApplyOrientationMask();
    iCloudController::Start(GetAppSetting("cloud.folder"));

    static FrameTimeClock frameTime;
    m_movie.reset(new cFullScreenMovie(this, &frameTime));
    SetFullScreenMoviePlayer(m_movie.get());
    // The native screens (web page, mail, newsletter form, alerts) over the
    // game's frame, with the movie; a headless run has nobody to answer
    // alerts.
    if (m_glview.HasSurface()) {
        m_screens.reset(new cNativeScreens(this, !m_options.headless && m_options.inputFile.empty()));
        SetNativeUi(m_screens.get());
        cFullScreenMovie* movie = m_movie.get();
        cNativeScreens* screens = m_screens.get();
        SetPresentOverlay([movie, screens] {
            movie->Step(frameTime.Now());
            screens->Step();
        });
    }

    if (m_options.step > 0.0)
        App()->SetFixedFrameStep(m_options.step);
    InstallFrameHooks();

    cMainLoop::SetEntry(entry);
    cMainLoop::instance(true);
    m_gameStarted = true;

    RatingReq::init();
    MarketingManager& marketing = MarketingManager::init();
    marketing.setEaglDelegate(this);
    marketing.initOtherMarketingSystems();
    return true;
}

void eaglAppDelegate::UpdateViewScale()
{
    SDL_Window* window = GetGLViewWindow();
    if (window == nullptr)
        return;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0)
        m_glview.SetContentScale(static_cast<float>(m_glview.backingWidth()) / static_cast<float>(w),
                                 static_cast<float>(m_glview.backingHeight()) / static_cast<float>(h));
}

void eaglAppDelegate::ApplyLanguage()
{
    std::string language = GetAppSetting("language");
    if (language.empty())
        language = LanguageOfLocale(std::getenv("LANG"));
    if (language.empty())
        language = "en";
    LOG_MESSAGE("device localization %s", language.c_str());
    SetCurrentLocalization(language);
}

void eaglAppDelegate::ApplyOrientationMask()
{
    const int mask = KGUtils::getOrientationMaskFromSettings();
    App()->SetOrientationMask(mask, true);
}

void eaglAppDelegate::InstallFrameHooks()
{
    App()->SetFrameHooks([this](long frame) { BeforeFrame(frame); },
                         [this](long frame) { AfterFrame(frame); });
}

void eaglAppDelegate::BeforeFrame(long frame)
{
    // Game thread: what only it may ask.
    m_developerKeys.store(cCheatManager::AreDeveloperKeysAllowed());
    // What a run without a player reports at its end is the quit's save:
    // saves that failed before this frame are forgotten.
    if (IsUnattendedRun())
        TakeUnsavedFiles();
    if (m_script) {
        m_script->Play(frame);
        if (m_script->Failed())
            m_scriptFailed.store(true);
    }
    if (!m_options.captureDir.empty())
        SetPresentCapture(frame % m_options.captureEvery == 0);
}

void eaglAppDelegate::AfterFrame(long frame)
{
    if (!m_options.captureDir.empty() && frame % m_options.captureEvery == 0) {
        sViewImage image;
        if (GetLastPresentedFrame(image)) {
            char name[64];
            std::snprintf(name, sizeof(name), "/frame_%06ld.png", frame);
            WritePngFile(m_options.captureDir + name, image);
        }
    }
    // The last frame: the loop ends, and deactivates (saves) on its way out.
    if (m_options.frames > 0 && frame + 1 >= m_options.frames)
        App()->Terminate();
}

// ---------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------

void eaglAppDelegate::WillResignActive()
{
    if (!m_gameStarted || m_terminated)
        return;
    LOG_MESSAGE("resign active");
    if (m_movie)
        m_movie->pauseSubtitles(true);
    if (!m_pauseHeld) {
        App()->GetPauseLock().Enter();
        m_pauseHeld = true;
    }
    if (Singletone<cSnd>::m_bReady)
        Singletone<cSnd>::instance()->RestoreDevice(false);
    cMainLoop::SetActive(false);
}

void eaglAppDelegate::DidBecomeActive()
{
    if (!m_gameStarted || m_terminated)
        return;
    // The framework's activation report follows the delegate's own work.
    OMdynamicApplicationDidBecomeActive([this] { BecomeActive(); });
}

void eaglAppDelegate::BecomeActive()
{
    LOG_MESSAGE("become active");
    if (Singletone<cSnd>::m_bReady)
        Singletone<cSnd>::instance()->RestoreDevice(true);
    if (m_movie)
        m_movie->pauseSubtitles(false);
    cMainLoop::SetActive(true);
    if (m_pauseHeld) {
        m_pauseHeld = false;
        App()->GetPauseLock().Leave();
    }
    MarketingManager::init().appDidBecomeActive();
}

void eaglAppDelegate::WillTerminate()
{
    if (!m_gameStarted || m_terminated)
        return;
    LOG_MESSAGE("will terminate");
    m_terminated = true;
    if (m_pauseHeld) {
        m_pauseHeld = false;
        App()->GetPauseLock().Leave();
    }
    cMainLoop::Terminate();
}

void eaglAppDelegate::OnWindowClose()
{
    if (!m_gameStarted || m_terminated)
        return;
    if (m_pauseHeld) {
        // No frame runs while paused to ask the player: the resign saved.
        WillTerminate();
        return;
    }
    App()->RequestClose();
}

// ---------------------------------------------------------------------------
// Native screens
// ---------------------------------------------------------------------------

void eaglAppDelegate::onOpenModalVC() { m_nativeScreenUp.store(true); }

void eaglAppDelegate::onCloseModalVC() { m_nativeScreenUp.store(false); }

void eaglAppDelegate::onLogosEnded()
{
    LOG_MESSAGE("logos ended");
    m_glview.setCan_recieve_touches(true);
}

// ---------------------------------------------------------------------------
// The input script's roads
// ---------------------------------------------------------------------------

void eaglAppDelegate::SendScriptEvent(const sInputEvent& e)
{
    if (TakenOverGame(e)) {
        // The script's touch ends for the game as the window's do.
        if (m_scriptTouchDown) {
            m_scriptTouchDown = false;
            cInputScript::SendToGame(
                sInputEvent(TOUCH_UP, cInputScript::kTouchId, std::wstring(), m_scriptTouchX, m_scriptTouchY));
        }
        return;
    }
    if (e.type == TOUCH_DOWN || e.type == TOUCH_MOVE) {
        m_scriptTouchDown = true;
        m_scriptTouchX = e.x;
        m_scriptTouchY = e.y;
    } else if (e.type == TOUCH_UP) {
        m_scriptTouchDown = false;
    }
    cInputScript::SendToGame(e);
}

void eaglAppDelegate::PlayScriptFocus()
{
    const int asked = m_focusAsked.exchange(0);
    if (asked == 1 && !m_pauseHeld) {
        m_glview.CancelTouches();
        WillResignActive();
        m_scriptPaused = m_pauseHeld;
        m_pausedTicks = 0;
    } else if (asked == 2) {
        DidBecomeActive();
    }
    // While the script holds the focus away no frame runs: its next line,
    // when it gives the focus back, is played here (the game thread waits
    // at the pause lock).
    if (m_scriptPaused && !m_pauseHeld)
        m_scriptPaused = false;  // the window gave the focus back first
    if (m_scriptPaused && m_script && m_script->PlayFocusBack(m_pausedTicks++)) {
        m_scriptPaused = false;
        DidBecomeActive();
    }
}

// ---------------------------------------------------------------------------
// The main thread's loop
// ---------------------------------------------------------------------------

void eaglAppDelegate::OnTimer(float dt)
{
    if (!Singletone<ciPhoneApplication>::m_bReady)
        return;
    if (m_logos) {
        DrainLogoRequests(*m_logos);
        if (m_logos->isWorking())
            m_logos->update(dt);
        else
            MarkLogosPlayFinished();
        m_logos->animate(dt);
    }
}

namespace {

// What a window event is on the input's way to the game: a pointer's press,
// move or release (the left mouse button, a finger) at view pixels, typed
// text, else nothing (type 0: keys, other buttons, wheels).
sInputEvent RoutedFormOf(const SDL_Event& e, const eglView& view)
{
    std::wstring typed;
    if (TypedTextOf(e, typed))
        return sInputEvent(KEY_CHAR, 0, typed);
    int type = 0;
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            type = e.type == SDL_MOUSEBUTTONDOWN ? TOUCH_DOWN : TOUCH_UP;
        break;
    case SDL_MOUSEMOTION:
    case SDL_FINGERMOTION:
        type = TOUCH_MOVE;
        break;
    case SDL_FINGERDOWN:
        type = TOUCH_DOWN;
        break;
    case SDL_FINGERUP:
        type = TOUCH_UP;
        break;
    default:
        break;
    }
    float x = 0.f;
    float y = 0.f;
    if (type == 0 || !view.ViewPosition(e, x, y))
        return sInputEvent();
    return sInputEvent(type, 0, std::wstring(), x, y);
}

}  // namespace

bool eaglAppDelegate::TakenOverGame(const sInputEvent& e)
{
    if (m_screens && m_screens->IsUp()) {
        // A tap lands on its release, as the screens' buttons answer.
        if (e.type == TOUCH_UP)
            m_screens->QueueTap(e.x, e.y);
        else if (e.type == KEY_CHAR)
            m_screens->QueueText(e.text);
        return true;
    }
    if (e.type == KEY_CHAR)
        return false;  // the game's text field, under the movie too
    if (IsNativeScreenUp()) {
        // The skip button is placed in view pixels, as the game's touches are.
        if (m_movie && e.type == TOUCH_UP)
            m_movie->OnTap(e.x, e.y);
        return true;
    }
    // The logos are the main thread's; a scripted run has none.
    if (m_logos && m_logos->isWorking() && e.type == TOUCH_UP) {
        m_logos->OnImageTouch();
        return true;
    }
    return false;
}

void eaglAppDelegate::HandleEvent(const SDL_Event& e)
{
    if (e.type == SDL_QUIT) {
        // A signal (the last window's close does not quit by itself).
        WillResignActive();
        WillTerminate();
        return;
    }
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            m_glview.CancelTouches();
            WillResignActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            DidBecomeActive();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            OnWindowClose();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateViewScale();
            break;
        default:
            break;
        }
        return;
    }
    if (TakenOverGame(RoutedFormOf(e, m_glview))) {
        // The game's touches end as a screen comes up over it.
        if (m_glview.GetLiveTouchCount() > 0)
            m_glview.CancelTouches();
        return;
    }
    if (QueueTextInputEvent(e))
        return;
    m_glview.SetDeveloperKeys(m_developerKeys.load());
    m_glview.Map(e);
}

int eaglAppDelegate::RunLoop()
{
    using Clock = std::chrono::steady_clock;
    auto nextTimer = Clock::now();
    // SDL's offscreen driver has no way to wait for events: its
    // SDL_WaitEventTimeout wakes every millisecond to look.  There the loop
    // takes what came and sleeps until the timer's next step (a headless
    // run has no input of its own; a quit request waits one step at most).
    // A window's driver wakes on input: the loop waits for an event or the
    // step, whichever comes first.  Either way the main thread sleeps until
    // the step is due, to the clock's precision, and never polls meanwhile.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool eventsWait = driver == nullptr || std::strcmp(driver, "offscreen") != 0;
    for (;;) {
        cMainLoop* loop = cMainLoop::instance(false);
        if (loop == nullptr || loop->is_finished())
            break;
        if (g_quitSignal.exchange(false)) {
            LOG_MESSAGE("quit signal");
            WillTerminate();
        }
        m_loopPasses.fetch_add(1);
        SDL_Event e;
        if (m_glview.HasSurface() && eventsWait) {
            // SDL's wait counts whole milliseconds: rounded up, so that it
            // does not come back before the step only to wait again.
            const auto left = nextTimer - Clock::now();
            const int wait = left > Clock::duration::zero()
                                 ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count())
                                 : 0;
            const bool woken = SDL_WaitEventTimeout(&e, wait) != 0;
            if (woken) {
                HandleEvent(e);
                while (SDL_PollEvent(&e) != 0)
                    HandleEvent(e);
            }
            ApplySoftKeyboardState();
            // Input answered, the loop looks at the game thread again
            // before it waits for the rest of the step.
            if (woken && Clock::now() < nextTimer)
                continue;
        } else if (m_glview.HasSurface()) {
            while (SDL_PollEvent(&e) != 0)
                HandleEvent(e);
            ApplySoftKeyboardState();
        }
        std::this_thread::sleep_until(nextTimer);
        OnTimer(kTimerSeconds);
        PlayScriptFocus();
        m_timerSteps.fetch_add(1);
        nextTimer += std::chrono::milliseconds(10);
        if (nextTimer < Clock::now())
            nextTimer = Clock::now() + std::chrono::milliseconds(10);
    }
    cMainLoop* loop = cMainLoop::instance(false);
    const int result = loop != nullptr ? loop->GetResult() : 0;
    m_terminated = true;
    if (m_pauseHeld) {
        m_pauseHeld = false;
        App()->GetPauseLock().Leave();
    }
    cMainLoop::Destroy();
    if (IsUnattendedRun()) {
        const std::vector<std::string> unsaved = TakeUnsavedFiles();
        if (!unsaved.empty()) {
            std::string list;
            for (const std::string& path : unsaved)
                list += (list.empty() ? "\"" : ", \"") + path + "\"";
            LOG_ERROR("quit: the game's save failed, not saved: %s", list.c_str());
            return 1;
        }
    }
    if (m_scriptFailed.load())
        return 1;
    if (m_script && !m_script->IsFinished()) {
        LOG_ERROR("input script: the run ended before the script's last line");
        return 1;
    }
    return result;
}

// ---------------------------------------------------------------------------

void RemoveStaleTemporaries()
{
    // A save killed half way leaves its temporary beside the file; in the
    // documents folder itself only our own files' temporaries go.
    const std::string user = GetUserDirectory();
    RemoveStaleSaveTemporaries(user, {cAppSettings::kFileName, kDeviceIdFile});
    RemoveStaleSaveTemporaries(cServiceBackends::Folder(), {}, 2);
    RemoveStaleSaveTemporaries(user + "/" + cGameVariables::kStudioFolder, {}, 3);
}

int RunApplication(int argc, char** argv, GameEntryPoint entry)
{
    CatchQuitSignals();
    sRunOptions options;
    std::string error;
    if (!ParseRunOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(),
                     RunOptionsUsage(argc > 0 && argv[0] != nullptr ? argv[0] : "match3").c_str());
        return 2;
    }
    // The folders first (made absolute by the parser, before the engine
    // changes into the resource folder): the settings file lives in the
    // documents folder.
    if (!options.userDir.empty())
        SetUserDirectory(options.userDir);
    if (!options.resourceDir.empty())
        SetResourceFilePath(options.resourceDir);
    if (!options.captureDir.empty() &&
        (!cFileSystem::CreateDirectory_(options.captureDir) || access(options.captureDir.c_str(), W_OK) != 0)) {
        std::fprintf(stderr, "--capture: cannot write frames into \"%s\": not a folder that can be written\n",
                     options.captureDir.c_str());
        return 1;
    }
    RemoveStaleTemporaries();
    if (options.seeded)
        math_lib::seed(options.seed);
    SetApplicationData(argc, argv);

    int status = 1;
    {
        eaglAppDelegate delegate(options);
        if (delegate.DidFinishLaunching(entry))
            status = delegate.RunLoop();
    }
    return status;
}

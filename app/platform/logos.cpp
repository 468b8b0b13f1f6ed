// The logo sequence and loading picture of the start-up, and the platform
// functions that post to it.
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "log.h"
#include "logo_images.h"
#include "platform.h"

namespace {

constexpr float kFadeSeconds = 0.5f;
constexpr float kLoadingPictureSeconds = 1.5f;
// Must stay below zero: update does not count a negative timer down, and its fade test accepts
// anything up to 0, so the loading picture gets no waiting time.
constexpr float kStoppedEarly = -10.f;
const char kLoadingPicture[] = "MainWinRes.bundle/loading.png";

}  // namespace

LogoImagesViewController::LogoImagesViewController(iDelegate* delegate, ImageExists exists,
                                                   const std::string& deviceSuffix, bool tallPhone)
    : m_delegate(delegate), m_exists(std::move(exists)), m_deviceSuffix(deviceSuffix), m_tallPhone(tallPhone)
{
    LOG_MESSAGE("DEVICE SUFFIX %s", m_deviceSuffix.c_str());
    loadLogos();
}

// The list ends with the two fixed logos and the loading picture, so it has at least three entries
// and front() is valid. A gap in the numbering ends the search: with 0, 1 and 3 present, only 0
// and 1 are added.
void LogoImagesViewController::loadLogos()
{
    m_images.clear();
    for (int n = 0;; ++n) {
        const std::string plain = "duzir_logo_" + std::to_string(n);
        const std::string suffixed = plain + m_deviceSuffix;
        std::string found;
        if (m_exists && m_exists(suffixed))
            found = suffixed;
        else if (!m_deviceSuffix.empty() && m_exists && m_exists(plain))
            found = plain;
        if (found.empty())
            break;
        LOG_MESSAGE("added custom logo %s", found.c_str());
        m_images.push_back(found);
    }
    m_images.push_back(m_tallPhone ? "logo_ombrix-568h" : "logo_ombrix");
    m_images.push_back(m_tallPhone ? "logo_davozovi-568h" : "logo_davozovi");
    m_images.push_back(kLoadingPicture);
    m_allImages = m_images;
    m_current = m_images.front();
    m_alpha = 0.f;
    m_imageNum = 1;
    m_curSign = 1.f;
}

void LogoImagesViewController::startLogos()
{
    m_modal = true;
    m_viewAlpha = 1.f;
    m_state = PLAYING;
}

// Changes the state only; update still plays the remaining logos and starts the fade once the
// loading picture is reached.
void LogoImagesViewController::stopLogos()
{
    if (m_state == PLAYING)
        m_state = FINISHING;
}

void LogoImagesViewController::update(float dt)
{
    const bool remain = !m_images.empty();
    const bool onLast = m_imageNum >= static_cast<int>(m_images.size());
    bool fadedOut = false;
    if (remain && isWorking() && !onLast) {
        m_alpha += dt * m_curSign;
        if (m_alpha >= 1.f) {
            m_curSign = -m_curSign;
        } else if (m_alpha <= 0.f) {
            // Read before the sign flips: reaching 0 ends a logo only on the way down. It also
            // catches a landing on exactly 0, which the m_alpha < 0 test below would miss.
            fadedOut = m_curSign < 0.f;
            m_curSign = -m_curSign;
        }
    }
    if ((m_alpha < 0.f || fadedOut) && !m_images.empty()) {
        m_alpha = 0.f;
        m_current = m_images[static_cast<size_t>(m_imageNum)];
        ++m_imageNum;
        // With three images m_imageNum goes 1, 2, 3; at 3 the loading picture is current and the
        // list is cleared, which is how later steps know that no logo is left.
        if (m_imageNum >= static_cast<int>(m_images.size())) {
            // The loading picture: it stands, with the bar.
            m_alpha = 1.f;
            m_barShown = true;
            m_images.clear();
            m_loadingScreenTimer = m_state == FINISHING ? kStoppedEarly : kLoadingPictureSeconds;
        }
    }
    if (m_loadingScreenTimer >= 0.f)
        m_loadingScreenTimer -= dt;
    // Without the check for a running fade, each step would call StartFade again and set the time
    // left back to 0.5 s.
    if (m_images.empty() && m_state == FINISHING && !m_bIsAnimationPlaying && m_loadingScreenTimer <= 0.f)
        StartFade(true);
}

void LogoImagesViewController::animate(float dt)
{
    if (!m_bIsAnimationPlaying)
        return;
    m_fadeLeft -= dt;
    const float done = std::min(1.f, std::max(0.f, 1.f - m_fadeLeft / kFadeSeconds));
    m_viewAlpha = m_fadeOut ? 1.f - done : done;
    if (m_fadeLeft > 0.f)
        return;
    if (m_fadeOut)
        onFadeOutStop();
    else
        onFadeInStop();
}

// The value 1 is an end signal as well as a bar position. While logos play it only sets FINISHING,
// and update starts the fade; in LOADING_SCREEN it starts the fade here, unless a fade-out is
// already running.
void LogoImagesViewController::setLoadingProgress(float value)
{
    LOG_MESSAGE("set progress %f", value);
    if (m_state == IDLE && value == 1.f)
        return;
    if (!m_modal)
        startLoadingScreen();
    m_barValue = std::min(0.9f, std::max(0.1f, value));
    if (value == 1.f && m_modal) {
        if (m_state == PLAYING || m_state == FINISHING)
            m_state = FINISHING;
        else if (!m_bIsAnimationPlaying || !m_fadeOut)
            StartFade(true);
    }
}

void LogoImagesViewController::setStopProgressWithDelegate(std::function<void()> onStopped)
{
    m_stopDelegate = std::move(onStopped);
    setLoadingProgress(1.f);
}

void LogoImagesViewController::startLoadingScreen()
{
    if (m_delegate)
        m_delegate->onOpenModalVC();
    m_modal = true;
    m_state = LOADING_SCREEN;
    m_current = kLoadingPicture;
    m_alpha = 1.f;
    m_barShown = true;
    StartFade(false);
}

void LogoImagesViewController::StartFade(bool out)
{
    LOG_MESSAGE("start fade");
    m_bIsAnimationPlaying = true;
    m_fadeOut = out;
    m_fadeLeft = kFadeSeconds;
    m_viewAlpha = out ? 1.f : 0.f;
}

void LogoImagesViewController::onFadeInStop() { m_bIsAnimationPlaying = false; }

void LogoImagesViewController::onFadeOutStop()
{
    LOG_MESSAGE("fade stop!!!!!");
    m_modal = false;
    // The state is kept in a local and reset before the callbacks, so a callback that opens the
    // loading screen again does not have its new state overwritten.
    const int state = m_state;
    m_state = IDLE;
    m_bIsAnimationPlaying = false;
    if (m_delegate) {
        if (state == LOADING_SCREEN)
            m_delegate->onCloseModalVC();
        else if (state == FINISHING)
            m_delegate->onLogosEnded();
    }
    if (m_stopDelegate) {
        // Moved out and cleared before the call, so the callback may set a new one through
        // setStopProgressWithDelegate.
        std::function<void()> stopped = std::move(m_stopDelegate);
        m_stopDelegate = nullptr;
        stopped();
    }
}

// Pushes the logo past its fade-out, so that the next update moves on. The sign must be negative
// too: update flips it to +1, and the next logo then fades in from 0.
void LogoImagesViewController::OnImageTouch()
{
    if (m_images.empty() || m_imageNum >= static_cast<int>(m_images.size()))
        return;
    m_alpha = -1.f;
    m_curSign = -1.f;
}

// ---------------------------------------------------------------------------
// The platform functions: posts to the main thread's controller
// ---------------------------------------------------------------------------

namespace {

struct sLogoPosts {
    std::mutex lock;
    std::deque<float> requests;  // progress values; a negative entry is a stop
    float lastProgress = 0.f;
};

sLogoPosts& Posts()
{
    static sLogoPosts* posts = new sLogoPosts;
    return *posts;
}

std::atomic<bool> g_logosPlayFinished{true};

}  // namespace

void SetProgressValue(float value)
{
    sLogoPosts& p = Posts();
    std::lock_guard<std::mutex> guard(p.lock);
    // Held at 0 or above so that a progress value cannot be taken for a stop; lastProgress keeps
    // the value as posted.
    p.requests.push_back(std::max(0.f, value));
    p.lastProgress = value;
}

void StopLogos(bool)
{
    sLogoPosts& p = Posts();
    std::lock_guard<std::mutex> guard(p.lock);
    p.requests.push_back(-1.f);
}

bool IsLogosPlayFinished() { return g_logosPlayFinished.load(); }

void BeginLogoSequence() { g_logosPlayFinished.store(false); }

void MarkLogosPlayFinished() { g_logosPlayFinished.store(true); }

float GetPostedLoadingProgress()
{
    sLogoPosts& p = Posts();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.lastProgress;
}

// Takes the whole queue in one swap and runs it without the lock, because the controller calls its
// delegate and a post from there would lock the same mutex again. Such a post waits for the next
// call.
void DrainLogoRequests(LogoImagesViewController& logos)
{
    std::deque<float> requests;
    {
        sLogoPosts& p = Posts();
        std::lock_guard<std::mutex> guard(p.lock);
        requests.swap(p.requests);
    }
    for (float r : requests) {
        if (r < 0.f)
            logos.stopLogos();
        else
            logos.setLoadingProgress(r);
    }
}

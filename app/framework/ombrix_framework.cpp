/*
 * Wraps the app's launch, activation and open-URL handlers and adds the framework's work after
 * them, through one process-wide object for analytics and one for social sign-in. Launch has to be
 * reported before activation, because it loads the tracker key that activation tests. The
 * newsletter path runs from the facade to OmbrixSDK, which builds the form, connects its callbacks
 * and hands it to the presenter. The close callback and presenter share one lock; the ad tracking
 * choice is an atomic flag.
 */
#include "ombrix_framework.h"

#include <ftw.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app_settings.h"
#include "log.h"
#include "native_ui.h"
#include "ombrix_additions.h"
#include "platform.h"
#include "service_backends.h"
#include "social_glue.h"

namespace {

// Holds the refusal, so the initial false means tracking is enabled. It is read when an activation
// is recorded; a later change shows up in the next such record.
std::atomic<bool> g_adTrackingDisabled{false};

// Guards the two functions below. They are copied out under it and the presenter is called after
// it is released.
std::mutex g_sdkLock;
std::function<void()> g_moduleClosed;
OmbrixSDK::tPresenter g_presenter;

// Writes a record only while the named back end is in Log mode; in another mode the call does
// nothing.
void Record(const char* service, const char* call, const cServiceBackends::tFields& fields)
{
    if (cServiceBackends::Mode(service) == enServiceMode::Log)
        cServiceBackends::Log(service, call, fields);
}

// Works for files and for folders already emptied. A nonzero result from remove makes nftw stop
// the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

// ---------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------

bool OMdynamicDidFinishLaunching(const std::function<bool()>& own)
{
    LOG_MESSAGE("New did finish loading");
    // A missing handler counts as a successful launch. The answer is held back so that the
    // framework starts even after a false one, and its own steps do not change it.
    const bool answer = own ? own() : true;
    OmbrixAnalytics::sharedAnalytics().reportApplicationDidFinishLaunching();
    OmbrixFramework::sharedFramework().loginFacebookWithSSO();
    return answer;
}

void OMdynamicApplicationDidBecomeActive(const std::function<void()>& own)
{
    LOG_MESSAGE("New did becom active");
    if (own)
        own();
    OmbrixAnalytics::sharedAnalytics().reportApplicationDidBecomeActive();
}

bool OMdynamicApplicationWithOpenURL(const std::function<bool()>& own, const std::string& url,
                                     const std::string& sourceApplication)
{
    LOG_MESSAGE("Open URL");
    // The handler runs for its effects; its answer is dropped and the framework's is returned.
    if (own)
        own();
    (void)sourceApplication;
    return OmbrixFramework::sharedFramework().applicationWithOpenURL(url);
}

// ---------------------------------------------------------------------------
// OmbrixAnalytics
// ---------------------------------------------------------------------------

OmbrixAnalytics& OmbrixAnalytics::sharedAnalytics()
{
    // Created on first use and not destroyed at exit, so code running late in the shutdown can
    // still use it.
    static OmbrixAnalytics* analytics = new OmbrixAnalytics();
    return *analytics;
}

std::string OmbrixAnalytics::Config(const std::string& key)
{
    cAppSettings& s = cAppSettings::Shared();
    const std::string preferred = "AnalyticsSettings." + key;
    // The presence of the preferred key decides, not its text: a key that is there but empty hides
    // the one under "OmbrixAnalytics".
    if (s.Has(preferred))
        return s.GetText(preferred);
    return s.GetText("OmbrixAnalytics." + key);
}

void OmbrixAnalytics::reportApplicationDidFinishLaunching()
{
    LOG_MESSAGE("REPORTING APPLICATION DID FINISH LAUNCHING");
    const std::string sponsor = Config("SponsorPay");
    if (!sponsor.empty())
        Record("offers", "StartOfferWall", {{"app", sponsor}, {"user", ""}, {"has_token", "0"}});
    m_appsFlyerApiKey = Config("AppsFlyer");
    const std::vector<std::string> tracker = OmbrixAdditions::componentsSeparatedBy(m_appsFlyerApiKey, ';');
    // The value must split into exactly two parts: "123;abc" starts the tracker with app "123". No
    // ";" gives one part and two give three, and neither starts it. The second part stays out of
    // the record.
    if (!m_appsFlyerApiKey.empty() && tracker.size() == 2)
        Record("attribution", "StartTracker", {{"app", tracker[0]}});
    const std::string inMobi = Config("InMobiAppID");
    if (!inMobi.empty())
        Record("ads", "InitAdNetwork", {{"network", "first"}});
    const std::string itunes = Config("iTunesAppId");
    if (!itunes.empty())
        Record("ads", "ReportAppOpen", {{"app", itunes}});
    OmbrixStatistics::startSession("didFinishLaunching");
}

void OmbrixAnalytics::reportApplicationDidBecomeActive()
{
    OmbrixStatistics::startSession("applicationDidBecomeActive");
    // Filled by the launch report, so it is still empty if activation is reported first, and the
    // record is then left out.
    if (!m_appsFlyerApiKey.empty()) {
        Record("attribution", "TrackAppLaunch",
               {{"advertising_id", g_adTrackingDisabled.load() ? "off" : "on"}});
    }
    if (!Config("ChartboostAppID").empty() && !Config("ChartboostAppSignature").empty())
        Record("ads", "StartCBSession", {});
}

void OmbrixAnalytics::logEvent(const std::string& name) { OmbrixStatistics::logEvent(name); }

void OmbrixAnalytics::logEvent(const std::string& name, const tStatParams& params)
{
    OmbrixStatistics::logEvent(name, params);
}

void OmbrixAnalytics::disableAppleAdSupportTracking(bool disabled) { g_adTrackingDisabled.store(disabled); }

bool OmbrixAnalytics::isAdSupportTrackingEnabled() { return !g_adTrackingDisabled.load(); }

// ---------------------------------------------------------------------------
// OmbrixFramework
// ---------------------------------------------------------------------------

OmbrixFramework& OmbrixFramework::sharedFramework()
{
    static OmbrixFramework* framework = new OmbrixFramework();
    return *framework;
}

void OmbrixFramework::loginFacebookWithSSO()
{
    // The default is false, so without the setting no sign-in is attempted at launch.
    if (GetAppSettingBool("FBSingleSignOn", false))
        loginFacebook();
}

void OmbrixFramework::loginFacebook()
{
    // The callback captures nothing and so does not depend on this object. Success is just logged;
    // a failure is also shown to the player.
    FacebookImpl::Shared().Login(true, [](bool ok) {
        LOG_MESSAGE("social login state: %s", ok ? "open" : "closed");
        if (ok)
            return;
        sNativeAlert alert;
        alert.title = "Error";
        alert.message = "The social network login failed.";
        alert.cancel = "OK";
        alert.headless_button = -1;
        ShowNativeAlert(alert);
    });
}

void OmbrixFramework::logoutFacebook()
{
    // Made at first need and then kept, so logout and the open-URL handler work on the same
    // session.
    if (!m_fbSession)
        m_fbSession.reset(new FBSessionLogin);
    // Set before the logout starts, so an answer can already reach this object.
    m_fbSession->delegate = this;
    m_fbSession->logout();
}

void OmbrixFramework::didLoginFacebookWithTooken(const std::string& token)
{
    // Stored before the delegate is told, so the delegate can read fbAccessToken inside its own
    // handler.
    fbAccessToken = token;
    if (delegate != nullptr)
        delegate->ombrixFrameworkDidLoginFaccebookWithAccessToken(token);
    FacebookImpl::Shared().CallGraphApi("me", {}, [](bool ok, const FacebookImpl::tDictionary&) {
        LOG_MESSAGE("social profile: %s", ok ? "read" : "not read");
    });
}

bool OmbrixFramework::applicationWithOpenURL(const std::string& url)
{
    if (!m_fbSession)
        m_fbSession.reset(new FBSessionLogin);
    return m_fbSession->applicationWithOpenURL(url);
}

void OmbrixFramework::OBsubscribeComplete()
{
    if (delegate != nullptr)
        delegate->ombrixFrameworkDidSubscribed();
}

void OmbrixFramework::showSubscribeNewsletterView() { showSubscribeNewsletterInViewController(0, true); }

void OmbrixFramework::showSubscribeNewsletterInViewController(int orientation, bool rotateTo180)
{
    OmbrixSDK::openSubscribeModule(this, orientation, rotateTo180);
    OmbrixAnalytics::sharedAnalytics().logEvent("DID_SHOWN_SUBSCRIBE_VIEW");
}

// ---------------------------------------------------------------------------
// OmbrixSDK, OmbrixDebugSDK
// ---------------------------------------------------------------------------

void OmbrixSDK::setDelegateOnModuleClose(std::function<void()> closed)
{
    // Affects forms opened from now on; a form already made keeps the callback it was given.
    std::lock_guard<std::mutex> guard(g_sdkLock);
    g_moduleClosed = std::move(closed);
}

void OmbrixSDK::SetPresenter(tPresenter presenter)
{
    std::lock_guard<std::mutex> guard(g_sdkLock);
    g_presenter = std::move(presenter);
}

void OmbrixSDK::openSubscribeModule(OmbrixFramework* delegate, int orientation, bool rotateTo180)
{
    std::unique_ptr<SubscribeViewController> form(new SubscribeViewController());
    tPresenter presenter;
    {
        // Held just for the copying. The presenter runs unlocked, so it may call SetPresenter
        // itself without blocking on this mutex.
        std::lock_guard<std::mutex> guard(g_sdkLock);
        form->setDelegateOnModuleClose(g_moduleClosed);
        presenter = g_presenter;
    }
    // The callback keeps a plain pointer, so the delegate must outlive the form. The shared
    // framework object does, as it is not destroyed.
    if (delegate != nullptr)
        form->setDelegateOnSubscribeComplete([delegate] { delegate->OBsubscribeComplete(); });
    // Orientation and callbacks are set before the form loads, and everything must be done before
    // the move below, which gives the form away.
    form->setDesiredOrientation(orientation, rotateTo180);
    form->viewDidLoad();
    // Without a presenter the form is still owned here and is destroyed on return.
    if (presenter)
        presenter(std::move(form));
    else
        LOG_MESSAGE("the framework's newsletter form has no presenter");
}

void OmbrixDebugSDK::clearCache()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // An unset or empty variable falls back to the user's folder: "/tmp/c" gives "/tmp/c/obdata".
    const std::string folder = std::string(cache != nullptr && *cache != '\0' ? cache : GetUserDirectory()) + "/obdata";
    // FTW_DEPTH visits contents before their folder, which remove needs because it deletes only
    // empty folders. FTW_PHYS does not follow links, so a link goes but its target stays. The
    // result is ignored: with no such folder the process still ends.
    nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    // Does not return to the caller. Exit handlers and static destructors still run, but
    // destructors of locals such as folder do not.
    std::exit(0);
}

#pragma once
// The maker's framework start-up: the hooks that run after the app
// delegate's own launch, activation and open-URL handlers, the analytics
// start-up (OmbrixAnalytics), the facade OmbrixFramework (social sign-in,
// the framework's newsletter form, a delegate for the app), OmbrixSDK (the
// framework's modules) and OmbrixDebugSDK.
//
// There is no method exchange here: the app delegate calls the hooks with
// its own handler, which runs first:
//
//     bool eaglAppDelegate::DidFinishLaunching(GameEntryPoint entry)
//     {
//         return OMdynamicDidFinishLaunching([&] { return Launch(entry); });
//     }
//
// The analytics configuration is the settings' dictionary "AnalyticsSettings"
// (keys "AnalyticsSettings.<key>"), else "OmbrixAnalytics": "SponsorPay",
// "AppsFlyer" ("<store app id>;<developer key>"), "InMobiAppID",
// "iTunesAppId", "ChartboostAppID", "ChartboostAppSignature".  The outside
// services they start are records of their back ends ("offers",
// "attribution", "ads"; service_backends.h).
#include <functional>
#include <string>

#include "game_center_wrapper.h"
#include "ombrix_statistics.h"

// The hooks: each runs the app's own handler first.
bool OMdynamicDidFinishLaunching(const std::function<bool()>& own);
void OMdynamicApplicationDidBecomeActive(const std::function<void()>& own);
// The social network's answer to the URL, whatever the app's own handler
// answered.
bool OMdynamicApplicationWithOpenURL(const std::function<bool()>& own, const std::string& url,
                                     const std::string& sourceApplication);

class OmbrixAnalytics {
public:
    static OmbrixAnalytics& sharedAnalytics();

    void reportApplicationDidFinishLaunching();
    void reportApplicationDidBecomeActive();
    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const tStatParams& params);
    static void disableAppleAdSupportTracking(bool disabled);
    static bool isAdSupportTrackingEnabled();

    // A value of the configuration ("" when missing).
    static std::string Config(const std::string& key);
    const std::string& appsFlyerApiKey() const { return m_appsFlyerApiKey; }

private:
    OmbrixAnalytics() = default;
    std::string m_appsFlyerApiKey;
};

// The app's side; every message optional.
class OmbrixFrameworkDelegate {
public:
    virtual ~OmbrixFrameworkDelegate() = default;
    virtual void ombrixFrameworkDidSubscribed() {}
    virtual void ombrixFrameworkDidLoginFaccebookWithAccessToken(const std::string& token) { (void)token; }
};

class OmbrixFramework : public FBSessionDelegate {
public:
    static OmbrixFramework& sharedFramework();
    static OmbrixAnalytics& sharedAnalytics() { return OmbrixAnalytics::sharedAnalytics(); }

    // "FBSingleSignOn" true: loginFacebook.
    void loginFacebookWithSSO();
    void loginFacebook();
    void logoutFacebook();
    bool applicationWithOpenURL(const std::string& url);
    void OBsubscribeComplete();
    void showSubscribeNewsletterView();
    void showSubscribeNewsletterInViewController(int orientation = 0, bool rotateTo180 = true);

    void didLoginFacebookWithTooken(const std::string& token) override;
    void didFailLoginFacebook() override {}

    OmbrixFrameworkDelegate* delegate = nullptr;
    std::string fbAccessToken;

private:
    OmbrixFramework() = default;
    std::unique_ptr<FBSessionLogin> m_fbSession;
};

class OmbrixSDK {
public:
    static void setDelegateOnModuleClose(std::function<void()> closed);
    // Makes the framework's newsletter form and hands it to the shell's
    // presenter (none in the game: the form is then only made and logged).
    static void openSubscribeModule(OmbrixFramework* delegate, int orientation = 0, bool rotateTo180 = true);
    // Who presents the framework's modules (the shell); null: nobody.
    typedef std::function<void(std::unique_ptr<SubscribeViewController>)> tPresenter;
    static void SetPresenter(tPresenter presenter);
};

class OmbrixDebugSDK {
public:
    // Removes the folder "obdata" of the Caches folder and ends the process
    // with status 0.
    static void clearCache();
};

// The framework's start-up hooks (the app's own handler first, then the
// framework's reports), the launch and activation reports, the social
// sign-in (a failure is reported as one) and the leaderboard wrapper's
// forwarding.
#include <gtest/gtest.h>

#include "game_center_wrapper.h"
#include "native_ui.h"
#include "ombrix_framework.h"
#include "service_backends.h"
#include "social_glue.h"
#include "support_outside.h"

namespace {

class HooksTest : public OutsideTest {
protected:
    void SetUp() override
    {
        OutsideTest::SetUp();
        FacebookImpl::Shared().auth_valid = false;
    }
};

TEST_F(HooksTest, TheAppsOwnHandlerRunsFirstThenTheFrameworksReport)
{
    Set("service.offers", "log");
    Set("service.attribution", "log");
    Set("service.ads", "log");
    Set("OmbrixAnalytics.SponsorPay", "SP");
    Set("OmbrixAnalytics.AppsFlyer", "42;DEV");
    Set("AnalyticsSettings.InMobiAppID", "IM");  // this dictionary comes first
    Set("OmbrixAnalytics.InMobiAppID", "ignored");
    Set("OmbrixAnalytics.ChartboostAppID", "CB");
    Set("OmbrixAnalytics.ChartboostAppSignature", "SIG");
    // The access log shows the activation report (no internet: it queues).
    Set("OmbrixAnalytics.OmbrixStatAppCode", "match3");
    Set("OmbrixAnalytics.OmbrixStatApiKey", "k3y");

    Lines order;
    const bool answer = OMdynamicDidFinishLaunching([&] {
        order.push_back("own launch");
        EXPECT_TRUE(Records("offers").empty());  // nothing of the framework yet
        return false;
    });
    EXPECT_FALSE(answer);  // the app's own answer
    EXPECT_EQ(Records("offers"), Lines{"StartOfferWall app=SP user= has_token=0"});
    EXPECT_EQ(Records("attribution"), Lines{"StartTracker app=42"});
    EXPECT_EQ(Records("ads"), Lines{"InitAdNetwork network=first"});
    EXPECT_TRUE(OmbrixStatAccessLog::shared()._queue().empty());  // the launch starts no access log

    OMdynamicApplicationDidBecomeActive([&] {
        order.push_back("own activation");
        EXPECT_TRUE(OmbrixStatAccessLog::shared()._queue().empty());
    });
    EXPECT_EQ(order, (Lines{"own launch", "own activation"}));
    ASSERT_EQ(OmbrixStatAccessLog::shared()._queue().size(), 1u);
    EXPECT_EQ(GetStatParam(OmbrixStatAccessLog::shared()._queue()[0], "event"), "START_SESSION");
    EXPECT_EQ(Records("attribution").back(), "TrackAppLaunch advertising_id=on");
    EXPECT_EQ(Records("ads").back(), "StartCBSession");

    // The URL hook answers the social network's result, whatever the app said.
    bool own = false;
    EXPECT_FALSE(OMdynamicApplicationWithOpenURL([&] { own = true; return true; }, "game://x", "app"));
    EXPECT_TRUE(own);
}

TEST_F(HooksTest, AnAttributionKeyThatDoesNotSplitInTwoConfiguresNothingButStays)
{
    Set("service.attribution", "log");
    Set("OmbrixAnalytics.AppsFlyer", "only-one");
    OmbrixAnalytics::sharedAnalytics().reportApplicationDidFinishLaunching();
    EXPECT_TRUE(Records("attribution").empty());
    EXPECT_EQ(OmbrixAnalytics::sharedAnalytics().appsFlyerApiKey(), "only-one");
    OmbrixAnalytics::sharedAnalytics().reportApplicationDidBecomeActive();
    EXPECT_EQ(Records("attribution"), Lines{"TrackAppLaunch advertising_id=on"});
}

class SessionDelegate : public FBSessionDelegate {
public:
    void didLoginFacebookWithTooken(const std::string& token) override { seen.push_back(token.empty() ? "" : "token"); }
    void didFailLoginFacebook() override { seen.push_back("failed"); }
    Lines seen;
};

TEST_F(HooksTest, TheSocialSignInReportsWhatHappened)
{
    SessionDelegate d;
    FBSessionLogin login;
    login.delegate = &d;
    // No app id or permissions: it fails at once.
    login.authenticate();
    EXPECT_EQ(d.seen, Lines{"failed"});
    Set("FBAppId", "1234");
    Set("FBPermissions", "user_birthday");
    // The service is off: the login does not open, and that is a failure.
    d.seen.clear();
    login.authenticate();
    EXPECT_EQ(d.seen, Lines{"failed"});
    Set("service.social", "log");
    d.seen.clear();
    login.authenticate();
    EXPECT_EQ(d.seen, Lines{"token"});

    // Autologin is on until a cancelled sign-in turns it off.
    EXPECT_TRUE(FBSessionLogin::loadFlagAutologin());
    EXPECT_FALSE(login.applicationWithOpenURL("fb1234://authorize#error=cancelled"));
    EXPECT_FALSE(FBSessionLogin::loadFlagAutologin());
    EXPECT_FALSE(login.HasSession());
    d.seen.clear();
    login.autologin();
    EXPECT_TRUE(d.seen.empty());
    FBSessionLogin::clearFlagAutologin();
    EXPECT_TRUE(FBSessionLogin::loadFlagAutologin());
    EXPECT_TRUE(FBSessionLogin::isValidateNSURL("", "x"));
    EXPECT_FALSE(FBSessionLogin::isValidateNSURL("a://b", "x"));
}

class Receiver : public GCAuthenticatingDelegate, public GCAchievementDelegate {
public:
    void didSuccessfulAuthenticatingWithPlayer(const std::string&) override { seen.push_back("signed in"); }
    void didFailAuthenticatingWithError(const std::string&) override { seen.push_back("sign-in failed"); }
    void didSuccessfulLoadAchievements(const std::map<std::string, float>& a) override
    {
        seen.push_back("loaded " + std::to_string(a.size()));
    }
    void didSuccessfulReportAchievementWithIdentifier(const std::string& id) override { seen.push_back("reported " + id); }
    void achievementViewControllerDidFinish() override { seen.push_back("screen closed"); }
    Lines seen;
};

// A host of native screens whose leaderboard screen closes at once.
class Navigator : public iNativeUi {
public:
    bool CanShowAlerts() override { return false; }
    void ShowAlert(const sNativeAlert&) override {}
    void OpenBrowser(const std::string&, int) override {}
    void OpenSubscribe() override {}
    void OpenSendMessageWin(const std::string&) override {}
    void OpenSendMessageWinWithArgs(const std::string&, const std::string&) override {}
    void ShowLeaderboardScreen(bool achievements, std::function<void()> closed) override
    {
        shown.push_back(achievements ? "achievements" : "leaderboards");
        closed();
    }
    Lines shown;
};

TEST_F(HooksTest, TheLeaderboardWrapperForwardsToTheReceiversThatAreSet)
{
    Set("service.leaderboards", "local");
    GameCenterWrapper gc;
    Receiver r;
    // No receiver: the answers are dropped.
    gc.authenticateLocalPlayer();
    gc.authenticatingDelegate = &r;
    gc.achievementDelegate = &r;
    float percent = 0.f;
    EXPECT_FALSE(gc.getAchievementForIdentifier("first", percent));  // before any load
    gc.authenticateLocalPlayer();
    gc.reportAchievementIdentifier("first", 60.f);
    gc.loadAchievements();
    EXPECT_EQ(r.seen, (Lines{"signed in", "reported first", "loaded 1"}));
    ASSERT_TRUE(gc.getAchievementForIdentifier("first", percent));
    EXPECT_EQ(percent, 60.f);
    // The achievement screen comes from the navigator it is given, and its
    // end reaches the receiver; without a navigator nothing shows.
    Navigator navigator;
    r.seen.clear();
    gc.showAchievementsWithNavigator(nullptr);
    gc.showAchievementsWithNavigator(&navigator);
    EXPECT_EQ(navigator.shown, Lines{"achievements"});
    EXPECT_EQ(r.seen, Lines{"screen closed"});
    Set("service.leaderboards", "off");
    r.seen.clear();
    gc.authenticateLocalPlayer();
    EXPECT_EQ(r.seen, Lines{"sign-in failed"});
    EXPECT_FALSE(gc.authenticating()->isAuthenticating());
}

}  // namespace

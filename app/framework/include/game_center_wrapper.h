#pragma once
// The maker framework's general leaderboard layer and social layers, for
// apps that use them (the game's own leaderboards go through OFManager):
//
//   GameCenterWrapper  a shared facade over three workers, GCAuthenticating
//                      (sign-in), GCAchievement and GCLeaderboard, whose
//                      answers it forwards to the app's receivers;
//   FBSessionLogin     the social network's sign-in with an autologin flag;
//   SocialWrapper      posts to the social network's feed and to the
//                      short-message service.
//
// Their services are this machine's back ends: the leaderboard service's
// local player (of_manager.h: cLocalPlayer, "service.leaderboards"; the
// local back end keeps what is loaded and reset), the social network and
// short messages of social_glue.h.  A receiver's message is sent only while
// the receiver is set (the messages are virtual functions that do nothing by
// default).
//
//     GameCenterWrapper& gc = GameCenterWrapper::sharedWrapper();
//     gc.authenticatingDelegate = this;
//     gc.authenticateLocalPlayer();     // didSuccessful... / didFail...
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "subscribe_client.h"

class iNativeUi;

class GCAuthenticatingDelegate {
public:
    virtual ~GCAuthenticatingDelegate() = default;
    virtual void didSuccessfulAuthenticatingWithPlayer(const std::string& player) { (void)player; }
    virtual void didFailAuthenticatingWithError(const std::string& error) { (void)error; }
};

class GCAchievementDelegate {
public:
    virtual ~GCAchievementDelegate() = default;
    virtual void didSuccessfulReportAchievementWithIdentifier(const std::string& id) { (void)id; }
    virtual void didFailReportAchievementWithError(const std::string& error, const std::string& id) { (void)error; (void)id; }
    virtual void didSuccessfulLoadAchievements(const std::map<std::string, float>& achievements) { (void)achievements; }
    virtual void didFailLoadAchievements(const std::string& error) { (void)error; }
    virtual void didSuccessfulResetAchievements() {}
    virtual void didFailResetAchievementsWithError(const std::string& error) { (void)error; }
    virtual void achievementViewControllerDidFinish() {}
};

class GCLeaderboardDelegate {
public:
    virtual ~GCLeaderboardDelegate() = default;
    virtual void didLoadLeaderboardInfoWithTitles(const std::vector<std::string>& titles,
                                                  const std::vector<std::string>& categories) { (void)titles; (void)categories; }
    virtual void didFailLoadLeaderboardInfoWithError(const std::string& error) { (void)error; }
    virtual void didSuccessfulReportWithCategory(const std::string& category) { (void)category; }
    virtual void didFailReportWithCategory(const std::string& category, const std::string& error) { (void)category; (void)error; }
    virtual void didSuccessfulRetrieveTopScoresWithCategory(const std::string& category,
                                                            const std::vector<long long>& scores) { (void)category; (void)scores; }
    virtual void didFailRetrieveTopScoresWithCategory(const std::string& category, const std::string& error) { (void)category; (void)error; }
    virtual void leaderboardViewControllerDidFinish() {}
};

class GCAuthenticating {
public:
    GCAuthenticatingDelegate* delegate = nullptr;
    bool isAuthenticating() const { return m_authenticated; }
    void authenticateLocalPlayer();

private:
    bool m_authenticated = false;
};

class GCAchievement {
public:
    GCAchievementDelegate* delegate = nullptr;
    std::map<std::string, float> achievementsDictionary;

    void reportAchievementIdentifier(const std::string& id, float percent);
    void loadAchievements();
    // The entry of the last load (false before any load or without one).
    bool getAchievementForIdentifier(const std::string& id, float& percent) const;
    void resetAchievements();
    // Presents the achievement screen from `navigator` (nothing without one).
    void showAchievementsWithNavigator(iNativeUi* navigator);
};

class GCLeaderboard {
public:
    GCLeaderboardDelegate* delegate = nullptr;
    void loadLeaderboardInfo();
    void reportScore(long long score, const std::string& id);
    void showLeaderboard(const std::string& id);
    // Scores of ranks [first, first + count) of the id, best first.
    void retrieveTopScoresWithCategory(const std::string& id, int first, int count);
};

class GameCenterWrapper : public GCAuthenticatingDelegate, public GCAchievementDelegate, public GCLeaderboardDelegate {
public:
    static GameCenterWrapper& sharedWrapper();

    void authenticateLocalPlayer();
    void loadLeaderboardInfo();
    void reportScore(long long score, const std::string& id);
    void showLeaderboard(const std::string& id);
    void retrieveTopScoresWithCategory(const std::string& id, int first, int count);
    void loadAchievements();
    bool getAchievementForIdentifier(const std::string& id, float& percent);
    void reportAchievementIdentifier(const std::string& id, float percent);
    void resetAchievements();
    void showAchievementsWithNavigator(iNativeUi* navigator);
    // The setting "Game Center Achievements" (a list), read once.
    const std::vector<std::string>& achievementsIdentifiers();

    GCAuthenticating* authenticating();  // made on first use
    GCAchievement* validAchievement();
    GCLeaderboard* validLeaderboard();

    GCAuthenticatingDelegate* authenticatingDelegate = nullptr;
    GCAchievementDelegate* achievementDelegate = nullptr;
    GCLeaderboardDelegate* leaderDelegate = nullptr;

    // Forwarded to the app's receivers.
    void didSuccessfulAuthenticatingWithPlayer(const std::string& player) override;
    void didFailAuthenticatingWithError(const std::string& error) override;
    void didSuccessfulReportAchievementWithIdentifier(const std::string& id) override;
    void didFailReportAchievementWithError(const std::string& error, const std::string& id) override;
    void didSuccessfulLoadAchievements(const std::map<std::string, float>& achievements) override;
    void didFailLoadAchievements(const std::string& error) override;
    void didSuccessfulResetAchievements() override;
    void didFailResetAchievementsWithError(const std::string& error) override;
    void achievementViewControllerDidFinish() override;
    void didLoadLeaderboardInfoWithTitles(const std::vector<std::string>& titles,
                                          const std::vector<std::string>& categories) override;
    void didFailLoadLeaderboardInfoWithError(const std::string& error) override;
    void didSuccessfulReportWithCategory(const std::string& category) override;
    void didFailReportWithCategory(const std::string& category, const std::string& error) override;
    void didSuccessfulRetrieveTopScoresWithCategory(const std::string& category,
                                                    const std::vector<long long>& scores) override;
    void didFailRetrieveTopScoresWithCategory(const std::string& category, const std::string& error) override;
    void leaderboardViewControllerDidFinish() override;

    // A fresh facade (tests).
    GameCenterWrapper() = default;
    ~GameCenterWrapper() override;

private:
    std::unique_ptr<GCAuthenticating> m_authenticating;
    std::unique_ptr<GCAchievement> m_achievement;
    std::unique_ptr<GCLeaderboard> m_leaderboard;
    bool m_identifiersRead = false;
    std::vector<std::string> m_identifiers;
};

class FBSessionDelegate {
public:
    virtual ~FBSessionDelegate() = default;
    virtual void didLoginFacebookWithTooken(const std::string& token) { (void)token; }
    virtual void didFailLoginFacebook() {}
};

class FBSessionLogin {
public:
    ~FBSessionLogin();
    FBSessionDelegate* delegate = nullptr;

    // The user default "FlagAutologin" (true when missing).
    static bool loadFlagAutologin();
    static void saveFlagAutologin(bool flag);
    static void clearFlagAutologin();
    void autologin();
    static std::string getAppID();
    static std::string getPermissions();
    static bool isValidateNSURL(const std::string& url, const std::string& text);
    void createSession();
    // Opens the login; success and failure are reported as what they are.
    void authenticate();
    void successfulAuthenticate();
    void failAuthenticate();
    void logout();
    bool applicationWithOpenURL(const std::string& url);
    bool HasSession() const { return m_session; }
    // The login's token (made for the device; never logged).
    static std::string AccessToken();

private:
    bool m_session = false;
};

class SocialWrapper {
public:
    static SocialWrapper& sharedWrapper();
    void postToFacebookWithPostName(const std::string& name, const std::string& caption,
                                    const std::string& description, const std::string& pictureURL,
                                    const std::string& link);
    void requestPublishPermissions();
    void displayPostDialog();
    void postToTwitter(const std::string& text);

    std::string name, caption, description, picture, link;
};

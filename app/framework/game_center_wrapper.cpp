/*
 * Carries leaderboard, achievement, sign-in and social posting requests from the app to the
 * service back ends and brings the answers back. For the leaderboard part, a facade creates
 * workers on demand and installs itself as their delegate, so an answer travels from worker to
 * facade to the receiver the app has set. Workers test the sign-in state before they touch scores
 * or achievements, and the local back end's data comes from one shared board file. The social
 * classes share the FacebookImpl login: one turns its outcome into delegate messages, the other
 * holds a post's texts until the login allows the feed dialog.
 */
#include "game_center_wrapper.h"

#include <algorithm>

#include "app_settings.h"
#include "log.h"
#include "native_ui.h"
#include "of_manager.h"
#include "platform.h"
#include "ombrix_additions.h"
#include "ombrix_statistics.h"
#include "service_backends.h"
#include "social_glue.h"

namespace {

const char kNotSignedIn[] = "The local player is not signed in.";

bool SignedIn() { return cLocalPlayer::Shared().isAuthenticated(); }

std::string LeaderboardFile() { return cServiceBackends::DataPath("leaderboards.xml"); }

// Guards each direct use of the board file: with another back end the workers leave the file alone
// and work from an empty board.
bool Local() { return cServiceBackends::Mode("leaderboards") == enServiceMode::Local; }

}  // namespace

// ---------------------------------------------------------------------------
// Workers
// ---------------------------------------------------------------------------

void GCAuthenticating::authenticateLocalPlayer()
{
    // The answer may come after this call has returned, so the delegate is tested when it arrives,
    // not when the request is made. The callback holds a plain pointer to this worker, which must
    // still exist by then.
    cLocalPlayer::Shared().authenticate([this](bool ok, const std::string& error) {
        if (delegate == nullptr)
            return;
        m_authenticated = ok;
        if (ok)
            delegate->didSuccessfulAuthenticatingWithPlayer("local");
        else
            delegate->didFailAuthenticatingWithError(error);
    });
}

void GCAchievement::reportAchievementIdentifier(const std::string& id, float percent)
{
    // The sign-in test comes first, so nothing is handed to the player while signed out. The
    // report itself is made even when no delegate is there to hear the result. It does not touch
    // achievementsDictionary, which shows a new percentage only after the next load.
    const bool taken = SignedIn() && cLocalPlayer::Shared().reportAchievement(id, percent);
    if (delegate == nullptr)
        return;
    if (taken)
        delegate->didSuccessfulReportAchievementWithIdentifier(id);
    else
        delegate->didFailReportAchievementWithError(kNotSignedIn, id);
}

void GCAchievement::loadAchievements()
{
    if (!SignedIn()) {
        if (delegate != nullptr)
            delegate->didFailLoadAchievements(kNotSignedIn);
        return;
    }
    // Stays empty unless the back end is local, in which case the file fills it. With another back
    // end the load therefore succeeds with no achievements.
    sLocalLeaderboard board;
    if (Local() && !board.Read(LeaderboardFile())) {
        if (delegate != nullptr)
            delegate->didFailLoadAchievements("The achievements cannot be read.");
        return;
    }
    // Cleared only after the read has succeeded, so a failed load leaves the entries of the
    // previous one available to getAchievementForIdentifier.
    achievementsDictionary.clear();
    for (const auto& a : board.achievements)
        achievementsDictionary[a.first] = static_cast<float>(a.second);
    if (delegate != nullptr)
        delegate->didSuccessfulLoadAchievements(achievementsDictionary);
}

// Looks only in the dictionary filled by the last load and asks no service. percent is left
// untouched when the id is not found.
bool GCAchievement::getAchievementForIdentifier(const std::string& id, float& percent) const
{
    const auto it = achievementsDictionary.find(id);
    if (it == achievementsDictionary.end())
        return false;
    percent = it->second;
    return true;
}

void GCAchievement::resetAchievements()
{
    bool ok = SignedIn();
    if (ok && Local()) {
        sLocalLeaderboard board;
        // The board is read before it is written back so that its scores survive: only the
        // achievements are emptied in between.
        ok = board.Read(LeaderboardFile());
        board.achievements.clear();
        // A failed read must not reach Write, or the file would be replaced by a board that was
        // never loaded.
        ok = ok && board.Write(LeaderboardFile());
    }
    if (!ok) {
        if (delegate != nullptr)
            delegate->didFailResetAchievementsWithError(kNotSignedIn);
        return;
    }
    // The dictionary follows the stored board, so it is emptied only once the reset has gone
    // through.
    achievementsDictionary.clear();
    if (delegate != nullptr)
        delegate->didSuccessfulResetAchievements();
}

void GCAchievement::showAchievementsWithNavigator(iNativeUi* navigator)
{
    if (navigator == nullptr)
        return;
    // Achievements and leaderboards share one screen call: true is passed here, false in
    // showLeaderboard. The delegate hears of it when the screen calls back.
    navigator->ShowLeaderboardScreen(true, [this] {
        if (delegate != nullptr)
            delegate->achievementViewControllerDidFinish();
    });
}

void GCLeaderboard::loadLeaderboardInfo()
{
    if (!SignedIn()) {
        if (delegate != nullptr)
            delegate->didFailLoadLeaderboardInfoWithError(kNotSignedIn);
        return;
    }
    sLocalLeaderboard board;
    if (Local())
        board.Read(LeaderboardFile());
    std::vector<std::string> categories;
    // The board has no separate display titles, so the ids found among its scores serve as both
    // titles and categories.
    for (const auto& s : board.scores)
        categories.push_back(s.first);
    if (delegate != nullptr)
        delegate->didLoadLeaderboardInfoWithTitles(categories, categories);
}

// Works like reportAchievementIdentifier: the score is handed over only when signed in, and the
// delegate then learns whether it was taken.
void GCLeaderboard::reportScore(long long score, const std::string& id)
{
    const bool taken = SignedIn() && cLocalPlayer::Shared().reportScore(id, score);
    if (delegate == nullptr)
        return;
    if (taken)
        delegate->didSuccessfulReportWithCategory(id);
    else
        delegate->didFailReportWithCategory(id, kNotSignedIn);
}

// The id is not used, so the same screen opens whichever leaderboard is asked for. Without a
// native UI nothing opens and the delegate gets no message.
void GCLeaderboard::showLeaderboard(const std::string&)
{
    iNativeUi* ui = GetNativeUi();
    if (ui == nullptr)
        return;
    ui->ShowLeaderboardScreen(false, [this] {
        if (delegate != nullptr)
            delegate->leaderboardViewControllerDidFinish();
    });
}

void GCLeaderboard::retrieveTopScoresWithCategory(const std::string& id, int first, int count)
{
    if (!SignedIn()) {
        if (delegate != nullptr)
            delegate->didFailRetrieveTopScoresWithCategory(id, kNotSignedIn);
        return;
    }
    // The local board keeps the player's best only: rank 1.
    std::vector<long long> scores;
    sLocalLeaderboard board;
    // Tests whether rank 1 lies in [first, first + count). first 1 with count 10 covers ranks 1 to
    // 10 and passes; first 2 starts too late, and first 0 with count 1 ends before rank 1.
    if (Local() && board.Read(LeaderboardFile()) && first <= 1 && first + count > 1) {
        const unsigned long best = board.GetScore(id);
        // A best of 0 counts as no score. The delegate then gets an empty list, which is still
        // reported as a success.
        if (best > 0)
            scores.push_back(static_cast<long long>(best));
    }
    if (delegate != nullptr)
        delegate->didSuccessfulRetrieveTopScoresWithCategory(id, scores);
}

// ---------------------------------------------------------------------------
// GameCenterWrapper
// ---------------------------------------------------------------------------

GameCenterWrapper& GameCenterWrapper::sharedWrapper()
{
    // Created on first use and never deleted, so the shared facade and its workers outlive any
    // callback that still points to them.
    static GameCenterWrapper* wrapper = new GameCenterWrapper();
    return *wrapper;
}

// Drops the app's receivers, which the facade does not own. The workers go afterwards, when the
// unique_ptr members are destroyed.
GameCenterWrapper::~GameCenterWrapper()
{
    authenticatingDelegate = nullptr;
    achievementDelegate = nullptr;
    leaderDelegate = nullptr;
}

// Creates the worker once and makes the facade its delegate. That link carries the answers back,
// so replacing the worker's delegate would cut off authenticatingDelegate. The two getters below
// follow the same pattern.
GCAuthenticating* GameCenterWrapper::authenticating()
{
    if (!m_authenticating) {
        m_authenticating.reset(new GCAuthenticating);
        m_authenticating->delegate = this;
    }
    return m_authenticating.get();
}

GCAchievement* GameCenterWrapper::validAchievement()
{
    if (!m_achievement) {
        m_achievement.reset(new GCAchievement);
        m_achievement->delegate = this;
    }
    return m_achievement.get();
}

GCLeaderboard* GameCenterWrapper::validLeaderboard()
{
    if (!m_leaderboard) {
        m_leaderboard.reset(new GCLeaderboard);
        m_leaderboard->delegate = this;
    }
    return m_leaderboard.get();
}

// The requests from here on fetch their worker through its getter, so the app may call them in any
// order without setting anything up first.
void GameCenterWrapper::authenticateLocalPlayer() { authenticating()->authenticateLocalPlayer(); }
void GameCenterWrapper::loadLeaderboardInfo() { validLeaderboard()->loadLeaderboardInfo(); }
void GameCenterWrapper::reportScore(long long score, const std::string& id) { validLeaderboard()->reportScore(score, id); }
void GameCenterWrapper::showLeaderboard(const std::string& id) { validLeaderboard()->showLeaderboard(id); }
void GameCenterWrapper::retrieveTopScoresWithCategory(const std::string& id, int first, int count)
{
    validLeaderboard()->retrieveTopScoresWithCategory(id, first, count);
}
void GameCenterWrapper::loadAchievements() { validAchievement()->loadAchievements(); }
// Answers directly instead of through a receiver, and finds nothing until loadAchievements has
// succeeded.
bool GameCenterWrapper::getAchievementForIdentifier(const std::string& id, float& percent)
{
    return validAchievement()->getAchievementForIdentifier(id, percent);
}
void GameCenterWrapper::reportAchievementIdentifier(const std::string& id, float percent)
{
    validAchievement()->reportAchievementIdentifier(id, percent);
}
void GameCenterWrapper::resetAchievements() { validAchievement()->resetAchievements(); }
void GameCenterWrapper::showAchievementsWithNavigator(iNativeUi* navigator)
{
    validAchievement()->showAchievementsWithNavigator(navigator);
}

const std::vector<std::string>& GameCenterWrapper::achievementsIdentifiers()
{
    // A separate flag is kept because the list may rightly be empty; testing the list itself would
    // read the setting again on every call. Changes to the setting after the first call are not
    // seen.
    if (!m_identifiersRead) {
        m_identifiers = cAppSettings::Shared().GetList("Game Center Achievements");
        m_identifiersRead = true;
    }
    return m_identifiers;
}

// The do/while form makes the macro a single statement that takes a semicolon. The receiver is
// looked up at the moment a message passes through, so the app can set, swap or clear it between a
// request and its answer.
#define FORWARD(receiver, call) \
    do {                        \
        if (receiver != nullptr) \
            receiver->call;     \
    } while (0)

// These overrides are the return path from the workers. Each passes its arguments on unchanged to
// the receiver of its own group, and the message is dropped if that receiver is null.
void GameCenterWrapper::didSuccessfulAuthenticatingWithPlayer(const std::string& p) { FORWARD(authenticatingDelegate, didSuccessfulAuthenticatingWithPlayer(p)); }
void GameCenterWrapper::didFailAuthenticatingWithError(const std::string& e) { FORWARD(authenticatingDelegate, didFailAuthenticatingWithError(e)); }
void GameCenterWrapper::didSuccessfulReportAchievementWithIdentifier(const std::string& id) { FORWARD(achievementDelegate, didSuccessfulReportAchievementWithIdentifier(id)); }
void GameCenterWrapper::didFailReportAchievementWithError(const std::string& e, const std::string& id) { FORWARD(achievementDelegate, didFailReportAchievementWithError(e, id)); }
void GameCenterWrapper::didSuccessfulLoadAchievements(const std::map<std::string, float>& a) { FORWARD(achievementDelegate, didSuccessfulLoadAchievements(a)); }
void GameCenterWrapper::didFailLoadAchievements(const std::string& e) { FORWARD(achievementDelegate, didFailLoadAchievements(e)); }
void GameCenterWrapper::didSuccessfulResetAchievements() { FORWARD(achievementDelegate, didSuccessfulResetAchievements()); }
void GameCenterWrapper::didFailResetAchievementsWithError(const std::string& e) { FORWARD(achievementDelegate, didFailResetAchievementsWithError(e)); }
void GameCenterWrapper::achievementViewControllerDidFinish() { FORWARD(achievementDelegate, achievementViewControllerDidFinish()); }
void GameCenterWrapper::didLoadLeaderboardInfoWithTitles(const std::vector<std::string>& t, const std::vector<std::string>& c) { FORWARD(leaderDelegate, didLoadLeaderboardInfoWithTitles(t, c)); }
void GameCenterWrapper::didFailLoadLeaderboardInfoWithError(const std::string& e) { FORWARD(leaderDelegate, didFailLoadLeaderboardInfoWithError(e)); }
void GameCenterWrapper::didSuccessfulReportWithCategory(const std::string& c) { FORWARD(leaderDelegate, didSuccessfulReportWithCategory(c)); }
void GameCenterWrapper::didFailReportWithCategory(const std::string& c, const std::string& e) { FORWARD(leaderDelegate, didFailReportWithCategory(c, e)); }
void GameCenterWrapper::didSuccessfulRetrieveTopScoresWithCategory(const std::string& c, const std::vector<long long>& s) { FORWARD(leaderDelegate, didSuccessfulRetrieveTopScoresWithCategory(c, s)); }
void GameCenterWrapper::didFailRetrieveTopScoresWithCategory(const std::string& c, const std::string& e) { FORWARD(leaderDelegate, didFailRetrieveTopScoresWithCategory(c, e)); }
void GameCenterWrapper::leaderboardViewControllerDidFinish() { FORWARD(leaderDelegate, leaderboardViewControllerDidFinish()); }

#undef FORWARD

// ---------------------------------------------------------------------------
// FBSessionLogin
// ---------------------------------------------------------------------------

FBSessionLogin::~FBSessionLogin() { delegate = nullptr; }

// A missing flag counts as true, so autologin is on until a cancelled sign-in or a caller turns it
// off.
bool FBSessionLogin::loadFlagAutologin() { return cAppSettings::Shared().GetBool("FlagAutologin", true); }

// Stores the flag as "1" or "0" and saves the settings at once rather than leaving that to a later
// caller.
void FBSessionLogin::saveFlagAutologin(bool flag)
{
    cAppSettings::Shared().Set("FlagAutologin", flag ? "1" : "0");
    cAppSettings::Shared().Save();
}

// Clearing does not remove the entry but stores true, the same value loadFlagAutologin gives for a
// missing one.
void FBSessionLogin::clearFlagAutologin() { saveFlagAutologin(true); }

void FBSessionLogin::autologin()
{
    if (loadFlagAutologin())
        authenticate();
}

// Gives an empty string when the setting does not hold a valid one. createSession and
// applicationWithOpenURL both test for that.
std::string FBSessionLogin::getAppID() { return OmbrixAdditions::isValidString(GetAppSetting("FBAppId")) ? GetAppSetting("FBAppId") : std::string(); }

std::string FBSessionLogin::getPermissions() { return GetAppSetting("FBPermissions"); }

// An empty url passes; any other must contain text somewhere, with matching case.
bool FBSessionLogin::isValidateNSURL(const std::string& url, const std::string& text)
{
    return url.empty() || url.find(text) != std::string::npos;
}

// Built from the device identifier and not from anything the login returns, so it does not tell
// accounts apart.
std::string FBSessionLogin::AccessToken() { return OmbrixAdditions::uniqueDeviceIdentifier(); }

// A session here is only a flag saying that the app id and permissions are configured; no login
// happens yet. If either is empty the delegate is told of the failure and the flag is not set.
void FBSessionLogin::createSession()
{
    if (getAppID().empty() || getPermissions().empty()) {
        failAuthenticate();
        return;
    }
    m_session = true;
}

void FBSessionLogin::authenticate()
{
    if (!m_session) {
        createSession();
        // createSession has already reported the failure, so returning quietly keeps the delegate
        // from hearing it twice.
        if (!m_session)
            return;
    }
    // An existing authorization is reported at once, before authenticate returns, and no login is
    // opened.
    if (FacebookImpl::Shared().isAuthorized()) {
        successfulAuthenticate();
        return;
    }
    // This object must live until the login answers, because the callback uses it through a plain
    // pointer.
    FacebookImpl::Shared().Login(true, [this](bool ok) {
        if (ok)
            successfulAuthenticate();
        else
            failAuthenticate();
    });
}

void FBSessionLogin::successfulAuthenticate()
{
    if (delegate != nullptr)
        delegate->didLoginFacebookWithTooken(AccessToken());
}

void FBSessionLogin::failAuthenticate()
{
    if (delegate != nullptr)
        delegate->didFailLoginFacebook();
}

// Makes a missing session first, which can send didFailLoginFacebook when the settings are
// incomplete. The logout still goes ahead in that case. The session and the autologin flag are
// kept, so a later autologin may sign in again.
void FBSessionLogin::logout()
{
    if (!m_session)
        createSession();
    if (FacebookImpl::Shared().isAuthorized())
        FacebookImpl::Shared().Logout();
}

bool FBSessionLogin::applicationWithOpenURL(const std::string& url)
{
    // Tested before the app id, so an address holding both counts as a finished login. The result
    // is the current authorization state; the token in the address is not read.
    if (url.find("access_token") != std::string::npos)
        return FacebookImpl::Shared().isAuthorized();
    const std::string app = getAppID();
    // The empty test is needed because find reports an empty string as present in every address,
    // which would turn any link into a cancellation.
    if (!app.empty() && url.find(app) != std::string::npos) {
        // A cancelled sign-in.
        saveFlagAutologin(false);
        // Dropping the session makes the next authenticate check the settings again. With the flag
        // now off, autologin does nothing until true is saved, while a direct authenticate still
        // works.
        m_session = false;
        failAuthenticate();
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// SocialWrapper
// ---------------------------------------------------------------------------

SocialWrapper& SocialWrapper::sharedWrapper()
{
    static SocialWrapper* wrapper = new SocialWrapper();
    return *wrapper;
}

// The texts are kept in members because the dialog may open only after a login has answered. A
// second post made before then replaces them. Facebook_Tap counts the request whatever its
// outcome.
void SocialWrapper::postToFacebookWithPostName(const std::string& n, const std::string& c, const std::string& d,
                                               const std::string& p, const std::string& l)
{
    name = n;
    caption = c;
    description = d;
    picture = p;
    link = l;
    requestPublishPermissions();
    OmbrixStatistics::logEvent("Facebook_Tap");
}

// Reaches the dialog by two routes: directly when already authorized, otherwise through a login.
// Both ask for the publish permission first.
void SocialWrapper::requestPublishPermissions()
{
    FacebookImpl& social = FacebookImpl::Shared();
    if (social.isAuthorized()) {
        social.RequestPublishPermissions({"publish_actions"});
        LOG_MESSAGE("Reauthorized with publish permissions.");
        displayPostDialog();
        return;
    }
    social.Login(true, [this](bool ok) {
        // A failed login ends the post here: no dialog opens, and neither Facebook_Send nor
        // Facebook_Cancel is logged.
        if (!ok)
            return;
        FacebookImpl::Shared().RequestPublishPermissions({"publish_actions"});
        LOG_MESSAGE("Authorized with publish permissions.");
        displayPostDialog();
    });
}

// Uses the texts held in the members, so they must be set beforehand. The dialog takes them in a
// different order from postToFacebookWithPostName: caption, picture, name, link, description.
void SocialWrapper::displayPostDialog()
{
    // Neither the network's own share dialog nor a share sheet exists here:
    // the feed dialog with the kept texts.
    FacebookImpl::Shared().ShowFeedMessageDialog("", "", caption, picture, name, link, description, [](bool posted) {
        // The callback captures nothing and only records the outcome, so it does not depend on
        // texts that a newer post may have replaced.
        if (posted) {
            OmbrixStatistics::logEvent("Facebook_Send");
            LOG_MESSAGE("Posted story");
        } else {
            LOG_MESSAGE("User canceled story publishing.");
            OmbrixStatistics::logEvent("Facebook_Cancel");
        }
    });
}

// Needs no login step here and keeps no text. The result is known as soon as SendMessage returns,
// and any false is logged as Twitter_Cancel, whatever the reason.
void SocialWrapper::postToTwitter(const std::string& text)
{
    OmbrixStatistics::logEvent("Twitter_Tap");
    const bool sent = TwitterImpl::Shared().SendMessage(text);
    OmbrixStatistics::logEvent(sent ? "Twitter_Send" : "Twitter_Cancel");
}

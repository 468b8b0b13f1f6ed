#pragma once
// OFManager: the app layer's leaderboard and achievement manager.  The
// engine's leaderboard facade reaches it through the platform functions of
// service_bridges.h (SubmitHighscoreToOF, SubmitAhievementToOF...,
// ShowOpenFeintDashboard, EnableOpenFeint).  It maps the game's names to
// the service's ids through the bundle's "OFGame Center.xml", holds scores
// and achievements that arrive before the player is signed in and sends
// them at sign-in, and shows the service's own screens.
//
// The leaderboard service of this machine is cLocalPlayer below, over the
// back end of "service.leaderboards": the player signs in under "log" and
// "local"; under "off" there is no local player at all (as on a system
// without the service), so the service is not usable, no sign-in is asked
// for and submissions go back as not taken (as after a failed sign-in);
// a report is taken as the back end takes it (a record of "leaderboards.log", the best
// entries of "leaderboards.xml").  The sign-in is asked for when the facade enables the
// service, when a screen is asked for, and when a submission comes while the
// player is not signed in (the phone's player is signed in by the system
// before the game starts).
//
//     OFManager& of = OFManager::Shared();
//     of.SubmitOFHighscore("best", 1200, [](bool taken) { ... });
//     of.SubmitOFAchieve("first_stage", done);
//
// Held entries leave the lists only when the back end takes them; a failed
// sign-in hands every held entry back as not taken (the engine's facade
// keeps what was not taken and sends it again at its next load).  Answers
// reach the game thread at the next frame.
//
// The conversion file (names the game uses -> ids of the service):
//
//     <conversion>
//         <Leaderboards><entry key="best_score" value="com.example.best"/></Leaderboards>
//         <Achievements><entry key="first_stage" value="com.example.first"/></Achievements>
//     </conversion>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The answer of one submission: whether the service took it.
typedef std::function<void(bool taken)> tOFSubmitDone;

// The leaderboard service's local player on this machine.
class cLocalPlayer {
public:
    static cLocalPlayer& Shared();
    virtual ~cLocalPlayer() = default;

    // Signs in; `done` gets the outcome and, on a failure, its description.
    // The back end answers at once.
    virtual void authenticate(const std::function<void(bool ok, const std::string& error)>& done);
    virtual bool isAuthenticated();
    // Reports one entry; true when the back end took it.
    virtual bool reportScore(const std::string& id, long long score);
    virtual bool reportAchievement(const std::string& id, float percent);

    // For tests: another player stands in (null: this machine's again).
    static void SetShared(cLocalPlayer* player);
    // Whether there is a local player: one stands in, or the back end of
    // "service.leaderboards" is not "off".
    static bool Exists();

protected:
    bool m_authenticated = false;
};

// "hw.machine" (the setting "device.machine"): false for the first two
// phones.
bool testDeviceForGCAvaiblity();

class OFManagerSubmitScoreRequest {
public:
    OFManagerSubmitScoreRequest(int score, const std::string& table) : mScore(score), mTable(table) {}
    int mScore = 0;
    std::string mTable;
    bool mSubmittedToGC = false;
    bool mSubmittedToOF = false;
    std::vector<tOFSubmitDone> done;  // the answers waiting for it
};

class OFManager {
public:
    static OFManager& Shared();
    // A fresh manager (initWithMainVC:andGLView:andGLOrientationVC:).
    OFManager();

    static bool IsGameCenterAvaible();
    // Game Center counts as usable: the same test without a failed sign-in.
    static bool IsGameCenterUsable();

    void initialize();
    void loginGameCenter();
    void authenticationChanged();

    void SubmitOFHighscore(const std::string& board, long long score, const tOFSubmitDone& done = tOFSubmitDone());
    void SubmitScoreToGC(long long score, const std::string& board, const tOFSubmitDone& done = tOFSubmitDone());
    void SubmitOFAchieve(const std::string& name, const tOFSubmitDone& done = tOFSubmitDone());
    void SubmitOFAchieve(const std::string& name, float progress, const tOFSubmitDone& done = tOFSubmitDone());
    void submitAchieveToGC(const std::string& name, const tOFSubmitDone& done = tOFSubmitDone());
    void submitAchieveToGC(const std::string& name, float progress, const tOFSubmitDone& done = tOFSubmitDone());

    // The id of a name ("Leaderboards" or "Achievements"), and back.
    std::string MapName(const std::string& name, const std::string& type) const;
    std::string checkOFID(const std::string& id, const std::string& type) const;
    // Reads the conversion file's text; false (no conversion) when it is
    // damaged.
    bool ReadConversion(const std::string& xml);

    void showWindow(int window);
    void ShowChooseIntefaceWindow();
    void ShowGCAchievments();
    void ShowGCHighscore();
    void dashboardDidDisappear();

    // The service's callbacks may come at any time.
    bool canReceiveCallbacksNow() const { return true; }
    // A downloaded score of a board: none is ever downloaded here.
    const OFManagerSubmitScoreRequest* getHighscoreForTable(
        const std::string& table, const std::vector<OFManagerSubmitScoreRequest>& scores) const;
    // A score download failed: logged, and the held scores are given back
    // as not taken.
    void hscoresDownloadFailed(const std::string& error);

    bool GCInitialized() const;
    bool OFInitialized() const { return mOFInitialized; }
    bool interfaceStyleGC() const;

    // What waits for the sign-in.
    std::vector<std::string> HeldAchievements() const;
    std::map<std::string, float> HeldProgress() const;
    std::vector<std::pair<std::string, int>> HeldScores() const;

    // Forgets the shared manager's state (tests, a restart of the services).
    static void Restart();
    // A failed sign-in in this process.
    static bool GCCannotLogin();

private:
    struct sHeldAchievement {
        std::string name;
        std::vector<tOFSubmitDone> done;
    };
    struct sHeldProgress {
        float progress = 0.f;
        std::vector<tOFSubmitDone> done;
    };
    void OnLogin(bool ok, const std::string& error);
    void Hold(std::vector<tOFSubmitDone>& list, const tOFSubmitDone& done);
    // Empties the held lists (only the scores' with `scoresOnly`) and
    // returns the answers that waited on them, to be told "not taken".
    std::vector<tOFSubmitDone> GiveBackHeld(bool scoresOnly);
    static void Answer(const std::vector<tOFSubmitDone>& done, bool taken);

    mutable std::recursive_mutex m_lock;
    bool mInterfaceStyleGC = false;
    bool mOFInitialized = false;
    bool mGCInitialized = false;
    bool m_loggingIn = false;
    std::vector<OFManagerSubmitScoreRequest> mRequests;
    std::vector<sHeldAchievement> mAchievesToSubmit;
    std::map<std::string, sHeldProgress> mAchievesToSubmitWithProgress;
    // The conversion file's tables, name -> id in file order (none without
    // a readable file).
    struct sConversion {
        std::vector<std::pair<std::string, std::string>> Leaderboards;
        std::vector<std::pair<std::string, std::string>> Achievements;
        const std::vector<std::pair<std::string, std::string>>& Table(const std::string& type) const
        {
            return type == "Leaderboards" ? Leaderboards : Achievements;
        }
    };
    std::unique_ptr<sConversion> mOFtoGCconvert;
    bool m_doNotCallCloseSelector = false;
};

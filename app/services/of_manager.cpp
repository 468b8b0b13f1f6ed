/*
 * Sends scores and achievements to the leaderboards service and holds them while the player is not
 * signed in. A submit tests the sign-in under m_lock, then reports at once or stores the entry
 * with its done callback and starts a sign-in. When that ends, authenticationChanged reports what
 * is held, or OnLogin gives the callbacks back as not taken. Names pass through an optional
 * conversion table on the way out. Done callbacks are posted by Answer, not run in place, and
 * m_lock is recursive because locked methods call others that lock it again.
 */
#include "of_manager.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "backend_internal.h"
#include "kg_utils.h"
#include "log.h"
#include "native_ui.h"
#include "platform.h"
#include "service_backends.h"
#include "service_replies.h"
#include "stream.h"
#include "xml.h"

namespace {

// A replacement player that is not owned here; null selects the built-in one.
std::atomic<cLocalPlayer*> g_player{nullptr};
// Set by a failed sign-in and cleared only by Restart.
std::atomic<bool> g_cannotLogin{false};

const char kConversionFile[] = "OFGame Center.xml";

}  // namespace

// ---------------------------------------------------------------------------
// cLocalPlayer
// ---------------------------------------------------------------------------

cLocalPlayer& cLocalPlayer::Shared()
{
    // The built-in player is created even when a replacement is set, so it is there once SetShared
    // gets null.
    static cLocalPlayer* machine = new cLocalPlayer();
    cLocalPlayer* player = g_player.load();
    return player != nullptr ? *player : *machine;
}

void cLocalPlayer::SetShared(cLocalPlayer* player) { g_player.store(player); }

bool cLocalPlayer::Exists()
{
    // A replacement player counts as present whatever the service mode.
    return g_player.load() != nullptr || cServiceBackends::Mode("leaderboards") != enServiceMode::Off;
}

// The result is given before this returns, on the calling thread, and depends only on whether the
// service is off.
void cLocalPlayer::authenticate(const std::function<void(bool, const std::string&)>& done)
{
    const bool ok = cServiceBackends::Mode("leaderboards") != enServiceMode::Off;
    m_authenticated = ok;
    if (done)
        done(ok, ok ? std::string() : "The requested operation could not be completed because local player "
                                      "authentication is not available.");
}

// The mode is read again on each call, so turning the service off ends a sign-in made earlier.
bool cLocalPlayer::isAuthenticated() { return m_authenticated && cServiceBackends::Mode("leaderboards") != enServiceMode::Off; }

bool cLocalPlayer::reportScore(const std::string& id, long long score)
{
    // Negative scores are raised to 0 first, since the unsigned cast would turn them into huge
    // ones.
    return service_backend::TakeScore(id, static_cast<unsigned long>(std::max(0LL, score)));
}

bool cLocalPlayer::reportAchievement(const std::string& id, float percent)
{
    // The fraction is cut off, not rounded: 99.9 is reported as 99.
    return service_backend::TakeAchievement(id, static_cast<int>(percent));
}

bool testDeviceForGCAvaiblity()
{
    const std::string machine = GetAppSetting("device.machine");
    // Only these two models are refused; any other text, even an empty one, passes.
    return machine != "iPhone1,2" && machine != "iPhone1,1";
}

// ---------------------------------------------------------------------------
// OFManager
// ---------------------------------------------------------------------------

OFManager& OFManager::Shared()
{
    static OFManager* manager = new OFManager();
    return *manager;
}

OFManager::OFManager()
{
    mInterfaceStyleGC = DefaultsManager::openFeintInterfaceStyle();
    const std::string path = GetResourceFilePath() + "/" + kConversionFile;
    std::ifstream in(path, std::ios::binary);
    // A missing file is no error: without a table, names serve as ids.
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        if (!ReadConversion(text.str()))
            LOG_ERROR("\"%s\" cannot be read: names are used as ids", path.c_str());
    }
}

// Drops the held entries along with their callbacks, which get no answer. The conversion table
// stays as the constructor read it.
void OFManager::Restart()
{
    OFManager& of = Shared();
    std::lock_guard<std::recursive_mutex> guard(of.m_lock);
    of.mInterfaceStyleGC = DefaultsManager::openFeintInterfaceStyle();
    of.mGCInitialized = false;
    of.m_loggingIn = false;
    of.mRequests.clear();
    of.mAchievesToSubmit.clear();
    of.mAchievesToSubmitWithProgress.clear();
    g_cannotLogin.store(false);
}

bool OFManager::GCCannotLogin() { return g_cannotLogin.load(); }

bool OFManager::IsGameCenterUsable() { return cLocalPlayer::Exists() && testDeviceForGCAvaiblity(); }

// Stricter than IsGameCenterUsable: it also turns false after a failed sign-in, while
// loginGameCenter may still try again.
bool OFManager::IsGameCenterAvaible() { return IsGameCenterUsable() && !g_cannotLogin.load(); }

bool OFManager::GCInitialized() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return mGCInitialized;
}

bool OFManager::interfaceStyleGC() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return mInterfaceStyleGC;
}

bool OFManager::ReadConversion(const std::string& xml)
{
    // The old table goes first, so a failed read leaves none and names pass unchanged.
    mOFtoGCconvert.reset();
    cMemoryStream stream;
    stream.write(xml.data(), static_cast<unsigned long>(xml.size()));
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    if (!file.Load(&stream) || file.root()->name != "conversion")
        return false;
    std::unique_ptr<sConversion> conversion(new sConversion);
    for (const cXmlNode* group = file.root()->first_child(); group != nullptr; group = group->next()) {
        auto* table = group->name == "Leaderboards"   ? &conversion->Leaderboards
                      : group->name == "Achievements" ? &conversion->Achievements
                                                      : nullptr;
        // Groups with other names are skipped, as are entries lacking a key or a value, and the
        // rest of the file still counts.
        if (table == nullptr)
            continue;
        for (const cXmlNode* entry = group->first_child(); entry != nullptr; entry = entry->next()) {
            const cXmlNode* key = entry->find_attrib("key");
            const cXmlNode* value = entry->find_attrib("value");
            if (entry->name == "entry" && key != nullptr && value != nullptr)
                table->emplace_back(key->value, value->value);
        }
    }
    mOFtoGCconvert = std::move(conversion);
    return true;
}

std::string OFManager::MapName(const std::string& name, const std::string& type) const
{
    if (!mOFtoGCconvert)
        return name;
    // The first match in file order wins, so a later entry with the same key has no effect.
    for (const auto& entry : mOFtoGCconvert->Table(type))
        if (entry.first == name)
            return entry.second;
    return name;
}

// Leads back to the key side of the table. With an entry from "a" to "b", both "a" and "b" give
// "a", while an unknown "c" is returned as it came.
std::string OFManager::checkOFID(const std::string& id, const std::string& type) const
{
    if (!mOFtoGCconvert)
        return id;
    for (const auto& entry : mOFtoGCconvert->Table(type)) {
        if (entry.first == id)
            return id;
        if (entry.second == id)
            return entry.first;
    }
    return id;
}

void OFManager::initialize()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_doNotCallCloseSelector = false;
    }
    // The phone signs in on a thread of its own; the back end here answers
    // at once, so the calling thread serves.
    loginGameCenter();
    // loginOpenFeint: the style of the stored choice.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Read after the sign-in call: authenticationChanged may have set the style in memory only,
    // and the stored choice takes precedence.
    mInterfaceStyleGC = DefaultsManager::openFeintInterfaceStyle();
}

void OFManager::loginGameCenter()
{
    if (!IsGameCenterUsable()) {
        // No sign-in can come: what waits goes back as not taken, as after
        // a failed sign-in (the engine keeps it and sends it again).
        Answer(GiveBackHeld(false), false);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // One sign-in at a time. Entries held while it runs are settled when it ends, so a second
        // attempt is not needed.
        if (m_loggingIn)
            return;
        m_loggingIn = true;
    }
    // Called with this method's lock released, because the player may answer in place and OnLogin
    // then goes on to the back end.
    cLocalPlayer::Shared().authenticate([this](bool ok, const std::string& error) { OnLogin(ok, error); });
}

void OFManager::OnLogin(bool ok, const std::string& error)
{
    // Filled under the lock but answered after it, like the reports on success.
    std::vector<tOFSubmitDone> refused;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_loggingIn = false;
        if (!ok) {
            LOG_MESSAGE("GC login ERROR %s", error.c_str());
            g_cannotLogin.store(true);
            // Given back: the engine keeps and resends what was not taken.
            refused = GiveBackHeld(false);
        }
    }
    if (ok)
        authenticationChanged();
    else
        Answer(refused, false);
}

void OFManager::authenticationChanged()
{
    if (!cLocalPlayer::Shared().isAuthenticated())
        return;
    std::vector<OFManagerSubmitScoreRequest> scores;
    std::vector<sHeldAchievement> achievements;
    std::map<std::string, sHeldProgress> progress;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Set in the same locked block that empties the lists. A submit therefore either sees the
        // sign-in or has its entry in the lists taken below, and none is left behind.
        mGCInitialized = true;
        // With no style chosen yet, the player is asked only if mOFInitialized is set. Otherwise
        // the Game Center style is taken in memory and nothing is stored.
        if (!DefaultsManager::isOpenFeintInterfaceStyleChosen()) {
            if (mOFInitialized) {
                ShowChooseIntefaceWindow();
                DefaultsManager::setIsOpenFeintInterfaceStyleChosen(true);
            } else {
                mInterfaceStyleGC = true;
            }
        }
        // Swapping empties the members, so the back end is called without the lock and submits
        // arriving meanwhile start new lists.
        scores.swap(mRequests);
        achievements.swap(mAchievesToSubmit);
        progress.swap(mAchievesToSubmitWithProgress);
    }
    // Achievements first, then their progress, then the scores; what the
    // back end does not take is held again.
    for (sHeldAchievement& a : achievements) {
        const bool taken = cLocalPlayer::Shared().reportAchievement(MapName(a.name, "Achievements"), 100.f);
        LOG_MESSAGE("submit achieve gc id : %s", MapName(a.name, "Achievements").c_str());
        Answer(a.done, taken);
        if (!taken) {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Held again without callbacks: they were just told "not taken", and a second answer
            // must not follow.
            mAchievesToSubmit.push_back(sHeldAchievement{a.name, {}});
        }
    }
    for (auto& p : progress) {
        const bool taken = cLocalPlayer::Shared().reportAchievement(MapName(p.first, "Achievements"),
                                                                    std::min(100.f, std::max(0.f, p.second.progress)));
        Answer(p.second.done, taken);
        if (!taken) {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            mAchievesToSubmitWithProgress[p.first].progress = p.second.progress;
        }
    }
    for (OFManagerSubmitScoreRequest& r : scores) {
        const bool taken = r.mScore > 0 && cLocalPlayer::Shared().reportScore(MapName(r.mTable, "Leaderboards"), r.mScore);
        r.mSubmittedToGC = taken;
        // A score of 0 or less is not sent but is answered as taken, so that nobody resends it.
        Answer(r.done, taken || r.mScore <= 0);
        if (!taken && r.mScore > 0) {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            mRequests.emplace_back(r.mScore, r.mTable);
        }
    }
}

void OFManager::Answer(const std::vector<tOFSubmitDone>& done, bool taken)
{
    // Each callback is copied into its reply, so the list may be gone by the time it runs. Empty
    // ones are skipped.
    for (const tOFSubmitDone& d : done)
        if (d)
            PostServiceReply([d, taken] { d(taken); });
}

// Empties the held lists and returns their callbacks instead of calling them, so the caller can
// answer with the lock released. With scoresOnly, the achievements stay held.
std::vector<tOFSubmitDone> OFManager::GiveBackHeld(bool scoresOnly)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<tOFSubmitDone> refused;
    for (auto& r : mRequests)
        refused.insert(refused.end(), r.done.begin(), r.done.end());
    mRequests.clear();
    if (scoresOnly)
        return refused;
    for (auto& a : mAchievesToSubmit)
        refused.insert(refused.end(), a.done.begin(), a.done.end());
    for (auto& p : mAchievesToSubmitWithProgress)
        refused.insert(refused.end(), p.second.done.begin(), p.second.done.end());
    mAchievesToSubmit.clear();
    mAchievesToSubmitWithProgress.clear();
    return refused;
}

void OFManager::Hold(std::vector<tOFSubmitDone>& list, const tOFSubmitDone& done)
{
    if (done)
        list.push_back(done);
}

void OFManager::SubmitOFHighscore(const std::string& board, long long score, const tOFSubmitDone& done)
{
    if (score <= 0) {
        // Never sent: nothing waits for it.
        Answer({done}, true);
        return;
    }
    SubmitScoreToGC(score, board, done);
}

void OFManager::SubmitScoreToGC(long long score, const std::string& board, const tOFSubmitDone& done)
{
    bool signedIn = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Both are needed: the flag alone would outlast a service that was turned off later.
        signedIn = mGCInitialized && cLocalPlayer::Shared().isAuthenticated();
        if (!signedIn && score > 0) {
            // Held until the sign-in; one entry per board, the higher score.
            auto it = std::find_if(mRequests.begin(), mRequests.end(),
                                   [&](const OFManagerSubmitScoreRequest& r) { return r.mTable == board; });
            if (it == mRequests.end()) {
                // Held scores are int, so 3000000000 is kept as 2147483647. A score sent while
                // signed in is not cut this way.
                mRequests.emplace_back(static_cast<int>(std::min<long long>(score, 0x7FFFFFFF)), board);
                // Adding an element may move the vector's storage, so the iterator is taken anew.
                it = mRequests.end() - 1;
            } else if (score > it->mScore) {
                it->mScore = static_cast<int>(std::min<long long>(score, 0x7FFFFFFF));
            }
            // Also done for a lower score: with 500 held, a 300 leaves 500 in place, but both
            // callers are answered when that entry is settled.
            Hold(it->done, done);
        }
    }
    if (!signedIn) {
        // The sign-in starts after the lock is released. It either reports the entry just held or
        // gives its callback back.
        if (score > 0)
            loginGameCenter();
        else
            Answer({done}, true);
        return;
    }
    if (score <= 0) {
        Answer({done}, true);
        return;
    }
    const std::string id = MapName(board, "Leaderboards");
    LOG_MESSAGE("submit fc hscore %s, %lld", id.c_str(), score);
    Answer({done}, cLocalPlayer::Shared().reportScore(id, score));
}

void OFManager::SubmitOFAchieve(const std::string& name, const tOFSubmitDone& done)
{
    bool signedIn = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        signedIn = mGCInitialized && cLocalPlayer::Shared().isAuthenticated();
        if (!signedIn) {
            auto it = std::find_if(mAchievesToSubmit.begin(), mAchievesToSubmit.end(),
                                   [&](const sHeldAchievement& a) { return a.name == name; });
            // One entry per name; a repeat only adds its callback to the list.
            if (it == mAchievesToSubmit.end()) {
                mAchievesToSubmit.push_back(sHeldAchievement{name, {}});
                it = mAchievesToSubmit.end() - 1;
            }
            Hold(it->done, done);
        }
    }
    if (signedIn)
        submitAchieveToGC(name, done);
    else
        loginGameCenter();
}

void OFManager::SubmitOFAchieve(const std::string& name, float progress, const tOFSubmitDone& done)
{
    // Brought into 0 to 100 before the comparison below, so 120 on top of a held 100 counts as no
    // change.
    progress = std::min(100.f, std::max(0.f, progress));
    bool signedIn = false;
    bool held = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        signedIn = mGCInitialized && cLocalPlayer::Shared().isAuthenticated();
        if (!signedIn) {
            auto it = mAchievesToSubmitWithProgress.find(name);
            // A name that is not held counts as 0, so a first progress of 0 stores nothing.
            const float before = it == mAchievesToSubmitWithProgress.end() ? 0.f : it->second.progress;
            // Any difference counts, not just a rise: with 40 held, a 30 replaces it.
            if (progress != before) {
                sHeldProgress& entry = mAchievesToSubmitWithProgress[name];
                entry.progress = progress;
                Hold(entry.done, done);
                held = true;
            }
        }
    }
    if (signedIn) {
        submitAchieveToGC(name, progress, done);
        return;
    }
    // The callback was not stored, so it is answered here or it would never be called.
    if (!held)
        Answer({done}, true);  // nothing new to send
    loginGameCenter();
}

void OFManager::submitAchieveToGC(const std::string& name, const tOFSubmitDone& done)
{
    // An achievement without a progress value is a complete one.
    submitAchieveToGC(name, 100.f, done);
}

void OFManager::submitAchieveToGC(const std::string& name, float progress, const tOFSubmitDone& done)
{
    progress = std::min(100.f, std::max(0.f, progress));
    const std::string id = MapName(name, "Achievements");
    LOG_MESSAGE("submit achieve gc id : %s", id.c_str());
    LOG_MESSAGE("submit achieve gc id : %s %f achievment found", id.c_str(), progress);
    Answer({done}, cLocalPlayer::Shared().reportAchievement(id, progress));
}

// This and the two getters below return copies made under the lock, which later submits do not
// change.
std::vector<std::string> OFManager::HeldAchievements() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<std::string> names;
    for (const auto& a : mAchievesToSubmit)
        names.push_back(a.name);
    return names;
}

std::map<std::string, float> OFManager::HeldProgress() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::map<std::string, float> held;
    for (const auto& p : mAchievesToSubmitWithProgress)
        held[p.first] = p.second.progress;
    return held;
}

std::vector<std::pair<std::string, int>> OFManager::HeldScores() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<std::pair<std::string, int>> held;
    for (const auto& r : mRequests)
        held.emplace_back(r.mTable, r.mScore);
    return held;
}

// ---------------------------------------------------------------------------
// Screens
// ---------------------------------------------------------------------------

void OFManager::ShowChooseIntefaceWindow()
{
    const std::string show = GetAppSetting("showOnlineWindowStyleChooseWindow");
    // The window appears only when the setting is present and on; otherwise the style stays as it
    // is.
    if (show.empty() || !GetAppSettingBool("showOnlineWindowStyleChooseWindow", false))
        return;
    sNativeAlert alert;
    alert.title = LocalizedString("OFGCStyle", "ofgc_title");
    alert.message = LocalizedString("OFGCStyle", "ofgc_message");
    alert.cancel = LocalizedString("OFGCStyle", "ofgc_ofbut");
    alert.others = {LocalizedString("OFGCStyle", "ofgc_gcbut")};
    // May run long after this method has returned, so it takes the lock itself and reads the
    // sign-in state afresh.
    alert.clicked = [this](int button) {
        bool login = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Button 1 is the Game Center choice; any other number selects the other style.
            mInterfaceStyleGC = button == 1;
            if (mInterfaceStyleGC && !mGCInitialized) {
                // Choosing Game Center without a sign-in starts one if the device allows it. If
                // not, the choice falls back, and the fallback is what gets stored.
                if (IsGameCenterUsable())
                    login = true;
                else
                    mInterfaceStyleGC = false;
            }
            DefaultsManager::setOpenFeintInterfaceStyle(mInterfaceStyleGC);
        }
        if (login)
            loginGameCenter();
    };
    ShowNativeAlert(alert);
}

// 1 opens the scores, 2 the achievements and 3 the style choice. Other numbers open no window.
void OFManager::showWindow(int window)
{
    if (window == 3) {
        ShowChooseIntefaceWindow();
        return;
    }
    bool style = false;
    bool signedIn = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        mInterfaceStyleGC = DefaultsManager::openFeintInterfaceStyle();
        signedIn = mGCInitialized && cLocalPlayer::Shared().isAuthenticated();
        // Turned off in memory only: the stored choice survives and is read again on the next
        // call.
        if (!signedIn && !IsGameCenterUsable())
            mInterfaceStyleGC = false;
        style = mInterfaceStyleGC;
    }
    if (!style)
        return;
    if (signedIn) {
        if (window == 2)
            ShowGCAchievments();
        else if (window == 1)
            ShowGCHighscore();
        return;
    }
    // After a failed sign-in the player gets this notice instead of another attempt, until Restart
    // clears the flag.
    if (g_cannotLogin.load()) {
        sNativeAlert alert;
        alert.title = "Game Center";
        alert.message = LocalizedString("OtherLocs", "game_center_only_from_app");
        alert.cancel = "Ok";
        alert.headless_button = -1;
        ShowNativeAlert(alert);
        return;
    }
    // The requested window is not remembered, so it takes another call after the sign-in to open
    // it.
    loginGameCenter();
}

void OFManager::ShowGCAchievments()
{
    // Without a UI nothing opens. The first argument selects achievements when true and scores
    // when false.
    if (iNativeUi* ui = GetNativeUi())
        ui->ShowLeaderboardScreen(true, [this] { dashboardDidDisappear(); });
}

void OFManager::ShowGCHighscore()
{
    if (iNativeUi* ui = GetNativeUi())
        ui->ShowLeaderboardScreen(false, [this] { dashboardDidDisappear(); });
}

const OFManagerSubmitScoreRequest* OFManager::getHighscoreForTable(const std::string&,
                                                                   const std::vector<OFManagerSubmitScoreRequest>&) const
{
    // No table has a score here, so callers must expect null.
    return nullptr;
}

void OFManager::hscoresDownloadFailed(const std::string& error)
{
    LOG_MESSAGE("download scores failed%s%s", error.empty() ? "" : ": ", error.c_str());
    // Gives back only the scores; held achievements go on waiting for a sign-in.
    Answer(GiveBackHeld(true), false);
}

void OFManager::dashboardDidDisappear()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_doNotCallCloseSelector = false;
}

#pragma once
// iCloudController: the cloud on this platform.  A folder stands for the
// cloud container (a sync tool or a shared mount keeps it in step between
// machines); the controller compares the player's progress with the copy
// there and copies the synced files, the profile index, the profile files
// and "version.data" (every file of extension "profile" or "data"), in the
// direction asked for.  Statuses go to the game's cloud facade (iCloudAPI).
//
//     iCloudController::Start(cloud_folder);   // start-up; "" leaves it off
//     ...                                      // the game talks to it through
//                                              // SetiCloudEnable, OnGameDataChanged,
//                                              // TransferGameDataFromCloud/ToCloud
//     iCloudController::Stop();
//
// One worker thread does all the work, in the order it was asked; the
// bridges post to it and return at once.  While syncing is on it refreshes
// when asked, every 10 seconds and when the application becomes active.
//
// A refresh compares the current profile's compare value (local) with the
// number in the cloud's "version.data" (cloud, read in the background: the
// first refresh after start-up only starts the read and reports nothing):
//     1 in step (equal, both at most 0), 2 cloud newer, 4 local newer, and
//     0 when the cloud folder cannot be reached.
// A requested upload (local newer only, else 1) writes the local
// "version.data" and reports 5; a requested download reports 3.  Copies never
// lose a file: the files are copied (never moved) into a staging folder
// inside the target, read back and compared, and only then renamed over the
// target's files; the files they replace or drop are kept in the target's
// ".sync_previous" folder.  A source without a profile index, a read that
// keeps failing (three attempts) or any failed step leaves the target as it
// was and reports 1.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "singleton.h"

// The controller's bridge into the game: folders, file names and compare
// values from the game's cloud facade, statuses back to it.  Safe from any
// thread, also while the facade is being destroyed.
class iCloudGetHelper {
public:
    // The local profiles folder (with its trailing "/").
    static std::string getProfilesDir();
    // The active profile's file name ("" when none).
    static std::string getCurrentProfileFilename();
    static int getCompareValueFor(const std::string& file);
    static void setCompareValueFor(const std::string& file, int value);
    // Hands a status to the facade.
    void callReceverWithResult(int status);
};

class iCloudController : public Singletone<iCloudController> {
public:
    static constexpr int kRefreshSeconds = 10;
    static constexpr int kReadAttempts = 3;
    static const char* const kVersionFile;   // "version.data"
    static const char* const kIndexFile;     // "profiles.data"
    static const char* const kStagingDir;    // ".sync_incoming"
    static const char* const kPreviousDir;   // ".sync_previous"

    iCloudController();
    ~iCloudController() override;

    // Starts (or restarts) the controller with the folder that stands for
    // the cloud; an empty folder stops it, so there is no cloud.  Syncing
    // stays off until the game switches it on.
    static void Start(const std::string& cloud_folder);
    static void Stop();
    // The running controller, or null.
    static iCloudController* Running();

    // --- Bridges (post to the worker) -------------------------------------------
    void SetEnabled(bool on);
    void DataChanged();
    void RequestDownload();
    void RequestUpload();
    // The application became active: refresh.
    void OnActivate(bool active);

    // Waits until every request posted so far has been carried out.
    void WaitIdle();
    // Every status reported since Start, oldest first (diagnostics).
    std::vector<int> GetReportedStatuses() const;
    // The cloud's compare value as known now (-1: not read yet).
    int GetCloudValue() const;

    // Fault injection: a hook that answers true makes that read of a file
    // fail (null removes it).
    static void SetReadFaultHook(bool (*hook)(const std::string& path));

    // --- Files ---------------------------------------------------------------------
    // Whether a file name is synced ("profile" or "data" extension, and a
    // profile file's last good copy "<name>.profile.last").
    static bool shouldBeCopied(const std::string& name);
    // A file's modification time (0 when it does not exist), and the latest
    // one among the synced files of a folder (0 for none).
    static long long getModificationDate(const std::string& path);
    static long long getDirModificationDate(const std::string& dir);
    // The compare value a "version.data" holds: a decimal number, blanks
    // around it allowed; false for anything else.  Values below 0 count as
    // 0 (no progress, as for every value up to 0).
    static bool ReadVersionValue(const std::string& text, int& value);
    // Copies the synced files of `from` over those of `to` as described
    // above: true when `to` holds them afterwards (or held them already);
    // false, with `to` as it was, otherwise.
    static bool CopySyncedFiles(const std::string& from, const std::string& to);

private:
    void Begin(const std::string& cloud_folder);
    void End();
    void Post(std::function<void()> task);
    void Worker();

    // The steps of a refresh, all on the worker.
    void refresh();
    bool initializeiCloudAccess();
    void processiCloudFiles();
    int compareCurrentProfileProgress();
    int getCloudProfileCompareValue();
    void readCloudValue();
    bool writeCurrentProfileValue();
    bool localToiCloudImpl();
    bool iCloudToLocalImpl();
    void onSyncComplete(int status);
    bool isRefreshComplete() const { return m_refreshComplete; }
    const std::string& LocalRoot();

    // Worker state.
    std::atomic<int> m_cloudValue{-1};
    bool m_readingCloudValue = false;
    bool m_cloudEnabled = false;
    bool m_iCloudAvailable = false;
    bool m_iCloudOn = false;
    bool m_refreshComplete = true;
    bool m_downloadRequested = false;
    bool m_uploadRequested = false;
    bool m_timerOn = false;
    std::string m_localRoot;
    std::string m_iCloudRoot;
    iCloudGetHelper m_helper;

    // Shared with the posting threads.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_quit = false;
    bool m_running = false;
    std::vector<int> m_statuses;
    std::thread m_thread;
};

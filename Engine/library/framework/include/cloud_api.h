#pragma once
// iCloudAPI: the game's half of keeping the profile files in step with a
// copy in the cloud.  It keeps the player's cloud option and a compare value
// per profile file (a number that grows with the player's progress),
// answers the platform cloud controller's questions, and reacts to the sync
// statuses the controller reports: it saves the profiles, asks for an upload
// or a download, reloads the profiles after a download, and shows a waiting
// box while a download runs.  The controller (the platform's) watches the
// cloud, compares the values and copies the files.
//
//     iCloudAPI* cloud = Singletone<iCloudAPI>::instance();
//     cloud->SetCloudEnable(true);          // the options window
//     if (cloud->WantCopyFromCloud())       // the main menu, while it works
//         cloud->CopyDataFromCloud();
//
// Sync states: 0 inactive (the option was never on this run: statuses, data
// changes and copy requests are ignored), 1 idle, 2 a newer cloud copy
// waits, 3 downloading, 4 uploading.
//
// Its block in the profile index (global data holder 8, version 1):
//     u8 enabled  u8 spare flag  u32 count
//     count times: u32 length, the file name's bytes, i32 compare value
//     u32 compare offset (adds 1000 per unit to every known compare value)
// A block of version 0 holds only the two flags.
//
// Threads: the controller reports statuses and asks for compare values and
// folders from its own thread (through CallFromPlatform); a status is
// queued and handled on the game thread, through the scene's reparenting
// queue, so saving and loading profiles never races a frame.  Everything
// else runs on the game thread.
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "data_store.h"
#include "singleton.h"

class cGameObject;

// What the cloud controller reports.
enum iCloudStatus : int {
    ICLOUD_UNAVAILABLE = 0,   // the cloud cannot be reached
    ICLOUD_NOTHING_DONE = 1,  // both copies in step, or nothing was done
    ICLOUD_CLOUD_NEWER = 2,   // the cloud copy is newer
    ICLOUD_DOWNLOADED = 3,    // a download (cloud to local) has finished
    ICLOUD_LOCAL_NEWER = 4,   // the local copy is newer
    ICLOUD_UPLOADED = 5,      // an upload (local to cloud) has finished
};

// The platform cloud controller, as the game reaches it.  Defined by the
// platform shell; each call posts to the controller and returns at once,
// and does nothing when there is no controller.
// Switches syncing on (a comparison starts, and repeats) or off.
void SetiCloudEnable(bool on);
// The local files changed: compare again.
void OnGameDataChanged();
// The next comparison copies the cloud files over the local ones (status 3).
void TransferGameDataFromCloud();
// The next comparison, when the local copy is newer, replaces the cloud
// files with the local ones (status 5, else 1).
void TransferGameDataToCloud();
// Whether a cloud controller exists on this machine.
bool IsICloudSupported();

class iCloudAPI : public Singletone<iCloudAPI>, private IDataHolder {
public:
    enum enSyncState {
        SYNC_INACTIVE = 0,
        SYNC_IDLE = 1,
        SYNC_CLOUD_NEWER = 2,
        SYNC_DOWNLOADING = 3,
        SYNC_UPLOADING = 4,
    };
    static constexpr int kHolderId = 8;
    static constexpr int kHolderVersion = 1;
    // The waiting box's text (not localised).
    static const wchar_t* const kWaitingText;

    iCloudAPI();
    ~iCloudAPI() override;

    // The profile manager's facade maker: makes the facade and registers it
    // with the current registry.
    static void CreateFacade();
    // The facade when it exists (never creates it).
    static iCloudAPI* Existing();
    // Whether the platform has a cloud.
    static bool IsCloudSupported();

    // The player's option: stores it, leaves the inactive state (switching
    // off or on), and tells the platform.
    void SetCloudEnable(bool enabled);
    bool IsCloudEnabled() const { return m_enabled; }
    enSyncState GetSyncState() const { return m_state; }
    // A newer cloud copy waits and the option is on.
    bool WantCopyFromCloud() const;
    // Opens the waiting box, saves the profiles and asks for the download
    // (only while syncing is on).
    void CopyDataFromCloud();
    // The local files changed (every index write): the platform compares
    // again (only while syncing is on).
    void GameDataChanged();
    // Shows the waiting box with its button hidden; state 3.
    void PrepareToDownload();
    // The profile's active file changed (selection, rename): the platform's
    // view of the current profile follows.
    void ActiveProfileChanged();

    // Compare values, keyed by the file's bare name (no folder, no
    // extension; either form may be passed).
    void SetCompareValueForProfile(int value, const std::string& file);
    // The stored value plus 1000 times the compare offset; 0 for a file
    // without a stored value.
    int GetCompareValueForProfile(const std::string& file) const;
    uint32_t GetCompareOffset() const { return m_compareOffset; }
    // The profiles folder and the active profile's file name (as of the last
    // change on the game thread; empty when none).
    static std::string GetProfilesDir();
    std::string GetCurrentProfileName() const;

    // A status of the controller, from any thread: queued for the game
    // thread.
    void OnSyncDone(int status);
    // Handles the queued statuses (game thread).  The scene's reparenting
    // pass runs it; a game without a scene calls it itself.
    void ProcessSyncStatuses();

    // Runs `call` on the facade while it lives, from any thread: the
    // platform side reaches the facade only through here, so it never
    // reaches a facade being destroyed.  False when there is none.
    template <class F>
    static bool CallFromPlatform(F&& call)
    {
        std::lock_guard<std::mutex> life(LifeLock());
        if (sm_alive == nullptr)
            return false;
        call(*sm_alive);
        return true;
    }

private:
    // IDataHolder (the block above; CreateNew changes nothing).
    void Load(const std::wstring& name, cStream* block, int version) override;
    void Save(const std::wstring& name, cStream* block) override;
    void CreateNew(const std::wstring& name) override;

    void Register();
    void HandleStatus(int status);
    void CloseWaitingBox();
    bool SyncOn() const { return m_state != SYNC_INACTIVE && m_enabled; }
    static void OnGameThread(cGameObject*);
    static std::mutex& LifeLock();
    static iCloudAPI* sm_alive;

    bool m_enabled = false;
    bool m_spareFlag = true;
    enSyncState m_state = SYNC_INACTIVE;
    std::map<std::string, int32_t> m_compareValues;
    uint32_t m_compareOffset = 0;

    // Shared with the controller's thread.
    mutable std::mutex m_lock;
    std::string m_currentProfileFile;
    std::deque<int> m_statuses;
    bool m_posted = false;
};

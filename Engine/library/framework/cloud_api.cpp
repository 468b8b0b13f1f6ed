/*
 * Keeps the player's cloud option and runs a small state machine that moves profile data between
 * the device and iCloud. Sync results enter through OnSyncDone, wait in a queue under m_lock, and
 * are drained in order by a callback handed to the scene; HandleStatus turns them into state
 * changes, transfers or a reload. The object also registers as a global data holder, so its option
 * and compare values are stored in a block next to those of the other holders.
 */
#include "cloud_api.h"

#include <utility>

#include "file.h"
#include "framework_hooks.h"
#include "game_form.h"
#include "game_scene.h"
#include "log.h"
#include "profile_manager.h"
#include "stream.h"

const wchar_t* const iCloudAPI::kWaitingText = L"Downloading iCloud files...";
iCloudAPI* iCloudAPI::sm_alive = nullptr;

namespace {

// Reads the ready flag and the pointer directly, so callers get null while there is no manager and
// have to test for it.
cProfileManager* Profiles()
{
    return Singletone<cProfileManager>::m_bReady ? Singletone<cProfileManager>::sm_pInstance : nullptr;
}

void SaveProfiles()
{
    if (cProfileManager* profiles = Profiles())
        profiles->Save();
}

// The setter and the getter both key the map by this, so two paths that yield the same m_name
// share one compare value.
std::string CompareKey(const std::string& file) { return cFileName(file).m_name; }

cGameForm* OkBox()
{
    cGameForm* (*get)() = GetFrameworkHooks().get_ok_box;
    return get != nullptr ? get() : nullptr;
}

}  // namespace

// Guards sm_alive, which the constructor sets and the destructor clears.
std::mutex& iCloudAPI::LifeLock()
{
    static std::mutex* lock = new std::mutex;  // outlives every static
    return *lock;
}

iCloudAPI::iCloudAPI()
{
    Register();
    std::lock_guard<std::mutex> life(LifeLock());
    sm_alive = this;
}

iCloudAPI::~iCloudAPI()
{
    // Members are destroyed after this body, so a thread that holds the lock and sees a non-null
    // sm_alive keeps the object whole until it lets go.
    std::lock_guard<std::mutex> life(LifeLock());
    sm_alive = nullptr;
}

void iCloudAPI::CreateFacade() { Singletone<iCloudAPI>::instance()->Register(); }

void iCloudAPI::Register()
{
    // A registry made after the facade (a new profile manager) gets it too;
    // a second registration with the same registry changes nothing.
    if (ProfileManagerBase* registry = ProfileManagerBase::GetRegistry())
        registry->RegisterDataHolder(kHolderId, this, true, false, kHolderVersion);
}

iCloudAPI* iCloudAPI::Existing() { return m_bReady ? sm_pInstance : nullptr; }

bool iCloudAPI::IsCloudSupported() { return IsICloudSupported(); }

// ---------------------------------------------------------------------------
// The player's option and the requests
// ---------------------------------------------------------------------------

void iCloudAPI::SetCloudEnable(bool enabled)
{
    // Switching off drops whatever was in progress back to idle. Switching on keeps a state that
    // is already running.
    m_enabled = enabled;
    // Switching on from the inactive state starts syncing too (the state
    // stayed inactive until the option had been switched off once).
    if (!enabled || m_state == SYNC_INACTIVE)
        m_state = SYNC_IDLE;
    // The current file name is refreshed first, so it is up to date for whatever SetiCloudEnable
    // starts.
    ActiveProfileChanged();
    SetiCloudEnable(enabled);
}

// The cloud-newer state waits for a decision: HandleStatus enters it, and CopyDataFromCloud leaves
// it by moving on to downloading.
bool iCloudAPI::WantCopyFromCloud() const { return m_state == SYNC_CLOUD_NEWER && m_enabled; }

void iCloudAPI::CopyDataFromCloud()
{
    if (!SyncOn())
        return;
    // The downloading state has to be set before the transfer starts, because HandleStatus closes
    // the waiting box on an empty or unavailable result only in that state.
    PrepareToDownload();
    SaveProfiles();
    TransferGameDataFromCloud();
}

void iCloudAPI::GameDataChanged()
{
    ActiveProfileChanged();
    if (SyncOn())
        OnGameDataChanged();
}

void iCloudAPI::PrepareToDownload()
{
    if (void (*show)(const std::wstring&, const std::wstring&) = GetFrameworkHooks().show_ok_box)
        show(std::wstring(), kWaitingText);
    // With its button hidden the box cannot be confirmed away while the transfer runs;
    // CloseWaitingBox brings the button back.
    if (cGameForm* box = OkBox())
        if (cGameObject* ok = box->children().FindChildRec("ok"))
            ok->SetVisible(false);
    m_state = SYNC_DOWNLOADING;
}

void iCloudAPI::CloseWaitingBox()
{
    cGameForm* box = OkBox();
    if (box == nullptr || !box->IsVisible())
        return;
    // The button is restored before the box stops, because ShowFrameworkMessage uses the same show
    // hook and a later message would otherwise come up without it.
    if (cGameObject* ok = box->children().FindChildRec("ok"))
        ok->SetVisible(true);
    box->Stop();
}

void iCloudAPI::ActiveProfileChanged()
{
    // Stays empty when there is no manager or no active profile. The name is worked out before the
    // lock is taken, so m_lock is held just for the copy.
    std::string file;
    if (cProfileManager* profiles = Profiles())
        if (!profiles->GetActiveName().empty())
            file = cProfileManager::GetFileName(profiles->GetActiveName(), true);
    std::lock_guard<std::mutex> lock(m_lock);
    m_currentProfileFile = file;
}

// ---------------------------------------------------------------------------
// Compare values and folders
// ---------------------------------------------------------------------------

void iCloudAPI::SetCompareValueForProfile(int value, const std::string& file)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_compareValues[CompareKey(file)] = value;
}

int iCloudAPI::GetCompareValueForProfile(const std::string& file) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_compareValues.find(CompareKey(file));
    if (it == m_compareValues.end())
        return 0;
    // The sum is done unsigned, so a large value wraps instead of overflowing a signed int. A
    // stored 7 with an offset of 3 gives 3007, while a file without an entry gives plain 0, not
    // 3000.
    return static_cast<int>(static_cast<uint32_t>(it->second) + 1000u * m_compareOffset);
}

std::string iCloudAPI::GetProfilesDir() { return cProfileManager::GetProfilesDir(); }

std::string iCloudAPI::GetCurrentProfileName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentProfileFile;
}

// ---------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------

void iCloudAPI::OnSyncDone(int status)
{
    {
        // The status that finds m_posted clear posts the callback, and later ones just join the
        // queue. ProcessSyncStatuses clears the flag under the same lock on finding the queue
        // empty, so a status arriving then is either seen by its loop or finds the flag cleared.
        std::lock_guard<std::mutex> lock(m_lock);
        m_statuses.push_back(status);
        if (m_posted)
            return;
        m_posted = true;
    }
    cGameScene* scene = Singletone<cGameScene>::m_bReady ? Singletone<cGameScene>::sm_pInstance : nullptr;
    if (scene != nullptr && scene->IsReady())
        scene->SetParent(nullptr, nullptr, MakeCallback(&iCloudAPI::OnGameThread));
}

void iCloudAPI::OnGameThread(cGameObject*)
{
    // The facade is looked up again because it may have gone between the posting and this call.
    if (iCloudAPI* cloud = Existing())
        cloud->ProcessSyncStatuses();
}

void iCloudAPI::ProcessSyncStatuses()
{
    for (;;) {
        int status;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_statuses.empty()) {
                m_posted = false;
                return;
            }
            status = m_statuses.front();
            m_statuses.pop_front();
        }
        // Runs with the lock released: saving or loading profiles may come back into methods that
        // take m_lock, and one thread cannot lock a std::mutex twice.
        HandleStatus(status);
    }
}

void iCloudAPI::HandleStatus(int status)
{
    if (!SyncOn())
        return;
    switch (status) {
    case ICLOUD_UNAVAILABLE:
    case ICLOUD_NOTHING_DONE:
        // A download that ends without files (or without a cloud) closes
        // its waiting box, whose button is hidden.
        if (m_state == SYNC_DOWNLOADING)
            CloseWaitingBox();
        // Nothing-done returns every state to idle, so it also withdraws a waiting cloud-newer
        // offer.
        if (status == ICLOUD_NOTHING_DONE || m_state == SYNC_DOWNLOADING)
            m_state = SYNC_IDLE;
        break;
    case ICLOUD_CLOUD_NEWER:
        // While idle, a newer cloud is just noted for WantCopyFromCloud. While downloading, the
        // copy has already been asked for, so the transfer starts at once.
        if (m_state == SYNC_IDLE) {
            m_state = SYNC_CLOUD_NEWER;
        } else if (m_state == SYNC_DOWNLOADING) {
            SaveProfiles();
            TransferGameDataFromCloud();
        }
        break;
    case ICLOUD_DOWNLOADED:
        CloseWaitingBox();
        m_state = SYNC_IDLE;
        if (cProfileManager* profiles = Profiles())
            profiles->Load();
        break;
    case ICLOUD_LOCAL_NEWER:
        // Accepted from idle alone, so a running transfer or an undecided cloud-newer state is not
        // overridden by an upload.
        if (m_state == SYNC_IDLE) {
            m_state = SYNC_UPLOADING;
            SaveProfiles();
            TransferGameDataToCloud();
        }
        break;
    case ICLOUD_UPLOADED:
        m_state = SYNC_IDLE;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The block
// ---------------------------------------------------------------------------

void iCloudAPI::Load(const std::wstring&, cStream* block, int version)
{
    // Blocks of version 0 end after the two flags; the compare values and their offset follow from
    // version 1 on.
    m_enabled = block->get<uint8_t>() != 0;
    m_spareFlag = block->get<uint8_t>() != 0;
    if (version > 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        block->get(m_compareValues);
        m_compareOffset = block->get<uint32_t>();
    }
    // A player whose option is on syncs from the start.
    if (m_state == SYNC_INACTIVE && m_enabled)
        m_state = SYNC_IDLE;
    // The option is off and syncing has not started, so SetiCloudEnable is not called.
    if (m_state == SYNC_INACTIVE)
        return;
    if (!m_enabled)
        m_state = SYNC_IDLE;
    ActiveProfileChanged();
    SetiCloudEnable(m_enabled);
}

void iCloudAPI::Save(const std::wstring&, cStream* block)
{
    // The order must stay the one Load reads for versions above 0. A change of layout needs a
    // higher kHolderVersion and a matching branch there.
    block->put(static_cast<uint8_t>(m_enabled ? 1 : 0));
    block->put(static_cast<uint8_t>(m_spareFlag ? 1 : 0));
    std::lock_guard<std::mutex> lock(m_lock);
    block->put(m_compareValues);
    block->put(m_compareOffset);
}

// Does nothing, so a new profile or a record without this block leaves the option and the compare
// values as they were.
void iCloudAPI::CreateNew(const std::wstring&) { }

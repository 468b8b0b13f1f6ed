/*
 * Compares local progress with a cloud folder and copies the synced files between the two on a
 * single worker thread. Requests are queued through Post, and the worker runs each task with the
 * lock released. A refresh goes from the folder check through the comparison to a copy or a plain
 * status, which onSyncComplete records and hands to the facade. The refresh state belongs to the
 * worker, while m_lock guards the queue, the run flags and the statuses. Begin has to come first,
 * since Post drops tasks while nothing is running.
 */
#include "cloud_controller.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "cloud_api.h"
#include "file.h"
#include "iphone_application.h"
#include "log.h"

const char* const iCloudController::kVersionFile = "version.data";
const char* const iCloudController::kIndexFile = "profiles.data";
const char* const iCloudController::kStagingDir = ".sync_incoming";
const char* const iCloudController::kPreviousDir = ".sync_previous";

namespace {

// Atomic because the hook can be set on one thread while the worker is reading files.
std::atomic<bool (*)(const std::string&)> g_readFault{nullptr};

std::string Join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files of a folder (only the synced ones when asked), by name.
std::vector<std::string> ListFiles(const std::string& dir, bool synced_only)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return names;
    while (dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if ((!synced_only || iCloudController::shouldBeCopied(name)) && cFileSystem::IsFileExists(Join(dir, name)))
            names.push_back(name);
    }
    ::closedir(listing);
    // readdir promises no order, and CopySyncedFiles compares two of these lists with ==, so
    // folders with the same names must give the same list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListSynced(const std::string& dir) { return ListFiles(dir, true); }

// Removes the regular files of a folder (its own leftovers).
void EmptyFolder(const std::string& dir)
{
    // The names are collected before the first unlink, so the folder is not changed while it is
    // being listed. Subfolders stay.
    for (const std::string& name : ListFiles(dir, false))
        ::unlink(Join(dir, name).c_str());
}

// Reads a whole file, trying a few times before it gives up.
bool ReadFile(const std::string& path, std::string& bytes)
{
    // The pause comes before the second and third attempts only, so a file that stays unreadable
    // holds the worker for about 100 ms of sleep.
    for (int attempt = 0; attempt < iCloudController::kReadAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool (*fault)(const std::string&) = g_readFault.load();
        if (fault != nullptr && fault(path))
            continue;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            continue;
        // Drops what an earlier attempt read before it failed.
        bytes.clear();
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, n);
        // fread returns 0 both at the end of the file and on an error; only ferror tells a
        // complete read from a broken one.
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (!failed)
            return true;
    }
    LOG_ERROR("cloud: \"%s\" cannot be read (%d attempts)", path.c_str(), iCloudController::kReadAttempts);
    return false;
}

// Writes a file whole, then reads it back: true only when it holds the bytes.
bool WriteChecked(const std::string& path, const std::string& bytes)
{
    std::string back;
    // The read back goes through ReadFile, so it gets the same retries and the fault hook can make
    // it fail too.
    return SaveFileReplacing(path, bytes.data(), bytes.size()) && ReadFile(path, back) && back == bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// iCloudGetHelper
// ---------------------------------------------------------------------------

std::string iCloudGetHelper::getProfilesDir() { return iCloudAPI::GetProfilesDir(); }

std::string iCloudGetHelper::getCurrentProfileFilename()
{
    std::string name;
    iCloudAPI::CallFromPlatform([&](iCloudAPI& cloud) { name = cFileName(cloud.GetCurrentProfileName()).m_nameExt; });
    return name;
}

int iCloudGetHelper::getCompareValueFor(const std::string& file)
{
    // Stays 0, which compares as no progress, if the lambda is not run.
    int value = 0;
    iCloudAPI::CallFromPlatform([&](iCloudAPI& cloud) { value = cloud.GetCompareValueForProfile(file); });
    return value;
}

void iCloudGetHelper::setCompareValueFor(const std::string& file, int value)
{
    iCloudAPI::CallFromPlatform([&](iCloudAPI& cloud) { cloud.SetCompareValueForProfile(value, file); });
}

void iCloudGetHelper::callReceverWithResult(int status)
{
    iCloudAPI::CallFromPlatform([&](iCloudAPI& cloud) { cloud.OnSyncDone(status); });
}

// ---------------------------------------------------------------------------
// Life, worker, bridges
// ---------------------------------------------------------------------------

iCloudController::iCloudController() = default;

iCloudController::~iCloudController() { End(); }

void iCloudController::Start(const std::string& cloud_folder)
{
    if (cloud_folder.empty()) {
        Stop();
        return;
    }
    Singletone<iCloudController>::instance()->Begin(cloud_folder);
}

void iCloudController::Stop()
{
    // Tests the ready flag instead of calling instance(), so a Stop without a Start has nothing to
    // end.
    if (m_bReady && sm_pInstance != nullptr)
        sm_pInstance->End();
}

iCloudController* iCloudController::Running()
{
    if (!m_bReady || sm_pInstance == nullptr)
        return nullptr;
    // The answer can be out of date as soon as the lock is released. Post checks m_running again,
    // so a request that comes too late is dropped.
    std::lock_guard<std::mutex> lock(sm_pInstance->m_lock);
    return sm_pInstance->m_running ? sm_pInstance : nullptr;
}

void iCloudController::Begin(const std::string& cloud_folder)
{
    // Joins the previous worker first: the fields reset below are used by the worker without a
    // lock.
    End();
    m_cloudValue = -1;
    m_readingCloudValue = false;
    m_cloudEnabled = false;
    m_iCloudAvailable = false;
    m_iCloudOn = false;
    m_refreshComplete = true;
    m_downloadRequested = false;
    m_uploadRequested = false;
    m_timerOn = false;
    m_localRoot.clear();
    m_iCloudRoot = cloud_folder;
    // Join adds its own slash, so "/mnt/cloud//" becomes "/mnt/cloud"; the size test keeps a plain
    // "/" intact.
    while (m_iCloudRoot.size() > 1 && m_iCloudRoot.back() == '/')
        m_iCloudRoot.pop_back();
    {
        // The flags must be set before the thread starts, or the worker would see the m_quit of
        // the last End and leave at once.
        std::lock_guard<std::mutex> lock(m_lock);
        m_tasks.clear();
        m_statuses.clear();
        m_quit = false;
        m_running = true;
    }
    m_thread = std::thread(&iCloudController::Worker, this);
    if (Singletone<ciPhoneApplication>::m_bReady)
        Singletone<ciPhoneApplication>::sm_pInstance->AddActivateHandler(MakeCallback(this, &iCloudController::OnActivate));
}

void iCloudController::End()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A second End returns here, so the destructor can follow a Stop.
        if (!m_running)
            return;
        m_running = false;
        m_quit = true;
    }
    m_wake.notify_all();
    // Joined without holding m_lock, which the worker needs to finish. A task already running is
    // completed, those still queued are discarded. End must not be called from a task, as a thread
    // cannot join itself.
    if (m_thread.joinable())
        m_thread.join();
    if (Singletone<ciPhoneApplication>::m_bReady)
        Singletone<ciPhoneApplication>::sm_pInstance->RemoveActivateHandler(MakeCallback(this, &iCloudController::OnActivate));
}

void iCloudController::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_running)
            return;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

// Holds m_lock except while a task runs, so a task may take the lock itself to queue more work or
// record a status.
void iCloudController::Worker()
{
    auto next_tick = std::chrono::steady_clock::now() + std::chrono::seconds(kRefreshSeconds);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (m_quit)
            break;
        if (m_tasks.empty()) {
            m_idle.notify_all();
            if (m_timerOn) {
                // A wake before the deadline leaves next_tick alone, so requests do not push the
                // periodic refresh back. With a tick due at 30 s, a task posted at 25 s runs at
                // once and the wait then goes on until 30 s.
                if (m_wake.wait_until(lock, next_tick) == std::cv_status::timeout && m_tasks.empty() && !m_quit) {
                    next_tick = std::chrono::steady_clock::now() + std::chrono::seconds(kRefreshSeconds);
                    m_tasks.push_back([this] { refresh(); });
                }
            } else {
                m_wake.wait(lock);
                // While the timer is off each wake moves the tick ahead, so the first periodic
                // refresh comes about 10 seconds after the request that turned the timer on.
                next_tick = std::chrono::steady_clock::now() + std::chrono::seconds(kRefreshSeconds);
            }
            continue;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The task has left the queue but is not done; without this flag WaitIdle would return
        // while it still runs.
        m_busy = true;
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
    }
    m_tasks.clear();
    m_busy = false;
    m_idle.notify_all();
}

void iCloudController::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Also covers work that a task queues itself, such as the version read after a refresh,
    // because it enters the queue before m_busy falls. Calling this from a task would wait for
    // ever.
    m_idle.wait(lock, [this] { return !m_running || (m_tasks.empty() && !m_busy); });
}

std::vector<int> iCloudController::GetReportedStatuses() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_statuses;
}

int iCloudController::GetCloudValue() const { return m_cloudValue.load(); }

void iCloudController::SetReadFaultHook(bool (*hook)(const std::string& path)) { g_readFault = hook; }

void iCloudController::SetEnabled(bool on)
{
    Post([this, on] {
        LOG_MESSAGE("enbled cloud %d", on ? 1 : 0);
        // Switching off only clears the flag: the timer keeps ticking and refresh returns early.
        m_cloudEnabled = on;
        if (on)
            refresh();
    });
}

void iCloudController::DataChanged()
{
    Post([this] { refresh(); });
}

void iCloudController::RequestDownload()
{
    // Posts no refresh of its own. The flag waits for the next one, whether it comes from the
    // timer, DataChanged or activation.
    Post([this] { m_downloadRequested = true; });
}

void iCloudController::RequestUpload()
{
    Post([this] { m_uploadRequested = true; });
}

void iCloudController::OnActivate(bool active)
{
    if (active)
        DataChanged();
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

const std::string& iCloudController::LocalRoot()
{
    // Asked once and kept until the next Begin; an empty answer is not kept, so the next call asks
    // again.
    if (m_localRoot.empty()) {
        m_localRoot = m_helper.getProfilesDir();
        while (m_localRoot.size() > 1 && m_localRoot.back() == '/')
            m_localRoot.pop_back();
    }
    return m_localRoot;
}

void iCloudController::refresh()
{
    if (!m_cloudEnabled || !m_refreshComplete)
        return;
    // Bars another refresh until this one ends. Every way out has to set it again, through
    // onSyncComplete or directly, or no later refresh would run.
    m_refreshComplete = false;
    m_timerOn = true;  // from the first refresh on, every 10 seconds
    LOG_MESSAGE("refresh icloud");
    if (!initializeiCloudAccess()) {
        onSyncComplete(ICLOUD_UNAVAILABLE);
        return;
    }
    m_iCloudOn = true;
    processiCloudFiles();
}

bool iCloudController::initializeiCloudAccess()
{
    // Checked on every refresh, since a shared folder can come and go while the game runs.
    m_iCloudAvailable = IsDirectory(m_iCloudRoot);
    return m_iCloudAvailable;
}

int iCloudController::getCloudProfileCompareValue()
{
    // The value known now; a fresh read runs after this refresh.
    const int known = m_cloudValue.load();
    // At most one read is queued at a time. The caller gets the result of the previous read, so a
    // new number in the cloud counts from the next refresh on.
    if (!m_readingCloudValue) {
        m_readingCloudValue = true;
        std::lock_guard<std::mutex> lock(m_lock);
        // Pushed without a notify: this runs on the worker, which looks at the queue again once
        // the current task returns.
        m_tasks.push_back([this] { readCloudValue(); });
    }
    return known;
}

void iCloudController::readCloudValue()
{
    const std::string path = Join(m_iCloudRoot, kVersionFile);
    if (cFileSystem::IsFileExists(path)) {
        std::string text;
        int value = 0;
        // A file that is unreadable or empty leaves the known value as it is, so a value of -1
        // stays unread and refreshes stay silent. Text that is not a number counts as 0.
        if (ReadFile(path, text) && !text.empty()) {
            if (!ReadVersionValue(text, value))
                LOG_ERROR("cloud: \"%s\" holds no compare value; taken as 0", path.c_str());
            m_cloudValue = value;
        }
    } else if (m_cloudValue.load() == -1) {
        // A missing file means a cloud without progress, but only before the first value; a number
        // already known is kept.
        m_cloudValue = 0;
    }
    // Reached on every path, as a flag left set would stop all later reads.
    m_readingCloudValue = false;
}

int iCloudController::compareCurrentProfileProgress()
{
    const int local = m_helper.getCompareValueFor(m_helper.getCurrentProfileFilename());
    const int cloud = getCloudProfileCompareValue();
    // Without the -1 test a local value of 12 against an unread cloud would pass for local newer.
    // With both known, local 12 and cloud 9 give -1, local 0 and cloud 5 give 1.
    if (local == cloud || (local <= 0 && cloud <= 0) || m_cloudValue.load() == -1)
        return 0;
    return local > cloud ? -1 : 1;
}

void iCloudController::processiCloudFiles()
{
    const int comparison = compareCurrentProfileProgress();
    // Ends without a status while the cloud value is unread. The request flags are untouched, so a
    // waiting upload or download is handled by a later refresh.
    if (m_cloudValue.load() == -1 || !m_cloudEnabled) {
        m_refreshComplete = true;
        return;
    }
    // With both requests set the upload goes first and the download waits for the next refresh.
    if (m_uploadRequested) {
        m_uploadRequested = false;
        if (comparison == -1 && localToiCloudImpl())
            onSyncComplete(ICLOUD_UPLOADED);
        else
            onSyncComplete(ICLOUD_NOTHING_DONE);
    } else if (m_downloadRequested) {
        m_downloadRequested = false;
        // Unlike the upload, a download is not tied to the comparison: it copies whichever side is
        // ahead.
        onSyncComplete(iCloudToLocalImpl() ? ICLOUD_DOWNLOADED : ICLOUD_NOTHING_DONE);
    } else {
        onSyncComplete(comparison == 1 ? ICLOUD_CLOUD_NEWER
                                       : comparison == -1 ? ICLOUD_LOCAL_NEWER : ICLOUD_NOTHING_DONE);
    }
}

bool iCloudController::writeCurrentProfileValue()
{
    const int local = m_helper.getCompareValueFor(m_helper.getCurrentProfileFilename());
    const std::string text = std::to_string(local);
    return SaveFileReplacing(Join(LocalRoot(), kVersionFile), text.data(), text.size());
}

bool iCloudController::localToiCloudImpl()
{
    // Written before the copy because version.data has a synced extension itself and so travels to
    // the cloud with the profiles.
    if (!writeCurrentProfileValue())
        return false;
    if (!CopySyncedFiles(LocalRoot(), m_iCloudRoot))
        return false;
    // The cloud now holds what was just written.
    m_cloudValue = m_helper.getCompareValueFor(m_helper.getCurrentProfileFilename());
    return true;
}

bool iCloudController::iCloudToLocalImpl() { return CopySyncedFiles(m_iCloudRoot, LocalRoot()); }

bool iCloudController::CopySyncedFiles(const std::string& from, const std::string& to)
{
    const std::vector<std::string> names = ListSynced(from);
    // Files the source lacks are removed from the target at the end, so an empty or half-filled
    // source must be refused here.
    if (std::find(names.begin(), names.end(), kIndexFile) == names.end()) {
        LOG_ERROR("cloud: \"%s\" holds no profiles; nothing is copied", from.c_str());
        return false;
    }
    // The whole source is read into memory before the target is touched, so a failing read costs
    // nothing.
    std::map<std::string, std::string> incoming;
    for (const std::string& name : names)
        if (!ReadFile(Join(from, name), incoming[name]))
            return false;
    // What the target holds now; a copy that would change nothing changes
    // nothing (and keeps the files of the last real change).
    const std::vector<std::string> replaced = ListSynced(to);
    std::map<std::string, std::string> current;
    bool same = replaced == names;
    for (const std::string& name : replaced) {
        if (!ReadFile(Join(to, name), current[name]))
            return false;
        // The && order matters: incoming[name] would add an empty entry for a name the source
        // lacks, and that file would then be staged as empty. When the name lists differ, same is
        // already false and the lookup is skipped.
        same = same && current[name] == incoming[name];
    }
    if (same)
        return true;

    // Stage the copies and check each; keep the target's files; only then
    // swap the copies in and drop what the source no longer has.
    const std::string staging = Join(to, kStagingDir);
    // Both folders lie inside the target, so the swap is a rename within one folder tree, and
    // ListSynced passes them over because they are not regular files.
    const std::string previous = Join(to, kPreviousDir);
    bool ok = true;
    for (const std::string& dir : {staging, previous}) {
        cFileSystem::CreateDirectory_(dir);
        // Clears what an interrupted copy left in staging and the files kept from the change
        // before, so the previous folder holds one change only.
        EmptyFolder(dir);
        ok = ok && IsDirectory(dir);
    }
    for (auto it = incoming.begin(); ok && it != incoming.end(); ++it)
        ok = WriteChecked(Join(staging, it->first), it->second);
    // Covers the files about to be dropped as well as those about to be replaced. Up to here the
    // target's own files are unchanged.
    for (auto it = current.begin(); ok && it != current.end(); ++it)
        ok = WriteChecked(Join(previous, it->first), it->second);
    std::vector<std::string> placed;
    for (auto it = incoming.begin(); ok && it != incoming.end(); ++it) {
        ok = cFileSystem::RenameFile(Join(staging, it->first), Join(to, it->first));
        if (ok)
            placed.push_back(it->first);
        else
            LOG_ERROR("cloud: cannot put \"%s\" in place in \"%s\"", it->first.c_str(), to.c_str());
    }
    if (!ok) {
        // The files already put in place go back to what they were.
        for (const std::string& name : placed) {
            // Restored from the bytes in memory. If a.profile was replaced and b.profile was new
            // when a later rename failed, a.profile is rewritten and b.profile is removed.
            const auto was = current.find(name);
            const bool back = was != current.end() ? WriteChecked(Join(to, name), was->second)
                                                   : ::unlink(Join(to, name).c_str()) == 0;
            if (!back)
                LOG_ERROR("cloud: \"%s\" in \"%s\" could not be put back; its copy is in \"%s\"", name.c_str(),
                          to.c_str(), previous.c_str());
        }
    }
    if (ok) {
        // Dropping comes last, after every rename has succeeded. A target file b.profile that the
        // source lacks goes now, with its copy in the previous folder.
        for (const std::string& name : replaced)
            if (incoming.count(name) == 0)
                ::unlink(Join(to, name).c_str());
    } else {
        LOG_ERROR("cloud: copying \"%s\" to \"%s\" failed; \"%s\" keeps its files", from.c_str(), to.c_str(),
                  to.c_str());
    }
    // rmdir removes only an empty folder, and after a failure staged copies can still be in it.
    EmptyFolder(staging);
    ::rmdir(staging.c_str());
    return ok;
}

void iCloudController::onSyncComplete(int status)
{
    m_refreshComplete = true;
    {
        // The lock is released before the facade is called, so a reaction to the status may post a
        // new request without blocking on m_lock.
        std::lock_guard<std::mutex> lock(m_lock);
        m_statuses.push_back(status);
    }
    m_helper.callReceverWithResult(status);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

bool iCloudController::ReadVersionValue(const std::string& text, int& value)
{
    // Set first, so a failed parse leaves 0, which readCloudValue then uses.
    value = 0;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string number = text.substr(first, last - first + 1);
    size_t i = number[0] == '-' ? 1 : 0;
    // A lone "-" is refused; "+5" fails the digit test below.
    if (i == number.size())
        return false;
    for (size_t k = i; k < number.size(); ++k)
        if (number[k] < '0' || number[k] > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success. A number such as 3000000000
    // fits long long and is caught by the INT_MAX test instead.
    errno = 0;
    const long long read = std::strtoll(number.c_str(), nullptr, 10);
    if (errno != 0 || read > INT_MAX || read < INT_MIN)
        return false;
    // Text such as "-7" is valid but yields 0, which keeps -1 free to mean a cloud value not read
    // yet.
    value = read < 0 ? 0 : static_cast<int>(read);
    return true;
}

bool iCloudController::shouldBeCopied(const std::string& name)
{
    // For "hero.profile.last" the extension is "last" and the remaining name "hero.profile" is
    // tested in turn; "hero.last" is not synced.
    const cFileName file(name);
    // A profile file's last good copy ("<profile file>.last") travels with
    // it, so a copy in either direction leaves no stale one behind.
    return file.m_ext == "profile" || file.m_ext == "data" ||
           (file.m_ext == "last" && cFileName(file.m_name).m_ext == "profile");
}

long long iCloudController::getModificationDate(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
}

long long iCloudController::getDirModificationDate(const std::string& dir)
{
    long long latest = 0;
    // Subfolders are not entered, so the copies kept in the previous folder do not count.
    for (const std::string& name : ListSynced(dir))
        latest = std::max(latest, getModificationDate(Join(dir, name)));
    return latest;
}

// ---------------------------------------------------------------------------
// The platform functions the game calls
// ---------------------------------------------------------------------------

void SetiCloudEnable(bool on)
{
    // Without a running controller this and the transfer calls below do nothing.
    if (iCloudController* controller = iCloudController::Running())
        controller->SetEnabled(on);
}

void OnGameDataChanged()
{
    if (iCloudController* controller = iCloudController::Running())
        controller->DataChanged();
}

void TransferGameDataFromCloud()
{
    if (iCloudController* controller = iCloudController::Running())
        controller->RequestDownload();
}

void TransferGameDataToCloud()
{
    if (iCloudController* controller = iCloudController::Running())
        controller->RequestUpload();
}

// True whenever the controller runs, even with syncing switched off or the folder out of reach.
bool IsICloudSupported() { return iCloudController::Running() != nullptr; }

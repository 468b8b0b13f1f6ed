/*
 * Keeps the list of player profiles, the one in play and the signed index file that records both.
 * Start-up reads the index, or rebuilds the list by loading the profile files when the index is
 * absent or does not read, then makes a profile active. The m_profiles map pairs a name with a
 * flag saying whether its file is to be loaded, and paths are derived from the name, so the listed
 * spelling must be used for them. A successful index write also puts aside files that no listed
 * profile owns, so an index that could not be trusted switches that sweep off.
 */
#include "profile_manager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <set>

#include "cloud_api.h"
#include "converter.h"
#include "file.h"
#include "framework_hooks.h"
#include "game_variables.h"
#include "log.h"
#include "platform.h"
#include "reporting_api.h"
#include "resource_manager.h"
#include "stream.h"
#include "stream_signer.h"
#include "text_manager.h"
#include "utils.h"

const char* const cProfileManager::kIndexName = "profiles.data";
const char* const cProfileManager::kTemporaryName = "temp_file";
// Goes after the full file name, so "72101.profile" has the copy "72101.profile.last", which the
// "*.profile" pattern does not match.
const char* const cProfileManager::kLastGoodSuffix = ".last";

namespace {

// The analytics event of leaving a profile.
constexpr int kTokenProfileLeft = 1000038;
// Index versions: the oldest accepted, the first with saved-flag bytes.
constexpr uint32_t kOldestIndexVersion = 100;
// Below this version an entry is a name alone, and ReadEntries decides by whether the profile's
// file exists.
constexpr uint32_t kFirstIndexVersionWithSavedFlags = 107;
// Space reserved up front for building an index.
constexpr unsigned long kIndexReserve = 10240;

void ReportProfileLeft()
{
    ReportingAPI::instance()->ReportToken(kTokenProfileLeft);
}

// The profiles folder, fixed on first use (the cloud controller asks for it
// from its own thread).
std::mutex& ProfilesDirLock()
{
    static std::mutex* lock = new std::mutex;  // outlives every static
    return *lock;
}
// The caller must hold ProfilesDirLock while using the reference. An empty string means the folder
// has not been worked out yet.
std::string& ProfilesDirCache()
{
    static std::string* dir = new std::string;
    return *dir;
}

// Where a file put aside goes: "<path>.bad", or ".bad2", ".bad3" ... when
// that is taken.
std::string AsideName(const std::string& path) { return NumberedCopyName(path, ".bad"); }

}  // namespace

// Answers true when nothing is left at the path, which includes a file that was not there. The
// added ".bad" ending takes a profile file out of the "*.profile" listing, so it is no longer
// found as a profile.
bool cProfileManager::MoveAside(const std::string& path)
{
    if (!cFileSystem::IsFileExists(path))
        return true;
    const std::string target = AsideName(path);
    if (!cFileSystem::RenameFile(path, target)) {
        LOG_ERROR("profiles: cannot move \"%s\" aside", path.c_str());
        return false;
    }
    LOG_WARNING("profiles: \"%s\" kept as \"%s\"", path.c_str(), target.c_str());
    return true;
}

namespace {

// The whole file, or an empty stream (answering false) when it cannot be
// opened.
bool ReadWholeFile(const std::string& path, cMemoryStream& bytes)
{
    cFileStream file(path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    if (!file.is_valid())
        return false;
    bytes = &file;
    // Callers read from the first byte, wherever the copying left the position.
    bytes.seek(0, SEEK_OFFSET_BEGIN);
    return true;
}

// Keeps a copy of a damaged index beside it (the next index write replaces
// the file itself).
void KeepDamagedCopy(const std::string& path, cMemoryStream& bytes)
{
    const std::string target = AsideName(path);
    if (SaveFileReplacing(target, bytes.data(), bytes.size(), cProfileManager::kTemporaryName))
        LOG_WARNING("profiles: a copy of the damaged \"%s\" is kept as \"%s\"", path.c_str(), target.c_str());
}

// Seals the payload in memory first, so the file on disc is replaced in one step with finished
// bytes. The outcome comes back through `ok`.
void WriteEnvelope(const std::string& path, cMemoryStream& payload, bool& ok)
{
    cMemoryStream file;
    StreamSigner::WriteToFile(payload, file);
    ok = SaveFileReplacing(path, file.data(), file.size(), cProfileManager::kTemporaryName);
}

// In the entries, m_name is the encoded profile name and m_nameExt adds the extension; callers put
// the folder in front themselves.
std::list<cFileName> ProfileFiles()
{
    std::list<std::string> dirs;
    std::list<cFileName> files;
    ReadDirectory(dirs, files, cProfileManager::GetProfilesDir() + "*.profile");
    return files;
}

// The last good copies of profile files ("<profile file>.last"); each one's
// m_name is the profile file's name.
std::list<cFileName> LastGoodFiles()
{
    std::list<std::string> dirs;
    std::list<cFileName> files;
    ReadDirectory(dirs, files, cProfileManager::GetProfilesDir() + "*" + cProfileManager::kLastGoodSuffix);
    // The pattern takes anything ending in ".last". With that ending gone, "72101.profile" still
    // has the extension "profile" and stays, while "profiles.data" does not and is dropped.
    files.remove_if([](const cFileName& file) { return cFileName(file.m_name).m_ext != "profile"; });
    return files;
}

// Whether `byte` may follow in a UTF-8 text of printable characters of up
// to three bytes, `pending` continuation bytes being due; `next` is what is
// due after it.
bool FitsUtf8(int byte, int pending, int& next)
{
    // Inside a character only a continuation byte fits. `next` is set even when the answer is
    // false, so it has a meaning only after true.
    if (pending > 0) {
        next = pending - 1;
        return byte >= 0x80 && byte <= 0xBF;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms. Lead bytes from
    // 0xF0 on begin four-byte characters, which IsValidProfileName does not admit either. For
    // example 0xC3 leaves one byte due, and 0xA9 after it leaves none.
    if (byte >= 0x20 && byte <= 0x7F)
        next = 0;
    else if (byte >= 0xC2 && byte <= 0xDF)
        next = 1;
    else if (byte >= 0xE0 && byte <= 0xEF)
        next = 2;
    else
        return false;
    return true;
}

// Reads the signed decimal bytes of a profile file name from `at` on.  The
// UTF-8 rules leave almost no choice, so the search does not grow.
bool DecodeFileNameBytes(const std::string& digits, size_t at, int pending, std::string& bytes)
{
    // The digits are used up: this counts as a name only if no character is half finished and
    // there is at least one byte, so an empty file name fails.
    if (at == digits.size())
        return pending == 0 && !bytes.empty();
    // GetFileName writes bytes from 0x80 up as negative numbers: "-61" is 256 - 61 = 195, or 0xC3,
    // and "-87" is 0xA9, together the letter é.
    const bool negative = digits[at] == '-';
    const size_t first = at + (negative ? 1 : 0);
    int value = 0;
    // The numbers stand without separators, so each length from one to three digits is tried. In
    // "72101" the value 7 is no printable byte, 72 is "H", and from the rest 1 and 10 fail while
    // 101 is "e", giving "He".
    for (size_t length = 1; length <= 3 && first + length <= digits.size(); ++length) {
        const char c = digits[first + length - 1];
        // The numbers are printed without leading zeros, so a zero in first place cannot begin
        // one.
        if (c < '0' || c > '9' || (length == 1 && c == '0'))
            break;
        value = value * 10 + (c - '0');
        // More digits only make the value larger, so the search at this position ends. 128 is in
        // range only with a minus sign.
        if (value > (negative ? 128 : 127))
            break;
        int next = 0;
        // A longer number from the same place may still fit, hence no break here.
        if (!FitsUtf8(negative ? 256 - value : value, pending, next))
            continue;
        // The byte is added on trial and taken off again if the rest cannot be decoded, so `bytes`
        // holds just the path being tried.
        bytes.push_back(static_cast<char>(negative ? 256 - value : value));
        if (DecodeFileNameBytes(digits, first + length, next, bytes))
            return true;
        bytes.pop_back();
    }
    return false;
}

// When the file was last written (0 when unknown).
long long WrittenAt(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // Nanoseconds in one number, so that files written within the same second can still be told
    // apart. The 0 for an unknown time ranks below any real one.
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

cProfileManager::cProfileManager()
{
    LOG_MESSAGE("sigleton creation: %s", "Engine/library/framework/source/cProfileManager");
    SetFacadeMaker(FACADE_CLOUD, &iCloudAPI::CreateFacade);
}

// UnSelect is not called here, so OnUnselect does not run either; anything to be kept must be
// saved before the manager goes.
cProfileManager::~cProfileManager()
{
    delete m_active;  // never saved here
    m_active = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up, names and files
// ---------------------------------------------------------------------------

void cProfileManager::Initialize(tProfileCreator creator, cGameStatistics* statistics, int game_id,
                                 int game_data_version)
{
    // These must be set before Load: MakeProfile needs the creator, ReadIndex compares the game
    // id, and the statistics are read from the same stream.
    m_creator = creator;
    m_statistics = statistics;
    m_gameId = game_id;
    SetGameDataVersion(game_data_version);
    InitHolders();
    // The substitute belongs to m_emptyStatistics, while m_statistics is a plain pointer to it.
    // With it set, Save writes a statistics block and the later null checks pass.
    if (HasStatisticData() && m_statistics == nullptr) {
        m_emptyStatistics.reset(new EmptyStatistics);
        m_statistics = m_emptyStatistics.get();
        CreateNewHoldersData(std::wstring());
    }
    Load();
    // The shipped slots are read only with cheats on, and LoadFromSaveSlot and GetSaveSlotsNames
    // refuse until this has succeeded.
    if (IsCheats() && !m_saveSlotsLoaded) {
        cFileSystem::CreateDirectory_(GetProfilesDir());
        m_saveSlotsLoaded = LoadSaveSlots();
    }
}

// Returns a copy made under the lock, so a reset from another thread cannot change the string a
// caller is using. The result ends in "/", and callers append file names directly.
std::string cProfileManager::GetProfilesDir()
{
    std::lock_guard<std::mutex> lock(ProfilesDirLock());
    std::string& dir = ProfilesDirCache();
    if (dir.empty()) {
        std::string folder;
        Singletone<cGameVariables>::instance()->m_properties.Get("engine_directory", folder);
        if (folder.empty()) {
            // The settings store has not been initialised: the documents
            // folder rather than the file system's root.
            LOG_WARNING("profiles: no \"engine_directory\" setting; profiles live in \"%s\"",
                        GetUserDirectory().c_str());
            folder = GetUserDirectory();
        }
        dir = folder + "/";
    }
    return dir;
}

// The next GetProfilesDir reads the setting again. Paths already built from the old folder are not
// changed.
void cProfileManager::ResetProfilesDir()
{
    std::lock_guard<std::mutex> lock(ProfilesDirLock());
    ProfilesDirCache().clear();
}

// Writes each UTF-8 byte as a signed decimal number with nothing between them: "He" becomes
// "72101" and "é" becomes "-61-87". Only digits and minus signs result, so characters such as "/"
// in a name cannot disturb the path. GetNameOfFile is the way back.
std::string cProfileManager::GetFileName(const std::wstring& name, bool with_extension)
{
    std::string file;
    // The longest number is "-128", five characters with the terminator.
    char number[8];
    for (char byte : converter::to_utf8(name)) {
        // The cast to signed char gives the same text whether plain char is signed or not; without
        // it the file names of non-ASCII profiles would differ between platforms.
        std::snprintf(number, sizeof(number), "%i", static_cast<int>(static_cast<signed char>(byte)));
        file += number;
    }
    if (with_extension)
        file += ".profile";
    return file;
}

// The second parameter is ignored: the extension is added in either case.
std::string cProfileManager::GetFullFileName(const std::wstring& name, bool)
{
    return GetProfilesDir() + GetFileName(name, true);
}

std::string cProfileManager::GetLastGoodPath(const std::string& profile_path)
{
    return profile_path + kLastGoodSuffix;
}

// Leaves `name` untouched when it answers false, since the decoded text is swapped in only at the
// end.
bool cProfileManager::GetNameOfFile(const std::string& file_name, std::wstring& name)
{
    std::string bytes;
    if (!DecodeFileNameBytes(file_name, 0, 0, bytes))
        return false;
    std::wstring decoded = converter::to_wide(bytes);
    // Encoding the name again must give the same file name. Otherwise a profile would be listed
    // under a name whose path points to some other file.
    if (!IsValidProfileName(decoded) || GetFileName(decoded, false) != file_name)
        return false;
    name.swap(decoded);
    return true;
}

bool cProfileManager::IsValidProfileName(const std::wstring& name)
{
    if (name.empty())
        return false;
    // The limit matches the decoder's three-byte UTF-8 characters, so an accepted name can be read
    // back from its file name. The test for negative values matters where wchar_t is signed.
    for (wchar_t c : name)
        if (c < 0 || static_cast<unsigned long>(c) > 0xFFFF)
            return false;
    return true;
}

// Scans the map instead of using find, because its order is by exact spelling. With
// m_caseInsensitive set, "ANN" finds the entry "Ann", and callers take the spelling for paths from
// the iterator.
cProfileManager::tProfiles::iterator cProfileManager::GetProfile(const std::wstring& name)
{
    const std::wstring wanted = m_caseInsensitive ? utils::to_lower(name) : name;
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it)
        if ((m_caseInsensitive ? utils::to_lower(it->first) : it->first) == wanted)
            return it;
    return m_profiles.end();
}

cProfileManager::tProfiles::const_iterator cProfileManager::GetProfile(const std::wstring& name) const
{
    return const_cast<cProfileManager*>(this)->GetProfile(name);
}

bool cProfileManager::IsProfileExist(const std::wstring& name) const { return GetProfile(name) != m_profiles.end(); }

bool cProfileManager::GetProfileNames(std::vector<std::wstring>& names) const
{
    names.clear();
    for (const auto& entry : m_profiles)
        names.push_back(entry.first);
    return !names.empty();
}

const std::wstring& cProfileManager::GetActiveName() const
{
    // Gives the returned reference something lasting to refer to when no profile is active.
    static const std::wstring none;
    return m_active != nullptr ? m_active->name() : none;
}

// The caller owns the result, which is null without a creator or when the creator gives none. The
// name is set at once because the profile's own Load and Save build their path from it.
cProfileBase* cProfileManager::MakeProfile(const std::wstring& name) const
{
    if (m_creator == nullptr)
        return nullptr;
    cProfileBase* profile = m_creator();
    if (profile != nullptr)
        profile->SelectName(name);
    return profile;
}

// ---------------------------------------------------------------------------
// The index
// ---------------------------------------------------------------------------

void cProfileManager::Load()
{
    const std::string path = GetProfilesDir() + kIndexName;
    if (!cFileSystem::IsFileExists(path)) {
        // A null stream tells the statistics that there is nothing stored to read.
        if (m_statistics != nullptr)
            m_statistics->DoLoad(nullptr, false);
        // Profile files without an index are nobody's to drop: they are
        // listed again.
        if (!ProfileFiles().empty()) {
            // Must come before the rebuild: that ends in Save, whose cleanup would otherwise put
            // aside the files that did not load.
            MarkIndexUntrusted();
            RebuildIndex();
        }
        return;
    }
    cMemoryStream file;
    if (!ReadWholeFile(path, file)) {
        LOG_ERROR("profiles: cannot read \"%s\"", path.c_str());
        // The index exists but cannot be opened, so nothing is rebuilt over it; the flag makes
        // ValidateCurrentProfile tell the player.
        m_damaged = true;
        MarkIndexUntrusted();
        return;
    }
    cMemoryStream payload;
    payload.reserve(kIndexReserve);
    // Without a good signature the same bytes are tried from the start as the old unsigned form,
    // and ReadIndex's check of the first word tells an old index from a damaged one.
    const bool signed_form = StreamSigner::ReadFromFile(file, payload);
    if (!signed_form)
        file.seek(0, SEEK_OFFSET_BEGIN);
    if (!ReadIndex(signed_form ? payload : file, !signed_form)) {
        file.seek(0, SEEK_OFFSET_BEGIN);
        // Has to happen before RebuildIndex, which writes a new index over this path.
        KeepDamagedCopy(path, file);
        // The profiles themselves are whole: the player is told only when
        // none of them loads.
        if (RebuildIndex())
            m_damaged = false;
    }
}

bool cProfileManager::RebuildIndex()
{
    const std::string dir = GetProfilesDir();
    const std::list<cFileName> found = ProfileFiles();
    std::vector<cFileName> files(found.begin(), found.end());
    // A fixed order makes the choice between two names differing only in case independent of how
    // the folder is listed.
    std::sort(files.begin(), files.end(),
              [](const cFileName& a, const cFileName& b) { return a.m_name < b.m_name; });
    m_profiles.clear();
    // A profile in play (the index read again during a run) stays active
    // and listed.
    if (m_active != nullptr)
        m_profiles[m_active->name()] = cFileSystem::IsFileExists(GetFullFileName(m_active->name()));
    std::wstring newest;
    long long newestTime = 0;
    for (const cFileName& file : files) {
        std::wstring name;
        if (!GetNameOfFile(file.m_name, name)) {
            LOG_WARNING("profiles: \"%s\" is named for no profile; left as it is", file.m_nameExt.c_str());
            continue;
        }
        if (GetProfile(name) != m_profiles.end())
            continue;  // the same name in other letter case: the first stays
        // A throwaway object that only tests the file and is freed at the end of the turn.
        // LoadFromFile falls back to the last good copy, so a damaged file with a good copy is
        // still listed.
        std::unique_ptr<cProfileBase> probe(MakeProfile(name));
        if (!probe || !probe->LoadFromFile(dir + file.m_nameExt)) {
            LOG_WARNING("profiles: \"%s\" does not load; left as it is", file.m_nameExt.c_str());
            continue;
        }
        m_profiles[name] = true;
        const long long written = WrittenAt(dir + file.m_nameExt);
        // The first profile that loads is taken even if its time is unknown (0); after that only a
        // strictly later time wins, so a tie keeps the earlier file name.
        if (newest.empty() || written > newestTime) {
            newest = name;
            newestTime = written;
        }
    }
    if (m_profiles.empty()) {
        LOG_ERROR("profiles: no profile file loads; the list stays empty");
        return false;
    }
    LOG_WARNING("profiles: the list was rebuilt from %u profile files", static_cast<unsigned>(m_profiles.size()));
    // Passing false for save keeps SetActive from writing the index itself; the Save below does it
    // once, with the active name already in place.
    if (m_active == nullptr && !newest.empty())
        SetActive(MakeProfile(newest), false, true);
    Save();
    return true;
}

void cProfileManager::MarkIndexUntrusted()
{
    if (!m_indexUntrusted)
        LOG_WARNING("profiles: unlisted profile files are kept for the rest of the run");
    m_indexUntrusted = true;
}

// False means the bytes are no index and the caller should rebuild. True means the matter is
// settled, which includes another game's index: its files have been put aside and must not be
// listed again.
bool cProfileManager::ReadIndex(cStream& stream, bool old_form)
{
    if (stream.remaining() < 4 || stream.get<uint32_t>() != kMagic) {
        LOG_ERROR("profiles: \"%s\" is damaged; no profile is dropped", kIndexName);
        m_damaged = true;
        MarkIndexUntrusted();
        return false;
    }
    m_profiles.clear();
    uint32_t version = 0;
    // The old form has neither a version nor a statistics byte, so a member says whether a
    // statistics block follows.
    bool has_statistics = m_oldFormStatistics;
    bool refused = false;
    if (!old_form) {
        refused = stream.remaining() < 4;
        version = stream.get<uint32_t>();
        refused = refused || version < kOldestIndexVersion;
    }
    if (!refused)
        refused = stream.get<uint32_t>() != static_cast<uint32_t>(m_gameId);
    if (refused) {
        LOG_ERROR("profiles: \"%s\" is not this game's (version %u); its files are put aside", kIndexName, version);
        MarkIndexUntrusted();
        EraseAllProfilesFromDisc();
        return true;
    }
    if (!old_form) {
        // Read only to move past it; the value is not used.
        stream.get<uint32_t>();  // the game data version it was written with
        has_statistics = stream.get<uint8_t>() != 0;
    }
    m_oldProfiles = old_form;
    // The block lies between the header and the names, so DoLoad must consume exactly what DoSave
    // wrote or the entries are read from the wrong place.
    if (has_statistics && m_statistics != nullptr)
        m_statistics->DoLoad(&stream, old_form);
    ReadEntries(stream, old_form, !old_form && version >= kFirstIndexVersionWithSavedFlags);

    std::wstring active;
    stream.get(active);
    if (!active.empty()) {
        const auto it = GetProfile(active);
        if (it != m_profiles.end()) {
            // The listed spelling: the file name follows it.
            SetActive(MakeProfile(it->first), false, it->second);
            it->second = true;
        }
    }
    return true;
}

void cProfileManager::ReadEntries(cStream& stream, bool old_form, bool saved_flags)
{
    // A name takes at least its count word (and its flag byte).
    const uint32_t count = StreamConverter::detail::ReadCount(&stream, saved_flags ? 5 : 4, "profile count");
    // A list cut short ends here instead of yielding empty names.
    for (uint32_t i = 0; i < count && stream.remaining() >= 4; ++i) {
        std::wstring name;
        stream.get(name);
        // The flag byte is read only in versions that have it, and before the entry can be
        // skipped, so the stream stays in step with the next name.
        bool saved = saved_flags && stream.get<uint8_t>() != 0;
        // A file left by a profile whose flag was never written (the index
        // is written before a new profile's first save) is its own: a stale
        // file of that name was put aside when the profile was made.
        saved = saved || cFileSystem::IsFileExists(GetFullFileName(name));
        // Empty names are passed over, and of two equal names the first keeps its flag.
        if (name.empty() || !m_profiles.emplace(name, saved).second)
            continue;
        // Each profile is made active in turn, which deletes the one before it unsaved. The last
        // stays active unless the name at the end of the index picks another.
        if (old_form) {
            SetActive(MakeProfile(name), false, saved);
            m_profiles[name] = true;
        }
    }
}

// The order of the fields here must match ReadIndex and ReadEntries.
bool cProfileManager::Save()
{
    cMemoryStream payload;
    payload.reserve(kIndexReserve);
    payload.put(kMagic);
    payload.put(m_profileDataVersion);
    payload.put(static_cast<uint32_t>(m_gameId));
    payload.put(static_cast<uint32_t>(GetGameDataVersion()));
    payload.put(static_cast<uint8_t>(m_statistics != nullptr ? 1 : 0));
    if (m_statistics != nullptr)
        m_statistics->DoSave(&payload);
    payload.put(static_cast<uint32_t>(m_profiles.size()));
    for (const auto& entry : m_profiles) {
        payload.put(entry.first);
        payload.put(static_cast<uint8_t>(entry.second ? 1 : 0));
    }
    // With no profile active the first listed name is recorded: a list of "Ann" and "Bob" makes
    // "Ann" active at the next start.
    std::wstring active = GetActiveName();
    if (active.empty() && !m_profiles.empty())
        active = m_profiles.begin()->first;
    payload.put(active);

    const std::string dir = GetProfilesDir();
    cFileSystem::CreateDirectory_(dir);
    bool written = false;
    WriteEnvelope(dir + kIndexName, payload, written);
    // Leaves before the cleanup: the index on disc may still name files that the list in memory no
    // longer has.
    if (!written)
        return false;
    m_damaged = false;
    CleanupProfilesFromDisc();
    if (iCloudAPI* cloud = iCloudAPI::Existing())
        cloud->GameDataChanged();
    return true;
}

void cProfileManager::CleanupProfilesFromDisc()
{
    if (m_indexUntrusted)
        return;
    std::set<std::string> owned;
    for (const auto& entry : m_profiles)
        owned.insert(GetFileName(entry.first, false));
    // The active profile's files are kept even if its name is not in the list.
    if (m_active != nullptr)
        owned.insert(GetFileName(m_active->name(), false));
    const std::string dir = GetProfilesDir();
    for (const cFileName& file : ProfileFiles())
        if (owned.count(file.m_name) == 0)
            MoveAside(dir + file.m_nameExt);
    for (const cFileName& file : LastGoodFiles())
        if (owned.count(cFileName(file.m_name).m_name) == 0)
            MoveAside(dir + file.m_nameExt);
}

// Nothing is deleted: the index, the profile files and their copies are each renamed by MoveAside.
void cProfileManager::EraseAllProfilesFromDisc()
{
    const std::string dir = GetProfilesDir();
    MoveAside(dir + kIndexName);
    for (const cFileName& file : ProfileFiles())
        MoveAside(dir + file.m_nameExt);
    for (const cFileName& file : LastGoodFiles())
        MoveAside(dir + file.m_nameExt);
    m_damaged = false;
}

// ---------------------------------------------------------------------------
// Profiles
// ---------------------------------------------------------------------------

bool cProfileManager::CreateNew(const std::wstring& name)
{
    if (!IsValidProfileName(name) || GetProfile(name) != m_profiles.end() || m_creator == nullptr)
        return false;
    // A file left under this name is not the new profile's, nor its last
    // good copy.
    MoveAside(GetFullFileName(name));
    MoveAside(GetLastGoodPath(GetFullFileName(name)));
    // False means there is nothing to load yet, so the first SetActive starts the profile with its
    // initial values. The index is not written here, and the profile is not made active.
    m_profiles[name] = false;
    if (m_statistics != nullptr)
        m_statistics->NewProfile(name);
    CreateNewHoldersData(name);
    return true;
}

bool cProfileManager::Select(const std::wstring& name, bool save)
{
    const auto it = GetProfile(name);
    if (it == m_profiles.end())
        return false;
    // The listed spelling, whatever case the caller used: the file name
    // follows it.
    const std::wstring listed = it->first;
    SetActive(MakeProfile(listed), save, it->second);
    // Looked up again by name, since the selection ran code of the profile and perhaps an index
    // write. An index written inside SetActive still carries the old flag; ReadEntries makes up
    // for that by checking for the file.
    const auto after = m_profiles.find(listed);
    if (after != m_profiles.end())
        after->second = true;
    return true;
}

// Takes ownership of `profile`, which may be null. `save` concerns the profile being left and the
// index; `load` concerns the new one.
void cProfileManager::SetActive(cProfileBase* profile, bool save, bool load)
{
    // Without this the object would be deleted and then used as the new active profile.
    if (profile == m_active)
        return;
    if (cProfileBase* old = m_active) {
        old->UnSelect(save);
        ReportProfileLeft();
        // Cleared before the delete, so that GetActiveName and the like do not reach an object
        // being destroyed.
        m_active = nullptr;
        delete old;
    }
    m_active = profile;
    // m_active is already set here, so code run by Select finds the new profile as the active one.
    if (m_active != nullptr)
        m_active->Select(load);
    if (iCloudAPI* cloud = iCloudAPI::Existing())
        cloud->ActiveProfileChanged();
    if (save)
        Save();
}

bool cProfileManager::Rename(const std::wstring& old_name, const std::wstring& new_name)
{
    const auto it = GetProfile(old_name);
    // With m_caseInsensitive set, changing "ann" to "Ann" finds the profile itself under the new
    // name and is refused.
    if (it == m_profiles.end() || !IsValidProfileName(new_name) || GetProfile(new_name) != m_profiles.end())
        return false;
    // Copied, because the entry is erased below while the undo still needs both values.
    const std::wstring listed = it->first;
    const bool was_saved = it->second;
    const std::string old_path = GetFullFileName(listed);
    const std::string new_path = GetFullFileName(new_name);
    const bool has_file = cFileSystem::IsFileExists(old_path);
    if (has_file) {
        MoveAside(new_path);  // a stale file in the way
        // The file moves before the list changes, so a failure here leaves the list and the active
        // profile as they were.
        if (!cFileSystem::RenameFile(old_path, new_path)) {
            LOG_ERROR("profiles: cannot rename \"%s\" to \"%s\"", old_path.c_str(), new_path.c_str());
            return false;
        }
    }
    // The last good copy goes with its file (a stale one of the new name is
    // nobody's).
    MoveAside(GetLastGoodPath(new_path));
    // True only if the copy really moved, so the undo moves back no more than that.
    const bool has_last = cFileSystem::IsFileExists(GetLastGoodPath(old_path)) &&
                          cFileSystem::RenameFile(GetLastGoodPath(old_path), GetLastGoodPath(new_path));
    const bool active = m_active != nullptr && m_active->name() == listed;
    // Must precede Save, which records the active profile by its own name.
    if (active)
        m_active->SelectName(new_name);
    m_profiles.erase(it);
    m_profiles[new_name] = was_saved || has_file;
    if (m_statistics != nullptr)
        m_statistics->RenameProfile(listed, new_name);
    if (Save())
        return true;
    // The index still names the old profile: undo, so that name and file
    // stay together.
    if (has_file)
        cFileSystem::RenameFile(new_path, old_path);
    if (has_last)
        cFileSystem::RenameFile(GetLastGoodPath(new_path), GetLastGoodPath(old_path));
    if (active)
        m_active->SelectName(listed);
    m_profiles.erase(new_name);
    m_profiles[listed] = was_saved;
    if (m_statistics != nullptr)
        m_statistics->RenameProfile(new_name, listed);
    return false;
}

bool cProfileManager::Delete(const std::wstring& name)
{
    const auto it = GetProfile(name);
    if (it == m_profiles.end())
        return false;
    const std::wstring listed = it->first;
    if (m_statistics != nullptr)
        m_statistics->DeleteProfile(listed);
    return Unlist(listed, true);
}

// Expects the exact listed spelling, in a string of the caller's own: a reference to the map key
// or to the active profile's name would die during the call.
bool cProfileManager::Unlist(const std::wstring& listed, bool erase_file)
{
    m_profiles.erase(listed);
    if (m_active != nullptr && m_active->name() == listed) {
        cProfileBase* old = m_active;
        // Left without saving, as a save would write the file that is about to be removed.
        old->UnSelect(false);
        ReportProfileLeft();
        m_active = nullptr;
        delete old;
    }
    bool ok = true;
    const std::string path = GetFullFileName(listed);
    for (const std::string& file : {path, GetLastGoodPath(path)}) {
        if (!erase_file) {
            // MoveAside stands first so that it runs even after an earlier failure.
            ok = MoveAside(file) && ok;
        } else if (cFileSystem::IsFileExists(file) && !cFileSystem::EraseFile(file)) {
            LOG_ERROR("profiles: cannot erase \"%s\"", file.c_str());
            ok = false;
        }
    }
    // Save stands first so that the index drops the name even when a file could not be removed.
    return Save() && ok;
}

// True means there was nothing to report. False means a problem was found and reported, even if a
// fresh profile has since taken the damaged one's place.
bool cProfileManager::ValidateCurrentProfile()
{
    const bool invalid = m_active != nullptr && !m_active->IsValid();
    if (!m_damaged && !invalid)
        return true;
    m_damaged = false;
    // A copy, since Unlist below destroys the profile that holds the name.
    const std::wstring name = GetActiveName();

    cTextManager* texts = Singletone<cTextManager>::instance();
    const std::wstring title = texts->get_text("profile_damaged_title");
    std::wstring text = texts->get_text("profile_damaged_text");
    // Puts the profile name in place of the first "%1": "Profile %1 is damaged" with "Ann" reads
    // "Profile Ann is damaged". A text without the mark is shown unchanged.
    const size_t mark = text.find(L"%1");
    if (mark != std::wstring::npos)
        text.replace(mark, 2, name);
    if (void (*show)(const std::wstring&, const std::wstring&) = GetFrameworkHooks().show_ok_box)
        show(title, text);

    // Only a profile that failed to load is replaced; its file is put
    // aside, not erased.
    if (invalid) {
        if (m_statistics != nullptr)
            m_statistics->DeleteProfile(name);
        // Has to come before CreateNew, which refuses a name that is still listed.
        Unlist(name, false);
        CreateNew(name);
        const auto it = m_profiles.find(name);
        if (it != m_profiles.end()) {
            // The flag is still false after CreateNew, so nothing is loaded, and passing true for
            // save writes the index with the new profile.
            SetActive(MakeProfile(name), true, it->second);
            it->second = true;
        }
    }
    return false;
}

void cProfileManager::ProfileShow(const std::wstring& name, cGameObject* slot)
{
    if (!name.empty() && m_active != nullptr && m_active->name() == name)
        m_active->OnShowProfile(slot);
}

// ---------------------------------------------------------------------------
// Shipped save slots
// ---------------------------------------------------------------------------

bool cProfileManager::LoadSaveSlots()
{
    res_ptr<cDataResource> resource;
    resource = "saveslots";
    if (resource.empty())
        return false;
    cMemoryStream stream(resource->GetStream());
    stream.seek(0, SEEK_OFFSET_BEGIN);
    // The three reads depend on the order of evaluation: magic, version, game id, each moving the
    // stream on.
    if (stream.get<uint32_t>() != kMagic || stream.get<uint32_t>() < kOldestIndexVersion ||
        stream.get<uint32_t>() != static_cast<uint32_t>(m_gameId))
        return false;
    // The earlier list is dropped only once the header has been accepted.
    m_saveSlots.clear();
    const uint32_t count = StreamConverter::detail::ReadCount(&stream, 4, "save slot count");
    // A list cut short ends where its names end (no phantom empty names).
    for (uint32_t i = 0; i < count && stream.remaining() >= 4; ++i) {
        std::wstring name;
        stream.get(name);
        m_saveSlots.push_back(name);
    }
    return true;
}

bool cProfileManager::GetSaveSlotsNames(std::vector<std::wstring>& names) const
{
    if (!m_saveSlotsLoaded)
        return false;
    names = m_saveSlots;
    return true;
}

// Loads a shipped record into the active profile, which keeps its own name and file. Nothing is
// written here; the file changes with the profile's next save.
bool cProfileManager::LoadFromSaveSlot(const std::wstring& name)
{
    if (m_active == nullptr || !m_saveSlotsLoaded)
        return false;
    bool listed = false;
    for (const std::wstring& slot : m_saveSlots)
        listed = listed || slot == name;
    if (!listed)
        return false;
    res_ptr<cDataResource> resource;
    // A slot's resource is named like a profile file without its extension, so the slot "He" is
    // looked for as "72101".
    resource = GetFileName(name, false);
    if (resource.empty())
        return false;
    cMemoryStream stream(resource->GetStream());
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream record;
    if (!StreamSigner::ReadFromFile(stream, record))
        return false;
    // A slot whose game record is refused changes nothing (the game's
    // record loads in full or not at all).
    const bool was_valid = m_active->m_valid;
    // Set beforehand because DoLoad reports a refusal by clearing it; a flag already false would
    // look like one.
    m_active->m_valid = true;
    m_active->DoLoad(&record, false);
    if (!m_active->m_valid) {
        m_active->m_valid = was_valid;
        return false;
    }
    // Applies the new values to the settings store and runs OnSelect. Passing true would load the
    // profile's file over the slot just read.
    m_active->Select(false);
    return true;
}

// Slots come from a resource and not from the profiles folder, so deleting and renaming them are
// refused.
bool cProfileManager::DeleteSaveSlot(const std::wstring&) { return false; }

bool cProfileManager::RenameSaveSlot(const std::wstring&, const std::wstring&) { return false; }

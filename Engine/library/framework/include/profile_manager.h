#pragma once
// cProfileManager: the player profiles.  It owns the list of profile names,
// the one active profile object, the game-wide statistics store and the
// registry of data holders (it is the ProfileManagerBase), reads and writes
// the profile index "profiles.data" and one file per profile in the profiles
// folder (the engine setting "engine_directory" + "/"), and creates,
// selects, renames, deletes and validates profiles.
//
//     cProfileManager* profiles = Singletone<cProfileManager>::instance();
//     profiles->SetDefaultWindowMode(true);
//     profiles->Initialize(&ProfileCreator, &statistics, 5, 0);
//     if (!profiles->GetProfileNames(names)) {
//         profiles->CreateNew(L"player");
//         profiles->Select(L"player", true);
//     }
//     profiles->ValidateCurrentProfile();   // tells the player of a damaged save
//
// Index (the payload of a StreamSigner envelope, binary stream form):
//     "PRFL"  u32 107  u32 game id  u32 game data version  u8 has statistics
//     [the statistics store's record]  u32 count n
//     n times: u32 k, k u16 units of the name, u8 saved flag
//     u32 k, k u16 units: the active name (else the first listed, else empty)
// Older indexes: a signed one below version 107 has no saved-flag bytes (a
// profile counts as saved when its file exists); the old unsigned form has
// no envelope, no version words and statistics in the raw store form.
//
// A profile's file is named by the UTF-8 bytes of its name, each written as
// a signed decimal ("player" -> "11210897121101114.profile").  Files are
// written through a temporary "temp_file" beside them that replaces the old
// file only when complete.
//
// Saves are never thrown away on a guess: a damaged or refused index keeps
// every profile file (and a copy of itself as "profiles.data.bad"); when the
// index is damaged or missing, the list is rebuilt from the profile files
// that load (their names follow from the file names) and the one saved
// last becomes active, so no progress is lost to the index.  Files
// the manager drops on its own (stale, unlisted, damaged) are moved aside as
// "<name>.bad" for recovery by hand; only Delete erases a profile's file.
// A save keeps the file it replaces, when that one was whole (its envelope
// and the game's record both read), as the profile's last good copy
// "<profile file>.last" (so "11210897121101114.profile.last"); a profile
// file that is missing, fails its check or holds a record the game refuses
// is loaded from that copy (logged), and the next save moves it aside.  The
// copy goes with its profile: renamed, erased, moved aside and cleaned up
// with it.
// Names are listed in one spelling: lookups ignore case and every operation
// works on the listed spelling.  A name must not be empty and must hold only
// characters up to U+FFFF (the index stores 16-bit units).
//
// Shipped save slots (cheat mode only): the data resource "saveslots" lists
// them ("PRFL", u32 version >= 100, u32 game id, u32 count, names as above);
// each slot's data is the data resource GetFileName(slot, false), an
// envelope around a profile record.
//
// Game thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data_store.h"
#include "profile_base.h"
#include "singleton.h"

class cGameObject;
class cMemoryStream;
class cStream;

class cProfileManager : public Singletone<cProfileManager>, public ProfileManagerBase {
public:
    typedef cProfileBase* (*tProfileCreator)();
    // Name -> saved flag (a file was written for the profile), in the order
    // of the names' code units.
    typedef std::map<std::wstring, bool> tProfiles;

    static constexpr uint32_t kMagic = 0x4C465250;  // "PRFL"
    static const char* const kIndexName;            // "profiles.data"
    static const char* const kTemporaryName;        // "temp_file"
    static const char* const kLastGoodSuffix;       // ".last"

    cProfileManager();
    ~cProfileManager() override;

    // Keeps the creator, the statistics store (may be null), the game id
    // and the game data version; creates the data holders (installing the
    // built-in empty statistics store when global holders exist and none was
    // given); loads the index; in cheat mode also the shipped save slots.
    void Initialize(tProfileCreator creator, cGameStatistics* statistics, int game_id, int game_data_version);

    // Reads the index (and selects the profile it names as active).
    void Load();
    // Writes the index; false when it could not be written (the old one is
    // kept).  Then tells cloud sync that the game data changed.
    bool Save();

    // The profiles folder ("engine_directory" + "/"), fixed on first use.
    static std::string GetProfilesDir();
    // Forgets the profiles folder, so the next use computes it again.
    static void ResetProfilesDir();
    // The decimal-code file name of a profile name (+ ".profile").
    static std::string GetFileName(const std::wstring& name, bool with_extension);
    // Profiles folder + GetFileName(name, true); the flag is not used.
    static std::string GetFullFileName(const std::wstring& name, bool unused = true);
    // Where the last good copy of a profile file is kept: its path +
    // ".last".
    static std::string GetLastGoodPath(const std::string& profile_path);
    // Puts a file the manager no longer uses aside as "<path>.bad" (".bad2"
    // ... when taken), so a player's save can always be recovered by hand.
    // True when no file is left at `path`.
    static bool MoveAside(const std::string& path);
    // Whether a name can be a profile's: not empty, no character above
    // U+FFFF.
    static bool IsValidProfileName(const std::wstring& name);
    // The profile name a file name (without extension) stands for, the
    // inverse of GetFileName for names of printable characters; false for a
    // file name GetFileName makes of no valid name.
    static bool GetNameOfFile(const std::string& file_name, std::wstring& name);

    // The list entry whose name equals `name` ignoring case (the first in
    // list order), or the list's end.
    tProfiles::iterator GetProfile(const std::wstring& name);
    tProfiles::const_iterator GetProfile(const std::wstring& name) const;
    bool IsProfileExist(const std::wstring& name) const;
    // Replaces `names` by all names in list order; true when there is one.
    bool GetProfileNames(std::vector<std::wstring>& names) const;
    const tProfiles& GetProfiles() const { return m_profiles; }

    cProfileBase* GetActiveProfile() const { return m_active; }
    // The active profile's name, or an empty string.
    const std::wstring& GetActiveName() const;

    // Lists a new, not yet saved profile (the index is not written and the
    // profile is not selected).  False when the name is listed (in any
    // case), is no valid name, or no creator is set.
    bool CreateNew(const std::wstring& name);
    // Makes a new object of the listed profile active (loading its file when
    // it was saved); with `save` the old active profile and the index are
    // written.  False when the name is not listed.
    bool Select(const std::wstring& name, bool save);
    // Replaces the active profile (the manager owns `profile`; null leaves
    // none): the old one is unselected (saved with `save`) and deleted, the
    // new one selected (loaded with `load`); with `save` the index is
    // written.  Nothing when `profile` is already active.
    void SetActive(cProfileBase* profile, bool save, bool load);
    // Renames a profile and its file.  False when the old name is not
    // listed, the new one is (in any case) or is no valid name, or the file
    // or the index could not be renamed or written (nothing changes then).
    bool Rename(const std::wstring& old_name, const std::wstring& new_name);
    // Unlists a profile and erases its file.  False when it is not listed,
    // or its file could not be erased.
    bool Delete(const std::wstring& name);
    // When the index was damaged or the active profile is not valid: tells
    // the player, puts the damaged file aside and replaces the profile by a
    // fresh one of the same name; answers false.  Otherwise true.
    bool ValidateCurrentProfile();
    // Moves aside every "*.profile" file that no listed name owns (not run
    // for the rest of the run once an index was damaged or refused).
    void CleanupProfilesFromDisc();
    // Moves the index and every profile file aside; the list in memory and
    // the active profile stay.
    void EraseAllProfilesFromDisc();

    // When the name is the active profile's (exactly), its OnShowProfile.
    void ProfileShow(const std::wstring& name, cGameObject* slot);

    // Whether the last index read was in the old unsigned form (profile
    // files are then accepted in their old form too).
    bool IsTryToLoadOldProfiles() const { return m_oldProfiles; }
    // Whether the last index read was damaged (not yet saved over).
    bool IsDamaged() const { return m_damaged; }
    int GetGameId() const { return m_gameId; }
    cGameStatistics* GetStatistics() const { return m_statistics; }

    // Shipped save slots.
    bool LoadSaveSlots();
    bool GetSaveSlotsNames(std::vector<std::wstring>& names) const;
    bool LoadFromSaveSlot(const std::wstring& name);
    // Shipped slots are never changed: both answer false.
    bool DeleteSaveSlot(const std::wstring& name);
    bool RenameSaveSlot(const std::wstring& old_name, const std::wstring& new_name);

private:
    cProfileBase* MakeProfile(const std::wstring& name) const;
    bool ReadIndex(cStream& stream, bool old_form);
    void ReadEntries(cStream& stream, bool old_form, bool saved_flags);
    bool Unlist(const std::wstring& listed, bool erase_file);
    void MarkIndexUntrusted();
    bool RebuildIndex();

    cProfileBase* m_active = nullptr;
    bool m_damaged = false;
    bool m_oldProfiles = false;
    bool m_oldFormStatistics = true;
    bool m_caseInsensitive = true;
    tProfileCreator m_creator = nullptr;
    tProfiles m_profiles;
    std::vector<std::wstring> m_saveSlots;
    bool m_saveSlotsLoaded = false;
    cGameStatistics* m_statistics = nullptr;
    uint32_t m_profileDataVersion = kProfileDataVersion;
    int m_gameId = 0;
    // Set once an index was damaged or refused: no file is dropped for not
    // being listed for the rest of the run.
    bool m_indexUntrusted = false;
    std::unique_ptr<EmptyStatistics> m_emptyStatistics;
};

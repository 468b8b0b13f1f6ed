#pragma once
// cProfileBase: one player profile.  It is a data store (DataStoreBase)
// named after the player, that adds the framework's own per-profile
// settings (cursor modes, sound and music volume, window mode, low quality)
// and the hooks a game overrides.  The game derives its saved state from it
// and hands the profile manager a creator function that builds one; the
// manager creates, loads, selects and deletes the objects.
//
//     class Profile : public cProfileBase {
//     public:
//         using cProfileBase::Load;                        // Load() and Save()
//         using cProfileBase::Save;                        // stay in reach
//         void Save(cStream* stream) override;             // the game's record
//         void Load(cStream* stream, int version) override;
//         int GetCompareProfilesValue() const override { return m_medals; }
//         void OnSelect() override;
//     };
//     cProfileBase* ProfileCreator() { return new Profile; }
//
// The profile file is the envelope (StreamSigner) around the store record
// (DataStoreBase::DoSave): u32 store version, u32 game data version, the
// 13-byte settings block below, the per-profile holder blocks, then the
// game's record.
//
//     f32 sound volume   f32 music volume
//     u8 system cursor   u8 hardware cursor   u8 window mode   u8 low quality
//     u8 reserved (0)
// Older records hold fewer settings: before store version 101 only the two
// volumes and the system cursor, before 106 no low quality and no reserved
// byte.
//
// Game thread only.
#include <string>

#include "data_store.h"

class cGameObject;
class cProfileManager;

class cProfileBase : protected DataStoreBase {
public:
    cProfileBase();
    ~cProfileBase() override;

    // The active profile of the profile manager, or null.
    static cProfileBase* GetActive();

    using DataStoreBase::name;
    // False after a load that failed (missing or damaged file).
    bool IsValid() const { return m_valid; }

    // Makes the profile current: with `load` it first reads its file; then,
    // only while it is valid, writes its settings into the engine settings
    // ("system_cursor", "hardware_cursor", "low_quality", "sound_volume",
    // "music_volume") and calls OnSelect.
    void Select(bool load);
    // Leaves the profile: with `save` it first writes its file; then
    // OnUnselect.
    void UnSelect(bool save);

    // The settings the profile carries.
    bool GetSystemCursor() const { return m_systemCursor; }
    bool GetHardwareCursor() const { return m_hardwareCursor; }
    float GetSoundVolume() const { return m_soundVolume; }
    float GetMusicVolume() const { return m_musicVolume; }
    bool GetWindowMode() const { return m_windowMode; }
    bool GetLowQuality() const { return m_lowQuality; }

    // Writes the profile file at `path` (through a temporary file that
    // replaces the old one only when complete); false, with the old file
    // kept, when any step fails.  The file replaced is first kept as the
    // last good copy (cProfileManager::GetLastGoodPath) when it is whole,
    // record included; a damaged one, or one whose record was refused at the
    // load, is moved aside and leaves the copy as it was.
    bool SaveToFile(const std::string& path);
    // Reads the profile file at `path`, or its last good copy when the file
    // is missing, fails its check or holds a record the game refuses
    // (logged); answers whether the profile is valid afterwards.
    bool LoadFromFile(const std::string& path);

    // --- Virtual slots after those of the data store ------------------------
    // The store's own data (the game's record) comes through the data store's
    // Save(cStream*) and Load(cStream*, int).
    // The framework settings block.
    void InternalSave(cStream* stream) override;
    void InternalLoad(cStream* stream, int store_version) override;
    // A number that grows with the player's progress; cloud sync compares a
    // local and a cloud copy of the profile file by it.  0 in the base.
    virtual int GetCompareProfilesValue() const;
    // Reads the profile's file (cProfileManager::GetFullFileName); answers
    // whether the profile is valid.
    virtual bool Load();
    // Writes the profile's file; false when it could not be written.
    virtual bool Save();
    // Selection hooks (empty in the base).
    virtual void OnSelect();
    virtual void OnUnselect();
    virtual void OnShowProfile(cGameObject* slot);

protected:
    using DataStoreBase::Load;
    using DataStoreBase::Save;
    // For the game's Load(cStream*, int): the record in the file could not
    // be read (it is damaged), so the profile counts as not valid after the
    // load, as for a damaged file; the manager then keeps the file aside and
    // the game never saves over it.
    void RejectLoadedRecord() { m_valid = false; }

private:
    friend class cProfileManager;

    // Copies the file at `path`, when it is whole, to its last good copy;
    // a file that is damaged, or whose record this profile refused when it
    // loaded, is moved aside instead and the copy stays as it was.
    void KeepLastGood(const std::string& path);
    // Reads one file (signed, or in the old form while the index is old);
    // answers whether the profile is valid afterwards.
    bool LoadRecord(const std::string& path);

    bool m_systemCursor = false;
    bool m_hardwareCursor = false;
    float m_soundVolume = 0.7f;
    float m_musicVolume = 0.7f;
    bool m_windowMode = false;
    bool m_valid = true;
    bool m_lowQuality = false;
    // The profile file did not load whole at the last load (its envelope
    // or the game's record was refused); cleared once it is moved aside.
    bool m_fileRefused = false;
};

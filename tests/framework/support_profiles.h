#pragma once
// Helpers of the profile and cloud tests: a game profile with a small
// record, a statistics store that notes its saves and loads, byte builders
// for the file layouts, and a fixture that points the profiles folder at a
// scratch folder and restarts the profile manager as a new run would.
#include <cstdint>
#include <string>
#include <vector>

#include "profile_manager.h"
#include "scratch_dir.h"
#include "support_forms.h"

// The game's record: u32 length and bytes of a progress text, i32 medals.
// A record cut before its medals is refused (RejectLoadedRecord).
class TestProfile : public cProfileBase {
public:
    using cProfileBase::Load;
    using cProfileBase::Save;
    void Save(cStream* stream) override;
    void Load(cStream* stream, int game_data_version) override;
    int GetCompareProfilesValue() const override { return medals; }
    void OnSelect() override;
    void OnUnselect() override;
    void OnShowProfile(cGameObject* slot) override;

    std::string progress;
    int32_t medals = 0;
    int loadedVersion = -100;  // the game data version handed to Load
};
cProfileBase* TestProfileCreator();
// The active profile as a TestProfile (null when none).
TestProfile* ActiveTestProfile();

// Notes "stats:save", "stats:load" and the profile events in the journal;
// its record is one u32.
class TestStatistics : public cGameStatistics {
public:
    void Save(cStream* stream) override;
    void Load(cStream* stream, int game_data_version) override;
    void NewProfile(const std::wstring& name) override;
    void RenameProfile(const std::wstring& old_name, const std::wstring& new_name) override;
    void DeleteProfile(const std::wstring& name) override;
    uint32_t value = 0;
};

// Whether the journal lines hold this one.
bool Contains(const std::vector<std::string>& lines, const std::string& line);

// The form the OK-box hooks stand for (null: no shared boxes).
void SetTestOkBox(cGameForm* box);

// Little-endian byte builders.
std::string U8(unsigned value);
std::string U32(uint32_t value);
std::string F32(float value);
// u32 unit count, then one u16 per character.
std::string Units(const std::wstring& name);
std::string Envelope(const std::string& payload);
std::string Narrow(const std::wstring& text);

class ProfileTest : public FormTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Deletes every singleton and starts again as a new run: the scene, the
    // settings with the profiles folder, the hooks, the cloud controller
    // (when cloudFolder is set), then the manager's Initialize with the test
    // creator and a statistics store; then AfterRestart.
    void Restart(bool with_statistics = true);
    virtual void AfterRestart() { }
    cProfileManager* Manager() { return Singletone<cProfileManager>::instance(); }
    TestStatistics* Stats() { return m_stats.get(); }
    // Creates, selects and saves a profile with a record.
    void MakeSavedProfile(const std::wstring& name, const std::string& progress, int medals);

    // The files of the profiles folder (names, sorted), and their bytes.
    std::vector<std::string> Files() const;
    std::string Bytes(const std::string& name) const;
    std::string FileOf(const std::wstring& name) const { return cProfileManager::GetFileName(name, true); }
    void Write(const std::string& name, const std::string& bytes) const { dir.Write(name, bytes); }
    // Removes everything in the profiles folder.
    void ClearFolder() const;
    // Whether some file of the folder ("<name>" or "<name>.bad...") holds
    // exactly these bytes.
    bool Kept(const std::string& bytes) const;

    ScratchDir dir{"profiles_test"};
    bool cheats = false;
    std::string folder;       // the profiles folder, without the trailing "/"
    std::string cloudFolder;  // the folder standing for the cloud ("" none)

private:
    std::unique_ptr<TestStatistics> m_stats;
};

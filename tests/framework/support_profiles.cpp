/*
 * Runs the profile manager against a scratch folder with a small known record, and builds byte
 * strings by hand for the file layouts. The hooks, the profile and the statistics report to the
 * shared journal, while ProfileTest looks at the folder itself. SetUp goes through Restart, which
 * a test may call again to see what an earlier run left on disk: the files stay, the singletons
 * and the statistics store are replaced.
 */
#include "support_profiles.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cheat_manager.h"
#include "cloud_api.h"
#include "cloud_controller.h"
#include "converter.h"
#include "game_variables.h"
#include "stream.h"
#include "utils.h"

namespace {

// Not owned: a test sets it through SetTestOkBox, and ProfileTest::TearDown sets it back to null.
cGameForm* g_okBox = nullptr;

// Stands for the shared OK box: notes the texts and runs the box, when one
// is set, as the shared box would (not while it is appearing or working).
void ShowOkBox(const std::wstring& title, const std::wstring& text)
{
    TestJournal().Add("box:" + Narrow(title) + "|" + Narrow(text));
    if (g_okBox != nullptr && g_okBox->GetState() != FORM_STATE_APPEAR && g_okBox->GetState() != FORM_STATE_WORKING)
        g_okBox->Run();
}

cGameForm* GetOkBox() { return g_okBox; }

}  // namespace

void SetTestOkBox(cGameForm* box) { g_okBox = box; }

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---------------------------------------------------------------------------
// TestProfile, TestStatistics
// ---------------------------------------------------------------------------

void TestProfile::Save(cStream* stream)
{
    stream->put(progress);
    stream->put(medals);
}

void TestProfile::Load(cStream* stream, int game_data_version)
{
    // A record that ends before its medals is refused and changes nothing,
    // as the game's record is.
    std::string text;
    // Held in a local until the medals are known to follow. A record of just U32(3) and "abc"
    // leaves 0 bytes, fewer than the 4 of an int32_t, so progress keeps its old value.
    stream->get(text);
    if (stream->remaining() < 4) {
        RejectLoadedRecord();
        return;
    }
    progress = text;
    medals = stream->get<int32_t>();
    loadedVersion = game_data_version;
}

void TestProfile::OnSelect() { TestJournal().Add("select:" + Narrow(name()) + ":" + progress); }

void TestProfile::OnUnselect() { TestJournal().Add("unselect:" + Narrow(name())); }

void TestProfile::OnShowProfile(cGameObject* slot)
{
    TestJournal().Add("show:" + Narrow(name()) + ":" + (slot != nullptr ? slot->GetName() : "-"));
}

cProfileBase* TestProfileCreator() { return new TestProfile; }

// The cast is unchecked; it holds because Restart gives the manager TestProfileCreator to make its
// profiles.
TestProfile* ActiveTestProfile() { return static_cast<TestProfile*>(cProfileBase::GetActive()); }

void TestStatistics::Save(cStream* stream)
{
    TestJournal().Add("stats:save");
    stream->put(value);
}

void TestStatistics::Load(cStream* stream, int)
{
    value = stream->get<uint32_t>();
    TestJournal().Add("stats:load:" + std::to_string(value));
}

void TestStatistics::NewProfile(const std::wstring& name) { TestJournal().Add("stats:new:" + Narrow(name)); }

void TestStatistics::RenameProfile(const std::wstring& old_name, const std::wstring& new_name)
{
    TestJournal().Add("stats:rename:" + Narrow(old_name) + ">" + Narrow(new_name));
}

void TestStatistics::DeleteProfile(const std::wstring& name) { TestJournal().Add("stats:delete:" + Narrow(name)); }

// ---------------------------------------------------------------------------
// Bytes
// ---------------------------------------------------------------------------

std::string U8(unsigned value) { return std::string(1, static_cast<char>(value)); }

// Lowest byte first, so U32(258) is the bytes 02 01 00 00.
std::string U32(uint32_t value)
{
    std::string bytes(4, '\0');
    utils::WriteLE32(reinterpret_cast<unsigned char*>(&bytes[0]), value);
    return bytes;
}

std::string F32(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000, stored as 00 00
    // 80 3F.
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

// Keeps the low 16 bits of each character, low byte first, so names should stay below U+10000.
// L"Al" gives 02 00 00 00 41 00 6C 00.
std::string Units(const std::wstring& name)
{
    std::string bytes = U32(static_cast<uint32_t>(name.size()));
    for (wchar_t c : name) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

// Puts the payload's length and Adler-32 checksum, 4 bytes each, in front of it, so 3 bytes of
// payload make 11. The checksum covers the payload alone.
std::string Envelope(const std::string& payload)
{
    return U32(static_cast<uint32_t>(payload.size())) +
           U32(utils::CalculateAdler32Hash(payload.data(), static_cast<unsigned int>(payload.size()))) + payload;
}

std::string Narrow(const std::wstring& text) { return converter::to_utf8(text); }

// ---------------------------------------------------------------------------
// ProfileTest
// ---------------------------------------------------------------------------

void ProfileTest::SetUp()
{
    FormTest::SetUp();
    // A failed assertion leaves SetUp here, before Restart can use an empty path as the profiles
    // folder, and the test body is not run.
    ASSERT_FALSE(dir.path().empty());
    folder = dir.path();
    Restart();
}

void ProfileTest::TearDown()
{
    // The manager was given a bare pointer to the statistics store, so it is deleted while m_stats
    // still exists.
    SingletoneManager::process().DeleteAll();
    cProfileManager::ResetProfilesDir();
    iCloudController::SetReadFaultHook(nullptr);
    g_okBox = nullptr;
    m_stats.reset();
    FormTest::TearDown();
}

void ProfileTest::Restart(bool with_statistics)
{
    SingletoneManager::process().DeleteAll();
    m_stats.reset(with_statistics ? new TestStatistics : nullptr);
    // DeleteAll destroyed the scene that FormTest::SetUp had fetched, so both pointers are taken
    // anew.
    scene = Singletone<cGameScene>::instance();
    camera = scene->GetCamera();
    Singletone<cCheatManager>::instance()->SetCheats(cheats, false, false);
    sFrameworkHooks& hooks = GetFrameworkHooks();
    hooks.show_ok_box = &ShowOkBox;
    hooks.get_ok_box = &GetOkBox;
    Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", folder);
    cProfileManager::ResetProfilesDir();
    iCloudController::Start(cloudFolder);
    Manager()->SetDefaultWindowMode(true);
    Manager()->Initialize(&TestProfileCreator, m_stats.get(), 5, 0);
    AfterRestart();
}

// The new profile has to be selected before its fields are written, since ActiveTestProfile
// reaches the active one. A failed ASSERT_TRUE returns from this helper alone, and the calling
// test goes on.
void ProfileTest::MakeSavedProfile(const std::wstring& name, const std::string& progress, int medals)
{
    ASSERT_TRUE(Manager()->CreateNew(name));
    ASSERT_TRUE(Manager()->Select(name, true));
    ActiveTestProfile()->progress = progress;
    ActiveTestProfile()->medals = medals;
    ASSERT_TRUE(ActiveTestProfile()->Save());
    ASSERT_TRUE(Manager()->Save());
}

std::vector<std::string> ProfileTest::Files() const
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && cFileSystem::IsFileExists(folder + "/" + name))
                names.push_back(name);
        }
        closedir(listing);
    }
    // readdir promises no order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string ProfileTest::Bytes(const std::string& name) const
{
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void ProfileTest::ClearFolder() const
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

// Matches by content and not by name, so a renamed file still counts. Empty bytes match any empty
// file.
bool ProfileTest::Kept(const std::string& bytes) const
{
    for (const std::string& name : Files())
        if (Bytes(name) == bytes)
            return true;
    return false;
}

// The profile files: the signed envelope, file names, the bytes of the
// index and of a profile file, the settings block of each store version,
// damaged, refused and cut indexes and profile files (no damage may cost
// another profile its save), and saves killed at every step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <functional>
#include <map>

#include "cloud_api.h"
#include "file.h"
#include "game_variables.h"
#include "stream.h"
#include "stream_signer.h"
#include "stream_text.h"
#include "text_manager.h"
#include "support_profiles.h"

namespace {

class ProfileFilesTest : public ProfileTest {
protected:
    // Two saved profiles, "amy" active.
    void MakeTwoProfiles()
    {
        MakeSavedProfile(L"bob", "b-progress", 2);
        MakeSavedProfile(L"amy", "a-progress", 1);
        index = Bytes("profiles.data");
        amy = Bytes(FileOf(L"amy"));
        bob = Bytes(FileOf(L"bob"));
    }
    // Empties the folder and writes these files.
    void ResetFolder(const std::map<std::string, std::string>& files)
    {
        for (const std::string& name : Files())
            std::remove((folder + "/" + name).c_str());
        for (const auto& file : files)
            Write(file.first, file.second);
    }
    // What a player does next, over two runs: the damaged-profile check,
    // "amy" made again when the list lost it, an index write; then a new
    // run that writes the index again (and so tidies the folder).
    void PlayOnForTwoRuns()
    {
        Manager()->ValidateCurrentProfile();
        if (!Manager()->IsProfileExist(L"amy"))
            Manager()->CreateNew(L"amy");
        Manager()->Select(L"amy", true);
        Manager()->Save();
        Restart();
        Manager()->Save();
    }
    // After a start on a damaged "amy": her profile is not valid, and the
    // check tells the player so with the damaged-profile box.
    void ExpectTheDamagedProfileBox()
    {
        cTextManager* texts = Singletone<cTextManager>::instance();
        texts->add_text("default", "default", "profile_damaged_title", L"Oops");
        texts->add_text("default", "default", "profile_damaged_text", L"%1 is damaged");
        ASSERT_NE(ActiveTestProfile(), nullptr);
        EXPECT_FALSE(ActiveTestProfile()->IsValid());
        TestJournal().Clear();
        EXPECT_FALSE(Manager()->ValidateCurrentProfile());
        EXPECT_TRUE(Contains(TestJournal().Lines(), "box:Oops|amy is damaged"));
        ASSERT_NE(ActiveTestProfile(), nullptr);
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        Manager()->GetProfileNames(names);
        return names;
    }
    // Gives a file of the folder this time of its last write.
    void SetWrittenAt(const std::string& name, time_t seconds) const
    {
        const utimbuf times{seconds, seconds};
        ASSERT_EQ(utime((folder + "/" + name).c_str(), &times), 0) << name;
    }

    std::string index, amy, bob;
};

// ---------------------------------------------------------------------------
// Envelope and names
// ---------------------------------------------------------------------------

TEST_F(ProfileFilesTest, TheEnvelopeAcceptsOnlyAWholePayloadWithItsChecksum)
{
    const std::string payload = "PRFL and the rest";
    const std::string good = Envelope(payload);
    std::string bad_sum = good;
    bad_sum[4] ^= 1;
    std::string bad_byte = good;
    bad_byte[10] ^= 0x40;
    const struct {
        const char* what;
        std::string file;
        bool accepted;
        std::string copied;
    } cases[] = {
        {"whole", good, true, payload},
        {"empty payload", Envelope(""), true, ""},
        {"trailing bytes are not read", good + "xyz", true, payload},
        {"size larger than the bytes there", U32(1u << 30) + good.substr(4), false, payload},
        {"cut by one byte", good.substr(0, good.size() - 1), false, payload.substr(0, payload.size() - 1)},
        {"checksum changed", bad_sum, false, payload},
        {"payload byte changed", bad_byte, false, bad_byte.substr(8)},
        {"seven bytes", good.substr(0, 7), false, ""},
        {"nothing", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cMemoryStream file = StreamOf(c.file);
        cMemoryStream out = StreamOf("old");
        EXPECT_EQ(StreamSigner::ReadFromFile(file, out), c.accepted);
        EXPECT_EQ(StreamText(out), c.copied);
        EXPECT_EQ(out.tell(), 0u);
    }
    cMemoryStream in = StreamOf(payload);
    cMemoryStream written;
    StreamSigner::WriteToFile(in, written);
    EXPECT_EQ(StreamText(written), good);
}

TEST_F(ProfileFilesTest, FileNamesAreTheNamesUtf8BytesAsSignedDecimals)
{
    const struct {
        std::wstring name;
        std::string file;
    } cases[] = {
        {L"player", "11210897121101114"},
        {L"\u00e9", "-61-87"},
        {L"A b", "653298"},
        {L"\u4e2d", "-28-72-83"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cProfileManager::GetFileName(c.name, false), c.file);
        EXPECT_EQ(cProfileManager::GetFileName(c.name, true), c.file + ".profile");
        EXPECT_EQ(cProfileManager::GetFullFileName(c.name), folder + "/" + c.file + ".profile");
        std::wstring back;
        EXPECT_TRUE(cProfileManager::GetNameOfFile(c.file, back));
        EXPECT_EQ(back, c.name);
    }

    // Back from file names: names whose bytes could be split more than one
    // way (digits, a minus, letters whose codes start alike) ...
    for (const std::wstring& name : {std::wstring(L"d1-2 x100"), std::wstring(L"\u00f4\u00e9-"),
                                     std::wstring(L"\u30d7\u30ec\u30a4\u30e4"), std::wstring(L"~ !\u007f")}) {
        std::wstring back;
        EXPECT_TRUE(cProfileManager::GetNameOfFile(cProfileManager::GetFileName(name, false), back));
        EXPECT_EQ(back, name);
    }
    // ... and file names no name gives: not decimals, control characters,
    // a byte of no UTF-8 text, a character cut short, leading zeros.
    for (const char* file : {"", "abc", "65x", "9", "12", "-1", "-61", "-61-87-", "065", "11210897121101114.bad"}) {
        std::wstring back = L"unchanged";
        EXPECT_FALSE(cProfileManager::GetNameOfFile(file, back)) << file;
        EXPECT_EQ(back, L"unchanged");
    }
}

// ---------------------------------------------------------------------------
// Golden bytes
// ---------------------------------------------------------------------------

TEST_F(ProfileFilesTest, TheIndexHoldsTheListTheActiveNameAndTheGlobalBlocks)
{
    // Only the cloud facade carries a global block in this run.
    for (auto facade : {ProfileManagerBase::FACADE_RATE, ProfileManagerBase::FACADE_REPORTING,
                        ProfileManagerBase::FACADE_GAME_CENTER, ProfileManagerBase::FACADE_REWARD})
        ProfileManagerBase::SetFacadeMaker(facade, nullptr);
    Restart();
    Stats()->value = 7;
    ASSERT_TRUE(Manager()->CreateNew(L"amy"));
    ASSERT_TRUE(Manager()->CreateNew(L"Bob"));
    ASSERT_TRUE(Manager()->Select(L"amy", false));
    ASSERT_TRUE(Manager()->Save());

    const std::string cloud_block = U8(0) + U8(1) + U32(0) + U32(0);
    const std::string statistics = U32(107) + U32(0) + U32(1) + U32(8) + U32(1) +
                                   U32(static_cast<uint32_t>(cloud_block.size())) + cloud_block + U32(7);
    const std::string payload = "PRFL" + U32(107) + U32(5) + U32(0) + U8(1) + statistics + U32(2) + Units(L"Bob") +
                                U8(0) + Units(L"amy") + U8(1) + Units(L"amy");
    EXPECT_EQ(Bytes("profiles.data"), Envelope(payload));

    // Without an active profile the first listed name is written as active;
    // with no profile at all, an empty name.
    Manager()->SetActive(nullptr, false, false);
    ASSERT_TRUE(Manager()->Save());
    EXPECT_EQ(Bytes("profiles.data").substr(Bytes("profiles.data").size() - Units(L"Bob").size()), Units(L"Bob"));
    ASSERT_TRUE(Manager()->Delete(L"amy"));
    ASSERT_TRUE(Manager()->Delete(L"bob"));
    const std::string empty = Bytes("profiles.data");
    EXPECT_EQ(empty.substr(empty.size() - 8), U32(0) + U32(0));

    Restart();
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Manager()->GetActiveProfile(), nullptr);
}

TEST_F(ProfileFilesTest, AProfileFileHoldsTheSettingsNoBlocksAndTheGamesRecord)
{
    // The settings as they stand when the profile is saved (selecting it
    // wrote its own into them).
    ASSERT_TRUE(Manager()->CreateNew(L"amy"));
    ASSERT_TRUE(Manager()->Select(L"amy", true));
    cGameVariables* settings = Singletone<cGameVariables>::instance();
    EXPECT_EQ(settings->GetVariable("music_volume"), "0.700000");
    settings->m_properties.Set("sound_volume", "0.5");
    settings->m_properties.Set("music_volume", "0.25");
    settings->m_properties.Set("system_cursor", "true");
    settings->m_properties.Set("hardware_cursor", "false");
    settings->m_properties.Set("video.window", "1");
    settings->m_properties.Set("low_quality", "false");
    ActiveTestProfile()->progress = "lvl3";
    ActiveTestProfile()->medals = 4;
    ASSERT_TRUE(ActiveTestProfile()->Save());

    const std::string record = U32(107) + U32(0) + F32(0.5f) + F32(0.25f) + U8(1) + U8(0) + U8(1) + U8(0) + U8(0) +
                               U32(0) + U32(4) + "lvl3" + U32(4);
    EXPECT_EQ(FileOf(L"amy"), "97109121.profile");
    EXPECT_EQ(Bytes(FileOf(L"amy")), Envelope(record));
    EXPECT_EQ(iCloudAPI::Existing()->GetCompareValueForProfile("97109121"), 4);
}

TEST_F(ProfileFilesTest, EachStoreVersionReadsItsOwnSettingsAndTheRecordAfterThem)
{
    // Defaults of a fresh profile: volumes 0.7, cursors off, window mode on
    // (the default set before Initialize), low quality off.
    const struct {
        uint32_t version;
        bool hardware, window, low;
    } cases[] = {
        {100, false, true, false}, {101, true, false, false}, {102, true, false, false},
        {105, true, false, false}, {106, true, false, true},  {107, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string record = U32(c.version) + U32(3) + F32(0.5f) + F32(0.25f) + U8(1);
        if (c.version >= 101)
            record += U8(1) + U8(0);
        if (c.version >= 106)
            record += U8(1) + U8(0);
        if (c.version >= 102)
            record += U32(0);
        record += U32(2) + "ok" + U32(9);
        Write("p.profile", Envelope(record));

        TestProfile profile;
        ASSERT_TRUE(profile.LoadFromFile(folder + "/p.profile"));
        EXPECT_FLOAT_EQ(profile.GetSoundVolume(), 0.5f);
        EXPECT_FLOAT_EQ(profile.GetMusicVolume(), 0.25f);
        EXPECT_TRUE(profile.GetSystemCursor());
        EXPECT_EQ(profile.GetHardwareCursor(), c.hardware);
        EXPECT_EQ(profile.GetWindowMode(), c.window);
        EXPECT_EQ(profile.GetLowQuality(), c.low);
        EXPECT_EQ(profile.progress, "ok");
        EXPECT_EQ(profile.medals, 9);
        EXPECT_EQ(profile.loadedVersion, 3);
        EXPECT_EQ(iCloudAPI::Existing()->GetCompareValueForProfile("p"), 9);
    }
    // Selecting a valid profile writes its settings into the engine's.
    TestProfile profile;
    ASSERT_TRUE(profile.LoadFromFile(folder + "/p.profile"));
    profile.Select(false);
    EXPECT_EQ(Singletone<cGameVariables>::instance()->GetVariable("sound_volume"), "0.500000");
    EXPECT_EQ(Singletone<cGameVariables>::instance()->GetVariable("low_quality"), "true");
}

TEST_F(ProfileFilesTest, OldUnsignedIndexAndProfilesAreReadAndConverted)
{
    // The old form: no envelope, no version words, raw statistics, names
    // without flags; each listed profile is loaded from its raw record.
    Write(FileOf(L"amy"), U32(3) + "old" + U32(6));
    Write("profiles.data", "PRFL" + U32(5) + U32(41) + U32(2) + Units(L"amy") + Units(L"zed") + Units(L"amy"));
    TestJournal().Clear();
    Restart();
    EXPECT_TRUE(Manager()->IsTryToLoadOldProfiles());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"amy", L"zed"}));
    EXPECT_EQ(Stats()->value, 41u);
    ASSERT_NE(ActiveTestProfile(), nullptr);
    EXPECT_EQ(ActiveTestProfile()->name(), L"amy");
    EXPECT_EQ(ActiveTestProfile()->progress, "old");
    EXPECT_EQ(ActiveTestProfile()->medals, 6);

    // Written back in the signed form; the old file is no damage to keep.
    ASSERT_TRUE(ActiveTestProfile()->Save());
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + FileOf(L"amy") + ".bad"));
    ASSERT_TRUE(Manager()->Save());
    Restart();
    EXPECT_FALSE(Manager()->IsTryToLoadOldProfiles());
    EXPECT_EQ(ActiveTestProfile()->progress, "old");
    EXPECT_EQ(Stats()->value, 41u);
}

// ---------------------------------------------------------------------------
// Damage
// ---------------------------------------------------------------------------

TEST_F(ProfileFilesTest, NoDamageToTheIndexCostsAProfileItsSave)
{
    MakeTwoProfiles();
    const std::string payload = index.substr(8);
    // Hand-made indexes of older versions: no statistics, no saved flags
    // below 107 (a profile then counts as saved when its file exists).
    auto versioned = [](uint32_t version) {
        std::string p = "PRFL" + U32(version) + U32(5) + U32(0) + U8(0) + U32(2) + Units(L"amy");
        if (version >= 107)
            p += U8(1);
        p += Units(L"bob");
        if (version >= 107)
            p += U8(0);
        return Envelope(p + Units(L"amy"));
    };
    auto resigned = [&](std::function<void(std::string&)> change) {
        std::string p = payload;
        change(p);
        return Envelope(p);
    };
    enum Outcome { LOADED, DAMAGED, REFUSED };
    std::string size_plus = index;
    size_plus[0] += 1;
    std::string checksum = index;
    checksum[5] ^= 0x10;
    std::string name_byte = index;
    name_byte[index.size() - 3] ^= 0x01;
    const struct {
        const char* what;
        std::string file;
        Outcome outcome;
    } cases[] = {
        {"intact", index, LOADED},
        {"size one more", size_plus, DAMAGED},
        {"checksum", checksum, DAMAGED},
        {"a name byte", name_byte, DAMAGED},
        {"magic", resigned([](std::string& p) { p[0] = 'X'; }), DAMAGED},
        {"another game", resigned([](std::string& p) { p.replace(8, 4, U32(6)); }), REFUSED},
        {"version 99", resigned([](std::string& p) { p.replace(4, 4, U32(99)); }), REFUSED},
        {"version 100", versioned(100), LOADED},
        {"version 101", versioned(101), LOADED},
        {"version 106", versioned(106), LOADED},
        {"version 107", versioned(107), LOADED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFolder({{"profiles.data", c.file}, {FileOf(L"amy"), amy}, {FileOf(L"bob"), bob}});
        SetWrittenAt(FileOf(L"bob"), 1000);  // "amy" was saved last
        Restart();
        switch (c.outcome) {
        case DAMAGED:
            // The list comes back from the profile files, whole.
            EXPECT_FALSE(Manager()->IsDamaged());
            EXPECT_EQ(Bytes("profiles.data.bad"), c.file) << "a copy of the damaged index";
            EXPECT_EQ(Bytes(FileOf(L"amy")), amy);
            EXPECT_EQ(Bytes(FileOf(L"bob")), bob);
            [[fallthrough]];
        case LOADED:
            EXPECT_EQ(Names(), (std::vector<std::wstring>{L"amy", L"bob"}));
            ASSERT_NE(ActiveTestProfile(), nullptr);
            EXPECT_EQ(ActiveTestProfile()->progress, "a-progress");
            ASSERT_TRUE(Manager()->Select(L"bob", false));
            EXPECT_EQ(ActiveTestProfile()->progress, "b-progress") << "saved by its flag or its file";
            break;
        case REFUSED:
            EXPECT_TRUE(Names().empty());
            EXPECT_EQ(Files(), (std::vector<std::string>{FileOf(L"amy") + ".bad", FileOf(L"bob") + ".bad",
                                                         "profiles.data.bad"}));
            break;
        }
        PlayOnForTwoRuns();
        EXPECT_TRUE(Kept(amy));
        EXPECT_TRUE(Kept(bob));
    }
}

TEST_F(ProfileFilesTest, AMissingOrDamagedIndexIsRebuiltFromTheProfilesThatLoad)
{
    MakeTwoProfiles();
    MakeSavedProfile(L"Zo\u00eb \u540d", "z-progress", 3);
    const std::string zoe = Bytes(FileOf(L"Zo\u00eb \u540d"));
    const std::string cut = amy.substr(0, amy.size() - 1);
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::wstring> names;  // listed after the start
        std::wstring active;              // "" none (the game then makes one)
        bool damaged;                     // the player is told
    } cases[] = {
        {"no index", {{FileOf(L"amy"), amy}, {FileOf(L"bob"), bob}}, {L"amy", L"bob"}, L"bob", false},
        {"damaged index", {{"profiles.data", "garbage"}, {FileOf(L"amy"), amy}, {FileOf(L"bob"), bob}},
         {L"amy", L"bob"}, L"bob", false},
        {"cut index and a damaged profile",
         {{"profiles.data", index.substr(0, 20)}, {FileOf(L"amy"), cut}, {FileOf(L"bob"), bob}}, {L"bob"}, L"bob",
         false},
        {"a name beyond ASCII", {{FileOf(L"Zo\u00eb \u540d"), zoe}}, {L"Zo\u00eb \u540d"}, L"Zo\u00eb \u540d", false},
        {"a file named for no profile", {{"abc.profile", bob}, {FileOf(L"bob"), bob}}, {L"bob"}, L"bob", false},
        {"nothing loads", {{"profiles.data", "garbage"}, {FileOf(L"amy"), cut}}, {}, L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFolder(c.files);
        for (const auto& file : c.files)
            SetWrittenAt(file.first, file.first == FileOf(L"bob") ? 2000 : 1000);  // "bob" saved last
        Restart();
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Manager()->GetActiveName(), c.active);
        EXPECT_EQ(Manager()->IsDamaged(), c.damaged);
        if (c.active == L"bob") {
            EXPECT_EQ(ActiveTestProfile()->progress, "b-progress");
            EXPECT_EQ(ActiveTestProfile()->medals, 2);
        }
        // Nothing was moved aside or changed; a file that does not load
        // stays for the player to recover.
        for (const auto& file : c.files)
            if (file.first != "profiles.data") {
                EXPECT_EQ(Bytes(file.first), file.second) << file.first;
            }
        // The rebuilt list was written: the next run reads it as it is.
        if (!c.names.empty()) {
            Restart();
            EXPECT_EQ(Names(), c.names);
            EXPECT_EQ(Manager()->GetActiveName(), c.active);
            EXPECT_FALSE(Manager()->IsDamaged());
        }
    }
}

TEST_F(ProfileFilesTest, AnIndexCutAtAnyLengthCostsNoProfileItsSave)
{
    MakeTwoProfiles();
    const std::string payload = index.substr(8);
    for (size_t length = 0; length < index.size(); ++length) {
        SCOPED_TRACE(length);
        // Cut as a file, and cut inside a valid envelope (so the readers
        // behind the envelope meet the short record).
        for (const std::string& cut : {index.substr(0, length), Envelope(payload.substr(0, length))}) {
            ResetFolder({{"profiles.data", cut}, {FileOf(L"amy"), amy}, {FileOf(L"bob"), bob}});
            Restart();
            PlayOnForTwoRuns();
            ASSERT_TRUE(Kept(amy));
            ASSERT_TRUE(Kept(bob));
        }
    }
}

TEST_F(ProfileFilesTest, ADamagedProfileIsReplacedAndItsFileKeptAside)
{
    MakeTwoProfiles();
    std::string flipped = amy;
    flipped[amy.size() - 2] ^= 0x20;
    std::vector<std::string> damaged{flipped};
    for (size_t length = 0; length < amy.size(); ++length)
        damaged.push_back(amy.substr(0, length));
    for (const std::string& file : damaged) {
        SCOPED_TRACE(file.size());
        ResetFolder({{"profiles.data", index}, {FileOf(L"amy"), file}, {FileOf(L"bob"), bob}});
        Restart();
        ASSERT_NO_FATAL_FAILURE(ExpectTheDamagedProfileBox());
        EXPECT_TRUE(ActiveTestProfile()->IsValid()) << "a fresh profile of the same name";
        EXPECT_EQ(ActiveTestProfile()->progress, "");
        EXPECT_EQ(Bytes(FileOf(L"amy") + ".bad"), file);
        EXPECT_EQ(Bytes(FileOf(L"bob")), bob);
        EXPECT_TRUE(Manager()->ValidateCurrentProfile());
    }
}

// A save keeps the file it replaces as the profile's last good copy, and a
// profile file that is damaged or gone loads from that copy: the player
// loses at most the last save, and hears of nothing.
TEST_F(ProfileFilesTest, ADamagedOrMissingProfileLoadsItsLastGoodCopy)
{
    MakeTwoProfiles();
    ActiveTestProfile()->progress = "a-further";
    ASSERT_TRUE(ActiveTestProfile()->Save());
    const std::string last = FileOf(L"amy") + ".last";
    ASSERT_EQ(Bytes(last), amy);
    const std::string further = Bytes(FileOf(L"amy"));
    std::string garbled = further;
    for (size_t i = 0; i < 8; ++i)
        garbled[further.size() / 2 + i] ^= 0x5A;
    const struct {
        const char* what;
        bool present;
        std::string bytes;
    } cases[] = {
        {"eight garbled bytes", true, garbled},
        {"cut short", true, further.substr(0, further.size() - 3)},
        {"empty", true, ""},
        {"missing", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> files{{"profiles.data", index}, {last, amy}, {FileOf(L"bob"), bob}};
        if (c.present)
            files[FileOf(L"amy")] = c.bytes;
        ResetFolder(files);
        Restart();
        ASSERT_NE(ActiveTestProfile(), nullptr);
        EXPECT_TRUE(ActiveTestProfile()->IsValid());
        EXPECT_EQ(ActiveTestProfile()->progress, "a-progress");
        TestJournal().Clear();
        EXPECT_TRUE(Manager()->ValidateCurrentProfile());
        // The next save writes the file whole again and keeps the damaged
        // one aside; the copy stays the last good one.
        ActiveTestProfile()->progress = "a-again";
        ASSERT_TRUE(ActiveTestProfile()->Save());
        EXPECT_EQ(Bytes(last), amy);
        if (c.present) {
            EXPECT_EQ(Bytes(FileOf(L"amy") + ".bad"), c.bytes);
        }
        const std::string again = Bytes(FileOf(L"amy"));
        Restart();
        EXPECT_EQ(ActiveTestProfile()->progress, "a-again");
        ASSERT_TRUE(ActiveTestProfile()->Save());
        EXPECT_EQ(Bytes(last), again) << "a whole file replaced is the new last good copy";
        EXPECT_EQ(Bytes(FileOf(L"bob")), bob);
    }

    // Neither loads: the player is told and starts afresh, and both files
    // are kept aside.
    ResetFolder({{"profiles.data", index}, {FileOf(L"amy"), garbled}, {last, amy.substr(0, 10)}, {FileOf(L"bob"), bob}});
    Restart();
    ASSERT_NO_FATAL_FAILURE(ExpectTheDamagedProfileBox());
    EXPECT_EQ(ActiveTestProfile()->progress, "");
    EXPECT_EQ(Bytes(FileOf(L"amy") + ".bad"), garbled);
    EXPECT_EQ(Bytes(last + ".bad"), amy.substr(0, 10));
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + last));
}

// The copy is its profile's: renamed and erased with it, and put aside when
// nobody listed owns it.
TEST_F(ProfileFilesTest, TheLastGoodCopyGoesWithItsProfile)
{
    MakeTwoProfiles();
    ASSERT_TRUE(ActiveTestProfile()->Save());
    ASSERT_TRUE(Manager()->Rename(L"amy", L"cat"));
    EXPECT_EQ(Bytes(FileOf(L"cat") + ".last"), amy);
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + FileOf(L"amy") + ".last"));

    ASSERT_TRUE(Manager()->Delete(L"cat"));
    const std::string cat = cProfileManager::GetFileName(L"cat", false);
    for (const std::string& file : Files())
        EXPECT_NE(file.rfind(cat, 0), 0u) << "a deleted player leaves " << file;

    Write(FileOf(L"dan") + ".last", "someone's old copy");
    Write(FileOf(L"eve") + ".last", "unlisted copy");
    ASSERT_TRUE(Manager()->CreateNew(L"dan"));
    EXPECT_EQ(Bytes(FileOf(L"dan") + ".last.bad"), "someone's old copy");
    ASSERT_TRUE(Manager()->Save());
    EXPECT_EQ(Bytes(FileOf(L"eve") + ".last.bad"), "unlisted copy");

    ASSERT_TRUE(Manager()->Select(L"bob", true));
    ASSERT_TRUE(Manager()->Select(L"dan", true));
    ASSERT_TRUE(cFileSystem::IsFileExists(folder + "/" + FileOf(L"bob") + ".last"));
    Manager()->EraseAllProfilesFromDisc();
    for (const std::string& file : Files()) {
        const cFileName name(file);
        EXPECT_TRUE(name.m_ext != "last" && name.m_ext != "profile") << file << " is left in place";
    }
}

// ---------------------------------------------------------------------------
// Saves killed at every step
// ---------------------------------------------------------------------------

enSaveStep g_killStep;
std::string g_killPath;

bool KillAtStep(enSaveStep step, const std::string& path)
{
    if (step == g_killStep && path == g_killPath)
        _exit(0);
    return true;
}

// Runs the save in a child that dies at the step; answers whether the child
// died there.
bool SaveKilledAt(enSaveStep step, const std::string& path, const std::function<void()>& save)
{
    g_killStep = step;
    g_killPath = path;
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        SetSaveStepHook(&KillAtStep);
        save();
        _exit(3);  // the step never came
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ProfileFilesTest, ASaveKilledAtAnyStepLeavesTheOldOrTheNewFileWhole)
{
    MakeTwoProfiles();
    const enSaveStep steps[] = {SAVE_STEP_CREATE, SAVE_STEP_WRITE, SAVE_STEP_FLUSH, SAVE_STEP_RENAME, SAVE_STEP_DONE};
    for (enSaveStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        const bool renamed = step == SAVE_STEP_DONE;

        // The index, with a profile more.
        ResetFolder({{"profiles.data", index}, {FileOf(L"amy"), amy}, {FileOf(L"bob"), bob}});
        Restart();
        ASSERT_TRUE(SaveKilledAt(step, folder + "/profiles.data", [&] {
            Manager()->CreateNew(L"cat");
            Manager()->Save();
        }));
        if (!renamed) {
            EXPECT_EQ(Bytes("profiles.data"), index);
        }
        Restart();
        EXPECT_EQ(Manager()->IsProfileExist(L"cat"), renamed);
        EXPECT_FALSE(Manager()->IsDamaged());
        EXPECT_EQ(ActiveTestProfile()->progress, "a-progress");

        // A profile file with new progress.
        ASSERT_TRUE(SaveKilledAt(step, folder + "/" + FileOf(L"amy"), [&] {
            ActiveTestProfile()->progress = "a-further";
            ActiveTestProfile()->Save();
        }));
        if (!renamed) {
            EXPECT_EQ(Bytes(FileOf(L"amy")), amy);
        }
        Restart();
        ASSERT_NE(ActiveTestProfile(), nullptr);
        EXPECT_TRUE(ActiveTestProfile()->IsValid());
        EXPECT_EQ(ActiveTestProfile()->progress, renamed ? "a-further" : "a-progress");
        EXPECT_EQ(Bytes(FileOf(L"bob")), bob);

        // Its last good copy, written before the file is replaced.
        ASSERT_TRUE(SaveKilledAt(step, folder + "/" + FileOf(L"amy") + ".last", [&] {
            ActiveTestProfile()->progress = "a-copied";
            ActiveTestProfile()->Save();
        }));
        Restart();
        ASSERT_NE(ActiveTestProfile(), nullptr);
        EXPECT_TRUE(ActiveTestProfile()->IsValid());
        EXPECT_EQ(ActiveTestProfile()->progress, renamed ? "a-further" : "a-progress");
    }
}

// A record the game refuses inside a sound envelope is damage too: the
// profile loads from its last good copy, and the next save puts the refused
// file aside instead of making it the copy, so losing the profile file in
// or after that save still leaves the good copy to load.
TEST_F(ProfileFilesTest, AFileWhoseRecordIsRefusedNeverBecomesTheLastGoodCopy)
{
    MakeTwoProfiles();
    ActiveTestProfile()->progress = "a-further";
    ASSERT_TRUE(ActiveTestProfile()->Save());
    const std::string file = FileOf(L"amy");
    const std::string last = file + ".last";
    ASSERT_EQ(Bytes(last), amy);
    const std::string record = Bytes(file).substr(8);  // the envelope's payload
    const std::string progressAt = U32(9) + "a-further";
    ASSERT_NE(record.find(progressAt), std::string::npos);
    std::string overlong = record;
    overlong.replace(record.find(progressAt), 4, U32(200));
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"cut before its medals", Envelope(record.substr(0, record.size() - 4))},
        {"cut inside its progress", Envelope(record.substr(0, record.size() - 8))},
        {"a progress longer than the record", Envelope(overlong)},
    };
    // How the next save's profile file is lost.
    enum Loss { KILLED_AT_ITS_RENAME, GONE_AFTER, CUT_AFTER };
    const struct {
        const char* what;
        Loss loss;
    } losses[] = {{"killed at its rename", KILLED_AT_ITS_RENAME}, {"gone after it", GONE_AFTER}, {"cut after it", CUT_AFTER}};
    for (const auto& r : refused) {
        for (const auto& l : losses) {
            SCOPED_TRACE(std::string(r.what) + ", the next save " + l.what);
            ResetFolder({{"profiles.data", index}, {file, r.bytes}, {last, amy}, {FileOf(L"bob"), bob}});
            Restart();
            ASSERT_NE(ActiveTestProfile(), nullptr);
            ASSERT_TRUE(ActiveTestProfile()->IsValid());
            EXPECT_EQ(ActiveTestProfile()->progress, "a-progress") << "loaded from the last good copy";

            const auto save = [&] {
                ActiveTestProfile()->progress = "a-next";
                ActiveTestProfile()->Save();
            };
            if (l.loss == KILLED_AT_ITS_RENAME) {
                ASSERT_TRUE(SaveKilledAt(SAVE_STEP_RENAME, folder + "/" + file, save));
            } else {
                save();
                const std::string saved = Bytes(file);
                std::remove((folder + "/" + file).c_str());
                if (l.loss == CUT_AFTER)
                    Write(file, saved.substr(0, saved.size() / 2));
            }
            EXPECT_EQ(Bytes(last), amy);
            EXPECT_EQ(Bytes(file + ".bad"), r.bytes) << "the refused file is kept aside";

            Restart();
            ASSERT_NE(ActiveTestProfile(), nullptr);
            EXPECT_TRUE(ActiveTestProfile()->IsValid());
            EXPECT_EQ(ActiveTestProfile()->progress, "a-progress");
            EXPECT_TRUE(Manager()->ValidateCurrentProfile()) << "nothing to tell the player";
        }
    }
}

bool RefuseRename(enSaveStep step, const std::string&) { return step != SAVE_STEP_RENAME; }

TEST_F(ProfileFilesTest, AWriteThatFailsIsReportedAndKeepsTheOldFile)
{
    MakeTwoProfiles();
    ActiveTestProfile()->progress = "lost?";
    Manager()->CreateNew(L"cat");
    const tSaveStepHook before = SetSaveStepHook(&RefuseRename);
    EXPECT_FALSE(ActiveTestProfile()->Save());
    EXPECT_FALSE(Manager()->Save());
    EXPECT_FALSE(Manager()->Rename(L"bob", L"rob")) << "the index could not follow: nothing changes";
    SetSaveStepHook(before);
    EXPECT_EQ(Bytes(FileOf(L"amy")), amy);
    EXPECT_EQ(Bytes("profiles.data"), index);
    EXPECT_EQ(Bytes(FileOf(L"bob")), bob);
    EXPECT_TRUE(Manager()->IsProfileExist(L"bob"));
    EXPECT_FALSE(Manager()->IsProfileExist(L"rob"));
    const std::vector<std::string> files = Files();
    EXPECT_EQ(std::count(files.begin(), files.end(), std::string("temp_file")), 0);
}

}  // namespace

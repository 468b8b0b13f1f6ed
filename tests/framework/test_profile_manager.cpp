// The profile list: creating, selecting, renaming and deleting profiles
// (names in any case, names the index cannot hold), what selection saves
// and reports, a new run finding what the last one saved, and the shipped
// save slots of cheat mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "file.h"
#include "game_variables.h"
#include "resource_manager.h"
#include "stream.h"
#include "support_profiles.h"

namespace {

// Exercises the profile manager on real files and checks each step from up to three sides: the
// manager's name list, the files in the folder and the journal the test doubles write. Restart()
// plays the part of a new run, so what a test expects after it has to come from disk. Journal
// lines pile up, so a test clears them right before the call whose exact output it compares. The
// slot tests add a second folder of shipped files, which is mounted before the manager is
// initialised again.
class ProfileManagerTest : public ProfileTest {
protected:
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        Manager()->GetProfileNames(names);
        return names;
    }
    std::vector<std::string> Journal() { return TestJournal().Lines(); }
};

TEST_F(ProfileManagerTest, NamesAreRefusedWhenListedInAnyCaseEmptyOrBeyondSixteenBits)
{
    ASSERT_TRUE(Manager()->CreateNew(L"Amy"));
    // Validity and creation are separate columns: IsValidProfileName looks at the spelling alone,
    // so a listed name is valid and still cannot be created again. The 0x1F600 row needs a wchar_t
    // wider than 16 bits to hold its value.
    const struct {
        const wchar_t* what;
        std::wstring name;
        bool valid, created;
    } cases[] = {
        {L"listed", L"Amy", true, false},
        {L"listed in other case", L"AMY", true, false},
        {L"empty", L"", false, false},
        {L"a character above U+FFFF", std::wstring(L"a") + wchar_t(0x1F600), false, false},
        {L"the last 16-bit character", std::wstring(L"b") + wchar_t(0xFFFF), true, true},
        {L"accented", L"\u00e9l\u00e8ve", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        EXPECT_EQ(cProfileManager::IsValidProfileName(c.name), c.valid);
        EXPECT_EQ(Manager()->CreateNew(c.name), c.created);
        // Rename must come after CreateNew. The two rows that create a profile put their name on
        // the list one line earlier, so here it is refused as already taken; asked first, the
        // rename could succeed and Amy would be gone from the later checks.
        EXPECT_EQ(Manager()->Rename(L"Amy", c.name), false) << "the same rules for a new name";
    }
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Amy", std::wstring(L"b") + wchar_t(0xFFFF), L"\u00e9l\u00e8ve"}));

    // Names holding what the index can store survive a new run.
    ASSERT_TRUE(Manager()->Save());
    Restart();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Amy", std::wstring(L"b") + wchar_t(0xFFFF), L"\u00e9l\u00e8ve"}));

    // No creator, no profile.
    Manager()->Initialize(nullptr, nullptr, 5, 0);
    EXPECT_FALSE(Manager()->CreateNew(L"zed"));
}

TEST_F(ProfileManagerTest, EveryOperationWorksOnTheListedSpelling)
{
    MakeSavedProfile(L"Amy", "level 7", 3);
    MakeSavedProfile(L"bob", "level 2", 1);

    // Selecting in other letter case loads the listed profile's file.
    ASSERT_TRUE(Manager()->Select(L"AMY", false));
    // MakeSavedProfile leaves its profile active, so bob was in play until this Select; the name
    // reported back is the listed spelling, not the one passed in.
    EXPECT_EQ(Manager()->GetActiveName(), L"Amy");
    EXPECT_TRUE(ActiveTestProfile()->IsValid());
    EXPECT_EQ(ActiveTestProfile()->progress, "level 7");
    EXPECT_TRUE(Manager()->ValidateCurrentProfile()) << "not reported damaged";
    EXPECT_TRUE(Manager()->IsProfileExist(L"aMy"));

    // Renaming: the new name's case alone is no new name; the file follows.
    EXPECT_FALSE(Manager()->Rename(L"amy", L"AMY"));
    EXPECT_FALSE(Manager()->Rename(L"amy", L"BOB"));
    EXPECT_FALSE(Manager()->Rename(L"nobody", L"zed"));
    TestJournal().Clear();
    ASSERT_TRUE(Manager()->Rename(L"amy", L"Zoe"));
    // Zoe comes first because the list follows character codes: capital Z is 0x5A and small b is
    // 0x62. Names in mixed case therefore do not sort alphabetically.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Zoe", L"bob"}));
    EXPECT_EQ(Manager()->GetActiveName(), L"Zoe");
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + FileOf(L"Amy")));
    EXPECT_TRUE(Contains(Journal(), "stats:rename:Amy>Zoe"));
    Restart();
    EXPECT_EQ(Manager()->GetActiveName(), L"Zoe");
    EXPECT_EQ(ActiveTestProfile()->progress, "level 7");

    // Deleting in other case: the listed profile and its file go.
    TestJournal().Clear();
    ASSERT_TRUE(Manager()->Delete(L"ZOE"));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"bob"}));
    EXPECT_EQ(Manager()->GetActiveProfile(), nullptr);
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + FileOf(L"Zoe")));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"stats:delete:Zoe", "unselect:Zoe", "stats:save"}));
    EXPECT_FALSE(Manager()->Delete(L"zoe"));
    EXPECT_EQ(Files(), (std::vector<std::string>{FileOf(L"bob"), "profiles.data"}));
}

TEST_F(ProfileManagerTest, SelectingSavesTheLeftProfileAndTheIndexAndReportsIt)
{
    MakeSavedProfile(L"amy", "a", 1);
    ASSERT_TRUE(Manager()->CreateNew(L"bob"));
    ActiveTestProfile()->progress = "a, later";
    TestJournal().Clear();
    ASSERT_TRUE(Manager()->Select(L"bob", true));
    // A select line ends with the progress of the loaded profile; bob has not been played yet, so
    // nothing follows the last colon.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"unselect:amy", "select:bob:", "stats:save"}));
    EXPECT_TRUE(Manager()->GetProfiles().at(L"bob")) << "marked saved once selected";

    // Without saving, the left profile's progress stays as its file has it.
    ActiveTestProfile()->progress = "b, unsaved";
    ASSERT_TRUE(Manager()->Select(L"amy", false));
    EXPECT_EQ(ActiveTestProfile()->progress, "a, later");
    ASSERT_TRUE(Manager()->Select(L"amy", false));  // a fresh object, the same file
    EXPECT_EQ(ActiveTestProfile()->progress, "a, later");
    EXPECT_FALSE(Manager()->Select(L"nobody", true));

    TestJournal().Clear();
    Manager()->ProfileShow(L"amy", camera);
    // ProfileShow wants the exact listed spelling, unlike Select and Rename: neither AMY nor the
    // empty name leaves a journal line.
    Manager()->ProfileShow(L"AMY", camera);
    Manager()->ProfileShow(L"", camera);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"show:amy:camera"}));
}

TEST_F(ProfileManagerTest, ANewRunFindsTheActiveProfileOrTheFirstListed)
{
    MakeSavedProfile(L"bob", "b", 2);
    MakeSavedProfile(L"amy", "a", 1);
    ASSERT_TRUE(Manager()->Select(L"bob", true));
    Restart();
    EXPECT_EQ(Manager()->GetActiveName(), L"bob");
    EXPECT_EQ(ActiveTestProfile()->progress, "b");
    EXPECT_EQ(ActiveTestProfile()->loadedVersion, 0);

    // Clears the active profile, so the next run has no name to return to and falls back to the
    // first listed: amy, although bob was made earlier.
    Manager()->SetActive(nullptr, true, false);
    Restart();
    EXPECT_EQ(Manager()->GetActiveName(), L"amy");

    // A profile whose file was written after the index (which still says
    // "not saved") keeps its progress.
    ASSERT_TRUE(Manager()->CreateNew(L"cat"));
    ASSERT_TRUE(Manager()->Select(L"cat", true));
    ActiveTestProfile()->progress = "c, played";
    ASSERT_TRUE(ActiveTestProfile()->Save());
    Restart();
    EXPECT_EQ(Manager()->GetActiveName(), L"cat");
    EXPECT_EQ(ActiveTestProfile()->progress, "c, played");
}

TEST_F(ProfileManagerTest, AStaleFileIsPutAsideWhenItsNameIsMadeAgainOrItIsUnlisted)
{
    Write(FileOf(L"amy"), "someone's old save");
    Write(FileOf(L"ghost"), "unlisted save");
    Restart();
    // The new amy must not adopt the bytes already under its file name; they move unchanged to the
    // same name with .bad added.
    ASSERT_TRUE(Manager()->CreateNew(L"amy"));
    EXPECT_EQ(Bytes(FileOf(L"amy") + ".bad"), "someone's old save");
    // Profile files without an index are nobody's to drop in this run...
    ASSERT_TRUE(Manager()->Save());
    EXPECT_EQ(Bytes(FileOf(L"ghost")), "unlisted save");
    // ...and the next run puts them aside.
    Restart();
    ASSERT_TRUE(Manager()->Save());
    EXPECT_EQ(Bytes(FileOf(L"ghost") + ".bad"), "unlisted save");
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + FileOf(L"ghost")));
}

TEST_F(ProfileManagerTest, ValidationRepairsOnlyAProfileThatFailedToLoad)
{
    MakeSavedProfile(L"amy", "a", 1);
    EXPECT_TRUE(Manager()->ValidateCurrentProfile());
    std::remove((folder + "/" + FileOf(L"amy")).c_str());
    Restart();
    EXPECT_FALSE(ActiveTestProfile()->IsValid()) << "saved, but its file is gone";
    TestJournal().Clear();
    // False reports that a repair was needed, not that it failed: the profile is valid straight
    // afterwards and keeps its name.
    EXPECT_FALSE(Manager()->ValidateCurrentProfile());
    EXPECT_TRUE(ActiveTestProfile()->IsValid());
    EXPECT_EQ(Manager()->GetActiveName(), L"amy");
    EXPECT_TRUE(Contains(Journal(), "select:amy:"));

    // A damaged index read again while a profile is in play is rebuilt
    // from the files: the profile stays active and nobody is told.
    MakeSavedProfile(L"bob", "b", 2);
    ASSERT_TRUE(Manager()->Select(L"amy", true));
    Write("profiles.data", "garbage");
    TestJournal().Clear();
    Manager()->Load();
    EXPECT_FALSE(Manager()->IsDamaged());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"amy", L"bob"}));
    EXPECT_EQ(Manager()->GetActiveName(), L"amy");
    EXPECT_TRUE(Manager()->ValidateCurrentProfile());
    const std::vector<std::string> lines = Journal();
    EXPECT_FALSE(Contains(lines, "unselect:amy"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("box:", 0) == 0; }), 0);
}

// ---------------------------------------------------------------------------
// Shipped save slots
// ---------------------------------------------------------------------------

class SaveSlotTest : public ProfileManagerTest {
protected:
    // Sets up three kinds of slot: Stage 1 is whole, Broken is cut off and Missing has no file at
    // all. The assertion at the end leaves just this helper when it fails; the calling test runs
    // on.
    void MountSlots(const std::string& list)
    {
        // The 6 is the length of the text after it and has to change with it; the text comes back
        // as the progress and the final 40 as the medals. With four bytes for each U32 and F32 and
        // one for each U8, the record is 39 bytes long, so the 20 bytes kept for Broken cannot
        // hold it.
        const std::string record = U32(107) + U32(0) + F32(0.5f) + F32(0.5f) + U8(0) + U8(0) + U8(1) + U8(0) + U8(0) +
                                   U32(0) + U32(6) + "slot 1" + U32(40);
        packs.Write("slots/saveslots", list);
        packs.Write("slots/" + cProfileManager::GetFileName(L"Stage 1", false), Envelope(record));
        packs.Write("slots/" + cProfileManager::GetFileName(L"Broken", false), Envelope(record).substr(0, 20));
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(packs.Abs("slots")));
    }
    void RestartWithSlots(const std::string& list)
    {
        Restart();
        MountSlots(list);
        // The 5 has to equal the game number in the slot list: SlotList(100, 5) loads, while a
        // list for game 6 is refused.
        Manager()->Initialize(&TestProfileCreator, Stats(), 5, 0);
    }
    std::string SlotList(uint32_t version, uint32_t game) const
    {
        return "PRFL" + U32(version) + U32(game) + U32(3) + Units(L"Stage 1") + Units(L"Broken") + Units(L"Missing");
    }

    ScratchDir packs{"slots_test"};
};

TEST_F(SaveSlotTest, CheatModeLoadsShippedSlotsIntoTheActiveProfile)
{
    cheats = true;
    RestartWithSlots(SlotList(100, 5));
    std::vector<std::wstring> names{L"left alone"};
    ASSERT_TRUE(Manager()->GetSaveSlotsNames(names));
    // The entry put in beforehand is gone: a successful call replaces the vector's content instead
    // of adding to it.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Stage 1", L"Broken", L"Missing"}));

    EXPECT_FALSE(Manager()->LoadFromSaveSlot(L"Stage 1")) << "no active profile";
    MakeSavedProfile(L"amy", "a", 1);
    TestJournal().Clear();
    ASSERT_TRUE(Manager()->LoadFromSaveSlot(L"Stage 1"));
    EXPECT_EQ(ActiveTestProfile()->progress, "slot 1");
    EXPECT_EQ(ActiveTestProfile()->medals, 40);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"select:amy:slot 1"}));
    // Refused for four reasons: slot names are matched by exact case, the file is cut short, the
    // file does not exist, the name is not in the list.
    for (const wchar_t* name : {L"stage 1", L"Broken", L"Missing", L"Elsewhere"})
        EXPECT_FALSE(Manager()->LoadFromSaveSlot(name)) << Narrow(name);
    EXPECT_FALSE(Manager()->DeleteSaveSlot(L"Stage 1"));
    EXPECT_FALSE(Manager()->RenameSaveSlot(L"Stage 1", L"x"));
}

TEST_F(SaveSlotTest, SlotListsThatAreNotThisGamesOrCutShortAreBoundedOrRefused)
{
    cheats = true;
    // Versions 100 and 107 load and 99 does not. In the cut name, the count promises 9 units but 3
    // bytes follow: A and a zero byte make the first unit, the lone B makes the second, and
    // reading stops there. The explicit length 3 keeps the string from ending at its zero byte.
    const struct {
        const char* what;
        std::string list;
        bool loaded;
        std::vector<std::wstring> names;
    } cases[] = {
        {"another game", SlotList(107, 6), false, {}},
        {"version 99", SlotList(99, 5), false, {}},
        {"another magic", "PRFX" + SlotList(107, 5).substr(4), false, {}},
        {"count beyond the bytes", "PRFL" + U32(107) + U32(5) + U32(1000000) + Units(L"One"), true, {L"One"}},
        {"a name cut short", "PRFL" + U32(107) + U32(5) + U32(1) + U32(9) + std::string("A\0B", 3), true,
         {std::wstring(L"A\0", 2)}},  // a last unit cut short reads as 0
        {"empty", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestartWithSlots(c.list);
        std::vector<std::wstring> names;
        EXPECT_EQ(Manager()->GetSaveSlotsNames(names), c.loaded);
        EXPECT_EQ(names, c.names);
    }
    // Outside cheat mode no slot is read.
    cheats = false;
    // A list with this version and game loads in cheat mode, so the refusal can come from the
    // switch alone.
    RestartWithSlots(SlotList(107, 5));
    std::vector<std::wstring> names;
    EXPECT_FALSE(Manager()->GetSaveSlotsNames(names));
}

}  // namespace

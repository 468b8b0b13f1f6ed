// Cloud sync: the facade's sync states and its answers to each status (on
// the game thread), the player's option, compare values and the facade's
// block; then two folders, one standing for the cloud, synced through the
// controller: uploads, downloads from another machine, and every way a copy
// can fail without costing a save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "cloud_api.h"
#include "cloud_controller.h"
#include "file.h"
#include "stream.h"
#include "scratch_dir.h"
#include "stream_text.h"
#include "support_profiles.h"

namespace {

class CloudTest : public ProfileTest {
protected:
    void AfterRestart() override
    {
        // The shared OK box the waiting box is shown in.
        box = new JournalForm("Message Box ( Ok )", camera);
        ok = new cGameObject("ok", new cGameObject("buttons", box));
        SetTestOkBox(box);
    }
    iCloudAPI* Cloud() { return iCloudAPI::Existing(); }
    IDataHolder* Holder() { return Manager()->GetHolders(std::wstring()).at(iCloudAPI::kHolderId).holder; }
    // Hands a status over as the controller does and lets the game thread
    // handle it.
    void Report(int status)
    {
        Cloud()->OnSyncDone(status);
        scene->Update(0);
    }
    // Brings the facade into a sync state the way play does.
    void Reach(int state)
    {
        if (state == 0)
            return;
        Cloud()->SetCloudEnable(true);
        if (state == 2 || state == 3)
            Report(ICLOUD_CLOUD_NEWER);
        if (state == 3)
            Cloud()->CopyDataFromCloud();
        if (state == 4)
            Report(ICLOUD_LOCAL_NEWER);
        ASSERT_EQ(Cloud()->GetSyncState(), state);
    }
    std::vector<std::string> Journal() { return TestJournal().Lines(); }
    static bool IsUp(const cGameForm* form)
    {
        return form->GetState() == FORM_STATE_APPEAR || form->GetState() == FORM_STATE_WORKING;
    }

    JournalForm* box = nullptr;
    cGameObject* ok = nullptr;
};

// ---------------------------------------------------------------------------
// The facade
// ---------------------------------------------------------------------------

TEST_F(CloudTest, EachStatusMovesTheSyncStateOnTheGameThread)
{
    enum { NONE = 0, SAVES = 1, LOADS = 2, CLOSES = 4 };
    const struct {
        int state, status, after, effects;
    } cases[] = {
        {0, 2, 0, NONE},   {0, 3, 0, NONE},   {0, 4, 0, NONE},
        {1, 1, 1, NONE},   {1, 2, 2, NONE},   {1, 3, 1, LOADS}, {1, 4, 4, SAVES}, {1, 5, 1, NONE},
        {1, 0, 1, NONE},   {1, 9, 1, NONE},
        {2, 4, 2, NONE},   {2, 1, 1, NONE},   {2, 3, 1, LOADS},
        {3, 2, 3, SAVES},  {3, 3, 1, LOADS | CLOSES},     {3, 4, 3, NONE}, {3, 5, 1, NONE},
        // A download that ends without files or without a cloud closes its
        // waiting box too.
        {3, 1, 1, CLOSES}, {3, 0, 1, CLOSES},
        {4, 5, 1, NONE},   {4, 2, 4, NONE},   {4, 4, 4, NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " + " + std::to_string(c.status));
        ClearFolder();
        Restart();
        MakeSavedProfile(L"amy", "a", 1);
        Reach(c.state);
        if (c.state == 3) {
            EXPECT_TRUE(Contains(Journal(), "box:|Downloading iCloud files..."));
            EXPECT_TRUE(IsUp(box));
            EXPECT_FALSE(ok->IsVisible()) << "the player cannot close the waiting box";
        }
        TestJournal().Clear();
        Cloud()->OnSyncDone(c.status);
        EXPECT_EQ(Cloud()->GetSyncState(), c.state) << "not on the reporting thread";
        scene->Update(0);
        EXPECT_EQ(Cloud()->GetSyncState(), c.after);
        EXPECT_EQ(Contains(Journal(), "stats:save"), (c.effects & SAVES) != 0);
        EXPECT_EQ(Contains(Journal(), "stats:load:0"), (c.effects & LOADS) != 0);
        if (c.state == 3) {
            EXPECT_EQ(IsUp(box), (c.effects & CLOSES) == 0);
            EXPECT_EQ(ok->IsVisible(), (c.effects & CLOSES) != 0);
        }
    }
}

TEST_F(CloudTest, TheOptionStartsSyncingFromOnOrOffAndAStoredOptionSyncsAtOnce)
{
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_INACTIVE);
    EXPECT_FALSE(Cloud()->WantCopyFromCloud());
    Cloud()->SetCloudEnable(true);
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
    Report(ICLOUD_CLOUD_NEWER);
    EXPECT_TRUE(Cloud()->WantCopyFromCloud());
    Cloud()->SetCloudEnable(false);
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
    EXPECT_FALSE(Cloud()->WantCopyFromCloud());
    Report(ICLOUD_CLOUD_NEWER);
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE) << "ignored while off";
    Cloud()->CopyDataFromCloud();
    EXPECT_FALSE(Contains(Journal(), "box:|Downloading iCloud files..."));
    Cloud()->SetCloudEnable(true);
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
    EXPECT_TRUE(Cloud()->IsCloudEnabled());

    // Stored with the index: the next run syncs from its start.
    ASSERT_TRUE(Manager()->Save());
    Restart();
    EXPECT_TRUE(Cloud()->IsCloudEnabled());
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
    Report(ICLOUD_LOCAL_NEWER);
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_UPLOADING);

    // Stored off: inactive until the player turns it on.
    Cloud()->SetCloudEnable(false);
    ASSERT_TRUE(Manager()->Save());
    Restart();
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_INACTIVE);
}

TEST_F(CloudTest, TheBlockKeepsOptionCompareValuesAndOffset)
{
    Cloud()->SetCompareValueForProfile(7, "/some/folder/97109121.profile");
    Cloud()->SetCompareValueForProfile(-3, "98");
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("97109121"), 7);
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("97109121.profile"), 7);
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("never.profile"), 0);
    Cloud()->SetCloudEnable(true);

    cMemoryStream block;
    Holder()->Save(std::wstring(), &block);
    EXPECT_EQ(StreamText(block), U8(1) + U8(1) + U32(2) + U32(8) + "97109121" + U32(7) + U32(2) + "98" + U32(-3) + U32(0));

    // A block with an offset adds 1000 per unit; a version-0 block holds
    // the flags alone and keeps the values.
    cMemoryStream offset = StreamOf(U8(1) + U8(0) + U32(1) + U32(2) + "99" + U32(5) + U32(2));
    Holder()->Load(std::wstring(), &offset, 1);
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("99"), 2005);
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("98"), 0) << "the map is read afresh";
    cMemoryStream flags = StreamOf(U8(0) + U8(1));
    Holder()->Load(std::wstring(), &flags, 0);
    EXPECT_FALSE(Cloud()->IsCloudEnabled());
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("99"), 2005);
    // A block cut short reads 0 for what it lacks.
    cMemoryStream cut = StreamOf(U8(1) + U8(1) + U32(1) + U32(2) + "77" + U32(5));
    Holder()->Load(std::wstring(), &cut, 1);
    EXPECT_EQ(Cloud()->GetCompareValueForProfile("77"), 5);
    EXPECT_EQ(Cloud()->GetCompareOffset(), 0u);
}

// ---------------------------------------------------------------------------
// Two folders
// ---------------------------------------------------------------------------

class CloudFolderTest : public CloudTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(cloud.path().empty());
        cloudFolder = cloud.path();
        CloudTest::SetUp();
    }
    iCloudController* Controller() { return iCloudController::Running(); }
    // Lets the controller and the game thread answer each other until both
    // rest.
    void Settle()
    {
        for (int i = 0; i < 8; ++i) {
            Controller()->WaitIdle();
            scene->Update(0);
        }
    }
    // A refresh as the timer makes it.
    void Tick()
    {
        OnGameDataChanged();
        Settle();
    }
    std::vector<int> Statuses() { return Controller()->GetReportedStatuses(); }
    // Empties the three folders (a fresh pair of machines and cloud).
    void WipeAll()
    {
        ClearFolder();
        for (const std::string& dir : {other.path(), cloud.path()})
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::remove_all(entry.path());
    }
    // The synced files of a folder with their bytes.
    static std::map<std::string, std::string> Synced(const std::string& dir)
    {
        std::map<std::string, std::string> files;
        for (const char* ext : {"profile", "data", "profile.last"}) {
            std::list<std::string> dirs;
            std::list<cFileName> found;
            ReadDirectory(dirs, found, dir + "/*." + ext);
            for (const cFileName& f : found) {
                std::ifstream in(dir + "/" + f.m_nameExt, std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                files[f.m_nameExt] = bytes.str();
            }
        }
        return files;
    }
    // One machine's start: a profile with its medals, the option on, and
    // refreshes until it rests.
    void Upload(const std::string& progress, int medals)
    {
        MakeSavedProfile(L"amy", progress, medals);
        Cloud()->SetCloudEnable(true);
        Settle();
        for (int i = 0; i < 3; ++i)
            Tick();
        ASSERT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
    }
    // Another machine uploads `medals`; then this machine starts again and
    // learns that the cloud is newer.
    void CloudGetsNewer(const std::string& progress, int medals)
    {
        const std::string mine = folder;
        folder = other.path();
        Restart();
        Upload(progress, medals);
        folder = mine;
        Restart();
        Settle();
        Tick();
    }

    ScratchDir cloud{"cloud_test"};
    ScratchDir other{"other_machine"};
};

TEST_F(CloudFolderTest, AnUploadCopiesEveryProfileFileAndKeepsTheLocalOnes)
{
    MakeSavedProfile(L"amy", "a", 5);
    cloud.Write("999.profile", "only in the cloud");
    Cloud()->SetCloudEnable(true);
    Settle();
    EXPECT_TRUE(Statuses().empty()) << "the first refresh only reads the cloud's value";
    EXPECT_EQ(Controller()->GetCloudValue(), 0) << "no version file";
    Tick();
    Tick();
    EXPECT_EQ(Statuses().back(), ICLOUD_UPLOADED);
    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);

    const auto local = Synced(folder);
    EXPECT_EQ(local.at("version.data"), "5");
    EXPECT_EQ(Synced(cloud.path()), local);
    EXPECT_EQ(local.count(FileOf(L"amy")), 1u) << "copied, not moved";
    EXPECT_EQ(Synced(cloud.Abs(iCloudController::kPreviousDir)).at("999.profile"), "only in the cloud");

    // In step afterwards.
    Tick();
    EXPECT_EQ(Statuses().back(), ICLOUD_NOTHING_DONE);
}

// A profile's last good copy travels with it, so a copy in either direction
// leaves none of a player the other side no longer has.
TEST_F(CloudFolderTest, AProfilesLastGoodCopyTravelsWithIt)
{
    MakeSavedProfile(L"amy", "a", 5);
    ASSERT_TRUE(ActiveTestProfile()->Save());
    const std::string last = FileOf(L"amy") + ".last";
    Cloud()->SetCloudEnable(true);
    Settle();
    Tick();
    Tick();
    EXPECT_EQ(Statuses().back(), ICLOUD_UPLOADED);
    EXPECT_EQ(Synced(cloud.path()).count(last), 1u);
    EXPECT_TRUE(iCloudController::shouldBeCopied(last));
    EXPECT_FALSE(iCloudController::shouldBeCopied("notes.last"));
}

// A version file is the cloud's word on its progress: anything but a
// number counts as none.  Before, a number read as -1 (also "4294967295")
// stood for "not read yet", and no refresh ever reported again.
TEST(CloudVersionFile, TheValueIsANumberOfZeroOrMoreAndAnythingElseCountsAsZero)
{
    const struct {
        const char* text;
        bool read;
        int value;
    } cases[] = {
        {"5", true, 5},           {" 12\n", true, 12},      {"2147483647", true, 2147483647},
        {"-1", true, 0},          {"-7", true, 0},           {"0", true, 0},
        {"4294967295", false, 0}, {"2147483648", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0},           {"abc", false, 0},         {"12abc", false, 0},
        {"1 2", false, 0},        {"-", false, 0},           {"+3", false, 0},
    };
    for (const auto& c : cases) {
        int value = -5;
        EXPECT_EQ(iCloudController::ReadVersionValue(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// A copy that cannot put one of its files in place (here a folder of that
// name is in the way) puts back the files it had already put in place.
TEST_F(CloudFolderTest, ACopyThatFailsHalfWayPutsBackWhatItReplaced)
{
    ScratchDir from("cloud_copy_from"), to("cloud_copy_to");
    from.Write("profiles.data", "new index");
    from.Write("a.profile", "new a");
    from.Write("b.profile", "only in the cloud");
    from.Write("z.profile", "new z");
    to.Write("profiles.data", "old index");
    to.Write("a.profile", "old a");
    std::filesystem::create_directory(to.Abs("z.profile"));
    EXPECT_FALSE(iCloudController::CopySyncedFiles(from.path(), to.path()));
    const std::map<std::string, std::string> before = {{"a.profile", "old a"}, {"profiles.data", "old index"}};
    EXPECT_EQ(Synced(to.path()), before);
    EXPECT_FALSE(std::filesystem::exists(to.Abs(iCloudController::kStagingDir)));
}

TEST_F(CloudFolderTest, ADamagedVersionFileInTheCloudStillLetsTheRefreshesReport)
{
    for (const char* damaged : {"4294967295", "-1", "garbled"}) {
        SCOPED_TRACE(damaged);
        WipeAll();
        Restart();
        MakeSavedProfile(L"amy", "a", 5);
        cloud.Write("version.data", damaged);
        Cloud()->SetCloudEnable(true);
        Settle();
        EXPECT_EQ(Controller()->GetCloudValue(), 0);
        Tick();
        Tick();
        ASSERT_FALSE(Statuses().empty());
        EXPECT_EQ(Statuses().back(), ICLOUD_UPLOADED) << "the local progress is newer";
    }
}

TEST_F(CloudFolderTest, ADownloadBringsAnotherMachinesProgressAndKeepsTheLocalFiles)
{
    Upload("here", 5);
    const auto before = Synced(folder);
    CloudGetsNewer("there", 9);
    ASSERT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_CLOUD_NEWER) << ::testing::PrintToString(Statuses());
    ASSERT_TRUE(Cloud()->WantCopyFromCloud());
    Cloud()->CopyDataFromCloud();
    EXPECT_FALSE(ok->IsVisible());
    Settle();
    Tick();

    EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
    EXPECT_TRUE(ok->IsVisible());
    EXPECT_FALSE(IsUp(box));
    ASSERT_NE(ActiveTestProfile(), nullptr);
    EXPECT_EQ(ActiveTestProfile()->progress, "there") << "reloaded from the downloaded files";
    EXPECT_EQ(ActiveTestProfile()->medals, 9);
    EXPECT_EQ(Synced(folder), Synced(cloud.path()));
    EXPECT_EQ(Synced(folder + "/" + iCloudController::kPreviousDir), before) << "what the download replaced";
    EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + iCloudController::kStagingDir));
}

bool g_failCloudProfiles = false;
bool g_failLocalProfiles = false;
std::string g_cloudDir;

bool FailReads(const std::string& path)
{
    const bool in_cloud = path.compare(0, g_cloudDir.size(), g_cloudDir) == 0;
    const bool profile = cFileName(path).m_ext == "profile";
    return profile && (in_cloud ? g_failCloudProfiles : g_failLocalProfiles);
}

TEST_F(CloudFolderTest, ADownloadThatCannotCompleteLeavesTheLocalFilesAndClosesTheBox)
{
    enum Damage { NO_INDEX, UNREADABLE, NO_CLOUD };
    for (Damage damage : {NO_INDEX, UNREADABLE, NO_CLOUD}) {
        SCOPED_TRACE(damage);
        WipeAll();
        Restart();
        Upload("here", 5);
        const auto before = Synced(folder);
        if (damage == NO_INDEX) {
            // A cloud with a newer value but without profiles.
            for (const auto& file : Synced(cloud.path()))
                std::remove(cloud.Abs(file.first).c_str());
            cloud.Write("version.data", "50");
        } else {
            CloudGetsNewer("there", 9);
        }
        // The cloud's value is read in the background: the second refresh
        // decides.
        Tick();
        Tick();
        ASSERT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_CLOUD_NEWER);
        g_cloudDir = cloud.path();
        g_failCloudProfiles = damage == UNREADABLE;
        iCloudController::SetReadFaultHook(&FailReads);
        const std::string moved = cloud.path() + ".away";
        if (damage == NO_CLOUD) {
            ASSERT_EQ(std::rename(cloud.path().c_str(), moved.c_str()), 0);
        }
        Cloud()->CopyDataFromCloud();
        Settle();
        Tick();

        EXPECT_EQ(Statuses().back(), damage == NO_CLOUD ? ICLOUD_UNAVAILABLE : ICLOUD_NOTHING_DONE);
        EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
        EXPECT_TRUE(ok->IsVisible());
        EXPECT_FALSE(IsUp(box)) << "the waiting box does not stay up";
        EXPECT_EQ(Synced(folder), before);
        EXPECT_EQ(ActiveTestProfile()->progress, "here");
        EXPECT_FALSE(cFileSystem::IsFileExists(folder + "/" + iCloudController::kStagingDir));
        if (damage == NO_CLOUD) {
            ASSERT_EQ(std::rename(moved.c_str(), cloud.path().c_str()), 0);
        }
        g_failCloudProfiles = false;
        // Once the cloud can be read again the newer copy is offered again.
        if (damage == UNREADABLE) {
            Tick();
            EXPECT_TRUE(Cloud()->WantCopyFromCloud());
        }
    }
}

TEST_F(CloudFolderTest, AnUploadThatCannotCompleteLeavesTheCloudFiles)
{
    // Unreadable local files, and a cloud that got newer meanwhile.
    for (bool unreadable : {true, false}) {
        SCOPED_TRACE(unreadable);
        WipeAll();
        Restart();
        Upload("first", 5);
        ActiveTestProfile()->medals = 6;
        ASSERT_TRUE(ActiveTestProfile()->Save());
        if (!unreadable)
            cloud.Write("version.data", "70");
        const auto cloud_before = Synced(cloud.path());
        g_cloudDir = cloud.path();
        g_failLocalProfiles = unreadable;
        iCloudController::SetReadFaultHook(&FailReads);
        Tick();  // local newer by the value known; the cloud's is read again
        TransferGameDataToCloud();
        Tick();
        g_failLocalProfiles = false;
        EXPECT_EQ(Statuses().back(), ICLOUD_NOTHING_DONE) << ::testing::PrintToString(Statuses());
        EXPECT_EQ(Synced(cloud.path()), cloud_before);
        EXPECT_EQ(Cloud()->GetSyncState(), iCloudAPI::SYNC_IDLE);
        EXPECT_FALSE(cFileSystem::IsFileExists(cloud.Abs(iCloudController::kStagingDir)));
    }
}

}  // namespace

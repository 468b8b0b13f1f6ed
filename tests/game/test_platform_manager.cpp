// The device table: which target each device description gives, the table
// of every target, and the setting that picks a target on this machine.
#include <gtest/gtest.h>

#include <string>

#include "app_settings.h"
#include "platform_manager.h"
#include "stderr_capture.h"
#include "support_game.h"

namespace {

class PlatformManagerTest : public GameCoreTest {
protected:
    void TearDown() override
    {
        // The setting sits in the shared settings and would outlast the test, so it is taken out
        // before the next one builds its own manager.
        cAppSettings::Shared().Erase("target_platform");
        GameCoreTest::TearDown();
    }
    PlatformManager* Make(const std::string& target)
    {
        // The target is chosen when the manager is built, so the old one has to go before the
        // setting can take effect. A pointer from an earlier Make is dead after this call.
        SingletoneManager::process().DeleteAll();
        // Empty text stands for no setting at all: the entry is erased, not stored as an empty
        // value.
        if (target.empty())
            cAppSettings::Shared().Erase("target_platform");
        else
            cAppSettings::Shared().Set("target_platform", target);
        return Singletone<PlatformManager>::instance();
    }
};

TEST_F(PlatformManagerTest, EachDeviceGivesItsTarget)
{
    // model -> target as the phone app, and as the phone app on a tablet
    const int cases[][3] = {
        {1, 0, 0},   {3, 0, 0},   {4, 0, 0},    // platform 2 and older
        {5, 1, 1},   {6, 2, 2},   {7, 2, 2},    // phones
        {8, 5, 5},   {9, 5, 5},                 // 4-inch phones
        {10, 3, 1},  {11, 3, 1},  {12, 4, 2},  {15, 4, 2},  // tablets
        {16, 7, 7},  {17, 0, 0},  {19, 0, 0},  // device type 5; unknown devices
    };
    // Only the tablet rows answer differently for the two flags: model 10 gives target 3 by itself
    // but 1 when it runs the phone app, and model 12 gives 4 or 2.
    for (const auto& c : cases) {
        const DeviceInfo device(static_cast<DeviceModels::en>(c[0]));
        EXPECT_EQ(c[1], PlatformManager::SelectTargetPlatform(device, false)) << "model " << c[0];
        EXPECT_EQ(c[2], PlatformManager::SelectTargetPlatform(device, true)) << "model " << c[0] << " on a tablet";
    }
}

TEST_F(PlatformManagerTest, EveryTargetOfTheTable)
{
    // The row number is the target number, so the order matters, and a new target needs a row here
    // or rows[target] reads past the end.
    struct Row {
        const char* prefix;
        const char* suffix;
        // Width and height of the video mode; `size` is a separate pair. Target 7 shows how they
        // can differ: 800x480 scaled to a height of 640 is 1066.67 wide, cut to 1066.
        int mode[2];
        int size[2];
        bool small;
    } rows[] = {
        {"", "_mac", {1024, 768}, {1024, 768}, false},
        {"iphone_", "_iphone", {480, 320}, {960, 640}, true},
        {"iphoner_", "_retina", {960, 640}, {960, 640}, true},
        {"ipad_", "_ipad", {1024, 768}, {1024, 768}, false},
        {"ipadr_", "_ipad", {2048, 1536}, {1024, 768}, false},
        {"iphoner_", "_retina", {1136, 640}, {1136, 640}, true},
        {"", "_android_s_pvr", {480, 320}, {960, 640}, true},
        {"", "_android_m_dxt", {800, 480}, {1066, 640}, true},
    };
    for (int target = 0; target < PlatformManager::kTargetCount; ++target) {
        SCOPED_TRACE(target);
        const Row& row = rows[target];
        // The capture has to start before Make, because the lines checked below are logged while
        // the manager is built and questioned.
        StderrCapture log;
        PlatformManager* pm = Make(std::to_string(target));
        EXPECT_EQ(target, pm->GetTargetPlatform());
        EXPECT_EQ(row.prefix, pm->GetPackingPrefix());
        EXPECT_STREQ(row.suffix, PlatformManager::GetShortNameSuffix(target));
        const PlatformManager::sRectI& mode = pm->GetVideoMode();
        const PlatformManager::sRectI& size = pm->GetVideoSize();
        EXPECT_EQ((std::vector<int>{0, 0, row.mode[0], row.mode[1]}),
                  (std::vector<int>{mode.x, mode.y, mode.width, mode.height}));
        EXPECT_EQ((std::vector<int>{0, 0, row.size[0], row.size[1]}),
                  (std::vector<int>{size.x, size.y, size.width, size.height}));
        EXPECT_EQ(row.small, pm->IsSmallScreen());
        EXPECT_FALSE(pm->IsIPAD2());
        const std::string text = log.Text();
        EXPECT_NE(std::string::npos, text.find("PlatformManager: platformType:" + std::to_string(target)));
        EXPECT_NE(std::string::npos, text.find(std::string("PlatformManager: resources prefix ") + row.prefix));
    }
}

TEST_F(PlatformManagerTest, ThisMachineIsTargetZeroUnlessTheSettingNamesATarget)
{
    // None of these texts names a target: 8 is one past the last row above, -1 lies below the
    // first, and 3x shows that a leading digit is not enough.
    for (const char* text : {"", "8", "-1", "two", "3x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(0, Make(text)->GetTargetPlatform());
    }
    PlatformManager* pm = Make("");
    EXPECT_EQ("", pm->GetPackingPrefix());
    // The short name ends in the suffix of target 0, although that target's packing prefix is
    // empty.
    EXPECT_EQ("iRelicsOfZentakora3_mac", pm->GetShortName());
    EXPECT_FALSE(pm->GetWorkingDir().empty());
}

}  // namespace

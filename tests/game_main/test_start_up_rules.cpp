// The rules of the start-up that need no running game: which process
// arguments are developer options, and which packs are mounted with which
// platform tags on each target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_utils.h"
#include "game_main.h"

namespace {

struct sArgsCase {
    std::vector<std::string> argv;  // with the program's name
    std::vector<std::string> expected;
};

TEST(DeveloperArguments, TheRunCommandsOwnOptionsWithTheirValuesAndTheProgramNameAreLeftOut)
{
    const sArgsCase cases[] = {
        {{"game"}, {}},
        {{"game", "-empty"}, {"-empty"}},
        {{"game", "--headless", "--frames", "120", "-level", "4"}, {"-level", "4"}},
        {{"game", "--capture", "out", "--input", "in.txt", "-store"}, {"-store"}},
        {{"game", "--user-dir", "/tmp/u", "-empty"}, {"-empty"}},
        {{"game", "--resources", "bundle", "level.m3level"}, {"level.m3level"}},
        {{"game", "--step", "0.02", "--capture-every", "5", "--seed", "7", "-store"}, {"-store"}},
        // A value-taking option at the end has no value to take.
        {{"game", "-puzzle", "--frames"}, {"-puzzle"}},
        // "--" ends the run command's options; what follows is the game's.
        {{"game", "level.m3level", "--", "-city", "--frames", "3"}, {"level.m3level", "-city", "--frames", "3"}},
    };
    for (const sArgsCase& c : cases) {
        std::vector<char*> argv;
        for (const std::string& a : c.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        EXPECT_EQ(DeveloperArguments(static_cast<int>(argv.size()), argv.data()), c.expected)
            << "first option: " << (c.argv.size() > 1 ? c.argv[1] : "none");
    }
    EXPECT_TRUE(DeveloperArguments(0, nullptr).empty());
}

struct sPackCase {
    int target;
    std::string prefix;
    bool cheats;
    std::vector<std::string> existing;  // the packs that mount
    std::vector<std::string> mounts;    // every mount asked for, in order
    std::string tags;
    std::string prefixAfter;
};

TEST(MountGamePacks, MountOrderTabletFallBackAndPlatformTags)
{
    const std::string loc = GetCurrentLocalizationFilename("");
    const std::string ipadLoc = GetCurrentLocalizationFilename("ipad_");
    const std::string iphoneLoc = GetCurrentLocalizationFilename("iphone_");
    const std::string iphonerLoc = GetCurrentLocalizationFilename("iphoner_");
    const sPackCase cases[] = {
        {0, "", false, {"data"}, {"data", loc, "dataAudio"}, "mobile", ""},
        {0, "", true, {"data"}, {"data", loc, "dataAudio", "SaveSlots"}, "mobile", ""},
        {1, "iphone_", false, {}, {"iphone_data", iphoneLoc, "dataAudio"}, "mobile,iphone", "iphone_"},
        {3, "ipad_", false, {"ipad_data"}, {"ipad_data", ipadLoc, "dataAudio"}, "mobile,ipad", "ipad_"},
        // The tablet's pack is missing: the phone's packs and tags instead.
        {3, "ipad_", true, {"iphone_data"},
         {"ipad_data", "iphone_data", iphoneLoc, "dataAudio", "iphone_SaveSlots"}, "mobile,iphone", "iphone_"},
        {4, "ipadr_", false, {"iphoner_data"}, {"ipadr_data", "iphoner_data", iphonerLoc, "dataAudio"},
         "mobile,iphone", "iphoner_"},
        // Neither mounts: the rewritten prefix stays, the tags say tablet.
        {4, "ipadr_", false, {}, {"ipadr_data", "iphoner_data", iphonerLoc, "dataAudio"}, "mobile,ipad", "iphoner_"},
        {5, "iphoner_", false, {"iphoner_data"}, {"iphoner_data", "5data", iphonerLoc, "dataAudio"}, "mobile,iphone",
         "iphoner_"},
        {6, "", false, {"data"}, {"data", loc, "dataAudio"}, "mobile,android", ""},
        {7, "", false, {"data"}, {"data", loc, "dataAudio"}, "mobile,android", ""},
    };
    for (const sPackCase& c : cases) {
        std::vector<std::string> mounted;
        std::string prefix = c.prefix;
        const std::string tags = MountGamePacks(c.target, prefix, c.cheats, [&](const std::string& name) {
            mounted.push_back(name);
            for (const std::string& e : c.existing)
                if (e == name)
                    return true;
            return false;
        });
        SCOPED_TRACE("target " + std::to_string(c.target) + " prefix '" + c.prefix + "'");
        EXPECT_EQ(mounted, c.mounts);
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(prefix, c.prefixAfter);
    }
}

}  // namespace

/*
 * Checks how the platform layer on Linux picks its user and resource folders, reads the kernel
 * version, names the device and writes log text. Inputs are steered through environment variables,
 * which a scope object puts back, and through scratch folders on disk. The user folder and the
 * platform type are process-wide state that outlives a test, so the order of tests matters: the
 * test of the first folder answer must run before anything else asks for that folder, and the
 * identifier tests put the folder back themselves.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform.h"
#include "platform_linux.h"
#include "scratch_dir.h"
#include "stderr_capture.h"

namespace {

// Sets or clears environment variables for one scope, restoring them after.
class EnvScope {
public:
    // A null value unsets the variable, while an empty string leaves it set but empty. The old
    // value is copied before the change because setenv may invalidate the pointer that getenv
    // returned.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Walks backwards so that a variable set twice ends with its oldest value: after "/a" and then
    // "/b", undoing the second call gives "/a" and undoing the first gives the original.
    ~EnvScope()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        // Tells an unset variable from an empty one, since value is "" for both.
        bool had;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

TEST(UserDirectory, ChosenFromTheEnvironmentWithoutTrailingSlash)
{
    struct Case {
        const char* engineDir;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/tmp/engine", "/xdg", "/home/u", "/tmp/engine"},
        {"/tmp/engine//", nullptr, "/home/u", "/tmp/engine"},
        {"", "/xdg/data/", "/home/u", "/xdg/data"},
        {nullptr, "relative/ignored", "/home/u/", "/home/u/.local/share"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share"},
    };
    // The engine variable wins, then XDG_DATA_HOME, then HOME with "/.local/share" added. Empty
    // counts as unset, and a relative XDG path is passed over, so "relative/ignored" with
    // "/home/u/" gives "/home/u/.local/share".
    for (const Case& c : cases) {
        EnvScope env;
        env.Set("ENGINE_USER_DIR", c.engineDir);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(ResolveUserDirectory(), c.expected) << c.expected;
    }
}

TEST(UserDirectory, FirstAnswerHonoursEngineUserDirAndStays)
{
    EnvScope env;
    env.Set("ENGINE_USER_DIR", "/tmp/core-user-dir/");
    EXPECT_EQ(GetUserDirectory(), "/tmp/core-user-dir");
    // The answer is already kept, so a later change of the variable has no effect; an explicit
    // SetUserDirectory still replaces it.
    env.Set("ENGINE_USER_DIR", "/elsewhere");
    EXPECT_EQ(GetUserDirectory(), "/tmp/core-user-dir");
    SetUserDirectory("/from/the/shell/");
    EXPECT_EQ(GetUserDirectory(), "/from/the/shell");
}

TEST(ResourceDirectory, TheEnvironmentElseTheNearestBundleAboveTheProgramElseTheWorkingDirectory)
{
    // A tree whose programs sit at different depths below the folder that
    // holds the bundle; "a" holds a bundle folder without a "data" mount.
    ScratchDir dir("resource_dir");
    // Here "data" is a plain file and under "other" it is a folder; either one marks a bundle.
    dir.Write("build/bundle/data", "pack");
    dir.Write("build/a/bundle/readme", "");
    dir.Write("other/bundle/data/game_config.xml", "<c/>");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    struct Case {
        const char* env;
        std::string program;
        std::string expected;
    } cases[] = {
        {"/packs/here//", dir.Abs("build/game"), "/packs/here"},
        {"", dir.Abs("build/game"), dir.Abs("build/bundle")},
        {nullptr, dir.Abs("build/a/b/c/d/test"), dir.Abs("build/bundle")},
        {nullptr, dir.Abs("build/a/b/c/d/e/test"), cwd},
        {nullptr, dir.Abs("other/bin/game"), dir.Abs("other/bundle")},
        {nullptr, dir.Abs("elsewhere/game"), cwd},
        {nullptr, "", cwd},
    };
    // The climb is bounded. From build/a/b/c/d the bundle in build is four folders up and is
    // found; from build/a/b/c/d/e it is five up, so the working directory is used. The program
    // files are not created, so the search works from the path alone.
    for (const Case& c : cases) {
        EnvScope env;
        env.Set("ENGINE_RESOURCE_DIR", c.env);
        EXPECT_EQ(ResolveResourceDirectory(c.program), c.expected) << c.program;
    }
}

TEST(OsVersion, KernelReleaseReadAsMajorMinor)
{
    struct Case {
        const char* release;
        float expected;
    } cases[] = {
        {"6.1.0-18-amd64", 6.1f}, {"5.15.0", 5.15f}, {"4", 4.0f}, {"10.2-rc1", 10.2f},
        {"", 0.0f},               {"linux", 0.0f},   {nullptr, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ParseOsVersion(c.release), c.expected) << (c.release ? c.release : "null");

    utsname name;
    ASSERT_EQ(uname(&name), 0);
    EXPECT_FLOAT_EQ(GetOsVersion(), ParseOsVersion(name.release));
    // A failed parse gives 0 on both sides of the comparison above, so this shows that a number
    // was really read.
    EXPECT_GT(GetOsVersion(), 2.0f);
}

// Expects that nothing has set the platform type earlier in the process. The new type is not
// undone afterwards.
TEST(PlatformType, UnknownDeviceUntilTheShellSetsOne)
{
    EXPECT_EQ(GetPlatformType().GetDeviceModel(), 19);
    EXPECT_EQ(GetPlatformType().GetDeviceType(), 0);
    SetPlatformType(DeviceInfo(static_cast<DeviceModels::en>(11)));
    EXPECT_EQ(GetPlatformType().GetDeviceModel(), 11);
    EXPECT_EQ(GetPlatformType().GetDeviceType(), 4);
}

std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The identifier comes from the environment when it names one, else from
// the user folder's "device_id", made there on first use; a folder that
// cannot keep it still gives one identifier for the whole run.
TEST(DeviceId, FromTheEnvironmentOrKeptInTheUserFolder)
{
    const std::string before = GetUserDirectory();
    EnvScope env;
    env.Set("ENGINE_DEVICE_ID", "forced-07");
    std::string id;
    GetUDID(id);
    EXPECT_EQ(id, "forced-07");
    // Unset again, so that the calls below reach the folder.
    env.Set("ENGINE_DEVICE_ID", nullptr);

    ScratchDir fresh("device_id"), stored("device_id");
    SetUserDirectory(fresh.path());
    GetUDID(id);
    EXPECT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(FirstLine(fresh.Abs("device_id")), id);
    std::string again;
    GetUDID(again);
    EXPECT_EQ(again, id);

    // The identifier follows the current folder: the one made in the first folder is dropped for
    // the stored one, read without its newline.
    stored.Write("device_id", "stored-id-42\n");
    SetUserDirectory(stored.path());
    GetUDID(id);
    EXPECT_EQ(id, "stored-id-42");

    // The parent folder does not exist, so no file can be written, and both calls have to agree
    // from memory.
    SetUserDirectory(fresh.path() + "/missing/folder");
    GetUDID(id);
    GetUDID(again);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(again, id);
    // EnvScope restores variables but not the user folder.
    SetUserDirectory(before);
}

// A stored identifier is one line of at most 64 printable characters;
// anything else (before, the first 64 characters of a longer line were
// taken as they came) is no identifier, and a fresh one replaces it.
TEST(DeviceId, AFileThatHoldsNoIdentifierGetsAFreshOne)
{
    const std::string longest(kDeviceIdMaxLength, 'A');
    // The bytes are a std::string built with an explicit length where needed, so the case with an
    // embedded null character keeps all six bytes.
    const struct {
        std::string bytes;
        bool read;
        const char* id;
    } cases[] = {
        {"stored-id-42\n", true, "stored-id-42"},
        {"stored-id-42\r\n\n", true, "stored-id-42"},
        {longest, true, longest.c_str()},
        {longest + "B", false, ""},
        {"two words\n", false, ""},
        {"one\ntwo\n", false, ""},
        {std::string("nul\0id", 6), false, ""},
        {"\n", false, ""},
        {"id" + std::string(kDeviceIdFileLimit, '\n'), false, ""},
    };
    for (const auto& c : cases) {
        // A refused text must leave the caller's string as it was. Trailing line ends are dropped,
        // yet a file padded with them past the size limit is refused.
        std::string id = "before";
        EXPECT_EQ(ParseDeviceId(c.bytes, id), c.read) << c.bytes;
        EXPECT_EQ(id, c.read ? std::string(c.id) : std::string("before")) << c.bytes;
    }

    // Through the folder: a fresh identifier takes the place of a line that
    // is too long.
    const std::string before = GetUserDirectory();
    EnvScope env;
    env.Set("ENGINE_DEVICE_ID", nullptr);
    ScratchDir stored("device_id");
    stored.Write("device_id", longest + "TAIL\n");
    SetUserDirectory(stored.path());
    std::string id;
    GetUDID(id);
    EXPECT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(FirstLine(stored.Abs("device_id")), id);
    SetUserDirectory(before);
}

TEST(ConsoleLog, WritesTheLineToStandardError)
{
    // Must exist before the first write to catch it. A null text adds nothing.
    StderrCapture capture;
    AddTextToLog("one line\n");
    AddTextToLog(nullptr);
    EXPECT_EQ(capture.Text(), "one line\n");
}

}  // namespace

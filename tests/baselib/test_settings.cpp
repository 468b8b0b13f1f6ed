// The engine settings store: defaults, binding, the settings file's place and
// form, and saving that never loses the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_size_limit.h"
#include "game_variables.h"
#include "platform.h"
#include "stderr_capture.h"

namespace fs = std::filesystem;

namespace {

// The user directory of this test program: a fresh temporary folder handed to
// the platform layer through ENGINE_USER_DIR before anything asks for it.
const std::string& UserDir()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/settings_test_XXXXXX";
        const char* d = mkdtemp(tmpl);
        std::string path = d ? d : "";
        setenv("ENGINE_USER_DIR", path.c_str(), 1);
        return path;
    }();
    return dir;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Removes the temporary user directory when the program ends.
class RemoveUserDir : public ::testing::Environment {
public:
    void TearDown() override { fs::remove_all(UserDir()); }
};
::testing::Environment* const g_removeUserDir = ::testing::AddGlobalTestEnvironment(new RemoveUserDir);

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Every test gets its own store and its own game, so the settings of one test
// never reach another. The store is a singleton class: the process registry
// owns each one and deletes it at exit.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UserDir().empty());
        ASSERT_EQ(GetUserDirectory(), UserDir());
        shortName = std::string("game_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = UserDir() + "/Kestrow's games/" + shortName;
        file = folder + "/" + shortName + ".xml";
        vars = new cGameVariables();
        vars->m_properties.Set("short_name", shortName);
    }

    // Puts a settings file in place before Initialize (the folder may not
    // exist yet).
    void PlaceFile(const std::string& bytes)
    {
        fs::create_directories(folder);
        WriteFile(file, bytes);
    }

    std::string shortName, folder, file;
    cGameVariables* vars = nullptr;
};

struct Volume {
    float level = 1.0f;
    int sets = 0;
    void Get(float& v) { v = level; }
    void Set(const float& v)
    {
        level = v;
        ++sets;
    }
};

}  // namespace

TEST_F(Settings, DefaultsAfterConstruction)
{
    const struct {
        const char* name;
        const char* value;
    } defaults[] = {
        {"music_volume", "0.7"}, {"sound_volume", "0.7"}, {"application_name", ""},
        {"application_version", ""}, {"log", "true"}, {"low_quality", "false"},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(vars->GetVariable(d.name), d.value) << d.name;
    EXPECT_EQ(vars->GetSavedNames(), std::vector<std::string>{"low_quality"});
    EXPECT_EQ(vars->GetSettingsFile(), "");
}

TEST_F(Settings, FirstStartCreatesFolderAndSaveWritesTheFile)
{
    ASSERT_FALSE(fs::exists(folder));
    EXPECT_TRUE(vars->Initialize());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(vars->GetSettingsFolder(), folder);
    EXPECT_EQ(vars->GetSettingsFile(), file);
    EXPECT_EQ(vars->GetVariable("log_directory"), folder);
    EXPECT_EQ(vars->GetVariable("engine_directory"), folder);

    int width = 640;
    bool window = false;
    vars->RegisterVariable("b", true, "x");
    vars->RegisterValue("video.width", true, width);
    vars->RegisterVariable("a", true, "y");
    vars->RegisterVariable("b", true, "z");  // listed once, value reset
    vars->RegisterValue("video.window", true, window);
    vars->RegisterVariable("unsaved", false, "n");
    vars->m_properties.Set("also_unsaved", "m");
    width = 800;

    ASSERT_TRUE(vars->Save());
    EXPECT_EQ(ReadFile(file), std::string(kDeclaration) +
                                  "<config>\n"
                                  "\t<config>\n"
                                  "\t\t<item id=\"low_quality\" value=\"false\"/>\n"
                                  "\t\t<item id=\"b\" value=\"z\"/>\n"
                                  "\t\t<item id=\"video.width\" value=\"800\"/>\n"
                                  "\t\t<item id=\"a\" value=\"y\"/>\n"
                                  "\t\t<item id=\"video.window\" value=\"false\"/>\n"
                                  "\t</config>\n"
                                  "</config>");
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(Settings, FileOverridesDefaultsAndBoundStartValues)
{
    // Any root name is accepted, and any element name for an item.
    PlaceFile(std::string(kDeclaration) +
              "<settings>\n"
              "\t<config>\n"
              "\t\t<item id=\"music_volume\" value=\"0.25\"/>\n"
              "\t\t<item id=\"video.width\" value=\"1024\"/>\n"
              "\t\t<entry id=\"low_quality\" value=\"true\"/>\n"
              "\t\t<item id=\"extra\" value=\"kept &amp; dropped\"/>\n"
              "\t\t<item value=\"nameless\"/>\n"
              "\t</config>\n"
              "</settings>");
    ASSERT_TRUE(vars->Initialize());
    EXPECT_EQ(vars->GetVariable("extra"), "kept & dropped");
    EXPECT_EQ(vars->GetVariable(""), "nameless");
    EXPECT_EQ(vars->GetVariable("sound_volume"), "0.7");  // the file is silent

    int width = 320;
    Volume music;
    vars->RegisterValue("video.width", true, width);
    vars->RegisterFunctions("music_volume", true, &music, &Volume::Get, &Volume::Set);
    EXPECT_EQ(width, 1024);
    EXPECT_FLOAT_EQ(music.level, 0.25f);

    music.level = 0.5f;
    ASSERT_TRUE(vars->Save());

    // The names nothing registered as saved are gone from the file; the
    // values come from the bound variable and the getter.
    cGameVariables* again = new cGameVariables();
    again->m_properties.Set("short_name", shortName);
    ASSERT_TRUE(again->Initialize());
    EXPECT_EQ(again->GetVariable("video.width"), "1024");
    EXPECT_FLOAT_EQ(std::strtof(again->GetVariable("music_volume").c_str(), nullptr), 0.5f);
    EXPECT_EQ(again->GetVariable("low_quality"), "true");
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("extra"), std::string::npos);
    EXPECT_EQ(text.find("nameless"), std::string::npos);
}

TEST_F(Settings, DamagedFilesLoadWhatTheyCan)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* lowQuality;  // value of "low_quality" afterwards
        const char* extra;       // value of "extra" afterwards ("-" when never set)
        bool damaged;            // logged and a copy kept beside it
    } cases[] = {
        {"empty file", "", "false", "-", true},
        {"not XML", "this is not xml at all", "false", "-", true},
        {"mismatched tags", "<config><config><item id=\"low_quality\" value=\"true\"/></x></config>",
         "false", "-", true},
        {"no config element", "<config><other><item id=\"low_quality\" value=\"true\"/></other></config>",
         "false", "-", false},
        {"cut after the first item",
         "<config><config><item id=\"low_quality\" value=\"true\"/><item id=\"extra\" val", "true", "", true},
        {"cut inside a value", "<config><config><item id=\"extra\" value=\"abc", "false", "abc", true},
        {"cut in the last end tag", "<config><config><item id=\"low_quality\" value=\"true\"/></config></con",
         "true", "-", true},
        {"binary junk", std::string("\0\xFF<\"=\x01/>", 8), "false", "-", true},
    };
    for (const auto& c : cases) {
        std::remove((file + ".damaged").c_str());
        cGameVariables* v = new cGameVariables();
        v->m_properties.Set("short_name", shortName);
        v->m_properties.Set("extra", "-");
        PlaceFile(c.bytes);
        StderrCapture log;
        v->Initialize();
        EXPECT_EQ(v->GetVariable("low_quality"), c.lowQuality) << c.what;
        EXPECT_EQ(v->GetVariable("extra"), c.extra) << c.what;
        // The next save writes a whole file; the damaged one stays beside it.
        EXPECT_TRUE(v->Save());
        EXPECT_EQ(fs::exists(file + ".damaged"), c.damaged) << c.what;
        EXPECT_EQ(CountOf(log.Text(), "is damaged; a copy is kept"), c.damaged ? 1 : 0) << c.what;
        if (c.damaged) {
            EXPECT_EQ(ReadFile(file + ".damaged"), c.bytes) << c.what;
        }
    }
}

TEST_F(Settings, FailedSaveIsReportedAndKeepsTheOldFile)
{
    // Before Initialize there is no file to write.
    EXPECT_FALSE(vars->Save());

    ASSERT_TRUE(vars->Initialize());
    vars->RegisterVariable("name", true, "first");
    ASSERT_TRUE(vars->Save());
    const std::string good = ReadFile(file);
    ASSERT_NE(good.find("first"), std::string::npos);

    // Out of room: the write of the new file fails part-way.
    vars->RegisterVariable("name", true, "second, and long enough not to fit in the limit");
    FileSizeLimit limit(32);
    ASSERT_TRUE(limit.active());
    const bool saved = vars->Save();
    limit.Restore();
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(file), good);

    // The folder cannot be written (a read-only folder, for users other than
    // root) or cannot exist at all (a plain file took its place).
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        EXPECT_FALSE(vars->Save());
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(ReadFile(file), good);
    }
    const std::string moved = folder + ".moved";
    fs::rename(folder, moved);
    WriteFile(folder, "in the way");
    EXPECT_FALSE(vars->Save());
    fs::remove(folder);
    fs::rename(moved, folder);
    EXPECT_EQ(ReadFile(file), good);

    // Once the disk is fine again the save goes through.
    EXPECT_TRUE(vars->Save());
    EXPECT_NE(ReadFile(file).find("second"), std::string::npos);
}

// The whole program path with a stand-in game: RunApplication with the
// shell's options makes the (offscreen) window, runs the entry point on the
// game thread with the view's context, paces or steps the frames, captures
// them as PNG files and ends with the entry point's status.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "app_delegate.h"
#include "app_settings.h"
#include "ended_process.h"
#include "file.h"
#include "game_variables.h"
#include "gl_view.h"
#include "iphone_application.h"
#include "math_lib.h"
#include "platform.h"
#include "run_options.h"
#include "scratch_dir.h"
#include "stderr_capture.h"

namespace {

// Clears every frame to red and presents it.
class ClearingGame : public cGameBaseApp {
public:
    bool IsGraphicsReady() override { return true; }
    bool Update(float) override
    {
        ++frames;
        return true;
    }
    void Render() override
    {
        BeginDraw();
        glClearColor(1.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        EndDraw();
    }
    void Save() override { ++saves; }
    void GameDidBecomeActive() override {}
    void GameWillGoBackground() override {}
    std::atomic<int> frames{0};
    std::atomic<int> saves{0};
};

ClearingGame* g_game = nullptr;
std::atomic<int> g_argc{0};

int ClearingEntry(const sApplicationData& data)
{
    g_argc.store(data.argc);
    // The engine's start-up changes into the resource folder.
    if (chdir("/") != 0)
        return 7;
    InitializeEAGL();
    SetCADisplayLinkInterval(1);
    const int result = Singletone<ciPhoneApplication>::instance()->Run(g_game);
    return result == 0 ? 5 : 6;  // a status of its own, handed on by the program
}

// No singletons and no app settings: what a process starts with.
void FreshState()
{
    SingletoneManager::process().DeleteAll();
    cAppSettings::Shared().Reset();
}

// Runs the program on `args` (kept alive for the run).
int RunProgram(std::vector<std::string>& args, GameEntryPoint entry)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return RunApplication(int(args.size()), argv.data(), entry);
}

// Changes into a folder and back.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path)
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) != nullptr)
            m_before = buffer;
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingDirectory() { EXPECT_EQ(chdir(m_before.c_str()), 0); }

private:
    std::string m_before;
};

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The pixel at the middle of a PNG file (RGBA), or 0.
uint32_t MiddlePixel(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return 0;
    const size_t at = (size_t(image.height / 2) * image.width + image.width / 2) * 4;
    return uint32_t(pixels[at]) | uint32_t(pixels[at + 1]) << 8 | uint32_t(pixels[at + 2]) << 16 |
           uint32_t(pixels[at + 3]) << 24;
}

}  // namespace

TEST(ProgramRun, AHeadlessRunOfFixedStepsCapturesItsFramesAndEndsWithTheGamesStatus)
{
    FreshState();
    ScratchDir dir("program_run");
    const std::string frames = dir.path() + "/frames";
    ClearingGame game;
    g_game = &game;

    // Relative folders, from the folder the program was started in.
    WorkingDirectory cwd(dir.path());
    std::vector<std::string> args = {"match3",     "--headless", "--frames", "10", "--step", "0.02",
                                     "--capture",  "frames",     "--capture-every", "4",
                                     "--user-dir", "user",       "-level",   "3"};
    EXPECT_EQ(RunProgram(args, &ClearingEntry), 5);

    EXPECT_EQ(game.frames.load(), 10);
    EXPECT_EQ(game.saves.load(), 1);
    EXPECT_EQ(g_argc.load(), int(args.size()));  // the game sees the whole command line
    EXPECT_EQ(GetUserDirectory(), dir.path() + "/user");
    EXPECT_TRUE(GetAppSettingBool("skip_fixed_waits", false));
    for (int f : {0, 4, 8}) {
        char name[64];
        std::snprintf(name, sizeof(name), "/frame_%06d.png", f);
        ASSERT_TRUE(FileExists(frames + name)) << name;
        EXPECT_EQ(MiddlePixel(frames + name), 0xFF0000FFu) << name;
    }
    EXPECT_FALSE(FileExists(frames + "/frame_000001.png"));
    EXPECT_FALSE(IsGLViewCreated());
    g_game = nullptr;
    FreshState();
}

TEST(ProgramRun, UnusableOptionsAndScriptsEndTheProgramBeforeItStarts)
{
    FreshState();
    ScratchDir dir("program_options");
    dir.Write("nan.txt", "@0 tap 10 10\n@1 tap nan 10\n");
    dir.Write("backwards.txt", "@9 quit\n@3 quit\n");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{"match3", "--frames", "none"}, 2, "--frames: unusable value \"none\""},
        {{"match3", "--verbose", "-level", "3"}, 2, "unknown option \"--verbose\""},
        {{"match3", "--input", dir.path()}, 1, "is not a file"},
        {{"match3", "--input", dir.Abs("nan.txt")}, 1, "line 2: bad position \"nan\""},
        {{"match3", "--input", dir.Abs("backwards.txt")}, 1, "line 2: frame 3 comes before the line above"},
        {{"match3", "--capture", dir.Abs("nan.txt")}, 1, "--capture: cannot write frames into"},
        {{"match3", "--capture", dir.Abs("nan.txt") + "/frames"}, 1, "--capture: cannot write frames into"},
    };
    for (auto c : cases) {
        c.args.push_back("--user-dir");
        c.args.push_back(dir.path());
        StderrCapture log;
        EXPECT_EQ(RunProgram(c.args, &ClearingEntry), c.status) << c.said;
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        // Unusable options come with the usage.
        EXPECT_EQ(text.find("usage: match3") != std::string::npos, c.status == 2) << text;
        cAppSettings::Shared().Reset();
    }
    SingletoneManager::process().DeleteAll();
}

namespace {

// Saves its state into the documents folder as the game does.
class SavingGame : public ClearingGame {
public:
    void Save() override
    {
        ClearingGame::Save();
        const std::string path = GetUserDirectory() + "/state.data";
        SaveFileReplacing(path, "state", 5);
    }
};

bool RefuseTheStateFile(enSaveStep step, const std::string& path)
{
    return step != SAVE_STEP_RENAME || path.find("state.data") == std::string::npos;
}

std::vector<unsigned> g_draws;

// Draws a few random numbers after the start-up's seeding, and ends.
int DrawingEntry(const sApplicationData&)
{
    math_lib::randomize();
    g_draws.clear();
    for (int i = 0; i < 4; ++i)
        g_draws.push_back(math_lib::rand());
    return 0;
}

}  // namespace

// A run with a frame limit (or a script) ends with status 1 when its quit
// could not save, naming what was not saved; an earlier failed save that a
// later one made good does not count.
TEST(ProgramRun, AQuitWhoseSaveFailsEndsTheRunWithStatusOne)
{
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "the save is refused" : "the save goes through");
        FreshState();
        ScratchDir dir("program_save");
        SavingGame game;
        g_game = &game;
        NoteUnsavedFile(dir.path() + "/earlier.data");
        const tSaveStepHook before = SetSaveStepHook(refuse ? &RefuseTheStateFile : nullptr);
        std::vector<std::string> args = {"match3", "--headless", "--frames", "3", "--step", "0.02",
                                         "--user-dir", dir.path()};
        StderrCapture log;
        const int status = RunProgram(args, &ClearingEntry);
        SetSaveStepHook(before);
        const std::string text = log.Text();
        EXPECT_EQ(status, refuse ? 1 : 5);
        EXPECT_EQ(text.find("not saved: \"" + dir.path() + "/state.data\"") != std::string::npos, refuse) << text;
        EXPECT_EQ(text.find("earlier.data"), std::string::npos) << text;
        EXPECT_EQ(game.saves.load(), 1);
        g_game = nullptr;
        FreshState();
    }
}

// The same seed gives the same random numbers, another seed others; the
// game never sees the seed's value.
TEST(ProgramRun, ASeededRunReplaysItsRandomNumbers)
{
    ScratchDir dir("program_seed");
    std::vector<std::vector<unsigned>> draws;
    for (const char* seed : {"7", "7", "8"}) {
        FreshState();
        std::vector<std::string> args = {"match3", "--headless", "--seed", seed, "--user-dir", dir.path()};
        EXPECT_EQ(RunProgram(args, &DrawingEntry), 0);
        draws.push_back(g_draws);
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_NE(draws[0], draws[2]);
    std::vector<char*> argv = {const_cast<char*>("match3"), const_cast<char*>("--seed"), const_cast<char*>("7"),
                               const_cast<char*>("-store")};
    EXPECT_EQ(GameArguments(int(argv.size()), argv.data()), std::vector<std::string>{"-store"});
    FreshState();
}

// Saves killed half way left their temporaries: they are gone before the
// game starts, other files stay.
TEST(ProgramRun, TheStartRemovesTheTemporariesOfSavesThatDidNotEnd)
{
    FreshState();
    ScratchDir dir("program_temporaries");
    const std::string dead = std::to_string(EndedProcess());
    const std::string settings = std::string(cGameVariables::kStudioFolder) + "/game/game.xml";
    const std::string left[] = {"app_settings.xml.tmp" + dead + "_0", settings + ".tmp" + dead + "_3",
                                "services/leaderboards.xml.tmp" + dead + "_1"};
    const std::string kept[] = {settings, "photo.jpg.tmp" + dead + "_1"};
    for (const std::string& name : left)
        dir.Write(name, "half");
    for (const std::string& name : kept)
        dir.Write(name, "whole");
    std::vector<std::string> args = {"match3", "--headless", "--user-dir", dir.path()};
    EXPECT_EQ(RunProgram(args, &DrawingEntry), 0);
    for (const std::string& name : left)
        EXPECT_FALSE(FileExists(dir.Abs(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(FileExists(dir.Abs(name))) << name;
    FreshState();
}

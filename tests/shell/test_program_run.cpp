// The whole program path with a stand-in game: RunApplication with the
// shell's options makes the (offscreen) window, runs the entry point on the
// game thread with the view's context, paces or steps the frames, captures
// them as PNG files and ends with the entry point's status.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <png.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "app_delegate.h"
#include "app_settings.h"
#include "gl_view.h"
#include "iphone_application.h"
#include "platform.h"
#include "scratch_dir.h"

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
    InitializeEAGL();
    SetCADisplayLinkInterval(1);
    const int result = Singletone<ciPhoneApplication>::instance()->Run(g_game);
    return result == 0 ? 5 : 6;  // a status of its own, handed on by the program
}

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
    SingletoneManager::process().DeleteAll();
    cAppSettings::Shared().Reset();
    ScratchDir dir("program_run");
    const std::string frames = dir.path() + "/frames";
    ClearingGame game;
    g_game = &game;

    std::vector<std::string> args = {"match3",     "--headless", "--frames", "10", "--step", "0.02",
                                     "--capture",  frames,       "--capture-every", "4",
                                     "--user-dir", dir.path(),   "-level",   "3"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    EXPECT_EQ(RunApplication(int(args.size()), argv.data(), &ClearingEntry), 5);

    EXPECT_EQ(game.frames.load(), 10);
    EXPECT_EQ(game.saves.load(), 1);
    EXPECT_EQ(g_argc.load(), int(args.size()));  // the game sees the whole command line
    EXPECT_EQ(GetUserDirectory(), dir.path());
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
    SingletoneManager::process().DeleteAll();
    cAppSettings::Shared().Reset();
}

TEST(ProgramRun, UnusableOptionsEndTheProgramBeforeItStarts)
{
    std::vector<std::string> args = {"match3", "--frames", "none"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    EXPECT_EQ(RunApplication(int(args.size()), argv.data(), &ClearingEntry), 2);
}

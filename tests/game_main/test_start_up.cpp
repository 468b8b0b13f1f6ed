// The start-up on a machine without packs: what it makes in which order,
// which singletons it pins together for the teardown, and the first
// profile of a first launch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "city_data.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "game_scene.h"
#include "game_seams.h"
#include "game_variables.h"
#include "file.h"
#include "iphone_application.h"
#include "gl_view.h"
#include "pack_writer.h"
#include "platform_linux.h"
#include "profile.h"
#include "profile_manager.h"
#include "scratch_dir.h"
#include "screenplay_manager.h"
#include "singleton.h"
#include "sound_device.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_game_main.h"
#include "webm_movie_manager.h"

namespace {

class StartUpTest : public GameWindowTest {
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        // A resource folder with the least the start-up needs: a pack
        // "data" with the game's configuration and nothing else.
        SetResourceFilePath(resources.path());
        cPackWriter pack;
        pack.AddEntry("xml", "game_config", std::string("<game_config/>"));
        pack.WriteFile(resources.path() + "/data");
    }

    // Where in the teardown order the singleton dies (-1: not registered).
    static int DeathIndex(SingletoneBase* s)
    {
        const std::vector<SingletoneBase*> order = SingletoneManager::process().GetOrder();
        auto it = std::find(order.begin(), order.end(), s);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }

    // A launch after the last: every singleton goes, the start-up runs
    // again.
    static void Relaunch()
    {
        SingletoneManager::process().DeleteAll();
        Profile::m_active = nullptr;
        StartGameServices(sApplicationData());
    }
    static std::string FileBytes(const std::string& path)
    {
        cFileStream file(path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
        cMemoryStream whole(&file);
        return std::string(reinterpret_cast<const char*>(whole.data()), whole.size());
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        cFileStream file(path, FILE_CREATE_ALWAYS, FILE_ACCESS_WRITE);
        file.write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    }

    ScratchDir resources{"start_up_res"};
};

TEST_F(StartUpTest, ServicesComeInOrderAndThePinnedPairsDieTogether)
{
    ASSERT_TRUE(view);
    sApplicationData data;
    StartGameServices(data);

    const std::vector<std::string> services = {
        "cGameVariables", "MessageManager", "cProfileManager", "ciPhoneApplication", "cGraphics", "cInput",
        "cGameScene", "cTextManager", "cSnd", "cResourceManager", "GraphicsEx::cLightManager", "cPhysEngine2D",
        "WebmMovieManager", "cRenderManager", "packs", "cCheatManager", "XmlParameters", "RateAPI", "ReportingAPI",
        "GameCenterAPI", "BrowserAPI", "RewardAPI", "MainMenuButtonsManager", "profiles", "cGraphicsText",
    };
    EXPECT_EQ(StartUpSteps(), services);

    // A first launch has exactly one profile, active before the game exists.
    ASSERT_NE(Profile::m_active, nullptr);
    EXPECT_EQ(Singletone<cProfileManager>::instance()->GetActiveName(), L"Player");

    // The pinned pairs: the scene dies directly before the movie manager
    // (the last placement of the scene), the profile manager directly before
    // the sound device, and the scene before the profile manager.
    const int movies = DeathIndex(Singletone<WebmMovieManager>::instance());
    const int scene = DeathIndex(Singletone<cGameScene>::instance());
    const int profiles = DeathIndex(Singletone<cProfileManager>::instance());
    const int sound = DeathIndex(Singletone<cSnd>::instance());
    ASSERT_GE(scene, 0);
    EXPECT_EQ(movies, scene + 1);
    EXPECT_EQ(sound, profiles + 1);
    EXPECT_LT(scene, profiles);

    {
        cGame game;
        // "-empty": no loading screen.
        EXPECT_FALSE(StartGameFlow(game, {"-empty"}));
        const std::vector<std::string>& steps = StartUpSteps();
        const std::vector<std::string> flow(steps.begin() + static_cast<long>(services.size()), steps.end());
        const std::vector<std::string> expected = {"GameManager", "XmlParametersCache", "cAnimationQueue",
                                                   "MarketingStats", "SetInitFinished"};
        EXPECT_EQ(flow, expected);
        EXPECT_EQ(Singletone<GameManager>::instance()->GetGame(), &game);
        EXPECT_EQ(Singletone<GameManager>::instance()->GetRoot()->GetParent(),
                  Singletone<cGameScene>::instance()->GetCamera());
    }
}

// Every seam of the game has its creator once the start-up began; one left
// empty stops the start-up with an error that names it.  The trophy room's
// slot is never filled and is not asked for.
TEST_F(StartUpTest, EverySeamHasItsCreatorAndAMissingOneIsAStartUpError)
{
    ASSERT_TRUE(view);
    ASSERT_TRUE(StartGameServices(sApplicationData()));
    EXPECT_EQ(MissingGameSeams(), std::vector<std::string>{});
    EXPECT_EQ(GameSeams().flow_forms[FLOW_TROPHY_ROOM], nullptr);

    struct Case {
        const char* name;
        void (*clear)(sGameSeams&);
    };
    const Case cases[] = {
        {"board", [](sGameSeams& s) { s.flow_forms[FLOW_BOARD] = nullptr; }},
        {"mini game", [](sGameSeams& s) { s.flow_forms[FLOW_MINIGAME] = nullptr; }},
        {"city data", [](sGameSeams& s) { s.startup[STARTUP_CITY_DATA] = nullptr; }},
        {"tutorial hints", [](sGameSeams& s) { s.help_manager = nullptr; }},
        {"board's restart", [](sGameSeams& s) { s.board.restart = nullptr; }},
        {"stage map's loading", [](sGameSeams& s) { s.board.stage_load = nullptr; }},
    };
    for (const Case& c : cases) {
        const sGameSeams saved = GameSeams();
        c.clear(GameSeams());
        StderrCapture capture;
        EXPECT_FALSE(CheckGameSeams()) << c.name;
        EXPECT_EQ(MissingGameSeams(), std::vector<std::string>{c.name});
        const std::string line = std::string("Start-up: this build has no creator for the ") + c.name;
        EXPECT_NE(capture.Text().find(line), std::string::npos) << capture.Text();
        GameSeams() = saved;
    }
    EXPECT_TRUE(CheckGameSeams());
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST_F(StartUpTest, QuittingSavesTheProfileTheIndexAndTheSettingsFirst)
{
    ASSERT_TRUE(view);
    StartGameServices(sApplicationData());
    cGame game;
    StartGameFlow(game, {"-empty"});
    ASSERT_NE(Profile::m_active, nullptr);
    // Nothing on disk yet: what the quit writes is all there is.
    const std::string settings = Singletone<cGameVariables>::instance()->GetSettingsFile();
    const std::string profile = cProfileManager::GetFullFileName(L"Player");
    std::remove(settings.c_str());
    std::remove(profile.c_str());
    ASSERT_FALSE(FileExists(profile));

    Singletone<GameManager>::instance()->OnQuitGame(nullptr);
    EXPECT_TRUE(Singletone<ciPhoneApplication>::instance()->is_terminated());
    EXPECT_TRUE(FileExists(profile)) << profile;
    EXPECT_TRUE(FileExists(settings)) << settings;
}

TEST_F(StartUpTest, LocationMakesATestProfileOnlyWhenNoneIsActive)
{
    ASSERT_TRUE(view);
    StartGameServices(sApplicationData());
    cProfileManager* profiles = Singletone<cProfileManager>::instance();
    cGame game;
    cCallback<cGameObject*> start = MakeCallback(&game, &cGame::OnGame);
    // A profile is active: nothing changes.
    EXPECT_FALSE(game.UseCommandLine({"-location"}, start, start));
    EXPECT_EQ(profiles->GetActiveName(), L"Player");

    Profile::m_active->UnSelect(false);
    ASSERT_EQ(Profile::m_active, nullptr);
    EXPECT_FALSE(game.UseCommandLine({"-location", "-store"}, start, start));
    ASSERT_NE(Profile::m_active, nullptr);
    EXPECT_EQ(profiles->GetActiveName(), L"Test");
    EXPECT_TRUE(start == MakeCallback(&game, &cGame::OnGame));  // the rest is not looked at
}

TEST_F(StartUpTest, TheStoryResetsOnTheFirstSelectionAndTheCityComesWithTheFlow)
{
    ASSERT_TRUE(view);
    StderrCapture capture;
    StartGameServices(sApplicationData());
    // The first profile's selection made the story and its dialog window.
    ASSERT_TRUE(Singletone<cScreenplayManager>::m_bReady);
    EXPECT_NE(Singletone<cScreenplayManager>::instance()->GetDialogForm(), nullptr);
    EXPECT_FALSE(Singletone<cCityData>::m_bReady);
    cGame game;
    StartGameFlow(game, {"-empty"});
    EXPECT_TRUE(Singletone<cCityData>::m_bReady);
    const std::string log = capture.Text();
    EXPECT_EQ(log.find("has no step for the city data"), std::string::npos) << log;
}

// The player's index damaged or gone between two launches: the next launch
// plays on with the same profile and its progress (before, an empty
// "Player" took the place of the saved one, whose file was put aside).
TEST_F(StartUpTest, ALaunchAfterTheIndexWasDamagedOrLostKeepsThePlayersProgress)
{
    ASSERT_TRUE(view);
    const struct {
        const char* what;
        std::string index;  // "" no index file
    } cases[] = {{"gone", ""}, {"garbage", "garbage"}, {"cut", "cut"}};
    int medals = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++medals;
        Relaunch();
        ASSERT_NE(Profile::m_active, nullptr);
        Profile::m_active->SetVariableInt("global.medalsCount", medals);
        ASSERT_TRUE(Profile::m_active->Save());
        ASSERT_TRUE(Singletone<cProfileManager>::instance()->Save());
        const std::string index = cProfileManager::GetProfilesDir() + cProfileManager::kIndexName;
        const std::string bytes = FileBytes(index);
        std::remove(index.c_str());
        if (!c.index.empty())
            WriteFile(index, c.index == "cut" ? bytes.substr(0, bytes.size() / 2) : c.index);

        Relaunch();
        cProfileManager* profiles = Singletone<cProfileManager>::instance();
        ASSERT_NE(Profile::m_active, nullptr);
        EXPECT_EQ(profiles->GetActiveName(), L"Player");
        EXPECT_EQ(Profile::m_active->GetVariableInt("global.medalsCount"), medals);
        EXPECT_FALSE(FileExists(cProfileManager::GetFullFileName(L"Player") + ".bad"));
        EXPECT_TRUE(profiles->ValidateCurrentProfile()) << "nothing to tell the player";
    }
}

// A player whose profile file and its last good copy are both damaged is
// told at the main menu and plays on with a fresh profile.  The damaged
// profile was never selected, so what a selection makes (the story, the
// level list) was made in the start-up all the same: the fresh profile's
// selection makes no singleton after it (before, three were made late).
TEST_F(StartUpTest, AProfileWhoseFileAndCopyAreDamagedIsReplacedWithNothingMadeLate)
{
    ASSERT_TRUE(view);
    const struct {
        const char* what;
        bool cut;  // cut in half, else garbage
        bool copy;  // the last good copy is there (damaged the same way)
    } cases[] = {{"garbage, and its copy", false, true}, {"cut short, and its copy", true, true},
                 {"garbage, no copy", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Relaunch();
        ASSERT_NE(Profile::m_active, nullptr);
        Profile::m_active->SetCurrentLevel(9);
        ASSERT_TRUE(Profile::m_active->Save());
        ASSERT_TRUE(Singletone<cProfileManager>::instance()->Save());
        const std::string path = cProfileManager::GetFullFileName(L"Player");
        const std::string last = cProfileManager::GetLastGoodPath(path);
        const std::string bytes = FileBytes(path);
        const std::string damaged = c.cut ? bytes.substr(0, bytes.size() / 2) : std::string("garbage");
        WriteFile(path, damaged);
        std::remove(last.c_str());
        if (c.copy)
            WriteFile(last, damaged);

        Relaunch();
        cProfileManager* profiles = Singletone<cProfileManager>::instance();
        ASSERT_NE(profiles->GetActiveProfile(), nullptr);
        EXPECT_FALSE(profiles->GetActiveProfile()->IsValid());
        cGame game;
        StartGameFlow(game, {"-empty"});
        // What the main menu does first.
        StderrCapture capture;
        EXPECT_FALSE(profiles->ValidateCurrentProfile()) << "the player is told";
        const std::string log = capture.Text();
        EXPECT_EQ(log.find("singleton creation after app initialization"), std::string::npos) << log;
        ASSERT_NE(Profile::m_active, nullptr);
        EXPECT_TRUE(Profile::m_active->IsValid());
        EXPECT_EQ(profiles->GetActiveName(), L"Player");
        EXPECT_EQ(Profile::m_active->GetCurrentLevel(), 1) << "a fresh profile";
        EXPECT_TRUE(FileExists(path + ".bad"));
    }
}

}  // namespace

// Leaderboards and achievements: progress and completion, analytics once per
// achievement in the slot of the game time, what waits until the service
// takes it and is sent again at every load, the local leaderboard file, the
// dashboard, and the saved block.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_settings.h"
#include "game_center_api.h"
#include "reporting_api.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_services.h"
#include "support_templates.h"

namespace {

using namespace service_templates;
using Api = GameCenterAPIConsts::API;

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GameCenterTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        UseTemplates(kEngineEvents, kGameEvents);
        Set("service.leaderboards", "log");
        gc = GameCenterAPI::instance();
        ClearLog("analytics");
    }
    // Game time as if earlier runs had played that long.
    void PlayedFor(float seconds)
    {
        cMemoryStream block;
        block.put(seconds);
        block.seek(0, SEEK_OFFSET_BEGIN);
        ReportingAPI::instance()->Load(L"", &block, 0);
    }
    // A block holding these pending entries (and, from version 1, reported ids).
    static cMemoryStream Block(const std::vector<std::string>& achievements,
                               const std::vector<std::pair<std::string, uint32_t>>& scores,
                               const std::vector<std::string>* reported)
    {
        cMemoryStream block;
        block.put(static_cast<uint32_t>(achievements.size()));
        for (const auto& a : achievements)
            block.put(a);
        block.put(static_cast<uint32_t>(scores.size()));
        for (const auto& s : scores) {
            block.put(s.first);
            block.put(s.second);
        }
        if (reported != nullptr) {
            block.put(static_cast<uint32_t>(reported->size()));
            for (const auto& a : *reported)
                block.put(a);
        }
        block.seek(0, SEEK_OFFSET_BEGIN);
        return block;
    }
    GameCenterAPI* gc = nullptr;
};

TEST_F(GameCenterTest, AchievementsAreReportedOnceInTheSlotOfTheGameTime)
{
    gc->SubmitAchievement("half", Api::API_DASHBOARD, 50.7f);
    gc->SubmitAchievement("none", Api::API_DASHBOARD, -3.f);
    EXPECT_EQ(Records("analytics"), Lines{});  // progress is not reported
    EXPECT_TRUE(gc->GetPendingAchievements().empty());

    const struct {
        float played;
        const char* id;
        const char* sent;
    } cases[] = {
        {0.f, "first", "ReportToDuzirAPI api=0 name=achievement timed=0 p:t0=first"},
        {29.f * 60.f, "early", "ReportToDuzirAPI api=0 name=achievement timed=0 p:t0=early"},
        {65.f * 60.f, "hour", "ReportToDuzirAPI api=0 name=achievement timed=0 p:t2=hour"},
        {149.f * 60.f, "late", "ReportToDuzirAPI api=0 name=achievement timed=0 p:t4=late"},
        {4.f * 3600.f, "long", "ReportToDuzirAPI api=0 name=achievement timed=0 p:t5=long"},
        {1e30f, "forever", "ReportToDuzirAPI api=0 name=achievement timed=0 p:t5=forever"},
    };
    for (const auto& c : cases) {
        PlayedFor(c.played);
        gc->SubmitAchievement(c.id, Api::API_GAME_CENTER, 100.f);
        gc->SubmitAchievement(c.id, Api::API_GAME_CENTER, 120.f);  // a second completion reports nothing
        EXPECT_EQ(Records("analytics"), Lines{c.sent}) << c.id;
        ClearLog("analytics");
    }
    // Every submission still goes to the service.
    const Lines submitted = Records("leaderboards");
    ASSERT_EQ(submitted.size(), 14u);
    EXPECT_EQ(submitted[0], "SubmitAhievementToOFWithProgress id=half percent=50");
    EXPECT_EQ(submitted[1], "SubmitAhievementToOFWithProgress id=none percent=0");
    EXPECT_EQ(submitted[2], "SubmitAhievementToOF id=first");
    EXPECT_EQ(submitted[3], "SubmitAhievementToOF id=first");
}

TEST_F(GameCenterTest, WhatTheServiceDidNotTakeWaitsAndIsSentAgainAtEveryLoad)
{
    // Off: nothing is taken.
    Set("service.leaderboards", "off");
    gc->SubmitHighscore(1200, "best", Api::API_GAME_CENTER);
    gc->SubmitHighscore(900, "best", Api::API_GAME_CENTER);  // the higher one waits
    gc->SubmitHighscore(30, "combo", Api::API_GAME_CENTER);
    gc->SubmitAchievement("stage1", Api::API_GAME_CENTER, 100.f);
    NextFrame();
    EXPECT_EQ(gc->GetPendingScores(), (std::map<std::string, uint32_t>{{"best", 1200}, {"combo", 30}}));
    EXPECT_EQ(gc->GetPendingAchievements(), std::set<std::string>{"stage1"});
    EXPECT_EQ(Records("analytics", "ReportToDuzirAPI").size(), 4u);  // three scores, one achievement

    // Saved and loaded while the service is still off: sent again, kept.
    cMemoryStream saved;
    gc->Save(L"", &saved);
    ClearLog("analytics");
    saved.seek(0, SEEK_OFFSET_BEGIN);
    gc->Load(L"", &saved, 1);
    NextFrame();
    EXPECT_EQ(gc->GetPendingScores().size(), 2u);
    // Two pending scores: event 1000013 twice; the achievement was reported
    // before, so not again.
    EXPECT_EQ(Records("analytics"), (Lines{"ReportToDuzirAPI api=0 name=highscore timed=0",
                                           "ReportToDuzirAPI api=0 name=highscore timed=0"}));

    // The service is back: the next load sends everything and each entry
    // leaves the lists once the service took it (at the next frame).
    Set("service.leaderboards", "log");
    saved.seek(0, SEEK_OFFSET_BEGIN);
    gc->Load(L"", &saved, 1);
    EXPECT_EQ(gc->GetPendingScores().size(), 2u);
    NextFrame();
    EXPECT_TRUE(gc->GetPendingScores().empty());
    EXPECT_TRUE(gc->GetPendingAchievements().empty());
    EXPECT_EQ(Records("leaderboards"), (Lines{"SubmitAhievementToOF id=stage1", "SubmitHighscoreToOF leaderboard=best score=1200",
                                              "SubmitHighscoreToOF leaderboard=combo score=30"}));

    // A load of what was saved since sends nothing.
    ClearLog("leaderboards");
    cMemoryStream empty;
    gc->Save(L"", &empty);
    empty.seek(0, SEEK_OFFSET_BEGIN);
    gc->Load(L"", &empty, 1);
    NextFrame();
    EXPECT_EQ(Records("leaderboards"), Lines{});

    // An answer for a lower score leaves a higher one submitted since.
    gc->SubmitHighscore(100, "best", Api::API_GAME_CENTER);
    Set("service.leaderboards", "off");
    gc->SubmitHighscore(500, "best", Api::API_GAME_CENTER);
    NextFrame();
    EXPECT_EQ(gc->GetPendingScores(), (std::map<std::string, uint32_t>{{"best", 500}}));
}

TEST_F(GameCenterTest, TheBlockFormAndItsOlderVersion)
{
    const std::vector<std::string> reported{"old"};
    cMemoryStream v1 = Block({"b", "a"}, {{"z", 5}, {"y", 7}}, &reported);
    Set("service.leaderboards", "off");  // keep them pending
    gc->Load(L"", &v1, 1);
    NextFrame();
    cMemoryStream out;
    gc->Save(L"", &out);
    const std::string bytes(reinterpret_cast<const char*>(out.data()), out.size());
    EXPECT_EQ(bytes, std::string("\2\0\0\0" "\1\0\0\0a" "\1\0\0\0b"
                                 "\2\0\0\0" "\1\0\0\0y\7\0\0\0" "\1\0\0\0z\5\0\0\0"
                                 "\3\0\0\0" "\1\0\0\0a" "\1\0\0\0b" "\3\0\0\0old",
                                 57));

    // Version 0 has no reported list: the reported set stays.
    cMemoryStream v0 = Block({}, {{"x", 1}}, nullptr);
    gc->Load(L"", &v0, 0);
    EXPECT_EQ(gc->GetReportedAchievements(), (std::set<std::string>{"a", "b", "old"}));
    EXPECT_TRUE(gc->GetPendingAchievements().empty());

    // A cut block loads what it holds; a new store empties the pending lists.
    cMemoryStream cut;
    cut.put(uint32_t(3));
    cut.put(std::string("only"));
    cut.seek(0, SEEK_OFFSET_BEGIN);
    gc->Load(L"", &cut, 1);
    EXPECT_EQ(gc->GetPendingAchievements(), std::set<std::string>{"only"});
    gc->CreateNew(L"");
    EXPECT_TRUE(gc->GetPendingAchievements().empty());
    EXPECT_TRUE(gc->GetPendingScores().empty());
    EXPECT_FALSE(gc->GetReportedAchievements().empty());
}

TEST_F(GameCenterTest, TheLocalLeaderboardKeepsTheBestOfEach)
{
    Set("service.leaderboards", "local");
    const std::string path = dir.Abs("services/leaderboards.xml");
    gc->SubmitHighscore(1200, "best", Api::API_GAME_CENTER);
    gc->SubmitHighscore(900, "best", Api::API_GAME_CENTER);
    gc->SubmitAchievement("stage", Api::API_GAME_CENTER, 40.f);
    gc->SubmitAchievement("stage", Api::API_GAME_CENTER, 20.f);
    gc->SubmitAchievement("done", Api::API_GAME_CENTER, 100.f);
    NextFrame();
    EXPECT_TRUE(gc->GetPendingScores().empty());
    EXPECT_TRUE(gc->GetPendingAchievements().empty());
    sLocalLeaderboard board;
    ASSERT_TRUE(board.Read(path));
    EXPECT_EQ(board.GetScore("best"), 1200u);
    EXPECT_EQ(board.GetAchievement("stage"), 40);
    EXPECT_EQ(board.GetAchievement("done"), 100);

    // Entries with bad numbers are skipped; a damaged file is kept aside
    // and a new one started, so a score is never refused for it.
    dir.Write("services/leaderboards.xml", "<leaderboards><score board=\"a\" value=\"-4\"/><score value=\"3\"/>"
                                           "<achievement id=\"x\" percent=\"101\"/><score board=\"ok\" value=\"8\"/>"
                                           "</leaderboards>");
    {
        StderrCapture log;
        ASSERT_TRUE(board.Read(path));
        EXPECT_EQ(CountOf(log.Text(), "Warning: "), 3);
    }
    EXPECT_EQ(board.scores.size(), 1u);
    // A file cut short is damaged too: the scores after the cut would be
    // lost to the next write.  Each damaged file is kept in a copy of its
    // own (".damaged", ".damaged2" ...).
    const std::vector<std::string> damagedFiles = {
        "<leaderboards><a></b></leaderboards>", "<rewards/>", "garbage",
        "<leaderboards><score board=\"a\" value=\"10\"/><score board=\"b\" val",
        "<leaderboards><score board=\"a\" value=\"10\"/></leaderboa"};
    for (size_t n = 0; n < damagedFiles.size(); ++n) {
        dir.Write("services/leaderboards.xml", damagedFiles[n]);
        StderrCapture log;
        gc->SubmitHighscore(5, "fresh", Api::API_GAME_CENTER);
        EXPECT_NE(log.Text().find("is damaged; kept as"), std::string::npos) << damagedFiles[n];
        for (size_t k = 0; k <= n; ++k)
            EXPECT_EQ(FileText(path + ".damaged" + (k == 0 ? std::string() : std::to_string(k + 1))), damagedFiles[k]);
    }
    NextFrame();
    ASSERT_TRUE(board.Read(path));
    EXPECT_EQ(board.GetScore("fresh"), 5u);
    EXPECT_TRUE(gc->GetPendingScores().empty());
}

TEST_F(GameCenterTest, DashboardStyleWindowAndAvailability)
{
    gc->ShowDashboard(GameCenterAPIConsts::WINDOW_ACHIEVEMENTS, Api::API_GAME_CENTER);
    EXPECT_EQ(cAppSettings::Shared().GetText("leaderboards.dashboard_style"), "1");
    gc->ShowDashboard(GameCenterAPIConsts::WINDOW_LEADERBOARDS, Api::API_DASHBOARD);
    EXPECT_EQ(cAppSettings::Shared().GetText("leaderboards.dashboard_style"), "0");
    gc->ShowDashboard(GameCenterAPIConsts::WINDOW_DEFAULT, Api::API_NONE);  // the style stays
    EXPECT_EQ(cAppSettings::Shared().GetText("leaderboards.dashboard_style"), "0");
    // The style is kept in the app's settings file.
    EXPECT_NE(FileText(dir.Abs("app_settings.xml")).find("leaderboards.dashboard_style"), std::string::npos);
    gc->EnableAPI(Api::API_GAME_CENTER);
    gc->EnableAPI(Api::API_DASHBOARD);  // set up once
    EXPECT_EQ(Records("leaderboards"), (Lines{"ShowOpenFeintDashboard window=2", "ShowOpenFeintDashboard window=1",
                                              "ShowOpenFeintDashboard window=0", "EnableOpenFeint"}));

    EXPECT_TRUE(gc->IsAPIAvailableOnDevice(Api::API_GAME_CENTER));
    Set("service.leaderboards", "off");
    EXPECT_FALSE(gc->IsAPIAvailableOnDevice(Api::API_GAME_CENTER));
    EXPECT_TRUE(gc->IsAPIAvailableOnDevice(Api::API_DASHBOARD));
}

}  // namespace

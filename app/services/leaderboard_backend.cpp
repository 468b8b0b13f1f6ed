// Leaderboards and achievements: the bridges hand every submission to the
// leaderboard manager (of_manager.h), whose local player takes it here.
// "log" mode records every call and takes every submission; "local" mode
// keeps the best score per leaderboard and the highest progress per
// achievement in "leaderboards.xml" and takes a submission once the file
// holds it; "off" takes nothing.  Answers reach the caller at the next
// frame.
#include <atomic>
#include <mutex>

#include "app_settings.h"
#include "backend_internal.h"
#include "file.h"
#include "service_backends.h"
#include "service_bridges.h"
#include "of_manager.h"

namespace {

const char kLeaderboardFile[] = "leaderboards.xml";

std::atomic<bool> g_enabled{false};
std::mutex g_fileLock;

// Applies one change to the local file; true once the file holds it.
template <class Change>
bool UpdateLocalFile(Change change)
{
    const std::string path = cServiceBackends::DataPath(kLeaderboardFile);
    std::lock_guard<std::mutex> guard(g_fileLock);
    sLocalLeaderboard board;
    if (!board.Read(path)) {
        service_backend::SetDataFileAside(path);
        board = sLocalLeaderboard();
    }
    if (!change(board))
        return true;  // nothing better than what the file holds
    return cFileSystem::CreateDirectory_(cServiceBackends::Folder()) && board.Write(path);
}

// Records or stores one submission; true when the back end took it.
template <class Change>
bool Take(const char* call, const cServiceBackends::tFields& fields, Change change)
{
    switch (cServiceBackends::Mode("leaderboards")) {
    case enServiceMode::Off:
        return false;
    case enServiceMode::Log:
        return cServiceBackends::Log("leaderboards", call, fields);
    case enServiceMode::Local:
        return UpdateLocalFile(change);
    }
    return false;
}

void Record(const char* call, const cServiceBackends::tFields& fields)
{
    if (cServiceBackends::Mode("leaderboards") == enServiceMode::Log)
        cServiceBackends::Log("leaderboards", call, fields);
}

}  // namespace

void service_backend::RestartLeaderboards()
{
    g_enabled = false;
    OFManager::Restart();
}

bool service_backend::TakeScore(const std::string& board, unsigned long score)
{
    return Take("SubmitHighscoreToOF", {{"leaderboard", board}, {"score", service_backend::Unsigned(score)}},
                [&board, score](sLocalLeaderboard& b) { return b.SetScore(board, score); });
}

bool service_backend::TakeAchievement(const std::string& id, int percent)
{
    if (percent >= 100)
        return Take("SubmitAhievementToOF", {{"id", id}},
                    [&id](sLocalLeaderboard& b) { return b.SetAchievement(id, 100); });
    return Take("SubmitAhievementToOFWithProgress", {{"id", id}, {"percent", service_backend::Number(percent)}},
                [&id, percent](sLocalLeaderboard& b) { return b.SetAchievement(id, percent); });
}

bool IsGameCenterAvailbleOnDevice() { return cServiceBackends::Mode("leaderboards") != enServiceMode::Off; }

void EnableOpenFeint()
{
    if (g_enabled.exchange(true))
        return;
    Record("EnableOpenFeint", {});
    OFManager::Shared().initialize();
}

void SetOnlineDashboardType(bool game_center_style)
{
    cAppSettings& settings = cAppSettings::Shared();
    settings.Set("leaderboards.dashboard_style", service_backend::Flag(game_center_style));
    settings.Save();
}

void ShowOpenFeintDashboard(GameCenterAPIConsts::WindowID window)
{
    Record("ShowOpenFeintDashboard", {{"window", service_backend::Number(window)}});
    OFManager::Shared().showWindow(window);
}

void SubmitAhievementToOF(const std::string& id, const tSubmitDone& done) { OFManager::Shared().SubmitOFAchieve(id, done); }

void SubmitAhievementToOFWithProgress(const std::string& id, int percent, const tSubmitDone& done)
{
    OFManager::Shared().SubmitOFAchieve(id, static_cast<float>(percent), done);
}

void SubmitHighscoreToOF(unsigned long score, const std::string& leaderboard, const tSubmitDone& done)
{
    OFManager::Shared().SubmitOFHighscore(leaderboard, static_cast<long long>(score), done);
}

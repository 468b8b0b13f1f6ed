// Leaderboards and achievements.  "log" mode records every call and takes
// every submission; "local" mode keeps the best score per leaderboard and
// the highest progress per achievement in "leaderboards.xml" and takes a
// submission once the file holds it; "off" takes nothing.  Answers reach
// the caller at the next frame.
#include <atomic>
#include <mutex>

#include "app_settings.h"
#include "backend_internal.h"
#include "file.h"
#include "service_backends.h"
#include "service_bridges.h"
#include "service_replies.h"

namespace {

const char kLeaderboardFile[] = "leaderboards.xml";

std::atomic<bool> g_enabled{false};
std::mutex g_fileLock;

void Answer(const tSubmitDone& done, bool accepted)
{
    if (done)
        PostServiceReply([done, accepted] { done(accepted); });
}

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

// Records or stores one submission and answers whether it was taken.
template <class Change>
void Submit(const char* call, const cServiceBackends::tFields& fields, Change change, const tSubmitDone& done)
{
    bool accepted = false;
    switch (cServiceBackends::Mode("leaderboards")) {
    case enServiceMode::Off:
        break;
    case enServiceMode::Log:
        accepted = cServiceBackends::Log("leaderboards", call, fields);
        break;
    case enServiceMode::Local:
        accepted = UpdateLocalFile(change);
        break;
    }
    Answer(done, accepted);
}

void Record(const char* call, const cServiceBackends::tFields& fields)
{
    if (cServiceBackends::Mode("leaderboards") == enServiceMode::Log)
        cServiceBackends::Log("leaderboards", call, fields);
}

}  // namespace

void service_backend::RestartLeaderboards() { g_enabled = false; }

bool IsGameCenterAvailbleOnDevice() { return cServiceBackends::Mode("leaderboards") != enServiceMode::Off; }

void EnableOpenFeint()
{
    if (!g_enabled.exchange(true))
        Record("EnableOpenFeint", {});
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
}

void SubmitAhievementToOF(const std::string& id, const tSubmitDone& done)
{
    Submit("SubmitAhievementToOF", {{"id", id}},
           [&id](sLocalLeaderboard& board) { return board.SetAchievement(id, 100); }, done);
}

void SubmitAhievementToOFWithProgress(const std::string& id, int percent, const tSubmitDone& done)
{
    Submit("SubmitAhievementToOFWithProgress", {{"id", id}, {"percent", service_backend::Number(percent)}},
           [&id, percent](sLocalLeaderboard& board) { return board.SetAchievement(id, percent); }, done);
}

void SubmitHighscoreToOF(unsigned long score, const std::string& leaderboard, const tSubmitDone& done)
{
    Submit("SubmitHighscoreToOF", {{"leaderboard", leaderboard}, {"score", service_backend::Unsigned(score)}},
           [&leaderboard, score](sLocalLeaderboard& board) { return board.SetScore(leaderboard, score); }, done);
}

#pragma once
// Leaderboards and achievements: submits scores and achievements to the
// platform's leaderboard service, shows its dashboard and reports each
// completed achievement to analytics once.  Its global data block (id 1)
// keeps what the service has not taken yet and the achievements reported.
//
//     GameCenterAPI* gc = GameCenterAPI::instance();
//     gc->SubmitHighscore(score, "best_score", GameCenterAPIConsts::API_GAME_CENTER);
//     gc->SubmitAchievement("first_stage", GameCenterAPIConsts::API_GAME_CENTER, 100.f);
//
// A score or a completed achievement waits in the pending lists until the
// service answers that it took it (the answer arrives at a later frame); a
// load of the block sends again whatever is still pending.  Of two pending
// scores for one leaderboard the higher is kept.
//
// Block (version 1): u32 n, n achievement ids; u32 m, m pairs (leaderboard
// id, u32 score); u32 k, k reported achievement ids (texts: u32 byte count,
// the bytes).  Version 0 has no reported list.
//
// The lists are guarded by a lock of their own: the game saves while it goes
// to the background as well.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "data_store.h"
#include "service_consts.h"
#include "singleton.h"
#include "thread.h"

class GameCenterAPI : public Singletone<GameCenterAPI>, public IDataHolder {
public:
    static constexpr int kHolderId = 1;
    static constexpr int kHolderVersion = 1;

    GameCenterAPI();
    ~GameCenterAPI() override;

    // For 2, whether the device offers the service; true otherwise.
    bool IsAPIAvailableOnDevice(GameCenterAPIConsts::API api) const;
    // Lets the platform set the service up.
    void EnableAPI(GameCenterAPIConsts::API api);
    // Style 1 or 2, then the dashboard window.
    void ShowDashboard(GameCenterAPIConsts::WindowID window, GameCenterAPIConsts::API api);
    // Progress below 100 percent is reported as it is (whole percent);
    // 100 and more completes the achievement.
    void SubmitAchievement(const std::string& id, GameCenterAPIConsts::API api, float percent);
    void SubmitHighscore(unsigned long score, const std::string& leaderboard, GameCenterAPIConsts::API api);

    std::set<std::string> GetPendingAchievements();
    std::map<std::string, uint32_t> GetPendingScores();
    std::set<std::string> GetReportedAchievements();

    void Load(const std::wstring& name, cStream* block, int version) override;
    void Save(const std::wstring& name, cStream* block) override;
    void CreateNew(const std::wstring& name) override;

private:
    void SendScore(uint32_t score, const std::string& leaderboard);
    static void OnAchievementAnswer(const std::string& id, bool accepted);
    static void OnScoreAnswer(const std::string& leaderboard, uint32_t score, bool accepted);

    cCriticalSection m_lock;
    std::set<std::string> m_pendingAchievements;
    std::map<std::string, uint32_t> m_pendingScores;
    std::set<std::string> m_reported;
};

/*
 * Sends achievements and scores to the online service and remembers those it has not accepted yet.
 * A submission enters a pending container under m_lock before it is sent, a static answer handler
 * removes it once accepted, and Load sends again what is still waiting. As a global data holder
 * the object stores the pending entries and the achievements already reported.
 */
#include "game_center_api.h"

#include <vector>

#include "reporting_api.h"
#include "service_bridges.h"
#include "stream.h"

GameCenterAPI::GameCenterAPI()
{
    // Registered as global and not per profile, so there is one block for the whole game.
    if (ProfileManagerBase* registry = ProfileManagerBase::GetRegistry())
        registry->RegisterDataHolder(kHolderId, this, true, false, kHolderVersion);
}

GameCenterAPI::~GameCenterAPI() = default;

bool GameCenterAPI::IsAPIAvailableOnDevice(GameCenterAPIConsts::API api) const
{
    // The device is asked about Game Center alone; the other values count as available.
    return api == GameCenterAPIConsts::API_GAME_CENTER ? IsGameCenterAvailbleOnDevice() : true;
}

void GameCenterAPI::EnableAPI(GameCenterAPIConsts::API /*api*/) { EnableOpenFeint(); }

void GameCenterAPI::ShowDashboard(GameCenterAPIConsts::WindowID window, GameCenterAPIConsts::API api)
{
    // Other values of api leave the dashboard type as it was last set.
    if (api == GameCenterAPIConsts::API_DASHBOARD)
        SetOnlineDashboardType(false);
    else if (api == GameCenterAPIConsts::API_GAME_CENTER)
        SetOnlineDashboardType(true);
    ShowOpenFeintDashboard(window);
}

void GameCenterAPI::SubmitAchievement(const std::string& id, GameCenterAPIConsts::API /*api*/, float percent)
{
    // Written as a negated comparison so that NaN lands here as well and is sent as 0. The
    // fraction is cut off: 99.9 is sent as 99.
    if (!(percent >= 100.f)) {
        // Progress is not kept: only a completed achievement waits.
        SubmitAhievementToOFWithProgress(id, percent > 0.f ? static_cast<int>(percent) : 0);
        return;
    }
    bool report = false;
    {
        cCriticalSectionLock guard(m_lock);
        m_pendingAchievements.insert(id);
        // insert tells whether the id is new, so the event below is sent once per achievement even
        // when Load submits it again.
        report = m_reported.insert(id).second;
    }
    // The id is already pending, so even an immediate answer finds it, and the lock is free for
    // the handler to take.
    SubmitAhievementToOF(id, [id](bool accepted) { OnAchievementAnswer(id, accepted); });
    if (!report)
        return;
    const float minutes = Singletone<ReportingAPI>::instance()->GetGameTime() / 60.f;
    // Slots are half hours of play time: 45 minutes gives 1, 149 gives 4, and from 150 on it is 5.
    int slot = 0;
    if (minutes >= 150.f)
        slot = 5;
    else if (minutes > 0.f)
        slot = static_cast<int>(minutes) / 30;
    ReportingEvent event(ReportingAPIConsts::EVENT_ACHIEVEMENT);
    event.SetValue(slot, id);
}

void GameCenterAPI::SubmitHighscore(unsigned long score, const std::string& leaderboard,
                                    GameCenterAPIConsts::API /*api*/)
{
    const uint32_t value = static_cast<uint32_t>(score);
    {
        cCriticalSectionLock guard(m_lock);
        // One score waits per leaderboard, the highest. With 500 pending, a submitted 300 is still
        // sent, but 500 stays, and the acceptance of 300 does not remove it.
        auto it = m_pendingScores.find(leaderboard);
        if (it == m_pendingScores.end())
            m_pendingScores.emplace(leaderboard, value);
        else if (it->second < value)
            it->second = value;
    }
    SendScore(value, leaderboard);
}

// Leaves the pending map alone, so Load can use it for scores that are already in there.
void GameCenterAPI::SendScore(uint32_t score, const std::string& leaderboard)
{
    SubmitHighscoreToOF(score, leaderboard,
                        [leaderboard, score](bool accepted) { OnScoreAnswer(leaderboard, score, accepted); });
    Singletone<ReportingAPI>::instance()->ReportEvent(ReportingAPIConsts::EVENT_HIGHSCORE);
}

// The answers arrive at a later frame; the facade may have been replaced by
// then (a restart of the services), so they go to whichever one lives.
void GameCenterAPI::OnAchievementAnswer(const std::string& id, bool accepted)
{
    // A refused entry stays pending and is tried again at the next Load.
    if (!accepted || !Singletone<GameCenterAPI>::m_bReady)
        return;
    GameCenterAPI* self = Singletone<GameCenterAPI>::sm_pInstance;
    cCriticalSectionLock guard(self->m_lock);
    self->m_pendingAchievements.erase(id);
}

void GameCenterAPI::OnScoreAnswer(const std::string& leaderboard, uint32_t score, bool accepted)
{
    if (!accepted || !Singletone<GameCenterAPI>::m_bReady)
        return;
    GameCenterAPI* self = Singletone<GameCenterAPI>::sm_pInstance;
    cCriticalSectionLock guard(self->m_lock);
    auto it = self->m_pendingScores.find(leaderboard);
    // A higher score submitted since stays until its own answer.
    if (it != self->m_pendingScores.end() && it->second <= score)
        self->m_pendingScores.erase(it);
}

std::set<std::string> GameCenterAPI::GetPendingAchievements()
{
    // The result is a copy made under the lock, so the caller can walk it while answers change the
    // original.
    cCriticalSectionLock guard(m_lock);
    return m_pendingAchievements;
}

std::map<std::string, uint32_t> GameCenterAPI::GetPendingScores()
{
    cCriticalSectionLock guard(m_lock);
    return m_pendingScores;
}

std::set<std::string> GameCenterAPI::GetReportedAchievements()
{
    cCriticalSectionLock guard(m_lock);
    return m_reported;
}

namespace {

void ReadTextSet(cStream* block, std::set<std::string>& out)
{
    out.clear();
    const uint32_t count = StreamConverter::detail::ReadCount(block, 4, "achievement list");
    // A cut block ends the list: nothing is read past its end.
    for (uint32_t i = 0; i < count && block->remaining() != 0; ++i)
        out.insert(block->get<std::string>());
}

void WriteTextSet(cStream* block, const std::set<std::string>& items)
{
    block->put(static_cast<uint32_t>(items.size()));
    for (const std::string& item : items)
        block->put(item);
}

}  // namespace

void GameCenterAPI::Load(const std::wstring& /*name*/, cStream* block, int version)
{
    std::vector<std::string> achievements;
    std::map<std::string, uint32_t> scores;
    {
        cCriticalSectionLock guard(m_lock);
        // Without a block the lists keep their content, and what they hold is still sent again
        // below.
        if (block != nullptr) {
            ReadTextSet(block, m_pendingAchievements);
            m_pendingScores.clear();
            const uint32_t count = StreamConverter::detail::ReadCount(block, 8, "score list");
            for (uint32_t i = 0; i < count && block->remaining() != 0; ++i) {
                std::string leaderboard = block->get<std::string>();
                m_pendingScores[leaderboard] = block->get<uint32_t>();
            }
            // Older blocks end after the scores; m_reported then keeps what it holds.
            if (version > 0)
                ReadTextSet(block, m_reported);
        }
        // The sending works on copies with the lock released, since SubmitAchievement takes m_lock
        // itself and answers may erase entries during the loops.
        achievements.assign(m_pendingAchievements.begin(), m_pendingAchievements.end());
        scores = m_pendingScores;
    }
    // What the service has not taken yet is sent again.
    for (const std::string& id : achievements)
        SubmitAchievement(id, GameCenterAPIConsts::API_NONE, 100.f);
    // The scores are pending already, so they go straight to SendScore.
    for (const auto& score : scores)
        SendScore(score.second, score.first);
}

void GameCenterAPI::Save(const std::wstring& /*name*/, cStream* block)
{
    if (block == nullptr)
        return;
    cCriticalSectionLock guard(m_lock);
    // Load relies on this order: pending achievements, counted pairs of leaderboard and score,
    // then the reported ids, which it reads from version 1 on.
    WriteTextSet(block, m_pendingAchievements);
    block->put(static_cast<uint32_t>(m_pendingScores.size()));
    for (const auto& score : m_pendingScores) {
        block->put(score.first);
        block->put(score.second);
    }
    WriteTextSet(block, m_reported);
}

void GameCenterAPI::CreateNew(const std::wstring& /*name*/)
{
    // m_reported is left as it is, so achievements reported before do not raise their event a
    // second time.
    cCriticalSectionLock guard(m_lock);
    m_pendingAchievements.clear();
    m_pendingScores.clear();
}

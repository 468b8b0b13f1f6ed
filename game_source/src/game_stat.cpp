#include "game_stat.h"

#include <algorithm>

#include "game_core_hooks.h"
#include "xml_parameters.h"

const sGameStat::enKind sGameStat::kRecordOrder[KIND_COUNT] = {
    KIND_TOTEMS, KIND_SCORE_FRENZY, KIND_BONUSES, KIND_CHIPS, KIND_CRYSTALS, KIND_BLOCKERS, KIND_SCORE,
};

namespace {

// Trophy checks take whole numbers, truncated toward zero.
int Whole(float value) { return static_cast<int>(value); }

}  // namespace

void sGameStat::Count(enKind kind)
{
    ++m_combo[kind];
    ++m_level[kind];
    ++m_total[kind];
}

void sGameStat::AddTotemActivationCount()
{
    Count(KIND_TOTEMS);
    CheckWinTrophyGreater("totem_count_per_level", m_level[KIND_TOTEMS]);
}

void sGameStat::AddBonusUsed()
{
    Count(KIND_BONUSES);
    CheckWinTrophyGreater("bonuses_per_combo", m_combo[KIND_BONUSES]);
}

void sGameStat::AddChipDestructed()
{
    Count(KIND_CHIPS);
    m_chipTimes.AddTime(m_levelTime);
    CheckWinTrophyGreater("total_chips_destructed", m_total[KIND_CHIPS]);
}

void sGameStat::AddCrystalCollected()
{
    Count(KIND_CRYSTALS);
    m_crystalTimes.AddTime(m_levelTime);
    const int window = Singletone<XmlParameters>::instance()->GetInt("trophy/crystals_per_time/time");
    CheckWinTrophyGreater("crystals_per_time", m_crystalTimes.GetCount(static_cast<float>(window)));
    CheckWinTrophyGreater("crystal_per_combo", m_combo[KIND_CRYSTALS]);
    CheckWinTrophyGreater("total_crystals", m_total[KIND_CRYSTALS]);
    m_timeWithoutCrystal = 0.f;
}

void sGameStat::AddBlockingRemoved()
{
    Count(KIND_BLOCKERS);
    CheckWinTrophyGreater("blocked_per_combo", m_combo[KIND_BLOCKERS]);
}

void sGameStat::AddScoreFrenzyCount()
{
    Count(KIND_SCORE_FRENZY);
    CheckWinTrophyGreater("score_frenzy_per_level", m_level[KIND_SCORE_FRENZY]);
    CheckWinTrophyGreater("score_frenzy_count", m_total[KIND_SCORE_FRENZY]);
}

void sGameStat::AddScore(int points)
{
    m_combo[KIND_SCORE] += points;
    m_level[KIND_SCORE] += points;
}

void sGameStat::AddMatch3() { m_timeSinceLastMatch = 0.f; }

void sGameStat::AddGameTime(float dt)
{
    m_totalPlayTime += dt;
    m_levelTime += dt;
    m_timeSinceLastMatch += dt;
    m_timeWithoutCrystal += dt;
    CheckWinTrophyGreater("game_time", Whole(m_totalPlayTime / 3600.f));
    CheckWinTrophyGreater("missing_match3_per_time", Whole(m_timeSinceLastMatch));
    if (m_timeSinceLastMatch > 9.f)
        m_timeWithoutCrystal = 0.f;
    CheckWinTrophyGreater("crystal_unbreak_level_count", Whole(m_timeWithoutCrystal));
}

void sGameStat::OnNewCombo(int length)
{
    for (int k = 0; k < KIND_COUNT; ++k) {
        m_bestCombo[k] = std::max(m_bestCombo[k], m_combo[k]);
        m_combo[k] = 0;
    }
    m_longestCombo = std::max(m_longestCombo, static_cast<int32_t>(length));
}

void sGameStat::OnLevelStart()
{
    for (int k = 0; k < KIND_COUNT; ++k) {
        m_combo[k] = 0;
        m_level[k] = 0;
    }
    m_levelTime = 0.f;
    m_timeSinceLastMatch = 0.f;
    m_timeWithoutCrystal = 0.f;
    m_chipTimes.Clear();
    m_crystalTimes.Clear();
}

void sGameStat::OnLevelEnd()
{
    for (int k = 0; k < KIND_COUNT; ++k)
        m_bestLevel[k] = std::max(m_bestLevel[k], m_level[k]);
    m_longestLevelTime = std::max(m_longestLevelTime, m_levelTime);
    OnLevelStart();
}

void sGameStat::Reset()
{
    for (int k = 0; k < KIND_COUNT; ++k) {
        m_bestCombo[k] = 0;
        m_combo[k] = 0;
        m_bestLevel[k] = 0;
        m_level[k] = 0;
        m_total[k] = 0;
    }
    m_totalPlayTime = 0.f;
    m_levelTime = 0.f;
    m_longestLevelTime = 0.f;
    m_timeSinceLastMatch = 0.f;
    m_timeWithoutCrystal = 0.f;
    m_bestLevelScore = 0;
    m_longestCombo = 0;
}

void MarketingStats::ResetPerLevelStat()
{
    m_longestCombo = 0;
    std::fill(std::begin(m_totemUses), std::end(m_totemUses), 0);
}

void MarketingStats::OnTotemUsed(eChipColor colour)
{
    if (colour >= 0 && colour < CHIP_COLOR_COUNT)
        ++m_totemUses[colour];
}

int MarketingStats::GetTotemUsedCount(eChipColor colour) const
{
    return colour >= 0 && colour < CHIP_COLOR_COUNT ? m_totemUses[colour] : 0;
}

void MarketingStats::OnComboEnded(int length) { m_longestCombo = std::max(m_longestCombo, static_cast<int32_t>(length)); }

#pragma once
// sGameStat: the player's statistics, kept and saved in the profile.  Seven
// kinds of event are counted in three tiers at once (the combo in progress,
// the level in progress, all time); the best combo and the best level of
// each kind are kept, and play time is measured.  Every counter that feeds a
// trophy checks it at once (CheckWinTrophyGreater, the form flow's).
//
//     sGameStat& stat = Profile::m_active->GetStat();
//     stat.AddChipDestructed();        // combo, level and total chips + 1
//     stat.OnNewCombo(comboLength);    // the combo's counts into the bests
//
// MarketingStats: the small per-level counters of the level report sent to
// analytics.
#include <cstdint>

#include "chip_color.h"
#include "singleton.h"
#include "time_memory.h"

struct sGameStat {
    // The kinds of event, indexing every counter array.
    enum enKind {
        KIND_TOTEMS = 0,        // totem activations
        KIND_BONUSES = 1,       // bonuses used
        KIND_CHIPS = 2,         // chips destroyed
        KIND_CRYSTALS = 3,      // crystals collected
        KIND_BLOCKERS = 4,      // blockers removed
        KIND_SCORE_FRENZY = 5,  // score frenzies
        KIND_SCORE = 6,         // points
        KIND_COUNT = 7
    };
    // The order of the kinds within each group of the saved record.
    static const enKind kRecordOrder[KIND_COUNT];

    void AddTotemActivationCount();
    void AddBonusUsed();
    void AddChipDestructed();
    void AddCrystalCollected();
    void AddBlockingRemoved();
    void AddScoreFrenzyCount();
    // Points of the combo and the level in progress (the all-time entry of
    // the score stays 0).
    void AddScore(int points);
    // A match of three or more: the time since the last match starts again.
    void AddMatch3();
    // Play time: the clocks, then the time trophies.
    void AddGameTime(float dt);
    // The combo's counts into the bests, then cleared; the longest combo.
    void OnNewCombo(int length);
    // The level's counts and clocks cleared, the time windows emptied.
    void OnLevelStart();
    // The level's counts into the bests, the longest level time; then
    // OnLevelStart.
    void OnLevelEnd();
    // Every counter and clock 0 (the time windows keep their stamps).
    void Reset();

    int32_t m_bestCombo[KIND_COUNT] = {};
    int32_t m_combo[KIND_COUNT] = {};  // not saved
    int32_t m_bestLevel[KIND_COUNT] = {};
    int32_t m_level[KIND_COUNT] = {};
    int32_t m_total[KIND_COUNT] = {};
    float m_totalPlayTime = 0.f;
    float m_levelTime = 0.f;  // not saved
    float m_longestLevelTime = 0.f;
    float m_timeSinceLastMatch = 0.f;  // not saved
    float m_timeWithoutCrystal = 0.f;  // not saved
    int32_t m_bestLevelScore = 0;      // the results screen raises it
    int32_t m_longestCombo = 0;
    sTimeMemory m_chipTimes;     // level time of each destroyed chip (not saved)
    sTimeMemory m_crystalTimes;  // level time of each collected crystal (not saved)

private:
    void Count(enKind kind);
};

class MarketingStats : public Singletone<MarketingStats> {
public:
    // All counters 0 (a level starts).
    void ResetPerLevelStat();
    // One use of a totem; colours outside 0..6 are ignored.
    void OnTotemUsed(eChipColor colour);
    // 0 outside 0..6.
    int GetTotemUsedCount(eChipColor colour) const;
    // A combo ended: raises the level's longest combo.
    void OnComboEnded(int length);
    int GetLongestCombo() const { return m_longestCombo; }

private:
    int32_t m_longestCombo = 0;
    int32_t m_totemUses[CHIP_COLOR_COUNT] = {};
};

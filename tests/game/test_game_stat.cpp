// The statistics: counting in three tiers, the bests of a combo and of a
// level, play time and the trophies each counter checks; the per-level
// counters of the level report.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_stat.h"
#include "support_game.h"

namespace {

using Checks = std::vector<std::pair<std::string, int>>;

class GameStatTest : public GameCoreTest {
protected:
    // Hands over the checks noted so far and leaves the record empty, so the next call returns
    // only what came in between.
    Checks TakeChecks()
    {
        Checks c;
        c.swap(Hooks().trophies);
        return c;
    }
};

TEST_F(GameStatTest, EachCounterCountsInThreeTiersAndChecksItsTrophies)
{
    AddParams("<p><trophy><crystals_per_time time=\"5\"/></trophy></p>");
    sGameStat stat;
    struct Case {
        void (sGameStat::*add)();
        sGameStat::enKind kind;
        Checks checks;  // after a second call
    } cases[] = {
        {&sGameStat::AddTotemActivationCount, sGameStat::KIND_TOTEMS, {{"totem_count_per_level", 2}}},
        {&sGameStat::AddBonusUsed, sGameStat::KIND_BONUSES, {{"bonuses_per_combo", 2}}},
        {&sGameStat::AddChipDestructed, sGameStat::KIND_CHIPS, {{"total_chips_destructed", 2}}},
        {&sGameStat::AddCrystalCollected, sGameStat::KIND_CRYSTALS,
         {{"crystals_per_time", 2}, {"crystal_per_combo", 2}, {"total_crystals", 2}}},
        {&sGameStat::AddBlockingRemoved, sGameStat::KIND_BLOCKERS, {{"blocked_per_combo", 2}}},
        {&sGameStat::AddScoreFrenzyCount, sGameStat::KIND_SCORE_FRENZY,
         {{"score_frenzy_per_level", 2}, {"score_frenzy_count", 2}}},
    };
    // All rows share one stat, which works because each has its own kind. The checks of the first
    // call are thrown away; the second must then report 2, which a counter that is not kept
    // between calls would miss.
    for (const Case& c : cases) {
        (stat.*c.add)();
        TakeChecks();
        (stat.*c.add)();
        EXPECT_EQ(c.checks, TakeChecks()) << c.kind;
        EXPECT_EQ(2, stat.m_combo[c.kind]);
        EXPECT_EQ(2, stat.m_level[c.kind]);
        EXPECT_EQ(2, stat.m_total[c.kind]);
    }
    // Chips and crystals remember when they happened.
    EXPECT_EQ(2, stat.m_chipTimes.GetCount(0.f));
    EXPECT_EQ(2, stat.m_crystalTimes.GetCount(0.f));
}

TEST_F(GameStatTest, CombosAndLevelsKeepTheirBests)
{
    sGameStat stat;
    for (int i = 0; i < 3; ++i)
        stat.AddChipDestructed();
    // Ending a combo moves its counts into the bests where they are higher and clears them; the
    // totals stay.
    stat.OnNewCombo(3);
    EXPECT_EQ(3, stat.m_bestCombo[sGameStat::KIND_CHIPS]);
    EXPECT_EQ(0, stat.m_combo[sGameStat::KIND_CHIPS]);
    EXPECT_EQ(3, stat.m_longestCombo);
    EXPECT_EQ(3, stat.m_total[sGameStat::KIND_CHIPS]);
    stat.AddChipDestructed();
    // One chip and a length of 1 beat neither best, so both stay at 3.
    stat.OnNewCombo(1);
    EXPECT_EQ(3, stat.m_bestCombo[sGameStat::KIND_CHIPS]);
    EXPECT_EQ(3, stat.m_longestCombo);

    // A level with more than the best so far, then one with fewer.
    stat.AddGameTime(30.f);
    // The level tier runs across combos: 3 + 1 chips make 4. Its end also clears the level's clock
    // and the remembered chip times.
    stat.OnLevelEnd();
    EXPECT_EQ(4, stat.m_bestLevel[sGameStat::KIND_CHIPS]);
    EXPECT_FLOAT_EQ(30.f, stat.m_longestLevelTime);
    EXPECT_EQ(0, stat.m_level[sGameStat::KIND_CHIPS]);
    EXPECT_EQ(0.f, stat.m_levelTime);
    EXPECT_EQ(0, stat.m_chipTimes.GetCount(100.f));
    stat.AddChipDestructed();
    stat.AddGameTime(10.f);
    stat.OnLevelEnd();
    EXPECT_EQ(4, stat.m_bestLevel[sGameStat::KIND_CHIPS]);
    EXPECT_FLOAT_EQ(30.f, stat.m_longestLevelTime);
    // The total has outlived both level ends: 3 + 1 + 1.
    EXPECT_EQ(5, stat.m_total[sGameStat::KIND_CHIPS]);

    // Unlike chips, score reaches the level tier without touching the total.
    stat.AddScore(120);
    EXPECT_EQ(120, stat.m_level[sGameStat::KIND_SCORE]);
    EXPECT_EQ(0, stat.m_total[sGameStat::KIND_SCORE]);
    stat.Reset();
    EXPECT_EQ(0, stat.m_total[sGameStat::KIND_CHIPS]);
    EXPECT_EQ(0.f, stat.m_totalPlayTime);
}

TEST_F(GameStatTest, PlayTimeChecksHoursSecondsWithoutAMatchAndSecondsWithoutACrystal)
{
    sGameStat stat;
    // One second short of two and a half hours, so that the next second completes them; the trophy
    // gets whole hours, 2.
    stat.AddGameTime(2.5f * 3600.f - 1.f);
    TakeChecks();
    // The match and the crystal set both waiting clocks back to 0, so the one second added next
    // shows up as 1 in each.
    stat.AddMatch3();
    stat.AddCrystalCollected();
    TakeChecks();
    stat.AddGameTime(1.f);  // two and a half hours
    EXPECT_EQ((Checks{{"game_time", 2}, {"missing_match3_per_time", 1}, {"crystal_unbreak_level_count", 1}}),
              TakeChecks());

    // The clocks are set by hand to get past the limit in one step: 9.5 + 0.25 = 9.75 s is
    // reported as 9, and the crystal trophy sees 0 instead of 20.
    stat.m_timeSinceLastMatch = 9.5f;
    stat.m_timeWithoutCrystal = 20.f;
    stat.AddGameTime(0.25f);  // more than 9 s without a match: the crystal clock starts again
    EXPECT_EQ(0, Hooks().LastTrophy("crystal_unbreak_level_count"));
    EXPECT_EQ(9, Hooks().LastTrophy("missing_match3_per_time"));
    EXPECT_EQ(0.f, stat.m_timeWithoutCrystal);

    stat.m_timeWithoutCrystal = 4.f;
    stat.AddCrystalCollected();
    EXPECT_EQ(0.f, stat.m_timeWithoutCrystal);
    stat.AddMatch3();
    EXPECT_EQ(0.f, stat.m_timeSinceLastMatch);
}

TEST_F(GameStatTest, CrystalsWithinTheTrophysWindowCount)
{
    AddParams("<p><trophy><crystals_per_time time=\"5\"/></trophy></p>");
    sGameStat stat;
    // The window is 5 s with its edge included. At 7 the crystals of 0 and 1 are too old, which
    // leaves 1; at 12 the one of 7 is exactly 5 s old and still counts, with those of 8 and 12,
    // giving 3.
    const float times[] = {0.f, 1.f, 7.f, 8.f, 12.f};  // level time of each crystal
    const int counts[] = {1, 2, 1, 2, 3};
    float now = 0.f;
    for (int i = 0; i < 5; ++i) {
        // AddGameTime takes the time passed, not the time of day, hence the difference to the
        // previous crystal.
        stat.AddGameTime(times[i] - now);
        now = times[i];
        stat.AddCrystalCollected();
        EXPECT_EQ(counts[i], Hooks().LastTrophy("crystals_per_time")) << "at " << times[i];
    }
}

TEST_F(GameStatTest, MarketingCountersOfOneLevel)
{
    MarketingStats* stats = Singletone<MarketingStats>::instance();
    stats->OnTotemUsed(CHIP_RED);
    stats->OnTotemUsed(CHIP_RED);
    stats->OnTotemUsed(CHIP_WHITE);
    stats->OnTotemUsed(CHIP_STEEL);
    // Steel and a value outside the colours must be ignored without disturbing the counts of real
    // colours.
    stats->OnTotemUsed(static_cast<eChipColor>(-1));
    stats->OnComboEnded(4);
    stats->OnComboEnded(2);
    EXPECT_EQ(2, stats->GetTotemUsedCount(CHIP_RED));
    EXPECT_EQ(1, stats->GetTotemUsedCount(CHIP_WHITE));
    EXPECT_EQ(0, stats->GetTotemUsedCount(CHIP_STEEL));
    EXPECT_EQ(0, stats->GetTotemUsedCount(CHIP_EMPTY));
    // The longest combo is a maximum, so the later 2 does not replace the 4.
    EXPECT_EQ(4, stats->GetLongestCombo());
    stats->ResetPerLevelStat();
    EXPECT_EQ(0, stats->GetTotemUsedCount(CHIP_RED));
    EXPECT_EQ(0, stats->GetLongestCombo());
}

}  // namespace

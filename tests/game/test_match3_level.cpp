// The record of the level in play (its set-ups, crystals, time, copies and
// whether it was left in play) and the medals of timed levels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "match3_level.h"

namespace {

TEST(Match3LevelTest, EachSetUpResetsTheLevelAndSetsItsModeAndTarget)
{
    struct Case {
        const char* name;
        // All three set-ups are held as one kind of member pointer, so a single loop body can run
        // them; each must keep the form of a void method that takes the level number.
        void (Match3Level::*setUp)(int);
        int target;
        int mode;
    } cases[] = {
        {"classic", &Match3Level::SetUpDefault, 15, Match3Level::MODE_CLASSIC},
        {"timed", &Match3Level::SetUpTimed, 0, Match3Level::MODE_TIMED},
        {"puzzle", &Match3Level::SetUpPuzzle, 0, Match3Level::MODE_PUZZLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match3Level level;
        // The values written from here on differ from what a set-up leaves behind, so a field that
        // is not reset fails its own check below.
        level.m_crystalsOnBoard = 4;
        level.m_collectedColors = {CHIP_RED};
        // Zero, because a set-up refills the shuffles to 2 instead of clearing them.
        level.m_shufflesLeft = 0;
        level.m_movesMade = 30;
        level.m_score = 900;
        level.m_elapsedTime = 42.f;
        level.m_longestCombo = level.m_chipsDestroyed = level.m_bonusesCollected = level.m_totemsActivated = 5;
        level.m_board.write("saved grid", 10);
        (level.*c.setUp)(3);
        EXPECT_EQ(3, level.m_levelNumber);
        EXPECT_EQ(c.target, level.m_crystalsTarget);
        EXPECT_EQ(c.mode, level.m_mode);
        EXPECT_EQ(2, level.m_shufflesLeft);
        EXPECT_EQ(0, level.m_crystalsOnBoard);
        EXPECT_TRUE(level.m_collectedColors.empty());
        // One sum can stand for six counters because the values written above are all positive: a
        // forgotten reset adds at least 5, and nothing can cancel it.
        EXPECT_EQ(0, level.m_movesMade + level.m_score + level.m_longestCombo + level.m_chipsDestroyed +
                         level.m_bonusesCollected + level.m_totemsActivated);
        EXPECT_EQ(0.f, level.m_elapsedTime);
        EXPECT_EQ(0u, level.m_board.size());  // a restarted level never resumes the old board
    }
}

TEST(Match3LevelTest, CrystalsTimeAndCopies)
{
    Match3Level level;
    level.m_crystalsOnBoard = 3;
    level.CollectCrystal(CHIP_GREEN);
    level.CollectCrystal(CHIP_PURPLE);
    EXPECT_EQ(1, level.m_crystalsOnBoard);
    EXPECT_EQ((std::vector<int32_t>{CHIP_GREEN, CHIP_PURPLE}), level.m_collectedColors);

    // The columns are the elapsed time, the seconds given to AddTime and the elapsed time
    // afterwards. Adding time turns the clock back and stops at zero: 10 - 2.5 leaves 7.5, but 3.5
    // - 5 leaves 0, not -1.5.
    const float cases[][3] = {{3.5f, 5.f, 0.f}, {10.f, 2.5f, 7.5f}, {0.f, 1.f, 0.f}};
    for (const auto& c : cases) {
        level.m_elapsedTime = c[0];
        level.AddTime(c[1]);
        EXPECT_FLOAT_EQ(c[2], level.m_elapsedTime) << c[0] << " - " << c[1];
    }

    level.m_board.write("abc", 3);
    Match3Level copy = level;
    // The source is changed after the copy was made. The copy still has 3 bytes and 2 colours, so
    // neither the board nor the list is shared.
    level.m_board.write("d", 1);
    level.m_collectedColors.push_back(CHIP_RED);
    EXPECT_EQ(3u, copy.m_board.size());
    EXPECT_EQ(2u, copy.m_collectedColors.size());
}

// Only a timed level whose board was saved before its minute was up is
// offered again; a finished level may keep its last saved board.
TEST(Match3LevelTest, ALevelIsLeftInPlayWhileItsSavedMinuteIsNotUp)
{
    struct Case {
        const char* name;
        int mode;
        bool saved;
        float elapsed;
        bool inPlay;
    } cases[] = {
        {"timed, saved at 12 s", Match3Level::MODE_TIMED, true, 12.15f, true},
        {"timed, saved before its first second", Match3Level::MODE_TIMED, true, 0.f, true},
        {"timed, nothing saved", Match3Level::MODE_TIMED, false, 12.15f, false},
        {"timed, its minute up", Match3Level::MODE_TIMED, true, 60.f, false},
        {"timed, a clock that is not a number", Match3Level::MODE_TIMED, true, std::nanf(""), false},
        {"a puzzle (its own road)", Match3Level::MODE_PUZZLE, true, 0.f, false},
        {"classic", Match3Level::MODE_CLASSIC, true, 5.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match3Level level;
        // SetUpTimed sets the mode and empties the board and the clock, so it has to run before
        // the case writes its own values.
        level.SetUpTimed(4);
        level.m_mode = c.mode;
        if (c.saved)
            level.m_board.write("saved grid", 10);
        // Exactly 60 already counts as up. A NaN compares false with any number, so the condition
        // has to be one that must hold, like elapsed < 60; the negated form !(elapsed >= 60) would
        // let it through.
        level.m_elapsedTime = c.elapsed;
        EXPECT_EQ(c.inPlay, level.IsLeftInPlay());
    }
}

TEST(TimedLevelSaveTest, MedalsAreMarkedOnceInTheOrderWon)
{
    sTimedLevelSaveData save;
    save.AddMedal(2);
    // Marking index 2 grows the list to three entries and fills 0 and 1 with false.
    EXPECT_EQ((std::vector<bool>{false, false, true}), save.m_medals);
    EXPECT_EQ((std::vector<int32_t>{2}), save.m_wonOrder);
    save.AddMedal(2);
    EXPECT_EQ((std::vector<int32_t>{2}), save.m_wonOrder);
    save.AddMedal(0);
    // A negative index adds nothing to either list.
    save.AddMedal(-1);
    EXPECT_EQ((std::vector<int32_t>{2, 0}), save.m_wonOrder);
    EXPECT_EQ(3u, save.m_medals.size());
    EXPECT_TRUE(save.HasMedal(0));
    EXPECT_FALSE(save.HasMedal(1));
    // An index past the end or below zero reads as a medal not won.
    EXPECT_FALSE(save.HasMedal(5));
    EXPECT_FALSE(save.HasMedal(-1));
    EXPECT_EQ(2, save.CountMedals());
    EXPECT_FALSE(save.m_flag);
}

}  // namespace

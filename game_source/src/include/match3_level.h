#pragma once
// Match3Level: the record of the level being played, kept in the player's
// profile so that a level survives the app going to the background: level
// and mode, the player's progress in it, and the saved board.  The board,
// its effects and the results screens change it through the active profile.
// A Match3Level is a value: copies (the puzzle undo history) copy the
// collected colours and the board's bytes.
//
//     Match3Level& level = Profile::m_active->GetLevel();
//     level.SetUpTimed(levelId);         // before the board starts it
//     level.CollectCrystal(CHIP_BLUE);
//
// sTimedLevelSaveData: the medals won in one timed level.
#include <cstdint>
#include <vector>

#include "chip_color.h"
#include "stream.h"

class Match3Level {
public:
    enum enMode : int32_t {
        MODE_CLASSIC = 0,  // a crystal target
        MODE_TIMED = 1,    // medals
        MODE_PUZZLE = 2,
    };
    // A timed level lasts this long (seconds of elapsed time).
    static constexpr float kTimedLevelLength = 60.f;

    Match3Level() { Reset(); }

    // The three set-ups: the common reset, then level number n and the
    // mode's target (5 x n crystals for a classic level, none otherwise).
    void SetUpDefault(int n);
    void SetUpTimed(int n);
    void SetUpPuzzle(int n);
    // The common reset (also the profile's new game): everything but the
    // mode back to its start, the board stream emptied.
    void Reset();

    // One collected crystal of that colour: appended to the colours, one
    // crystal fewer on the board.
    void CollectCrystal(eChipColor colour);
    // Gives time back: elapsed time lowered by `seconds`, never below 0.
    void AddTime(float seconds);
    // Whether the board's field is worth writing into the record when play
    // stops: a puzzle's always (its clock shows nothing and ends nothing,
    // however long the player thinks), another level's while its minute is
    // not up.
    bool KeepsBoard() const;
    // A timed level left while it was played: its board was saved and its
    // minute is not up, so the board can take it up again.  A puzzle goes
    // back to its board by its own road; a finished level, whose last saved
    // board may still be kept, is not one.
    bool IsLeftInPlay() const;

    int32_t m_crystalsOnBoard = 0;
    std::vector<int32_t> m_collectedColors;  // eChipColor, in the order collected
    int32_t m_crystalsTarget = 10;
    int32_t m_shufflesLeft = 2;
    int32_t m_movesMade = 0;
    int32_t m_levelNumber = 1;
    int32_t m_mode = MODE_CLASSIC;
    int32_t m_score = 0;
    float m_elapsedTime = 0.f;  // seconds
    int32_t m_longestCombo = 0;
    int32_t m_chipsDestroyed = 0;
    int32_t m_bonusesCollected = 0;
    int32_t m_totemsActivated = 0;
    // The grid's state record while the level is in play; empty otherwise.
    cMemoryStream m_board;
};

struct sTimedLevelSaveData {
    // Marks medal i won: the bits grow to i + 1 when needed, and i joins the
    // won list the first time.  A negative index is ignored.
    void AddMedal(int i);
    bool HasMedal(int i) const;
    // The number of medals won (set bits).
    int CountMedals() const;

    bool m_flag = false;
    std::vector<bool> m_medals;       // bit i: medal i won
    std::vector<int32_t> m_wonOrder;  // medal indices in the order first won
};

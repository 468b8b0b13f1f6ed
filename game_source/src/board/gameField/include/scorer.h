#pragma once
// Scorer: turns explosions into points.  One scorer lives in the game field.
// Every chip explosion opens and closes a computation (BeginCompute ...
// EndCompute); computations nest and only the outermost one scores, so a
// match, with every chip, bonus and crystal it destroyed, is scored as one
// sum:
//
//     Scorer& s = field.GetScorer();
//     s.BeginCompute();                     // the match-three effect's bracket
//     s.m_matchCellCount = cells;           // a match-three (0: chips a bonus killed)
//     s.SetDoubleMatch3(id);
//     for (chip : chips) chip->Explode(...);  // each opens and closes one of its own
//     s.EndCompute(centre);                 // the whole match scored here
//
// The field's attachment to its board makes the scorer the board's
// (sBoardParts::scorer), which every exploding chip reports to.
//
// A match-three scores "match3/score/forMatch3" per chip beyond the second
// and "match3/score/forBonus" per fired bonus, times the field's combo
// length; chips outside a match score "match3/score/forBonusKillChip" each.
// Crystals add "match3/score/forCrystal" each.  The sum is multiplied by
// the frenzy factor ("match3/score/frenzyMultiplier" while the sand's score
// frenzy runs), the crystal receiver's multiplier and a bonus's multiplier,
// and doubled by the profile variable "global.doDoubleScore".  The points
// join the level's score and float up from the match as a text whose size
// (scenes "score_size1_text_effect" to "score_size7_text_effect") grows
// with them, moved inside the screen.  A special feat (five quick matches,
// bonus and crystal streaks, five- and seven-cell matches, a double match,
// two or three crystals) adds the extra points "enjoy/<text id>" and shows
// its text "enjoy_..." ("little_bonus_text_effect").  A score-multiplier
// bonus shows its sum ("score_multiplier_text_effect").  Puzzle levels
// score without texts.
//
// Game thread only.
#include <string>
#include <vector>

#include "board_parts.h"
#include "math_lib.h"
#include "time_memory.h"

class cGameField;

class Scorer : public iBoardScorer {
public:
    // Points at which the score text grows one size.
    static const int kSizeThresholds[7];
    static constexpr std::size_t kDoubleMatchIdsKept = 100;

    Scorer();

    // A new level: counts, streaks, quick matches and double-match ids
    // cleared, multiplier 1.  Depth and text size offset stay.
    void ResetAll();
    // Opens a computation (the outermost one starts from zero).
    void BeginCompute() override;
    // Closes one; the outermost scores at `at` (the text's place unless a
    // bonus set one).
    void EndCompute(const cVector3d& at) override;
    // A score-multiplier bonus's factor for the open computation.
    void SetMultiplier(int multiplier);
    // Where the open computation's text shows.
    void SetPosition(const cVector3d& position);
    // The double-match id of a match about to explode (0: none).
    void SetDoubleMatch3(int id);

    // Into the open computation (the exploding chip's counts).
    void CountChip() override { ++m_chips; }
    void CountBonus() override { ++m_bonuses; }
    void CountCrystal() override { ++m_crystals; }

    void SetField(cGameField* field) { m_field = field; }
    cGameField* GetField() const { return m_field; }
    int GetDepth() const { return m_depth; }

    // --- Fields ----------------------------------------------------------------------
    cGameField* m_field = nullptr;
    cVector3d m_textPosition;
    int m_multiplierShown = 0;
    sTimeMemory m_quickMatches;         // level time at every scored match-three
    std::vector<int> m_doubleMatchIds;  // at most 100 kept
    int m_depth = 0;
    int m_chips = 0;
    int m_bonuses = 0;
    int m_multiplier = 1;
    int m_crystals = 0;
    int m_textSizeOffset = 0;           // added to the next text's size class
    int m_bonusStreak = 0;
    int m_crystalStreak = 0;
    int m_matchCellCount = 0;           // 0: not a match-three
    bool m_positionSet = false;

private:
    void Score(const cVector3d& at);
    // The special feat of this scoring, consuming what it uses; null when none.
    const char* TakeSpecial(bool doubleMatch);
    // Whether the id this match just added pairs with an earlier one (which
    // is then dropped).
    bool TakeDoubleMatch();
    void ShowMultiplied(int points, float x, float y);
    void ShowText(const std::string& scene, const std::wstring& text, float x, float y);
};

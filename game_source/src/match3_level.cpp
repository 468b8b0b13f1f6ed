/*
 * Keeps the running state of one match-3 level and the medals won on a timed one. Each SetUp
 * method calls Reset first and then writes its own mode, number and target over the defaults.
 * KeepsBoard and IsLeftInPlay then judge from the mode, the clock and the stored board whether
 * that board still counts.
 */
#include "match3_level.h"

#include <algorithm>

void Match3Level::Reset()
{
    m_crystalsOnBoard = 0;
    m_collectedColors.clear();
    m_crystalsTarget = 10;
    m_shufflesLeft = 2;
    m_movesMade = 0;
    m_levelNumber = 1;
    m_score = 0;
    m_elapsedTime = 0.f;
    m_longestCombo = 0;
    m_chipsDestroyed = 0;
    m_bonusesCollected = 0;
    m_totemsActivated = 0;
    m_board = cMemoryStream();
}

// The target must be written after Reset, which sets it to 10: level 3 gets 5 * 3 = 15. Reset
// leaves m_mode alone, so it is set here too.
void Match3Level::SetUpDefault(int n)
{
    Reset();
    m_levelNumber = n;
    m_crystalsTarget = 5 * n;
    m_mode = MODE_CLASSIC;
}

void Match3Level::SetUpTimed(int n)
{
    Reset();
    m_levelNumber = n;
    m_crystalsTarget = 0;
    m_mode = MODE_TIMED;
}

void Match3Level::SetUpPuzzle(int n)
{
    Reset();
    m_levelNumber = n;
    m_crystalsTarget = 0;
    m_mode = MODE_PUZZLE;
}

void Match3Level::CollectCrystal(eChipColor colour)
{
    m_collectedColors.push_back(static_cast<int32_t>(colour));
    --m_crystalsOnBoard;
}

// Gives time back by lowering the clock, but not below 0: 5 s elapsed and 8 s added leave 0.
void Match3Level::AddTime(float seconds) { m_elapsedTime = std::max(0.f, m_elapsedTime - seconds); }

bool Match3Level::KeepsBoard() const { return m_mode == MODE_PUZZLE || m_elapsedTime < kTimedLevelLength; }

bool Match3Level::IsLeftInPlay() const { return m_mode == MODE_TIMED && m_board.size() != 0 && KeepsBoard(); }

void sTimedLevelSaveData::AddMedal(int i)
{
    if (i < 0)
        return;
    const std::size_t index = static_cast<std::size_t>(i);
    if (index >= m_medals.size())
        m_medals.resize(index + 1, false);
    // The old bit is tested before it is set, so a medal won twice enters m_wonOrder once.
    if (!m_medals[index])
        m_wonOrder.push_back(i);
    m_medals[index] = true;
}

bool sTimedLevelSaveData::HasMedal(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < m_medals.size() && m_medals[static_cast<std::size_t>(i)];
}

int sTimedLevelSaveData::CountMedals() const
{
    return static_cast<int>(std::count(m_medals.begin(), m_medals.end(), true));
}

#pragma once
// cGameField: the grid of a match-three level, a square of cells (sCell)
// that each hold at most one chip, 8 by 8 (7 by 7 on small screens).  Cells
// are stored row by row (index column + row x width); row 0 is the top row,
// column 0 the left one.  The centre of cell (x, y) is
// (origin.x + x * step.x, origin.y - y * step.y, origin.z): columns run to
// the right, rows run down.  Every cell's size is the step.
//
// The level form holds one field, attaches it to itself and lays out the
// grid once, resets it before every level, and while it runs hands it the
// touches and the time every frame:
//
//     cGameField field;                 // a member of the board
//     field.init(board);                // the selection frame, matcher, scorer
//     field.InitGrid(origin, step);     // from the board's "grid_start"
//     ...
//     field.Reset();                    // empty grid, nothing moving, no effect running
//     field.DoProcessInput();           // every frame: selection, taps and drags into swaps
//     field.Update(dt);                 // swaps, falls, cascades, refill, the combo
//     if (field.IsIdle()) ...           // the move has played out
//
// The move: a tap selects a chip; a tap on a neighbour, or a drag of the
// selected chip past 0.3 of a cell towards one, swaps the two (CellSwapper).
// A swap that makes a line is destroyed by the match-three effect and
// scored as one sum; one that does not goes back.  While no swap runs and
// no effect holds the field (IsGameFieldUpdateBlocked), the chips above the
// holes fall (cChipAnimator, MoveDown) and new chips drop in, coloured so
// that they make no line (cChipMixerAlg); the cascade check starts an
// effect for every match that the landed chips make.  Every match lengthens
// the combo, which ends when the field is at rest.
//
// The field also keeps the list every running board effect registers in
// (cGameEffect), so that it can tell whether one still holds the field
// back, and the table of the level's other parts it reports to
// (field_parts.h).  The field never owns the effects or the parts.  Game
// thread only.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cell_swapper.h"
#include "chip_animator.h"
#include "field_parts.h"
#include "game_field_matcher.h"
#include "interface_list.h"
#include "math_lib.h"
#include "scorer.h"

class cBoard;
class cChip;
class cGameEffect;
class cChipMixer;
class cMatchHintManager;
class cSelectionFrame;
class cStream;
struct sBoardRecord;

// One grid cell.
struct sCell {
    // Busy: a swap or fall moves a chip into or out of it, or an effect
    // claimed it.  Counts as empty for matching; not selectable.
    bool m_locked = false;
    // The swap working on the cell (not owned), or null.
    CellSwapper* m_swapper = nullptr;
    cVector3d m_center;  // world position of the cell's centre
    cVector3d m_size;    // the cell's extent (the field's step)
    // The chip in the cell (it belongs to the board's chip pool; the chip's
    // own cell pointer points back here), or null.
    cChip* m_chip = nullptr;
    int m_column = 0;
    int m_row = 0;
    // Scratch bits of the move finder (cMatchHelper): the directions of the
    // moves recorded into the cell.
    int m_hintMask = 0;

    // Exchanges the chips of two cells; each chip that moved stands on its
    // new cell's centre and points to it.
    void SwapChip(sCell& other);
    // A chip that leaves the field in play: the cell is emptied, the chip
    // collects its crystal and then its bonus and goes back to its pool.
    // The swapper and the lock are cleared in every case.
    void Clear();
    // The same without collecting anything (a level reset or replaced).
    void Reset();
    // Whether the current touch is on the cell: on a small screen the touch
    // point within half a cell of the centre (strictly); otherwise the touch
    // ray on the collision shape of the cell's chip's model (an empty cell
    // is never hit).
    bool IsInsideCell() const;

private:
    // Empties the cell and gives the chip back to its pool (or deletes it).
    void GiveBack(bool collect);
};

class cGameField : public iFieldRewards {
public:
    static constexpr int kSize = 8;
    static constexpr int kSmallSize = 7;

    // The drag that swaps, in cell widths.
    static constexpr float kDragThreshold = 0.3f;
    // Falls and swaps during the score frenzy run this much faster.
    static constexpr float kFrenzyFactor = 1.2f;

    cGameField();
    // The swaps and falls go; effects still registered are let go.
    virtual ~cGameField();
    cGameField(const cGameField&) = delete;
    cGameField& operator=(const cGameField&) = delete;

    // Attaches the field to its board (once, before InitGrid): the selection
    // frame "selection_frame" under the board, the matcher and the scorer
    // bound to the field; the field's hints, mixer and rewards become its
    // parts.
    void init(cBoard* board);
    // Lays out the grid: 8 x 8, or 7 x 7 on a small screen.  Cells that stay
    // keep their chips.  The mixer finds the grid's middle and the hints
    // make their arrows.
    void InitGrid(const cVector3d& origin, const cVector3d& step);

    // The cell at column x, row y; null outside the grid.
    sCell* GetCell(int x, int y);
    const sCell* GetCell(int x, int y) const;
    // Appends (without clearing `out`) every unlocked cell with a chip, in
    // index order; with skipSteel, cells of steel chips are left out.
    void GetCellsWithChips(std::vector<sCell*>& out, bool skipSteel);
    // The point where effects are placed in the middle of the board: half a
    // row above the grid's centre in both sizes.
    cVector3d GetCenterOfTheField() const;

    // Prepares the field for a new level, in this order: the combo's start
    // score 0, the hints and the scorer reset, refill on, the selection
    // cleared, the running swaps and falls dropped, the mixer reset, every
    // cell reset (chips back to their pools), the live effects stopped, the
    // level's crystal-chip count 0, idle time 0.
    void Reset();

    // --- Selection and swaps ---------------------------------------------------------
    // The input pass (see the top of the file); answers 0.
    int DoProcessInput();
    // Shows the selection on a cell (null clears it).
    void SelectCell(sCell* cell);
    // Starts a swap of a's chip with b's as a player's move does (nothing
    // unless both hold chips).
    void Swap(sCell& a, sCell& b);
    // A swap from the free pool (a new one when it is empty), not yet
    // running: the caller puts it into the running ones.
    CellSwapper* CreateCellSwapper();
    typedef std::vector<CellSwapper*>::iterator tSwapperIterator;
    // Back to the free pool; answers the running swap after it.
    tSwapperIterator EraseCellSwapper(tSwapperIterator& it);
    const std::vector<CellSwapper*>& GetSwappers() const { return m_swappers; }
    std::vector<CellSwapper*>& GetSwappers() { return m_swappers; }
    cSelectionFrame* GetSelectionFrame() const { return m_selectionFrame; }
    // The selected cell, null when none.
    sCell* GetSelectedCell() const;

    // --- The update pass ---------------------------------------------------------------
    // One frame: swaps, falls, field tutorials, the cascade check, gravity
    // and refill, hints, the animation queue, the mixer, and at rest the end
    // of the combo.
    void Update(float dt);
    // Nothing falls or swaps, no live effect holds the field and the mixer
    // rests.
    bool IsIdle() const;
    // Whether a live effect with that tag still runs.
    bool IsEffectPlaying(int tag) const;
    // Whether a live effect holds back gravity, refill and matching.
    bool IsUpdateBlocked() const;
    // A fall from the free pool (a new one when it is empty), not yet
    // running: the caller puts it into the running ones.
    cChipAnimator* CreateChipAnimator();
    typedef std::vector<cChipAnimator*>::iterator tAnimatorIterator;
    tAnimatorIterator EraseChipAnimator(tAnimatorIterator& it);
    const std::vector<cChipAnimator*>& GetChipAnimators() const { return m_animators; }
    std::vector<cChipAnimator*>& GetChipAnimators() { return m_animators; }
    // Gravity and refill: in each column the chips above the first locked
    // cell fall into the holes below them; then (refill on) new chips drop
    // into the holes left at the top, coloured by the colour draw, with
    // crystals while the level allows more; then `bonusCount` random chips
    // get a random bonus.
    void MoveDown(int maxCrystals, int bonusCount);
    // Starts the fall of the chip in `cell` from above the grid; rank 1 is
    // a column's lowest new chip.
    void AnimateFallFromTop(sCell& cell, float columnOffset, int rank);
    // Pushes the chips' bodies away from a point of the physics world
    // (metres): force / distance within `radius`, nothing within 0.5 m.
    void AddExplosion(const cVector3d& centre, float radius, float force);

    // --- The combo ------------------------------------------------------------------------
    // Every match started adds one; from 2 on the combo's sound plays
    // ("combo2" up to "combo7").
    void AddComboLength(int n);
    // The field is at rest: the combo ends.  A combo of 6 or more shows its
    // picture with its length and points (not in puzzle levels: "combo1"
    // from 6, "combo2" from 13, "combo3" from 21) and starts the board's
    // idle glint; every combo counts in the statistics and the level's
    // longest combo.
    void ResetComboLength();
    // The picture's text of a combo length ("combo1" ...), empty for none.
    static const char* ComboPicture(int length);
    // Points with a space before every group of three digits ("12 345").
    static std::string GroupDigits(int points);

    // --- Rewards, shuffles, the level's opening and end, tutorials -------------------
    // A bonus on a random chip after a swap's match of more than three
    // cells (outside puzzle levels), or the bonus tutorial's.
    void SpawnRandomBonus(int cellCount) override;
    // One of the bonuses the profile offers (for that match size) on the
    // cell's chip; nothing when it offers none.
    void SpawnRandomBonus(int cellCount, sCell* cell, bool unlockedOnly);
    // Shuffles the whole grid through the chip mixer, with its sound; false
    // (nothing changes) while anything falls, swaps, mixes or holds the
    // field, or a cell is locked or empty.
    bool Shuffle();
    // The level's opening: every chip falls in from above, the holes fill
    // (with the timed levels' extra crystals and random bonuses of the
    // special-bonus panel), the sound "newlevel".  A level taken up again
    // had its random bonuses when it began: without `spreadBonuses` none
    // are spread.
    void AnimateStartLevel(bool spreadBonuses = true);
    // Every chip explodes, column by column from the left, top to bottom.
    // The field so emptied wins no "all_chips_destructed" until the next
    // reset or a loaded layout with chips: only play clears it for the
    // trophy.
    void AnimateEndLevel();
    // A tutorial window pointing at chips (two: "click" on the first, then
    // a drag onto the second; four: two such moves), shown once per id
    // while no other shows and the cells hold free chips.
    void ShowMatch3Help(const std::string& id, sCell& a, sCell& b) override;
    void ShowMatch3Help(const std::string& id, sCell& a, sCell& b, sCell& c, sCell& d) override;
    // Every cell emptied (crystals and bonuses collected) and locked.
    void Scenario_Clear();
    // The dynamite demonstration, one step a call: three chips of the
    // colour in row 4 (the middle one with the dynamite), then their
    // explosion.
    void Scenario_DynamiteBonus(eChipColor colour);
    // Whether the demonstration's chips stand (its first step was last).
    static bool IsScenarioChipSet();

    // The move hints and the chip mixer (the field's own, the defaults of
    // its parts).
    cMatchHintManager& GetHintManager() { return *m_hintManager; }
    cChipMixer& GetChipMixer() { return *m_chipMixer; }

    // --- The level's other parts --------------------------------------------------------
    sFieldParts& GetParts() { return m_parts; }
    const sFieldParts& GetParts() const { return m_parts; }
    // The sand's frenzy (off without sand).
    bool IsScoreFrenzy() const;
    // The crystal receiver's multiplier (1 without one).
    int GetCrystalMultiplier() const;
    // A level file is open for editing (and not played): touches only
    // select, nothing matches or falls.
    static bool IsEditingLevel();

    cGameFieldMatcher& GetMatcher() { return m_matcher; }
    Scorer& GetScorer() { return m_scorer; }
    const cVector3d& GetPressPoint() const { return m_pressPoint; }

    // --- The board state record (board_record.h) ----------------------------------
    // The version SaveBinary writes.
    static const int VERSION;
    // Writes the record of every cell, in index order, at the stream's
    // position.
    void SaveBinary(cStream* stream) const;
    // Reads a record from the stream's beginning and puts its chips into the
    // cells it names (those off the grid are skipped; the others keep what
    // they hold).  An empty stream changes nothing; a damaged record is
    // logged, changes nothing and answers false.
    bool LoadBinary(cStream* stream);
    // The same from a record at hand: every named cell is emptied (without
    // collecting anything) and gets a chip of the record's colour and crystal
    // from the board's chip pool, blocked or carrying its bonus as recorded.
    void LoadRecord(const sBoardRecord& record);
    // The running board effects, in the order they started.
    cInterfaceHandler<cGameEffect>& GetLiveEffects() { return m_liveEffects; }
    const cInterfaceHandler<cGameEffect>& GetLiveEffects() const { return m_liveEffects; }

    cBoard* GetBoard() const { return m_board; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const cVector3d& GetOrigin() const { return m_origin; }
    const cVector3d& GetStep() const { return m_step; }
    std::vector<sCell>& GetCells() { return m_cells; }

    // --- Level state ------------------------------------------------------------
    int m_comboLength = 0;       // matches in the current combo
    int m_comboStartScore = 0;   // the level score when the combo began
    float m_idleTime = 0.f;      // seconds since the player last pressed a chip
    bool m_match4TutorialPending = false;
    bool m_totemTutorialPending = false;
    bool m_refillEnabled = true; // falls are followed by new chips from the top
    // The refills run so far and the colour draw's attempts in the last one.
    int m_refills = 0;
    int m_lastRefillAttempts = 0;

private:
    struct sGameFieldPerColumn {
        float offset = 0.f;  // the extra start height of the column's new chips
        int count = 0;       // the new chips the column needs
    };

    // The pools of swaps and falls: an object off the free list (a new one
    // when it is empty), and a running one back onto it (once), answering
    // the running one after it.
    template <class T>
    static T* FromPool(std::vector<T*>& free)
    {
        if (free.empty())
            return new T();
        T* object = free.back();
        free.pop_back();
        return object;
    }
    template <class T>
    static typename std::vector<T*>::iterator ToPool(std::vector<T*>& running, std::vector<T*>& free,
                                                       typename std::vector<T*>::iterator& it)
    {
        if (std::find(free.begin(), free.end(), *it) == free.end())
            free.push_back(*it);
        it = running.erase(it);
        return it;
    }

    void StartSwap(sCell& a, sCell& b);
    void UpdateSwaps(float dt);
    void UpdateFalls(float dt);
    void ShowFieldTutorials();
    void Refill(int maxCrystals);
    void SpreadBonuses(int count);
    bool HasChips() const;
    void ClearCollections();

    cInterfaceHandler<cGameEffect> m_liveEffects;
    std::vector<sCell> m_cells;
    cVector3d m_step;
    cVector3d m_origin;
    int m_width = 0;
    int m_height = 0;
    std::vector<CellSwapper*> m_swappers;      // running, in start order; owned
    std::vector<CellSwapper*> m_freeSwappers;  // owned
    cGameFieldMatcher m_matcher;
    std::vector<cChipAnimator*> m_animators;      // running, in start order; owned
    std::vector<cChipAnimator*> m_freeAnimators;  // owned
    cSelectionFrame* m_selectionFrame = nullptr;  // the board's child
    cVector3d m_pressPoint;
    cBoard* m_board = nullptr;
    Scorer m_scorer;
    sFieldParts m_parts;
    std::unique_ptr<cMatchHintManager> m_hintManager;
    std::unique_ptr<cChipMixer> m_chipMixer;
    // A refill's scratch: the columns and the new cells.
    std::vector<sGameFieldPerColumn> m_columns;
    std::vector<sCell*> m_newCells;
    // The level's end blew the chips away (AnimateEndLevel); cleared by Reset.
    bool m_clearedByLevelEnd = false;
};

#pragma once
// cGameField: the grid of a match-three level, a square of cells (sCell)
// that each hold at most one chip, 8 by 8 (7 by 7 on small screens).  Cells
// are stored row by row (index column + row x width); row 0 is the top row,
// column 0 the left one.  The centre of cell (x, y) is
// (origin.x + x * step.x, origin.y - y * step.y, origin.z): columns run to
// the right, rows run down.  Every cell's size is the step.
//
// The level form holds one field, attaches it to itself and lays out the
// grid once, and resets it before every level:
//
//     cGameField field;                 // a member of the board
//     field.init(board);
//     field.InitGrid(origin, step);     // from the board's "grid_start"
//     ...
//     field.Reset();                    // empty grid, no effect running
//     if (sCell* cell = field.GetCell(x, y)) ...
//
// The field also keeps the list every running board effect registers in
// (cGameEffect), so that it can tell whether one still holds the field
// back.  The field never owns the effects.  Game thread only.
#include <vector>

#include "interface_list.h"
#include "math_lib.h"

class cBoard;
class cChip;
class cGameEffect;
class CellSwapper;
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
    int m_mark = 0;  // scratch mark of the match finder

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

class cGameField {
public:
    static constexpr int kSize = 8;
    static constexpr int kSmallSize = 7;

    cGameField();
    virtual ~cGameField();
    cGameField(const cGameField&) = delete;
    cGameField& operator=(const cGameField&) = delete;

    // Attaches the field to its board (once, before InitGrid).
    void init(cBoard* board);
    // Lays out the grid: 8 x 8, or 7 x 7 on a small screen.  Cells that stay
    // keep their chips.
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
    // score 0, refill on, every cell reset (chips back to their pools), the
    // live effects stopped, the level's crystal-chip count 0, idle time 0.
    void Reset();

    // Whether a live effect with that tag still runs.
    bool IsEffectPlaying(int tag) const;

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

private:
    cInterfaceHandler<cGameEffect> m_liveEffects;
    std::vector<sCell> m_cells;
    cVector3d m_step;
    cVector3d m_origin;
    int m_width = 0;
    int m_height = 0;
    cBoard* m_board = nullptr;
};

#pragma once
// Move hints: every swap of two neighbouring chips that would complete a
// line of three, and the arrows that show such moves.
//
// cMatchHelper finds the moves: for each chip and each of the four
// directions it asks cMatchCheck whether the chip, moved one cell that
// way, completes one of four line patterns (straight on past the target,
// across the target with a neighbour on each side, across with two on one
// side or on the other).  A move is one swap: both ways of making it share
// one key and it is listed once; the list is sorted by key.
//
//     cMatchHelper helper(&field);
//     std::vector<sMatchHint> moves;
//     helper.findHints(moves);            // empty: no move is left, shuffle
//
// cMatchHintManager, a member of the field, keeps arrows over the moves in
// step with the search every frame while hints are on: one arrow for one
// move (the hint button, 3 seconds, until that move is gone) or one arrow
// per move for a time (the hint bonus), out of 32 made once from the scene
// "hint_arrow" (motions "hint_appear", "hint_working", "hint_disappear").
//
//     hints.Init(&field);                 // the arrows under the effect root
//     hints.ShowOneHint();
//     hints.UpdateHints(dt);              // every frame, from the field
//
// Game thread only.
#include <vector>

#include "field_parts.h"
#include "game_field.h"
#include "game_object.h"

// The way a chip moves, as bits of a cell's hint mask.
enum eDirection : int {
    DIRECTION_UP = 16,     // row - 1
    DIRECTION_DOWN = 32,   // row + 1
    DIRECTION_RIGHT = 64,  // column + 1
    DIRECTION_LEFT = 128,  // column - 1
};
inline eDirection OppositeDirection(eDirection d)
{
    return d == DIRECTION_UP ? DIRECTION_DOWN
           : d == DIRECTION_DOWN ? DIRECTION_UP
           : d == DIRECTION_RIGHT ? DIRECTION_LEFT
                                  : DIRECTION_RIGHT;
}

// One possible move.
struct sMatchHint {
    // Each cell as a byte (column x 16 + row); the smaller byte plus 256 x
    // the larger: the same for both ways of making the swap.
    unsigned key = 0;
    sCell* cell = nullptr;    // whose chip moves
    sCell* target = nullptr;  // the neighbour it swaps with
    eDirection direction = DIRECTION_UP;

    static unsigned MakeKey(const sCell& a, const sCell& b)
    {
        const unsigned ka = static_cast<unsigned>(a.m_column * 16 + a.m_row) & 0xffu;
        const unsigned kb = static_cast<unsigned>(b.m_column * 16 + b.m_row) & 0xffu;
        return ka < kb ? ka + 256u * kb : kb + 256u * ka;
    }
    bool operator<(const sMatchHint& other) const { return key < other.key; }
};

class cMatchHelper;

// Tests the moving chip against one line pattern.
class cMatchCheck {
public:
    // Two cells (along the move, across it) from the moving chip's cell.
    struct sOffset {
        int along;
        int side;
    };
    typedef sOffset tPattern[2];

    explicit cMatchCheck(const cMatchHelper* helper) : m_helper(helper) { }
    virtual ~cMatchCheck() = default;

    // Both pattern cells are on the grid, unlocked, and hold chips of the
    // colour of the chip in `cell` (which holds one).
    bool willMatch(const sCell& cell, const tPattern& pattern) const;

private:
    const cMatchHelper* m_helper;
};

class cMatchHelper {
public:
    // The chip being checked.
    struct sCurrentCheck {
        cGameField* field = nullptr;
        eDirection direction = DIRECTION_UP;
        int column = 0;
        int row = 0;
    };

    static const cMatchCheck::tPattern MatchCheckConnectCoords;
    static const cMatchCheck::tPattern MatchCheckMoveInCoords;
    static const cMatchCheck::tPattern MatchCheckMoveTopCoords;
    static const cMatchCheck::tPattern MatchCheckMoveBottomCoords;

    explicit cMatchHelper(cGameField* field) : m_field(field) { m_check.field = field; }

    // The target of a possible move of the cell's chip that way, or null.
    sCell* checkCell(sCell& cell, eDirection direction);
    // Every possible move, sorted by key (`out` is replaced).
    void findHints(std::vector<sMatchHint>& out);

    // A pattern offset as a grid offset for the current direction.
    void ToGrid(const cMatchCheck::sOffset& offset, int& columns, int& rows) const;
    const sCurrentCheck& GetCurrentCheck() const { return m_check; }
    cGameField* GetField() const { return m_field; }

private:
    // The farthest a pattern reaches from the moving chip.
    static constexpr int kPad = 3;

    void ClearMasks();
    // The colours of the grid as they stand (-1 for a cell that is empty,
    // locked or off the grid, three cells around it) and the patterns'
    // cells as steps through them.
    void Prepare();
    // checkCell for a chip of that colour on the prepared grid (the
    // direction also as its place in the order they are tried).
    sCell* Check(sCell& cell, eDirection direction, int index, int colour);

    cGameField* m_field;
    sCurrentCheck m_check;
    std::vector<int> m_colours;
    int m_stride = 0;
    // [direction][pattern][cell]: the step from the moving chip's place in
    // m_colours to the pattern's cell (directions and patterns in the order
    // they are tried).
    int m_steps[4][4][2] = {};
    bool m_prepared = false;
    bool m_marked = false;  // a mask was set since the last clearing
    // The swaps found, by the cell of the pair that is left or up: bit 1
    // with the right neighbour, 2 with the one below; and the moves, two a
    // cell in that order.
    std::vector<unsigned char> m_listed;
    std::vector<sMatchHint> m_found;
};

class cMatchHintManager : public iFieldHints {
public:
    static constexpr int kArrows = 32;
    static constexpr float kOneHintTime = 3.f;

    struct sHintEffect {
        cGameObject* arrow = nullptr;  // null while none was free
        sMatchHint hint;
        bool disappearing = false;

        bool operator<(const sHintEffect& other) const { return hint.key < other.hint.key; }
    };

    cMatchHintManager() = default;
    cMatchHintManager(const cMatchHintManager&) = delete;
    cMatchHintManager& operator=(const cMatchHintManager&) = delete;

    // The arrows made anew, hidden, under the board's effect root.
    void Init(cGameField* field);
    // Hints off, every arrow hidden and free.
    void Reset() override;
    // One arrow for 3 seconds (ignored while hints are on).
    void ShowOneHint() override;
    // An arrow for every move, for that many seconds.
    void ShowManyHints(float seconds) override;
    // Per frame: the search and the arrows kept in step with it.
    void UpdateHints(float dt) override;

    void OnAddHint(const sMatchHint& hint);
    void OnUpdateHint(sHintEffect& effect);

    int GetWanted() const { return m_wanted; }
    bool IsSingle() const { return m_single; }
    float GetTimeLeft() const { return m_timeLeft; }
    const std::vector<sHintEffect>& GetEffects() const { return m_effects; }
    const std::vector<cGameObject*>& GetFreeArrows() const { return m_free; }
    // The moves the last search found.
    const std::vector<sMatchHint>& GetHints() const { return m_hints; }

private:
    void PlaceArrow(sHintEffect& effect);
    void StartDisappearing(sHintEffect& effect);
    void Free(cGameObject* arrow);

    cGameField* m_field = nullptr;
    std::vector<sHintEffect> m_effects;
    std::vector<cGameObject*> m_free;
    int m_wanted = 0;  // 0 off, 1 one hint, 32 many
    float m_timeLeft = 0.f;
    bool m_single = false;
    std::vector<sMatchHint> m_hints;
};

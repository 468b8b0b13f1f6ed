#pragma once
// Move hints: every swap of two neighbouring chips that would complete a
// line of three, and the arrows that show such moves.
//
// cMatchHelper finds the moves: a chip moved one cell makes a move when it
// completes one of four line patterns there (straight on past the target,
// across the target with a neighbour on each side, across with two on one
// side or on the other); cMatchCheck tests one pattern.  A move is one
// swap: both ways of making it share one key and it is listed once, by the
// chip left of or above the other when its move works; the list is sorted
// by key.  A search reads the grid once into a padded copy kept by the
// helper, looks at each swap of two movable chips once and allocates
// nothing once the helper and the list have their room.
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
    // The chip checkCell checked last.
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

    // The target of a possible move of the cell's chip that way, or null
    // (the cell and direction become the current check).  The move is
    // marked in the target's hint mask and not found again until a search
    // clears the masks.
    sCell* checkCell(sCell& cell, eDirection direction);
    // Every possible move, sorted by key (`out` is replaced); every cell's
    // hint mask is left clear.
    void findHints(std::vector<sMatchHint>& out);

    // A pattern offset as a grid offset for the current direction.
    void ToGrid(const cMatchCheck::sOffset& offset, int& columns, int& rows) const;
    const sCurrentCheck& GetCurrentCheck() const { return m_check; }
    cGameField* GetField() const { return m_field; }

private:
    // The farthest a pattern reaches from the cell a chip moves into.
    static constexpr int kPad = 2;
    // A cell's chip may be swapped (a chip, unlocked, not blocked) and may
    // move to make a line (not steel either).
    static constexpr unsigned char kTarget = 1;
    static constexpr unsigned char kMover = 2;

    // The grid as it stands, two cells around it off the grid: colours (-1
    // for a cell that is empty or locked) and what may move; with
    // `clearMasks` every cell's hint mask cleared on the way.
    void Prepare(bool clearMasks);
    // Whether a chip of the colour standing at `at` completes one of the
    // four patterns, `along` the step of its move and `side` the step
    // across it (the cell it came from is not read).
    static bool Lines(const int* at, int along, int side, int colour);

    cGameField* m_field;
    sCurrentCheck m_check;
    // As Prepare found the grid, kept with their room from search to search.
    int m_width = -1;
    int m_height = -1;
    int m_stride = 0;
    std::vector<int> m_colours;
    std::vector<unsigned char> m_movable;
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
    cMatchHelper m_finder{nullptr};  // its room kept from frame to frame
    std::vector<sMatchHint> m_hints;
};

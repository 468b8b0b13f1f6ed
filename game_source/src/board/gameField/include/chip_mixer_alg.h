#pragma once
// The colour draw: every chip that enters the grid gets its colour here.
//
// cRandomChipEnumerator turns the level's colour weights and the player's
// balancing state into a normalised weighted list of colours and draws from
// it without repetition: a first draw, then further draws that leave out
// the colours already tried.
//
//     cRandomChipEnumerator colours;
//     colours.Init(false);                  // no steel
//     cChipType t;
//     colours.FirstColor(t);                // t.m_color drawn; 0xffff with no colour at all
//     colours.NextColor(t);                 // another one, not the first
//
// cChipMixerAlg fills the empty cells (colour 0xffff) of a grid image so
// that no filled cell completes a line of three.  In refill mode (the
// field's refill after a fall) it draws fresh colours and may place one
// steel or one blocked chip; in redistribution mode (the chip mixer's
// shuffle) it deals the chips put into its pools, one per empty cell.
//
//     cChipMixerAlg alg;
//     alg.Init(width, height);
//     alg.m_refill = true;
//     alg.Cell(x, y).m_color = chip->GetColor();   // the cells that keep their chip
//     alg.Run();
//     eChipColor c = alg.Cell(x, y).m_color;      // the colour of a new chip
//
// An arrangement that cannot be filled without lines is tried 102 times;
// the last try stands, lines and all.  Colours are drawn from the colours
// the profile has enabled; with no colour weighted above zero every enabled
// colour draws at weight 1.  In redistribution mode every colour that has
// chips in the pools joins the draw, so every pooled chip can be dealt.
#include <cstdint>
#include <vector>

#include "chip_color.h"
#include "matcher.h"

class cRandomChipEnumerator {
public:
    struct sItem {
        eChipColor m_color;
        float m_weight;
        bool operator<(const sItem& o) const { return m_weight < o.m_weight; }
    };

    // The weighted list for the active profile's level (see the .cpp):
    // weights summing to 1, in ascending order.  Steel joins at weight 1
    // with `steel`; each colour of the bit mask `include` (bit c: colour c)
    // that the list lacks joins at weight 1 before the weights are
    // normalised.
    void Init(bool steel, unsigned include = 0);
    // Starts a draw over the whole list: the drawn colour into t (its
    // blocked flag stays); colour 0xffff and not blocked with an empty list.
    void FirstColor(cChipType& t);
    // One more colour of the same draw, none drawn before; 0xffff and not
    // blocked once every colour was drawn.
    void NextColor(cChipType& t);

    const std::vector<sItem>& GetItems() const { return m_items; }
    const std::vector<sItem>& GetRemaining() const { return m_remaining; }

private:
    // Takes one entry of the remaining ones: the first whose running weight
    // passes a uniform draw (the last one when none does).
    bool Draw(cChipType& t);

    std::vector<sItem> m_items;
    std::vector<sItem> m_remaining;
};

// One cell of the arrangement image.
struct sChip {
    eChipColor m_color = CHIP_EMPTY;  // 0xffff: to be filled
    uint8_t m_blocked = 0;
    int32_t m_mark = 0;               // the match finder's scratch mark
    // Where the chip stood before a shuffle (redistribution mode).
    int32_t m_sourceColumn = 0;
    int32_t m_sourceRow = 0;
};

// The match finder's view of an arrangement: a chip's kind is its colour.
struct cChipMixerGridAccessor {
    int GetIndex(int x, int y) const { return x + y * width; }
    cChipType GetType(int index) const { return cChipType(GetColor(index), false); }
    eChipColor GetColor(int index) const { return (*cells)[static_cast<std::size_t>(index)].m_color; }
    int GetMark(int index) const { return (*cells)[static_cast<std::size_t>(index)].m_mark; }
    void SetMark(int index, int mark) { (*cells)[static_cast<std::size_t>(index)].m_mark = mark; }
    void Prepare()
    {
        for (sChip& cell : *cells)
            cell.m_mark = 0;
    }
    int GetSizeX() const { return width; }
    int GetSizeY() const { return height; }

    std::vector<sChip>* cells = nullptr;
    int width = 0;
    int height = 0;
};

class cChipMixerAlg {
public:
    static constexpr int kColorPools = 8;  // colours 0..7, 7 steel
    static constexpr int kLastAttempt = 101;

    cChipMixerAlg();

    // Sizes the arrangement; cells already there stay.
    void Init(int width, int height);
    // Fills every cell whose colour is 0xffff (see the .cpp).
    void Run();

    // The cell of column x, row y (row-major).
    sChip& Cell(int x, int y) { return m_cells[static_cast<std::size_t>(x + y * m_width)]; }
    // A chip waiting to be dealt (redistribution mode).
    void AddToPool(const sChip& chip);

    // --- State ---------------------------------------------------------------------
    std::vector<std::vector<sChip>> m_pools;  // by colour 0..7
    std::vector<sChip> m_cells;
    std::vector<sChip> m_savedCells;          // the cells as Run found them
    int m_width = 0;
    int m_height = 0;
    int m_pooledCount = 0;
    bool m_refill = false;                    // false: redistribution mode
    cRandomChipEnumerator m_enumerator;
    // The attempts the last Run made (1 to 102).
    int m_attempts = 0;

private:
    // The refill's one steel or blocked chip, when the field has none.
    void PlaceSpecial(float blockedChance, float steelChance, float h);
    // One pass over the empty cells; false when a cell found no colour
    // without a line.
    bool FillCells();
    // The chips dealt in a failed attempt go back to their pools.
    void ReturnDealt();
};

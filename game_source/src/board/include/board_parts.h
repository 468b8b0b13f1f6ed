#pragma once
// The parts of the board that chips and bonuses report to and that stand on
// their own: the scorer (a match's points), the crystal receiver (collected
// crystals fly to it) and the sand's pre-sand pieces (what an exploding chip
// pours onto the sand).  The board holds one pointer to each; a part
// that is not there (null) is left out, and the chip goes on without it.
//
//     cBoard::sm_this->GetParts().scorer = &myScorer;   // the part's owner
//     ...
//     if (iBoardScorer* s = board->GetParts().scorer) {   // a chip explodes
//         s->BeginCompute();
//         s->CountChip();
//         s->EndCompute(cell->m_center);
//     }
//
// Game thread only.
#include <string>

#include "chip_color.h"
#include "math_lib.h"

// Turns explosions into points: every chip explosion opens and closes one
// computation; computations nest and only the outermost one scores.
class iBoardScorer {
public:
    virtual ~iBoardScorer() = default;
    virtual void BeginCompute() = 0;
    // Into the open computation: one chip exploded, one bonus fired, one
    // crystal collected.
    virtual void CountChip() = 0;
    virtual void CountBonus() = 0;
    virtual void CountCrystal() = 0;
    // Closes the computation; `at` is where its points show by default.
    virtual void EndCompute(const cVector3d& at) = 0;
};

// Where collected crystals fly.
class iBoardCrystalReceiver {
public:
    virtual ~iBoardCrystalReceiver() = default;
    // A crystal of that colour starts its flight at `from` (board space).
    virtual void AnimateCrystal(eChipColor colour, const cMatrix4x4& from) = 0;
};

// The pieces an exploding chip pours onto the sand (the back fragment
// animator's "presand" pieces).
class iBoardSand {
public:
    virtual ~iBoardSand() = default;
    // The pieces of the set, attached at `at`, given the named explosion
    // from `centre` (for red: "red_explode", "red_explode/sand1").
    virtual void Burst(const std::string& set, const cVector3d& at, const std::string& settings,
                       const cVector3d& centre) = 0;
};

struct sBoardParts {
    iBoardScorer* scorer = nullptr;
    iBoardCrystalReceiver* crystals = nullptr;
    iBoardSand* sand = nullptr;
};

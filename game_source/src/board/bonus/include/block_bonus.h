#pragma once
// cBlockBonus: the blocking bonus that makes a chip blocked (it cannot be
// selected or swapped).  Its level shows the cage of the level's scene
// ("block_bonus_level<n>", object "level<n>") and, in the middle, the lock
// "block_bonus/middle" of the scene "block_bonus".  Firing it (the chip
// explodes) only takes the block away: it plays "bonus_disappear" and goes
// back to its pool, and the chip stays.
//
//     chip->SetBlocked(true);     // takes one from the pool
//     chip->Explode("match3", true);   // the block goes, the chip stays
//
// Game thread only (made on the thread that builds the board).
#include "bonus.h"

class cBlockBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "block_bonus"

    cBlockBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }

    // The lock in the middle: it becomes the tracked level object (the
    // level's cage stays a child).
    void Load() override;
    using cBonus::Load;
    // Remove().
    void Apply(sCell* cell) override;
    // False: the chip is not destroyed.
    bool IsChipDestructionEnabled() override { return false; }

protected:
    ~cBlockBonus() override = default;
};

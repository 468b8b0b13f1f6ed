/*
 * Fires a bonus by exploding a chip that carries it, then steps frames until no effect is live, so
 * that the cells left empty show what it struck.
 */
#include "support_bonus.h"

#include "chip.h"

const std::vector<std::string> BonusEffectTest::kFull = {
    "RGBOYPWR", "GBOYPWRG", "BOYPWRGB", "OYPWRGBO", "YPWRGBOY", "PWRGBOYP", "WRGBOYPW", "RGBOYPWR",
};

void BonusEffectTest::SetUp()
{
    MoveLoopTest::SetUp();
    if (HasFatalFailure())
        return;
    board->m_state = 2;
}

void BonusEffectTest::Fire(int x, int y, const std::string& bonus, int level, eChipColor colour)
{
    sCell* cell = Field().GetCell(x, y);
    if (cell == nullptr)
        return;
    cell->Reset();
    cChip* chip = PutChip(x, y, colour);
    chip->CreateBonus(bonus, level);
    chip->Explode("match3", true);
}

bool BonusEffectTest::RunEffects(int limit, float dt)
{
    // The list is looked at after each frame, not before the first, so a bonus that left no effect
    // still costs one frame and a limit of 0 answers false.
    for (int i = 0; i < limit; ++i) {
        Frames(1, dt);
        if (Field().GetLiveEffects().First() == nullptr)
            return true;
    }
    return false;
}

int BonusEffectTest::EmptyCount()
{
    int n = 0;
    for (const sCell& cell : Field().GetCells())
        n += cell.m_chip == nullptr ? 1 : 0;
    return n;
}

#pragma once
// The fixture of the bonus kinds and their effects: the move loop's board
// and recorder (support_move.h) with the board standing still, so that its
// field takes no time (nothing falls or refills and a struck cell stays
// empty), the level played (board state 2), the game's tuning loaded.
//
//     class MyBonusTest : public BonusEffectTest {};
//     TEST_F(MyBonusTest, TheDynamiteClearsItsSquare) {
//         Layout(kFull);                           // every cell a chip
//         Fire(4, 4, "dynamite_bonus", 1);         // its chip explodes
//         ASSERT_TRUE(RunEffects());
//         EXPECT_EQ(Letters(), ...);               // '.' where the chips went
//     }
#include <string>
#include <vector>

#include "game_effect.h"
#include "support_move.h"

class BonusEffectTest : public MoveLoopTest {
protected:
    // Eight rows of eight chips whose colours make no line of three.
    static const std::vector<std::string> kFull;

    void SetUp() override;
    bool RunsBoard() const override { return false; }

    // A chip of the colour at (x, y) carrying the bonus at the level is
    // exploded: the bonus fires where it stood.
    void Fire(int x, int y, const std::string& bonus, int level, eChipColor colour = CHIP_RED);
    // Frames of dt until no effect is live; false after `limit` frames.
    bool RunEffects(int limit = 600, float dt = 1.f / 60.f);
    // Whether any live effect holds the field back.
    bool Blocked() { return Field().IsUpdateBlocked(); }
    // The number of cells without a chip.
    int EmptyCount();
};

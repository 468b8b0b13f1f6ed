// A look at the totems: the board running a level with every totem at
// level 4; for each colour in turn a swap lines up three chips of it, which
// prepares its totem, and the next swaps of that colour fire it.  The field
// is laid out afresh before every swap (no refill: only the swaps' matches
// and what the totems do change it), and the frames are drawn under the
// test output folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "chip_desc.h"
#include "game_stat.h"
#include "support_totem.h"
#include "xml_parameters.h"

namespace {

class TotemDemoTest : public TotemTest {
protected:
    void SetUp() override
    {
        TotemTest::SetUp();
        if (HasFatalFailure())
            return;
        std::srand(40);
        SetAllTotemLevels(4);
        board->GetParts().scorer = &Field().GetScorer();
        RunIntoPlay();
        Field().m_refillEnabled = false;
        // A level of none of the three modes: the board plays its field but
        // applies no mode's rules, so that a field left without a move is
        // not shuffled behind the totems' backs, and the level never ends.
        profile->GetLevel().m_mode = 3;
        board->CacheData();
        Singletone<MarketingStats>::instance()->ResetPerLevelStat();
        // The lessons have been seen: none covers the board.
        for (const char* id : {"tutor_bonus", "tutor_crystal", "tutor_down", "tutor_down_right", "tutor_match3",
                               "tutor_match3_four", "tutor_match4", "tutor_time", "tutor_totem"})
            help->SetHelpShown(id, true);
    }

    // Every cell anew: colours by diagonals (no line anywhere), and one move
    // for `colour`: (0, 7) and (1, 7) of it, (2, 6) of it above a chip of
    // another colour, so that swapping (2, 6) with (2, 7) lines up three.
    void LayOut(eChipColor colour)
    {
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        FillField();
        for (const auto& p : {std::make_pair(0, 7), std::make_pair(1, 7), std::make_pair(2, 6)}) {
            Field().GetCell(p.first, p.second)->Reset();
            PutChip(p.first, p.second, colour);
        }
        Field().GetCell(2, 7)->Reset();
        PutChip(2, 7, static_cast<eChipColor>((colour + 3) % CHIP_COLOR_COUNT));
    }
    // The move: a tap on (2, 6), then a drag from it onto (2, 7).
    void Swap()
    {
        Frames(2);
        const cVector3d from = CellCenter(2, 6);
        const cVector3d to = CellCenter(2, 7);
        Press(from);
        Frames(1);
        Release(from);
        Frames(1);
        Press(from);
        Frames(1);
        Hold((from + to) * 0.5f);
        Release(to);
    }
    // Frames until the field is idle and every effect and totem step has
    // played out, all at once: the board updates its totems after its field,
    // so a totem's last step may leave chips that fall once it has settled.
    bool PlayOut()
    {
        for (int i = 0; i < 600; ++i) {
            if (Field().IsIdle() && Field().GetLiveEffects().First() == nullptr) {
                if (!Settle())
                    return false;
                if (Field().IsIdle() && Field().GetLiveEffects().First() == nullptr)
                    return true;
            }
            Frames(1);
        }
        return false;
    }
    void Shot(const std::string& name)
    {
        sViewImage frame;
        Draw(frame, "totems_" + name + ".png");
    }
};

TEST_F(TotemDemoTest, EveryTotemAtLevel4PreparesAndFiresInTurn)
{
    LayOut(CHIP_RED);
    Frames(5);
    Shot("0_start");

    const eChipColor order[] = {CHIP_RED, CHIP_ORANGE, CHIP_YELLOW, CHIP_GREEN, CHIP_BLUE, CHIP_PURPLE, CHIP_WHITE};
    int n = 1;
    for (eChipColor colour : order) {
        const std::string name = std::to_string(n++) + "_" + Singletone<cChipDesc>::instance()->GetName(colour);
        LayOut(colour);
        Swap();
        ASSERT_TRUE(PlayOut()) << name;
        EXPECT_EQ(Totems().GetPrepared(), colour) << name;
        Shot(name + "_prepared");
        // Two more moves of the colour: a level-4 totem fires twice (a
        // cascade of another colour in between hides it, and the next move
        // prepares it again).
        for (int move = 1; move <= 2; ++move) {
            LayOut(colour);
            Swap();
            for (const char* step : {"_a", "_b", "_c"}) {
                Frames(15);
                Shot(name + "_move" + std::to_string(move) + step);
            }
            ASSERT_TRUE(PlayOut()) << name;
        }
        EXPECT_GE(Singletone<MarketingStats>::instance()->GetTotemUsedCount(colour), 1) << name;
        EXPECT_EQ(LockedCells(), 0) << name;
    }
    Frames(10);
    Shot("9_end");
}

}  // namespace

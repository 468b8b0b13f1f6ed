// A look at the totems: every totem at level 4 on a full board, each
// prepared and fired (twice) in turn by the colours of matches, drawn
// frame by frame under the test output folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chip_desc.h"
#include "support_totem.h"

namespace {

class TotemDemoTest : public TotemTest {
protected:
    void Shot(const std::string& name)
    {
        sViewImage frame;
        Draw(frame, "totems_" + name + ".png");
        last = frame;
    }
    sViewImage last;
};

TEST_F(TotemDemoTest, EveryTotemAtLevel4PreparesAndFiresInTurn)
{
    std::srand(40);
    SetAllTotemLevels(4);
    board->m_state = 2;
    board->CacheData();
    profile->GetLevel().m_elapsedTime = 40.f;
    FillField();
    Frames(10);
    Shot("0_start");
    // The seven small pictures above the field.
    for (int k = 0; k < 7; ++k)
        EXPECT_GT(ScreenPixel(last, -226.f + 44.f * k, 352.f).r + ScreenPixel(last, -226.f + 44.f * k, 352.f).g, 150)
            << k;

    const eChipColor order[] = {CHIP_RED, CHIP_ORANGE, CHIP_YELLOW, CHIP_GREEN, CHIP_BLUE, CHIP_PURPLE, CHIP_WHITE};
    int n = 1;
    for (eChipColor colour : order) {
        const std::string name = std::to_string(n++) + "_" + Singletone<cChipDesc>::instance()->GetName(colour);
        Totems().OnMatch3(colour);
        ASSERT_TRUE(Settle()) << name;
        ASSERT_EQ(Totems().GetPrepared(), colour) << name;
        Shot(name + "_prepared");
        for (int firing = 1; firing <= 2; ++firing) {
            Totems().OnMatch3(colour);
            for (const char* step : {"_a", "_b", "_c"}) {
                Frames(15);
                Shot(name + "_fire" + std::to_string(firing) + step);
            }
            ASSERT_TRUE(RunEffects()) << name;
            ASSERT_TRUE(Settle()) << name;
            FillField();
        }
        EXPECT_EQ(Totems().GetPrepared(), CHIP_EMPTY) << name << ": hidden after its second firing";
        EXPECT_EQ(LockedCells(), 0) << name;
    }
    Frames(10);
    Shot("9_end");
}

}  // namespace

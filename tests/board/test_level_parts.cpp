// The level's parts in the move loop: a match scores with the frenzy's
// factor and the crystal multiplier the bar has reached, a match on a full
// sand box starts the frenzy, and a match's crystal and sand reach the bar
// and the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sand.h"
#include "support_move.h"
#include "xml_parameters.h"

namespace {

class LevelPartsTest : public MoveLoopTest {
protected:
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        if (HasFatalFailure())
            return;
        UseBoardParts();
        profile->GetLevel().m_crystalsTarget = 10;
        board->GetCrystalReceiver().Reset();
        board->GetSand()->Clear();
    }
    // The points of one match of three red chips made by a swap.
    int MatchPoints()
    {
        Field().m_refillEnabled = false;
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        // At the bottom, so that nothing falls.
        EXPECT_TRUE(Layout({"", "", "", "", "", "", "RRGR", "GBGB"}));
        const int before = profile->GetLevel().m_score;
        Field().Swap(*Field().GetCell(2, 6), *Field().GetCell(3, 6));
        EXPECT_TRUE(RunUntilIdle());
        return profile->GetLevel().m_score - before;
    }
    cSandObject& Box() { return *board->GetSand()->GetSandObject(); }
};

TEST_F(LevelPartsTest, AMatchScoresWithTheFrenzyAndTheCrystalMultiplier)
{
    const int plain = MatchPoints();
    ASSERT_GT(plain, 0);
    // The frenzy works: its factor.
    board->GetSand()->ScoreFrenzy(true);
    Frames(45);
    ASSERT_TRUE(board->GetSand()->IsScoreFrenzy());
    const float frenzy = Singletone<XmlParameters>::instance()->GetFloat("match3/score/frenzyMultiplier");
    EXPECT_EQ(MatchPoints(), int(frenzy * float(plain)));
    board->GetSand()->Clear();
    // Three crystals in: x3 once the bar has risen to its marker.
    cCrystalReceiver& receiver = board->GetCrystalReceiver();
    receiver.LoadCrystals({CHIP_RED, CHIP_GREEN, CHIP_BLUE});
    Frames(1);
    EXPECT_EQ(receiver.GetCurrentMultiplier(), 2) << "still rising";
    Frames(60);
    ASSERT_EQ(receiver.GetCurrentMultiplier(), 3);
    EXPECT_EQ(MatchPoints(), 3 * plain);
}

TEST_F(LevelPartsTest, AMatchOnAFullBoxStartsTheFrenzy)
{
    std::fill(Box().Heights().begin(), Box().Heights().end(), 1.f);
    Frames(1);
    ASSERT_EQ(Box().GetState(), cSandObject::FULL);
    MatchPoints();
    EXPECT_NE(Box().GetState(), cSandObject::FULL);
    EXPECT_NE(Box().GetState(), cSandObject::FILLING);
}

TEST_F(LevelPartsTest, AMatchsCrystalAndSandReachTheBarAndTheBox)
{
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"", "", "", "", "", "", ".RGR", "GBGB"}));
    ASSERT_TRUE(PutChip(0, 6, CHIP_RED, true)->HasCrystal());
    board->CacheData();
    Field().Swap(*Field().GetCell(2, 6), *Field().GetCell(3, 6));
    ASSERT_TRUE(RunUntilIdle());
    // The crystal flies to the bar; the pieces pour sand into the box.
    for (int i = 0; i < 300 && (board->GetCrystalReceiver().GetCollectedCrystals() == 0 || Box().GetFill() == 0.f); ++i)
        Frames(1);
    EXPECT_EQ(board->GetCrystalReceiver().GetCollectedCrystals(), 1);
    EXPECT_GT(Box().GetFill(), 0.f);
}

}  // namespace

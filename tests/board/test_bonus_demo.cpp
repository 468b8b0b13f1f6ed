// The bonus kinds on the board: the level file "bonus_chips" (one chip of
// each offered kind, at level 2, out of each other's way) is loaded into the
// field and its bonuses are fired one after the other, each left to play
// out, with frames drawn on the way under both GL APIs
// (bonus_demo_<kind>_<n>_<api>.png under the test output folder).  The field stands still (no falls, no refill), so
// each bonus leaves its own mark on the board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bonus.h"
#include "chip.h"
#include "resource.h"
#include "support_bonus.h"

namespace {

class BonusDemoTest : public BonusEffectTest, public ::testing::WithParamInterface<GlApi> {
protected:
    GlApi Api() const override { return GetParam(); }
    void Picture(const std::string& name)
    {
        sViewImage image;
        Draw(image, name + "_" + GlApiName(Api()) + ".png");
    }
    // The cell whose chip carries a bonus of that kind, or null.
    sCell* Carrying(const std::string& kind)
    {
        for (sCell& cell : Field().GetCells())
            if (cell.m_chip != nullptr && cell.m_chip->GetBonus() != nullptr &&
                cell.m_chip->GetBonus()->GetName() == kind)
                return &cell;
        return nullptr;
    }
};

TEST_P(BonusDemoTest, EachBonusOfTheLevelFileFiresInTurn)
{
    std::srand(39);
    profile->GetLevel().SetUpTimed(9);
    board->CacheData();
    res_ptr<cDataResource> level("bonus_chips");
    ASSERT_FALSE(level.empty());
    ASSERT_TRUE(Field().LoadBinary(&level->GetStream()));
    Frames(10, 1.f / 60.f);
    Picture("bonus_demo_start");

    const struct {
        const char* kind;
        int least;  // chips it destroys at level 2, its own included
    } kinds[] = {{"color_discard_bonus", 4}, {"dynamite_bonus", 5}, {"linear_explosion_bonus", 6},
                 {"score_multiplier_bonus", 1}, {"time_adder_bonus", 1}, {"hint_bonus", 1}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        sCell* cell = Carrying(k.kind);
        ASSERT_NE(cell, nullptr) << Letters();
        EXPECT_EQ(cell->m_chip->GetBonus()->GetLevel(), 2);
        const int destroyed = profile->GetLevel().m_chipsDestroyed;
        const int score = profile->GetLevel().m_score;
        cell->m_chip->Explode("match3", true);
        for (int frame = 1; frame <= 24; ++frame) {
            Frames(1, 1.f / 60.f);
            if (frame % 8 == 0)
                Picture(std::string("bonus_demo_") + k.kind + "_" + std::to_string(frame / 8));
        }
        ASSERT_TRUE(RunEffects(1200));
        EXPECT_GE(profile->GetLevel().m_chipsDestroyed - destroyed, k.least);
        EXPECT_GT(profile->GetLevel().m_score, score);
        EXPECT_EQ(Carrying(k.kind), nullptr);
    }
    ASSERT_NE(Field().GetCell(0, 7)->m_chip, nullptr);
    EXPECT_FALSE(Field().GetCell(0, 7)->m_chip->IsBlocked()) << "the discard's beam took the block only";
    Picture("bonus_demo_end");
}

INSTANTIATE_TEST_SUITE_P(Api, BonusDemoTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

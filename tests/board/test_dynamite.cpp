// The dynamite: its wave runs out at 20 metres a second over the mask of
// its level (cells at the same distance go together, the grid's border
// cuts the mask), it holds the field for the first 0.6 s of its picture
// only, its pieces and sounds, and a dynamite reused from the pool never
// explodes what an earlier run left; the field's scripted demonstration
// sets its dynamite off in its second step.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dynamite.h"
#include "phys_engine2d.h"
#include "support_bonus.h"

namespace {

class DynamiteTest : public BonusEffectTest {
protected:
    cDynamitEffect* Take(int level)
    {
        return Pool<cDynamiteEffectKey>().Create(cDynamiteEffectKey(board, level));
    }
};

TEST_F(DynamiteTest, TheWaveRunsOverTheMaskAtTwentyMetresASecond)
{
    struct Case {
        int x, y, level;
        std::vector<std::string> after;  // the field once the wave has passed
    } cases[] = {
        {4, 4, 2,
         {"RGBOYPWR", "GBOYPWRG", "BOYP.RGB", "OYP...BO", "YP.....Y", "PWR...YP", "WRGB.YPW", "RGBOYPWR"}},
        {0, 0, 1,  // at the corner only the part on the grid
         {"..BOYPWR", "..OYPWRG", "BOYPWRGB", "OYPWRGBO", "YPWRGBOY", "PWRGBOYP", "WRGBOYPW", "RGBOYPWR"}},
        {3, 3, 4,
         {"RG...PWR", "G.....RG", ".......B", ".......O", ".......Y", "P.....YP", "WR...YPW", "RGBOYPWR"}},
    };
    const float dt = 1.f / 60.f;
    // The wave covers 20 m/s x 30 units = 10 units a frame and grows after
    // each frame's look: a cell d units away goes in frame floor(d / 10) + 2.
    for (const Case& c : cases) {
        Layout(kFull);
        Fire(c.x, c.y, "dynamite_bonus", c.level);
        const std::vector<cDynamitEffect*> live = Live<cDynamitEffect>();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0]->GetLevel(), c.level);
        EXPECT_EQ(others.shakes, std::vector<int>{10});
        const cVector3d centre = CellCenter(c.x, c.y);
        std::map<int, int> gone;  // cell index -> frame it exploded in
        for (int frame = 1; frame <= 60; ++frame) {
            Frames(1, dt);
            for (const sCell& cell : Field().GetCells()) {
                const int index = cell.m_column + cell.m_row * 8;
                if (cell.m_chip == nullptr && gone.count(index) == 0)
                    gone[index] = frame;
            }
        }
        EXPECT_EQ(Letters(), [&] {
            std::string s;
            for (const std::string& row : c.after)
                s += row + "\n";
            return s;
        }()) << c.x << " " << c.y;
        for (const auto& g : gone) {
            if (g.first == c.x + c.y * 8)
                continue;  // the dynamite's own cell, empty from the start
            const float d = (CellCenter(g.first % 8, g.first / 8) - centre).Length();
            EXPECT_EQ(g.second, static_cast<int>(std::floor(d / 10.f)) + 2) << g.first % 8 << " " << g.first / 8;
        }
        ASSERT_TRUE(RunEffects());
        others.shakes.clear();
    }
}

TEST_F(DynamiteTest, ItHoldsTheFieldForTheFirstSixTenthsOfItsPicture)
{
    board->CacheData();
    Layout(kFull);
    Fire(4, 4, "dynamite_bonus", 1);
    cDynamitEffect* e = Live<cDynamitEffect>().at(0);
    // Its pieces fly nearest the camera.
    EXPECT_EQ(board->GetCameraFragments()->GetSimulator<cFragmentPhysSimultor>("phys")->Size(), 8u);
    ASSERT_NE(e->GetFirstPart(), nullptr);
    ASSERT_NE(e->GetSecondPart(), nullptr);
    const float length = e->motion().length("effect");
    ASSERT_GT(length, cDynamitEffect::kBlockTime);
    int frames = 0;
    while (e->IsGameFieldUpdateBlocked() && frames < 120) {
        Frames(1, 1.f / 60.f);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.f, cDynamitEffect::kBlockTime, 1.5f / 60.f);
    EXPECT_EQ(Live<cDynamitEffect>().size(), 1u) << "the picture plays on";
    ASSERT_TRUE(RunEffects());
    EXPECT_EQ(Pool<cDynamiteEffectKey>().GetFreeCount(cDynamiteEffectKey(board, 1)), 10u) << "back in its pool";
}

TEST_F(DynamiteTest, AReusedDynamiteLeavesWhatAnEarlierRunLeft)
{
    Layout(kFull);
    // A run stopped before its wave reached the far cells of its mask.
    cDynamitEffect* first = Take(4);
    sCell* corner = Field().GetCell(1, 1);
    first->Start(board, corner);
    Frames(3, 1.f / 60.f);
    ASSERT_FALSE(first->GetPendingCells().empty());
    first->DoStop();
    Frames(1, 0.f);
    const std::string before = Letters();

    // The same effect from the pool, far away: only its own area goes.
    cDynamitEffect* reused = Take(4);
    ASSERT_EQ(reused, first);
    reused->Start(board, Field().GetCell(7, 7));
    ASSERT_TRUE(RunEffects());
    const std::string after = Letters();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const char was = before[static_cast<std::size_t>(y * 9 + x)];
            const char is = after[static_cast<std::size_t>(y * 9 + x)];
            const bool near = std::abs(x - 7) <= 3 && std::abs(y - 7) <= 3;
            if (!near) {
                EXPECT_EQ(is, was) << x << " " << y << "\n" << before << "\n" << after;
            }
        }
}

TEST_F(DynamiteTest, TheScriptedDemonstrationSetsItsDynamiteOffInItsSecondStep)
{
    Layout(kFull);
    if (cGameField::IsScenarioChipSet())
        Field().Scenario_DynamiteBonus(CHIP_BLUE);
    // First step: an empty, locked field but for a blue row of three, the
    // middle chip carrying the dynamite.
    Field().Scenario_DynamiteBonus(CHIP_BLUE);
    sCell* middle = Field().GetCell(4, 4);
    ASSERT_NE(middle->m_chip, nullptr);
    ASSERT_NE(middle->m_chip->GetBonus(), nullptr);
    EXPECT_EQ(middle->m_chip->GetBonus()->GetName(), "dynamite_bonus");
    EXPECT_TRUE(Live<cDynamitEffect>().empty());
    EXPECT_EQ(EmptyCount(), 61);

    // Second step: the row explodes and the dynamite goes off on its cell,
    // at the player's level (at least 1), with nothing else to blow up.
    const int destroyed = profile->GetLevel().m_chipsDestroyed;
    Field().Scenario_DynamiteBonus(CHIP_BLUE);
    const std::vector<cDynamitEffect*> live = Live<cDynamitEffect>();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->GetLevel(), 1);
    EXPECT_EQ(live[0]->geometry().GetLocalMatrix().GetTranslation().x, middle->m_center.x);
    EXPECT_EQ(live[0]->geometry().GetLocalMatrix().GetTranslation().y, middle->m_center.y);
    EXPECT_EQ(others.shakes, std::vector<int>{10});
    ASSERT_TRUE(RunEffects());
    EXPECT_EQ(profile->GetLevel().m_chipsDestroyed - destroyed, 3);
    for (const sCell& cell : Field().GetCells()) {
        EXPECT_EQ(cell.m_chip, nullptr);
        EXPECT_TRUE(cell.m_locked) << "the cells stay locked";
    }
}

}  // namespace

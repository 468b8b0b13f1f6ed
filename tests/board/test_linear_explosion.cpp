// The linear explosion: its lines by level (and the short cross), the
// front at 30 cells a second, the field held until every line is clear and
// half a second more, a locked chip keeping its line open, the end cells of
// a line and the beam's template by length.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "linear_explosion.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "support_bonus.h"

namespace {

class LinearExplosionTest : public BonusEffectTest {
protected:
    std::string Rows(const std::vector<std::string>& rows)
    {
        std::string s;
        for (const std::string& row : rows)
            s += row + "\n";
        return s;
    }
    cLinearExplosionEffect* Start(int x, int y, cLinearExplosionEffect::enType type, int level)
    {
        cLinearExplosionEffect* e = new cLinearExplosionEffect(board);
        e->Load(res_ptr<cSceneResource>("linear_explode_effect"), Field().GetCell(x, y), type, level);
        e->DoStart(board);
        return e;
    }
};

TEST_F(LinearExplosionTest, TheLevelChoosesTheLines)
{
    struct Case {
        cLinearExplosionEffect::enType type;
        int level;
        std::vector<std::string> after;
    } cases[] = {
        {cLinearExplosionEffect::BY_LEVEL, 1,
         {"RGB.YPWR", "GBO.PWRG", "BOY.WRGB", "OYP.RGBO", "YPW.GBOY", "PWRGBOYP", "WRGBOYPW", "RGBOYPWR"}},
        {cLinearExplosionEffect::BY_LEVEL, 2,
         {"RGBOYPWR", "GBOYPWRG", "BOYPWRGB", "OYPWRGBO", "........", "PWRGBOYP", "WRGBOYPW", "RGBOYPWR"}},
        {cLinearExplosionEffect::BY_LEVEL, 3,
         {"RGB.YPWR", "GBO.PWRG", "BOY.WRGB", "OYP.RGBO", "........", "PWRGBOYP", "WRGBOYPW", "RGBOYPWR"}},
        {cLinearExplosionEffect::BY_LEVEL, 4,
         {"RGB.YPWR", "GBO.PWRG", "BOY.WRGB", "OYP.RGBO", "........", "PWR.BOYP", "WRG.OYPW", "RGB.YPWR"}},
        {cLinearExplosionEffect::BY_LEVEL, 5,  // no such pattern: nothing but the start cell
         {"RGBOYPWR", "GBOYPWRG", "BOYPWRGB", "OYPWRGBO", "YPW.GBOY", "PWRGBOYP", "WRGBOYPW", "RGBOYPWR"}},
        {cLinearExplosionEffect::CROSS, 2,  // the blue totem's cross, two cells each way
         {"RGBOYPWR", "GBOYPWRG", "BOY.WRGB", "OYP.RGBO", "Y.....OY", "PWR.BOYP", "WRG.OYPW", "RGBOYPWR"}},
    };
    for (const Case& c : cases) {
        Layout(kFull);
        if (c.type == cLinearExplosionEffect::BY_LEVEL) {
            Fire(3, 4, "linear_explosion_bonus", c.level);
        } else {
            Field().GetCell(3, 4)->Reset();
            Start(3, 4, c.type, c.level);
        }
        ASSERT_EQ(Live<cLinearExplosionEffect>().size(), 1u) << c.level;
        ASSERT_TRUE(RunEffects()) << c.level;
        EXPECT_EQ(Letters(), Rows(c.after)) << c.type << " " << c.level;
    }
}

TEST_F(LinearExplosionTest, TheFrontRunsThirtyCellsASecondAndTheFieldWaitsHalfASecondMore)
{
    Layout(kFull);
    Fire(0, 4, "linear_explosion_bonus", 2);  // to the right across the row (and left: no cell)
    cLinearExplosionEffect* e = Live<cLinearExplosionEffect>().at(0);
    ASSERT_EQ(e->GetLines().size(), 2u);
    EXPECT_EQ(others.shakes, std::vector<int>{10});
    // A step whose multiples stay clear of the cells' distances.
    const float dt = 0.021f;
    std::map<int, int> gone;  // column -> frame
    int cleared = 0, released = 0;
    for (int frame = 1; frame <= 120 && released == 0; ++frame) {
        Frames(1, dt);
        for (int x = 1; x < 8; ++x)
            if (Field().GetCell(x, 4)->m_chip == nullptr && gone.count(x) == 0)
                gone[x] = frame;
        if (cleared == 0 && e->IsFinished())
            cleared = frame;
        if (!Blocked())
            released = frame;
    }
    // 30 cells a second: a cell k steps away (30k units) goes in the first
    // frame whose elapsed time takes 900 x elapsed past it.
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(gone[x], static_cast<int>(30.f * x / (900.f * dt)) + 1) << x;
    EXPECT_EQ(cleared, gone[7]);
    EXPECT_NEAR((released - cleared) * dt, cLinearExplosionEffect::kEndDelay, 1.5f * dt);
    EXPECT_EQ(Live<cLinearExplosionEffect>().size(), 1u) << "its picture plays on";
    ASSERT_TRUE(RunEffects());
}

TEST_F(LinearExplosionTest, ALockedChipKeepsItsLineOpen)
{
    Layout(kFull);
    sCell* locked = Field().GetCell(3, 1);
    locked->m_locked = true;
    Fire(3, 4, "linear_explosion_bonus", 1);
    cLinearExplosionEffect* e = Live<cLinearExplosionEffect>().at(0);
    Frames(60, 1.f / 60.f);
    EXPECT_FALSE(e->IsFinished());
    EXPECT_TRUE(e->IsGameFieldUpdateBlocked());
    ASSERT_NE(locked->m_chip, nullptr);
    EXPECT_EQ(Field().GetCell(3, 0)->m_chip, nullptr) << "the front went on past it";
    locked->m_locked = false;
    Frames(1, 1.f / 60.f);
    EXPECT_EQ(locked->m_chip, nullptr);
    EXPECT_TRUE(e->IsFinished());
    ASSERT_TRUE(RunEffects());

    // A level-1 line from the top row ends where it starts: clear at once.
    Layout(kFull);
    Fire(5, 0, "linear_explosion_bonus", 1);
    Frames(1, 1.f / 60.f);
    EXPECT_TRUE(Live<cLinearExplosionEffect>().at(0)->IsFinished());
    EXPECT_EQ(EmptyCount(), 1);
}

TEST_F(LinearExplosionTest, EndCellsAndBeamTemplates)
{
    const struct {
        int x, y, direction, length;
        int endX, endY;  // -1: left as it was
    } ends[] = {
        {3, 4, 1, 2, 3, 2},  {3, 4, 1, 9, 3, 0}, {3, 4, 2, 2, 5, 4}, {3, 4, 2, 9, 7, 4},
        {3, 4, 3, 2, 3, 6},  {3, 4, 3, 9, 3, 7}, {3, 4, 4, 2, 1, 4}, {3, 4, 4, 9, 0, 4},
        {3, 4, 5, 2, -1, -1}, {0, 0, 1, 0, 0, 0},
    };
    for (const auto& c : ends) {
        sEffectParam p;
        GenerateEffectParam(Field(), Field().GetCell(c.x, c.y), c.direction, c.length, p);
        EXPECT_EQ(p.start, Field().GetCell(c.x, c.y));
        EXPECT_EQ(p.end, c.endX < 0 ? nullptr : Field().GetCell(c.endX, c.endY)) << c.direction << " " << c.length;
    }

    // The nominal lengths are 2, 4 and 6 metres (60, 120, 180 units); a tie
    // takes the shorter.
    ASSERT_FLOAT_EQ(world_scale::g_MetersToPixels, 30.f);
    const struct {
        float length;
        int digit;
    } beams[] = {{0.f, 1}, {90.f, 1}, {91.f, 2}, {150.f, 2}, {165.f, 3}, {1000.f, 3}};
    res_ptr<cSceneResource> scene("linear_explode_effect");
    for (const auto& b : beams) {
        EXPECT_EQ(cLinearExplosionLineKey::TemplateDigit(b.length), b.digit) << b.length;
        const cLinearExplosionLineKey key(board, scene, b.length);
        EXPECT_EQ(key.m_template, scene->get_by_name("linear_explode_effect/line" + std::to_string(b.digit), nullptr));
    }
}

}  // namespace

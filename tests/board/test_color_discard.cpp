// The colour discard: how many chips of its colour each level strikes
// (steel from level 3), the beams never turning straight back while
// another target lies elsewhere, a chip struck in the first frame past its
// beam's growth, the level-4 area around the bonus and every target, the
// beam's template by length and its colour's texture, and the field held
// until the light core has gone and the end delay has passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "color_discard.h"
#include "graphics_material.h"
#include "model_controller.h"
#include "object_render.h"
#include "scene_resource.h"
#include "support_bonus.h"
#include "texture_resource.h"

namespace {

class ColorDiscardTest : public BonusEffectTest {
protected:
    int Count(eChipColor colour)
    {
        int n = 0;
        for (const sCell& cell : Field().GetCells())
            n += cell.m_chip != nullptr && cell.m_chip->GetColor() == colour ? 1 : 0;
        return n;
    }
    // The name of the first texture of a beam's model.
    std::string BeamTexture(const cColorDiscardLine* line)
    {
        if (line == nullptr || line->m_beam == nullptr || line->m_beam->GetRender() == nullptr)
            return "";
        cModelControllerBase* model = line->m_beam->GetRender()->model();
        if (model == nullptr || model->materials().empty())
            return "";
        const GraphicsMaterial* m = model->materials().front().material();
        return m->m_samplers.empty() || m->m_samplers[0].m_textureRes.empty() ? ""
                                                                              : m->m_samplers[0].m_textureRes->GetName();
    }
};

// Greens everywhere but four reds and two steel chips (the bonus's chip,
// red too, goes on (0, 0)).
const std::vector<std::string> kFourRed = {
    "GGGGGGGG", "GRGGGGSG", "GGGGGGGG", "GGGRGGGG", "GGGGGGGG", "GGGGGRGG", "GSGGGGGG", "GGGGGGGR",
};

TEST_F(ColorDiscardTest, EachLevelStrikesItsShareOfTheColour)
{
    struct Case {
        int level;
        int reds, steel;  // left afterwards
    } cases[] = {
        {1, 1, 2},  // two thirds of four, rounded up
        {2, 0, 2},  // all of them
        {3, 0, 0},  // and the steel chips
    };
    for (const Case& c : cases) {
        Layout(kFourRed);
        Fire(0, 0, "color_discard_bonus", c.level);
        ASSERT_EQ(Live<cColorDiscardEffect>().size(), 1u);
        EXPECT_EQ(Live<cColorDiscardEffect>()[0]->GetLines().size(), static_cast<std::size_t>(6 - c.reds - c.steel));
        ASSERT_TRUE(RunEffects()) << c.level;
        EXPECT_EQ(Count(CHIP_RED), c.reds) << c.level;
        EXPECT_EQ(Count(CHIP_STEEL), c.steel) << c.level;
        EXPECT_EQ(Count(CHIP_GREEN), 57) << "nothing else goes";
    }
    // A colour without chips: the light core comes and goes, nothing is
    // struck.
    Layout(kFourRed);
    Fire(0, 0, "color_discard_bonus", 2, CHIP_BLUE);
    EXPECT_TRUE(Live<cColorDiscardEffect>().at(0)->GetLines().empty());
    ASSERT_TRUE(RunEffects());
    EXPECT_EQ(EmptyCount(), 1) << "only the bonus's own cell";
}

TEST_F(ColorDiscardTest, AtLevelFourTheAreaAroundTheBonusAndEveryTargetGoes)
{
    Layout({"GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG"});
    Field().GetCell(6, 6)->Reset();
    PutChip(6, 6, CHIP_RED);
    Field().GetCell(5, 5)->m_locked = true;  // a locked cell of the area is left
    Fire(1, 1, "color_discard_bonus", 4);
    ASSERT_TRUE(RunEffects());
    Field().GetCell(5, 5)->m_locked = false;
    EXPECT_EQ(Letters(), "...GGGGG\n"
                         "...GGGGG\n"
                         "...GGGGG\n"
                         "GGGGGGGG\n"
                         "GGGGGGGG\n"
                         "GGGGGG..\n"
                         "GGGGG...\n"
                         "GGGGG...\n");
}

TEST_F(ColorDiscardTest, ABeamTurnsBackOnlyWhenNoOtherTargetIsLeft)
{
    // The bonus in the middle of a row, targets left and right of it and
    // one above: after a first beam sideways, the next goes up, never
    // straight back along the row.
    const std::vector<std::string> board = {
        "GGGGGGGG", "GGGGRGGG", "GGGGGGGG", "GGGGGGGG", "GGRGGGRG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG",
    };
    int sideways = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::srand(seed);
        Layout(board);
        Fire(4, 4, "color_discard_bonus", 2);
        const std::vector<cColorDiscardEffect*> live = Live<cColorDiscardEffect>();
        ASSERT_EQ(live.size(), 1u);
        const auto& lines = live[0]->GetLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].from, Field().GetCell(4, 4));
        EXPECT_EQ(lines[1].from, lines[0].to);
        if (lines[0].to->m_row == 4) {
            ++sideways;
            EXPECT_EQ(lines[1].to, Field().GetCell(4, 1)) << seed;
        }
        ASSERT_TRUE(RunEffects());
    }
    EXPECT_GT(sideways, 0);
}

TEST_F(ColorDiscardTest, AChipIsStruckInTheFirstFramePastItsBeamsGrowthAndTheFieldWaitsForTheEnd)
{
    // show_time 0.12 s: the first target at 0.12 s, the second at 0.24 s.
    Layout({"GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "RGGGGGGR"});
    Fire(0, 0, "color_discard_bonus", 2);
    ASSERT_EQ(Live<cColorDiscardEffect>().size(), 1u);
    std::vector<int> struck;
    int released = 0;
    const float dt = 1.f / 60.f;
    for (int frame = 1; frame <= 120 && released == 0; ++frame) {
        Frames(1, dt);
        if (static_cast<int>(struck.size()) < 2 - Count(CHIP_RED))
            struck.push_back(frame);
        if (!Blocked())
            released = frame;
    }
    EXPECT_EQ(struck, (std::vector<int>{8, 15}));
    // The light core goes at 0.24 s, the field waits "color_discard/end_delay"
    // (0.25 s) more.
    EXPECT_NEAR(released * dt, 0.24f + 0.25f, 1.5f * dt);
    ASSERT_TRUE(RunEffects());
}

TEST_F(ColorDiscardTest, TheBeamsTemplateFollowsItsLengthAndItWearsTheBonusColour)
{
    const struct {
        float distance;
        int digit;
    } beams[] = {{0.f, 1}, {409.f, 1}, {410.f, 2}, {718.f, 2}, {719.f, 3}, {2000.f, 3}};
    res_ptr<cSceneResource> scene("color_discard_effect");
    for (const auto& b : beams) {
        EXPECT_EQ(cColorDiscardLineKey::TemplateDigit(b.distance), b.digit) << b.distance;
        const cColorDiscardLineKey key(board, b.distance);
        EXPECT_EQ(key.m_template, scene->get_by_name("color_discard_effect/line" + std::to_string(b.digit), nullptr));
    }

    // A steel target's beam wears the bonus's colour; a beam from the pool
    // is retracted and opaque.
    Layout({"SGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG", "GGGGGGGG"});
    Fire(7, 7, "color_discard_bonus", 3, CHIP_PURPLE);
    const auto& lines = Live<cColorDiscardEffect>().at(0)->GetLines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_NE(lines[0].beam, nullptr);
    EXPECT_EQ(BeamTexture(lines[0].beam), "discard_purple");
    const GraphicsMaterial* m = lines[0].beam->m_beam->GetRender()->model()->materials().front().material();
    ASSERT_EQ(m->m_stages.size(), 3u);
    EXPECT_FLOAT_EQ(m->m_samplers[1].m_matrix[13], 0.f);
    EXPECT_FLOAT_EQ(m->m_samplers[2].m_matrix[13], -0.5f);
    ASSERT_TRUE(RunEffects());
    EXPECT_EQ(Count(CHIP_STEEL), 0);
}

}  // namespace

// The special-bonus panel's taps on a running board: a charged slot of the
// three tapped kinds fires its level-4 effect at once (three dynamites on
// different chips, lines from (3, 3) and (4, 4), colour discards of up to
// two colours), a slot without a charge stops the look at the slots, other
// kinds never react, and a tap off the slots is the field's.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "color_discard.h"
#include "dynamite.h"
#include "linear_explosion.h"
#include "scene_resource.h"
#include "support_move.h"

namespace {

class SpecialBonusTapTest : public MoveLoopTest {
protected:
    SpecialBonusPanel::Slot& Slot(int i) { return board->GetSpecialBonusPanel().m_slots.at(static_cast<std::size_t>(i)); }
    // A tap (press and release) on a slot's object.
    void TapSlot(int i)
    {
        const cVector3d at = Slot(i).m_object->geometry().GetWorldMatrix().GetTranslation();
        Press(at);
        Release(at);
    }
    void Give(int i, SpecialBonusType::en type, int charges, int level = 1)
    {
        Slot(i).m_type = type;
        Slot(i).m_count = charges;
        Slot(i).m_level = level;
    }
};

const std::vector<std::string> kTwoColours = {
    "RRGGRRGG", "GGRRGGRR", "RRGGRRGG", "GGRRGGRR", "RRGGRRGG", "GGRRGGRR", "RRGGRRGG", "GGRRGGRR",
};

TEST_F(SpecialBonusTapTest, ADetonatorTapSetsOffThreeDynamitesOnDifferentChips)
{
    Layout(kTwoColours);
    Give(0, SpecialBonusType::EXPLOSION_DETONATOR, 2);
    TapSlot(0);
    const std::vector<cDynamitEffect*> dynamites = Live<cDynamitEffect>();
    ASSERT_EQ(dynamites.size(), 3u);
    std::set<std::pair<float, float>> places;
    for (cDynamitEffect* d : dynamites) {
        EXPECT_EQ(d->GetLevel(), 4) << "whatever the slot's level";
        const cVector3d at = d->geometry().GetLocalMatrix().GetTranslation();
        places.insert({at.x, at.y});
    }
    EXPECT_EQ(places.size(), 3u);
    EXPECT_EQ(Slot(0).m_count, 1);
    RunUntilIdle();

    // Fewer chips than three: all of them.
    Field().Reset();
    PutChip(2, 2, CHIP_RED);
    PutChip(5, 6, CHIP_STEEL);
    Field().m_refillEnabled = false;
    TapSlot(0);
    EXPECT_EQ(Live<cDynamitEffect>().size(), 2u);
    EXPECT_EQ(Slot(0).m_count, 0);
}

TEST_F(SpecialBonusTapTest, ALinearTapFiresFromTheMiddleOfTheGrid)
{
    Layout(kTwoColours);
    Give(1, SpecialBonusType::EXPLOSION_LINEAR, 1, 2);
    TapSlot(1);
    const std::vector<cLinearExplosionEffect*> lines = Live<cLinearExplosionEffect>();
    ASSERT_EQ(lines.size(), 2u);
    const sCell* starts[] = {Field().GetCell(3, 3), Field().GetCell(4, 4)};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(lines[i]->GetLines().size(), 4u) << "the level-4 pattern";
        for (const auto& line : lines[i]->GetLines())
            EXPECT_EQ(line.start, starts[i]);
    }
    EXPECT_EQ(Slot(1).m_count, 0);
}

TEST_F(SpecialBonusTapTest, ADiscardTapStrikesUpToTwoColours)
{
    struct Case {
        std::vector<std::string> layout;
        std::size_t effects;
    } cases[] = {
        {kTwoColours, 2u},
        {{"RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRSS"}, 1u},
    };
    for (const Case& c : cases) {
        Layout(c.layout);
        Give(2, SpecialBonusType::EXPLOSION_DISCARD, 1);
        TapSlot(2);
        const std::vector<cColorDiscardEffect*> discards = Live<cColorDiscardEffect>();
        ASSERT_EQ(discards.size(), c.effects);
        std::set<int> colours;
        for (cColorDiscardEffect* d : discards) {
            // The level-4 blast around the centre may already have taken
            // targets next to it: the colour is that of the first target
            // still standing.
            const sCell* standing = nullptr;
            for (const auto& line : d->GetLines())
                if (line.to->m_chip != nullptr) {
                    standing = line.to;
                    break;
                }
            ASSERT_NE(standing, nullptr);
            colours.insert(standing->m_chip->GetColor());
        }
        EXPECT_EQ(colours.size(), c.effects) << "each of another colour";
        EXPECT_EQ(colours.count(CHIP_STEEL), 0u);
        RunUntilIdle();
    }
}

TEST_F(SpecialBonusTapTest, OnlyAChargedSlotOfATappedKindReacts)
{
    Layout(kTwoColours);
    // An empty detonator in front of a charged linear slot on the same
    // object: the look ends at the first.
    Give(0, SpecialBonusType::EXPLOSION_DETONATOR, 0);
    Give(1, SpecialBonusType::EXPLOSION_LINEAR, 3);
    Slot(1).m_object = Slot(0).m_object;
    TapSlot(0);
    EXPECT_TRUE(Live<cLinearExplosionEffect>().empty());
    EXPECT_TRUE(Live<cDynamitEffect>().empty());
    EXPECT_EQ(Slot(1).m_count, 3);

    // Passive kinds never react.
    Give(2, SpecialBonusType::SUPER_TOTEM, 5);
    TapSlot(2);
    EXPECT_EQ(Slot(2).m_count, 5);
    EXPECT_EQ(Field().GetLiveEffects().First(), nullptr);

    // A held touch is no tap.
    Give(2, SpecialBonusType::EXPLOSION_DETONATOR, 5);
    const cVector3d at = Slot(2).m_object->geometry().GetWorldMatrix().GetTranslation();
    Press(CellCenter(0, 0));
    Hold(at);
    Release(at);
    EXPECT_EQ(Slot(2).m_count, 5);
}

}  // namespace

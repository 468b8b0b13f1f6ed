// The special-bonus panel: its slots bound to the board's numbered objects
// up to the first gap, charges spent one at a time and shown from two on,
// the level of a kind, and the charges written into the profile.
#include <gtest/gtest.h>

#include <string>

#include "support_board.h"

namespace {

class SpecialBonusPanelTest : public BoardTest {
protected:
    SpecialBonusPanel& Panel() { return board->GetSpecialBonusPanel(); }
    static std::string Text(cGameObject* object)
    {
        std::string text;
        object->properties().GetVariable("text", text);
        return text;
    }
};

TEST_F(SpecialBonusPanelTest, TheSlotsAreTheNumberedObjectsUpToTheFirstGap)
{
    ASSERT_EQ(Panel().m_slots.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const SpecialBonusPanel::Slot& slot = Panel().m_slots[i];
        EXPECT_EQ(slot.m_object->GetName(), "special_slot_" + std::to_string(i + 1));
        EXPECT_EQ(slot.m_type, SpecialBonusType::NONE);
        EXPECT_EQ(slot.m_level, 0);
        EXPECT_EQ(slot.m_count, 0);
        EXPECT_EQ(slot.m_text, nullptr);
    }
    EXPECT_EQ(Panel().GetBoard(), board);

    // Slots 1, 2 and 4: the search stops at 3; what the kept slots hold stays.
    Panel().m_slots[1].m_count = 5;
    cGameObject::Delete(board->children().FindChildRec("special_slot_3"));
    cGameObject* fourth = new cGameObject("special_slot_4", board->GetEffectRoot());
    Panel().Init(board);
    ASSERT_EQ(Panel().m_slots.size(), 2u);
    EXPECT_EQ(Panel().m_slots[1].m_count, 5);
    EXPECT_NE(Panel().m_slots[1].m_object, fourth);
}

TEST_F(SpecialBonusPanelTest, UseSpendsOneChargeAndShowsTheRestFromTwoOn)
{
    cGameObject* label = new cGameObject("label", board);
    struct Case {
        int count;
        bool used;
        int after;
        const char* text;
    } cases[] = {{3, true, 2, "2"}, {2, true, 1, ""}, {1, true, 0, ""}, {0, false, 0, "untouched"},
                 {-1, false, -1, "untouched"}, {12, true, 11, "11"}};
    for (const Case& c : cases) {
        SpecialBonusPanel::Slot slot;
        slot.m_text = label;
        slot.m_count = c.count;
        label->properties().SetVariable("text", "untouched");
        EXPECT_EQ(slot.Use(), c.used) << c.count;
        EXPECT_EQ(slot.m_count, c.after) << c.count;
        EXPECT_EQ(Text(label), c.text) << c.count;
    }
    // Without a text object the charges are kept all the same.
    SpecialBonusPanel::Slot bare;
    bare.m_count = 2;
    EXPECT_TRUE(bare.Use());
    EXPECT_EQ(bare.m_count, 1);
}

TEST_F(SpecialBonusPanelTest, AKindsLevelIsTheFirstSlotsOfThatKind)
{
    EXPECT_EQ(Panel().GetBonusLevel(SpecialBonusType::SUPER_TOTEM), 0);
    Panel().m_slots[0].m_type = SpecialBonusType::CRYSTALS;
    Panel().m_slots[0].m_level = 2;
    Panel().m_slots[1].m_type = SpecialBonusType::SUPER_TOTEM;
    Panel().m_slots[1].m_level = 3;
    Panel().m_slots[2].m_type = SpecialBonusType::SUPER_TOTEM;
    Panel().m_slots[2].m_level = 1;
    EXPECT_EQ(Panel().GetBonusLevel(SpecialBonusType::SUPER_TOTEM), 3);
    EXPECT_EQ(Panel().GetBonusLevel(SpecialBonusType::CRYSTALS), 2);
    EXPECT_EQ(Panel().GetBonusLevel(SpecialBonusType::ADD_SCORE), 0);
}

TEST_F(SpecialBonusPanelTest, SaveToProfileWritesEachSlotsCharges)
{
    // The count as it is for a kind at level 0, one less otherwise; an empty
    // slot writes nothing.
    Panel().m_slots[0].m_type = SpecialBonusType::EXPLOSION_DETONATOR;
    Panel().m_slots[0].m_count = 3;
    Panel().m_slots[1].m_type = SpecialBonusType::EXPLOSION_LINEAR;
    Panel().m_slots[1].m_level = 2;
    Panel().m_slots[1].m_count = 3;
    Panel().m_slots[2].m_count = 4;
    Panel().SaveToProfile();
    EXPECT_EQ(profile->GetVariable("special_bonus_explosion_detonator_0"), "3");
    EXPECT_EQ(profile->GetVariable("special_bonus_explosion_linear_2"), "2");
    int written = 0;
    for (const auto& v : profile->GetVariables())
        written += v.first.compare(0, 14, "special_bonus_") == 0 ? 1 : 0;
    EXPECT_EQ(written, 2);
}

}  // namespace

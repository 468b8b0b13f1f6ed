#include "special_bonus_panel.h"

#include <string>

#include "board.h"
#include "game_object.h"
#include "profile.h"

bool SpecialBonusPanel::Slot::Use()
{
    if (m_count < 1)
        return false;
    --m_count;
    if (m_text != nullptr)
        m_text->properties().SetVariable("text", m_count < 2 ? std::string() : std::to_string(m_count));
    return true;
}

void SpecialBonusPanel::Init(cBoard* board)
{
    m_board = board;
    std::vector<cGameObject*> objects;
    if (board != nullptr)
        board->children().FindChildrenRec(objects, "special_slot_", 1);
    m_slots.resize(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        m_slots[i].m_object = objects[i];
}

int SpecialBonusPanel::GetBonusLevel(SpecialBonusType::en type) const
{
    for (const Slot& slot : m_slots)
        if (slot.m_type == type)
            return slot.m_level;
    return 0;
}

void SpecialBonusPanel::SaveToProfile() const
{
    if (Profile::m_active == nullptr)
        return;
    for (const Slot& slot : m_slots) {
        const bool keep = slot.m_level == 0 && slot.m_type != SpecialBonusType::NONE;
        Profile::m_active->SetSpecialBonusTypeCount(slot.m_type, slot.m_level, keep ? slot.m_count : slot.m_count - 1);
    }
}

void SpecialBonusPanel::Update(float) { }

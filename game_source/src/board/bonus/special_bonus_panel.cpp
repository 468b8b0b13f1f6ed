/*
 * Keeps the slots of the special bonuses and fires the three kinds that are tapped. Init ties
 * slots to scene objects, DoProcessInput finds the slot under a new touch, Use spends the charge,
 * and one of the Spawn methods puts the effect on the board. The remaining kinds are passive here:
 * other code reads their level through GetBonusLevel. Charges live in the slots while the level
 * runs and reach the profile only through SaveToProfile.
 */
#include "special_bonus_panel.h"

#include <algorithm>
#include <string>

#include "board.h"
#include "chip.h"
#include "color_discard.h"
#include "dynamite.h"
#include "game_object.h"
#include "input.h"
#include "linear_explosion.h"
#include "math_lib.h"
#include "profile.h"
#include "scene_resource.h"

namespace {

// The level the tapped effects fire at, whatever the slot's level.
constexpr int kTapLevel = 4;

// Takes a random cell out of the list (no cell twice).
sCell* DrawCell(std::vector<sCell*>& cells)
{
    // The list must not be empty, or the remainder would divide by zero. The last entry fills the
    // gap, so from A, B, C, D index 1 returns B and leaves A, D, C; the order is lost, which does
    // not matter for random draws.
    const std::size_t i = static_cast<std::size_t>(math_lib::rand()) % cells.size();
    sCell* cell = cells[i];
    cells[i] = cells.back();
    cells.pop_back();
    return cell;
}

}  // namespace

bool SpecialBonusPanel::Slot::Use()
{
    if (m_count < 1)
        return false;
    --m_count;
    // Going from 3 charges to 2 shows "2"; going from 2 to 1 clears the text.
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
    // Resizing rather than rebuilding keeps the kind, level and charges of the slots that remain;
    // slots beyond the number of objects are dropped, and new ones start empty.
    m_slots.resize(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        m_slots[i].m_object = objects[i];
}

int SpecialBonusPanel::GetBonusLevel(SpecialBonusType::en type) const
{
    // With two slots of one kind the earlier one decides, even if the later has a higher level.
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
        // A slot with a kind at level 0 is stored with the charges it has left; one with a level
        // is stored with one fewer, so 3 is written as 2.
        const bool keep = slot.m_level == 0 && slot.m_type != SpecialBonusType::NONE;
        Profile::m_active->SetSpecialBonusTypeCount(slot.m_type, slot.m_level, keep ? slot.m_count : slot.m_count - 1);
    }
}

void SpecialBonusPanel::Update(float) { }

void SpecialBonusPanel::DoProcessInput()
{
    if (!Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0))
        return;
    for (Slot& slot : m_slots) {
        const bool tapped = slot.m_type == SpecialBonusType::EXPLOSION_DETONATOR ||
                            slot.m_type == SpecialBonusType::EXPLOSION_LINEAR ||
                            slot.m_type == SpecialBonusType::EXPLOSION_DISCARD;
        if (!tapped || slot.m_object == nullptr || !slot.m_object->IsMouseOverChilds())
            continue;
        if (slot.Use()) {
            if (slot.m_type == SpecialBonusType::EXPLOSION_DETONATOR)
                SpawnExplosionDetonator();
            else if (slot.m_type == SpecialBonusType::EXPLOSION_LINEAR)
                SpawnExplosionLinear();
            else
                SpawnExplosionDiscard();
        }
        // Ends the search even when the slot had no charge left, so one touch concerns at most one
        // slot.
        return;
    }
}

void SpecialBonusPanel::SpawnExplosionDetonator()
{
    if (m_board == nullptr)
        return;
    std::vector<sCell*> cells;
    m_board->GetGameField().GetCellsWithChips(cells, false);
    // All cells are drawn before the first effect starts, so nothing an effect does to the field
    // can alter the choice. With fewer than three chips on the field each of them is picked once.
    std::vector<sCell*> picked;
    for (std::size_t n = std::min<std::size_t>(3, cells.size()); n > 0; --n)
        picked.push_back(DrawCell(cells));
    auto& pool = m_board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cDynamiteEffectKey>>();
    for (sCell* cell : picked)
        if (cDynamitEffect* effect = pool.Create(cDynamiteEffectKey(m_board, kTapLevel))) {
            effect->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(cell->m_center.x, cell->m_center.y, 0.f)));
            effect->Load();
            effect->Start(m_board, cell);
        }
}

void SpecialBonusPanel::SpawnExplosionLinear()
{
    if (m_board == nullptr)
        return;
    const res_ptr<cSceneResource> scene("linear_explode_effect");
    for (sCell* cell : {m_board->GetGameField().GetCell(3, 3), m_board->GetGameField().GetCell(4, 4)}) {
        // A grid too small to have this cell simply gets one firing fewer.
        if (cell == nullptr)
            continue;
        cLinearExplosionEffect* effect = new cLinearExplosionEffect(m_board);
        effect->Load(scene, cell, cLinearExplosionEffect::BY_LEVEL, kTapLevel);
        effect->DoStart(m_board);
    }
}

void SpecialBonusPanel::SpawnExplosionDiscard()
{
    if (m_board == nullptr)
        return;
    // Indexed by chip colour, so its size has to cover each colour a listed chip can have, up to
    // CHIP_STEEL.
    bool used[CHIP_STEEL + 1] = {};
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<sCell*> cells;
        // Gathered anew on each pass, because the draws below use the list up.
        m_board->GetGameField().GetCellsWithChips(cells, true);
        if (cells.empty())
            return;
        sCell* cell = nullptr;
        eChipColor colour = CHIP_EMPTY;
        do {
            cell = DrawCell(cells);
            colour = cell->m_chip->GetColor();
        } while (used[colour] && !cells.empty());
        // The loop also ends when the list runs dry on a colour already taken. On a field of one
        // colour the first pass fires and the second stops here.
        if (used[colour])
            return;
        used[colour] = true;
        cColorDiscardEffect* effect = new cColorDiscardEffect(m_board);
        effect->Load(cChipType(colour, cell->m_chip->IsBlocked()), cell, kTapLevel);
        effect->DoStart(m_board);
    }
}

#include "chip.h"

#include "board.h"
#include "chip_desc.h"
#include "game_field.h"
#include "game_scene.h"
#include "profile.h"
#include "scene_resource.h"

cChip::cChip(const std::string& name, cGameObject* parent) : cGameObject(name, parent), m_board(cBoard::sm_this)
{
    SetEnable(false);
}

cChip::~cChip() = default;

void cChip::LoadObject(eChipColor colour, bool crystal)
{
    m_crystal = crystal && colour < CHIP_STEEL;
    m_color = colour;
    const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(colour);
    res_ptr<cSceneResource> chips("chips");
    if (desc == nullptr || chips.empty())
        return;
    const std::string& model = m_crystal ? desc->m_crystalChipModel : desc->m_chipModel;
    if (const sObjectTemplate* t = chips->get_by_name("chips/" + model, nullptr))
        LoadObject(t);
}

void cChip::LoadObject(const sObjectTemplate* t)
{
    cGameObject::Delete(m_model);
    m_model = nullptr;
    if (t == nullptr)
        return;
    m_model = Singletone<cGameScene>::instance()->CreateObject(t, "model", this);
    if (m_model != nullptr)
        m_model->geometry().SetLocalMatrix(cMatrix4x4::Identity);
}

void cChip::OnAdd() { SetVisible(true); }

void cChip::OnRemove()
{
    m_cell = nullptr;
    SetVisible(false);
}

void cChip::CollectCrystal()
{
    if (!m_crystal || Profile::m_active == nullptr)
        return;
    Profile::m_active->GetLevel().CollectCrystal(m_color);
    Profile::m_active->GetStat().AddCrystalCollected();
}

void cChip::CollectBonus()
{
    if (m_bonus == nullptr || m_cell == nullptr)
        return;
    if (Profile::m_active != nullptr) {
        ++Profile::m_active->GetLevel().m_bonusesCollected;
        Profile::m_active->GetStat().AddBonusUsed();
    }
    m_bonus = nullptr;
}

cChip* cChipKey::Create() const
{
    cGameObject* parent = m_board != nullptr ? m_board->GetEffectRoot() : nullptr;
    cChip* chip = new cChip("chip", parent);
    chip->LoadObject(m_color, m_crystal);
    return chip;
}

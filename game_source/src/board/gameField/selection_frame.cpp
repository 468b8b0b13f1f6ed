/*
 * Marks the chosen cell with a frame that rides on its chip. Set picks the cell, shows the frame
 * and starts its motions, while a null cell hides it. From then on Update reads the cell again
 * each frame and moves the frame before its own animations step.
 */
#include "selection_frame.h"

#include "chip.h"
#include "chip_desc.h"
#include "game_field.h"
#include "layer_height.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "sound_resource.h"

cSelectionFrame::cSelectionFrame(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    res_ptr<cSceneResource> scene("corner_border");
    if (scene && scene->get() != nullptr) {
        Load(scene->get());
        SetVisible(false);
    }
}

cSelectionFrame::~cSelectionFrame() = default;

void cSelectionFrame::Set(sCell* cell)
{
    m_cell = cell;
    if (cell == nullptr) {
        SetVisible(false);
        return;
    }
    UpdatePosition();
    SetVisible(true);
    // The emitter takes the trail colour of the cell's chip; without a chip or a record for its
    // colour it keeps the colour it had.
    if (cGameObject* emitter = children().FindChildRec("emitter_parent"))
        if (cell->m_chip != nullptr)
            if (const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(cell->m_chip->GetColor()))
                emitter->geometry().SetLocalColor(desc->m_trailColor);
    motion().Play("emitter");
    animation().Play("emitter");
    motion().SetLoop("emitter", true);
    animation().SetLoop("emitter", true);
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>("button_click"), false, 0.f, 1.f);
    // The check starts over; the emitter goes on looping.
    motion().Stop("show_check");
    animation().Stop("show_check");
    motion().Play("show_check");
    animation().Play("show_check");
}

// The jerker carries the chip's wobble.
void cSelectionFrame::UpdatePosition()
{
    // An empty cell leaves the frame where it last stood.
    if (m_cell == nullptr || m_cell->m_chip == nullptr)
        return;
    const cGameObject* chip = m_cell->m_chip->GetJerker();
    if (chip == nullptr)
        chip = m_cell->m_chip;
    // Only x and y follow the chip; the depth is the frame's own layer. These world coordinates go
    // into a local matrix, so they match the chip only under a parent that adds no transform.
    const cVector3d at = chip->geometry().GetCurrentWorld().GetTranslation();
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_selectionFrame)));
}

void cSelectionFrame::Update(float dt)
{
    UpdatePosition();
    cGameObject::Update(dt);
}

/*
 * Exchanges the chips of two cells with a short glide. SetCells locks both cells and takes their
 * chips out of the physics, Update moves the chips along the line between the centres, and at its
 * end sCell::SwapChip makes the exchange final. Revert runs the same glide again over the same
 * cells, which by then hold each other's chips.
 */
#include "cell_swapper.h"

#include <algorithm>

#include "chip.h"
#include "game_field.h"
#include "xml_parameters.h"

namespace {

float Param(const char* key) { return Singletone<XmlParameters>::instance()->GetFloat(key); }

void Put(cChip* chip, const cVector3d& at)
{
    if (chip != nullptr)
        chip->geometry().SetLocalMatrix(cMatrix4x4(at));
}

}  // namespace

CellSwapper::~CellSwapper() { Forget(); }

void CellSwapper::Forget()
{
    // A cell may already belong to another swapper, so only a link that still points here is cut.
    for (sCell* cell : {m_first, m_second})
        if (cell != nullptr && cell->m_swapper == this)
            cell->m_swapper = nullptr;
}

// Both cells must exist; either may be without a chip.
void CellSwapper::SetCells(sCell* first, sCell* second, bool frenzy)
{
    m_moving = false;
    m_ended = false;
    m_first = first;
    m_second = second;
    m_frenzy = frenzy;
    for (sCell* cell : {first, second}) {
        cell->m_swapper = this;
        cell->m_locked = true;
        if (cell->m_chip != nullptr)
            cell->m_chip->EnablePhysics(false);
    }
    m_moving = true;
    m_progress = 0.f;
    const float factor = frenzy ? kFrenzyFactor : 1.f;
    m_baseSpeed = Param("match3/chip_swapper/v0") * factor;
    m_acceleration = Param("match3/chip_swapper/a") * factor;
    m_speed = m_baseSpeed;
}

void CellSwapper::Update(float dt)
{
    if (m_first == nullptr || m_second == nullptr)
        return;
    if (m_first->m_chip == nullptr || m_second->m_chip == nullptr)
        m_ended = true;
    if (m_moving) {
        m_progress += dt * m_speed;
        // Speeds up over the first half and slows down over the second, but not below the starting
        // speed, so the glide cannot stall before its end.
        if (m_progress < 0.5f)
            m_speed += dt * m_acceleration;
        else
            m_speed = std::max(m_baseSpeed, m_speed - dt * m_acceleration);
        if (m_progress > 1.f) {
            m_progress = 1.f;
            m_moving = false;
        }
    }
    const cVector3d way = m_second->m_center - m_first->m_center;
    const cVector3d depth(0.f, 0.f, kDepthOffset);
    Put(m_first->m_chip, m_first->m_center + way * m_progress - depth);
    // The chips mirror each other: at progress 0.25 the first has gone a quarter of the way and
    // the second stands at three quarters. The opposite depth offsets keep them apart where they
    // cross.
    Put(m_second->m_chip, m_first->m_center + way * (1.f - m_progress) + depth);
    if (m_moving)
        return;
    for (sCell* cell : {m_first, m_second})
        if (cell->m_chip != nullptr) {
            cell->m_locked = false;
            cell->m_chip->EnablePhysics(true);
        }
    m_first->SwapChip(*m_second);
    Forget();
}

void CellSwapper::Revert()
{
    SetCells(m_first, m_second, m_frenzy);
    // Has to follow SetCells, which clears this flag and loads the acceleration afresh.
    m_ended = true;
    m_acceleration *= Param("match3/chip_swapper/revert_speed_up");
}

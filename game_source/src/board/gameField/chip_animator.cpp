/*
 * Lets a chip fall from a start point to a target, gaining speed up to a limit. Set takes the chip
 * out of the physics and works out direction, end point and speeds; Update then moves it until it
 * passes the end, where it goes back to the physics. The overload with a cell also books the chip
 * into that cell and keeps the cell locked until the landing.
 */
#include "chip_animator.h"

#include <algorithm>

#include "chip.h"
#include "game_field.h"
#include "phys_engine2d.h"
#include "xml_parameters.h"

namespace {

float Metres(const char* key)
{
    return Singletone<XmlParameters>::instance()->GetFloat(key) * world_scale::g_MetersToPixels;
}

}  // namespace

void cChipAnimator::Set(cChip* chip, const cVector3d& target, const cVector3d& start, bool frenzy)
{
    m_chip = chip;
    m_cell = nullptr;
    if (chip != nullptr)
        chip->EnablePhysics(false);
    const cVector3d way = target - start;
    const float length = way.Length();
    // Start and target in one place give no direction; the near-zero way is kept, which avoids a
    // division by zero and which Update takes as a landing.
    m_direction = length > 1e-5f ? way * (1.f / length) : way;
    m_position = start;
    m_end = target + cVector3d(0.f, kLandingHeight * world_scale::g_MetersToPixels, 0.f);
    const float factor = frenzy ? kFrenzyFactor : 1.f;
    m_speed = Metres("match3/fallAnim/v0") * factor;
    m_acceleration = Metres("match3/fallAnim/a") * factor;
    m_topSpeed = Metres("match3/fallAnim/vmax") * factor;
    Place(start);
    m_active = true;
}

// Overwrites the cell's chip without giving an earlier one back, so the cell should be empty.
void cChipAnimator::Set(cChip* chip, sCell* cell, const cVector3d& start, bool frenzy)
{
    Set(chip, cell->m_center, start, frenzy);
    // Set after the other overload, which clears m_cell.
    m_cell = cell;
    cell->m_locked = true;
    cell->m_chip = chip;
    if (chip != nullptr)
        chip->SetCell(cell);
}

void cChipAnimator::Place(const cVector3d& at)
{
    if (m_chip != nullptr)
        m_chip->geometry().SetLocalMatrix(cMatrix4x4(at));
}

void cChipAnimator::Update(float dt)
{
    if (!m_active || m_chip == nullptr)
        return;
    // A chip that left its cell on the way (an effect destroyed it) is no
    // longer this fall's: it may already serve elsewhere.
    if (m_cell != nullptr && m_cell->m_chip != m_chip) {
        m_active = false;
        m_chip = nullptr;
        return;
    }
    m_speed = std::min(m_speed + dt * m_acceleration, m_topSpeed);
    m_position = m_position + m_direction * (dt * m_speed);
    Place(m_position);
    // A fall without a direction (start and target in one place) lands at
    // once.
    if ((m_position - m_end).Dot(m_direction) <= 0.f && m_direction.Length() > 1e-5f)
        return;
    m_position = m_end;
    m_active = false;
    Place(m_end);
    if (m_cell != nullptr)
        m_cell->m_locked = false;
    m_chip->EnablePhysics(true);
    m_chip = nullptr;
}

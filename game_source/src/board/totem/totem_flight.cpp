#include "totem_flight.h"

#include "board.h"
#include "chip.h"
#include "game_field.h"

sSplineAnimatorCalc TotemPath(const cVector3d& from, const cVector3d& to, const cVector3d& side, float speed)
{
    const cVector3d s(from.x, from.y, kTotemFlightDepth);
    const cVector3d e(to.x, to.y, kTotemFlightDepth);
    const cVector3d d(e.x - s.x, e.y - s.y, 0.f);
    const cVector3d offset(side.x, side.y, 0.f);
    sSplineAnimatorCalc path;
    path.from = s;
    path.to = e;
    path.control1 = s + d * 0.33f + offset;
    path.control2 = s + d * 0.66f + offset;
    path.speed = speed;
    path.startTime = 0.f;
    return path;
}

void cFlightTicket::Issue(sFlyObjectDesc& desc)
{
    static unsigned long s_serial = 0;
    m_tag = "totem_flight_" + std::to_string(++s_serial);
    desc.tag = m_tag;
}

bool cFlightTicket::Take(const sFlyObjectDesc& desc)
{
    if (m_tag.empty() || desc.tag != m_tag)
        return false;
    m_tag.clear();
    return true;
}

void LockForFlight(sCell* cell)
{
    if (cell == nullptr)
        return;
    cell->m_locked = true;
    if (cell->m_chip != nullptr)
        cell->m_chip->EnablePhysics(false);
}

void ReleaseFlightCell(sCell* cell)
{
    if (cell == nullptr)
        return;
    cell->m_locked = false;
    if (cell->m_chip != nullptr)
        cell->m_chip->EnablePhysics(true);
}

void ReleaseFlights(std::vector<sGreenEffectFlying>& flights, bool cells)
{
    for (sGreenEffectFlying& flight : flights) {
        if (cells)
            ReleaseFlightCell(flight.cell);
        flight.cell = nullptr;
        if (flight.arrived && flight.object != nullptr) {
            flight.object->CallAction("stop");
            flight.object = nullptr;
        }
    }
}

cChip* ReplaceChip(cBoard* board, sCell* cell, eChipColor colour, bool crystal, const cMatrix4x4& world)
{
    cChip* old = cell != nullptr ? cell->m_chip : nullptr;
    if (board == nullptr || old == nullptr)
        return nullptr;
    cChip* chip =
        board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>().Create(cChipKey(board, colour, crystal));
    if (chip == nullptr)
        return nullptr;
    cell->m_chip = chip;
    chip->SetCell(cell);
    chip->geometry().SetMatrix(world);
    chip->EnablePhysics(true);
    if (cBaseKeyObjectManager* pool = old->GetManager())
        pool->Destroy(old);
    else
        cGameObject::Delete(old);
    return chip;
}

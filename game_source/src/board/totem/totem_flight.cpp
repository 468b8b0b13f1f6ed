/*
 * Shared tools for the totem effects that send cores flying to cells. A path is laid out with
 * TotemPath, a ticket ties an arrival to the flight it was issued for, and cells can be locked and
 * released around the flight. MakeCore gives a flight its picture and trail, ReplaceChip swaps the
 * chip in a cell, and the last functions tell when landed cores can be let go or still hold the
 * field.
 */
#include "totem_flight.h"

#include <algorithm>

#include "board.h"
#include "chip.h"
#include "game_effect.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "totem.h"

// The curve leans to one side because both inner control points are shifted by side. From (0, 0)
// to (10, 0) with side (0, 2) they are (3.3, 2) and (6.6, 2). Depths passed in are ignored, so the
// whole flight stays in one layer.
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

// The serial makes each tag unique, and issuing again replaces the old tag, so an arrival from an
// earlier flight no longer matches.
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
    // Cleared so that the ticket works once; a second arrival with the same tag is refused.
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

// Physics is given back to whatever chip is in the cell now, which may not be the one that was
// there when it was locked.
void ReleaseFlightCell(sCell* cell)
{
    if (cell == nullptr)
        return;
    cell->m_locked = false;
    if (cell->m_chip != nullptr)
        cell->m_chip->EnablePhysics(true);
}

// The list must not be empty, since the index is taken modulo its size. The last cell fills the
// gap, so repeated calls draw without repeats, but the order of the list changes.
sCell* TakeRandomCell(std::vector<sCell*>& cells)
{
    const std::size_t r = math_lib::rand() % cells.size();
    sCell* cell = cells[r];
    cells[r] = cells.back();
    cells.pop_back();
    return cell;
}

void ReleaseFlights(std::vector<sGreenEffectFlying>& flights, bool cells)
{
    for (sGreenEffectFlying& flight : flights) {
        if (cells)
            ReleaseFlightCell(flight.cell);
        flight.cell = nullptr;
        // A core that has not arrived keeps its object; just landed ones are stopped here.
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
    // The new chip is made before the old one is touched, so a failed creation leaves the cell as
    // it was.
    if (chip == nullptr)
        return nullptr;
    cell->m_chip = chip;
    chip->SetCell(cell);
    chip->geometry().SetMatrix(world);
    chip->EnablePhysics(true);
    // A pooled chip has to go back to its own pool; one without a manager is deleted.
    if (cBaseKeyObjectManager* pool = old->GetManager())
        pool->Destroy(old);
    else
        cGameObject::Delete(old);
    return chip;
}

namespace {

const char kEffect[] = "effect";

}  // namespace

cKeyObjectManager<cGameEffectAnimationKey>& EffectAnimations(cBoard* board)
{
    return board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
}

// If the scene is missing, the flight gets no picture but still gets a trail, so callers may use
// flight.emitter without a check but not flight.object.
void MakeCore(cBoard* board, const res_ptr<cSceneResource>& scene, const char* core, const char* particles,
              sGreenEffectFlying& flight)
{
    if (!scene.empty() && scene->get() != nullptr)
        if (cGameEffectAnimation* picture =
                EffectAnimations(board).Create(cGameEffectAnimationKey(board, scene, core, true))) {
            // Keeps the picture after its effect has played; whoever holds the flight must send it
            // "stop".
            picture->m_stopWhenDone = false;
            picture->Start(board, kEffect);
            flight.object = picture;
        }
    cGameMagicEmitter* trail = new cGameMagicEmitter("emitter", board);
    trail->SetResource(particles);
    cTotem::PlayBoth(flight.object, kEffect);
    cTotem::PlayBoth(trail, kEffect);
    flight.emitter = trail;
}

void LetGoOfPlayedCores(std::vector<sGreenEffectFlying>& flights)
{
    for (sGreenEffectFlying& flight : flights)
        if (flight.arrived && flight.object != nullptr && !flight.object->motion().IsPlaying() &&
            !flight.object->animation().IsPlaying()) {
            flight.object->CallAction("stop");
            flight.object = nullptr;
        }
}

// True while a core is in the air, or has landed but played less than delay of its effect. The
// further of the two clocks counts: with a delay of 0.5, motion at 0.3 and animation at 0.6 no
// longer hold. A finished or missing core does not hold either.
bool CoresHoldField(const std::vector<sGreenEffectFlying>& flights, float delay)
{
    for (const sGreenEffectFlying& flight : flights) {
        if (!flight.arrived)
            return true;
        const cGameObject* core = flight.object;
        if (core != nullptr && (core->motion().IsPlaying(kEffect) || core->animation().IsPlaying(kEffect)) &&
            std::max(core->motion().time(kEffect), core->animation().time(kEffect)) < delay)
            return true;
    }
    return false;
}

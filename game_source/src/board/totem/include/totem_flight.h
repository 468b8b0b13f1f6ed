#pragma once
// What the totems' effects need around the board's fly animator: the path
// every totem flight takes (a bow to one side of the straight line, at the
// depth of the effects) and arrival callbacks that stay safe when the effect
// that started a flight is gone or was reused before the flight lands.
//
//     sSplineAnimatorCalc path = TotemPath(from, to, side, speed);
//     sFlyObjectDesc flight;
//     flight.trail = emitter;
//     flight.onArrival = GuardedArrival(this, &cMyEffect::OnArrive);
//     m_ticket.Issue(flight);               // a pooled effect: which flight
//     board->GetFlyAnimator().Animate(flight, path);
//     ...
//     void cMyEffect::OnArrive(sFlyObjectDesc& d) { if (!m_ticket.Take(d)) return; ... }
//
// A plain effect deletes itself when it stops (a level's reset stops every
// live effect), while its flights may still be in the air: the guarded
// callback forgets the effect when it is deleted and then calls nothing.
// A pooled effect is not deleted but handed out again: the ticket tells its
// current flight from one of an earlier use.  Game thread only.
#include <string>
#include <vector>

#include "callback.h"
#include "chip_color.h"
#include "fly_object_animator.h"
#include "game_object.h"
#include "green_totem_effect.h"
#include "math_lib.h"
#include "object_manager.h"
#include "scene_resource.h"

class cBoard;
class cChip;
struct cGameEffectAnimationKey;
struct sCell;

// The depth every totem flight runs at.
constexpr float kTotemFlightDepth = -500.f;

// From `from` to `to` (x and y; both at the flight depth), the two inner
// points a third and two thirds of the way (0.33, 0.66) and pushed sideways
// by `side` (added to both), at `speed` units per second.
sSplineAnimatorCalc TotemPath(const cVector3d& from, const cVector3d& to, const cVector3d& side, float speed);

// A member of a scene object called on arrival for as long as the object
// lives.
template <class C>
class cGuardedArrival : public cDelegate<sFlyObjectDesc&>, private cGameObject::iDeletionListener {
public:
    typedef void (C::*Method)(sFlyObjectDesc&);

    cGuardedArrival(C* object, Method method) : m_object(object), m_method(method)
    {
        if (m_object != nullptr)
            m_object->AddDeletionListener(this);
    }
    ~cGuardedArrival() override
    {
        if (m_object != nullptr)
            m_object->RemoveDeletionListener(this);
    }
    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(m_object); }
    std::uintptr_t GetArg2() const override { return 0; }
    void Call(sFlyObjectDesc& desc) override
    {
        if (m_object != nullptr)
            (m_object->*m_method)(desc);
    }

private:
    void OnObjectDeleted(cGameObject*) override { m_object = nullptr; }

    C* m_object;
    Method m_method;
};

template <class C>
cCallback<sFlyObjectDesc&> GuardedArrival(C* object, void (C::*method)(sFlyObjectDesc&))
{
    return cCallback<sFlyObjectDesc&>(new cGuardedArrival<C>(object, method));
}

// The flight a pooled effect waits for, written into the flight's tag.
class cFlightTicket {
public:
    // A new ticket for the flight (any earlier one is void).
    void Issue(sFlyObjectDesc& desc);
    // Whether the flight is the one waited for; the ticket is then used up.
    bool Take(const sFlyObjectDesc& desc);
    // No flight is waited for.
    void Clear() { m_tag.clear(); }
    bool IsWaiting() const { return !m_tag.empty(); }

private:
    std::string m_tag;
};

// --- Cells and objects of the flight effects --------------------------------------
// A flight bound to a cell holds it: locked, its chip standing still.
void LockForFlight(sCell* cell);
// The cell is free again; a chip still on it moves again (null: nothing).
void ReleaseFlightCell(sCell* cell);
// A random cell taken out of `cells` (not empty); the last one fills its place.
sCell* TakeRandomCell(std::vector<sCell*>& cells);
// An effect stops before its flights are done: every cell a flight still
// holds (its record's cell, cleared once the flight has let it go) is
// released with `cells`, and every object a landed flight kept is given
// back ("stop").
void ReleaseFlights(std::vector<sGreenEffectFlying>& flights, bool cells = true);
// A new chip of the board's pool (colour, crystal) takes the place of the
// cell's chip, standing at `world` with its body on; the old chip goes back
// to its pool without exploding or scoring.  Null (the old chip stays) when
// the pool makes none.
cChip* ReplaceChip(cBoard* board, sCell* cell, eChipColor colour, bool crystal, const cMatrix4x4& world);

// --- Cores: the pooled pictures some flights carry -----------------------------------
// The board's pool of one-shot effect pictures.
cKeyObjectManager<cGameEffectAnimationKey>& EffectAnimations(cBoard* board);
// Fills the flight's object and trail: a picture of the template `core`
// of `scene` from the board's pool (none when the scene is missing),
// started under the board with "effect" and kept when done, and a trail
// named "emitter" with the particles `particles`; both play "effect".
void MakeCore(cBoard* board, const res_ptr<cSceneResource>& scene, const char* core, const char* particles,
              sGreenEffectFlying& flight);
// Landed flights whose object has played out give it back ("stop").
void LetGoOfPlayedCores(std::vector<sGreenEffectFlying>& flights);
// Whether the flights hold the field: one is in the air, or a landed core
// is less than `delay` seconds into its "effect".
bool CoresHoldField(const std::vector<sGreenEffectFlying>& flights, float delay);

/*
 * Sends a group of objects from one start point to grid cells and ends once each has landed.
 * Update counts the delay down and calls the subclass's Spawn, which records and launches flights
 * through AddFlying. The board's animator reports each landing through one shared delegate to
 * Arrived, which finds the record, lets OnArrive act and then clears the record's pointers. Update
 * reads those records to decide when to stop. Records are only appended here, so a flight's index
 * stays a valid identity.
 */
#include "green_totem_effect.h"

#include <string>

#include "board.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "phys_engine2d.h"

// The arrival delegate of an effect's flights: calls the effect while it is
// armed, nothing once the effect has stopped.
class cGreenTotemEffect::cArrival : public cDelegate<sFlyObjectDesc&> {
public:
    explicit cArrival(cGreenTotemEffect* effect) : m_effect(effect) { }
    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(this); }
    std::uintptr_t GetArg2() const override { return 0; }
    void Call(sFlyObjectDesc& desc) override
    {
        if (m_effect != nullptr)
            m_effect->Arrived(desc);
    }

    cGreenTotemEffect* m_effect;
};

namespace {

// The flight's number travels in the description's tag: it finds the record
// when both its object and its trail went elsewhere.
const char kTagPrefix[] = "flight ";

}  // namespace

cGreenTotemEffect::cGreenTotemEffect(cBoard* board) : cGameEffect(board)
{
    m_arrivalDelegate = new cArrival(this);
    m_arrival = cCallback<sFlyObjectDesc&>(m_arrivalDelegate);
}

cGreenTotemEffect::~cGreenTotemEffect() { Disarm(); }

void cGreenTotemEffect::Load(const cVector3d& start, float delay)
{
    m_start = start;
    m_spawnDelay = delay;
}

void cGreenTotemEffect::AddFlying(const sGreenEffectFlying& flight)
{
    m_flights.push_back(flight);
    const std::size_t index = m_flights.size() - 1;
    const sGreenEffectFlying& f = m_flights.back();
    cBoard* board = GetBoard();
    if (board == nullptr || m_arrival.empty()) {
        // Nothing flies it: done at once.
        m_flights.back().arrived = true;
        m_flights.back().object = nullptr;
        return;
    }

    sSplineAnimatorCalc path;
    path.from = cVector3d(m_start.x, m_start.y, kFlightDepth);
    const cVector3d end = f.cell != nullptr ? f.cell->m_center : m_start;
    path.to = cVector3d(end.x, end.y, kFlightDepth);
    // Depth is left out, so lengths are measured in the plane. For d = (100, 0), side is (0, 20)
    // and the control points lie at (33, 20) and (66, 20) from the start.
    const cVector3d d(path.to.x - path.from.x, path.to.y - path.from.y, 0.f);
    // A fifth of the way turned a quarter counter-clockwise: every path
    // bows to the same side.
    const cVector3d side(-0.2f * d.y, 0.2f * d.x, 0.f);
    path.control1 = path.from + d * 0.33f + side;
    path.control2 = path.from + d * 0.66f + side;
    path.speed = kSpeed * world_scale::g_MetersToPixels;
    // Later assignments win: default, then time, then speed. The time is turned into a speed over
    // the straight distance, so 360 units in 0.5 s gives 720. A flight's own speed is used
    // unscaled, unlike kSpeed.
    if (f.flightTime != 0.f)
        path.speed = d.Length() / f.flightTime;
    if (f.speed != 0.f)
        path.speed = f.speed;
    path.startTime = 0.f;

    sFlyObjectDesc desc;
    desc.object = f.object;
    desc.trail = f.emitter;
    desc.onArrival = m_arrival;
    desc.faceFlight = true;
    desc.tag = kTagPrefix + std::to_string(index);
    board->GetFlyAnimator().Animate(desc, path);
}

void cGreenTotemEffect::Update(float dt)
{
    m_spawnDelay -= dt;
    // The delay keeps falling below zero after the spawn; the non-empty list is what prevents a
    // second one.
    if (m_spawnDelay <= 0.f && m_flights.empty()) {
        // Spawn is subclass code and may end this effect, so no member may be touched until the
        // guard has been checked.
        cLifeGuard life(this);
        Spawn();
        if (!life)
            return;
        // AreFlightsDone is false for an empty list, so without this stop a fruitless Spawn would
        // be repeated at every update.
        if (m_flights.empty()) {
            DoStop();
            return;
        }
    }
    if (AreFlightsDone()) {
        DoStop();
        return;
    }
    cGameEffect::Update(dt);
}

void cGreenTotemEffect::DoStop()
{
    Disarm();
    cGameEffect::DoStop();
}

void cGreenTotemEffect::OnArrive(sFlyObjectDesc&) { }

void cGreenTotemEffect::Spawn() { }

sGreenEffectFlying* cGreenTotemEffect::FindFlying(const sFlyObjectDesc& desc)
{
    if (desc.object != nullptr)
        for (sGreenEffectFlying& f : m_flights)
            if (f.object == desc.object)
                return &f;
    if (desc.trail != nullptr)
        for (sGreenEffectFlying& f : m_flights)
            if (f.emitter != nullptr && static_cast<cGameObject*>(f.emitter) == desc.trail)
                return &f;
    const std::size_t prefix = sizeof(kTagPrefix) - 1;
    if (desc.tag.compare(0, prefix, kTagPrefix) == 0) {
        const std::string number = desc.tag.substr(prefix);
        // Fewer than ten digits keeps the value at 999999999 or below, so std::stoul cannot throw.
        // "flight 12" yields index 12.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos && number.size() < 10) {
            const std::size_t index = std::stoul(number);
            if (index < m_flights.size())
                return &m_flights[index];
        }
    }
    return nullptr;
}

bool cGreenTotemEffect::AreFlightsDone() const
{
    if (m_flights.empty())
        return false;
    for (const sGreenEffectFlying& f : m_flights)
        if (!f.arrived || f.object != nullptr)
            return false;
    return true;
}

void cGreenTotemEffect::Arrived(sFlyObjectDesc& desc)
{
    sGreenEffectFlying* flight = FindFlying(desc);
    if (flight == nullptr)
        return;
    // An index outlives what a pointer may not: OnArrive can call AddFlying, which may reallocate
    // the vector.
    const std::size_t index = static_cast<std::size_t>(flight - m_flights.data());
    // Noted beforehand, because a null object after OnArrive could otherwise mean either "taken"
    // or "never had one".
    const bool hadObject = desc.object != nullptr;
    flight->arrived = true;
    cLifeGuard life(this);
    OnArrive(desc);
    if (!life || index >= m_flights.size())
        return;
    sGreenEffectFlying& f = m_flights[index];
    // The animator deletes what the arrival left in the description, and
    // the trail: let go.  An object the arrival took stays the subclass's.
    if (!hadObject || desc.object != nullptr)
        f.object = nullptr;
    f.emitter = nullptr;
}

void cGreenTotemEffect::Disarm()
{
    // Callback copies already handed to the animator share this delegate, so clearing its pointer
    // silences them all; a second call does nothing.
    if (m_arrivalDelegate != nullptr)
        m_arrivalDelegate->m_effect = nullptr;
    m_arrivalDelegate = nullptr;
    m_arrival.reset();
}

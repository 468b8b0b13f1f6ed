/*
 * Turns a curved path into timed matrix keys and carries objects along them until arrival. A
 * calculator fills a flight's animator once at the start; each update then moves the object before
 * the trail, and OnAnimationEnd runs the callback and hands both to Release. The manager listens
 * for the deletion of what its flights hold, so that their pointers are cleared in time.
 */
#include "fly_object_animator.h"

#include <cmath>

#include "spline.h"
#include "time_memory.h"

namespace {

// Eleven keys span ten equal steps, so both calculators divide k by 10. Changing this number alone
// would move the last key off the path's end.
constexpr int kKeys = 11;

// The path's spline with its lengths as fractions 0..1 of the whole.
void BuildPath(Spline2D& path, const cVector3d& from, const cVector3d& c1, const cVector3d& c2, const cVector3d& to)
{
    path.m_points = {cVector2d(from.x, from.y), cVector2d(c1.x, c1.y), cVector2d(c2.x, c2.y), cVector2d(to.x, to.y)};
    path.ArclenTableBuild();
    const float total = path.GetLength();
    if (total > 0.f)
        for (auto& row : path.m_table)
            row.length /= total;
}

// Uses the straight distance, so a bent path is flown faster than speed: 300 units at 600 take
// 0.5, with keys 0.05 apart. A speed of 0 or less puts all keys at startTime.
float Duration(const cVector3d& from, const cVector3d& to, float speed)
{
    return speed > 0.f ? (to - from).Length() / speed : 0.f;
}

// Rotation about z that turns the y axis onto the direction in the plane.
cMatrix4x4 Facing(cVector3d dir)
{
    dir.z = 0.f;
    dir.Normalize();
    cMatrix4x4 m;
    m.BuildRotateZ(HeadingAngle(dir.x, dir.y));
    return m;
}

}  // namespace

void sSplineAnimatorCalc::CalcAnim(cSimpleAnimator& animator) const
{
    Spline2D path;
    BuildPath(path, from, control1, control2, to);
    const float duration = Duration(from, to, speed);
    cVector2d previous = path.ArcPoint(0.f);
    for (int k = 0; k < kKeys; ++k) {
        const float f = static_cast<float>(k) / 10.f;
        const cVector2d p = path.ArcPoint(f);
        // The first key has no point before it, so it looks ahead to the next one.
        const cVector2d heading = k == 0 ? path.ArcPoint(0.1f) - p : p - previous;
        cMatrix4x4 key = Facing(cVector3d(heading.x, heading.y, 0.f));
        key.SetTranslation(cVector3d(p.x, p.y, to.z));
        animator.m_keys.push_back(sSimpleAnimatorKey(startTime + duration * f, key));
        previous = p;
    }
}

void sSplineAnimatorCalcRandomRot::CalcAnim(cSimpleAnimator& animator) const
{
    Spline2D path;
    const cVector3d start = from.GetTranslation();
    const cVector3d end = to.GetTranslation();
    BuildPath(path, start, control1, control2, end);
    const float duration = Duration(start, end, speed);
    // With frand in 0..1, r lies in -1..1 and is pushed away from 0, so the turn is never too
    // small to see: 0.5 gives 1.5, -0.25 gives -1.25.
    const float r = 2.f * math_lib::frand() - 1.f;
    const float spin = r > 0.f ? r + 1.f : r - 1.f;
    for (int k = 0; k < kKeys; ++k) {
        const float f = static_cast<float>(k) / 10.f;
        cMatrix4x4 key;
        key.BuildRotateZ(spin * f);
        // Of the two matrices' rows only the lengths count, not the rotation. A row going from
        // length 1 to 0.5 is scaled by 0.75 at f = 0.5.
        for (int row = 0; row < 3; ++row) {
            const float a = from.GetRow(row).Length();
            const float scale = a + (to.GetRow(row).Length() - a) * f;
            key.SetRow(row, key.GetRow(row) * scale);
        }
        const cVector2d p = path.ArcPoint(f);
        key.SetTranslation(cVector3d(p.x, p.y, end.z));
        animator.m_keys.push_back(sSimpleAnimatorKey(startTime + duration * f, key));
    }
}

// ---------------------------------------------------------------------------
// One flight
// ---------------------------------------------------------------------------

namespace fly_detail {

void cAnimation::OnUpdate(float dt)
{
    m_animator.Update(dt);
    cGameObject* trail = m_desc.trail;
    if (trail == nullptr)
        return;
    cMatrix4x4 place;
    if (m_desc.faceFlight) {
        cVector3d dir;
        m_animator.GetDir(dir);
        place = Facing(dir);
        place.SetTranslation(m_animator.m_matrix.GetTranslation());
    } else {
        place = m_animator.m_matrix;
    }
    trail->geometry().SetLocalMatrix(place);
}

bool cAnimation::OnAnimationEnd()
{
    if (!m_desc.onArrival.empty()) {
        // Copied and reset before the call, so later updates that wait for the trail do not fire
        // it again.
        const cCallback<sFlyObjectDesc&> arrival = m_desc.onArrival;
        m_desc.onArrival.reset();
        cGameObject* object = m_desc.object;
        m_objectDeleted = false;
        // Flights the callback starts during an update go to the pending list, so m_animations
        // does not grow and this flight stays in place.
        arrival(m_desc);
        // An object the callback kept (it set it to null) is no longer
        // watched.
        if (object != nullptr && m_desc.object == nullptr && !m_objectDeleted)
            object->RemoveDeletionListener(m_owner);
    }
    // The flight may stay listed while its trail finishes, and OnUpdate still runs, so the
    // animator must let go of the object before it is deleted.
    m_animator.m_target = nullptr;
    m_owner->Release(m_desc.object);
    if (m_desc.trail == nullptr)
        return true;
    if (!m_interruptStarted) {
        m_interruptStarted = true;
        m_desc.trail->animation().Play("interrupt");
    }
    if (m_desc.trail->animation().IsPlaying())
        return false;
    m_owner->Release(m_desc.trail);
    return true;
}

}  // namespace fly_detail

// ---------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------

cFlyObjectAnimator::~cFlyObjectAnimator() { ClearAll(); }

cFlyObjectAnimator::cAnimation& cFlyObjectAnimator::Start(const sFlyObjectDesc& desc)
{
    cAnimation& flight = Add();
    flight.m_owner = this;
    flight.m_desc = desc;
    flight.m_animator.m_target = desc.object;
    flight.m_animator.m_matrixMode = cSimpleAnimator::MATRIX_SET;
    if (desc.object != nullptr)
        desc.object->AddDeletionListener(this);
    if (desc.trail != nullptr)
        desc.trail->AddDeletionListener(this);
    return flight;
}

void cFlyObjectAnimator::Release(cGameObject*& object)
{
    if (object == nullptr)
        return;
    object->RemoveDeletionListener(this);
    object->DeleteLater();
    object = nullptr;
}

void cFlyObjectAnimator::ClearAll()
{
    // Pending flights hold objects too; moved over first, they are released with the rest.
    MovePending();
    for (cAnimation& flight : m_animations) {
        flight.m_animator.m_target = nullptr;
        Release(flight.m_desc.object);
        Release(flight.m_desc.trail);
    }
    m_animations.clear();
}

// The flight goes on without its object, and its callback still runs at arrival, with a null
// object. Both lists are searched because a pending flight is already listening.
void cFlyObjectAnimator::OnObjectDeleted(cGameObject* object)
{
    for (std::vector<cAnimation>* list : {&m_animations, &m_pending}) {
        for (cAnimation& flight : *list) {
            if (flight.m_desc.object == object) {
                flight.m_desc.object = nullptr;
                flight.m_animator.m_target = nullptr;
                flight.m_objectDeleted = true;
            }
            if (flight.m_desc.trail == object)
                flight.m_desc.trail = nullptr;
        }
    }
}

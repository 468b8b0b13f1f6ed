/*
 * Moves star pictures across the store's screen, frame by frame, by changing their local
 * translation. A FlyingStar needs TakeObject before FlyToWithSpeed; its Update then carries the
 * picture, reports the arrival and waits for the effect to end. A NewStar does nothing of its own
 * until m_started is set, then steps through its states from appearing to completion, at most one
 * state per update.
 */
#include "star_transaction.h"

#include "log.h"
#include "scene_resource.h"
#include "screen_tools.h"

namespace {

const char kNewStarSource[] = "game_source/src/store/NewStar";

// Moves the object's local translation toward the target by the share of
// the way that dt takes of the time left (all of it when dt is not less).
void StepTowards(cGameObject* object, const cVector3d& target, float dt, float left)
{
    if (object == nullptr)
        return;
    // The matrix is read, given a new translation and written back, so the object keeps its
    // rotation and scale.
    cMatrix4x4 local = object->geometry().GetLocalMatrix();
    cVector3d at = local.GetTranslation();
    // Taking the share of the time left keeps the speed even: from 0 to 10 with 0.5 s left, a dt
    // of 0.1 moves 2; then 0.1 of 0.4 s over the remaining 8 moves 2 again. A dt not below the
    // time left lands exactly on the target and avoids dividing by zero.
    at = dt < left ? at + (target - at) * (dt / left) : target;
    local.SetTranslation(at);
    object->geometry().SetLocalMatrix(local);
}

}  // namespace

// ---------------------------------------------------------------------------
// FlyingStar

FlyingStar::FlyingStar(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

FlyingStar::~FlyingStar() = default;

void FlyingStar::TakeObject(cGameObject* object)
{
    m_carried = object;
    SetNameLoop(object, "effect", true);
    PlayName(object, "effect");
}

void FlyingStar::FlyToWithSpeed(const cVector3d& target, float speed)
{
    if (m_carried == nullptr)
        return;
    const cVector3d way = target - m_carried->geometry().GetLocalMatrix().GetTranslation();
    // The flight time follows from the distance: 512 units at a speed of 1024 take 0.5 s.
    m_timeLeft = speed > 0.f ? way.Length() / speed : 0.f;
    m_target = target;
    m_flying = true;
    m_arrived = false;
}

void FlyingStar::Update(float dt)
{
    if (!m_flying)
        return;
    // A flight of no length arrives in its first update as well.
    if (!m_arrived) {
        if (m_timeLeft > 0.f) {
            StepTowards(m_carried, m_target, dt, m_timeLeft);
            m_timeLeft -= dt;
        }
        if (m_timeLeft > 0.f)
            return;
        // Set before the callback runs, so the arrival is told once per flight; later updates go
        // on to the wait for the effect.
        m_arrived = true;
        // The effect has to stop looping here, or the wait below would not see it end.
        SetNameLoop(m_carried, "effect", false);
        PlayName(m_carried, "interrupt");
        if (m_carried != nullptr)
            if (cGameObject* star = m_carried->children().FindChild("star"))
                star->SetVisible(false);
        FireAction(m_onArrival);
        return;
    }
    if (IsPlayingName(m_carried, "effect"))
        return;
    // Without m_deleteWhenDone the object stays idle and can be sent on another flight.
    m_flying = false;
    if (m_deleteWhenDone) {
        if (m_carried != nullptr)
            m_carried->DeleteLater();
        m_carried = nullptr;
        DeleteLater();
    }
}

// ---------------------------------------------------------------------------
// NewStar

NewStar::NewStar(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    res_ptr<cSceneResource> scene("store_window");
    MessageManager* log = Singletone<MessageManager>::instance();
    m_raising = CreateFromScene(scene, "raising_star", "rasing_star", this);
    if (m_raising == nullptr)
        log->WriteLine(MessageManager::Error, kNewStarSource, 14,
                       "Error in model \"store_window\": \"raising_star\" not found.");
    m_flyingObject = CreateFromScene(scene, "star_parent", "flying_star", this);
    if (m_flyingObject == nullptr)
        log->WriteLine(MessageManager::Error, kNewStarSource, 19,
                       "Error in model \"store_window\": \"star_parent\" not found.");
    // Both pictures stay hidden until the first state shows them; either may be null, which the
    // states below check for.
    for (cGameObject* object : {m_raising, m_flyingObject})
        if (object != nullptr)
            object->SetVisible(false);
}

NewStar::~NewStar() = default;

void NewStar::Update(float dt)
{
    if (m_started) {
        switch (m_state) {
        case 0:
            for (cGameObject* object : {m_raising, m_flyingObject}) {
                if (object == nullptr)
                    continue;
                object->SetVisible(true);
                PlayName(object, "star_appear");
            }
            m_state = 1;
            break;
        case 1:
            // Both pictures must have finished appearing before the shrinking starts.
            if (IsPlayingName(m_raising, "star_appear") || IsPlayingName(m_flyingObject, "star_appear"))
                break;
            if (m_flyingObject != nullptr)
                m_flyingObject->SetVisible(true);
            if (m_raising != nullptr)
                m_raising->SetVisible(false);
            PlayName(m_flyingObject, "star_shrink");
            m_state = 2;
            break;
        case 2: {
            m_elapsed += dt;
            StepTowards(m_flyingObject, m_target, dt, m_duration - m_elapsed);
            // Time and animation must both be over. If the animation lasts longer than the flight,
            // the time left turns negative and StepTowards just holds the picture on the target.
            if (m_elapsed >= m_duration && !IsPlayingName(m_flyingObject, "star_shrink"))
                m_state = 3;
            break;
        }
        case 3: {
            // The state stays at 3 after completion, so this flag keeps later updates from raising
            // the action again.
            if (m_completed)
                break;
            m_completed = true;
            // The action's handler may delete this object; the guard notices that, and the early
            // return then keeps both the members and the base update untouched.
            cLifeGuard life(this);
            CallAction("on_completed");
            if (!life)
                return;
            if (m_flyingObject != nullptr)
                m_flyingObject->SetVisible(false);
            if (m_deleteWhenDone)
                DeleteLater();
            break;
        }
        default:
            break;
        }
    }
    cGameObject::Update(dt);
}

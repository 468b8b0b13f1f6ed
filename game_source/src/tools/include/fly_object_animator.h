#pragma once
// Flights along curved paths: crystals flying to their receiver, comets and
// trails of the totem effects.  A path calculator turns a start, an end and
// two inner Bezier points into the 11 keys of a keyed animator; the flight
// manager cFlyObjectAnimator runs many flights at once, moves their objects
// every frame, calls each flight's arrival callback and then deletes the
// flight's object (and its trail, once the trail's "interrupt" has played).
//
//     sSplineAnimatorCalc path;
//     path.from = crystal->geometry().GetWorldMatrix().GetTranslation();
//     path.to = receiverSlot;
//     path.control1 = ...; path.control2 = ...;
//     path.speed = 600.f;
//     sFlyObjectDesc flight;
//     flight.object = crystal;
//     flight.onArrival = MakeCallback(this, &cReceiver::OnCrystalArrived);
//     flights.Animate(flight, path);
//     ...
//     flights.Update(dt);     // every frame
//
// Sizing: the running list keeps room for 20 flights and the pending list
// (flights started during an update, which begin at the next one) for 10.
//
// An object or trail deleted elsewhere while it flies is forgotten by its
// flight (the manager listens to their deletion).  Game thread only.
#include <string>
#include <vector>

#include "callback.h"
#include "game_object.h"
#include "math_lib.h"
#include "simple_animator.h"

// A path whose object turns to face its direction of flight.
struct sSplineAnimatorCalc {
    cVector3d from;
    cVector3d to;  // its z is the depth of the whole flight
    cVector3d control1;
    cVector3d control2;
    float speed = 0.f;  // units per second along the straight line; the caller sets it
    float startTime = 0.f;

    // Appends the 11 keys of the flight.
    void CalcAnim(cSimpleAnimator& animator) const;
};

// A path with a random spin of 1 to 2 radians either way and a scale blended
// from the start transform's to the end transform's.
struct sSplineAnimatorCalcRandomRot {
    cMatrix4x4 from;  // translation: start; row lengths: start scale
    cMatrix4x4 to;    // translation (z: the flight's depth) and end scale
    float speed = 0.f;
    float startTime = 0.f;
    cVector3d control1;
    cVector3d control2;

    void CalcAnim(cSimpleAnimator& animator) const;
};

struct sFlyObjectDesc {
    cGameObject* object = nullptr;  // moved by the keys; deleted at arrival
                                    // unless the arrival callback sets it null
    cGameObject* trail = nullptr;   // follows the object; plays "interrupt" at arrival
    cCallback<sFlyObjectDesc&> onArrival;  // once, with the flight's copy
    bool faceFlight = false;  // turn the trail along the flight
    std::string tag;
};

// The list machinery of animations that run for a while and end: T has
// OnUpdate(dt), IsStopped() and OnAnimationEnd() (true: remove it).
template <class T>
class cSimpleAnimationArray {
public:
    cSimpleAnimationArray()
    {
        m_animations.reserve(20);
        m_pending.reserve(10);
    }
    virtual ~cSimpleAnimationArray() = default;

    void Update(float dt)
    {
        MovePending();
        m_updating = true;
        for (std::size_t i = 0; i < m_animations.size() && !m_clearRequested;) {
            m_animations[i].OnUpdate(dt);
            if (m_animations[i].IsStopped() && m_animations[i].OnAnimationEnd())
                m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        m_updating = false;
        if (m_clearRequested) {
            m_clearRequested = false;
            ClearAll();
        }
    }

    std::size_t GetRunningCount() const { return m_animations.size(); }
    std::size_t GetPendingCount() const { return m_pending.size(); }

protected:
    // A new animation: pending while an update runs, running otherwise.
    T& Add()
    {
        std::vector<T>& list = m_updating ? m_pending : m_animations;
        list.emplace_back();
        return list.back();
    }
    void MovePending()
    {
        for (T& animation : m_pending)
            m_animations.push_back(std::move(animation));
        m_pending.clear();
    }
    // Ends everything now; during an update, once the current one is done.
    void RequestClear()
    {
        if (m_updating)
            m_clearRequested = true;
        else
            ClearAll();
    }
    virtual void ClearAll() = 0;

    std::vector<T> m_animations;
    std::vector<T> m_pending;
    bool m_updating = false;
    bool m_clearRequested = false;
};

class cFlyObjectAnimator;

namespace fly_detail {
// One running flight.
class cAnimation {
public:
    // Moves the object (the animator) and the trail.
    void OnUpdate(float dt);
    bool IsStopped() const { return !m_animator.m_playing; }
    // Arrival: the callback once, the object deleted; true once the trail
    // (if any) has played its "interrupt" and is deleted too.
    bool OnAnimationEnd();

    cSimpleAnimator m_animator;
    sFlyObjectDesc m_desc;
    cFlyObjectAnimator* m_owner = nullptr;
    bool m_interruptStarted = false;
    bool m_objectDeleted = false;  // the object went while the flight ran
};
}  // namespace fly_detail

class cFlyObjectAnimator : public cSimpleAnimationArray<fly_detail::cAnimation>,
                           private cGameObject::iDeletionListener {
public:
    typedef fly_detail::cAnimation cAnimation;

    cFlyObjectAnimator() = default;
    // Ends the flights as Clear does.
    ~cFlyObjectAnimator() override;
    cFlyObjectAnimator(const cFlyObjectAnimator&) = delete;
    cFlyObjectAnimator& operator=(const cFlyObjectAnimator&) = delete;

    // Starts a flight along the calculator's path (pending during an
    // update); it stands at its start at once.
    template <class Calc>
    void Animate(const sFlyObjectDesc& desc, const Calc& calc)
    {
        cAnimation& flight = Start(desc);
        calc.CalcAnim(flight.m_animator);
        flight.m_animator.m_playing = true;
        flight.OnUpdate(0.f);
    }
    // Ends every flight at once: objects and trails deleted (deferred), no
    // arrival callbacks.
    void Clear() { RequestClear(); }

private:
    friend class fly_detail::cAnimation;

    cAnimation& Start(const sFlyObjectDesc& desc);
    void ClearAll() override;
    void OnObjectDeleted(cGameObject* object) override;
    // Ends the watch of an object and deletes it later.
    void Release(cGameObject*& object);
};

/*
 * Drives motion controllers across an object subtree: a call wraps one iMotionController operation
 * in a lambda and passes it to a recursive walker that applies it, takes the largest result or
 * looks for a match. A controller belongs to one object and is made by SetMotion through a shared
 * creator function, which has to be registered beforehand, or is handed in by SetController.
 * Objects without a controller are skipped, but their children are still visited.
 */
#include "game_object_motion.h"

#include <algorithm>
#include <atomic>

#include "game_object.h"

namespace {

// Atomic, so registering and reading the creator from different threads needs no lock. It is null
// until SetControllerCreator is called.
std::atomic<tMotionControllerCreator> g_creator{nullptr};

template <class Fn>
void ForEachController(cGameObject* object, Fn& fn)
{
    if (iMotionController* c = object->motion().GetController())
        fn(*c);
    const cGameObjectsGroup& group = object->children();
    for (std::size_t i = 0; i < group.size(); ++i)
        ForEachController(group[i], fn);
}

template <class Fn>
float MaxOverControllers(const cGameObject* object, Fn& fn)
{
    float best = 0.f;
    if (const iMotionController* c = object->motion().GetController())
        best = fn(*c);
    const cGameObjectsGroup& group = object->children();
    for (std::size_t i = 0; i < group.size(); ++i)
        best = std::max(best, MaxOverControllers(group[i], fn));
    return best;
}

// With visibleOnly an invisible child is left out together with everything below it; the starting
// object's own visibility is not looked at.
template <class Fn>
bool AnyController(const cGameObject* object, Fn& fn, bool visibleOnly)
{
    if (const iMotionController* c = object->motion().GetController())
        if (fn(*c))
            return true;
    const cGameObjectsGroup& group = object->children();
    for (std::size_t i = 0; i < group.size(); ++i) {
        const cGameObject* child = group[i];
        if ((!visibleOnly || child->IsVisible()) && AnyController(child, fn, visibleOnly))
            return true;
    }
    return false;
}

// A controller whose current name is empty never matches, so a call with an empty name leaves it
// alone.
bool IsCurrent(const iMotionController& c, const std::string& name)
{
    const std::string& current = c.GetCurrentName();
    return !current.empty() && current == name;
}

}  // namespace

cGameObjectMotion::cGameObjectMotion(cGameObject* object) : m_object(object) { }

cGameObjectMotion::~cGameObjectMotion() = default;

void cGameObjectMotion::SetControllerCreator(tMotionControllerCreator creator) { g_creator.store(creator); }

tMotionControllerCreator cGameObjectMotion::GetControllerCreator() { return g_creator.load(); }

void cGameObjectMotion::SetMotion(const std::string& motion_set)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread replaces the creator in between.
    const tMotionControllerCreator creator = g_creator.load();
    // The new controller is made before reset destroys the old one. Without a creator the object
    // ends up with no controller.
    m_controller.reset(creator != nullptr ? creator(&m_object->geometry(), motion_set) : nullptr);
}

// Takes over the pointer, so the caller must not delete it; null just removes the present
// controller.
void cGameObjectMotion::SetController(iMotionController* controller) { m_controller.reset(controller); }

bool cGameObjectMotion::IsSelected(const std::string& name) const
{
    auto fn = [&name](const iMotionController& c) { return IsCurrent(c, name); };
    // Passing false includes invisible children, and the controller need not be playing, which is
    // how this differs from IsPlaying(name).
    return AnyController(m_object, fn, false);
}

bool cGameObjectMotion::IsPlaying(const std::string& name) const
{
    auto fn = [&name](const iMotionController& c) { return c.IsPlaying() && IsCurrent(c, name); };
    return AnyController(m_object, fn, true);
}

bool cGameObjectMotion::IsPlaying() const
{
    auto fn = [](const iMotionController& c) { return c.IsPlaying(); };
    return AnyController(m_object, fn, true);
}

float cGameObjectMotion::length() const
{
    auto fn = [](const iMotionController& c) { return c.length(); };
    return MaxOverControllers(m_object, fn);
}

float cGameObjectMotion::length(const std::string& name) const
{
    auto fn = [&name](const iMotionController& c) { return c.length(name); };
    return MaxOverControllers(m_object, fn);
}

float cGameObjectMotion::time() const
{
    auto fn = [](const iMotionController& c) { return c.time(); };
    return MaxOverControllers(m_object, fn);
}

float cGameObjectMotion::time(const std::string& name) const
{
    auto fn = [&name](const iMotionController& c) { return c.time(name); };
    return MaxOverControllers(m_object, fn);
}

float cGameObjectMotion::progress(const std::string& name) const
{
    // Length and time are maximised separately over the subtree: lengths 2 and 5 with times 2 and
    // 1 give 2 / 5 = 0.4. A zero length returns 0 instead of dividing.
    const float total = length(name);
    return total == 0.f ? 0.f : time(name) / total;
}

void cGameObjectMotion::Play(const std::string& name)
{
    auto fn = [&name](iMotionController& c) { c.Play(name); };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::SetLoop(const std::string& name, bool loop)
{
    auto fn = [&name, loop](iMotionController& c) { c.SetLoop(name, loop); };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::SetLength(const std::string& name, float length)
{
    auto fn = [&name, length](iMotionController& c) { c.SetSpeed(name, length); };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::Stop()
{
    auto fn = [](iMotionController& c) { c.Stop(); };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::Stop(const std::string& name)
{
    auto fn = [&name](iMotionController& c) {
        if (IsCurrent(c, name))
            c.Stop();
    };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::Resume(const std::string& name)
{
    auto fn = [&name](iMotionController& c) {
        if (IsCurrent(c, name))
            c.Resume();
    };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::SetTime(const std::string& name, float time)
{
    auto fn = [&name, time](iMotionController& c) {
        if (IsCurrent(c, name))
            c.SetTime(time);
    };
    ForEachController(m_object, fn);
}

void cGameObjectMotion::SetProgress(const std::string& name, float progress)
{
    // The fraction is turned into one time from the longest length in the subtree, and that same
    // time goes to each controller currently on the motion: 0.5 with lengths 2 and 4 sets both to
    // 2.
    SetTime(name, progress * length(name));
}

void cGameObjectMotion::ResetOriginalMatrix(bool recursive)
{
    if (m_controller)
        m_controller->SetOriginal(m_object->geometry().GetLocalMatrix());
    // The object's own controller has been handled by now, so the flag only decides whether the
    // children follow.
    if (!recursive)
        return;
    const cGameObjectsGroup& group = m_object->children();
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->motion().ResetOriginalMatrix(true);
}

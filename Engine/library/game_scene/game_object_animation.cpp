/*
 * Applies one animation request to a whole object subtree, or reduces the subtree's state to a
 * single answer. Each call by name or without one wraps a cObjectRender operation in a lambda and
 * hands it to a recursive walker: commands reach each component, float queries take the maximum,
 * and the IsPlaying tests stop at the first match. animation() is the exception and reads the
 * object's own component alone. Playback state lives in the render components, so an object
 * without one just passes the call on to its children.
 */
#include "game_object_animation.h"

#include <algorithm>

#include "game_object.h"
#include "object_render.h"

// animation() returns a reference, so the case without a render component needs a string that
// outlives the call; a temporary would dangle.
const std::string cGameObjectAnimation::m_empty;

namespace {

// Calls fn(component) on every component of the subtree, the object's own
// first, children in list order.
template <class Fn>
void ForEachRender(cGameObject* object, Fn& fn)
{
    if (cObjectRender* r = object->GetRender())
        fn(*r);
    const cGameObjectsGroup& group = object->children();
    for (std::size_t i = 0; i < group.size(); ++i)
        ForEachRender(group[i], fn);
}

// The largest value of fn(component) over the subtree (0 without any).
template <class Fn>
float MaxOverRenders(const cGameObject* object, Fn& fn)
{
    // The object's own value replaces the 0 and the children can then only raise it: an own value
    // of 1.5 above children giving 0.8 and 2 returns 2.
    float best = 0.f;
    if (const cObjectRender* r = object->GetRender())
        best = fn(*r);
    const cGameObjectsGroup& group = object->children();
    for (std::size_t i = 0; i < group.size(); ++i)
        best = std::max(best, MaxOverRenders(group[i], fn));
    return best;
}

// Whether fn(component) holds anywhere in the subtree, skipping invisible
// children.
template <class Fn>
bool AnyVisibleRender(const cGameObject* object, Fn& fn)
{
    if (const cObjectRender* r = object->GetRender())
        if (fn(*r))
            return true;
    const cGameObjectsGroup& group = object->children();
    for (std::size_t i = 0; i < group.size(); ++i) {
        const cGameObject* child = group[i];
        // An invisible child hides its whole subtree from the search, while the object the query
        // starts from is tested whatever its own visibility.
        if (child->IsVisible() && AnyVisibleRender(child, fn))
            return true;
    }
    return false;
}

}  // namespace

const std::string& cGameObjectAnimation::animation() const
{
    const cObjectRender* r = m_object->GetRender();
    return r != nullptr ? r->animation_name() : m_empty;
}

bool cGameObjectAnimation::IsPlaying(const std::string& name) const
{
    auto fn = [&name](const cObjectRender& r) { return r.is_animation_playing(name); };
    return AnyVisibleRender(m_object, fn);
}

bool cGameObjectAnimation::IsPlaying() const
{
    auto fn = [](const cObjectRender& r) { return r.is_animation_playing(); };
    return AnyVisibleRender(m_object, fn);
}

float cGameObjectAnimation::length() const
{
    // A component that is not playing counts as 0, so the longest running one wins. Invisible
    // children take part here, unlike in IsPlaying().
    auto fn = [](const cObjectRender& r) { return r.is_animation_playing() ? r.length() : 0.f; };
    return MaxOverRenders(m_object, fn);
}

float cGameObjectAnimation::length(const std::string& name) const
{
    auto fn = [&name](const cObjectRender& r) { return r.is_selected_animation(name) ? r.length() : 0.f; };
    return MaxOverRenders(m_object, fn);
}

float cGameObjectAnimation::time() const
{
    auto fn = [](const cObjectRender& r) { return r.is_animation_playing() ? r.time() : 0.f; };
    return MaxOverRenders(m_object, fn);
}

float cGameObjectAnimation::time(const std::string& name) const
{
    auto fn = [&name](const cObjectRender& r) { return r.animation_name() == name ? r.time() : 0.f; };
    return MaxOverRenders(m_object, fn);
}

float cGameObjectAnimation::progress(const std::string& name) const
{
    // The two maxima come from separate walks and may belong to different components: lengths 2
    // and 4 with times 2 and 1 give 2 / 4 = 0.5. A total of 0 returns early to avoid dividing by
    // it.
    const float total = length(name);
    return total == 0.f ? 0.f : time(name) / total;
}

void cGameObjectAnimation::Play(const std::string& name)
{
    auto fn = [&name](cObjectRender& r) { r.play(name); };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::SetLoop(const std::string& name, bool loop)
{
    auto fn = [&name, loop](cObjectRender& r) { r.set_loop(name, loop); };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::SetLength(const std::string& name, float length)
{
    auto fn = [&name, length](cObjectRender& r) { r.set_length(name, length); };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::Stop()
{
    auto fn = [](cObjectRender& r) { r.stop(); };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::Stop(const std::string& name)
{
    // The selection test leaves components that are on another animation running.
    auto fn = [&name](cObjectRender& r) {
        if (r.is_selected_animation(name))
            r.stop();
    };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::Resume(const std::string& name)
{
    auto fn = [&name](cObjectRender& r) {
        if (r.is_selected_animation(name))
            r.resume();
    };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::SetProgress(float progress)
{
    // Without a name there is no selection test, so the same fraction goes to each component
    // whatever animation it is on.
    auto fn = [progress](cObjectRender& r) { r.set_progress(progress); };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::SetProgress(const std::string& name, float progress)
{
    auto fn = [&name, progress](cObjectRender& r) {
        if (r.is_selected_animation(name))
            r.set_progress(progress);
    };
    ForEachRender(m_object, fn);
}

void cGameObjectAnimation::SetTime(const std::string& name, float time)
{
    auto fn = [&name, time](cObjectRender& r) {
        if (r.is_selected_animation(name))
            r.set_time(time);
    };
    ForEachRender(m_object, fn);
}

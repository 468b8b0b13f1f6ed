/*
 * Plays frame-by-frame animations whose geometry, textures and timing tables come from a shared
 * resource, and draws the current frame in place of its scene object. SetModel takes a working
 * copy of the timing tables, play selects an entry, and Update or set_time moves the frame index.
 * Each frame change resolves the index to a frame id and pushes that frame's box into the object's
 * geometry, where picking reads it. Render draws from the frame id alone. SetModel has to come
 * before play, because it drops the selection.
 */
#include "texture_animation_render.h"

#include <algorithm>
#include <cmath>

#include "game_object.h"
#include "graphics.h"
#include "index_buffer.h"
#include "scene_graphics_bridge.h"
#include "vertex_buffer.h"

namespace {

// Determinant of the upper-left 3x3 part, leaving translation out. Its sign tells whether the
// matrix mirrors: scaling by (-1, 1, 1) gives -1, a pure rotation 1.
float Determinant3(const cMatrix4x4& m)
{
    return m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[1] * (m.m[4] * m.m[10] - m.m[6] * m.m[8]) +
           m.m[2] * (m.m[4] * m.m[9] - m.m[5] * m.m[8]);
}

}  // namespace

// Members are initialised in declaration order, so m_animations has to be declared before
// m_current, which takes its end().
TextureAnimationRender::TextureAnimationRender()
    : m_current(m_animations.end()), m_material(std::make_shared<GraphicsMaterial>(nullptr))
{
}

TextureAnimationRender::~TextureAnimationRender()
{
    // The object keeps a plain pointer to this component as its collision shape, which would
    // dangle after destruction. It is cleared only if it is still ours, so a shape installed later
    // by other code survives.
    if (m_object != nullptr && m_object->geometry().collision().collision_interface() == this)
        m_object->geometry().collision().SetCollision(static_cast<const cCollisionInterface*>(nullptr));
}

void TextureAnimationRender::SetModel(const std::string& name)
{
    m_resource = name;
    m_textures.clear();
    m_animations.clear();
    m_current = m_animations.end();
    m_hasCurrent = false;
    if (m_resource) {
        m_animations = m_resource->GetAnimations();
        // Taken again after the table was assigned, so that no iterator from the earlier contents
        // is kept.
        m_current = m_animations.end();
        for (const std::string& texture : m_resource->GetTextureNames())
            m_textures.push_back(res_ptr<cTextureResource>(texture));
    }
    m_playing = false;
    // Frame 0 is what Render and bbox use until an animation is played.
    m_frameId = 0;
    m_frameIndex = 0;
    m_time = 0.f;
    m_timeLeft = 0.f;
}

void TextureAnimationRender::set_object(cGameObject* object)
{
    cObjectRender::set_object(object);
    if (object != nullptr)
        object->geometry().collision().SetCollision(static_cast<const cCollisionInterface*>(this));
}

// Null when nothing is selected or the index lies outside the timing list. m_hasCurrent is tested
// first because m_current may be end(), which must not be dereferenced.
const TextureAnimationRender::AnimationInfo::FrameTiming* TextureAnimationRender::CurrentTiming() const
{
    if (!m_hasCurrent || m_frameIndex < 0 || static_cast<std::size_t>(m_frameIndex) >= m_current->second.m_timings.size())
        return nullptr;
    return &m_current->second.m_timings[static_cast<std::size_t>(m_frameIndex)];
}

void TextureAnimationRender::ShowFrame()
{
    // m_frameIndex is a position in the animation's timing list, while m_frameId names a frame of
    // the resource; without a timing the old id stays.
    if (const AnimationInfo::FrameTiming* timing = CurrentTiming())
        m_frameId = timing->m_frame;
    UpdateBoundingBox();
}

// ---------------------------------------------------------------------------
// Animation interface
// ---------------------------------------------------------------------------

void TextureAnimationRender::play(const std::string& name)
{
    const auto it = m_animations.find(name);
    // An unknown or empty animation leaves the current one running. Refusing empty lists here also
    // makes the front() calls below valid.
    if (it == m_animations.end() || it->second.m_timings.empty())
        return;
    m_current = it;
    m_hasCurrent = true;
    m_time = 0.f;
    m_frameIndex = 0;
    m_frameId = it->second.m_timings.front().m_frame;
    m_timeLeft = it->second.m_timings.front().m_duration;
    m_playing = true;
    m_forward = true;
    UpdateBoundingBox();
}

void TextureAnimationRender::resume()
{
    if (m_hasCurrent)
        m_playing = true;
}

void TextureAnimationRender::set_loop(const std::string& name, bool loop)
{
    const auto it = m_animations.find(name);
    if (it != m_animations.end())
        it->second.m_loop = loop;
}

// Stretches this component's copy of the animation. Scaling starts from the resource's timings, so
// repeated calls don't compound: with an original length of 2, a 0.5 frame becomes 0.75 for length
// 3, and 0.25 for a following length 1.
void TextureAnimationRender::set_length(const std::string& name, float length)
{
    if (!m_resource)
        return;
    const auto mine = m_animations.find(name);
    const auto& original = m_resource->GetAnimations();
    const auto theirs = original.find(name);
    if (mine == m_animations.end() || theirs == original.end())
        return;
    mine->second.m_length = length;
    // An animation of no length has nothing to scale.
    if (theirs->second.m_length <= 0.f)
        return;
    const float scale = length / theirs->second.m_length;
    const std::size_t n = std::min(mine->second.m_timings.size(), theirs->second.m_timings.size());
    for (std::size_t i = 0; i < n; ++i) {
        mine->second.m_timings[i].m_duration = theirs->second.m_timings[i].m_duration * scale;
        mine->second.m_timings[i].m_endTime = theirs->second.m_timings[i].m_endTime * scale;
    }
}

void TextureAnimationRender::set_time(float t)
{
    if (!m_hasCurrent || m_current->second.m_timings.empty())
        return;
    const AnimationInfo& a = m_current->second;
    m_time = t;
    if (t > a.m_length) {
        // A looped animation wraps: 3.5 in a length of 1.5 becomes 0.5. Otherwise the time stops
        // at the end; the zero-length test keeps fmod from yielding NaN.
        t = a.m_loop && a.m_length > 0.f ? std::fmod(t, a.m_length) : a.m_length;
        m_time = t;
    }
    // Finds the first frame ending at or after t. With ends 0.5, 1.0 and 1.5, t = 0.625 gives
    // index 1, and exactly 0.5 still gives index 0.
    const auto found = std::lower_bound(
        a.m_timings.begin(), a.m_timings.end(), t,
        [](const AnimationInfo::FrameTiming& timing, float value) { return timing.m_endTime < value; });
    // The length can exceed the last end time, as after set_length on an animation of zero
    // original length; the last frame is used then.
    const auto at = found != a.m_timings.end() ? found : a.m_timings.end() - 1;
    m_frameIndex = static_cast<int>(at - a.m_timings.begin());
    m_timeLeft = at->m_endTime - t;
    // m_timeLeft counts towards the frame edge in the play direction. For a 0.5 frame with 0.375
    // left forwards, 0.125 is left backwards.
    if (!m_forward)
        m_timeLeft = at->m_duration - m_timeLeft;
    ShowFrame();
}

void TextureAnimationRender::set_progress(float progress)
{
    if (m_hasCurrent)
        set_time(progress * m_current->second.m_length);
}

void TextureAnimationRender::set_forward(bool forward)
{
    const AnimationInfo::FrameTiming* timing = CurrentTiming();
    if (timing == nullptr)
        return;
    m_forward = forward;
    // On a change of direction, the time already spent in the frame becomes the time left: 0.125
    // left of 0.5 turns into 0.375.
    m_timeLeft = timing->m_duration - m_timeLeft;
}

float TextureAnimationRender::length() const { return m_hasCurrent ? m_current->second.m_length : 0.f; }

// Reads zero whenever playback is stopped, including after an unlooped animation has run out,
// though m_time keeps its value.
float TextureAnimationRender::time() const { return m_hasCurrent && m_playing ? m_time : 0.f; }

bool TextureAnimationRender::is_animation_playing(const std::string& name) const
{
    return m_playing && is_selected_animation(name);
}

bool TextureAnimationRender::is_selected_animation(const std::string& name) const
{
    return m_hasCurrent && m_current->first == name;
}

const std::string& TextureAnimationRender::animation_name() const
{
    return m_hasCurrent ? m_current->first : m_empty;
}

bool TextureAnimationRender::is_looped() const { return m_hasCurrent && m_current->second.m_loop; }

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

void TextureAnimationRender::Update(float dt)
{
    if (!m_resource || !m_playing || !m_hasCurrent || m_current->second.m_timings.empty())
        return;
    const AnimationInfo& a = m_current->second;
    const int last = static_cast<int>(a.m_timings.size()) - 1;
    // Zero or less means the frame is over, and the negative part is the overshoot. A call
    // advances at most one frame, so a large dt is caught up over the following calls.
    m_timeLeft -= dt;
    m_time += m_forward ? dt : -dt;
    if (m_timeLeft > 0.f)
        return;
    if (m_forward) {
        if (m_frameIndex < last) {
            ++m_frameIndex;
        } else if (a.m_loop) {
            m_frameIndex = 0;
            // The overshoot is carried into the new round: -0.125 left starts it at 0.125.
            // Backwards, it is taken off the full length instead.
            m_time = -m_timeLeft;
        } else {
            m_playing = false;
            return;
        }
    } else {
        if (m_frameIndex > 0) {
            --m_frameIndex;
        } else if (a.m_loop) {
            m_frameIndex = last;
            m_time = a.m_length + m_timeLeft;
        } else {
            m_playing = false;
            return;
        }
    }
    m_frameIndex = std::min(std::max(m_frameIndex, 0), last);
    // Added, not assigned, so the overshoot shortens the next frame: -0.125 plus a duration of 0.5
    // leaves 0.375, and timing doesn't drift.
    m_timeLeft += a.m_timings[static_cast<std::size_t>(m_frameIndex)].m_duration;
    ShowFrame();
}

void TextureAnimationRender::UpdateBoundingBox()
{
    if (!m_resource || m_object == nullptr)
        return;
    const FrameInfo* frame = m_resource->GetFrameInfoById(m_frameId);
    // For an unknown frame id the object keeps its previous box.
    if (frame == nullptr)
        return;
    m_object->geometry().SetLocalBBox(frame->m_box);
    m_object->geometry().MarkBBoxChanged();
}

void TextureAnimationRender::Render()
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || !m_resource || m_object == nullptr)
        return;
    const FrameInfo* frame = m_resource->GetFrameInfoById(m_frameId);
    cVertexBuffer* vertices = m_resource->GetVertexBuffer();
    cIndexBuffer* indices = m_resource->GetIndexBuffer();
    if (frame == nullptr || frame->m_indexCount <= 0 || frame->m_texture < 0 ||
        static_cast<std::size_t>(frame->m_texture) >= m_textures.size() || vertices == nullptr || indices == nullptr)
        return;

    const cMatrix4x4& world = m_object->geometry().GetWorldMatrix();
    const enCullFaceMode cull = g->GetCullMode();
    // A mirroring world matrix reverses the triangle winding, so the opposite faces have to be
    // culled.
    if (Determinant3(world) < 0.f)
        g->SetCullMode(CULL_FRONT);
    // Copied by value, since a reference could change with the SetWorldMatrix call below; the
    // device state is put back after drawing.
    const cMatrix4x4 savedWorld = g->GetWorldMatrix();
    const sColor savedColour = g->m_constColor;

    indices->select();
    vertices->select();
    g->m_constColor = m_object->geometry().GetWorldColor();
    g->SetWorldMatrix(world);
    m_material->m_samplers[0].SetTexture(m_textures[static_cast<std::size_t>(frame->m_texture)].get());
    m_material->Begin();
    // The last argument counts triangles, so 6 indices make 2.
    g->DrawIndexed(0, vertices->size(), static_cast<unsigned>(frame->m_firstIndex),
                   static_cast<unsigned>(frame->m_indexCount / 3));
    m_material->End();

    g->m_constColor = savedColour;
    g->SetWorldMatrix(savedWorld);
    g->SetCullMode(cull);
}

// ---------------------------------------------------------------------------
// Picking
// ---------------------------------------------------------------------------

const cBoundingBox& TextureAnimationRender::bbox() const
{
    // Static because the function returns a reference, which has to outlive the call.
    static const cBoundingBox empty;
    if (!m_resource)
        return empty;
    const FrameInfo* frame = m_resource->GetFrameInfoById(m_frameId);
    return frame != nullptr ? frame->m_box : empty;
}

// Tests the box last stored in the object's geometry, so the ray has to be in the object's local
// space.
bool TextureAnimationRender::IsRayIntersect(const cRay& ray) const
{
    return m_object != nullptr && m_object->geometry().GetLocalBBox().IsIntersect(ray);
}

bool TextureAnimationRender::GetIntersection(const cRay& ray, cVector3d& point) const
{
    float t = 0.f;
    if (m_object == nullptr || !m_object->geometry().GetLocalBBox().IsIntersect(ray, t))
        return false;
    cVector3d direction = ray.direction;
    const float length = direction.Length();
    if (length > 0.00001f)
        direction = direction / length;
    point = direction * t;
    return true;
}

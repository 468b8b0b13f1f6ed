// The animator base, the morphing animator and the texture-frame animator.
#include "animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gscene.h"
#include "log.h"
#include "model_controller.h"
#include "vertex_buffer.h"

namespace {

// t wrapped into [0, length) for a positive length.
float WrapForward(float t, float length)
{
    // fmod keeps the sign of t, so a negative rest is lifted by one length: with length 2, 5.5
    // gives 1.5 and -0.5 gives -0.5 + 2 = 1.5.
    const float r = std::fmod(t, length);
    return r < 0.f ? r + length : r;
}

// A time at or below 0 wrapped back from the end: length + t for
// -length < t <= 0.
float WrapBackward(float t, float length)
{
    // With length 2, -0.5 gives 1.5, while 0 and -2 both give 2: backward play wraps to the end of
    // the animation, never to 0.
    return length - std::fmod(-t, length);
}

}  // namespace

// ---------------------------------------------------------------------------
// cAnimator

cAnimator::cAnimator(cModelControllerBase* instance) : m_instance(instance)
{
    // The serial ties the animator to the scene it was made for. Scene() compares it on each call,
    // because indices and offsets taken from one scene mean nothing in another.
    const cGScene* scene = instance ? instance->scene() : nullptr;
    m_sceneSerial = scene ? scene->serial() : 0;
}

cAnimator::~cAnimator() = default;

const cMatrix4x4& cAnimator::matrix(const std::string& /*name*/) const
{
    return cMatrix4x4::Identity;
}

void cAnimator::set_loop(const std::string& name, bool loop)
{
    // Only stored here. play() reads it through LoopFor(), where it takes precedence over the flag
    // of the animation set.
    m_loops[name] = loop;
}

void cAnimator::set_animation_speed(const std::string& name, float length)
{
    // The value is the play time of the whole animation, not a rate: a larger one plays slower.
    // play() picks it up through LengthFor(), so an animation already running keeps its length
    // until it is started again.
    m_lengths[name] = length;
}

const cGScene* cAnimator::Scene() const
{
    // Gate for all scene access. A non-null result also proves that m_instance is set, which is
    // why callers write "scene ? m_instance->model() : nullptr" without testing the instance
    // themselves.
    if (m_instance == nullptr || m_instance->check_stale())
        return nullptr;
    const cGScene* scene = m_instance->scene();
    if (scene == nullptr)
        return nullptr;
    if (scene->serial() != m_sceneSerial) {
        LOG_ERROR("animator of model \"%s\" was made for another scene", m_instance->name().c_str());
        return nullptr;
    }
    return scene;
}

const cModel* cAnimator::Model() const
{
    return Scene() ? m_instance->model() : nullptr;
}

float cAnimator::LengthFor(const std::string& name, float fallback) const
{
    auto it = m_lengths.find(name);
    return it == m_lengths.end() ? fallback : it->second;
}

bool cAnimator::LoopFor(const std::string& name, bool fallback) const
{
    auto it = m_loops.find(name);
    return it == m_loops.end() ? fallback : it->second;
}

bool cAnimator::find_animation(const std::string& name)
{
    // Looks only through the model's own range of sets and takes the first with this name. The set
    // is copied into m_set, so set_loop() can change its flags without touching the scene's table.
    // When nothing matches, m_set keeps the previous animation.
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    if (model == nullptr)
        return false;
    const std::vector<sAnimationSet>& sets = scene->description().animation_sets;
    for (uint32_t i = model->animation_sets.first; i < model->animation_sets.end && i < sets.size(); ++i) {
        if (name == scene->string(sets[i].name)) {
            m_set = sets[i];
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// cMorphingAnimator

cMorphingAnimator::cMorphingAnimator(cModelControllerBase* instance) : cAnimator(instance)
{
    // Layout offsets and key times are looked up once here, so moving the cursor later needs no
    // scene. If the scene or model is missing, both lists stay empty and play() finds no window.
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    if (model == nullptr)
        return;
    const sGSceneDescription& d = scene->description();
    const sGSceneVertexData* layout = scene->data().model_vertices(*model);
    if (model->animation_data < d.morphs.size() && layout != nullptr) {
        const sDataOffset range = d.morphs[model->animation_data];
        for (int32_t c = std::max(range.first, 0); c < range.end && static_cast<size_t>(c) < d.morph_channels.size();
             ++c) {
            // The type decides which table get_effect_data() reads: three floats from keys3 or two
            // from keys2. Each channel gets an entry, even one that cannot be morphed, since the
            // position in m_channels is used there to find the channel again.
            const uint32_t element = d.morph_channels[c].element;
            const enChannelType type = element <= MORPH_ELEMENT_NORMAL  ? CHANNEL_FLOAT3
                                       : element == MORPH_ELEMENT_COLOR ? CHANNEL_COLOR
                                                                        : CHANNEL_FLOAT2;
            m_channels.emplace_back(type, layout->element_offset(element));
        }
    }
    if (const float* times = scene->data().key_times(model->key_times))
        m_keyTimes.assign(times, times + model->key_times.size());
}

bool cMorphingAnimator::is_looped() const
{
    return m_set.is_looped();
}

void cMorphingAnimator::set_loop(bool loop)
{
    // Changes the flag in the animator's own copy of the set. The next successful play()
    // overwrites that copy.
    if (loop)
        m_set.flags |= ANIMATION_SET_LOOPED;
    else
        m_set.flags &= ~uint32_t(ANIMATION_SET_LOOPED);
}

void cMorphingAnimator::set_loop(const std::string& name, bool loop)
{
    // The stored value serves later play() calls; the running animation has already read its flag,
    // so it is changed directly as well.
    cAnimator::set_loop(name, loop);
    if (name == m_name)
        set_loop(loop);
}

void cMorphingAnimator::pause(int /*track*/) {}

void cMorphingAnimator::resume(int /*track*/)
{
    // Goes on from the time where stop() left it, since stop() does not rewind.
    if (has_window())
        m_playing = true;
}

void cMorphingAnimator::stop(int /*track*/)
{
    m_playing = false;
}

cAnimator* cMorphingAnimator::clone(cModelControllerBase* instance) const
{
    // The clone starts fresh: loop and length overrides, the time and the running animation are
    // not carried over. The caller receives a newly allocated object.
    return new cMorphingAnimator(instance);
}

void cMorphingAnimator::play(int /*track*/, const sPlayInfo& info)
{
    // Asking again for a loop that is already running must not make it jump back to its start. An
    // animation that has stopped or does not loop is restarted from 0.
    if (info.name == m_name && is_looped() && m_playing)
        return;  // the loop keeps running
    // An unknown name leaves the current animation as it is, still playing if it was.
    if (!find_animation(info.name))
        return;
    m_name = info.name;
    m_forward = true;
    set_loop(LoopFor(m_name, m_set.is_looped()));

    // The window runs from the first key at or after the set's start to the first key at or after
    // its end, or to the last key if there is none. Keys at 0, 10, 20, 30 with a set from 10 to 25
    // give m_first = 1 and m_last = 3.
    const int n = static_cast<int>(m_keyTimes.size());
    m_first = m_last = -1;
    for (int i = 0; i < n; ++i) {
        if (KeyTime(i) >= m_set.start) {
            m_first = i;
            break;
        }
    }
    // The set starts past the last key: there is nothing to show, and m_first stays -1.
    if (m_first < 0) {
        m_playing = false;
    } else {
        m_last = n - 1;
        for (int i = m_first; i < n; ++i) {
            if (KeyTime(i) >= m_set.end) {
                m_last = i;
                break;
            }
        }
        m_playing = true;
    }
    m_length = LengthFor(m_name, m_set.length);
    // Must come last: it needs the window, the loop flag and the length. It also computes the
    // first pose, so the model does not wait for an update() to show it.
    set_time(0.f);
}

float cMorphingAnimator::CurrentKeyTime() const
{
    // Maps play time linearly onto key time. A set from 10 to 30 with length 2 is at 10 + 0.25 *
    // 20 = 15 after 0.5. A length of 0 or less stays at the start.
    const float fraction = m_length > 0.f ? m_time / m_length : 0.f;
    const float k = m_set.start + fraction * (m_set.end - m_set.start);
    // The limits are sorted first because a set may have its start after its end.
    const float lo = std::min(m_set.start, m_set.end), hi = std::max(m_set.start, m_set.end);
    return std::min(std::max(k, lo), hi);
}

void cMorphingAnimator::MoveCursor(float k)
{
    // m_upper is the key ahead in play direction and m_lower the one just left, so in backward
    // play m_lower has the later time. The cursor only moves in play direction; after a wrap or
    // jump the caller must put it back to the window's edge. From the first of keys 0, 10, 20, a k
    // of 12 walks to the pair 10, 20.
    if (m_forward) {
        while (m_upper < m_last && KeyTime(m_upper) < k) {
            m_lower = m_upper;
            ++m_upper;
        }
    } else {
        while (m_upper > m_first && k < KeyTime(m_upper)) {
            m_lower = m_upper;
            --m_upper;
        }
    }
}

void cMorphingAnimator::ComputeBlend(float k)
{
    // t is the share of m_upper. For keys 10 and 20 and k = 12 it is 1 - 8 / 10 = 0.2; in backward
    // play the same pair is swapped and gives 0.8, the same pose. A single key keeps t at 0.
    float t = 0.f;
    if (m_lower != m_upper) {
        const float span = KeyTime(m_upper) - KeyTime(m_lower);
        // Two keys at one time: the later one shows.
        t = span != 0.f ? 1.f - (KeyTime(m_upper) - k) / span : 1.f;
        // A key time outside the pair (a window past the last key) or a span
        // too small to divide by would throw the vertices beyond both keys.
        if (!(t > 0.f))
            t = 0.f;  // NaN too
        else if (t > 1.f)
            t = 1.f;
        // Stepped sets show one of the two keys unmixed, switching halfway: 0.4 becomes 0 and 0.5
        // becomes 1.
        if (m_set.is_stepped())
            t = t < 0.5f ? 0.f : 1.f;
    }
    m_t = t;
    m_i0 = m_lower;
    m_i1 = m_upper;
    // Only marks the pose as new; the vertices are rewritten in get_effect_data().
    m_dirty = true;
}

void cMorphingAnimator::update(float dt)
{
    if (!m_playing || !has_window())
        return;
    const bool looped = is_looped();
    if (m_forward) {
        m_time += dt;
        // With length 2, a time of 2.2 becomes 0.2 when looped; otherwise it stops at 2. Both
        // cursor keys return to the window's first key, since MoveCursor() cannot go back. The
        // pose below is still computed, so an animation that ends here shows its end.
        if (m_time >= m_length) {
            m_playing = looped;
            m_time = looped && m_length > 0.f ? WrapForward(m_time, m_length) : std::max(m_length, 0.f);
            m_lower = m_upper = m_first;
        }
    } else {
        m_time -= dt;
        // Mirror of the forward case: with length 2, -0.2 becomes 1.8 when looped, otherwise 0,
        // and the cursor restarts from the last key.
        if (m_time <= 0.f) {
            m_playing = looped;
            m_time = looped && m_length > 0.f ? WrapBackward(m_time, m_length) : 0.f;
            m_lower = m_upper = m_last;
        }
    }
    const float k = CurrentKeyTime();
    MoveCursor(k);
    ComputeBlend(k);
}

void cMorphingAnimator::set_time(float time)
{
    m_time = time;
    if (!has_window())
        return;
    if (time > m_length)
        m_time = is_looped() && m_length > 0.f ? WrapForward(time, m_length) : std::max(m_length, 0.f);
    const float k = CurrentKeyTime();
    // The new time may lie behind the current pair, so the search starts again from the window's
    // edge.
    m_lower = m_upper = m_forward ? m_first : m_last;
    MoveCursor(k);
    // update() does nothing while stopped, so the flag is raised for a step of zero length that
    // computes the pose. It is restored because that step may clear it at the end of the
    // animation, and seeking must not start or stop playback.
    const bool playing = m_playing;
    m_playing = true;
    update(0.f);
    m_playing = playing;
}

void cMorphingAnimator::get_effect_data(cShaderEffect* /*effect*/)
{
    if (!m_dirty)
        return;
    // Cleared before the checks, so a pose that cannot be written is not tried, or logged, again
    // until ComputeBlend() makes a new one.
    m_dirty = false;
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    // Only the instance's private vertex copy is written; without one the model keeps its
    // unmorphed shape.
    cVertexBuffer* copy = m_instance ? m_instance->private_vb() : nullptr;
    if (model == nullptr || copy == nullptr)
        return;
    const sGSceneDescription& d = scene->description();
    if (model->animation_data >= d.morphs.size())
        return;
    const int keyCount = static_cast<int>(model->key_times.size());
    // Key tables are shared by all channels, so an index past the model's keys could read another
    // channel's values.
    if (m_i0 < 0 || m_i1 < 0 || m_i0 >= keyCount || m_i1 >= keyCount) {
        LOG_ERROR("morph of model \"%s\": keys %d, %d outside its %d key times", m_instance->name().c_str(), m_i0,
                  m_i1, keyCount);
        return;
    }
    // From here on, every path has to reach unlockVB(); the loop therefore skips a bad channel
    // with continue instead of returning.
    uint8_t* vertices = static_cast<uint8_t*>(m_instance->lockVB(LOCK_WRITE));
    if (vertices == nullptr)
        return;
    const size_t stride = copy->stride();
    const size_t count = copy->size();
    const sDataOffset channels = d.morphs[model->animation_data];
    for (size_t j = 0; j < m_channels.size(); ++j) {
        const size_t c = static_cast<size_t>(channels.first) + j;
        const enChannelType type = m_channels[j].first;
        const int offset = m_channels[j].second;
        if (type == CHANNEL_COLOR || offset < 0 || c >= d.morph_channels.size())
            continue;
        const size_t floats = type == CHANNEL_FLOAT3 ? 3 : 2;
        const size_t values = type == CHANNEL_FLOAT3 ? d.keys3.size() : d.keys2.size();
        const sMorphChannel& channel = d.morph_channels[c];
        // The keys of a channel lie one after another: with first_key 12 and m_i0 3 the entry is
        // 15. The entry is a range holding one value per vertex, in vertex order.
        const size_t ka = size_t(channel.first_key) + size_t(m_i0);
        const size_t kb = size_t(channel.first_key) + size_t(m_i1);
        if (ka >= d.morph_keys.size() || kb >= d.morph_keys.size())
            continue;
        const sDataOffset a = d.morph_keys[ka];
        const sDataOffset b = d.morph_keys[kb];
        const size_t n = a.size();
        // Everything the loader checked, again: the copy may not be the
        // model's size, and values must lie in their table.
        if (n == 0)
            continue;
        // The end of b is worked out from the count of a, because the loop reads n values from
        // both. The signs are tested first, as a negative start would turn into a huge size_t.
        if (a.first < 0 || b.first < 0 || size_t(a.end) > values || size_t(b.first) + n > values || n > count ||
            size_t(offset) + floats * sizeof(float) > stride) {
            LOG_ERROR("morph of model \"%s\": channel %zu does not fit the vertex copy", m_instance->name().c_str(),
                      j);
            continue;
        }
        for (size_t v = 0; v < n; ++v) {
            float out[3];
            const float* A = type == CHANNEL_FLOAT3 ? &d.keys3[a.first + v].x : &d.keys2[a.first + v].x;
            const float* B = type == CHANNEL_FLOAT3 ? &d.keys3[b.first + v].x : &d.keys2[b.first + v].x;
            for (size_t e = 0; e < floats; ++e)
                out[e] = A[e] + m_t * (B[e] - A[e]);
            // Copies bytes because the offset comes from the vertex layout and need not suit a
            // float pointer. The vertex's other elements stay untouched.
            std::memcpy(vertices + v * stride + offset, out, floats * sizeof(float));
        }
    }
    m_instance->unlockVB();
}

// ---------------------------------------------------------------------------
// cTextureAnimator

cTextureAnimator::cTextureAnimator(cModelControllerBase* instance) : cAnimator(instance) {}

bool cTextureAnimator::is_looped() const
{
    return m_set.is_looped();
}

void cTextureAnimator::set_loop(bool loop)
{
    if (loop)
        m_set.flags |= ANIMATION_SET_LOOPED;
    else
        m_set.flags &= ~uint32_t(ANIMATION_SET_LOOPED);
}

void cTextureAnimator::set_loop(const std::string& name, bool loop)
{
    // Has no effect on the running animation; the next play() of that name reads it.
    cAnimator::set_loop(name, loop);
}

void cTextureAnimator::pause(int /*track*/) {}

void cTextureAnimator::resume(int /*track*/)
{
    m_playing = true;
}

void cTextureAnimator::stop(int /*track*/)
{
    m_playing = false;
}

cAnimator* cTextureAnimator::clone(cModelControllerBase* instance) const
{
    return new cTextureAnimator(instance);
}

void cTextureAnimator::play(int /*track*/, const sPlayInfo& info)
{
    // Unlike the morphing animator, playing the same loop again restarts it.
    if (!find_animation(info.name))
        return;
    m_name = info.name;
    m_playing = true;
    m_forward = true;
    set_loop(LoopFor(m_name, m_set.is_looped()));
    m_length = LengthFor(m_name, m_set.length);
    set_time(0.f);
}

int cTextureAnimator::FrameAt(float fraction) const
{
    // Adding 0.5 rounds to the nearest frame. For frames 0 to 7, a fraction of 0.25 gives 1.75 +
    // 0.5 = 2.25, so frame 2. The first and last frames thus show for half as long as those
    // between them.
    const float value = m_set.start + fraction * (m_set.end - m_set.start) + 0.5f;
    if (!(value >= 1.f))
        return 0;  // below frame 1, negative or not a number
    // Limited here, before the conversion, so that no value overflows.
    if (value >= 1e9f)
        return 1000000000;
    return static_cast<int>(value);
}

void cTextureAnimator::ShowFrame(int frame)
{
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    if (model == nullptr)
        return;
    const std::vector<sTextureFrameGrid>& grids = scene->description().frame_grids;
    if (model->animation_data >= grids.size())
        return;
    const sTextureFrameGrid& grid = grids[model->animation_data];
    // Cells past the grid show its last frame; a grid without columns (the
    // loader refuses one) shows its first cell.
    if (grid.frame_count > 0 && static_cast<uint32_t>(frame) >= grid.frame_count)
        frame = static_cast<int>(grid.frame_count - 1);
    m_frame = frame;
    if (grid.columns == 0) {
        if (!m_gridLogged) {
            m_gridLogged = true;
            LOG_ERROR("texture frames of model \"%s\": a grid without columns", m_instance->name().c_str());
        }
        m_instance->set_texture_offset(0.f, 0.f);
        return;
    }
    // Frames run along the rows: with 4 columns, frame 6 is column 2 of row 1, and steps of 0.25
    // give the offset (0.5, 0.25).
    const uint32_t column = static_cast<uint32_t>(frame) % grid.columns;
    const uint32_t row = static_cast<uint32_t>(frame) / grid.columns;
    m_instance->set_texture_offset(grid.u_step * static_cast<float>(column), grid.v_step * static_cast<float>(row));
}

void cTextureAnimator::update(float dt)
{
    if (!m_playing)
        return;
    const bool looped = is_looped();
    if (m_forward) {
        m_time += dt;
        // A time equal to the length is not wrapped yet, so the end frame can still show.
        if (m_time > m_length) {
            m_playing = looped;
            m_time = looped && m_length > 0.f ? WrapForward(m_time, m_length) : std::max(m_length, 0.f);
        }
    } else {
        m_time -= dt;
        if (m_time < 0.f) {
            m_playing = looped;
            m_time = looped && m_length > 0.f ? WrapBackward(m_time, m_length) : 0.f;
        }
    }
    // The frame follows from the time and is not counted up, so a long step skips frames without
    // losing time.
    ShowFrame(FrameAt(m_length > 0.f ? m_time / m_length : 0.f));
}

void cTextureAnimator::set_time(float time)
{
    const float fraction = m_length > 0.f ? std::min(time, m_length) / m_length : 0.f;
    // The time is stored unlimited: one past the end shows the end frame now, and the next
    // update() while playing wraps or limits it.
    m_time = time;
    ShowFrame(FrameAt(fraction));
}

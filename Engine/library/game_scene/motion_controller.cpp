/*
 * Plays keyframe tracks of a scene motion on an object's geometry. The constructor finds the
 * tracks, AddMotion registers named stretches of their key times, and Play picks one stretch. From
 * then on update moves the stored time, FrameTime maps it onto the key times, two key indices are
 * walked until they bracket that frame, and ApplyPose blends the two keys into the local matrix
 * and colour. The stored time rises from 0 to the length for a forward motion and falls from the
 * length to 0 for a backward one.
 */
#include "motion_controller.h"

#include <algorithm>
#include <cmath>

#include "game_object_geometry.h"
#include "gscene.h"
#include "scene_resource.h"

namespace {

cVector3d Blend(const cVector3d& a, const cVector3d& b, float f) { return a + (b - a) * f; }

// Component by component (not along the sphere).
cVector4d Blend(const cVector4d& a, const cVector4d& b, float f) { return a + (b - a) * f; }

// Callers pass a value of at least 0 and a length above 0, because fmod keeps the sign of its
// first argument and gives NaN for a zero length. Wrap(2.5, 1) is 0.5, and an exact multiple wraps
// to 0.
float Wrap(float value, float length) { return std::fmod(value, length); }

}  // namespace

// m_motion is set last, and only when key times were found, so a non-null m_motion tells Play,
// SetTime and update that the key pointers can be used.
cMotionController::cMotionController(cGameObjectGeometry* geometry, const std::string& motion_set)
    : m_geometry(geometry)
{
    // Only the first dot separates model and motion: "door.open.fast" means motion "open.fast" of
    // model "door".
    const size_t dot = motion_set.find('.');
    if (!motion_set.empty() && dot != std::string::npos) {
        m_model = motion_set.substr(0, dot);
        const cGScene* scene = m_model ? m_model->scene() : nullptr;
        const cMotion* motion = scene != nullptr ? scene->FindMotion(motion_set.substr(dot + 1)) : nullptr;
        if (motion != nullptr && !motion->key_times.empty()) {
            const cGSceneData& data = scene->data();
            const sGSceneDescription& tables = data.description();
            m_keyTimes = data.key_times(motion->key_times);
            m_keyCount = static_cast<int>(motion->key_times.size());
            // The reader checked every track against its key pool.
            if (!motion->positions.empty()) {
                // The track pointers lead into the tables of the model's scene, so m_model has to
                // be held as long as they are used. Positions and scales share one pool, rotations
                // and colours another, and `first` is where the track begins in it.
                m_positions = tables.keys3.data() + motion->positions.first;
                m_positionCount = static_cast<int>(motion->positions.size());
            }
            if (!motion->scales.empty()) {
                m_scales = tables.keys3.data() + motion->scales.first;
                m_scaleCount = static_cast<int>(motion->scales.size());
            }
            if (!motion->rotations.empty()) {
                m_rotations = tables.keys4.data() + motion->rotations.first;
                m_rotationCount = static_cast<int>(motion->rotations.size());
            }
            if (!motion->colors.empty()) {
                m_colors = tables.keys4.data() + motion->colors.first;
                m_colorCount = static_cast<int>(motion->colors.size());
            }
            if (m_keyTimes != nullptr)
                m_motion = motion;
        }
    }
    // Without a usable motion the model is not kept; Play then does nothing.
    if (m_motion == nullptr)
        m_model = static_cast<cGSceneResource*>(nullptr);
    // The rest pose is taken before anything plays, since ApplyPose later overwrites the
    // geometry's local matrix.
    SetOriginal(m_geometry != nullptr ? m_geometry->GetLocalMatrix() : cMatrix4x4());
}

cMotionController::~cMotionController() = default;

iMotionController* cMotionController::Create(cGameObjectGeometry* geometry, const std::string& motion_set)
{
    return new cMotionController(geometry, motion_set);
}

// ---------------------------------------------------------------------------
// Named motions
// ---------------------------------------------------------------------------

void cMotionController::AddMotionInfo(const sObjectMotionTemplate* begin, const sObjectMotionTemplate* end)
{
    if (begin == nullptr || end == nullptr)
        return;
    // The range is half open: `end` itself is not read.
    for (const sObjectMotionTemplate* m = begin; m < end; ++m) {
        sMotionControllerData data;
        data.first = m->first;
        data.last = m->last;
        data.length = m->length;
        data.loop = m->loop != 0;
        AddMotion(m->owner != nullptr ? m->owner->name(m->name) : "", data);
    }
}

void cMotionController::AddMotion(const std::string& name, const sMotionControllerData& data)
{
    // Map nodes stay put, so the current motion's pointer survives.
    m_motions[name] = data;
}

// Acts at once on the motion that plays as well, because m_current points at this same map entry.
// Unknown names are ignored.
void cMotionController::SetLoop(const std::string& name, bool loop)
{
    const auto it = m_motions.find(name);
    if (it != m_motions.end())
        it->second.loop = loop;
}

// The value is the duration of the stretch, so a smaller one plays faster. The stored time is not
// rescaled: at time 1, a change of length from 2 to 4 moves the played fraction from 0.5 to 0.25.
void cMotionController::SetSpeed(const std::string& name, float length)
{
    const auto it = m_motions.find(name);
    if (it != m_motions.end())
        it->second.length = length;
}

float cMotionController::length() const { return m_current != nullptr ? m_current->length : 0.f; }

// Time since the start of play in either direction: a backward motion of length 2 with a stored
// time of 1.5 has played for 0.5.
float cMotionController::time() const
{
    if (m_current == nullptr)
        return 0.f;
    return m_backwards ? m_current->length - m_time : m_time;
}

float cMotionController::length(const std::string& name) const
{
    const auto it = m_motions.find(name);
    return it != m_motions.end() ? it->second.length : 0.f;
}

float cMotionController::time(const std::string& name) const
{
    return m_current != nullptr && name == m_currentName ? time() : 0.f;
}

// ---------------------------------------------------------------------------
// Playing
// ---------------------------------------------------------------------------

void cMotionController::Play(const std::string& name)
{
    const auto it = m_motions.find(name);
    // An unknown name leaves the current motion playing.
    if (it == m_motions.end() || m_motion == nullptr)
        return;
    // A loop that already runs is not restarted, so callers may ask for it repeatedly; a motion
    // that does not loop starts over.
    if (&it->second == m_current && it->second.loop && m_playing)
        return;
    m_current = &it->second;
    m_playing = true;
    m_currentName = name;
    // The direction comes from the order of the ends: first 10 and last 4 play backwards.
    m_backwards = it->second.first > it->second.last;
    // Must come last, as SetTime reads the current motion, direction and playing flag set above.
    // It also shows the first pose immediately.
    SetTime(0.f);
}

// Goes on from the stored time. A motion that does not loop and has reached its end is stopped
// again by the next update.
void cMotionController::Resume()
{
    if (!m_currentName.empty())
        m_playing = true;
}

// Finds the keys inside the stretch, whichever way it plays; the key times must ascend. With keys
// at 0, 5, 10 and 15, a stretch from 4 to 12 selects keys 1 and 2.
void cMotionController::SelectRange()
{
    const float low = std::min(m_current->first, m_current->last);
    const float high = std::max(m_current->first, m_current->last);
    m_firstKey = m_keyCount - 1;
    for (int i = 0; i < m_keyCount; ++i) {
        if (KeyTime(i) >= low) {
            m_firstKey = i;
            break;
        }
    }
    m_lastKey = 0;
    for (int i = m_keyCount - 1; i >= 0; --i) {
        if (KeyTime(i) <= high) {
            m_lastKey = i;
            break;
        }
    }
    // A stretch that holds no key stays on the key after it.
    m_lastKey = std::max(m_lastKey, m_firstKey);
}

// Spreads the length over the selected keys, not over the ends given in the motion data. Between
// keys at 5 and 10, with length 2 and stored time 0.5, the frame is 5 + 0.25 * 5 = 6.25. A zero
// length gives the last key.
float cMotionController::FrameTime() const
{
    const float length = m_current->length;
    const float u = length > 0.f ? m_time / length : 1.f;
    const float start = KeyTime(m_firstKey);
    return start + u * (KeyTime(m_lastKey) - start);
}

// Steps over as many keys as a long time step needs, but never goes back, so the indices must be
// reset whenever the time jumps back.
void cMotionController::MoveKeysForward(float frame)
{
    while (m_nextKey < m_lastKey && KeyTime(m_nextKey) < frame) {
        m_prevKey = m_nextKey;
        ++m_nextKey;
    }
}

void cMotionController::MoveKeysBackward(float frame)
{
    while (m_prevKey > m_firstKey && KeyTime(m_prevKey) > frame) {
        m_nextKey = m_prevKey;
        --m_prevKey;
    }
}

// `t` counts from the start of play in both directions. In a loop of length 2, t = 5 is stored as
// 1 when playing forwards, and t = 2.5 as 1.5 when playing backwards. Without a loop the time is
// clamped to the ends.
void cMotionController::SetTime(float t)
{
    if (m_current == nullptr || m_motion == nullptr)
        return;
    const float length = m_current->length;
    const bool loop = m_current->loop && length > 0.f;
    float stored = m_backwards ? length - t : t;
    if (stored > length)
        stored = loop ? Wrap(stored, length) : length;
    if (stored < 0.f)
        stored = loop ? length - Wrap(-stored, length) : 0.f;
    m_time = stored;

    // FrameTime reads the key range, so the range has to be selected first. Later updates rely on
    // this selection.
    SelectRange();
    const float frame = FrameTime();
    if (m_backwards) {
        m_prevKey = m_nextKey = m_lastKey;
        MoveKeysBackward(frame);
    } else {
        m_prevKey = m_nextKey = m_firstKey;
        MoveKeysForward(frame);
    }

    // update does nothing while stopped, so the flag is raised for a zero step that applies the
    // pose. Afterwards the motion plays only if it did before and the step did not end it.
    const bool wasPlaying = m_playing;
    m_playing = true;
    update(0.f);
    m_playing = wasPlaying && m_playing;
}

void cMotionController::update(float dt)
{
    if (!m_playing || m_current == nullptr || m_motion == nullptr)
        return;
    const float length = m_current->length;
    const bool loop = m_current->loop;
    if (length <= 0.f) {
        m_time = 0.f;
        m_playing = false;
    } else if (!m_backwards) {
        m_time += dt;
        if (m_time >= length) {
            if (loop) {
                m_time = Wrap(m_time, length);
                m_prevKey = m_nextKey = m_firstKey;
            } else {
                // The clamped time still goes through ApplyPose below, so the exact end pose is
                // shown before the motion rests.
                m_time = length;
                m_playing = false;
            }
        }
    } else {
        m_time -= dt;
        if (m_time <= 0.f) {
            if (loop) {
                m_time = length - Wrap(-m_time, length);
                m_prevKey = m_nextKey = m_lastKey;
            } else {
                m_time = 0.f;
                m_playing = false;
            }
        }
    }
    const float frame = FrameTime();
    m_frame = frame;
    if (m_backwards)
        MoveKeysBackward(frame);
    else
        MoveKeysForward(frame);
    ApplyPose(frame);
}

// Time of the key reached last in the playing direction. At frame 7 between keys at 5 and 10 that
// is 5 going forwards and 10 going backwards.
float cMotionController::GetKeyTime() const
{
    if (m_current == nullptr || m_motion == nullptr || m_keyCount == 0)
        return 0.f;
    // The key indices bracket the frame time: prev <= frame <= next.
    int key;
    if (m_backwards)
        key = KeyTime(m_prevKey) >= m_frame ? m_prevKey : m_nextKey;
    else
        key = KeyTime(m_nextKey) <= m_frame ? m_nextKey : m_prevKey;
    return key >= 0 && key < m_keyCount ? KeyTime(key) : 0.f;
}

void cMotionController::ApplyPose(float frame)
{
    if (m_geometry == nullptr)
        return;
    const int i0 = m_prevKey;
    const int i1 = m_nextKey;
    float f = 0.f;
    if (i0 != i1) {
        const float span = KeyTime(i1) - KeyTime(i0);
        // Two keys at the same time have no span; the earlier one is then used unblended.
        f = span > 0.f ? (frame - KeyTime(i0)) / span : 0.f;
        f = std::isfinite(f) ? std::min(1.f, std::max(0.f, f)) : 0.f;
    }

    // A track may have fewer keys than there are key times, and each is used only while the index
    // is inside it. Testing i1 is enough because i0 is never above it.
    if (i1 < m_positionCount || i1 < m_scaleCount || i1 < m_rotationCount) {
        cMatrix4x4 pose;
        if (i1 < m_rotationCount) {
            cVector4d q = Blend(m_rotations[i0], m_rotations[i1], f);
            // The blend of two unit quaternions is shorter than 1 between
            // the keys; as it is the rotation would also shrink the object.
            const float len = q.Length();
            // Opposite quaternions cancel out halfway; such a blend has no direction to normalise
            // and the rotation is skipped.
            if (len > 1e-6f && std::isfinite(len)) {
                q = q / len;
                pose.RotateQuat(q);
            }
        }
        // Scale keys are added to the rest scale: a key of 0.2 on a rest scale of 1 gives 1.2, and
        // a key of 0 changes nothing. m_rest holds no scale, so it is not applied twice.
        cVector3d scale = m_restScale;
        if (i1 < m_scaleCount)
            scale = Blend(m_scales[i0], m_scales[i1], f) + m_restScale;
        pose.SetRow(0, pose.GetRow(0) * scale.x);
        pose.SetRow(1, pose.GetRow(1) * scale.y);
        pose.SetRow(2, pose.GetRow(2) * scale.z);
        cVector3d position(0.f, 0.f, 0.f);
        if (i1 < m_positionCount)
            position = Blend(m_positions[i0], m_positions[i1], f);
        pose.SetTranslation(position);
        // Position and rotation keys are relative to the rest pose; without a position track the
        // object stays at its rest place.
        m_geometry->SetLocalMatrix(pose * m_rest);
    }
    if (i1 < m_colorCount) {
        // Unlike the pose, the colour keys replace the local colour outright.
        const cVector4d c = Blend(m_colors[i0], m_colors[i1], f);
        m_geometry->SetLocalColor(sColor(c.x, c.y, c.z, c.w));
    }
}

// Splits the rest pose into a scale, taken from the row lengths, and a matrix of rotation and
// translation alone. A row (0, 2, 0) gives scale 2 and direction (0, 1, 0).
void cMotionController::SetOriginal(const cMatrix4x4& rest)
{
    const cVector3d rows[3] = {rest.GetRow(0), rest.GetRow(1), rest.GetRow(2)};
    const float lengths[3] = {rows[0].Length(), rows[1].Length(), rows[2].Length()};
    m_restScale = cVector3d(lengths[0], lengths[1], lengths[2]);
    cMatrix4x4 rotation;
    // A row of length zero cannot be normalised, so the rotation is then left out.
    if (lengths[0] > 0.f && lengths[1] > 0.f && lengths[2] > 0.f) {
        cMatrix4x4 normalised;
        for (int r = 0; r < 3; ++r)
            normalised.SetRow(r, rows[r] / lengths[r]);
        cVector4d q;
        normalised.GetQuat(q);
        const float len = q.Length();
        if (len > 1e-6f && std::isfinite(len))
            rotation.RotateQuat(q / len);
    }
    rotation.SetTranslation(rest.GetTranslation());
    m_rest = rotation;
}

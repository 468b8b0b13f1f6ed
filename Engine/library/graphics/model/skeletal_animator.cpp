// Skeletal animation: frame tree, blended animation sets, CPU skinning.
#include "skeletal_animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gscene.h"
#include "log.h"
#include "model_controller.h"
#include "vertex_buffer.h"

namespace {

// Frame trees deeper than the loader allows are not built further.
const uint32_t kMaxFrameDepth = 256;
// Weights and weight sums at or below this count as zero: a frame channel then takes its bind
// value, and update() leaves the pose as it is rather than divide by a tiny sum.
const float kWeightEpsilon = 0.0001f;

}  // namespace

// Resets only what the sets add up during one update. The combined matrix is kept, so a frame
// still has its last pose if no blending follows.
void sAnimatedFrame::ClearBlend()
{
    scale_sum = cVector3d();
    position_sum = cVector3d();
    rotation_sum = cVector4d();
    scale_weight = position_weight = rotation_weight = 0.f;
    changed = 0;
}

// ---------------------------------------------------------------------------
// cSkeletalAnimationSet

cSkeletalAnimationSet::cSkeletalAnimationSet(cSkeletalAnimator* animator, const sAnimationSet& set,
                                             const std::string& name)
    : m_animator(animator), m_set(set), m_name(name)
{
    // The constructor reads the animator's skeleton tracks, frame tree and key times, so these
    // must be filled before a set is made. Without a scene the set simply has no keys to play.
    const cGScene* scene = animator->Scene();
    if (scene != nullptr) {
        const sGSceneDescription& d = scene->description();
        const sRange tracks = animator->m_skeleton.tracks;
        for (uint32_t t = tracks.first; t < tracks.end && t < d.bone_tracks.size(); ++t) {
            const sBoneTrack& track = d.bone_tracks[t];
            sAnimatedFrame* frame = animator->find_frame(track.frame_id);
            // A track whose frame is not in the tree is dropped, so play.frame is never null in
            // m_keys. The pointer leads into the animator's own tree, which must not be resized
            // while the set exists.
            if (frame == nullptr)
                continue;
            sAnimationKeyPlay play;
            play.frame = frame;
            // Signed 64-bit starts leave room for -1, which marks a channel the track does not
            // have; updateAnimation() skips such a channel.
            play.scale = track.scales.empty() ? -1 : int64_t(track.scales.first);
            play.rotation = track.rotations.empty() ? -1 : int64_t(track.rotations.first);
            play.position = track.positions.empty() ? -1 : int64_t(track.positions.first);
            m_keys.push_back(play);
        }
    }
    // m_j and m_k become the first keys at or after the set's start and end; if no key is that
    // late, the last key stands in. With key times 0, 0.5, 1, 1.5 and a set from 0.5 to 1.2, m_j
    // is 1 and m_k is 3.
    const int n = static_cast<int>(animator->m_keyTimes.size());
    const int last = std::max(n - 1, 0);
    m_j = m_k = last;
    for (int i = 0; i < n; ++i) {
        if (Key(i) >= m_set.start) {
            m_j = i;
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (Key(i) >= m_set.end) {
            m_k = i;
            break;
        }
    }
    m_i0 = m_i1 = m_j;
}

cSkeletalAnimationSet::~cSkeletalAnimationSet() = default;

// Key time by index. An index outside the table, as with an empty one, gives 0 instead of reading
// past the end.
float cSkeletalAnimationSet::Key(int i) const
{
    const std::vector<float>& times = m_animator->m_keyTimes;
    return i >= 0 && static_cast<size_t>(i) < times.size() ? times[static_cast<size_t>(i)] : 0.f;
}

// Restarts the set from its first key with zero weight. The weight grows only in updateState(), so
// the set adds nothing to the pose until the next update().
void cSkeletalAnimationSet::run(int track, float weight, float fade, float fade_out, bool loop)
{
    m_track = track;
    m_state = STATE_FADE_IN;
    m_loop = loop;
    m_targetWeight = weight;
    m_weight = 0.f;
    m_fade = fade;
    m_fadeOut = fade_out;
    m_localTime = 0.f;
    m_stateTime = 0.f;
    m_cycleLength = m_animator->LengthFor(m_name, 1.f);
    m_i0 = m_i1 = m_j;
}

void cSkeletalAnimationSet::stop()
{
    // A set already fading out keeps its state time, so repeated calls cannot prolong the fade.
    if (m_state == STATE_FADE_OUT || m_state == STATE_STOPPED)
        return;
    m_state = STATE_FADE_OUT;
    m_stateTime = 0.f;
}

// Advances both clocks and the fade. m_localTime drives the key position, while m_stateTime starts
// anew with each fade and decides when the state ends.
void cSkeletalAnimationSet::updateState(float dt)
{
    m_localTime += dt;
    m_stateTime += dt;
    if (m_state == STATE_FADE_IN) {
        // The step is a share of full weight, not of the target: with a fade of 0.5 and dt of 0.1
        // the weight gains 0.2 per update, so a target of 0.8 is reached after 0.4 and held by the
        // min. A zero fade jumps straight to the target and avoids the division.
        m_weight = m_fade > 0.f ? m_weight + dt / m_fade : m_targetWeight;
        m_weight = std::min(m_weight, m_targetWeight);
        if (m_stateTime >= m_fade)
            m_state = STATE_PLAYING;
    } else if (m_state == STATE_FADE_OUT) {
        m_weight = m_fade > 0.f ? m_weight - dt / m_fade : 0.f;
        m_weight = std::max(m_weight, 0.f);
        if (m_stateTime >= m_fadeOut)
            m_state = STATE_STOPPED;
    }
}

void cSkeletalAnimationSet::set_animation_weight(float weight, float rotation_weight)
{
    m_blendWeight = weight;
    m_blendRotationWeight = rotation_weight;
}

// Adds this set's weighted keys to the sums of its frames. It only accumulates, so the sums must
// be cleared once before the first set and turned into matrices by UpdateFrames() after the last.
void cSkeletalAnimationSet::updateAnimation()
{
    if (m_animator->m_keyTimes.empty())
        return;
    const float L = m_cycleLength;
    if (L > 0.f && m_localTime >= L) {
        // The remainder is kept, not reset to zero, so playback stays even when an update steps
        // over the end of a cycle.
        m_localTime = std::fmod(m_localTime, L);
        // A new cycle: the key pair is sought again from the first key.
        m_i0 = m_i1 = m_j;
    }
    const float fraction = L > 0.f ? m_localTime / L : 0.f;
    // The cycle is stretched over the key range, whatever the key times are. With keys 0.5, 1, 1.5
    // from m_j to m_k, a cycle of 2 and a local time of 1.2, the fraction is 0.6 and T is 1.1.
    const float T = Key(m_j) + fraction * (Key(m_k) - Key(m_j));
    // The pair only moves forward and carries on from the last update, which is why a wrap must
    // reset it. For T = 1.1 it stops at the keys 1 and 1.5, and f below becomes 0.1 / 0.5 = 0.2.
    while (m_i1 < m_k && Key(m_i1) < T) {
        m_i0 = m_i1;
        ++m_i1;
    }
    const float span = Key(m_i1) - Key(m_i0);
    // Before the first step both indices are equal, and two keys may share a time; f is then 0 and
    // the division is avoided.
    const float f = m_i0 != m_i1 && span != 0.f ? (T - Key(m_i0)) / span : 0.f;

    const cGScene* scene = m_animator->Scene();
    if (scene == nullptr)
        return;
    const sGSceneDescription& d = scene->description();
    const size_t i0 = static_cast<size_t>(m_i0), i1 = static_cast<size_t>(m_i1);
    for (const sAnimationKeyPlay& play : m_keys) {
        sAnimatedFrame* frame = play.frame;
        if (play.rotation >= 0) {
            // Each channel stores its values in key-time order, so one index pair serves all
            // three: a channel starting at 40 with i0 = 2 reads value 42. Both ends are checked
            // because the start comes from scene data.
            const size_t a = size_t(play.rotation) + i0, b = size_t(play.rotation) + i1;
            if (a < d.keys4.size() && b < d.keys4.size()) {
                frame->rotation_sum += d.keys4[a].lerp(d.keys4[b], f) * m_blendRotationWeight;
                frame->rotation_weight += m_blendRotationWeight;
            }
        }
        if (play.scale >= 0) {
            const size_t a = size_t(play.scale) + i0, b = size_t(play.scale) + i1;
            if (a < d.keys3.size() && b < d.keys3.size()) {
                frame->scale_sum += (d.keys3[a] + (d.keys3[b] - d.keys3[a]) * f) * m_blendWeight;
                frame->scale_weight += m_blendWeight;
            }
        }
        if (play.position >= 0) {
            const size_t a = size_t(play.position) + i0, b = size_t(play.position) + i1;
            if (a < d.keys3.size() && b < d.keys3.size()) {
                frame->position_sum += (d.keys3[a] + (d.keys3[b] - d.keys3[a]) * f) * m_blendWeight;
                frame->position_weight += m_blendWeight;
            }
        }
        frame->changed = 1;
    }
}

// ---------------------------------------------------------------------------
// cSkeletalAnimator

cSkeletalAnimator::cSkeletalAnimator(cModelControllerBase* instance, const cSkeletalAnimator* other)
    : cAnimator(instance)
{
    if (other == nullptr) {
        create();
        return;
    }
    // The copy takes over the frames, bones and key times first, since the sets built below look
    // up their frames in this animator's tree. Sets are made anew, not copied, because they hold
    // pointers to their animator and its frames. The list of active sets is not taken over.
    m_skeleton = other->m_skeleton;
    m_bones = other->m_bones;
    m_boneNames = other->m_boneNames;
    m_frames = other->m_frames;
    m_skin = other->m_skin;
    m_keyTimes = other->m_keyTimes;
    for (const auto& kv : other->m_sets)
        m_sets[kv.first] = std::make_unique<cSkeletalAnimationSet>(this, kv.second->animation_set(), kv.first);
    // The bone pointers must lead into this animator's frames, not those of the animator it was
    // copied from.
    PointBones();
    for (sAnimatedFrame& root : m_frames)
        UpdateFrames(root, cMatrix4x4::Identity, true);
    m_influences = other->m_influences;
    m_ready = other->m_ready;
}

cSkeletalAnimator::~cSkeletalAnimator() = default;

// Builds everything from the scene description. Frames come before the bone pointers and sets,
// which point into them, and bones come before PointBones(), which sizes its tables by them.
void cSkeletalAnimator::create()
{
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    if (model == nullptr)
        return;
    const sGSceneDescription& d = scene->description();
    if (model->animation_data >= d.skeletons.size())
        return;
    m_skeleton = d.skeletons[model->animation_data];
    for (uint32_t b = m_skeleton.bones.first; b < m_skeleton.bones.end && b < d.bones.size(); ++b) {
        m_bones.push_back(d.bones[b]);
        m_boneNames.emplace_back(scene->string(d.bones[b].name));
    }
    if (const float* times = scene->data().key_times(model->key_times))
        m_keyTimes.assign(times, times + model->key_times.size());

    BuildFrames(m_skeleton.frames, m_frames, 1);
    PointBones();
    CreateSets();
    m_skin.assign(m_bones.size(), cMatrix4x4::Identity);

    m_influences.assign(model->vertex_count(), sVertexTransform());
    // The scene lists weights per bone; skinning needs them per vertex, so the lists are turned
    // round here. The index j is the same one used for m_bones and m_skin.
    for (size_t j = 0; j < m_bones.size(); ++j) {
        const sRange weights = m_bones[j].weights;
        for (uint32_t w = weights.first; w < weights.end && w < d.skin_weights.size(); ++w) {
            const sSkinWeight& sw = d.skin_weights[w];
            if (sw.vertex >= m_influences.size()) {
                LOG_ERROR("skin weight %u of model \"%s\": vertex %u past its %zu vertices", w,
                          m_instance->name().c_str(), sw.vertex, m_influences.size());
                continue;
            }
            m_influences[sw.vertex].bones.push_back({sw.weight, static_cast<uint32_t>(j)});
        }
    }
}

// Copies a range of scene frames and, by recursion, their children. The depth limit ends the
// recursion even if the child ranges form a loop.
void cSkeletalAnimator::BuildFrames(const sDataOffset& range, std::vector<sAnimatedFrame>& out, uint32_t depth)
{
    const cGScene* scene = Scene();
    if (scene == nullptr || depth > kMaxFrameDepth)
        return;
    const std::vector<sFrame>& frames = scene->description().frames;
    if (range.first < 0)
        return;
    out.reserve(range.size());
    for (int32_t f = range.first; f < range.end && static_cast<size_t>(f) < frames.size(); ++f) {
        sAnimatedFrame frame;
        frame.frame = frames[static_cast<size_t>(f)];
        BuildFrames(frame.frame.children, frame.children, depth + 1);
        out.push_back(std::move(frame));
    }
}

// Must run again whenever m_frames is rebuilt or copied, as the tables hold addresses of its
// elements. A bone that no frame names keeps a null entry, which update() skips.
void cSkeletalAnimator::PointBones()
{
    m_boneMatrix.assign(m_bones.size(), nullptr);
    m_boneChanged.assign(m_bones.size(), nullptr);
    PointBones(m_frames);
}

void cSkeletalAnimator::PointBones(std::vector<sAnimatedFrame>& frames)
{
    for (sAnimatedFrame& f : frames) {
        if (f.frame.bone < m_bones.size()) {
            m_boneMatrix[f.frame.bone] = &f.combined;
            m_boneChanged[f.frame.bone] = &f.changed;
        }
        PointBones(f.children);
    }
}

// Active sets are bare pointers to the sets owned here, so clearing the map is only sound while
// nothing plays, as when create() calls it.
void cSkeletalAnimator::CreateSets()
{
    m_sets.clear();
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    if (model == nullptr)
        return;
    const std::vector<sAnimationSet>& sets = scene->description().animation_sets;
    for (uint32_t i = model->animation_sets.first; i < model->animation_sets.end && i < sets.size(); ++i) {
        const std::string name = scene->string(sets[i].name);
        // If two sets share a name, the later one replaces the earlier.
        m_sets[name] = std::make_unique<cSkeletalAnimationSet>(this, sets[i], name);
    }
}

// Depth-first search; a null list means the whole tree. The first frame with the id wins.
sAnimatedFrame* cSkeletalAnimator::find_frame(uint32_t id, std::vector<sAnimatedFrame>* frames)
{
    std::vector<sAnimatedFrame>& list = frames ? *frames : m_frames;
    for (sAnimatedFrame& f : list) {
        if (f.frame.frame_id == id)
            return &f;
        if (sAnimatedFrame* found = find_frame(id, &f.children))
            return found;
    }
    return nullptr;
}

cSkeletalAnimationSet* cSkeletalAnimator::animation_set(const std::string& name) const
{
    auto it = m_sets.find(name);
    return it == m_sets.end() ? nullptr : it->second.get();
}

void cSkeletalAnimator::ClearFrames(std::vector<sAnimatedFrame>& frames)
{
    for (sAnimatedFrame& f : frames) {
        f.ClearBlend();
        ClearFrames(f.children);
    }
}

// Turns the blended sums into combined matrices, parents before children. Once a frame is
// recomputed, everything below it is forced, since its matrices depend on the parent's.
void cSkeletalAnimator::UpdateFrames(sAnimatedFrame& frame, const cMatrix4x4& parent, bool force)
{
    if (!force && !frame.changed) {
        for (sAnimatedFrame& child : frame.children)
            UpdateFrames(child, frame.combined, false);
        return;
    }
    const sFrame& bind = frame.frame;
    const cVector4d q = frame.rotation_weight > kWeightEpsilon
                            ? frame.rotation_sum.lerp(bind.rotation, 1.f - frame.rotation_weight)
                            : bind.rotation;
    cMatrix4x4 local;
    local.RotateQuat(q);
    // The bind pose fills whatever weight the sets left open. A sum of 1.5 at weight 0.75 with a
    // bind scale of 1 gives 1.5 + 0.25 = 1.75.
    const cVector3d s = frame.scale_weight > kWeightEpsilon
                            ? frame.scale_sum + bind.scale * (1.f - frame.scale_weight)
                            : bind.scale;
    // Scaling the three rows makes scale act before rotation. The translation is set afterwards
    // and so stays unscaled.
    local.SetRow(0, local.GetRow(0) * s.x);
    local.SetRow(1, local.GetRow(1) * s.y);
    local.SetRow(2, local.GetRow(2) * s.z);
    const cVector3d p = frame.position_weight > kWeightEpsilon
                            ? frame.position_sum + bind.position * (1.f - frame.position_weight)
                            : bind.position;
    local.SetTranslation(p);
    frame.combined = local * parent;
    frame.changed = 1;
    for (sAnimatedFrame& child : frame.children)
        UpdateFrames(child, frame.combined, true);
}

bool cSkeletalAnimator::is_track_playing(int track) const
{
    for (const cSkeletalAnimationSet* set : m_active)
        if (set->track() == track && set->state() != cSkeletalAnimationSet::STATE_STOPPED)
            return true;
    return false;
}

// The longest cycle among the track's active sets, including those fading out, or 0 if there are
// none.
float cSkeletalAnimator::is_track_length(int track) const
{
    float length = 0.f;
    for (const cSkeletalAnimationSet* set : m_active)
        if (set->track() == track)
            length = std::max(length, set->cycle_length());
    return length;
}

// Returns a reference into m_skin, so the value changes with later updates. An unknown name gives
// the identity.
const cMatrix4x4& cSkeletalAnimator::matrix(const std::string& name) const
{
    for (size_t j = 0; j < m_boneNames.size() && j < m_skin.size(); ++j)
        if (m_boneNames[j] == name)
            return m_skin[j];
    return cMatrix4x4::Identity;
}

void cSkeletalAnimator::play(int track, const sPlayInfo& info)
{
    cSkeletalAnimationSet* set = animation_set(info.name);
    if (set == nullptr)
        return;
    // A set can be in the active list only once; a second entry would advance its clocks twice per
    // update.
    if (std::find(m_active.begin(), m_active.end(), set) != m_active.end())
        return;
    // This must come before run() and push_back(), or the new set, being on the same track, would
    // be stopped too. The old sets stay active while they fade, which gives the cross-fade.
    stop(track);
    m_playing = true;
    m_name = info.name;
    set->run(track, info.weight, info.fade_time, info.fade_out_time, info.loop);
    if (m_active.capacity() < 8)
        m_active.reserve(8);
    m_active.push_back(set);
}

void cSkeletalAnimator::stop(int track)
{
    for (cSkeletalAnimationSet* set : m_active)
        if (set->track() == track)
            set->stop();
}

// One step: clear the sums, advance and drop sets, blend the rest, then rebuild frame and skin
// matrices. If no set is left or the weights are near zero, it returns before the rebuild and the
// last pose stays.
void cSkeletalAnimator::update(float dt)
{
    if (m_active.empty())
        return;
    if (Scene() == nullptr)
        return;  // stale: the pose stays
    ClearFrames(m_frames);
    float sum = 0.f;
    for (auto it = m_active.begin(); it != m_active.end();) {
        (*it)->updateState(dt);
        // Dropping a set only removes the pointer; m_sets still owns it, so it can be played
        // again.
        if ((*it)->state() == cSkeletalAnimationSet::STATE_STOPPED) {
            it = m_active.erase(it);
            continue;
        }
        sum += (*it)->weight();
        ++it;
    }
    m_playing = !m_active.empty();
    // Written as a negated comparison so that a NaN sum also returns here.
    if (m_active.empty() || !(sum > kWeightEpsilon))
        return;
    for (cSkeletalAnimationSet* set : m_active) {
        // Weights are shared out to total 1: sets at 0.6 and 0.2 blend with 0.75 and 0.25. A lone
        // set therefore shows in full even while fading in.
        const float w = set->weight() / sum;
        set->set_animation_weight(w, w);
        set->updateAnimation();
    }
    for (sAnimatedFrame& root : m_frames)
        UpdateFrames(root, cMatrix4x4::Identity, true);
    // The offset is applied first, then the frame's combined matrix, so a vertex goes through the
    // bone's space into the posed model.
    for (size_t j = 0; j < m_bones.size(); ++j)
        if (m_boneMatrix[j] != nullptr && *m_boneChanged[j] != 0)
            m_skin[j] = m_bones[j].offset * *m_boneMatrix[j];
    m_ready = true;
}

// Skins the vertices on the CPU into the instance's private buffer. Nothing is written until
// update() has produced a pose or a ready one was copied.
void cSkeletalAnimator::get_effect_data(cShaderEffect* /*effect*/)
{
    if (!m_ready)
        return;
    const cGScene* scene = Scene();
    const cModel* model = scene ? m_instance->model() : nullptr;
    cVertexBuffer* copy = m_instance ? m_instance->private_vb() : nullptr;
    if (model == nullptr || copy == nullptr)
        return;
    // The model's vertices as loaded: the scene's checked CPU copy.
    const sGSceneVertexData* layout = scene->data().model_vertices(*model);
    const uint8_t* source = scene->data().model_vertex_data(*model);
    if (layout == nullptr || source == nullptr)
        return;
    const size_t sourceCount = layout->count - model->vertices.first;
    const size_t n = m_influences.size();
    // All sizes are checked before the lock, so the loop below needs no checks of its own. A
    // stride of 12 bytes is the least that holds the three position floats.
    if (n > sourceCount || n > copy->size() || layout->stride < 12 || copy->stride() < 12) {
        LOG_ERROR("skinning of model \"%s\": %zu vertices do not fit the vertex copy", m_instance->name().c_str(), n);
        return;
    }
    uint8_t* target = static_cast<uint8_t*>(m_instance->lockVB(LOCK_WRITE));
    if (target == nullptr)
        return;
    const size_t stride = copy->stride();
    for (size_t v = 0; v < n; ++v) {
        const std::vector<sBoneTransform>& bones = m_influences[v].bones;
        // A vertex without bones keeps the position already in the copy.
        if (bones.empty())
            continue;
        float in[3];
        // Positions are read from the source, not the copy, so deformation does not pile up from
        // call to call. The memcpy avoids reading floats through a byte pointer that may not be
        // aligned.
        std::memcpy(in, source + v * layout->stride, sizeof(in));
        const cVector3d position(in);
        cVector3d out;
        // The weights are used as stored, without rescaling. Bones that put x at 4 and 8 with
        // weights 0.75 and 0.25 give 3 + 2 = 5.
        for (const sBoneTransform& b : bones)
            out += (position * m_skin[b.bone]) * b.weight;
        const float values[3] = {out.x, out.y, out.z};
        // Only the first 12 bytes of each vertex are written; the rest of the stride is left
        // untouched.
        std::memcpy(target + v * stride, values, sizeof(values));
    }
    m_instance->unlockVB();
}

// The caller receives a new animator with its own frames and sets, bound to the given instance.
cAnimator* cSkeletalAnimator::clone(cModelControllerBase* instance) const
{
    return new cSkeletalAnimator(instance, this);
}

#pragma once
// Skeletal animation of skinned models.
//
// cSkeletalAnimator builds the model's skeleton as a tree of frames, plays
// any number of the model's animation sets at once on numbered tracks with
// fade-in and fade-out, blends them per frame with weights normalised to a
// sum of 1, derives one skin matrix per bone (the bone's offset matrix times
// its frame's combined matrix) and skins the vertex positions on the CPU
// into the instance's private vertex copy when the instance draws.  Only
// positions are skinned; weights are not normalised, so a vertex whose
// weights sum to less than 1 is pulled towards the origin.
//
// A set plays one cycle of its key range in its cycle length (the length set
// with set_animation_speed for its name, else 1 second) and repeats until it
// is stopped; stopping fades it out, and it leaves the play list once its
// fade-out time has passed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animator.h"

class cSkeletalAnimator;

// One skeleton node at run time.
struct sAnimatedFrame {
    sFrame frame;                          // the file's record (bind pose, bone index)
    std::vector<sAnimatedFrame> children;
    cMatrix4x4 combined;                   // local x parent's combined
    cVector3d scale_sum;
    cVector3d position_sum;
    cVector4d rotation_sum;
    float scale_weight = 0.f;
    float position_weight = 0.f;
    float rotation_weight = 0.f;
    uint32_t changed = 0;

    void ClearBlend();
};

// The link of one frame to one set's keys: the first key of each component
// of the frame's track in the scene's key tables (-1 for an empty range).
struct sAnimationKeyPlay {
    sAnimatedFrame* frame = nullptr;
    int64_t scale = -1;      // into the 3-float keys
    int64_t rotation = -1;   // into the 4-float keys
    int64_t position = -1;   // into the 3-float keys
};

// One bone's share of a vertex.
struct sBoneTransform {
    float weight = 0.f;
    uint32_t bone = 0;   // skin matrix of this animator
};
struct sVertexTransform {
    std::vector<sBoneTransform> bones;
};

// One animation set of the model in play.
class cSkeletalAnimationSet {
public:
    enum enState { STATE_FADE_IN = 0, STATE_PLAYING = 1, STATE_FADE_OUT = 2, STATE_STOPPED = 3 };

    cSkeletalAnimationSet(cSkeletalAnimator* animator, const sAnimationSet& set, const std::string& name);
    virtual ~cSkeletalAnimationSet();

    void run(int track, float weight, float fade, float fade_out, bool loop);
    // Starts fading out unless fading out or stopped.
    void stop();
    // Advances times, weights and the fade state.
    void updateState(float dt);
    // Samples the keys at the local time into the frames' accumulators.
    void updateAnimation();
    void set_animation_weight(float weight, float rotation_weight);

    const std::string& name() const { return m_name; }
    const sAnimationSet& animation_set() const { return m_set; }
    int state() const { return m_state; }
    int track() const { return m_track; }
    float weight() const { return m_weight; }
    float target_weight() const { return m_targetWeight; }
    float cycle_length() const { return m_cycleLength; }
    float local_time() const { return m_localTime; }
    size_t key_play_count() const { return m_keys.size(); }

private:
    float Key(int i) const;

    cSkeletalAnimator* m_animator;
    sAnimationSet m_set;
    std::string m_name;
    std::vector<sAnimationKeyPlay> m_keys;
    int m_state = STATE_STOPPED;
    int m_track = 0;
    int m_j = 0;       // first and last key of the set (relative to the model's first key time)
    int m_k = 0;
    int m_i0 = 0;      // current key pair
    int m_i1 = 0;
    bool m_loop = false;
    float m_targetWeight = 1.f;
    float m_weight = 1.f;
    float m_blendRotationWeight = 0.f;
    float m_blendWeight = 0.f;
    float m_fade = 0.f;
    float m_fadeOut = 0.f;
    float m_localTime = 0.f;
    float m_stateTime = 0.f;
    float m_cycleLength = 1.f;
};

class cSkeletalAnimator : public cAnimator {
public:
    // With no other: builds the skeleton (create()); else a copy of the
    // other for this instance.
    cSkeletalAnimator(cModelControllerBase* instance, const cSkeletalAnimator* other = nullptr);
    ~cSkeletalAnimator() override;

    bool is_clone_vb() const override { return true; }
    bool is_looped() const override { return true; }
    bool is_track_playing(int track) const override;
    float is_track_length(int track) const override;
    // The skin matrix of the first bone of that name; identity when none.
    const cMatrix4x4& matrix(const std::string& name) const override;
    void set_time(float /*time*/) override {}
    void update(float dt) override;
    void play(int track, const sPlayInfo& info) override;
    void pause(int /*track*/) override {}
    void resume(int /*track*/) override {}
    void stop(int track) override;
    // Skins the positions into the instance's private copy (once a pose has
    // been computed); the effect plays no part.
    void get_effect_data(cShaderEffect* effect) override;
    cAnimator* clone(cModelControllerBase* instance) const override;

    // Depth-first search for a frame id (the root list when none is given).
    sAnimatedFrame* find_frame(uint32_t id, std::vector<sAnimatedFrame>* frames = nullptr);

    // --- Inspection ------------------------------------------------------------
    const std::vector<sAnimatedFrame>& frames() const { return m_frames; }
    const std::vector<cMatrix4x4>& skin_matrices() const { return m_skin; }
    const std::vector<sVertexTransform>& influences() const { return m_influences; }
    const std::vector<cSkeletalAnimationSet*>& active_sets() const { return m_active; }
    cSkeletalAnimationSet* animation_set(const std::string& name) const;
    bool is_ready() const { return m_ready; }

private:
    friend class cSkeletalAnimationSet;

    void create();
    void BuildFrames(const sDataOffset& range, std::vector<sAnimatedFrame>& out, uint32_t depth);
    void PointBones();
    void PointBones(std::vector<sAnimatedFrame>& frames);
    void CreateSets();
    static void UpdateFrames(sAnimatedFrame& frame, const cMatrix4x4& parent, bool force);
    static void ClearFrames(std::vector<sAnimatedFrame>& frames);

    sSkeleton m_skeleton;
    std::vector<sBone> m_bones;                  // copies of the skeleton's bone records
    std::vector<std::string> m_boneNames;
    std::vector<sAnimatedFrame> m_frames;        // roots
    std::vector<cMatrix4x4> m_skin;              // per bone
    std::vector<const cMatrix4x4*> m_boneMatrix; // per bone: its frame's combined matrix
    std::vector<const uint32_t*> m_boneChanged;  // per bone: its frame's changed flag
    std::vector<sVertexTransform> m_influences;  // per vertex of the model
    std::vector<float> m_keyTimes;               // the model's key times (a copy)
    std::map<std::string, std::unique_ptr<cSkeletalAnimationSet>> m_sets;
    std::vector<cSkeletalAnimationSet*> m_active;
    bool m_ready = false;
};

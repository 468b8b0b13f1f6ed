#pragma once
// Animators of model instances.
//
// A model instance (model_controller.h) whose model is animated owns one
// animator, made by the instance's Load for the model's animation kind:
// cMorphingAnimator (per-vertex key frames of positions, normals and
// texture coordinates blended into the instance's private vertex copy),
// cTextureAnimator (the texture offset stepped through a grid of frames on
// one texture) and cSkeletalAnimator (skeletal_animator.h).
//
// The owner drives it: play / stop / resume / set_time / set_loop /
// set_animation_speed, and update(dt) once a frame; the instance calls
// get_effect_data from render just before it draws, which is where vertices
// are written.  The state of the animation in play (name, playing,
// direction, time, length) is read by the owner; the direction may also be
// set.
//
// Animators read the model's tables only while their instance is not stale
// (its resource still holds the scene the animator was made for); a stale
// animator does nothing.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gscene_data.h"
#include "math_lib.h"

class cGScene;
class cModelControllerBase;
class cShaderEffect;

// A play request.  The morphing and texture animators use only the name;
// the skeletal animator uses every field.
struct sPlayInfo {
    float weight = 1.f;
    std::string name;
    float fade_time = 0.3f;
    float fade_out_time = 0.3f;
    bool loop = false;

    sPlayInfo() = default;
    explicit sPlayInfo(const std::string& n, float w = 1.f, float fade = 0.3f, float fadeOut = 0.3f, bool l = false)
        : weight(w), name(n), fade_time(fade), fade_out_time(fadeOut), loop(l)
    {
    }
};

class cAnimator {
public:
    explicit cAnimator(cModelControllerBase* instance);
    virtual ~cAnimator();
    cAnimator(const cAnimator&) = delete;
    cAnimator& operator=(const cAnimator&) = delete;

    // Whether the animator writes a private vertex copy.
    virtual bool is_clone_vb() const { return false; }
    virtual bool is_texture_animated() const { return false; }
    virtual bool is_looped() const = 0;
    virtual bool is_track_playing(int /*track*/) const { return false; }
    virtual float is_track_length(int /*track*/) const { return 0.f; }
    // A named matrix of the animation (bones); the identity by default.
    virtual const cMatrix4x4& matrix(const std::string& name) const;

    virtual void set_time(float time) = 0;
    virtual void update(float dt) = 0;
    virtual void play(int track, const sPlayInfo& info) = 0;
    virtual void set_loop(bool /*loop*/) {}
    // Records a loop override for that animation name.
    virtual void set_loop(const std::string& name, bool loop);
    virtual void pause(int track) = 0;
    virtual void resume(int track) = 0;
    virtual void stop(int track) = 0;
    // Records a length override (seconds of one pass) for that name.
    virtual void set_animation_speed(const std::string& name, float length);
    // Writes what the animation shows into the instance; the effect is the
    // instance's shader (unused by these animators).
    virtual void get_effect_data(cShaderEffect* effect) = 0;
    // A new animator of the same kind for another instance.
    virtual cAnimator* clone(cModelControllerBase* instance) const = 0;

    // Finds the model's first animation set of that name and makes it the
    // current set; false, changing nothing, when there is none.
    bool find_animation(const std::string& name);

    // --- State read (and the direction set) by the owner ---------------------
    const std::string& name() const { return m_name; }
    bool is_playing() const { return m_playing; }
    bool is_forward() const { return m_forward; }
    void set_forward(bool forward) { m_forward = forward; }
    float time() const { return m_time; }
    float length() const { return m_length; }
    const sAnimationSet& current_set() const { return m_set; }
    cModelControllerBase* instance() const { return m_instance; }

protected:
    // The model and its scene while the instance is current (not stale and
    // still showing the scene this animator was made for); null otherwise.
    const cModel* Model() const;
    const cGScene* Scene() const;
    // The length override of a name, or `fallback`.
    float LengthFor(const std::string& name, float fallback) const;
    // The loop override of a name, or `fallback`.
    bool LoopFor(const std::string& name, bool fallback) const;

    cModelControllerBase* m_instance;      // not owned
    uint64_t m_sceneSerial = 0;            // the scene this animator was made for
    std::map<std::string, float> m_lengths;
    std::map<std::string, bool> m_loops;
    sAnimationSet m_set;
    std::string m_name;
    bool m_playing = false;
    bool m_forward = true;
    float m_time = 0.f;
    float m_length = 0.f;
};

// Blends per-vertex key frames into the instance's private vertex copy.
class cMorphingAnimator : public cAnimator {
public:
    enum enChannelType {
        CHANNEL_FLOAT3 = 0,   // positions, normals
        CHANNEL_COLOR = 1,    // colours: not blended
        CHANNEL_FLOAT2 = 2,   // texture coordinates
    };

    explicit cMorphingAnimator(cModelControllerBase* instance);

    bool is_clone_vb() const override { return true; }
    bool is_looped() const override;
    void set_time(float time) override;
    void update(float dt) override;
    void play(int track, const sPlayInfo& info) override;
    void set_loop(bool loop) override;
    void set_loop(const std::string& name, bool loop) override;
    void pause(int track) override;
    void resume(int track) override;
    void stop(int track) override;
    void get_effect_data(cShaderEffect* effect) override;
    cAnimator* clone(cModelControllerBase* instance) const override;

    // The blend of the last update: key indices (relative to the model's
    // first key time) and the factor from key i0 to key i1.
    int key0() const { return m_i0; }
    int key1() const { return m_i1; }
    float blend() const { return m_t; }
    bool has_window() const { return m_first >= 0; }
    const std::vector<std::pair<enChannelType, int>>& channels() const { return m_channels; }

private:
    float KeyTime(int k) const { return m_keyTimes[static_cast<size_t>(k)]; }
    // Key time of the current animation time (step 3 of update).
    float CurrentKeyTime() const;
    void MoveCursor(float k);
    void ComputeBlend(float k);

    // (type, byte offset in a vertex; -1 when the layout lacks the element).
    std::vector<std::pair<enChannelType, int>> m_channels;
    std::vector<float> m_keyTimes;   // the model's key times (a copy)
    int m_first = -1;                // key window; -1: none
    int m_last = -1;
    int m_lower = 0;                 // key cursor
    int m_upper = 0;
    int m_i0 = 0;
    int m_i1 = 0;
    float m_t = 0.f;
    bool m_dirty = false;
};

// Steps the instance's texture offset through the cells of a frame grid.
class cTextureAnimator : public cAnimator {
public:
    explicit cTextureAnimator(cModelControllerBase* instance);

    bool is_texture_animated() const override { return true; }
    bool is_looped() const override;
    void set_time(float time) override;
    void update(float dt) override;
    void play(int track, const sPlayInfo& info) override;
    void set_loop(bool loop) override;
    void set_loop(const std::string& name, bool loop) override;
    void pause(int track) override;
    void resume(int track) override;
    void stop(int track) override;
    void get_effect_data(cShaderEffect* /*effect*/) override {}
    cAnimator* clone(cModelControllerBase* instance) const override;

    int frame() const { return m_frame; }

private:
    // Frame of the current time: start + f x (end - start), rounded, kept
    // within the grid.
    int FrameAt(float fraction) const;
    // Shows a frame through the instance's texture offset.
    void ShowFrame(int frame);

    int m_frame = 0;
    bool m_gridLogged = false;
};

#pragma once
// TextureAnimationRender: the render component that plays the flip-book
// animations of a texture animation resource ("texanim"): it shows one frame
// at a time and steps through the frames of the selected animation by their
// durations, forward or backward, once or looped.  The object is picked by
// the current frame's box.  It is the render of "texture_animation" objects.
//
//     TextureAnimationRender render;        // a member of the object
//     render.set_object(object);            // also the object's picking
//     render.SetModel("coin_spin");         // the resource
//     render.play("spin");
//     render.Update(dt);                    // by the object's update
//
// At most one frame is stepped per update; a longer step is caught up over
// the following updates through the carried overshoot.  The render keeps
// its own copy of the resource's animations, so set_loop and set_length
// change only this render.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision.h"
#include "graphics_material.h"
#include "object_render.h"
#include "resource_manager.h"
#include "texture_animation_resource.h"
#include "texture_resource.h"

class TextureAnimationRender : public cObjectRender, public cCollisionInterface {
public:
    typedef cTextureAnimationResource::AnimationInfo AnimationInfo;
    typedef cTextureAnimationResource::FrameInfo FrameInfo;

    TextureAnimationRender();
    ~TextureAnimationRender() override;

    // The resource of that name with its textures and a copy of its
    // animations; no animation selected, frame 0 shown, stopped.
    void SetModel(const std::string& name) override;
    // Also makes this render the object's collision source.
    void set_object(cGameObject* object) override;

    // --- Animation interface -----------------------------------------------------
    // Selects the animation (exact name, with frames) and plays it forward
    // from its first frame.
    void play(const std::string& name) override;
    void stop() override { m_playing = false; }
    void resume() override;
    void set_loop(const std::string& name, bool loop) override;
    // Scales the durations of the named animation (of this render) to the
    // length.
    void set_length(const std::string& name, float length) override;
    // Shows the frame at that time at once (the playing flag stays).
    void set_time(float time) override;
    void set_progress(float progress) override;
    // The part already shown becomes the part still to show.
    void set_forward(bool forward) override;
    float length() const override;
    float time() const override;
    bool is_animation_playing() const override { return m_playing; }
    bool is_animation_playing(const std::string& name) const override;
    bool is_selected_animation(const std::string& name) const override;
    const std::string& animation_name() const override;
    bool is_looped() const override;
    bool is_forward() const override { return m_forward; }
    void set_texture_offset(float, float) override { }

    void Update(float dt) override;
    // The current frame's box becomes the object's local box.
    void UpdateBoundingBox() override;
    void Render() override;

    // --- Picking -------------------------------------------------------------------
    const cBoundingBox& bbox() const override;
    bool IsRayIntersect(const cRay& ray) const override;
    // The vector from the ray's origin to where it meets the object's box.
    bool GetIntersection(const cRay& ray, cVector3d& point) const override;

    // --- Read by tests ---------------------------------------------------------------
    uint32_t GetFrameId() const { return m_frameId; }
    int GetFrameIndex() const { return m_frameIndex; }
    float GetTimeLeft() const { return m_timeLeft; }
    const std::map<std::string, AnimationInfo>& GetAnimations() const { return m_animations; }
    const res_ptr<cTextureAnimationResource>& resource() const { return m_resource; }
    const std::vector<res_ptr<cTextureResource>>& textures() const { return m_textures; }

private:
    const AnimationInfo::FrameTiming* CurrentTiming() const;
    // Shows the timing at the frame index: its frame id and box.
    void ShowFrame();

    res_ptr<cTextureAnimationResource> m_resource;
    uint32_t m_frameId = 0;
    int m_frameIndex = 0;
    bool m_playing = false;
    bool m_forward = true;
    float m_time = 0.f;
    float m_timeLeft = 0.f;
    std::vector<res_ptr<cTextureResource>> m_textures;
    std::map<std::string, AnimationInfo> m_animations;
    std::map<std::string, AnimationInfo>::iterator m_current;
    bool m_hasCurrent = false;
    std::shared_ptr<GraphicsMaterial> m_material;
};

#pragma once
// The post-effect object types (registered only when the device runs
// shaders):
//
//   "posteffect"  cGamePostEffect: runs the chain named by its "effect"
//                 property over every entry of its render list drawn before
//                 its own entry, and blends the result back by its alpha.
//   "motionblur"  cGameMotionBlur: measures its own velocity (every 0.03 s,
//                 smoothed, from its first motion on) and, while it moves,
//                 blurs what is drawn before it along the way it went.
//
//     <posteffect name="glow" effect="pe_downfilter4, pe_hblur, pe_vblur" sort="10"/>
//
// Both collect their subtree with the scene's default camera.  The motion
// blur hands the "pe_motionblur" shader the trail to smear along as
// "g_velocity": the screen displacement, in the picture's texture
// coordinates (u to the right, v downwards, 0..1 across the picture), from
// where the object is to where it was one sample period (0.03 s) earlier at
// its smoothed velocity, limited to a quarter of the picture.  The shader
// averages eight taps from each pixel back along that trail.
#include <string>
#include <vector>

#include "game_object.h"
#include "post_effect_render.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "shader_resource.h"

class cGamePostEffect : public cGameObject {
public:
    static const char sm_typeKey[];  // "posteffect"
    cGamePostEffect(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Captures what is drawn from here on (while its alpha shows), then
    // collects with the default camera.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;

    cPostEffectRender& GetRenderComponent() { return m_render; }

protected:
    ~cGamePostEffect() override;

private:
    cPostEffectRender m_render;
};

class cGameMotionBlur : public cGameObject {
public:
    static const char sm_typeKey[];  // "motionblur"
    // One sample of the velocity every this many seconds.
    static constexpr float kSamplePeriod = 0.03f;

    cGameMotionBlur(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Enables the blur while the velocity is not zero; samples the velocity.
    void Update(float dt) override;
    // Sends the trail to the shader; captures what is drawn from here on
    // while the blur is enabled; collects with the default camera.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;

    // The trail (the value of "g_velocity") for the current smoothed
    // velocity, seen through `camera`.
    cVector2d GetTrail(const cCamera& camera) const;

    const cVector3d& GetVelocity() const { return m_velocity; }
    const cVector3d& GetSmoothedVelocity() const { return m_smoothed; }
    bool IsTracking() const { return m_tracking; }
    cPostEffectRender& GetRenderComponent() { return m_render; }

protected:
    ~cGameMotionBlur() override;

private:
    cVector3d m_previous;
    res_ptr<cShaderResource> m_shader;
    cShaderVariable m_velocityVar;
    bool m_tracking = false;
    cVector3d m_smoothed;
    cVector3d m_velocity;
    float m_timer = 0.f;
    cPostEffectRender m_render;
};

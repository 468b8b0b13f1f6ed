/*
 * Two effect objects that are prepared with the scene's default camera instead of the one their
 * parent passes down. cGameMotionBlur also samples its own world position in Update, smooths the
 * resulting velocity, and in PreRender turns it into a trail on the screen for the shader variable
 * "g_velocity".
 */
#include "game_post_effect.h"

#include <cmath>

#include "camera.h"
#include "game_camera.h"
#include "scene_host.h"

const char cGamePostEffect::sm_typeKey[] = "posteffect";
const char cGameMotionBlur::sm_typeKey[] = "motionblur";

namespace {

// The scene's default camera (the one passed in without a scene).
const cCamera* DefaultCamera(const cCamera* fallback)
{
    iSceneHost* host = cGameObject::GetSceneHost();
    const cGameCamera* camera = host != nullptr ? host->GetCamera() : nullptr;
    return camera != nullptr ? &camera->GetCamera() : fallback;
}

// The longest trail, in the picture's texture coordinates.
constexpr float kMaxTrail = 0.25f;

}  // namespace

// ---------------------------------------------------------------------------
// cGamePostEffect
// ---------------------------------------------------------------------------

cGamePostEffect::cGamePostEffect(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
}

cGamePostEffect::~cGamePostEffect() { SetRender(nullptr); }

const char* cGamePostEffect::GetType() const { return sm_typeKey; }

void cGamePostEffect::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    // An object that is practically transparent skips the preparation but still goes through the
    // base pass.
    if (geometry().GetWorldColor().a > 0.0001f)
        m_render.Prepare();
    // A local pointer is handed on, so the caller's camera reference stays unchanged for the
    // objects after this one.
    const cCamera* current = DefaultCamera(camera);
    cGameObject::PreRender(list, current);
}

// ---------------------------------------------------------------------------
// cGameMotionBlur
// ---------------------------------------------------------------------------

cGameMotionBlur::cGameMotionBlur(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    m_shader = "pe_motionblur";
    if (cShaderEffect* effect = m_shader ? m_shader->GetEffect() : nullptr)
        m_velocityVar = effect->GetVariable("g_velocity");
    SetRender(&m_render);
    m_render.set_object(this);
    m_render.SetShader("pe_motionblur");
}

cGameMotionBlur::~cGameMotionBlur() { SetRender(nullptr); }

const char* cGameMotionBlur::GetType() const { return sm_typeKey; }

void cGameMotionBlur::Update(float dt)
{
    // Uses the velocity of the last sample, since the new one is taken further down. An exact zero
    // turns the effect off.
    m_render.SetEnabled(m_velocity.x != 0.f || m_velocity.y != 0.f || m_velocity.z != 0.f);
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    m_timer -= dt;
    if (m_timer >= 0.f)
        return;
    const cVector3d p = geometry().GetWorldMatrix().GetTranslation();
    if (m_tracking) {
        // m_timer is below zero here, so its size is the overshoot past the period. With a period
        // of 0.1 and a timer of -0.02 the elapsed time is 0.12.
        const float elapsed = kSamplePeriod + std::fabs(m_timer);
        // Points from the new position back to the old one, so GetTrail can add it to find where
        // the object was.
        m_velocity = (m_previous - p) * (1.f / elapsed);
        // Each sample moves the value halfway: a steady 80 after rest gives 40, 60, 70.
        m_smoothed = (m_velocity + m_smoothed) * 0.5f;
    } else {
        m_velocity = cVector3d();
    }
    // Tracking starts at the sample that finds the motion playing, so the first velocity comes one
    // sample later, when m_previous holds a position from the tracked stretch.
    if (iMotionController* controller = motion().GetController())
        if (controller->IsPlaying())
            m_tracking = true;
    m_timer = kSamplePeriod;
    m_previous = p;
}

cVector2d cGameMotionBlur::GetTrail(const cCamera& camera) const
{
    const cMatrix4x4 m = camera.GetViewProjection();
    const cVector3d now = geometry().GetWorldMatrix().GetTranslation();
    const cVector3d before = now + m_smoothed * kSamplePeriod;
    const cVector4d a = cVector4d(now, 1.f) * m;
    const cVector4d b = cVector4d(before, 1.f) * m;
    // Both points are divided by w below, so a zero gives no trail.
    if (a.w == 0.f || b.w == 0.f)
        return cVector2d();
    // Clip space to texture coordinates: half the span, v downwards.
    cVector2d trail((b.x / b.w - a.x / a.w) * 0.5f, -(b.y / b.w - a.y / a.w) * 0.5f);
    if (!std::isfinite(trail.x) || !std::isfinite(trail.y))
        return cVector2d();
    const float length = std::sqrt(trail.x * trail.x + trail.y * trail.y);
    // Shortens the trail without turning it: (0.3, 0.4) has length 0.5 and becomes (0.15, 0.2).
    if (length > kMaxTrail)
        trail = cVector2d(trail.x * (kMaxTrail / length), trail.y * (kMaxTrail / length));
    return trail;
}

void cGameMotionBlur::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    const cCamera* current = DefaultCamera(camera);
    if (current != nullptr)
        m_velocityVar.SetValue(GetTrail(*current));
    if (geometry().GetWorldColor().a > 0.0001f)
        m_render.Prepare();
    cGameObject::PreRender(list, current);
}

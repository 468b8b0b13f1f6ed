/*
 * Draws a model through a material of its own, which switches between a default shader and a blur
 * shader. PostLoad builds that material from the model's first one, and Render picks the shader
 * from m_velocity and m_blurScale, puts the material in the first slot and lets the base class
 * draw. The m_blurring flag carries state from one Render to the next.
 */
#include "chip_model.h"

#include <algorithm>

#include "graphics.h"
#include "graphics_material.h"
#include "scene_graphics_bridge.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "texture_resource.h"

namespace {

// The blur step along one axis: 0.000001 per unit per second, at most
// 0.0005 either way.
float StepOf(float speed)
{
    // A speed of 300 gives 0.0003; from 500 upwards the result stays at 0.0005.
    return std::min(std::max(speed * 0.000001f, -0.0005f), 0.0005f);
}

constexpr float kStill = 0.0001f;

}  // namespace

cChipModel::cChipModel(const std::string& name, cGameObject* parent)
    : cGameGeometry(name, parent), m_blurShader("m3_chip_blur"), m_defaultShader("default")
{
}

cChipModel::~cChipModel()
{
    // The model's slot must not keep drawing with a material that goes.
    std::vector<cMaterialController>& materials = m_render.controller().materials();
    if (!materials.empty() && m_material)
        materials.front().set_material(nullptr);
}

cVector2d cChipModel::BlurStep(const cVector3d& velocity, float scale)
{
    // The y axis is negated before the clamp: velocity (200, 1000) at scale 1 gives (0.0002,
    // -0.0005).
    return cVector2d(StepOf(velocity.x * scale), StepOf(-velocity.y * scale));
}

void cChipModel::ClearVelocity()
{
    m_velocity = cVector3d();
    m_tracking = false;
}

void cChipModel::PostLoad()
{
    cGameGeometry::PostLoad();
    m_material.reset();
    std::vector<cMaterialController>& materials = m_render.controller().materials();
    if (materials.empty())
        return;
    // The shared pointer keeps the original material alive, so own and sampler stay valid below
    // and Render can still read its textures after the slot has been given m_material.
    m_own = materials.front().shared_material();
    const GraphicsMaterial* own = m_own.get();
    const MaterialSampler* sampler = own != nullptr && !own->m_samplers.empty() ? &own->m_samplers.front() : nullptr;
    m_material = std::make_shared<GraphicsMaterial>(sampler != nullptr ? sampler->m_textureRes.get() : nullptr);
    if (sampler != nullptr && sampler->m_textureRes.empty())
        m_material->m_samplers.front().m_texture = sampler->m_texture;
    if (sampler != nullptr && sampler->m_samplerState != nullptr)
        m_material->m_samplers.front().m_samplerState = sampler->m_samplerState;  // the model's addressing
    m_material->EnableFilter(SAMPLE_FILTER_LINEAR);
    m_material->m_shader = m_defaultShader;
}

void cChipModel::Update(float dt)
{
    cGameGeometry::Update(dt);
    // Written as a negation so that a NaN step is refused along with zero and negative ones,
    // before the division by dt.
    if (!(dt > 0.f))
        return;
    const cVector3d now = geometry().GetCurrentWorld().GetTranslation();
    if (m_tracking)
        m_velocity = cVector3d((now.x - m_previous.x) / dt, (now.y - m_previous.y) / dt, 0.f);
    m_previous = now;
}

void cChipModel::Render()
{
    cGraphics* g = scene_graphics::Device();
    std::vector<cMaterialController>& materials = m_render.controller().materials();
    // With shaders off the choice of shader is skipped, but the material still goes into the slot
    // below.
    if (m_material && g != nullptr && g->IsShadersOn()) {
        bool blur = false;
        cVector2d step;
        cShaderEffect* effect = m_blurShader ? m_blurShader->GetEffect() : nullptr;
        if (effect != nullptr && m_blurring) {
            const cVector3d v = m_velocity * m_blurScale;
            // The scaled velocity is tested, so a blur scale of 0 selects the default shader even
            // while the model moves.
            if (v.Length() > kStill) {
                blur = true;
                step = BlurStep(m_velocity, m_blurScale);
            }
        }
        if (blur) {
            m_material->m_shader = m_blurShader;
            effect->GetVariable("g_TexCoordInc").SetValue(step);
        } else {
            m_material->m_shader = m_defaultShader;
        }
    }
    if (m_material && !materials.empty()) {
        // Textures that the first draw loads (Cach) reach the model's own
        // material only: take them over.
        MaterialSampler& mine = m_material->m_samplers.front();
        if (mine.m_textureRes.empty() && mine.m_texture == nullptr && m_own && !m_own->m_samplers.empty()) {
            mine.m_textureRes = m_own->m_samplers.front().m_textureRes;
            mine.m_texture = m_own->m_samplers.front().m_texture;
        }
        materials.front().set_material(m_material);
    }
    cGameGeometry::Render();
    // Stored after the draw, so blur needs two renders in a row above the threshold: the earlier
    // one sets this flag, the later one tests its own velocity. This test uses the unscaled
    // velocity.
    m_blurring = m_velocity.Length() > kStill;
}

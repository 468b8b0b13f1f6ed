/*
 * Captures what is drawn between Prepare and Render in an off-screen picture, sends it through a
 * chain of shader passes and draws the outcome back. SetShader builds the chain from a
 * comma-separated list, and the manager turns a name into a pass. Prepare pushes a render target
 * and counts it in m_captured; Render pops it again, so a Render without a successful capture does
 * nothing.
 */
#include "post_effect_render.h"

#include <GLES2/gl2.h>

#include "camera.h"
#include "game_object.h"
#include "graphics.h"
#include "log.h"
#include "scene_graphics_bridge.h"
#include "shader_alg.h"
#include "texture.h"

namespace {

// The name without the characters below 33 at either end.
std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t end = text.size();
    // The cast matters where char is signed: a byte above 127 would be negative there and be cut
    // off like a blank.
    while (first < end && static_cast<unsigned char>(text[first]) < 33)
        ++first;
    while (end > first && static_cast<unsigned char>(text[end - 1]) < 33)
        --end;
    return text.substr(first, end - first);
}

}  // namespace

// ---------------------------------------------------------------------------
// cPostEffectAlgManager
// ---------------------------------------------------------------------------

cPostEffectAlgManager::cPostEffectAlgManager()
{
    m_creators["pe_downfilter4"] = &createDown4;
    m_creators["pe_hblur"] = &createHBlur;
    m_creators["pe_vblur"] = &createVBlur;
    m_creators["pe_motionblur"] = &createMotionBlur;
}

cPostEffectAlgManager::~cPostEffectAlgManager() = default;

// Makes a new object on every call, which the caller has to own; a name that is not in the table
// gives null.
cShaderAlg* cPostEffectAlgManager::Create(const std::string& name) const
{
    const auto it = m_creators.find(name);
    return it != m_creators.end() ? it->second() : nullptr;
}

cShaderAlg* cPostEffectAlgManager::createDown4() { return new cDownSample4ShaderAlg("downsample4"); }
cShaderAlg* cPostEffectAlgManager::createHBlur() { return new cGaussBlurShaderAlg("gaussblur", true); }
cShaderAlg* cPostEffectAlgManager::createVBlur() { return new cGaussBlurShaderAlg("gaussblur", false); }
cShaderAlg* cPostEffectAlgManager::createMotionBlur() { return new cPosteffectAlg("pe_motionblur"); }

// ---------------------------------------------------------------------------
// cPostEffectRender
// ---------------------------------------------------------------------------

cPostEffectRender::cPostEffectRender() : m_blender(new cTextureBlenderShaderAlg("textureblender")) { }

cPostEffectRender::~cPostEffectRender() = default;

void cPostEffectRender::set_object(cGameObject* object)
{
    cObjectRender::set_object(object);
    if (object != nullptr)
        object->properties().RegisterFunctions<cPostEffectRender, std::string>("effect", this, nullptr,
                                                                              &cPostEffectRender::SetShader);
}

void cPostEffectRender::SetShader(const std::string& names)
{
    // Both lists are rebuilt together, because Render pairs m_passes[k] with m_outputs[k].
    m_passes.clear();
    m_outputs.clear();
    std::size_t start = 0;
    // For "pe_hblur,pe_vblur" the comma is at 8 and start becomes 9; the second name ends at the
    // text's size, 17, so start becomes 18 and the loop stops.
    while (start <= names.size()) {
        std::size_t comma = names.find(',', start);
        if (comma == std::string::npos)
            comma = names.size();
        const std::string name = Trimmed(names.substr(start, comma - start));
        if (name.empty())
            break;  // the first empty name ends the list
        // An unknown name is skipped in both lists, and the names after it still count.
        if (cShaderAlg* pass = Singletone<cPostEffectAlgManager>::instance()->Create(name)) {
            m_passes.emplace_back(pass);
            m_outputs.emplace_back(pass->createCompatibleTexture());
        }
        start = comma + 1;
    }
}

bool cPostEffectRender::Prepare()
{
    cGraphics* g = scene_graphics::Device();
    // Without a pass there is nothing to run the picture through, so nothing
    // is captured.
    if (!m_enabled || m_passes.empty() || g == nullptr)
        return m_enabled;
    // A push that did not deepen the stack must not be counted, or Render would pop a target that
    // belongs to someone else.
    const std::size_t depth = g->GetRenderTargetStack().size();
    g->PushRT(nullptr);
    if (g->GetRenderTargetStack().size() != depth + 1)
        return m_enabled;
    ++m_captured;
    m_target = g->GetRenderTarget();
    // A pooled target holds an older picture.
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0, 1.f, 0);
    // The new target resets the device's transforms.
    if (cCamera* camera = g->GetCurrentCamera())
        camera->ApplyCamera();
    return m_enabled;
}

void cPostEffectRender::Render()
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || m_captured == 0)
        return;
    // The pop follows even if the component was disabled or its passes were cleared since Prepare;
    // otherwise the pushed target would stay on the stack.
    --m_captured;
    if (g->GetRenderTarget() != m_target)
        LOG_ERROR("post effect: the picture it captured is not the current render target");
    cTexture* picture = g->PopRT();
    if (picture == nullptr)
        return;

    cTexture* result = picture;
    const bool run = m_enabled && !m_passes.empty();
    if (run) {
        // Each pass reads the output of the one before it; the first reads the captured picture.
        for (std::size_t k = 0; k < m_passes.size(); ++k) {
            m_passes[k]->Execute(result, m_outputs[k].get());
            result = m_outputs[k].get();
        }
    }
    const float a = m_object != nullptr ? m_object->geometry().GetWorldColor().a : 1.f;
    // The factors add up to 1: a world alpha of 0.25 gives 0.25 and 0.75. Without a run both
    // textures are the captured picture, and the factors are 0 and 1.
    m_blender->m_blendFactor1 = run ? a : 0.f;
    m_blender->m_blendFactor2 = run ? 1.f - a : 1.f;
    m_blender->m_secondTexture = picture;
    m_blender->Execute(result, nullptr);
    // The blender outlives this call, so it must not keep a pointer to the popped picture.
    m_blender->m_secondTexture = nullptr;
    g->SetTexture(1, nullptr);
    // The passes set their own viewports and matrices.
    if (cCamera* camera = g->GetCurrentCamera())
        camera->ApplyCamera();
}

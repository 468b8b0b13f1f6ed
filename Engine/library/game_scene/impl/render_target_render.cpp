/*
 * Lets a scene object collect drawing in an off-screen texture and then shows that texture, on the
 * first material of a model if there is one and on a full-screen quad otherwise. RenderBegin
 * redirects the drawing, RenderEnd ends it and hands the texture to RenderSelf, which blends it as
 * premultiplied colour. The two calls must come in pairs and agree on whether a texture is passed.
 * cPictureTint works beside this: it moves the owner's colour to the component in Take and gives
 * it back in Restore.
 */
#include "render_target_render.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "camera.h"
#include "full_screen_quad.h"
#include "game_object.h"
#include "graphics.h"
#include "graphics_material.h"
#include "shader_resource.h"
#include "texture_resource.h"
#include "model_render.h"
#include "scene_graphics_bridge.h"
#include "scene_host.h"
#include "texture.h"

namespace {

void ApplyCurrentCamera(cGraphics* g)
{
    if (cCamera* camera = g->GetCurrentCamera())
        camera->ApplyCamera();
}

// Premultiplied alpha: colour = source + destination x (1 - source alpha);
// alpha keeps the device's defaults (one, one minus source alpha).
BlendState* PremultipliedBlend(cGraphics* g)
{
    using namespace render_state_values;
    BlendStateDesc d;
    d.enabled = true;
    d.colorOp = kFuncAdd;
    d.colorSrc = kOne;
    d.colorDst = kOneMinusSrcAlpha;
    return g->CreateBlendState(d);
}

}  // namespace

cRenderTargetRender::cRenderTargetRender() : m_material(new GraphicsMaterial())
{
    using namespace texture_stage_values;
    m_material->m_samplers.emplace_back();
    m_material->m_samplers.back().SetSamplerState(TADDRESS_CLAMP, TADDRESS_CLAMP);
    m_material->m_samplers.back().SetSamplerState(SAMPLE_FILTER_LINEAR);
    // Colour and alpha are both texture times constant; RenderSelf supplies the constant as its
    // tint.
    m_material->m_stages.emplace_back(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant);
    m_material->m_shader = "default";
    // Without a device the blend state stays null, which RenderSelf takes as the sign to create it
    // later.
    if (cGraphics* g = scene_graphics::Device())
        m_material->m_blendState = PremultipliedBlend(g);
}

cRenderTargetRender::~cRenderTargetRender() = default;

// --- Animations and the model ------------------------------------------------------------

float cRenderTargetRender::length() const { return model_animation::Length(m_model); }
float cRenderTargetRender::time() const { return model_animation::Time(m_model); }
void cRenderTargetRender::play(const std::string& name) { model_animation::Play(m_model, name); }

void cRenderTargetRender::set_loop(const std::string& name, bool loop)
{
    model_animation::SetLoop(m_model, name, loop);
}

void cRenderTargetRender::set_time(float time) { model_animation::SetTime(m_model, time); }
void cRenderTargetRender::stop() { model_animation::Stop(m_model); }

bool cRenderTargetRender::is_animation_playing(const std::string& name) const
{
    return model_animation::IsPlaying(m_model) && model_animation::Name(m_model) == name;
}

bool cRenderTargetRender::is_animation_playing() const { return model_animation::IsPlaying(m_model); }
bool cRenderTargetRender::is_looped() const { return model_animation::IsLooped(m_model); }

void cRenderTargetRender::set_length(const std::string& name, float length)
{
    model_animation::SetLength(m_model, name, length);
}

void cRenderTargetRender::set_texture_offset(float u, float v) { m_model.set_texture_offset(u, v); }

// Null while there is no model, so callers have to test the result.
const cModelControllerBase* cRenderTargetRender::model() const { return HasModel() ? &m_model : nullptr; }
cModelControllerBase* cRenderTargetRender::model() { return HasModel() ? &m_model : nullptr; }

void cRenderTargetRender::set_object(cGameObject* object)
{
    cObjectRender::set_object(object);
    if (object != nullptr)
        object->properties().RegisterFunctions<cRenderTargetRender, std::string>("filter", this, nullptr,
                                                                                &cRenderTargetRender::SetFilter);
}

void cRenderTargetRender::Update(float dt)
{
    if (HasModel())
        model_animation::Update(m_model, dt);
}

void cRenderTargetRender::UpdateBoundingBox()
{
    // Without a record or an object the earlier box stays in force.
    const cModel* record = m_model.model();
    if (record == nullptr || m_object == nullptr)
        return;
    m_object->geometry().SetLocalBBox(record->bbox);
    m_object->geometry().MarkBBoxChanged();
}

void cRenderTargetRender::SetModel(const std::string& name)
{
    // Only the first material is prepared, because RenderSelf puts the picture into that one.
    if (m_model.Load(name, true) && !m_model.materials().empty()) {
        if (GraphicsMaterial* material = m_model.materials().front().material())
            material->m_shader = "default";
    }
    UpdateBoundingBox();
}

void cRenderTargetRender::SetFilter(const std::string& text)
{
    // The filter is written straight into the model's first material and the text is not kept, so
    // the model has to be loaded before the property is set.
    if (!HasModel() || m_model.materials().empty())
        return;
    GraphicsMaterial* material = m_model.materials().front().material();
    if (material == nullptr)
        return;
    // Nearest is set first and so remains for any text not matched below, such as "false".
    material->EnableFilter(SAMPLE_FILTER_NEAREST);
    if (text == "true" || text == "linear")
        material->EnableFilter(SAMPLE_FILTER_LINEAR);
    else if (text == "anisotropic")
        material->EnableFilter(SAMPLE_FILTER_ANISOTROPIC);
}

// --- Drawing -------------------------------------------------------------------------------

int cRenderTargetRender::TargetDepth()
{
    const cGraphics* g = scene_graphics::Device();
    return g != nullptr ? static_cast<int>(g->GetRenderTargetStack().size()) : 0;
}

void cRenderTargetRender::PushTargets(int count, unsigned long clear)
{
    cGraphics* g = scene_graphics::Device();
    for (int i = 0; g != nullptr && i < count; ++i) {
        g->PushRT(nullptr);
        // Only colour is cleared here, unlike in RenderBegin, which clears depth and stencil too.
        g->Clear(GL_COLOR_BUFFER_BIT, static_cast<uint32_t>(clear), 1.f, 0);
    }
}

void cRenderTargetRender::PopTargets(int count)
{
    cGraphics* g = scene_graphics::Device();
    // Stops at an empty stack, and a negative count pops nothing. The popped pictures are not
    // drawn.
    for (int i = 0; g != nullptr && i < count && !g->GetRenderTargetStack().empty(); ++i)
        g->PopRT();
}

void cRenderTargetRender::RenderBegin(unsigned long clear) { RenderBegin(clear, nullptr); }

// With a null texture a target is pushed on the device's stack and counted in m_pushed. A given
// texture is set as the target directly and is not counted, so it has to be ended by passing it to
// RenderEnd.
void cRenderTargetRender::RenderBegin(unsigned long clear, cTexture* texture)
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr)
        return;
    // The viewport in force before drawing into the target, for the picture
    // to be shown in again.
    const bool ownViewport = m_viewport.width != 0 && m_viewport.height != 0;
    if (ownViewport)
        m_savedViewport = GlesGraphicsObject::m_viewport;
    if (texture != nullptr) {
        g->SetRenderTarget(texture);
    } else {
        // Only a push that really deepened the stack is counted, so that RenderEnd does not pop a
        // target this component never pushed.
        const std::size_t depth = g->GetRenderTargetStack().size();
        g->PushRT(nullptr);
        if (g->GetRenderTargetStack().size() == depth + 1)
            ++m_pushed;
    }
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, static_cast<uint32_t>(clear), 1.f,
             0);
    // Changing the target resets the device's transforms: the camera goes
    // on again.  Applying a camera sets its viewport, so the component's own
    // viewport is made current after it.
    ApplyCurrentCamera(g);
    if (ownViewport) {
        const cTexture* target = g->GetRenderTarget();
        if (target != nullptr) {
            // Limits the viewport to the target: a width of 800 on a target 512 wide becomes 512.
            // The result is stored, and RenderSelf later shows the picture at that size. The lower
            // bound of 1 matters because a zero width or height means that the component has no
            // viewport of its own.
            m_viewport.width = std::max(1, std::min(m_viewport.width, target->GetUsedWidth()));
            m_viewport.height = std::max(1, std::min(m_viewport.height, target->GetUsedHeight()));
        }
        g->SetViewport(m_viewport);
    }
}

void cRenderTargetRender::RenderEnd()
{
    cGraphics* g = scene_graphics::Device();
    // The count keeps an unmatched call from popping someone else's target.
    if (g == nullptr || m_pushed == 0)
        return;
    --m_pushed;
    if (cTexture* texture = g->PopRT())
        RenderSelf(texture);
}

void cRenderTargetRender::RenderEnd(cTexture* texture)
{
    if (texture == nullptr) {
        RenderEnd();
        return;
    }
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr)
        return;
    // The texture has to stop being the target before it is drawn from; OpenGL ES leaves reading
    // from the texture being rendered to undefined.
    g->SetRenderTarget(nullptr);
    RenderSelf(texture);
}

void cRenderTargetRender::EndPicture(cTexture* texture, cCamera* camera)
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr)
        return;
    // RenderSelf draws with the device's current camera, so the wanted one goes on first.
    if (camera != nullptr && g->GetCurrentCamera() != camera)
        camera->ApplyCamera();
    // The quad path in RenderSelf turns the depth buffer off by itself but the model path does
    // not; doing it here covers both. The earlier setting is put back afterwards.
    const bool depth = g->IsZEnabled();
    g->EnableZBuffer(false);
    RenderEnd(texture);
    g->EnableZBuffer(depth);
}

void cRenderTargetRender::RenderSelf(cTexture* texture)
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || texture == nullptr)
        return;

    bool resized = false;
    int usedWidth = 0, usedHeight = 0;
    if (m_viewport.width != 0 && m_viewport.height != 0) {
        // RenderBegin saved this viewport; without it the picture would be drawn into the
        // component's own one.
        g->SetViewport(m_savedViewport);
        usedWidth = texture->GetUsedWidth();
        usedHeight = texture->GetUsedHeight();
        // The picture fills only the viewport's part of the texture. With a 300 x 200 viewport on
        // a 512 x 512 texture the used size is 300 x 200 during the draw and 512 x 512 again at
        // the end.
        texture->set_size(m_viewport.width, m_viewport.height);
        resized = true;
    }
    const float a = m_color.a;
    // Premultiplied colour fades by scaling all four channels alike. With a = 0.5 a texel (0.4, 0,
    // 0, 0.8) becomes (0.2, 0, 0, 0.4), and the destination colour is then multiplied by 0.6. The
    // red, green and blue of m_color are not used.
    const sColor tint(a, a, a, a);
    // A component made before the device gets its states now.
    if (m_material->m_blendState == nullptr)
        m_material->m_blendState = PremultipliedBlend(g);
    if (m_material->m_samplers[0].m_samplerState == nullptr) {
        m_material->m_samplers[0].SetSamplerState(TADDRESS_CLAMP, TADDRESS_CLAMP);
        m_material->m_samplers[0].SetSamplerState(SAMPLE_FILTER_LINEAR);
    }

    if (!HasModel()) {
        const bool depth = g->IsZEnabled();
        g->EnableZBuffer(false);
        cMatrix4x4 unit;
        // Maps the range 0 to 1 on both axes to the whole viewport.
        MatrixOrthoOffCenterLH(unit, 0.f, 1.f, 0.f, 1.f, -1.f, 1.f);
        g->SetProjectionMatrix(unit);
        g->SetWorldMatrix(cMatrix4x4::Identity);
        g->SetViewMatrix(cMatrix4x4::Identity);
        m_material->m_samplers[0].m_texture = texture;
        // The constant colour belongs to the device and is shared, so the earlier value is put
        // back after the draw.
        const sColor constant = g->m_constColor;
        g->m_constColor = tint;
        m_material->Begin();
        Singletone<cFullScreenQuad>::instance()->Draw(false);
        m_material->End();
        g->m_constColor = constant;
        m_material->m_samplers[0].m_texture = nullptr;
        g->EnableZBuffer(depth);
        // The quad's matrices replaced those of the camera, which later drawing still needs.
        ApplyCurrentCamera(g);
    } else {
        ApplyCurrentCamera(g);
        if (m_object != nullptr)
            g->SetWorldMatrix(m_object->geometry().GetWorldMatrix());
        cMaterialController& first = m_model.materials().front();
        first.replace_texture(0, texture);
        // The model has a material of its own, so it needs the premultiplied blend state as well.
        if (GraphicsMaterial* material = first.material())
            material->m_blendState = m_material->m_blendState;
        m_model.render(tint);
    }

    if (resized)
        texture->set_size(usedWidth, usedHeight);
}

// ---------------------------------------------------------------------------
// cPictureTint
// ---------------------------------------------------------------------------

void cPictureTint::Restore(cGameObject* owner)
{
    // Take measures from this depth, so Restore has to run before it, even when there is no colour
    // to give back.
    m_depth = cRenderTargetRender::TargetDepth();
    if (!m_taken)
        return;
    m_taken = false;
    cGameObjectGeometry& geometry = owner->geometry();
    // If the local colour is no longer the one Take wrote, somebody has set a new one since, and
    // that one is kept.
    if (geometry.GetLocalColor() == m_written)
        geometry.SetLocalColor(m_own);
}

int cPictureTint::Take(cGameObject* owner, cRenderTargetRender& render)
{
    iSceneHost* host = cGameObject::GetSceneHost();
    auto recompute = [host, owner]() {
        if (host != nullptr)
            host->ForceUpdateGeometry(owner);
        else
            owner->update_geometry(true, true);
    };
    // The world colour must be up to date before it is read.
    recompute();
    cGameObjectGeometry& geometry = owner->geometry();
    render.SetColor(geometry.GetWorldColor());
    const cGameObject* parent = owner->GetParent();
    m_own = geometry.GetLocalColor();
    // The owner's own colour is now with the component, so the parent's world colour, or white
    // without a parent, takes its place until Restore.
    m_written = parent != nullptr ? parent->geometry().GetWorldColor() : sColor(1.f, 1.f, 1.f, 1.f);
    geometry.SetLocalColor(m_written);
    geometry.MarkColorChanged();
    m_taken = true;
    recompute();
    // Pops the targets pushed since Restore: a depth of 1 then and 3 now pops 2. The returned
    // number can be given to PushTargets to open as many again.
    const int left = cRenderTargetRender::TargetDepth() - m_depth;
    cRenderTargetRender::PopTargets(left);
    return left;
}

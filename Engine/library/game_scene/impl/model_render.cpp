/*
 * Draws a scene object from a model and plays the model's animations. The model_animation
 * functions wrap the model's animator, which may be absent, and cModelRender forwards its
 * animation interface to them. Loading a model puts a blend state and, with shaders on, the
 * default shader on its materials and hands the model's box to the object; later property changes
 * work on those same materials. Render loads textures still missing, then draws with the object's
 * world matrix and colour, over a flat white-textured copy when the object is highlighted.
 */
#include "model_render.h"

#include "game_scene.h"

#include "animator.h"
#include "bbox_render.h"
#include "game_object.h"
#include "graphics.h"
#include "graphics_material.h"
#include "scene_graphics_bridge.h"
#include "scene_host.h"
#include "shader_resource.h"
#include "texture_resource.h"
#include "singleton.h"
#include "texture.h"
#include "word_dictionary.h"

namespace {

// The match is exact and case-sensitive: "True" or "yes" counts as false.
bool IsTrueText(const std::string& text) { return text == "1" || text == "true"; }

// The white texture highlighted models are drawn with: made once, under the
// scene lock, and gone with the other singletons (before the device).
class cHighlightTexture : public Singletone<cHighlightTexture> {
public:
    // The singleton owns the texture; get() only lends it out.
    ~cHighlightTexture() override { delete m_texture; }
    cTexture* get() const { return m_texture; }

private:
    // The constructor is private, so the base needs friendship to make the one instance.
    friend class Singletone<cHighlightTexture>;
    cHighlightTexture() : m_texture(cTexture::CreateWhite()) { }
    cTexture* m_texture;
};

cTexture* HighlightTexture()
{
    // The first instance() call creates the texture, so it runs under the host's lock. Without a
    // host there is nothing to lock and the call goes ahead unlocked.
    iSceneHost* host = cGameObject::GetSceneHost();
    if (host != nullptr)
        host->Lock();
    cTexture* white = Singletone<cHighlightTexture>::instance()->get();
    if (host != nullptr)
        host->Unlock();
    return white;
}

}  // namespace

// ---------------------------------------------------------------------------
// Animation controls
// ---------------------------------------------------------------------------

namespace model_animation {

void Play(cModelControllerBase& model, const std::string& name)
{
    // Stop and Resume pass the same leading 0, so the three have to change together.
    if (cAnimator* a = model.animator())
        a->play(0, sPlayInfo(name, 1.f, 0.3f, 0.3f, false));
}

void Stop(cModelControllerBase& model)
{
    if (cAnimator* a = model.animator())
        a->stop(0);
}

void Resume(cModelControllerBase& model)
{
    if (cAnimator* a = model.animator())
        a->resume(0);
}

void SetLoop(cModelControllerBase& model, const std::string& name, bool loop)
{
    if (cAnimator* a = model.animator())
        a->set_loop(name, loop);
}

void SetLength(cModelControllerBase& model, const std::string& name, float length)
{
    if (cAnimator* a = model.animator())
        a->set_animation_speed(name, length);
}

void SetTime(cModelControllerBase& model, float time)
{
    if (cAnimator* a = model.animator())
        a->set_time(time);
}

void SetForward(cModelControllerBase& model, bool forward)
{
    if (cAnimator* a = model.animator())
        a->set_forward(forward);
}

// A model without an animator answers as a still one: length and time 0, not looped, not playing,
// but forward.
float Length(const cModelControllerBase& model) { return model.animator() ? model.animator()->length() : 0.f; }
float Time(const cModelControllerBase& model) { return model.animator() ? model.animator()->time() : 0.f; }
bool IsLooped(const cModelControllerBase& model) { return model.animator() && model.animator()->is_looped(); }
bool IsForward(const cModelControllerBase& model) { return !model.animator() || model.animator()->is_forward(); }
bool IsPlaying(const cModelControllerBase& model) { return model.animator() && model.animator()->is_playing(); }

const std::string& Name(const cModelControllerBase& model)
{
    // The result is a reference, so the fallback has to be a lasting string; a temporary would
    // dangle.
    return model.animator() ? model.animator()->name() : cObjectRender::m_empty;
}

// A playing animation advances by dt. A stopped one is touched only when the model has lost its
// vertices: an update of 0 seconds writes the current pose again without moving the time, and
// clearing the flag keeps this from repeating each frame. With no animation name there is no pose
// to restore.
void Update(cModelController& model, float dt)
{
    cAnimator* a = model.animator();
    if (a == nullptr)
        return;
    if (a->is_playing()) {
        a->update(dt);
    } else if (model.vertices_lost() && !a->name().empty()) {
        a->update(0.f);
        model.clear_vertices_lost();
    }
}

}  // namespace model_animation

// ---------------------------------------------------------------------------
// cModelRender
// ---------------------------------------------------------------------------

cModelRender::cModelRender(bool load_textures_at_once) : m_loadTexturesAtOnce(load_textures_at_once) { }

// Textures come with the model when no scene is ready yet or when the scene asks for it. The ready
// flag is tested first because sm_pInstance may be dereferenced only once the scene exists.
cModelRender::cModelRender()
    : m_loadTexturesAtOnce(!Singletone<cGameScene>::m_bReady ||
                           Singletone<cGameScene>::sm_pInstance->GetModelTexturesWithModels())
{
}

cModelRender::~cModelRender()
{
    // The object's collision holds a pointer to m_model, set in set_object, and must drop it
    // before the member is destroyed. The object therefore has to be alive here still.
    if (m_object != nullptr)
        m_object->geometry().collision().SetModel(nullptr);
}

// Returns 1 when the property was taken and 0 when the id is not one of this render's.
int cModelRender::OnSetUnregisteredProperty(int id, const std::string& text)
{
    switch (id) {
    case cWordDictionary::WORD_SHADER:
        SetShader(text);
        return 1;
    case cWordDictionary::WORD_FILTER:
        // "true" and "linear" give 1, "anisotropic" gives 2 and other text gives 0; UpdateFilter
        // casts the number to enSampleFiltering.
        m_filter = (text == "true" || text == "linear") ? 1 : text == "anisotropic" ? 2 : 0;
        UpdateFilter();
        return 1;
    case cWordDictionary::WORD_MODEL:
        SetModel(text);
        return 1;
    case cWordDictionary::WORD_INTENSIVE:
        // This flag and the alpha blend flag may arrive in either order, since each change
        // rebuilds the state from both.
        m_intensive = IsTrueText(text);
        UpdateBlendState();
        return 1;
    case cWordDictionary::WORD_ALPHA_BLEND:
        m_alphaBlend = IsTrueText(text);
        UpdateBlendState();
        return 1;
    default:
        return 0;
    }
}

float cModelRender::length() const { return model_animation::Length(m_model); }
float cModelRender::time() const { return model_animation::Time(m_model); }
void cModelRender::play(const std::string& name) { model_animation::Play(m_model, name); }
void cModelRender::resume() { model_animation::Resume(m_model); }
void cModelRender::set_loop(const std::string& name, bool loop) { model_animation::SetLoop(m_model, name, loop); }
void cModelRender::set_forward(bool forward) { model_animation::SetForward(m_model, forward); }
void cModelRender::set_time(float time) { model_animation::SetTime(m_model, time); }

void cModelRender::set_progress(float progress)
{
    // Progress is a fraction of the length and is not clamped here: 0.25 of an 8 second animation
    // seeks to 2 seconds.
    if (m_model.animator() != nullptr)
        model_animation::SetTime(m_model, progress * model_animation::Length(m_model));
}

void cModelRender::stop() { model_animation::Stop(m_model); }

bool cModelRender::is_animation_playing(const std::string& name) const
{
    return is_animation_playing() && is_selected_animation(name);
}

bool cModelRender::is_selected_animation(const std::string& name) const
{
    // The animator test matters for an empty name: without an animator Name returns the empty
    // string, which would otherwise match.
    return m_model.animator() != nullptr && model_animation::Name(m_model) == name;
}

void cModelRender::set_object(cGameObject* object)
{
    // The former object must let go of m_model, or it would go on testing hits against a model
    // that is no longer its own.
    if (m_object != nullptr && m_object != object)
        m_object->geometry().collision().SetModel(nullptr);
    cObjectRender::set_object(object);
    if (object != nullptr)
        object->geometry().collision().SetModel(&m_model);
}

// Cached here means that the textures are still to be loaded, which is the state Cach() ends.
bool cModelRender::is_cached() const { return !m_model.textures_loaded(); }
const std::string& cModelRender::animation_name() const { return model_animation::Name(m_model); }
bool cModelRender::is_animation_playing() const { return model_animation::IsPlaying(m_model); }
bool cModelRender::is_looped() const { return model_animation::IsLooped(m_model); }
bool cModelRender::is_forward() const { return model_animation::IsForward(m_model); }

void cModelRender::Cach()
{
    if (!m_model.textures_loaded())
        m_model.LoadTextures();
}

// Load comes first because the following steps work on the new model's materials and box. With
// shaders on, the default shader replaces one chosen earlier, so a shader property has to be
// applied after the model.
void cModelRender::SetModel(const std::string& name)
{
    m_model.Load(name, m_loadTexturesAtOnce);
    UpdateBlendState();
    cGraphics* g = scene_graphics::Device();
    if (g != nullptr && g->IsShadersOn())
        SetShader("default");
    UpdateBoundingBox();
}

void cModelRender::SetShader(const std::string& name)
{
    const res_ptr<cShaderResource> shader(name);
    m_model.apply_effect(shader);
}

// Builds one blend state from the two flags and shares it among the model's materials. It needs
// the device, so without one the materials stay as they are.
void cModelRender::UpdateBlendState()
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr)
        return;
    using namespace render_state_values;
    BlendStateDesc d;
    d.enabled = m_alphaBlend;
    if (d.enabled) {
        d.colorOp = kFuncAdd;
        d.colorSrc = kSrcAlpha;
        // Intensive adds the source to the full background instead of fading the background out. A
        // source of 0.8 with alpha 0.5 over 0.6 gives 0.4 + 0.6 = 1.0, against 0.4 + 0.3 = 0.7
        // with normal blending. The flag has no effect while alpha blending is off.
        d.colorDst = m_intensive ? kOne : kOneMinusSrcAlpha;
    }
    BlendState* state = g->CreateBlendState(d);
    for (cMaterialController& m : m_model.materials())
        if (GraphicsMaterial* material = m.material())
            material->m_blendState = state;
}

void cModelRender::UpdateFilter()
{
    // Only the first material takes the filter, and front() must not be called on an empty list.
    if (m_model.materials().empty())
        return;
    if (GraphicsMaterial* material = m_model.materials().front().material())
        material->EnableFilter(static_cast<enSampleFiltering>(m_filter));
}

void cModelRender::UpdateBoundingBox()
{
    if (m_object == nullptr)
        return;
    const cModel* record = m_model.model();
    // Without a model the object gets a default box, so the box of an earlier model does not
    // linger.
    m_object->geometry().SetLocalBBox(record != nullptr ? record->bbox : cBoundingBox());
    m_object->geometry().MarkBBoxChanged();
}

void cModelRender::Update(float dt) { model_animation::Update(m_model, dt); }

void cModelRender::set_length(const std::string& name, float length)
{
    model_animation::SetLength(m_model, name, length);
}

void cModelRender::set_texture_offset(float u, float v) { m_model.set_texture_offset(u, v); }

void cModelRender::Render()
{
    if (m_model.model() == nullptr || m_object == nullptr)
        return;
    // Models loaded without their textures get them here, at the first draw.
    if (!m_model.textures_loaded())
        Cach();
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr)
        return;

    // Unless the device keeps depth writing off by default, the object's opaque flag decides
    // whether this draw writes depth. The earlier setting is saved so that the end of the draw can
    // restore it.
    const bool depthWrite = g->IsZWriteEnabled();
    const bool chooseDepthWrite = !g->GetDefaultDepthWriteOff();
    if (chooseDepthWrite)
        g->EnableZWrite(m_object->properties().HasFlag(cObjectProperty::FLAG_OPAQUE));

    const cMatrix4x4& world = m_object->geometry().GetWorldMatrix();
    if (m_object->GetHighlightType() == HighlightTypes::HIGHLIGHT && !m_model.materials().empty()) {
        GraphicsMaterial* material = m_model.materials().front().material();
        if (material != nullptr) {
            // Underneath, a little deeper, in one flat colour: texture 0 of
            // the first material is white for this draw.
            using namespace texture_stage_values;
            // Whole copies are kept because the lines below may add an element as well as change
            // the first one; both lists go back after the draw.
            const std::vector<MaterialSampler> samplers = material->m_samplers;
            const std::vector<TextureStageState> stages = material->m_stages;
            if (material->m_samplers.empty())
                material->m_samplers.emplace_back();
            if (material->m_stages.empty())
                material->m_stages.emplace_back(kModulate, kModulate, kTexture, kPrimaryColor, kTexture, kPrimaryColor);
            // The resource reference is cleared so that slot 0 has only the white texture set
            // directly.
            material->m_samplers[0].m_textureRes = res_ptr<cTextureResource>();
            material->m_samplers[0].m_texture = HighlightTexture();
            cMatrix4x4 under = world;
            under[14] += 1.f;
            g->SetWorldMatrix(under);
            sColor flat = BBoxRender::GenerateColor(this);
            flat.a = 0.5f;
            m_model.render(flat);
            material->m_samplers = samplers;
            material->m_stages = stages;
        }
    }

    // Set after the highlight pass, which leaves its shifted matrix on the device.
    g->SetWorldMatrix(world);
    m_model.render(m_object->geometry().GetWorldColor());

    if (chooseDepthWrite)
        g->EnableZWrite(depthWrite);
}

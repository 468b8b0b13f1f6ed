// Model instances and their materials.
#include "model_controller.h"

#include <GLES/gl.h>

#include <algorithm>

#include "animator.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "log.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "skeletal_animator.h"
#include "texture_resource.h"
#include "vertex_buffer.h"

namespace {

// Builds drawable model instances from a loaded scene and draws them one material at a time.
// Loading splits the name, finds the model record, takes its buffers and vertex range, then
// creates the materials, the animator and, if the animator writes vertices, a private vertex copy,
// in that order. The scene serial noted at load tells later whether the record pointer may still
// be followed, so drawing and locking test for staleness first. Copied instances share their
// materials but get their own animator and vertex copy. Device yields null until the graphics
// singleton is ready.
cGraphics* Device()
{
    return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
}

// Determinant of the upper 3 x 3 of a matrix.
float Determinant3(const cMatrix4x4& m)
{
    // Expands along the first row. Only the sign matters to render: a world matrix that mirrors x,
    // with diagonal (-1, 1, 1), gives -1 * (1 * 1 - 0) = -1, while a pure rotation gives 1.
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The texture name of texture k of a material ("" when out of range).
std::string TextureName(const cGScene& scene, const sModelMaterial& material, uint32_t k)
{
    const sGSceneDescription& d = scene.description();
    // The material's range indexes the scene's shared name table, whose entries index the strings
    // in turn: with first = 5, k = 2 reads entry 7.
    const uint32_t index = material.textures.first + k;
    if (index >= d.texture_names.size())
        return std::string();
    return scene.string(d.texture_names[index]);
}

// Looks the texture up and puts it on the sampler.
void AttachTexture(MaterialSampler& sampler, const std::string& name)
{
    // An empty name means there is no texture to find, so the sampler stays bare without a log
    // line.
    if (name.empty())
        return;
    res_ptr<cTextureResource> texture(name);
    if (!texture) {
        LOG_ERROR("texture missing: %s", name.c_str());
        return;
    }
    sampler.SetTexture(texture.get());
}

}  // namespace

// ---------------------------------------------------------------------------
// cMaterialController

struct cMaterialController::sHolder {
    // The material lives inside the holder, so a pointer to it that shares the holder's ownership
    // also keeps the references in kept alive.
    GraphicsMaterial material;
    // Texture references of samplers that were given a texture object.
    std::vector<res_ptr<cTextureResource>> kept;
};

cMaterialController::cMaterialController(const cModel* model, const sModelMaterial& material, bool loadTextures)
    : m_startIndex(material.start_index), m_primitiveCount(material.primitive_count)
{
    using namespace texture_stage_values;
    m_holder = std::make_shared<sHolder>();
    // This pointer addresses the material but counts references on the holder. Whoever takes
    // shared_material() therefore keeps the kept textures alive too, even after this controller is
    // gone.
    m_material = std::shared_ptr<GraphicsMaterial>(m_holder, &m_holder->material);
    // Samplers and stages are rebuilt from the record, so whatever a new GraphicsMaterial starts
    // with is dropped first.
    m_material->m_samplers.clear();
    m_material->m_stages.clear();

    const cGScene* scene = model ? model->owner : nullptr;
    const sGSceneDescription* d = scene ? &scene->description() : nullptr;
    // The loader checked both ranges against their tables.
    const uint32_t textures = d && material.textures.end <= d->texture_names.size() ? material.textures.size() : 0;
    // The sampler is added even when its texture is not loaded or not found, so sampler k always
    // matches texture k of the record and LoadTextures can fill it in later.
    for (uint32_t k = 0; k < textures; ++k) {
        m_material->m_samplers.emplace_back();
        if (loadTextures)
            AttachTexture(m_material->m_samplers.back(), TextureName(*scene, material, k));
    }
    const uint32_t addresses =
        d && material.addresses.end <= d->texture_addresses.size() ? material.addresses.size() : 0;
    // Addressing modes pair with textures by position. With three textures and two addresses,
    // samplers 0 and 1 are set and sampler 2 keeps its default state.
    const uint32_t n = std::min<uint32_t>(addresses, static_cast<uint32_t>(m_material->m_samplers.size()));
    for (uint32_t k = 0; k < n; ++k) {
        const sTextureAddress& a = d->texture_addresses[material.addresses.first + k];
        // Anything other than the clamp value wraps.
        m_material->m_samplers[k].SetSamplerState(a.u == kTextureAddressClamp ? TADDRESS_CLAMP : TADDRESS_WRAP,
                                                  a.v == kTextureAddressClamp ? TADDRESS_CLAMP : TADDRESS_WRAP);
    }
    if (!m_material->m_samplers.empty()) {
        // There is one stage per sampler; a material without textures gets neither.
        m_material->m_stages.resize(m_material->m_samplers.size());
        m_material->m_stages[0] = TextureStageState(kModulate, kModulate, kTexture, kPrimaryColor, kTexture,
                                                    kPrimaryColor);
        // Further textures keep the colour and multiply the alpha: masks.
        for (size_t k = 1; k < m_material->m_stages.size(); ++k)
            m_material->m_stages[k] = TextureStageState(kReplace, kModulate, kPrevious, kPrevious, kTexture,
                                                        kPrevious);
    }
    m_material->SetBlendState(BLEND_ALPHA);
}

cMaterialController::~cMaterialController() = default;

void cMaterialController::LoadTextures(const cModel* model, const sModelMaterial& material)
{
    const cGScene* scene = model ? model->owner : nullptr;
    if (!m_material || scene == nullptr)
        return;
    const uint32_t textures = material.textures.size();
    // A slot that was given another material by set_material may have fewer samplers than the
    // record has textures, hence the second bound.
    for (uint32_t k = 0; k < textures && k < m_material->m_samplers.size(); ++k) {
        MaterialSampler& s = m_material->m_samplers[k];
        // A sampler that already has a resource or a texture object is skipped, so a texture put
        // there by replace_texture is not overwritten by the late load.
        if (s.m_textureRes || s.m_texture)
            continue;
        AttachTexture(s, TextureName(*scene, material, k));
    }
}

// Copies of a controller share the holder but each has its own m_material pointer, so this
// switches one slot only. Null leads back to the holder's material; a default-built controller has
// no holder and keeps what it had.
void cMaterialController::set_material(const std::shared_ptr<GraphicsMaterial>& material)
{
    if (material)
        m_material = material;
    else if (m_holder)
        m_material = std::shared_ptr<GraphicsMaterial>(m_holder, &m_holder->material);
}

void cMaterialController::set_offset(float u, float v)
{
    // The offset goes into the material itself, so instances that share the material move
    // together.
    if (m_material)
        m_material->SetOffset(u, v);
}

cVector2d cMaterialController::get_offset() const
{
    if (!m_material || m_material->m_samplers.empty())
        return cVector2d();
    const cMatrix4x4& m = m_material->m_samplers[0].m_matrix;
    // Elements 12 and 13 hold the x and y translation of the matrix.
    return cVector2d(m[12], m[13]);
}

void cMaterialController::replace_texture(unsigned long n, const res_ptr<cTextureResource>& texture)
{
    if (!m_material || n >= m_material->m_samplers.size())
        return;
    m_material->m_samplers[n].SetTexture(texture.get());
}

void cMaterialController::replace_texture(unsigned long n, cTexture* texture)
{
    if (!m_material || n >= m_material->m_samplers.size())
        return;
    // The search through the kept list stores a resource once only, so swapping textures back and
    // forth does not make the list grow.
    MaterialSampler& s = m_material->m_samplers[n];
    // The material takes a sampler's texture afresh from its resource when
    // it binds: the reference moves to the holder, which keeps the resource
    // (and perhaps this very texture) alive without feeding the sampler.
    if (s.m_textureRes && m_holder &&
        std::find(m_holder->kept.begin(), m_holder->kept.end(), s.m_textureRes) == m_holder->kept.end())
        m_holder->kept.push_back(s.m_textureRes);
    s.m_textureRes = res_ptr<cTextureResource>();
    s.m_texture = texture;
}

// ---------------------------------------------------------------------------
// cModelControllerBase

cModelControllerBase::cModelControllerBase() = default;

cModelControllerBase::cModelControllerBase(const std::string& name)
{
    Load(name, true);
}

// The members already have their defaults here, so the assignment finds a null animator to delete
// and no private copy to drop.
cModelControllerBase::cModelControllerBase(const cModelControllerBase& other)
{
    *this = other;
}

cModelControllerBase::~cModelControllerBase()
{
    // The animator was created for this instance, so it goes while the materials and the vertex
    // copy still exist.
    delete m_animator;
    m_animator = nullptr;
    m_materials.clear();
    m_privateVB.reset();
}

cModelControllerBase& cModelControllerBase::operator=(const std::string& name)
{
    Load(name, true);
    return *this;
}

cModelControllerBase& cModelControllerBase::operator=(const cModelControllerBase& other)
{
    // Without this test, self-assignment would drop the private copy and delete the animator
    // before cloning from it.
    if (this == &other)
        return *this;
    m_resource = other.m_resource;
    m_model = other.m_model;
    m_sceneSerial = other.m_sceneSerial;
    m_staleLogged = other.m_staleLogged;
    m_firstVertex = other.m_firstVertex;
    m_endVertex = other.m_endVertex;
    m_indexBuffer = other.m_indexBuffer;
    m_vertexBuffer = other.m_vertexBuffer;
    m_name = other.m_name;
    m_privateVB.reset();
    if (other.m_privateVB) {
        // A fresh copy of the model's vertices (the animator writes it).
        if (m_model != nullptr && !other.is_stale())
            m_privateVB.reset(m_model->cloneVB(true));
        // A private copy starts at its own vertex 0, unlike the range in the shared buffer: model
        // vertices 100 to 140 become 0 to 40. If no copy could be made, the range is empty and the
        // buffer null, and render returns early.
        m_firstVertex = 0;
        m_endVertex = m_privateVB ? m_privateVB->size() : 0;
        m_vertexBuffer = m_privateVB.get();
    }
    // The controllers are copied but their GraphicsMaterial is shared, so a texture offset or
    // effect set on one instance shows on the other.
    m_materials = other.m_materials;
    m_texturesLoaded = other.m_texturesLoaded;
    delete m_animator;
    // The clone comes last, so that it receives an instance whose model, buffers and materials are
    // already in place.
    m_animator = other.m_animator ? other.m_animator->clone(this) : nullptr;
    return *this;
}

void cModelControllerBase::ClearModel()
{
    m_model = nullptr;
    m_sceneSerial = 0;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
}

bool cModelControllerBase::Load(const std::string& name, bool loadTextures)
{
    m_name = name;
    if (name.empty()) {
        ClearModel();
        return false;
    }
    // Only the first dot splits: "props.crate.big" is model "crate.big" of resource "props", and
    // "props" alone is model "dummy" of "props".
    const size_t dot = name.find('.');
    const std::string resourceName = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string modelName = dot == std::string::npos ? std::string("dummy") : name.substr(dot + 1);

    // The old model goes first: its scene may go with the old reference.
    ClearModel();
    m_resource = resourceName;
    cGScene* scene = m_resource ? m_resource->scene() : nullptr;
    const cModel* model = scene ? scene->FindModel(modelName) : nullptr;
    if (model == nullptr)
        return false;

    m_model = model;
    // Staleness is judged by this serial and not by the scene's address, since a new scene could
    // be allocated where the old one was.
    m_sceneSerial = scene->serial();
    m_staleLogged = false;
    m_vertexBuffer = scene->model_vertex_buffer(*model);
    m_firstVertex = model->vertices.first;
    m_endVertex = model->vertices.end;
    m_indexBuffer = scene->model_index_buffer(*model);

    m_materials.clear();
    delete m_animator;
    m_animator = nullptr;

    m_texturesLoaded = loadTextures;
    const sGSceneDescription& d = scene->description();
    // Materials are added in record order, so instance material i belongs to record
    // materials.first + i; LoadTextures relies on this.
    for (uint32_t k = model->materials.first; k < model->materials.end && k < d.materials.size(); ++k)
        m_materials.emplace_back(model, d.materials[k], loadTextures);

    // The animator is built after the model, buffers and materials are set, but before the private
    // vertex copy exists, because only the animator can say whether one is needed. An animator
    // constructor must therefore not count on private_vb().
    switch (model->animation_kind) {
    case MODEL_ANIMATION_MORPHING: m_animator = new cMorphingAnimator(this); break;
    case MODEL_ANIMATION_TEXTURE: m_animator = new cTextureAnimator(this); break;
    case MODEL_ANIMATION_SKELETAL: m_animator = new cSkeletalAnimator(this); break;
    default: break;
    }

    // The previous model's copy is dropped even when the new model needs none; otherwise lockVB
    // would still prefer it.
    m_privateVB.reset();
    if (m_animator && m_animator->is_clone_vb()) {
        m_privateVB.reset(model->cloneVB(true));
        m_firstVertex = 0;
        m_endVertex = m_privateVB ? m_privateVB->size() : 0;
        m_vertexBuffer = m_privateVB.get();
    }
    return true;
}

void cModelControllerBase::LoadTextures()
{
    if (m_texturesLoaded || m_model == nullptr || check_stale())
        return;
    // Set before the work, so a texture that is missing now is not looked up again by a later
    // call.
    m_texturesLoaded = true;
    const cGScene* scene = m_model->owner;
    if (scene == nullptr)
        return;
    const sGSceneDescription& d = scene->description();
    for (size_t i = 0; i < m_materials.size(); ++i) {
        const uint32_t k = m_model->materials.first + static_cast<uint32_t>(i);
        if (k >= d.materials.size())
            break;
        m_materials[i].LoadTextures(m_model, d.materials[k]);
    }
}

cGScene* cModelControllerBase::scene() const
{
    if (m_model == nullptr || is_stale())
        return nullptr;
    return m_resource->scene();
}

bool cModelControllerBase::is_stale() const
{
    // An empty instance is not stale; callers have to test for a missing model separately.
    if (m_model == nullptr)
        return false;
    const cGScene* current = m_resource ? m_resource->scene() : nullptr;
    return current == nullptr || current->serial() != m_sceneSerial;
}

bool cModelControllerBase::check_stale() const
{
    if (!is_stale())
        return false;
    // The flag limits the log to one line, as this runs on each draw and lock. A successful Load
    // clears it.
    if (!m_staleLogged) {
        m_staleLogged = true;
        LOG_ERROR("model \"%s\": its gscene resource was reloaded; the instance draws nothing until it is loaded "
                  "again",
                  m_name.c_str());
    }
    return true;
}

void cModelControllerBase::set_texture_offset(float u, float v)
{
    for (cMaterialController& m : m_materials)
        m.set_offset(u, v);
}

void* cModelControllerBase::lockVB(unsigned flags)
{
    if (m_model == nullptr || check_stale())
        return nullptr;
    if (m_privateVB) {
        // Remembers which buffer was locked, so that unlockVB releases the same one.
        m_vbLockedPrivate = true;
        return m_privateVB->lock(0, m_privateVB->size(), flags);
    }
    m_vbLockedPrivate = false;
    return m_model->lockVB(flags);
}

void cModelControllerBase::unlockVB()
{
    if (m_vbLockedPrivate) {
        if (m_privateVB)
            m_privateVB->unlock();
        return;
    }
    // When the scene was replaced between lock and unlock, the model record may be gone, so it is
    // not touched.
    if (m_model != nullptr && !is_stale())
        m_model->unlockVB();
}

uint16_t* cModelControllerBase::lockIB(unsigned flags)
{
    if (m_model == nullptr || check_stale())
        return nullptr;
    return m_model->lockIB(flags);
}

void cModelControllerBase::unlockIB()
{
    if (m_model != nullptr && !is_stale())
        m_model->unlockIB();
}

cShaderEffect* cModelControllerBase::shader() const
{
    // Only the first material is asked; apply_effect gives them all the same shader resource.
    if (m_materials.empty())
        return nullptr;
    const GraphicsMaterial* material = m_materials.front().material();
    if (material == nullptr || !material->m_shader)
        return nullptr;
    return material->m_shader->GetEffect();
}

void cModelControllerBase::apply_effect(const res_ptr<cShaderResource>& shader)
{
    for (cMaterialController& m : m_materials)
        if (GraphicsMaterial* material = m.material())
            material->m_shader = shader;
}

void cModelControllerBase::render(const sColor& color)
{
    // These tests come before check_stale, so an empty instance returns without logging.
    if (m_vertexBuffer == nullptr || m_materials.empty() || m_model == nullptr)
        return;
    if (check_stale())
        return;
    cGraphics* g = Device();
    if (g == nullptr || m_indexBuffer == nullptr)
        return;

    m_vertexBuffer->select();
    m_indexBuffer->select();
    g->m_constColor = color;
    // The material's first stage modulates by the primary colour, which the
    // fixed pipeline takes from the current colour when the vertices carry
    // none: tint by it there as the shaders tint by the constant colour.
    const bool fixed = !g->IsShadersOn();
    if (fixed)
        glColor4f(color.r, color.g, color.b, color.a);

    // A mirroring world matrix turns the triangles' winding around, so the other face has to be
    // culled. The caller's mode is kept here and put back after the draws.
    const enCullFaceMode cull = g->GetCullMode();
    if (Determinant3(g->GetWorldMatrix()) < 0.f)
        g->SetCullMode(CULL_FRONT);

    // This must come before the draws: the skeletal animator writes its skinned positions into the
    // private copy in this call.
    if (m_animator)
        m_animator->get_effect_data(shader());

    for (cMaterialController& m : m_materials) {
        GraphicsMaterial* material = m.material();
        if (material)
            material->Begin();
        // The arguments are the first vertex and a vertex count, then the material's first index
        // and its primitive count. Every material draws from the same vertex range.
        g->DrawIndexed(m_firstVertex, m_endVertex - m_firstVertex, m.start_index(), m.primitive_count());
        if (material)
            material->End();
    }

    g->SetCullMode(cull);
    // The current colour is GL state that outlasts this call, so it returns to white to keep the
    // tint off whatever is drawn next.
    if (fixed)
        glColor4f(1.f, 1.f, 1.f, 1.f);
}

// ---------------------------------------------------------------------------
// cModelController

cModelController::cModelController() { RegisterRestoreObject(); }

cModelController::cModelController(const std::string& name) : cModelControllerBase(name) { RegisterRestoreObject(); }

// The restore-list base is default-built, not copied: the new object registers itself, and its
// lost flag starts false whatever the other's is.
cModelController::cModelController(const cModelController& other)
    : GlesGraphicsObject(), cModelControllerBase(other)
{
    RegisterRestoreObject();
}

cModelController::~cModelController() { UnregisterRestoreObject(); }

cModelController& cModelController::operator=(const cModelController& other)
{
    cModelControllerBase::operator=(other);
    m_verticesLost = false;
    return *this;
}

cModelController& cModelController::operator=(const std::string& name)
{
    cModelControllerBase::operator=(name);
    m_verticesLost = false;
    return *this;
}

void cModelController::Validate()
{
    // Only marks the copy. The vertices are written again once the owner sees vertices_lost() and
    // then calls clear_vertices_lost().
    if (private_vb() != nullptr)
        m_verticesLost = true;
}

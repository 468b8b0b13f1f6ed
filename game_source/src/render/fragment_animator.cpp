/*
 * Simulates small model pieces and draws them in batches. A simulator fills named caches from the
 * children of a scene object, then copies a cache into live pieces and can apply an explosion
 * preset to the ones just added. Updates move and fade these pieces. The animator collects them
 * from its simulators, sorts them by z, transforms them on the CPU into two shared dynamic buffers
 * and draws whenever the next piece would not fit. It owns its simulators and deletes them in its
 * destructor.
 */
#include "fragment_animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "chip_explosion_settings.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "log.h"
#include "phys_engine2d.h"
#include "scene_graphics_bridge.h"
#include "shader_resource.h"
#include "scene_resource.h"
#include "texture_resource.h"
#include "vertex_buffer.h"
#include "xml_parameters.h"

const char cFragmentAnimator::sm_typeKey[] = "fragment_animator";

namespace {

// The fixed factor of an explosion's impulse.
constexpr float kImpulse = 77.22f;

float Draw(const XmlRandomParameter<float>& range) { return XmlParameterText::RandomFloat(range.min(), range.max()); }

// The texture named by a model's first material (empty when it has none).
std::string TextureOf(const cGScene& scene, const cModel& model)
{
    // The index is checked against the description's tables before use, so a model with a bad
    // material or texture index yields an empty name instead of an out-of-range read.
    const sGSceneDescription& d = scene.description();
    if (model.materials.empty() || model.materials.first >= d.materials.size())
        return std::string();
    const sModelMaterial& material = d.materials[model.materials.first];
    if (material.textures.empty() || material.textures.first >= d.texture_names.size())
        return std::string();
    return scene.string(d.texture_names[material.textures.first]);
}

// Greater z first; a z that is no number sorts last.
struct sSortFunctor {
    // std::sort needs a strict weak ordering, and raw NaN keys would break it because NaN compares
    // false with everything.
    static float Key(const sFragment* f)
    {
        return std::isnan(f->position.z) ? -std::numeric_limits<float>::infinity() : f->position.z;
    }
    bool operator()(const sFragment* a, const sFragment* b) const { return Key(a) > Key(b); }
};

uint8_t Channel(float c)
{
    // The negated test also sends NaN to 0, so the cast below sees only values between 0 and 255.
    // The fraction is dropped: 0.5 gives 127.
    if (!(c > 0.f))
        return 0;
    return c >= 1.f ? 255 : static_cast<uint8_t>(c * 255.f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Simulators

iFragmentSimulator::~iFragmentSimulator() = default;

// The base version ignores the settings, so AttachAndApply on a simulator that does not override
// it only attaches the pieces.
void iFragmentSimulator::ApplySettings(const std::string&, const cVector3d&) { }

const std::vector<sFragment>* iFragmentSimulator::FindCache(const std::string& set) const
{
    const auto it = m_caches.find(set);
    return it != m_caches.end() ? &it->second : nullptr;
}

void iFragmentSimulator::CreateFragmentCache(const std::string& set, const res_ptr<cSceneResource>& scene,
                                             const std::string& objectPath)
{
    if (!scene)
        return;
    const sObjectTemplate* object = objectPath.empty() ? scene->get() : scene->get_by_name(objectPath, nullptr);
    const sSceneData* data = scene->data();
    if (object == nullptr || data == nullptr)
        return;
    // Pieces are appended, so caching the same set twice doubles it. The entry is created even if
    // no child ends up in it; FindCache then returns an empty vector, not null.
    std::vector<sFragment>& cache = m_caches[set];
    cache.reserve(cache.size() + (object->child_end - object->child_first));
    for (uint32_t c = object->child_first; c < object->child_end && c < data->objects.size(); ++c) {
        const sObjectTemplate& child = data->objects[c];
        const std::string name = data->name(child.name);
        // The name splits at its first dot: "a.b.c" means model "b.c" of file "a". A name without
        // a dot is all file name, and the model is "dummy".
        const size_t dot = name.find('.');
        const std::string file = name.substr(0, dot);
        const std::string modelName = dot == std::string::npos ? std::string("dummy") : name.substr(dot + 1);
        res_ptr<cGSceneResource> gscene(file);
        if (!gscene || gscene->scene() == nullptr)
            break;
        const cModel* model = gscene->scene()->FindModel(modelName);
        if (model == nullptr)
            continue;
        // A model this large would not fit even into an empty batch, and Render would skip it on
        // each draw, so it is reported once here and left out.
        if (!cFragmentAnimator::FitsBatch(*model)) {
            LOG_ERROR("fragment set %s: the model %s has %u vertices and %u indices, more than a batch holds (%u, %u); left out",
                      set.c_str(), name.c_str(), model->vertex_count(), model->index_count(),
                      cFragmentAnimator::kVertexLimit - 1, cFragmentAnimator::kIndexLimit - 1);
            continue;
        }
        sFragment piece;
        // Only the translation of the child's matrix is kept; its rotation and scale do not reach
        // the piece.
        piece.position = data->matrix(child).GetTranslation();
        piece.scene = gscene;
        piece.model = model;
        cache.push_back(piece);

        res_ptr<cTextureResource> texture(TextureOf(*gscene->scene(), *model));
        // One material serves the whole simulator and comes from the first piece cached. A later
        // piece with another texture is still cached, since it was added above; the mismatch is
        // only logged.
        if (!m_material) {
            using namespace texture_stage_values;
            m_material = std::make_shared<GraphicsMaterial>(texture.get());
            if (m_material->m_samplers.empty())
                m_material->m_samplers.emplace_back();
            m_material->m_stages.assign(1, TextureStageState(kModulate, kModulate, kTexture, kPrimaryColor, kTexture,
                                                            kPrimaryColor));
            m_material->SetBlendState(BLEND_ALPHA);
            cGraphics* g = scene_graphics::Device();
            if (g != nullptr && g->IsShadersOn())
                m_material->m_shader = "color";
        } else if (m_material->m_samplers.empty() || m_material->m_samplers.front().m_textureRes != texture) {
            LOG_MESSAGE("texture errror");
        }
    }
}

void iFragmentSimulator::AttachFragments(const std::string& set, const cVector3d& position)
{
    const auto it = m_caches.find(set);
    if (it == m_caches.end())
        return;
    for (const sFragment& cached : it->second) {
        // The shift is applied to a copy, so the cache keeps its own offsets and can be attached
        // again elsewhere.
        sFragment piece = cached;
        piece.position += position;
        AttachFragment(piece);
    }
}

void iFragmentSimulator::AttachAndApply(const std::string& set, const cVector3d& at, const std::string& settings,
                                        const cVector3d& centre)
{
    // Marks where the new pieces begin, so that an explosion leaves older ones alone: if Size() is
    // 40 here, Explode starts at index 40. It has to be read before attaching. Going back to 0
    // afterwards lets a direct ApplySettings reach all the pieces.
    m_attachStart = Size();
    AttachFragments(set, at);
    ApplySettings(settings, centre);
    m_attachStart = 0;
}

cFragmentPhysSimultor::cFragmentPhysSimultor()
{
    // Gravity is converted from metres to pixels once, here; a simulator that already exists does
    // not pick up settings loaded later.
    m_gravity = Singletone<cChipExplosionSettings>::instance()->GetGravity() * world_scale::g_MetersToPixels;
}

void cFragmentPhysSimultor::ApplySettings(const std::string& name, const cVector3d& position)
{
    // An unknown preset name leaves the pieces as they were attached.
    if (const sChipExplosionSettings* settings = Singletone<cChipExplosionSettings>::instance()->Find(name))
        Explode(*settings, position);
}

void cFragmentPhysSimultor::Explode(const sChipExplosionSettings& settings, const cVector3d& position)
{
    const float s = world_scale::g_MetersToPixels;
    // The preset's position and radius are in metres and get scaled, while the position argument
    // is added as it is and so must already be in pixels.
    const cVector3d centre = settings.position * s + position;
    const float reach = settings.radius * s;
    for (std::size_t i = m_attachStart; i < m_pieces.size(); ++i) {
        sFragmentPhysParam& p = m_pieces[i];
        const cVector3d offset = p.position - centre;
        cMatrix4x4 turn;
        // Each piece draws its own turn about z, which scatters the directions. Turning does not
        // change the length, so the distance test below still depends on the real offset from the
        // centre.
        turn.BuildRotateZ(Draw(settings.dir_zrot));
        const cVector3d turned = offset * turn;
        // A radius of zero or less gives an infinite distance, so no piece is pushed and nothing
        // is divided by zero.
        const float d = reach > 0.f ? turned.Length() / reach : std::numeric_limits<float>::infinity();
        if (d < 1.f) {
            // The push stays in the xy plane, although the distance above includes z. Very close
            // to the centre the offset is used without normalising, which avoids dividing by
            // almost zero and leaves such a piece with hardly any push.
            const float planar = std::sqrt(turned.x * turned.x + turned.y * turned.y);
            const cVector3d direction =
                planar > 0.00001f ? cVector3d(turned.x / planar, turned.y / planar, 0.f) : cVector3d(turned.x, turned.y, 0.f);
            // Strength falls with the square of the distance: halfway out the factor is 0.75, at
            // nine tenths it is 0.19, and it reaches 0 at the rim. The result replaces the piece's
            // velocity and does not add to it.
            const float speed = (1.f - d * d) * settings.power * kImpulse;
            p.velocity = direction * (speed * Draw(settings.linear_vel_factor));
        }
        // These are drawn for pieces outside the radius too, so they also fall, spin and fade even
        // though the blast did not push them.
        p.weight = Draw(settings.weight);
        p.angularVelocity = Draw(settings.angular_vel_factor);
        p.visibleTime = Draw(settings.visible_time);
        p.fadeTime = Draw(settings.fade_time);
    }
}

void cFragmentPhysSimultor::Update(float dt)
{
    for (sFragmentPhysParam& p : m_pieces) {
        // A piece whose alpha has dropped to the threshold is no longer moved or aged; this loop
        // leaves it in m_pieces.
        if (!(p.colour.a > kFragmentAlive))
            continue;
        p.age += dt;
        // Velocity changes before position, so the new speed already counts in this step. Weight
        // scales gravity, and a piece of weight 0 does not fall.
        p.velocity += m_gravity * (p.weight * dt);
        p.position += p.velocity * dt;
        p.angle += p.angularVelocity * dt;
        // With a visible time of 2 and a fade time of 0.5, age 2.2 gives alpha 0.6. At age 2.6 the
        // formula would give -0.2, which the next test turns into 0. Without a fade time the piece
        // vanishes at once.
        if (p.age > p.visibleTime)
            p.colour.a = p.fadeTime > 0.f ? 1.f - (p.age - p.visibleTime) / p.fadeTime : 0.f;
        if (p.age > p.visibleTime + p.fadeTime)
            p.colour.a = 0.f;
    }
}

// ---------------------------------------------------------------------------
// Animator

cFragmentAnimator::cFragmentAnimator(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_vertices(new cVertexBuffer()), m_indices(new cIndexBuffer())
{
    m_vertices->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, nullptr, 0);
    // Both buffers are dynamic because Render rewrites them on each draw, and again for each
    // further batch.
    m_vertices->set_dynamic(true);
    m_vertices->resize(kVertexLimit);
    m_indices->set_dynamic(true);
    m_indices->resize(kIndexLimit);
    properties().SetFlag(cObjectProperty::FLAG_RENDER_SELF, true);
}

cFragmentAnimator::~cFragmentAnimator()
{
    for (auto& entry : m_simulators)
        delete entry.second;
    m_simulators.clear();
    delete m_vertices;
    delete m_indices;
}

const char* cFragmentAnimator::GetType() const { return sm_typeKey; }

bool cFragmentAnimator::FitsBatch(const cModel& model)
{
    // The comparison is strict because Render starts a new batch as soon as a sum equals the
    // limit; a model of exactly kVertexLimit vertices would never find room.
    return model.vertex_count() < kVertexLimit && model.index_count() < kIndexLimit;
}

void cFragmentAnimator::Update(float dt)
{
    for (auto& entry : m_simulators)
        entry.second->Update(dt);
    cGameObject::Update(dt);
}

void cFragmentAnimator::Clear()
{
    for (auto& entry : m_simulators)
        entry.second->Clear();
}

// Draws what has been written so far. The caller must have unlocked both buffers and must pass a
// material that is not null. Fewer than three indices make no triangle, so an empty batch is
// dropped here.
void cFragmentAnimator::Flush(unsigned vertices, unsigned indices, GraphicsMaterial* material)
{
    cGraphics* g = scene_graphics::Device();
    if (indices < 3 || g == nullptr)
        return;
    m_vertices->select();
    m_indices->select();
    material->Begin();
    g->DrawIndexed(0, vertices, 0, indices / 3);
    material->End();
}

void cFragmentAnimator::Render()
{
    m_list.clear();
    GraphicsMaterial* material = nullptr;
    for (auto& entry : m_simulators) {
        // The last simulator that has a material decides the one used for the pieces of all
        // simulators.
        if (entry.second->GetMaterial())
            material = entry.second->GetMaterial().get();
        entry.second->CollectFragments(m_list);
    }
    cGraphics* g = scene_graphics::Device();
    if (m_list.empty() || material == nullptr || g == nullptr)
        return;
    // Depth writes are switched off below, so overlapping pieces cover each other in the order of
    // this sort. Pieces with equal z may come out in either order, since std::sort is not stable.
    std::sort(m_list.begin(), m_list.end(), sSortFunctor());

    // The earlier depth write state is kept so that the last line can put it back for whatever is
    // drawn next.
    const bool depthWrite = g->IsZWriteEnabled();
    g->EnableZWrite(false);
    g->SetWorldMatrix(geometry().GetWorldMatrix());
    g->m_constColor = sColor(1.f, 1.f, 1.f, 1.f);

    const unsigned stride = m_vertices->stride();
    const unsigned colourAt = m_vertices->offset(FVF_DIFFUSE);
    const unsigned uvAt = m_vertices->offset(FVF_TEX1);
    uint8_t* out = static_cast<uint8_t*>(m_vertices->lock(0, kVertexLimit, LOCK_WRITE));
    uint16_t* outIndices = m_indices->lock(0, kIndexLimit, LOCK_WRITE);
    unsigned v = 0;
    unsigned n = 0;
    for (const sFragment* p : m_list) {
        const cModel& model = *p->model;
        const cGScene* scene = p->scene ? p->scene->scene() : nullptr;
        // A piece of a scene that was loaded again since it was cached, or
        // one too large for a batch, is not drawn.
        if (scene == nullptr || scene != model.owner || !FitsBatch(model) || out == nullptr || outIndices == nullptr)
            continue;
        const sGSceneVertexData* layout = scene->data().model_vertices(model);
        const uint8_t* source = scene->data().model_vertex_data(model);
        const uint16_t* sourceIndices = scene->data().model_index_data(model);
        const unsigned nv = model.vertex_count();
        const unsigned ni = model.index_count();
        if (layout == nullptr || (nv > 0 && source == nullptr) || (ni > 0 && sourceIndices == nullptr))
            continue;
        // The batch is drawn before the piece is written, so a piece is never split across two
        // draws. The buffers are unlocked for the draw and locked again, and both pointers are
        // fetched anew because the old ones end with the unlock.
        if (v + nv >= kVertexLimit || n + ni >= kIndexLimit) {
            m_vertices->unlock();
            m_indices->unlock();
            Flush(v, n, material);
            out = static_cast<uint8_t*>(m_vertices->lock(0, kVertexLimit, LOCK_WRITE));
            outIndices = m_indices->lock(0, kIndexLimit, LOCK_WRITE);
            v = n = 0;
        }
        // Model indices count from the model's own first vertex, so they are shifted by the
        // vertices already in the batch: with v at 40, the triangle 0, 1, 2 becomes 40, 41, 42.
        for (unsigned k = 0; k < ni; ++k)
            outIndices[n + k] = static_cast<uint16_t>(sourceIndices[k] + v);

        const int posAt = layout->element_offset(MORPH_ELEMENT_POSITION);
        const int texAt = layout->element_offset(MORPH_ELEMENT_TEXCOORD1);
        const float c = std::cos(p->angle);
        const float s = std::sin(p->angle);
        // Red goes into the lowest byte and alpha into the highest: opaque red is 0xFF0000FF.
        const uint32_t colour = uint32_t(Channel(p->colour.r)) | (uint32_t(Channel(p->colour.g)) << 8) |
                                (uint32_t(Channel(p->colour.b)) << 16) | (uint32_t(Channel(p->colour.a)) << 24);
        for (unsigned k = 0; k < nv; ++k) {
            const uint8_t* in = source + std::size_t(k) * layout->stride;
            float xyz[3] = {0.f, 0.f, 0.f};
            float uv[2] = {0.f, 0.f};
            // A negative offset means that the layout lacks the element, and the zeros set above
            // are used. Copying with memcpy avoids reading floats from addresses that may not be
            // aligned.
            if (posAt >= 0)
                std::memcpy(xyz, in + posAt, sizeof(xyz));
            if (texAt >= 0)
                std::memcpy(uv, in + texAt, sizeof(uv));
            const float x = p->scaleX * xyz[0];
            const float y = p->scaleY * xyz[1];
            // The order is scale, turn about the model's origin, then shift. At a quarter turn the
            // point (1, 0) lands at (0, 1) plus the piece's position. Depth is only shifted.
            const float moved[3] = {c * x - s * y + p->position.x, s * x + c * y + p->position.y, xyz[2] + p->position.z};
            uint8_t* vertex = out + std::size_t(v + k) * stride;
            std::memcpy(vertex, moved, sizeof(moved));
            std::memcpy(vertex + colourAt, &colour, sizeof(colour));
            std::memcpy(vertex + uvAt, uv, sizeof(uv));
        }
        v += nv;
        n += ni;
    }
    m_vertices->unlock();
    m_indices->unlock();
    Flush(v, n, material);
    g->EnableZWrite(depthWrite);
}

// ---------------------------------------------------------------------------
// Caches

namespace fragment_detail {

void CreateFragmentsCacheOf(const std::string& set, iFragmentSimulator* simulator,
                            const res_ptr<cSceneResource>& scene, const std::string& objectName)
{
    if (simulator == nullptr || !scene)
        return;
    // The object is looked up by a path that starts with the scene's name: scene "chips" and
    // object "redchip_frag04" give "chips/redchip_frag04".
    simulator->CreateFragmentCache(set, scene, scene->GetName() + "/" + objectName);
}

}  // namespace fragment_detail

std::string ChipFragmentSet(const std::string& colour, const std::string& set) { return "chips_" + colour + set; }

// The colour is part of both the set name and the object name, so each colour gets its own caches:
// "red" fills "chips_redchip_frag04" and "chips_redchip_frag03". A second call with the same
// simulator and colour appends the same pieces again.
void CacheChipFragments(iFragmentSimulator* simulator, const std::string& colour)
{
    res_ptr<cSceneResource> chips("chips");
    for (const char* set : {"chip_frag04", "chip_frag03"})
        fragment_detail::CreateFragmentsCacheOf(ChipFragmentSet(colour, set), simulator, chips, colour + set);
}

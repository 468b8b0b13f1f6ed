#include "magic_emitter_render.h"

#include <algorithm>

#include "game_object.h"
#include "graphics.h"
#include "index_buffer.h"
#include "log.h"
#include "particle_draw.h"
#include "particle_vertex.h"
#include "texture.h"
#include "utils.h"

namespace {

// Vertices of one draw call.
constexpr unsigned kVerticesPerDraw = 4 * cMagicEmitterRender::kQuadsPerDraw;

// The name of a texture file without its extension, lower-cased.
std::string TextureName(const char* file)
{
    std::string name = file;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return utils::to_lower(name);
}

}  // namespace

cMagicEmitterRender::cMagicEmitterRender() : m_vertexBuffer(kParticleVertexFvf, nullptr, 0)
{
    m_vertexBuffer.set_dynamic(true);
    m_vertexBuffer.resize(kQuadsPerDraw);
}

cMagicEmitterRender::~cMagicEmitterRender()
{
    // The kit copy goes before the file it was made from; the textures and
    // the material before the file reference too.
    m_emitter.Unload();
    m_material.reset();
    m_textures.clear();
    m_emitterResource = static_cast<cMagicEmitterResource*>(nullptr);
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

void cMagicEmitterRender::SetEmitter(const std::string& name)
{
    // Outside the kit lock: the first reference opens the file, which takes
    // the resource manager's file lock and then the kit lock.
    m_emitterResource = name;
    if (!m_emitterResource)
        return;
    m_emitter.Unload();
    m_textures.clear();
    m_emitter.Load(m_emitterResource, std::string());
    PreloadTextures();
}

void cMagicEmitterRender::PreloadTextures()
{
    m_material = MakeParticleMaterial();
    SetParticleTexture(*m_material, res_ptr<cTextureResource>(), m_blank);

    std::vector<std::string> names;
    {
        cMagicEmitterManager::ScopedLock lock;
        const int handle = m_emitter.GetHandle();
        const int types = Magic_GetParticlesTypeCount(handle);
        for (int i = 0; i < types; ++i) {
            Magic_LockParticlesType(handle, i);
            const int count = Magic_GetTextureCount();
            for (int j = 0; j < count; ++j) {
                MAGIC_TEXTURE texture;
                if (Magic_GetTexture(j, &texture) == MAGIC_SUCCESS && texture.file != nullptr)
                    names.push_back(TextureName(texture.file));
            }
            Magic_UnlockParticlesType();
        }
    }
    for (const std::string& name : names) {
        m_textures.push_back(res_ptr<cTextureResource>(name));
        if (!m_textures.back())
            LOG_ERROR("magic texture loading failed: \"%s\"", name.c_str());
    }
}

void cMagicEmitterRender::set_object(cGameObject* object)
{
    cObjectRender::set_object(object);
    if (object == nullptr)
        return;
    object->properties().RegisterFunctions<cMagicEmitterRender, float>("delay", this, nullptr,
                                                                       &cMagicEmitterRender::SetDelay);
    object->properties().RegisterFunctions<cMagicEmitterRender, bool>("random", this, nullptr,
                                                                      &cMagicEmitterRender::SetRandom);
}

void cMagicEmitterRender::SetDelay(const float& seconds) { m_emitter.SetDelay(seconds); }

void cMagicEmitterRender::SetRandom(const bool& random)
{
    cMagicEmitterManager::ScopedLock lock;
    Magic_SetRandomMode(m_emitter.GetHandle(), random);
}

void cMagicEmitterRender::ReplaceTexture(const std::string& name, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_textures.size())
        return;
    const res_ptr<cTextureResource> texture(name);
    if (texture)
        m_textures[static_cast<std::size_t>(index)] = texture;
}

void cMagicEmitterRender::SetShader(const std::string&) { }

void cMagicEmitterRender::SetSimOverParent(bool on, int levels)
{
    m_bSimOverParent = on;
    m_parentLevels = levels;
}

cGameObject* cMagicEmitterRender::SimulationSpace() const { return AncestorOf(m_object, m_parentLevels); }

// ---------------------------------------------------------------------------
// Animation interface
// ---------------------------------------------------------------------------

void cMagicEmitterRender::play(const std::string& name)
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() == 0)
        return;
    if (name == m_emitter.GetName()) {
        m_bSkipUpdate = true;
        m_emitter.SetInterrupt(false);
        m_emitter.Play();
    } else if (name == "interrupt") {
        m_emitter.SetInterrupt(true);
    }
}

void cMagicEmitterRender::resume()
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() == 0)
        return;
    m_emitter.SetInterrupt(false);
    if (!m_emitter.IsPlaying()) {
        m_bSkipUpdate = true;
        m_emitter.Play();
    }
}

void cMagicEmitterRender::stop()
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() != 0)
        m_emitter.Stop();
}

void cMagicEmitterRender::set_loop(const std::string& name, bool loop)
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() != 0 && name == m_emitter.GetName())
        Magic_SetLoopMode(m_emitter.GetHandle(), loop ? MAGIC_LOOP : MAGIC_NOLOOP);
}

bool cMagicEmitterRender::is_looped() const
{
    cMagicEmitterManager::ScopedLock lock;
    return Magic_GetLoopMode(m_emitter.GetHandle()) == MAGIC_LOOP;
}

void cMagicEmitterRender::set_time(float time)
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() != 0)
        m_emitter.SetTime(time);
}

void cMagicEmitterRender::set_progress(float progress)
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() != 0)
        m_emitter.SetTime(progress * m_emitter.GetLength());
}

float cMagicEmitterRender::length() const
{
    cMagicEmitterManager::ScopedLock lock;
    return m_emitter.GetHandle() != 0 ? m_emitter.GetLength() : 0.f;
}

float cMagicEmitterRender::time() const
{
    cMagicEmitterManager::ScopedLock lock;
    return m_emitter.GetHandle() != 0 ? m_emitter.GetTime() : 0.f;
}

bool cMagicEmitterRender::is_animation_playing() const
{
    cMagicEmitterManager::ScopedLock lock;
    return m_emitter.GetHandle() != 0 && m_emitter.IsPlaying();
}

bool cMagicEmitterRender::is_animation_playing(const std::string& name) const
{
    cMagicEmitterManager::ScopedLock lock;
    return is_animation_playing() && name == m_emitter.GetName();
}

bool cMagicEmitterRender::is_selected_animation(const std::string& name) const
{
    cMagicEmitterManager::ScopedLock lock;
    return m_emitter.GetHandle() != 0 && name == m_emitter.GetName();
}

const std::string& cMagicEmitterRender::animation_name() const
{
    cMagicEmitterManager::ScopedLock lock;
    if (m_emitter.GetHandle() == 0)
        return m_empty;
    // One name for every render, refreshed by each call (game thread).
    static std::string name;
    name = m_emitter.GetName();
    return name;
}

bool cMagicEmitterRender::HasSomethingToRender() const { return is_animation_playing(); }

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

void cMagicEmitterRender::Update(float dt)
{
    if (!m_bSkipUpdate && m_emitter.GetHandle() != 0 && m_object != nullptr) {
        {
            cMagicEmitterManager::ScopedLock lock;
            cMatrix4x4 transform = m_object->geometry().GetWorldMatrix();
            if (m_bSimOverParent)
                transform = transform * SimulationSpace()->geometry().inverse();
            m_emitter.SetTransform(transform);
            m_emitter.Update(dt);
        }
        UpdateBoundingBox();
    }
    m_bSkipUpdate = false;
}

void cMagicEmitterRender::UpdateBoundingBox()
{
    if (!m_bSimOverParent || m_object == nullptr)
        return;
    cMagicEmitterManager::ScopedLock lock;
    const int handle = m_emitter.GetHandle();
    MAGIC_BBOX box;
    if (Magic_RecalcBBox(handle) == MAGIC_ERROR || Magic_GetBBox(handle, &box) == MAGIC_ERROR)
        return;
    MAGIC_POSITION position = {0.f, 0.f};
    Magic_GetEmitterPosition(handle, &position);
    const cVector3d a = cVector3d(box.left - position.x, box.top - position.y, 0.f) *
                        cMagicEmitter::g_RightHandToLeftHand;
    const cVector3d b = cVector3d(box.right - position.x, box.bottom - position.y, 1.f) *
                        cMagicEmitter::g_RightHandToLeftHand;
    m_object->geometry().SetLocalBBox(cBoundingBox(a, b));
    m_object->geometry().MarkBBoxChanged();
}

uint32_t cMagicEmitterRender::VertexColor(uint32_t kitColor, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    const uint32_t red = std::min(kitColor & 0xFFu, r);
    const uint32_t green = std::min((kitColor >> 8) & 0xFFu, g);
    const uint32_t blue = std::min((kitColor >> 16) & 0xFFu, b);
    const uint32_t alpha = std::min(kitColor >> 24, a);
    return alpha << 24 | red << 16 | green << 8 | blue;
}

void cMagicEmitterRender::Render()
{
    cGraphics* g = ParticleDevice();
    if (g == nullptr || m_object == nullptr || !m_material)
        return;
    const sColor& colour = m_object->geometry().GetWorldColor();
    const uint32_t R = ColorChannelByte(colour.r), G = ColorChannelByte(colour.g), B = ColorChannelByte(colour.b),
                   A = ColorChannelByte(colour.a);

    std::size_t lists = 0;
    {
        cMagicEmitterManager::ScopedLock lock;
        if (!m_emitter.IsPlaying())
            return;
        const cMatrix4x4 space =
            m_bSimOverParent ? SimulationSpace()->geometry().GetWorldMatrix() : cMatrix4x4();
        g->SetWorldMatrix(cMagicEmitter::g_RightHandToLeftHand * space);

        MAGIC_RENDERED_LIST list;
        Magic_CreateFirstRenderedParticlesList(m_emitter.GetHandle(), &list);
        while (list.particles_count != 0) {
            if (m_elements.size() <= lists)
                m_elements.emplace_back();
            EmitterElement& element = m_elements[lists++];
            element.m_list = list;
            element.m_particles.clear();
            element.m_particles.reserve(kQuadsPerDraw);
            for (int i = 0; i < list.particles_count; ++i) {
                MAGIC_PARTICLE_VERTEXES record = {};
                Magic_GetNextParticleVertexes(&record);
                element.m_particles.push_back(record);
            }
            Magic_CreateNextRenderedParticlesList(&list);
        }
    }

    const bool depthWrite = g->IsZWriteEnabled();
    g->EnableZWrite(false);
    for (std::size_t e = 0; e < lists; ++e) {
        const EmitterElement& element = m_elements[e];
        const int index = element.m_list.texture_id;
        if (index < 0 || static_cast<std::size_t>(index) >= m_textures.size()) {
            if (!m_badTextureLogged) {
                m_badTextureLogged = true;
                LOG_ERROR("magic emitter \"%s\": the kit names texture %d of %u; its particles are not drawn",
                          m_emitterResource ? m_emitterResource->GetName().c_str() : "", index,
                          unsigned(m_textures.size()));
            }
            continue;
        }
        m_vertexBuffer.resize(kVerticesPerDraw);
        m_vertexBuffer.select();
        g->GetQuadIndexBuffer()->select();
        SetParticleTexture(*m_material, m_textures[static_cast<std::size_t>(index)], m_blank);
        m_material->SetBlendState(element.m_list.intense ? BLEND_ADDITIVE : BLEND_ALPHA);

        unsigned char* out = static_cast<unsigned char*>(m_vertexBuffer.lock(0, 0, LOCK_WRITE));
        if (out == nullptr)
            break;
        unsigned written = 0;
        bool locked = true;
        for (const MAGIC_PARTICLE_VERTEXES& p : element.m_particles) {
            if (written == kVerticesPerDraw) {
                m_vertexBuffer.unlock();
                m_material->Begin();
                g->DrawIndexed(0, written, 0, written / 2);
                m_material->End();
                written = 0;
                out = static_cast<unsigned char*>(m_vertexBuffer.lock(0, 0, LOCK_WRITE));
                if (out == nullptr) {
                    locked = false;
                    break;
                }
            }
            const uint32_t word = VertexColor(p.color, R, G, B, A);
            const sParticleVertex quad[4] = {{p.x1, p.y1, 0.f, word, p.u1, p.v1},
                                             {p.x2, p.y2, 0.f, word, p.u2, p.v2},
                                             {p.x3, p.y3, 0.f, word, p.u3, p.v3},
                                             {p.x4, p.y4, 0.f, word, p.u4, p.v4}};
            CopyQuadsForDevice(out + written * sizeof(sParticleVertex), quad, 4);
            written += 4;
        }
        if (!locked)
            break;
        m_vertexBuffer.unlock();
        m_material->Begin();
        g->DrawIndexed(0, written, 0, written / 2);
        m_material->End();
    }
    g->EnableZWrite(depthWrite);
}

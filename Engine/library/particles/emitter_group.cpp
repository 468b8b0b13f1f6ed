/*
 * Plays a group of emitters and draws their particles. SetData matches the emitters to the
 * descriptions, Update steps them with the current camera and decides whether the group goes on,
 * and Render turns the surviving particles into quads. Update has to come before Render, because
 * the vertices and depths that Render uses are stored in the particles. The emitters depend on one
 * another through the particle limit, which they consume in list order.
 */
#include "emitter_group.h"

#include <algorithm>

#include "camera.h"
#include "emitter.h"
#include "emitter_data.h"
#include "graphics.h"
#include "particle_draw.h"
#include "shader_resource.h"
#include "texture.h"

// Refilled for each emitter during Render. The pointers are only good until a particle vector
// changes, so nothing may read them outside that loop.
std::vector<sPart*> cEmitterGroup::g_pointers;

namespace {

struct sSorter {
    bool operator()(const sPart* a, const sPart* b) const { return DepthLess(a->m_depth, b->m_depth); }
};

}  // namespace

cEmitterGroup::cEmitterGroup(const cEmitterGroupData* data)
    : m_vertex_buffer(kParticleVertexFvf, nullptr, 0), m_material(MakeParticleMaterial())
{
    if (g_pointers.capacity() < 1000)
        g_pointers.reserve(1000);
    // The material must exist by now, since SetData goes through SetTexture, which dereferences
    // it.
    SetData(data);
}

cEmitterGroup::~cEmitterGroup()
{
    for (cEmitter* e : m_emitters)
        delete e;
    m_emitters.clear();
    m_material.reset();
}

void cEmitterGroup::SetData(const cEmitterGroupData* data)
{
    m_data = data;
    SetTexture(data ? data->m_texture : res_ptr<cTextureResource>());
    m_length = 0.f;
    const size_t wanted = data ? data->m_emitters.size() : 0;
    for (size_t i = 0; i < m_emitters.size() && i < wanted; ++i) {
        m_emitters[i]->SetData(data->m_emitters[i]);
        m_length = std::max(m_length, data->m_emitters[i]->m_max_time);
    }
    // Surplus emitters are deleted from the back, so those left still match the descriptions by
    // index. Null data makes the wanted number 0 and removes them all.
    while (m_emitters.size() > wanted) {
        delete m_emitters.back();
        m_emitters.pop_back();
    }
    for (size_t i = m_emitters.size(); i < wanted; ++i) {
        m_emitters.push_back(new cEmitter(data->m_emitters[i]));
        m_length = std::max(m_length, data->m_emitters[i]->m_max_time);
    }
}

void cEmitterGroup::SetTexture(const res_ptr<cTextureResource>& texture)
{
    SetParticleTexture(*m_material, texture, m_blank);
}

void cEmitterGroup::SetShader(const std::string& name) { m_material->m_shader = name; }

void cEmitterGroup::Update(float dt, const sColor& color)
{
    if (!m_playing)
        return;
    const float d = dt * m_speed;
    cGraphics* g = ParticleDevice();
    const cCamera* camera = g ? g->GetCurrentCamera() : nullptr;
    // Leaving here keeps the count, the active flag and all clocks as the previous update left
    // them.
    if (camera == nullptr)
        return;
    const sCameraMatrix record(camera->m_view);
    m_count = 0;
    m_active = false;
    bool allEnded = true;
    // The emitters share the particle limit: the particles alive when the
    // frame began and those born in it so far (particles that die within
    // the frame still took their part, so a frame's births stay bounded).
    size_t taken = 0;
    for (const cEmitter* e : m_emitters)
        taken += e->m_particles.size();
    for (cEmitter* e : m_emitters) {
        // The emitter's own particles are subtracted because Emit adds them itself. With 100 and
        // 50 alive, the first emitter is told 50; if it emits 10, the second is told 160 - 50 =
        // 110.
        e->Update(m_position, record, d, m_count, m_loop, color, taken - e->m_particles.size());
        taken += e->m_born;
        allEnded = allEnded && e->m_time >= e->m_length;
        if (!e->m_particles.empty())
            m_active = true;
    }
    m_active = m_active || !allEnded;
    // Without loop, the group plays on past its length until the last particle is gone. Clocks are
    // set back in both cases, so a stopped group can be started again from 0.
    if (allEnded && (m_loop || !m_active)) {
        for (cEmitter* e : m_emitters)
            e->m_time = 0.f;
        if (!m_loop)
            m_playing = false;
    }
}

void cEmitterGroup::Render()
{
    // The particles as they are now (the same as the last update left them
    // unless SetData dropped emitters since).
    size_t quads = 0;
    for (const cEmitter* e : m_emitters)
        quads += e->m_particles.size();
    m_vertex_buffer.resize(static_cast<unsigned>(4 * quads));
    if (m_vertex_buffer.size() == 0)
        return;
    unsigned char* out = static_cast<unsigned char*>(m_vertex_buffer.lock(0, m_vertex_buffer.size(), LOCK_WRITE));
    if (out == nullptr)
        return;
    for (cEmitter* e : m_emitters) {
        // The shared vector is cut to this emitter's particles, so the sort never mixes emitters.
        g_pointers.resize(e->m_particles.size());
        for (size_t i = 0; i < e->m_particles.size(); ++i)
            g_pointers[i] = &e->m_particles[i];
        std::sort(g_pointers.begin(), g_pointers.end(), sSorter());
        for (const sPart* p : g_pointers) {
            CopyQuadsForDevice(out, p->m_vertices, 4);
            // The write position runs on across emitters: after one with 3 particles, the next
            // starts at vertex 12.
            out += 4 * sizeof(sParticleVertex);
        }
    }
    // The buffer is released before the draw call that reads from it.
    m_vertex_buffer.unlock();
    DrawParticleQuads(m_vertex_buffer, *m_material, static_cast<uint32_t>(quads));
}

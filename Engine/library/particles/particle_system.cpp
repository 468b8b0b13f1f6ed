/*
 * Simulates and draws a particle effect described by an sParticles record. Play picks a named
 * animation; Update then advances the cycle clock, calls Emit when a burst is due, ages every
 * particle, deletes the dead ones and sorts the rest. Each cParticle draws its random properties
 * once, in its constructor, and rewrites its own four vertices on update. Render copies those
 * vertices into a dynamic buffer, so it shows the state left by the last Update. The system owns
 * its particles, but the description is only pointed to and must outlive both.
 */
#include "particle_system.h"

#include <algorithm>
#include <cmath>

#include "camera.h"
#include "graphics.h"
#include "model_controller.h"
#include "gscene_data.h"
#include "particle_draw.h"
#include "shader_resource.h"
#include "texture.h"

namespace {

// Uniform in [-1, 1).
float Signed() { return 2.f * math_lib::frand() - 1.f; }
// base x (1 + spread x s).
float Relative(float base, float spread) { return base * (spread * Signed() + 1.f); }
// base + spread x s.
float Absolute(float base, float spread) { return base + spread * Signed(); }

// Null without a device or a current camera; Update then returns before any clock moves, so the
// effect stands still.
const cCamera* CurrentCamera()
{
    cGraphics* g = ParticleDevice();
    return g ? g->GetCurrentCamera() : nullptr;
}

}  // namespace

// --- cParticle ----------------------------------------------------------------

cParticle::cParticle(const sParticles* data, const cMatrix4x4& origin, const cVector3d& displacement)
    : m_data(data), m_matrix(origin), m_position(origin.GetTranslation())
{
    // The translation already sits in m_position; what remains of the matrix only turns movement
    // steps.
    m_matrix.SetTranslation(cVector3d());
    for (sParticleVertex& v : m_vertices)
        v.color = 0xFFFFFFFFu;
    SetQuadTexCoords(m_vertices);

    const sParticles& d = *data;
    // A base of 2 with variance 0.25 gives a life from 1.5 up to 2.5.
    m_life_time = Relative(d.m_life_base, d.m_life_variance);
    // Drawn once, so both parts of the starting offset below use the same fraction.
    const float k = Signed();
    m_angle = Relative(d.m_angle_base, d.m_angle_variance);
    // q is the number of seconds a half turn takes: spin time 0.5 and count 4 without variance
    // give q = 2, or PI / 2 radians per second. A q near 0 means no spin and avoids the division.
    const float q = d.m_spin_time * Relative(static_cast<float>(d.m_spin_count), d.m_spin_variance);
    m_angular_velocity = std::fabs(q) < 1e-5f ? 0.f : math_lib::PI / q;

    // Mode 2 flies along the description's direction, turned by up to
    // m_spread x 180 degrees about a random axis across it.
    const bool directed = d.m_mode == 2;
    cVector3d direction = d.m_direction;
    if (directed) {
        direction.Normalize();
        if (d.m_spread > 0.f) {
            const float sx = Signed(), sy = Signed(), sz = Signed();
            cVector3d axis = direction.Cross(cVector3d(sx, sy, sz));
            const float turn = math_lib::frand() * d.m_spread * math_lib::PI;
            // The axis has no length when the random vector is parallel to the direction; the
            // direction then stays unturned.
            if (axis.Normalize() > 1e-5f) {
                cMatrix4x4 rotation;
                rotation.BuildAxisRotate(axis, turn);
                rotation.TransformDirection(direction, direction);
            }
        }
    }
    // Radians: `a` is measured from the +y axis and `b` runs around it, so a = 0 points straight
    // up.
    const float a = Absolute(d.m_polar_base, d.m_polar_variance);
    const float b = Absolute(d.m_azimuth_base, d.m_azimuth_variance);
    cVector3d dir = directed ? direction
                             : cVector3d(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
    if (displacement == cVector3d()) {
        if (!directed)
            dir.y = std::fabs(std::cos(a));  // never downwards from a still origin
    } else {
        // Both parts have unit length, so the sum leans halfway towards the origin's movement. Its
        // length runs from 0 (opposed) to 2 (aligned) and scales the speed with it.
        dir.Normalize();
        dir += displacement.GetNormalized();
    }
    m_size = Relative(d.m_size_base, d.m_size_variance);
    m_speed = 10.f * Relative(d.m_speed_base, d.m_speed_variance);
    m_velocity = dir * m_speed;
    // The particles of one burst start spread along their paths.
    m_offset = cVector3d(d.m_period * m_velocity.x, 0.f, d.m_period * m_velocity.z) * k + displacement * k;
}

bool cParticle::update(float dt)
{
    // Without a camera the particle neither ages nor moves; the result only tells whether it is
    // still alive.
    const cCamera* camera = CurrentCamera();
    if (camera == nullptr)
        return m_age < m_life_time;
    return update(dt, sCameraMatrix(camera->m_view));
}

bool cParticle::update(float dt, const sCameraMatrix& camera)
{
    const sParticles& d = *m_data;
    // Size factor, taken from the age before this step. With grow time 0.5, age 0.1 gives 0.2;
    // with life 2 and shrink time 0.5, age 1.75 gives 0.5. Growing wins where the two phases
    // overlap.
    float f = 1.f;
    if (d.m_grow_time > m_age)
        f = m_age / d.m_grow_time;
    else if (m_life_time - d.m_shrink_time < m_age)
        f = (m_life_time - m_age) / d.m_shrink_time;
    f = std::min(1.f, std::max(0.f, f));

    m_age += dt;
    // Acceleration scales with the particle's own speed, so fast and slow particles of one
    // description bend along similar paths.
    m_velocity += d.m_acceleration * (m_speed * dt * 10.f);
    cVector3d step;
    // Velocity is kept in the emitter's space; only the step is turned into world space.
    m_matrix.TransformDirection(step, m_velocity * dt);
    m_offset += step;
    m_angle += m_angular_velocity * dt;

    cMatrix4x4 turn;
    // Turning about the view axis spins the quad while it keeps facing the camera.
    turn.BuildAxisRotate(camera.forward, m_angle);
    const float h = 0.5f * m_size * f;
    const cVector3d centre = m_position + m_offset;
    for (int k = 0; k < 4; ++k) {
        cVector3d corner;
        turn.TransformDirection(corner, camera.corner[k] * h);
        m_vertices[k].x = centre.x + corner.x;
        m_vertices[k].y = centre.y + corner.y;
        m_vertices[k].z = centre.z + corner.z;
    }

    // Colour over the life: the timeline is the life time, or the longest
    // life the description allows for a particle that lives less than its
    // base.
    const std::vector<sColorAnimation>& keys = d.m_color_keys;
    if (!keys.empty()) {
        const float n = m_life_time < d.m_life_base ? d.m_life_base + d.m_life_variance : m_life_time;
        const float t = m_age / n;
        // The indices only move forward, which relies on keys sorted by ascending time. One long
        // step may pass several keys.
        while (m_next_key < keys.size() && keys[m_next_key].time < t) {
            m_current_key = m_next_key;
            ++m_next_key;
        }
        sColor c;
        if (m_next_key >= keys.size()) {
            // Past the last key its colour holds.
            c = keys.back().color;
        } else if (m_current_key == m_next_key) {
            // Equal indices mean that no key time has been passed yet, so the first colour holds.
            c = keys[m_current_key].color;
        } else {
            const sColorAnimation& k0 = keys[m_current_key];
            const sColorAnimation& k1 = keys[m_next_key];
            // The loop leaves k0.time < t <= k1.time, so the divisor is positive. Keys at 0.2 and
            // 0.6 with t = 0.3 give x = 0.25, three quarters of the first colour.
            const float x = (t - k0.time) / (k1.time - k0.time);
            c = k0.color * (1.f - x) + k1.color * x;
        }
        m_color = PackVertexColor(c);
        for (sParticleVertex& v : m_vertices)
            v.color = m_color;
    }
    return m_age < m_life_time;
}

// --- cParticleSystem ----------------------------------------------------------

cParticleSystem::cParticleSystem(const sParticles* data)
    : m_data(data), m_vertex_buffer(kParticleVertexFvf, nullptr, 0), m_material(MakeParticleMaterial())
{
    m_vertex_buffer.set_dynamic(true);
    if (data) {
        // The expected peak, capped: a period of 0 (or a tiny or negative
        // one) would make it unbounded.
        const double peak =
            double(data->m_emit_count) * (double(data->m_life_base) + data->m_life_variance) / data->m_period;
        // 10 particles every 0.5 seconds, with life base 2 and variance 0.5, give 50 quads and 200
        // vertices. This is only a first reservation; Render sizes the buffer to the real count.
        const uint32_t n = peak > 0.0 ? (peak < kMaxExpectedParticles ? static_cast<uint32_t>(peak)
                                                                       : kMaxExpectedParticles)
                                      : 0;
        m_vertex_buffer.resize(4 * n);
        m_particles.reserve(n);
        for (const sParticlesAnimation& a : data->m_animations)
            m_animations[a.name] = sAnimation{a.length, a.loop};
        m_texture = data->m_texture_name;
    }
    SetParticleTexture(*m_material, m_texture, m_blank);
}

cParticleSystem::~cParticleSystem()
{
    DeleteParticles();
    m_animations.clear();
}

void cParticleSystem::DeleteParticles()
{
    for (cParticle* p : m_particles)
        delete p;
    m_particles.clear();
}

void cParticleSystem::Play(const std::string& name)
{
    // An unknown name leaves the running animation untouched. A known one restarts the clocks but
    // keeps the particles still alive.
    const auto it = m_animations.find(name);
    if (it == m_animations.end())
        return;
    m_playing = true;
    m_emit_timer = 0.f;
    m_loop = it->second.loop;
    m_cycle_length = m_time_left = it->second.length;
    m_cycle_time = 0.f;
}

void cParticleSystem::Stop()
{
    // Stopping a loop lets it run on for one more full cycle length instead of cutting it off. A
    // second call, or a call on an animation that does not loop, changes nothing.
    if (m_loop)
        m_time_left = m_cycle_length;
    m_loop = false;
}

void cParticleSystem::Update(float dt)
{
    if (m_data == nullptr || !m_playing)
        return;
    const cCamera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    const sCameraMatrix record(camera->m_view);
    const sParticles& d = *m_data;

    m_cycle_time += dt;
    if (!m_loop) {
        m_time_left -= dt;
        // The end of a finite animation removes all particles at once, even those with life left.
        if (m_time_left < 0.f) {
            DeleteParticles();
            m_playing = false;
        }
    }
    if (m_cycle_length > 0.f) {
        // Wraps the clock into the cycle: length 2 and time 5.5 give 1.5.
        if (m_cycle_time > m_cycle_length)
            m_cycle_time = std::fmod(m_cycle_time, m_cycle_length);
    }
    m_emit_timer += dt;

    const float T = m_cycle_time, E = m_emit_timer, A = d.m_window_start, B = d.m_window_length;
    // Met if the window's start or end fell within the time since the last burst, or if the clock
    // is inside the window now, so a window shorter than a frame is not missed. With A = 1, B =
    // 0.1, T = 1.2 and E = 0.5, the start lies between 0.7 and 1.2. A finite animation also stops
    // emitting once less than the base life remains.
    const bool windowMet = (T - E <= A && A <= T) || (T - E <= A + B && A + B <= T) || (A <= T && T <= A + B);
    // An animation of no length has no cycle to emit in.
    if (m_cycle_length > 0.f && E >= d.m_period && (m_loop || m_time_left - d.m_life_base > 0.f) && windowMet)
        Emit();

    // Survivors are moved to the front of the same array and the tail is cut off. Particles
    // emitted just now get their first update here, which gives them vertex positions.
    size_t kept = 0;
    for (cParticle* p : m_particles) {
        if (p->update(dt, record))
            m_particles[kept++] = p;
        else
            delete p;
    }
    m_particles.resize(kept);
    // Sorting has to follow the updates, because it compares vertices they have just written.
    std::sort(m_particles.begin(), m_particles.end(),
              [](const cParticle* a, const cParticle* b) { return DepthLess(a->m_vertices[0].z, b->m_vertices[0].z); });
}

void cParticleSystem::Emit()
{
    const sParticles& d = *m_data;
    // Restarting from 0 drops any overrun, so an update emits one burst at most, however short the
    // period.
    m_emit_timer = 0.f;
    // A damaged count or a runaway rate stops at the live-particle limit.
    const size_t room = m_particles.size() < kMaxLiveParticles ? kMaxLiveParticles - m_particles.size() : 0;
    const int count = d.m_emit_count > 0 ? static_cast<int>(std::min<size_t>(size_t(d.m_emit_count), room)) : 0;
    const cModel* shape = m_shape ? m_shape->model() : nullptr;
    if (shape == nullptr) {
        // The first burst has no earlier origin to compare with, so its displacement is zero.
        if (!m_origin_known) {
            m_previous_origin = m_origin;
            m_origin_known = true;
        }
        const cVector3d displacement = m_origin.GetTranslation() - m_previous_origin.GetTranslation();
        for (int i = 0; i < count; ++i)
            m_particles.push_back(new cParticle(m_data, m_origin, displacement));
        m_previous_origin = m_origin;
        return;
    }
    const cVector3d size = shape->bbox.IsEmpty() ? cVector3d() : shape->bbox.GetSize();
    // Half the diagonal of the box in x and y: a 6 by 8 box gives r = 5.
    const float r = 0.5f * std::sqrt(size.x * size.x + size.y * size.y);
    for (int i = 0; i < count; ++i) {
        const float sx = Signed();
        const float sy = Signed();
        cVector3d dir(sx, sy, 0.f);
        dir.Normalize();
        cRay ray;
        // The ray starts on that circle and runs inwards to the centre. A hit bounds the random
        // distance from the centre along `dir`; without a hit the particle starts at the centre.
        ray.origin = dir * r;
        ray.direction = dir * -r;
        cVector3d start;
        cVector3d hit;
        if (m_collision.GetIntersection(ray, hit)) {
            const float distance = hit.Length();
            if (distance != 0.f)
                start = dir * (math_lib::frand() * distance);
        }
        // Only the origin's translation is passed on, and a zero displacement selects the
        // still-origin case of the constructor.
        m_particles.push_back(new cParticle(m_data, cMatrix4x4(start + m_origin.GetTranslation()), cVector3d()));
    }
}

void cParticleSystem::Render()
{
    cGraphics* g = ParticleDevice();
    if (g == nullptr)
        return;
    const uint32_t quads = static_cast<uint32_t>(m_particles.size());
    m_vertex_buffer.resize(4 * quads);
    if (quads == 0)
        return;
    unsigned char* out = static_cast<unsigned char*>(m_vertex_buffer.lock(0, 4 * quads, LOCK_WRITE));
    // If the lock fails, this frame is skipped and the particles stay as they are.
    if (out == nullptr)
        return;
    for (uint32_t i = 0; i < quads; ++i)
        CopyQuadsForDevice(out + i * 4 * sizeof(sParticleVertex), m_particles[i]->m_vertices, 4);
    m_vertex_buffer.unlock();
    // The vertices are already in world space, so the world matrix must be identity.
    g->SetWorldMatrix(cMatrix4x4());
    DrawParticleQuads(m_vertex_buffer, *m_material, quads);
}

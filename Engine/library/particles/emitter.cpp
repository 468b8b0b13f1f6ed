/*
 * Runs a single emitter: a clock, a float accumulator of births that are due, and a vector of live
 * particles. Update moves the clock first, lets Emit spend what the accumulator held from the
 * frame before, and then has the description's tracks refill the accumulator and set the emitter's
 * record. The particles are then updated from that record, and those that report their end are
 * removed. A fresh emitter therefore emits nothing in its first frame.
 */
#include "emitter.h"

#include <algorithm>
#include <cmath>

#include "emitter_data.h"
#include "track_base.h"
#include "utils.h"

cEmitter::cEmitter(const cEmitterData* data) : m_own(cVector3d(), 3.f)
{
    sPart::PART_NUMBER = 0;
    m_particles.reserve(1000);
    SetData(data);
}

void cEmitter::SetData(const cEmitterData* data)
{
    m_data = data;
    m_box_flag = 0;
    m_length = 0.f;
    if (data) {
        data->SetNonExistsValues(m_own);
        m_length = std::max(0.f, data->m_max_time);
    }
}

void cEmitter::Emit(const cVector3d& position, size_t others)
{
    m_born = 0;
    const float whole = std::trunc(m_emit_accumulator);
    // Written as a negation so that a NaN accumulator returns here too.
    if (!(whole >= 1.f))
        return;
    // The fraction carries over: 2.7 gives two births now and leaves 0.7 for later frames.
    m_emit_accumulator -= whole;
    // A runaway emission (a damaged rate or event value) stops at the
    // group's particle limit; the surplus is dropped.
    const size_t first = m_particles.size();
    const size_t live = first + others;
    const size_t room = live < kMaxLiveParticles ? kMaxLiveParticles - live : 0;
    // The comparison is made in float because converting a value too large for size_t is
    // undefined. With room for 30, a whole part of 50 gives 30 births.
    const size_t n = whole >= float(room) ? room : static_cast<size_t>(whole);
    m_born = n;
    m_particles.resize(first + n);
    for (size_t i = first; i < m_particles.size(); ++i)
        m_particles[i] = sPart();
    for (size_t i = first; i < m_particles.size(); ++i) {
        sPart& p = m_particles[i];
        cVector3d origin = position;
        if (m_box_flag == 1) {
            for (int axis = 0; axis < 3; ++axis) {
                const float low = position[axis] - m_box_half_size[axis];
                const float high = position[axis] + m_box_half_size[axis];
                origin[axis] = high > low ? low + math_lib::frand() * (high - low) : low;
            }
        }
        p.Init(origin, m_own.m_life_time);
        for (int parameter = 0; parameter < TRACK_PARAMETER_COUNT; ++parameter) {
            // Zero alternatives must not reach the modulo. A list holds at most 255 tracks, so a
            // choice is at most 254 and cannot be mistaken for the 255 that means none.
            const size_t alternatives = m_data ? m_data->m_alternatives[parameter].size() : 0;
            p.m_selectors[parameter] =
                alternatives == 0 ? uint8_t(255) : static_cast<uint8_t>(math_lib::rand() % alternatives);
        }
    }
}

void cEmitter::Update(const cVector3d& position, const sCameraMatrix& camera, float dt, uint32_t& count, bool loop,
                      const sColor& color, size_t others)
{
    m_frame_delta = dt;
    m_time += dt;
    m_born = 0;
    bool emit = true;
    if (m_time >= m_length) {
        if (loop) {
            if (std::fabs(m_length) < 1e-5f || m_time - m_length >= m_length) {
                m_time = dt;
                m_frame_delta = dt;
            } else {
                // The overshoot starts the next cycle: with length 2, clock 1.9 and dt 0.3, the
                // clock becomes 0.2 and the tracks see a delta of 0.2. The particles still age by
                // the full dt below.
                m_time -= m_length;
                m_frame_delta = m_time;
            }
        } else {
            m_emit_accumulator = 0.f;
            emit = false;
        }
    }
    if (emit)
        Emit(position, others);
    if (m_data) {
        m_data->ResetValues(m_own, m_emit_accumulator, m_frame_delta, color);
        for (sPart& p : m_particles)
            p.Reset();
        for (const cTrackBase* t : m_data->m_emitter_tracks)
            t->Calculate(this);
        for (const cTrackBase* t : m_data->m_particle_tracks)
            t->Calculate(this);
    }
    for (size_t i = 0; i < m_particles.size();) {
        // The index stays put after a removal, so the particle that now occupies the slot is
        // updated as well.
        if (m_particles[i].Update(m_own, camera, dt))
            ++i;
        else
            utils::FastRemove(m_particles, i);
    }
    count += static_cast<uint32_t>(m_particles.size());
    // Room far beyond the live particles goes back: emitters taking turns at
    // a runaway emission would otherwise each keep room for all of it.
    constexpr size_t kKeptRoom = 4096;
    if (m_particles.capacity() > kKeptRoom && m_particles.size() < m_particles.capacity() / 4)
        m_particles.shrink_to_fit();
    // The own record keeps the life time its tracks set this frame: the
    // particles the next frame emits are born with it.
}

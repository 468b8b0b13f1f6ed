#pragma once
// cEmitter: one running emitter of an emitter group.  It keeps the emitter's
// clock, turns its emit accumulator into particles, lets the description's
// tracks set its own record and its particles each frame, moves, ages and
// billboards every particle and drops the dead ones.
//
// One update, in order: advance the clock (wrapping at the length when the
// group loops; without loop the emitter stops emitting at its length), emit
// the whole part of the accumulator, clear the own record (ResetValues) and
// every particle (sPart::Reset), run the emitter tracks then the particle
// tracks, update the particles.
//
// New particles take the own record's life time as the previous frame's
// tracks left it (the default from the description before the first frame).
//
//     cEmitter e(&data);            // data: a loaded cEmitterData
//     uint32_t count = 0;
//     e.Update(position, camera, dt, count, loop, sColor(1, 1, 1, 1));
#include <cstddef>
#include <cstdint>
#include <vector>

#include "math_lib.h"
#include "particle_part.h"

class cEmitterData;

class cEmitter {
public:
    explicit cEmitter(const cEmitterData* data);

    // Points the emitter at another description; clock, particles and
    // accumulator stay.
    void SetData(const cEmitterData* data);
    // Turns the whole part of the accumulator into particles at `position`,
    // as many as kMaxLiveParticles leaves room for beside the emitter's own
    // particles and `others` (the surplus is dropped); sets m_born.
    void Emit(const cVector3d& position, size_t others = 0);
    // One frame; adds the particles alive afterwards to `count`.  `others`:
    // the particles the group's other emitters take of the limit (Emit).
    // Room the particles no longer need is given back.
    void Update(const cVector3d& position, const sCameraMatrix& camera, float dt, uint32_t& count, bool loop,
                const sColor& color, size_t others = 0);

    float m_length = 0.f;       // seconds
    float m_time = 0.f;         // the emitter's clock
    float m_frame_delta = 0.f;  // this frame's delta as the tracks see it
    sPart m_own;                // the emitter's own record
    std::vector<sPart> m_particles;
    float m_emit_accumulator = 0.f;
    size_t m_born = 0;           // particles the last update emitted
    const cEmitterData* m_data = nullptr;  // not owned
    uint32_t m_box_flag = 0;     // 1: emit at random points of a box
    cVector3d m_box_half_size;
};

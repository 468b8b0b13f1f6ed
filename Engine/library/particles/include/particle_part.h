#pragma once
// sPart: the parameter values of one particle of an engine emitter, and in
// the same form the emitter's own values (its "own record"), which every
// particle adds to its own when it is placed.  sCameraMatrix: the camera as
// the particles face it, built once per emitter-group update.
//
// Every frame the emitter clears each particle's parameters (Reset), lets its
// tracks add or set them, then calls Update, which ages the particle and
// builds its camera-facing quad from the closed-form motion:
//     P = origin + position + velocity t + 0.5 t^2 mass acceleration
// (each term the particle's value plus the own record's), t = age.
//
// The table of 100 stable random numbers (m_random_static) is shared by all
// records: GetRandom(slot) reads entry (m_random_offset + slot) mod 100, the
// same number for the record's whole life.  The track factory fills it once
// per process (InitRandom).
#include <cstdint>

#include "math_lib.h"
#include "particle_vertex.h"
#include "track_base.h"

struct sCameraMatrix {
    cVector3d right;
    cVector3d up;
    cVector3d forward;
    cVector3d origin;
    // Corner directions 0..3: -right-up, up-right, right+up, right-up.
    cVector3d corner[4];

    sCameraMatrix() = default;
    // From a view matrix (world to camera, row vectors): right, up and
    // forward are its first three columns, origin the fourth.
    explicit sCameraMatrix(const cMatrix4x4& view);
};

struct sPart {
    cVector3d m_position;              // parameter 0 (11, 12, 13)
    cVector3d m_velocity;              // parameter 1 (14, 15, 16)
    cVector3d m_acceleration;          // parameter 2 (17, 18, 19)
    cVector3d m_origin;                // world position at emission
    float m_angle = 0.f;               // parameter 3, radians
    float m_angular_velocity = 0.f;    // parameter 4
    float m_angular_acceleration = 0.f;// parameter 5
    float m_scale = 0.f;               // parameter 7: full quad width
    float m_mass = 0.f;                // parameter 6
    float m_life_time = 0.f;           // parameter 10, seconds
    float m_age = 0.f;                 // seconds since emission
    sColor m_color{1.f, 1.f, 1.f, 1.f};// parameter 8
    // Per parameter: which alternative track acts on this particle (255: none).
    uint8_t m_selectors[TRACK_PARAMETER_COUNT];
    sParticleVertex m_vertices[4];     // the quad, corners 0..3
    float m_depth = 0.f;               // distance along the camera's forward axis
    int32_t m_random_offset = 0;       // start in the stable random table

    // A blank record taking the next PART_NUMBER as its random offset.
    sPart();
    // A record at `origin` with that life time (also takes a PART_NUMBER).
    sPart(const cVector3d& origin, float lifeTime);

    // A new particle at `origin`: age 0, motion, angle, scale and mass 0,
    // white opaque vertices; keeps the random offset and the selectors.
    void Init(const cVector3d& origin, float lifeTime);
    // The per-frame clearing: motion, angles, scale and mass 0, colour white.
    void Reset();
    // Ages the particle by dt and builds its quad against the own record;
    // true while it lives (age below its life time).
    bool Update(const sPart& own, const sCameraMatrix& camera, float dt);
    // The record's stable random number for a slot.
    float GetRandom(uint32_t slot) const
    {
        return m_random_static[(static_cast<uint64_t>(m_random_offset) + slot) % kRandomCount];
    }

    static constexpr uint32_t kRandomCount = 100;
    static float m_random_static[kRandomCount];
    // Fills the stable random table from math_lib::frand, in index order.
    static void InitRandom();
    // Where the next record's random offset comes from; constructing an
    // emitter sets it to 0.  It wraps to 0 past the largest int32 value.
    static uint32_t PART_NUMBER;

private:
    static int32_t NextRandomOffset();
};

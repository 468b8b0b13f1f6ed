#pragma once
// sParticles: one effect of the older particle system, as a psys file holds
// it (resource type "particle", extension "psys").
//
// The file, little-endian, no header: 144 bytes of fixed fields in the
// order of the record below (three integers: m_emit_count, m_spin_count,
// m_mode; the rest floats; the unused slots at 4, 68, 76 and 84 are skipped),
// then u32 + bytes texture name, u32 colour key count and per key 20 bytes
// (time, red, green, blue, alpha), u32 animation count and per animation
// u32 + bytes name, f32 length, u8 loop.
//
// A field the file cannot deliver in full reads as 0 (a short colour key is
// opaque white); a count larger than the records the remaining bytes can
// begin is cut down to them (logged).
//
//     sParticles effect;
//     StreamConverter::Read(&stream, effect);
#include <cstdint>
#include <string>
#include <vector>

#include "math_lib.h"
#include "stream.h"

// A colour key: the colour at a fraction of the particle's life.
struct sColorAnimation {
    float time = 0.f;
    sColor color{1.f, 1.f, 1.f, 1.f};
};

// A named way of playing the effect.
struct sParticlesAnimation {
    std::string name;
    float length = 0.f;  // seconds
    bool loop = false;
};

struct sParticles {
    int32_t m_emit_count = 0;       // particles per emission
    int32_t m_unused_4 = 0;
    float m_period = 0.f;           // least time between emissions
    float m_spin_time = 0.f;
    float m_window_start = 0.f;     // emission window within the cycle
    float m_window_length = 0.f;
    float m_life_base = 0.f;
    float m_life_variance = 0.f;    // relative
    float m_speed_base = 0.f;       // x 10
    float m_speed_variance = 0.f;   // relative
    float m_size_base = 0.f;        // quad width
    float m_size_variance = 0.f;    // relative
    int32_t m_spin_count = 0;
    float m_spin_variance = 0.f;    // relative
    float m_angle_base = 0.f;       // radians
    float m_angle_variance = 0.f;   // relative
    int32_t m_mode = 0;             // 2: along m_direction, spread by m_spread
    float m_unused_68[6] = {};
    float m_polar_base = 0.f;       // angle from +y, radians
    float m_polar_variance = 0.f;   // absolute
    float m_azimuth_base = 0.f;     // angle around y, radians
    float m_azimuth_variance = 0.f; // absolute
    cVector3d m_direction;
    cVector3d m_acceleration;       // x speed x 10
    float m_spread = 0.f;           // in units of 180 degrees
    float m_grow_time = 0.f;
    float m_shrink_time = 0.f;
    std::string m_texture_name;
    std::vector<sColorAnimation> m_color_keys;
    std::vector<sParticlesAnimation> m_animations;
};

// The size of the fixed part of a psys file.
constexpr uint32_t kPsysFixedSize = 144;

namespace StreamConverter {
template <>
void Read<sParticles>(cStream* stream, sParticles& particles);
// The same form, for the tools that write psys files.
template <>
void Write<sParticles>(cStream* stream, const sParticles& particles);
}  // namespace StreamConverter

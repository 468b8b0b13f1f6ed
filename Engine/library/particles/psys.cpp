/*
 * Converts an sParticles description to and from its stream layout. Both directions visit the
 * fields in one fixed order: the numeric fields, the texture name, the colour keys, then the
 * animations. The reader joins some neighbouring fields into one request, which leaves the layout
 * alone but decides what a truncated stream leaves behind. A change of order or width on one side
 * must be repeated on the other.
 */
#include "psys.h"

#include <cstring>

#include "track_stream.h"
#include "utils.h"

namespace {

// Reads n bytes in one request; false when fewer arrive (then `out` holds
// what came, the rest zero).
bool ReadBlock(cStream* s, unsigned char* out, unsigned long n)
{
    // Clearing first makes undelivered bytes zero; the colour key loop depends on this when it
    // decodes the time of a cut key.
    std::memset(out, 0, n);
    return s->read(out, n) == n;
}

void Word(const unsigned char* b, int32_t& v) { v = static_cast<int32_t>(utils::ReadLE32(b)); }
void Word(const unsigned char* b, float& v)
{
    // memcpy moves the bit pattern without breaking the aliasing rules: the word 0x3F800000
    // becomes 1.0.
    const uint32_t u = utils::ReadLE32(b);
    std::memcpy(&v, &u, 4);
}

// One 4-byte field: 0 on a short read.
template <class T>
void Read4(cStream* s, T& v)
{
    unsigned char b[4];
    if (ReadBlock(s, b, 4))
        Word(b, v);
    else
        v = 0;
}

// Two adjacent 4-byte fields in one 8-byte read: both 0 on a short read.
template <class A, class B>
void Read8(cStream* s, A& a, B& b)
{
    // The pair stands or falls together: with 6 of the 8 bytes left, the first field is dropped
    // too, although its 4 bytes arrived.
    unsigned char buf[8];
    if (ReadBlock(s, buf, 8)) {
        Word(buf, a);
        Word(buf + 4, b);
    } else {
        a = 0;
        b = 0;
    }
}

// A vector in one 12-byte read: a short read keeps the bytes that arrived
// over the vector's value.
void Read12(cStream* s, cVector3d& v)
{
    unsigned char b[12];
    // The buffer starts with the vector's present components in stream byte order, so bytes the
    // read leaves alone decode to their old values. If only 4 bytes arrive, just the first
    // component changes.
    for (int c = 0; c < 3; ++c) {
        uint32_t u;
        std::memcpy(&u, &v[c], 4);
        utils::WriteLE32(b + 4 * c, u);
    }
    s->read(b, sizeof(b));
    for (int c = 0; c < 3; ++c)
        Word(b + 4 * c, v[c]);
}

// Five 4-byte words: the time and four colour channels.
constexpr uint32_t kColorKeySize = 20;
constexpr uint32_t kAnimationMinSize = 9;

}  // namespace

namespace StreamConverter {

template <>
void Read<sParticles>(cStream* s, sParticles& p)
{
    Read4(s, p.m_emit_count);
    Read4(s, p.m_unused_4);
    Read4(s, p.m_period);
    Read4(s, p.m_spin_time);
    Read4(s, p.m_window_start);
    Read4(s, p.m_window_length);
    Read8(s, p.m_life_base, p.m_life_variance);
    Read8(s, p.m_speed_base, p.m_speed_variance);
    Read8(s, p.m_size_base, p.m_size_variance);
    Read8(s, p.m_spin_count, p.m_spin_variance);
    Read8(s, p.m_angle_base, p.m_angle_variance);
    Read4(s, p.m_mode);
    Read8(s, p.m_unused_68[0], p.m_unused_68[1]);
    Read8(s, p.m_unused_68[2], p.m_unused_68[3]);
    Read8(s, p.m_unused_68[4], p.m_unused_68[5]);
    Read8(s, p.m_polar_base, p.m_polar_variance);
    Read8(s, p.m_azimuth_base, p.m_azimuth_variance);
    Read12(s, p.m_direction);
    Read12(s, p.m_acceleration);
    Read4(s, p.m_spread);
    Read4(s, p.m_grow_time);
    Read4(s, p.m_shrink_time);

    s->get(p.m_texture_name);

    // The stored count is bounded before the resize, so a damaged one cannot demand a huge
    // allocation. With 50 bytes left, (50 + 19) / 20 admits 3 keys, the last one partial.
    p.m_color_keys.resize(BoundRecordCount(s, s->get<uint32_t>(), kColorKeySize, "psys colour key"));
    for (sColorAnimation& k : p.m_color_keys) {
        unsigned char b[kColorKeySize];
        const bool whole = ReadBlock(s, b, kColorKeySize);
        Word(b, k.time);
        if (whole) {
            Word(b + 4, k.color.r);
            Word(b + 8, k.color.g);
            Word(b + 12, k.color.b);
            Word(b + 16, k.color.a);
        } else {
            // A cut key turns opaque white instead of mixing channels that arrived with zeros.
            k.color = sColor(1.f, 1.f, 1.f, 1.f);
        }
    }

    p.m_animations.resize(BoundRecordCount(s, s->get<uint32_t>(), kAnimationMinSize, "psys animation"));
    for (sParticlesAnimation& a : p.m_animations) {
        s->get(a.name);
        a.length = s->get<float>();
        a.loop = s->get<uint8_t>() != 0;
    }
}

template <>
void Write<sParticles>(cStream* s, const sParticles& p)
{
    s->put(p.m_emit_count);
    s->put(p.m_unused_4);
    for (float v : {p.m_period, p.m_spin_time, p.m_window_start, p.m_window_length, p.m_life_base,
                    p.m_life_variance, p.m_speed_base, p.m_speed_variance, p.m_size_base, p.m_size_variance})
        s->put(v);
    // Put on its own, outside the float lists, so it goes out with its declared type; its place
    // must still match the reads.
    s->put(p.m_spin_count);
    for (float v : {p.m_spin_variance, p.m_angle_base, p.m_angle_variance})
        s->put(v);
    s->put(p.m_mode);
    for (float v : p.m_unused_68)
        s->put(v);
    for (float v : {p.m_polar_base, p.m_polar_variance, p.m_azimuth_base, p.m_azimuth_variance, p.m_direction.x,
                    p.m_direction.y, p.m_direction.z, p.m_acceleration.x, p.m_acceleration.y, p.m_acceleration.z,
                    p.m_spread, p.m_grow_time, p.m_shrink_time})
        s->put(v);
    s->put(p.m_texture_name);
    s->put(static_cast<uint32_t>(p.m_color_keys.size()));
    for (const sColorAnimation& k : p.m_color_keys)
        for (float v : {k.time, k.color.r, k.color.g, k.color.b, k.color.a})
            s->put(v);
    s->put(static_cast<uint32_t>(p.m_animations.size()));
    for (const sParticlesAnimation& a : p.m_animations) {
        s->put(a.name);
        s->put(a.length);
        s->put(static_cast<uint8_t>(a.loop ? 1 : 0));
    }
}

}  // namespace StreamConverter

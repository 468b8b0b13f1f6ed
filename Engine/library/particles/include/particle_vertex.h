#pragma once
// The vertex every engine particle is drawn with: position, a colour word
// and one texture-coordinate pair, 24 bytes (the device's layout 0x142).
// Four of them, back to back, make one camera-facing quad drawn through the
// device's shared quad index buffer.
//
// The colour word is 0xAARRGGBB: blue in the lowest byte, then green, red,
// alpha.  Every particle system packs its colours with PackVertexColor, so
// the three of them agree on the word.  The device feeds the four colour
// bytes to GL in memory order as red, green, blue, alpha; CopyQuadsForDevice
// turns words into that order while it fills a vertex buffer.
//
//     sParticleVertex quad[4];
//     SetQuadTexCoords(quad);
//     quad[0].color = PackVertexColor(sColor(1, 0, 0, 1));   // 0xFFFF0000
#include <cstddef>
#include <cstdint>

#include "math_lib.h"

struct sParticleVertex {
    float x = 0.f, y = 0.f, z = 0.f;
    uint32_t color = 0;
    float u = 0.f, v = 0.f;
};
static_assert(sizeof(sParticleVertex) == 24, "a particle vertex is 24 bytes");

// Live particles one emitter group (all its emitters together) or particle
// system keeps at most: a damaged emission rate or count stops there
// instead of exhausting memory.
constexpr size_t kMaxLiveParticles = 100000;

// Layout bits of the particle vertex: position, diffuse colour, one set.
constexpr uint32_t kParticleVertexFvf = 0x142;

// One colour channel as a byte: c x 255 truncated toward zero, limited to
// 0..255 (channels are meant to lie in 0..1).
inline uint32_t ColorChannelByte(float c)
{
    const float v = c * 255.f;
    if (!(v > 0.f))  // also NaN
        return 0;
    if (v >= 255.f)
        return 255;
    return static_cast<uint32_t>(v);
}

// 0xAARRGGBB of a colour.
inline uint32_t PackVertexColor(const sColor& c)
{
    return ColorChannelByte(c.a) << 24 | ColorChannelByte(c.r) << 16 | ColorChannelByte(c.g) << 8 |
           ColorChannelByte(c.b);
}

// The colour of a word 0xAARRGGBB, each channel byte / 255.
inline sColor UnpackVertexColor(uint32_t w)
{
    return sColor(float((w >> 16) & 0xFF) / 255.f, float((w >> 8) & 0xFF) / 255.f, float(w & 0xFF) / 255.f,
                  float(w >> 24) / 255.f);
}

// The corners' texture coordinates (1, 1), (1, 0), (0, 0), (0, 1).
void SetQuadTexCoords(sParticleVertex* quad);

// Copies `count` vertices into a locked vertex buffer, each colour word
// rewritten so its bytes lie in memory as red, green, blue, alpha.
void CopyQuadsForDevice(void* destination, const sParticleVertex* source, size_t count);

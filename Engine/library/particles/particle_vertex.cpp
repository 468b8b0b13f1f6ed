/*
 * Sets the texture corners of particle quads and copies their vertices into the byte layout the
 * device reads.
 */
#include "particle_vertex.h"

#include <cstring>

void SetQuadTexCoords(sParticleVertex* quad)
{
    static const float kUV[4][2] = {{1.f, 1.f}, {1.f, 0.f}, {0.f, 0.f}, {0.f, 1.f}};
    for (int k = 0; k < 4; ++k) {
        quad[k].u = kUV[k][0];
        quad[k].v = kUV[k][1];
    }
}

void CopyQuadsForDevice(void* destination, const sParticleVertex* source, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < count; ++i, out += sizeof(sParticleVertex)) {
        sParticleVertex v = source[i];
        const uint32_t w = v.color;
        // Red, green, blue, alpha in memory, whatever the host's byte order: 0xFF102030 becomes 10
        // 20 30 FF. Only the local copy changes, so the source can be copied again.
        const unsigned char bytes[4] = {static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 8),
                                        static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 24)};
        std::memcpy(&v.color, bytes, 4);
        std::memcpy(out, &v, sizeof(v));
    }
}

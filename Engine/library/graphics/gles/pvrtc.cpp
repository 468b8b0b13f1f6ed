// Software decoder of PVRTC data (2 and 4 bits a pixel), for devices that
// cannot sample it.
//
// The format, as this decoder reads it:
// - The image is cut into blocks of 4 x 4 texels (4 bits a pixel) or 8 x 4
//   texels (2 bits a pixel), at least two blocks a side.  Each block is 64
//   bits, two little-endian 32-bit words: first the modulation word, then the
//   colour word.  Blocks are stored in twiddled (Morton) order, the block's y
//   in the lowest bit; when the block grid is not square the high bits of the
//   longer side follow the interleaved ones.
// - Colour word: bit 0 the modulation mode; bits 1-15 colour A; bits 16-31
//   colour B.  The top bit of each colour says opaque (1) or translucent (0).
//     B opaque:      R5 G5 B5            (bits 30-26, 25-21, 20-16)
//     B translucent: A3 R4 G4 B4         (bits 30-28, 27-24, 23-20, 19-16)
//     A opaque:      R5 G5 B4            (bits 14-10, 9-5, 4-1)
//     A translucent: A3 R4 G4 B3         (bits 14-12, 11-8, 7-4, 3-1)
//   Colours are widened to 5 bits a channel by repeating their top bits and
//   to 4 bits of alpha (opaque 15, translucent A3 x 2).
// - Each block's colour sits at the block's centre; a texel takes both
//   colours interpolated bilinearly from the four nearest block centres (the
//   grid wraps at the image edges).  The 5- and 4-bit values are weighted
//   with integer weights summing to the block's texel count and widened to
//   8 bits at the end.
// - Modulation: a weight w of eight, texel = (A x (8 - w) + B x w) / 8.
//   4 bits a pixel: two bits a texel, row by row from the low bits; values
//   0..3 give w = 0, 3, 5, 8, or with the mode bit set ("punch-through")
//   w = 0, 4, 4, 8 where value 2 also makes the texel fully transparent.
//   2 bits a pixel, mode bit clear: one bit a texel (w = 0 or 8).  Mode bit
//   set: two bits for each texel whose x + y is even (a checkerboard, row by
//   row), values 0..3 as w = 0, 3, 5, 8; every other texel takes the rounded
//   mean of its stored neighbours: all four when bit 0 of the modulation word
//   is clear, else the left and right ones (bit 20 clear) or the upper and
//   lower ones (bit 20 set).  Those flag bits are then replaced by the
//   upper bit of their own two-bit value.
#include <cstring>
#include <vector>

#include "log.h"
#include "pvr_texture.h"

namespace {

struct sBlockColor {
    int r, g, b, a;  // 5, 5, 5 and 4 bits
};

int Widen4To5(int v) { return (v << 1) | (v >> 3); }
int Widen3To5(int v) { return (v << 2) | (v >> 1); }

sBlockColor ColorB(uint32_t word)
{
    const uint32_t c = word >> 16;
    sBlockColor out;
    if (c & 0x8000) {
        out.r = (c >> 10) & 31;
        out.g = (c >> 5) & 31;
        out.b = c & 31;
        out.a = 15;
    } else {
        out.a = ((c >> 12) & 7) << 1;
        out.r = Widen4To5((c >> 8) & 15);
        out.g = Widen4To5((c >> 4) & 15);
        out.b = Widen4To5(c & 15);
    }
    return out;
}

sBlockColor ColorA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    sBlockColor out;
    if (c & 0x8000) {
        out.r = (c >> 10) & 31;
        out.g = (c >> 5) & 31;
        out.b = Widen4To5((c >> 1) & 15);
        out.a = 15;
    } else {
        out.a = ((c >> 12) & 7) << 1;
        out.r = Widen4To5((c >> 8) & 15);
        out.g = Widen4To5((c >> 4) & 15);
        out.b = Widen3To5((c >> 1) & 7);
    }
    return out;
}

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

unsigned Log2(uint32_t v)
{
    unsigned n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Index of block (x, y) in a grid of countX x countY blocks (powers of two).
uint32_t TwiddledIndex(uint32_t x, uint32_t y, uint32_t countX, uint32_t countY)
{
    const uint32_t minCount = countX < countY ? countX : countY;
    const unsigned bits = Log2(minCount);
    uint32_t index = 0;
    for (unsigned i = 0; i < bits; ++i) {
        index |= ((y >> i) & 1u) << (2 * i);
        index |= ((x >> i) & 1u) << (2 * i + 1);
    }
    if (countX > countY)
        index |= (x >> bits) << (2 * bits);
    else if (countY > countX)
        index |= (y >> bits) << (2 * bits);
    return index;
}

uint32_t ReadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Modulation texel kinds while the 2-bit-a-pixel checkerboard is filled in.
enum : int8_t { MOD_STORED = 0, MOD_MEAN_HV = 1, MOD_MEAN_H = 2, MOD_MEAN_V = 3 };

const int kWeights[4] = {0, 3, 5, 8};
const int kPunchWeights[4] = {0, 4, 4, 8};

}  // namespace

uint32_t PVRTCDataSize(bool do2bitMode, uint32_t width, uint32_t height)
{
    const uint32_t blockW = do2bitMode ? 8 : 4;
    uint32_t countX = width / blockW;
    uint32_t countY = height / 4;
    if (countX < 2)
        countX = 2;
    if (countY < 2)
        countY = 2;
    return countX * countY * 8;
}

bool PVRTCDecompress(const void* data, unsigned long size, bool do2bitMode, uint32_t width,
    uint32_t height, unsigned char* output)
{
    if (!data || !output || !IsPowerOfTwo(width) || !IsPowerOfTwo(height) ||
        width > kMaxImageSide || height > kMaxImageSide) {
        LOG_ERROR("PVRTC data of %u x %u not decoded (sides must be powers of two up to %lu)",
            width, height, kMaxImageSide);
        return false;
    }
    const uint32_t needed = PVRTCDataSize(do2bitMode, width, height);
    if (size < needed) {
        LOG_ERROR("PVRTC data of %u x %u not decoded: %lu bytes, %u needed", width, height, size,
            needed);
        return false;
    }

    const int blockW = do2bitMode ? 8 : 4;
    const int blockH = 4;
    const int bx = (int(width) / blockW) < 2 ? 2 : int(width) / blockW;
    const int by = (int(height) / blockH) < 2 ? 2 : int(height) / blockH;
    const int fullW = bx * blockW;
    const int fullH = by * blockH;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);

    // Colours of every block, and the modulation of every texel.
    std::vector<sBlockColor> colorsA(size_t(bx) * by), colorsB(size_t(bx) * by);
    std::vector<int8_t> weight(size_t(fullW) * fullH, 0);
    std::vector<int8_t> kind(size_t(fullW) * fullH, MOD_STORED);
    std::vector<uint8_t> punch(size_t(fullW) * fullH, 0);

    for (int y = 0; y < by; ++y) {
        for (int x = 0; x < bx; ++x) {
            const unsigned char* block = bytes + size_t(TwiddledIndex(x, y, bx, by)) * 8;
            uint32_t modulation = ReadLE32(block);
            const uint32_t colour = ReadLE32(block + 4);
            colorsA[size_t(y) * bx + x] = ColorA(colour);
            colorsB[size_t(y) * bx + x] = ColorB(colour);
            const bool modeBit = (colour & 1u) != 0;
            const int x0 = x * blockW, y0 = y * blockH;

            if (!do2bitMode) {
                for (int py = 0; py < 4; ++py) {
                    for (int px = 0; px < 4; ++px) {
                        const int v = modulation & 3;
                        modulation >>= 2;
                        const size_t i = size_t(y0 + py) * fullW + (x0 + px);
                        weight[i] = int8_t(modeBit ? kPunchWeights[v] : kWeights[v]);
                        punch[i] = modeBit && v == 2;
                    }
                }
            } else if (!modeBit) {
                for (int py = 0; py < 4; ++py) {
                    for (int px = 0; px < 8; ++px) {
                        weight[size_t(y0 + py) * fullW + (x0 + px)] = (modulation & 1) ? 8 : 0;
                        modulation >>= 1;
                    }
                }
            } else {
                int8_t mean = MOD_MEAN_HV;
                if (modulation & 1u) {
                    mean = (modulation & (1u << 20)) ? MOD_MEAN_V : MOD_MEAN_H;
                    if (modulation & (1u << 21))
                        modulation |= (1u << 20);
                    else
                        modulation &= ~(1u << 20);
                }
                if (modulation & 2u)
                    modulation |= 1u;
                else
                    modulation &= ~1u;
                for (int py = 0; py < 4; ++py) {
                    for (int px = 0; px < 8; ++px) {
                        const size_t i = size_t(y0 + py) * fullW + (x0 + px);
                        if (((px ^ py) & 1) == 0) {
                            weight[i] = int8_t(kWeights[modulation & 3]);
                            modulation >>= 2;
                        } else {
                            kind[i] = mean;
                        }
                    }
                }
            }
        }
    }

    // The texels between the stored ones of the checkerboard blocks.
    if (do2bitMode) {
        for (int y = 0; y < fullH; ++y) {
            for (int x = 0; x < fullW; ++x) {
                const size_t i = size_t(y) * fullW + x;
                if (kind[i] == MOD_STORED)
                    continue;
                const int l = weight[size_t(y) * fullW + (x + fullW - 1) % fullW];
                const int r = weight[size_t(y) * fullW + (x + 1) % fullW];
                const int u = weight[size_t((y + fullH - 1) % fullH) * fullW + x];
                const int d = weight[size_t((y + 1) % fullH) * fullW + x];
                int w;
                if (kind[i] == MOD_MEAN_HV)
                    w = (l + r + u + d + 2) / 4;
                else if (kind[i] == MOD_MEAN_H)
                    w = (l + r + 1) / 2;
                else
                    w = (u + d + 1) / 2;
                weight[i] = int8_t(w);
            }
        }
    }

    // Bilinear colours and the final texels.  Weight sums are
    // blockW x blockH = 2^shift; 5 bits widen to 8 as (v >> (shift - 3)) +
    // (v >> (shift + 2)), 4 bits as (v >> (shift - 4)) + (v >> shift), which
    // is bit repetition for a uniform area.
    const int shift = do2bitMode ? 5 : 4;
    for (uint32_t y = 0; y < height; ++y) {
        const int uy = int(y) - blockH / 2;
        const int iy0 = (uy < 0) ? -1 : uy / blockH;
        const int fy = uy - iy0 * blockH;
        const int rows[2] = {(iy0 + by) % by, (iy0 + 1) % by};
        const int wy[2] = {blockH - fy, fy};
        for (uint32_t x = 0; x < width; ++x) {
            const int ux = int(x) - blockW / 2;
            const int ix0 = (ux < 0) ? -1 : ux / blockW;
            const int fx = ux - ix0 * blockW;
            const int cols[2] = {(ix0 + bx) % bx, (ix0 + 1) % bx};
            const int wx[2] = {blockW - fx, fx};

            int sa[4] = {0, 0, 0, 0}, sb[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                for (int k = 0; k < 2; ++k) {
                    const int w = wy[j] * wx[k];
                    if (w == 0)
                        continue;
                    const size_t b = size_t(rows[j]) * bx + cols[k];
                    sa[0] += w * colorsA[b].r;
                    sa[1] += w * colorsA[b].g;
                    sa[2] += w * colorsA[b].b;
                    sa[3] += w * colorsA[b].a;
                    sb[0] += w * colorsB[b].r;
                    sb[1] += w * colorsB[b].g;
                    sb[2] += w * colorsB[b].b;
                    sb[3] += w * colorsB[b].a;
                }
            }
            int a8[4], b8[4];
            for (int c = 0; c < 3; ++c) {
                a8[c] = (sa[c] >> (shift - 3)) + (sa[c] >> (shift + 2));
                b8[c] = (sb[c] >> (shift - 3)) + (sb[c] >> (shift + 2));
            }
            a8[3] = (sa[3] >> (shift - 4)) + (sa[3] >> shift);
            b8[3] = (sb[3] >> (shift - 4)) + (sb[3] >> shift);

            const size_t i = size_t(y) * fullW + x;
            const int w = weight[i];
            unsigned char* out = output + (size_t(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = (unsigned char)((a8[c] * (8 - w) + b8[c] * w) / 8);
            if (punch[i])
                out[3] = 0;
        }
    }
    return true;
}

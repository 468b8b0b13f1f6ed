/*
 * Hands out a zeroed BGRA pixel buffer for a movie frame, uploads it to the texture and converts
 * planar YUV 4:2:0 into that layout. Lock allocates the buffer, the caller fills it, and
 * FinalizeLock binds it and then frees it, so the next Lock starts from fresh zeroed memory.
 */
#include "webm_video_texture_data.h"

#include <new>

#include "log.h"

namespace {

constexpr int kGlBgra = 0x80E1;

inline unsigned char Clamp6(int sum)
{
    if (sum <= 0)
        return 0;
    sum >>= 6;
    return sum > 255 ? 255 : (unsigned char)sum;
}

}  // namespace

const sVideoLock& WebmVideoTextureData::Lock()
{
    ++m_lockCount;
    if (m_locked)
        return m_lock;
    m_locked = true;
    if (!m_pixels) {
        const size_t bytes = size_t(Width()) * size_t(Height()) * 4;
        if (bytes > 0) {
            m_pixels.reset(new (std::nothrow) unsigned char[bytes]());
            if (!m_pixels)
                LOG_ERROR("movie frame: no memory for %d x %d texels", Width(), Height());
        }
    }
    m_lock.pixels = m_pixels.get();
    m_lock.pitch = m_pixels ? Width() * 4 : 0;
    return m_lock;
}

void WebmVideoTextureData::FinalizeLock()
{
    if (!m_locked)
        return;
    // Locks do not nest: however many Lock calls came before, the first FinalizeLock uploads and a
    // second one returns above.
    m_locked = false;
    if (m_texture && m_pixels)
        m_texture->bind_data(m_pixels.get(), kGlBgra, m_lock.pitch);
    DiscardLock();
}

void WebmVideoTextureData::DiscardLock()
{
    m_locked = false;
    m_lockCount = 0;
    m_pixels.reset();
    m_lock = sVideoLock();
}

void yuv420_2_rgb8888(unsigned char* dst, const unsigned char* y, const unsigned char* u, const unsigned char* v,
    int width, int height, int yPitch, int uvPitch, int dstPitch)
{
    if (!dst || !y || !u || !v || width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row) {
        const unsigned char* luma = y + ptrdiff_t(row) * yPitch;
        const unsigned char* cb = u + ptrdiff_t(row / 2) * uvPitch;
        const unsigned char* cr = v + ptrdiff_t(row / 2) * uvPitch;
        unsigned char* out = dst + ptrdiff_t(row) * dstPitch;
        for (int col = 0; col < width; ++col, out += 4) {
            // Fixed point with 6 fraction bits, where 32 is the rounding half. Luma 16 with both
            // chroma values at 128 gives 1184 + 32 = 1216, and each colour channel then sums to
            // 32, which Clamp6 shifts down to 0, black.
            const int l = 74 * luma[col] + 32;
            const int b = cb[col / 2], r = cr[col / 2];
            out[0] = Clamp6(l + 129 * b - 17696);
            out[1] = Clamp6(l - 25 * b - 52 * r + 8672);
            out[2] = Clamp6(l + 102 * r - 14240);
            out[3] = 255;
        }
    }
}

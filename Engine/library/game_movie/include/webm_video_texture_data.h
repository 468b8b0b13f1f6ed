#pragma once
// The destination of movie frames: a texture and the CPU copy of its texels
// that the frame writers fill and that is uploaded once per shown frame.
//
//     WebmVideoTextureData target;
//     target.SetTexture(texture);                 // the movie's texture, not owned
//     target.mode = WebmVideoTextureData::MODE_PLAIN;
//     reader->GetCurrentFrame(data, target);      // writers Lock() and fill
//     target.FinalizeLock();                      // uploads, frees the copy
//
// Lock allocates a zeroed array of texture width x height x 4 bytes (pitch
// 4 x texture width); a second Lock in the same frame hands out the same
// array, so the colour and the alpha writers of one frame share it.  A
// picture is written into the top-left corner; the rest stays zero.
// FinalizeLock uploads the used rectangle with that pitch (BGRA order) and
// frees the array; without a Lock since the last upload it does nothing, and
// the texture keeps its last frame.  Every writer locks once for what it
// writes, so LockCount tells how many pictures went into the buffer since
// the last upload (a colour and an alpha picture: 2); DiscardLock drops the
// buffer without uploading (a frame only half written is never shown).
#include <memory>

#include "texture.h"

// The packed 4:2:2 luma-and-chroma colour format (2 bytes a texel) a device
// may offer for movie textures.
constexpr enColorFormat COLOR_FORMAT_YCBCR422 = enColorFormat(12);

struct sVideoLock {
    unsigned char* pixels = nullptr;
    int pitch = 0;  // bytes a row
};

class WebmVideoTextureData {
public:
    enum : unsigned {
        MODE_NONE = 0,
        MODE_COLOR_WITH_ALPHA = 1,  // the colour picture of a movie with an alpha movie
        MODE_ALPHA = 2,             // the alpha movie's picture
        MODE_PLAIN = 3,             // the picture of a movie without an alpha movie
    };

    WebmVideoTextureData() = default;
    ~WebmVideoTextureData() = default;
    WebmVideoTextureData(const WebmVideoTextureData&) = delete;
    WebmVideoTextureData& operator=(const WebmVideoTextureData&) = delete;

    void SetTexture(cTexture* texture) { m_texture = texture; }
    cTexture* GetTexture() const { return m_texture; }
    // The texture's padded size and format (0 and unknown without one).
    int Width() const { return m_texture ? int(m_texture->GetWidth()) : 0; }
    int Height() const { return m_texture ? int(m_texture->GetHeight()) : 0; }
    enColorFormat Format() const { return m_texture ? m_texture->GetDesc().format : COLOR_FORMAT_UNKNOWN; }

    const sVideoLock& Lock();
    void FinalizeLock();
    void DiscardLock();
    bool IsLocked() const { return m_locked; }
    int LockCount() const { return m_lockCount; }

    unsigned mode = MODE_NONE;

private:
    cTexture* m_texture = nullptr;
    std::unique_ptr<unsigned char[]> m_pixels;
    sVideoLock m_lock;
    bool m_locked = false;
    int m_lockCount = 0;
};

// YCbCr 4:2:0 (BT.601 video range) to RGB, 6 fractional bits, for the whole
// picture: each pixel takes the chroma pair of its 2 x 2 block and is stored
// as blue, green, red, 255, row r at dst + r x dstPitch.
//   red   = clamp((74 Y + 102 Cr - 14240 + 32) >> 6)
//   green = clamp((74 Y - 25 Cb - 52 Cr + 8672 + 32) >> 6)
//   blue  = clamp((74 Y + 129 Cb - 17696 + 32) >> 6)
// uvPitch serves both chroma planes.
void yuv420_2_rgb8888(unsigned char* dst, const unsigned char* y, const unsigned char* u, const unsigned char* v,
    int width, int height, int yPitch, int uvPitch, int dstPitch);

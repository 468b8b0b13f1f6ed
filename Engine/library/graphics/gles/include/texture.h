#pragma once
// GL textures and the image decoders behind them.
//
// A cTexture is made from the bytes of an image file (JPEG, PNG or PVR), from
// an alpha-mask image ("aimg"), from raw pixels, as an empty texture filled
// later (movie frames, text), or as an off-screen render target with its own
// framebuffer and depth renderbuffer.  Images whose sides are not powers of
// two are padded up to powers of two: the texture remembers the rectangle the
// image covers (from texel 0, 0) and the scale (u, v) that maps texture
// coordinates 0..1 onto it, and folds that scale into texture matrices.
//
// Every decoder yields 8-bit RGBA pixels, rows top to bottom, in a buffer of
// the padded size.  Image data is outside input: damaged or truncated data is
// logged and refused (GL name 0), never read beyond its end.
//
// Every constructor, upload, read-back and destructor first makes a GL
// context current through the graphics device (cGraphics::Lock), so textures
// may be made on loader threads as well as on the render thread.
#include <cstdint>

#include "gles_graphics_object.h"
#include "math_lib.h"

class cMemoryStream;
class SamplerState;

// Texture colour formats.  The GL pixel layout of each is given by
// GetGLPixelFormat / GetGLPixelType below.
enum enColorFormat : int32_t {
    COLOR_FORMAT_UNKNOWN = 0,
    COLOR_FORMAT_RGB8 = 1,              // RGB, 8 bits a channel
    COLOR_FORMAT_RGBA8 = 2,             // RGBA, 8 bits a channel (decoded images, render targets)
    COLOR_FORMAT_RGBA8_ALT = 3,         // RGBA, 8 bits a channel
    COLOR_FORMAT_RGB565 = 4,            // RGB 5-6-5
    COLOR_FORMAT_RGBA5551 = 5,          // RGBA 5-5-5-1
    COLOR_FORMAT_RGBA4444 = 6,          // RGBA 4-4-4-4
    COLOR_FORMAT_PVRTC_RGB_2BPP = 7,    // PVRTC, 2 bits a pixel, no alpha
    COLOR_FORMAT_PVRTC_RGBA_2BPP = 8,   // PVRTC, 2 bits a pixel, with alpha
    COLOR_FORMAT_PVRTC_RGB_4BPP = 9,    // PVRTC, 4 bits a pixel, no alpha
    COLOR_FORMAT_PVRTC_RGBA_4BPP = 10,  // PVRTC, 4 bits a pixel, with alpha
    COLOR_FORMAT_LUMINANCE_ALPHA = 19,  // luminance and alpha, 8 bits each
    COLOR_FORMAT_COUNT = 20             // size of a table indexed by format
};

// 2 = render target; every other value (0 and 1 are used) = plain texture.
enum enTextureUsage : int32_t {
    TEXTURE_USAGE_DEFAULT = 0,
    TEXTURE_USAGE_DYNAMIC = 1,
    TEXTURE_USAGE_RENDER_TARGET = 2
};

// GL pixel format of an upload in a format: GL_RGBA for 2, 3, 5, 6,
// GL_LUMINANCE_ALPHA for 19, GL_RGB for every other value.
unsigned int GetGLPixelFormat(enColorFormat format);
// GL pixel type of an upload in a format (the packed 16-bit types for 4, 5,
// 6; GL_UNSIGNED_BYTE otherwise), or, for the PVRTC formats 7..10, the
// internal format of a compressed upload.
unsigned int GetGLPixelType(enColorFormat format);
// Bytes one texel takes in an uncompressed format (4, 3, 2); 0 for PVRTC.
unsigned int GetBytesPerPixel(enColorFormat format);

// The smallest power of two not below x (0 for 0); math_lib::GetPowerOfTwo.
unsigned long GetPowerOfTwo(unsigned long x);

// Texture description: padded width and height, and colour format.
struct sDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    enColorFormat format = COLOR_FORMAT_UNKNOWN;
};

// The result of cTexture::lock: a copy of the texels (RGBA bytes, texel row 0
// first) allocated with malloc, which the caller frees with free(); null when
// the read-back failed.
struct sTextureLock {
    void* pixels = nullptr;
    int32_t pitch = 0;  // bytes a row
    int32_t height = 0;
    int32_t width = 0;
};

// The portable part of a texture.
class TextureBase {
public:
    TextureBase() = default;

    // Folds the texture's scale into a texture matrix: the first three
    // entries of row 0 are multiplied by u, of row 1 by v, of row 2 by w, the
    // translation's x by u and its y by v.  For a render target the device's
    // texture rotation of the current orientation is then put in front
    // (m = rotation x m).
    void AdjustTextureMatrix(cMatrix4x4& m) const;

    const sRect& GetUsedRect() const { return m_rect; }
    int32_t GetUsedWidth() const { return m_rect.right - m_rect.left; }
    int32_t GetUsedHeight() const { return m_rect.bottom - m_rect.top; }
    enColorFormat GetFormat() const { return m_format; }
    float GetUScale() const { return m_uScale; }
    float GetVScale() const { return m_vScale; }
    float GetWScale() const { return m_wScale; }
    bool IsRenderTarget() const { return m_renderTarget; }

protected:
    sRect m_rect;                                   // used rectangle, left and top 0
    enColorFormat m_format = COLOR_FORMAT_UNKNOWN;  // colour format
    float m_uScale = 1.0f;                          // used width / padded width
    float m_vScale = 1.0f;                          // used height / padded height (negated for render targets)
    float m_wScale = 1.0f;
    bool m_renderTarget = false;
};

class cTexture : public TextureBase, public GlesGraphicsObject, public NoCopy {
public:
    // Texture from an image file (JPEG, PNG or PVR) held in a memory stream,
    // read from the stream's position.  The image decides the format; the
    // two arguments have no effect.  A damaged image gives a texture object
    // whose GL name is 0.
    explicit cTexture(cMemoryStream& data, enColorFormat format = COLOR_FORMAT_RGBA8, bool unused = false);
    // Empty texture of the padded size of width x height, or a render target
    // (framebuffer, colour texture, 16-bit depth renderbuffer) for usage 2.
    cTexture(int width, int height, enColorFormat format, enTextureUsage usage);
    // Texture from raw pixels in the format's layout covering the padded size
    // (the power of two of width by that of height); linear filtering,
    // clamped to the edge, u = v = 1.  size is the byte count of pixels: a
    // buffer too small for the padded size (0 among them) is refused.
    cTexture(int width, int height, enColorFormat format, const void* pixels, int size, int flags = 0);
    ~cTexture() override;

    // Texture from an alpha-mask image ("aimg"); the format has no effect.
    static cTexture* CreateAlphaTexture(cMemoryStream& data, enColorFormat format = COLOR_FORMAT_RGBA8);
    // A render target (format 2) of the size of the device's screen viewport.
    static cTexture* CreateRenderTarget();
    // A 1 x 1 opaque white texture.
    static cTexture* CreateWhite();

    // cGraphics::SetTexture(unit, this) / (unit, null).
    void select(int unit) const;
    void unselect(int unit) const;

    // TextureBase's adjustment, then for a render target in a portrait
    // orientation (4 or 8) with a negative v scale: row 3, column 1 -= v.
    void AdjustTextureMatrix(cMatrix4x4& m) const;

    // Replaces the texels of the used rectangle with width x height pixels in
    // BGRA order (the format's pixel type); binds the texture on the active
    // unit for the upload and leaves it bound.  The integer is ignored.
    // `pitch` is the distance in bytes between the starts of two rows of
    // `pixels` (0: rows of the used width, tightly packed); a pitch wider
    // than the used rectangle (a buffer of the padded width, say) uploads
    // those rows whole, so the texels right of the rectangle take the bytes
    // there.
    void bind_data(const unsigned char* pixels, int unused = 0, int pitch = 0);

    // Used rectangle = {0, 0, width, height}; u, v follow (v negated for a
    // render target); w = 1.
    void set_size(int width, int height);

    // Reads the whole padded texture back (through a temporary framebuffer)
    // into a new RGBA copy; answers whether the copy was made.
    bool lock(sTextureLock& out);
    void unlock() { }

    // GL names: texture (0 = none), framebuffer and depth renderbuffer (render
    // targets only, else 0).
    unsigned int GetTextureId() const { return m_texture; }
    unsigned int GetFrameBuffer() const { return m_frameBuffer; }
    unsigned int GetDepthBuffer() const { return m_depthBuffer; }
    // Padded size and format.
    const sDesc& GetDesc() const { return m_desc; }
    uint32_t GetWidth() const { return m_desc.width; }
    uint32_t GetHeight() const { return m_desc.height; }

    // The last sampler state the device applied to this texture (null at
    // first); the device compares and stores it so that an unchanged state
    // is not sent to GL again.
    const SamplerState* GetLastSamplerState() const { return m_lastSampler; }
    void SetLastSamplerState(const SamplerState* state) const { m_lastSampler = state; }

private:
    cTexture() = default;
    void SetScalesFromRect();

    unsigned int m_frameBuffer = 0;
    unsigned int m_depthBuffer = 0;
    unsigned int m_texture = 0;
    sDesc m_desc;
    mutable const SamplerState* m_lastSampler = nullptr;
    // The storage takes BGRA uploads as they are (else bind_data swizzles).
    bool m_bgraStorage = false;
};

// ---------------------------------------------------------------------------
// Loaders.  Those returning unsigned int answer a GL texture name, 0 on failure.

// Decodes an image file at the stream's position (JPEG, else PNG, else PVR)
// and uploads it.
unsigned int LoadTexture(cMemoryStream& data, sDesc& desc, sRect& rect);
// Decodes and uploads an alpha-mask image ("aimg") read from the stream's start.
unsigned int LoadAlphaTexture(cMemoryStream& data, sDesc& desc, sRect& rect);
// An empty texture of the padded size of width x height.
unsigned int CreateTexture(int width, int height, enColorFormat format);

// Decoders: RGBA, rows top down, in a zeroed buffer of paddedWidth x
// paddedHeight x 4 bytes allocated with new[] (release with delete[]).
// JPEG first, then PNG, from the stream's position.
bool LoadImage(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
    unsigned long& paddedHeight);
bool JpegLoader(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
    unsigned long& paddedHeight);
// PNG bytes from data to data + size.  Every colour type and bit depth is
// turned into RGBA (grey and palette expanded, 16-bit reduced, missing alpha
// 255, interlaced images assembled).
bool PngLoader(const void* data, unsigned long size, void** pixels, sRect& rect,
    unsigned long& paddedWidth, unsigned long& paddedHeight);

// The largest side a decoded image may have; larger images are refused.
constexpr unsigned long kMaxImageSide = 8192;

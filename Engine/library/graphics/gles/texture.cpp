// cTexture: GL textures from images, raw pixels, empty storage and render
// targets; uploads, read-back and texture-matrix adjustment.
//
// GL bindings: an upload binds its texture on the active unit for the time
// of the upload and then binds back what was bound there, and the
// framebuffer work of render-target creation and read-back binds back the
// framebuffer that was bound.  So the device's record of the bound textures
// and of the current render target stays true whatever thread or moment a
// texture is made on.
#include "texture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "existing_device.h"
#include "gl_extensions.h"
#include "graphics.h"
#include "log.h"
#include "orientation.h"
#include "pvr_texture.h"
#include "stream.h"

namespace {

// Makes a GL context current through the device; false (logged) without one.
bool LockDevice(const char* what)
{
    // Callers go on to GL calls only after true, since those need a current context.
    if (!LockExistingDevice()) {
        LOG_ERROR("%s: no graphics device", what);
        return false;
    }
    return true;
}

// Keeps the 2D texture bound on the active unit and binds it back at the end.
class cTextureBindingKeeper {
public:
    // Has to be constructed before the first glBindTexture it should undo. The restore goes to
    // whatever unit is active at the end, so the code in between must not change the active unit.
    cTextureBindingKeeper()
    {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        m_name = GLuint(name);
    }
    ~cTextureBindingKeeper() { glBindTexture(GL_TEXTURE_2D, m_name); }
    // A copy would bind the old name a second time, at a moment nobody intended.
    cTextureBindingKeeper(const cTextureBindingKeeper&) = delete;
    cTextureBindingKeeper& operator=(const cTextureBindingKeeper&) = delete;

private:
    GLuint m_name = 0;
};

// Keeps the bound framebuffer and renderbuffer (framebuffer objects only).
class cFramebufferBindingKeeper {
public:
    cFramebufferBindingKeeper()
    {
        // Without framebuffer objects the two queries below would be GL errors, so the keeper
        // stays inactive and its destructor does nothing.
        if (!GetGlExtensions().framebufferObject)
            return;
        GLint fb = 0, rb = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
        m_framebuffer = GLuint(fb);
        m_renderbuffer = GLuint(rb);
        m_active = true;
    }
    ~cFramebufferBindingKeeper()
    {
        if (!m_active)
            return;
        GlBindFramebuffer(m_framebuffer);
        GlBindRenderbuffer(m_renderbuffer);
    }
    cFramebufferBindingKeeper(const cFramebufferBindingKeeper&) = delete;
    cFramebufferBindingKeeper& operator=(const cFramebufferBindingKeeper&) = delete;

private:
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
    bool m_active = false;
};

// A side a texture may have: 1 to kMaxImageSide texels.
bool IsTextureSide(int side)
{
    // Sides are checked before they are rounded and multiplied into byte counts, which keeps those
    // calculations within a known range.
    return side > 0 && (unsigned long)side <= kMaxImageSide;
}

bool IsPvrtcFormat(enColorFormat f)
{
    // Relies on the PVRTC enumerators being consecutive, from RGB_2BPP as the first to RGBA_4BPP
    // as the last.
    return f >= COLOR_FORMAT_PVRTC_RGB_2BPP && f <= COLOR_FORMAT_PVRTC_RGBA_4BPP;
}

bool IsPackedFormat(enColorFormat f)
{
    return f == COLOR_FORMAT_RGB565 || f == COLOR_FORMAT_RGBA5551 || f == COLOR_FORMAT_RGBA4444;
}

// How empty textures keep the BGRA texels that bind_data brings.
enum enBgraPath { BGRA_NONE, BGRA_EXT_RULES, BGRA_APPLE_RULES };

enBgraPath BgraPath()
{
    const sGlExtensions& ext = GetGlExtensions();
    if (!ext.bgra)
        return BGRA_NONE;
    // The two extensions disagree on the internal format, and GL rejects the wrong pairing, so
    // CreateTextureStorage has to know which one is present.
    if (HasGlExtension(ext.extensions.c_str(), "GL_EXT_texture_format_BGRA8888"))
        return BGRA_EXT_RULES;  // internal format BGRA as well
    return BGRA_APPLE_RULES;    // internal format RGBA, upload format BGRA
}

void SetFilters(GLint wrap)
{
    // GL's default minifying filter reads mipmaps. Only level 0 is uploaded here, and with that
    // default such a texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Uploads a decoded RGBA buffer of the padded size as a new texture.
GLuint UploadRGBA(const void* pixels, unsigned long width, unsigned long height)
{
    cTextureBindingKeeper keep;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetFilters(GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA,
        GL_UNSIGNED_BYTE, pixels);
    return name;
}

// Gives decoded RGBA texels of the padded size a texture (when there is a
// device) and frees them; the description takes their size and format.
GLuint UploadDecoded(void* pixels, unsigned long width, unsigned long height, sDesc& desc, const char* what)
{
    // The description is filled in before the device is asked for, so it is right even when the
    // result is 0.
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.format = COLOR_FORMAT_RGBA8;
    GLuint name = 0;
    if (LockDevice(what))
        name = UploadRGBA(pixels, width, height);
    // Takes ownership of pixels, which must come from new unsigned char[]. They are freed with or
    // without an upload; glTexImage2D has copied them by the time it returns.
    delete[] static_cast<unsigned char*>(pixels);
    return name;
}

// Sends level 0 of the bound texture: `bytes` of compressed (PVRTC) data, or
// texels in the format's own layout.
void TexImage(enColorFormat format, bool compressed, uint32_t width, uint32_t height, uint32_t bytes,
    const void* pixels)
{
    if (compressed) {
        // For PVRTC formats GetGLPixelType returns the compressed internal format, not a component
        // type.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, GetGLPixelType(format), GLsizei(width), GLsizei(height), 0,
            GLsizei(bytes), pixels);
    } else {
        const GLenum layout = GetGLPixelFormat(format);
        // OpenGL ES 2 wants the internal format to equal the upload format, hence layout in both
        // places.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(layout), GLsizei(width), GLsizei(height), 0, layout,
            GetGLPixelType(format), pixels);
    }
}

// Empty storage of the padded size; `bgra` tells whether the storage takes
// BGRA uploads directly.
GLuint CreateTextureStorage(uint32_t pw, uint32_t ph, enColorFormat format, bool& bgra)
{
    // Any format other than the three packed ones gets storage of 4 bytes per texel, which
    // bind_data counts on when it takes 4 bytes for them. The texels are undefined until something
    // is uploaded.
    cTextureBindingKeeper keep;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    bgra = false;
    if (IsPackedFormat(format)) {
        // Packed 16-bit texels have no BGRA form: they keep their own layout.
        glTexImage2D(GL_TEXTURE_2D, 0, GetGLPixelFormat(format), GLsizei(pw), GLsizei(ph), 0,
            GetGLPixelFormat(format), GetGLPixelType(format), nullptr);
    } else {
        switch (BgraPath()) {
        case BGRA_EXT_RULES:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GLsizei(pw), GLsizei(ph), 0, GL_BGRA_EXT,
                GL_UNSIGNED_BYTE, nullptr);
            bgra = true;
            break;
        case BGRA_APPLE_RULES:
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(pw), GLsizei(ph), 0, GL_BGRA_EXT,
                GL_UNSIGNED_BYTE, nullptr);
            bgra = true;
            break;
        case BGRA_NONE:
            // bind_data swizzles to RGBA on the CPU.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(pw), GLsizei(ph), 0, GL_RGBA,
                GL_UNSIGNED_BYTE, nullptr);
            break;
        }
    }
    SetFilters(GL_CLAMP_TO_EDGE);
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Formats

unsigned int GetGLPixelFormat(enColorFormat format)
{
    switch (format) {
    case COLOR_FORMAT_RGBA8:
    case COLOR_FORMAT_RGBA8_ALT:
    case COLOR_FORMAT_RGBA5551:
    case COLOR_FORMAT_RGBA4444:
        return GL_RGBA;
    case COLOR_FORMAT_LUMINANCE_ALPHA:
        return GL_LUMINANCE_ALPHA;
    // RGB565 lands here, and so do the PVRTC formats, for which this value plays no part in the
    // upload.
    default:
        return GL_RGB;
    }
}

unsigned int GetGLPixelType(enColorFormat format)
{
    // Gives the component type for plain formats and the compressed internal format for PVRTC;
    // TexImage uses it in both roles.
    switch (format) {
    case COLOR_FORMAT_RGB565: return GL_UNSIGNED_SHORT_5_6_5;
    case COLOR_FORMAT_RGBA5551: return GL_UNSIGNED_SHORT_5_5_5_1;
    case COLOR_FORMAT_RGBA4444: return GL_UNSIGNED_SHORT_4_4_4_4;
    case COLOR_FORMAT_PVRTC_RGB_2BPP: return GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
    case COLOR_FORMAT_PVRTC_RGBA_2BPP: return GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
    case COLOR_FORMAT_PVRTC_RGB_4BPP: return GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    case COLOR_FORMAT_PVRTC_RGBA_4BPP: return GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    default: return GL_UNSIGNED_BYTE;
    }
}

unsigned int GetBytesPerPixel(enColorFormat format)
{
    // PVRTC packs several texels into a byte, so there is no whole number to give. This test and
    // the packed one must precede the switch: RGBA4444 is GL_RGBA there and would count as 4 bytes
    // instead of 2.
    if (IsPvrtcFormat(format))
        return 0;
    if (IsPackedFormat(format))
        return 2;
    switch (GetGLPixelFormat(format)) {
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 3;
    }
}

// ---------------------------------------------------------------------------
// Loaders

unsigned int CreateTexture(int width, int height, enColorFormat format)
{
    // Returns a bare GL name that the caller has to delete, or 0. Whether the storage takes BGRA
    // is not passed on.
    if (!IsTextureSide(width) || !IsTextureSide(height)) {
        LOG_ERROR("texture of %d x %d refused", width, height);
        return 0;
    }
    if (!LockDevice("CreateTexture"))
        return 0;
    bool bgra = false;
    return CreateTextureStorage(uint32_t(GetPowerOfTwo(width)), uint32_t(GetPowerOfTwo(height)),
        format, bgra);
}

// Tries the ordinary image decoder first and PVR second. The result is 0 both when nothing could
// be decoded and when there is no device; in the latter case desc and rect are still filled in.
unsigned int LoadTexture(cMemoryStream& data, sDesc& desc, sRect& rect)
{
    const unsigned long start = data.tell();
    void* pixels = nullptr;
    unsigned long pw = 0, ph = 0;
    if (LoadImage(data, &pixels, rect, pw, ph))
        return UploadDecoded(pixels, pw, ph, desc, "LoadTexture");

    // The first attempt may have moved the read position, so the PVR loader is sent back to where
    // the image began.
    data.seek(int(start), SEEK_OFFSET_BEGIN);
    cLoadPVRParams pvr;
    pvr.stream = &data;
    if (!LoadPVR(pvr)) {
        // These bytes are released with free, unlike the decoded images, which UploadDecoded
        // releases with delete[].
        if (pvr.ownsData)
            std::free(const_cast<void*>(pvr.data));
        LOG_ERROR("texture image not decoded (%lu bytes, not a usable JPEG, PNG or PVR)",
            data.size() > start ? data.size() - start : 0ul);
        return 0;
    }
    desc.width = pvr.width;
    desc.height = pvr.height;
    desc.format = pvr.format;
    // The whole PVR image counts as used, so a texture made from it gets scales of 1.
    rect = sRect(0, 0, int32_t(pvr.width), int32_t(pvr.height));

    GLuint name = 0;
    if (LockDevice("LoadTexture")) {
        cTextureBindingKeeper keep;
        // Rows are tightly packed. With GL's default alignment of 4, an RGB image 2 texels wide
        // would be read as 8 bytes per row instead of its 6.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        SetFilters(GL_REPEAT);
        TexImage(pvr.format, pvr.compressedSize != 0, pvr.width, pvr.height, pvr.compressedSize, pvr.data);
    }
    if (pvr.ownsData)
        std::free(const_cast<void*>(pvr.data));
    return name;
}

unsigned int LoadAlphaTexture(cMemoryStream& data, sDesc& desc, sRect& rect)
{
    void* pixels = nullptr;
    unsigned long pw = 0, ph = 0;
    // There is no second decoder to try here, so a failed decode returns at once and leaves desc
    // as it was.
    if (!DecodeAlphaImage(data, &pixels, rect, pw, ph))
        return 0;
    return UploadDecoded(pixels, pw, ph, desc, "LoadAlphaTexture");
}

// ---------------------------------------------------------------------------
// TextureBase

void TextureBase::AdjustTextureMatrix(cMatrix4x4& m) const
{
    // Scaling rows 0 to 2 shrinks the incoming coordinates to the used part of the texture before
    // the matrix acts on them. The translation in row 3 is scaled separately, so it too is
    // measured in image sizes: with m_uScale 0.5, a shift of 0.5 becomes 0.25 of the texture.
    for (int c = 0; c < 3; ++c) {
        m(0, c) *= m_uScale;
        m(1, c) *= m_vScale;
        m(2, c) *= m_wScale;
    }
    m(3, 0) *= m_uScale;
    m(3, 1) *= m_vScale;
    if (m_renderTarget) {
        cGraphics* g = ExistingDevice();
        // With row vectors the left factor acts first, so the rotation turns the coordinates
        // before the scales apply.
        if (g && g->GetOrientationHandler())
            m = g->GetOrientationHandler()->GetTextureRotation() * m;
    }
}

// ---------------------------------------------------------------------------
// cTexture

void cTexture::SetScalesFromRect()
{
    // The scales are the used share of the padded texture: 300 x 200 texels in 512 x 256 give
    // about 0.586 and 0.781. A description without a size gives 1 and avoids the division by zero.
    const float w = float(m_rect.right - m_rect.left);
    const float h = float(m_rect.bottom - m_rect.top);
    m_uScale = m_desc.width ? w / float(m_desc.width) : 1.0f;
    m_vScale = m_desc.height ? h / float(m_desc.height) : 1.0f;
    // GL puts the first row of a framebuffer at the bottom, so render targets are read upside down
    // through a negative scale. m_renderTarget must therefore be set before this method runs.
    if (m_renderTarget)
        m_vScale = -m_vScale;
    m_wScale = 1.0f;
}

// The format and flag arguments are ignored; m_format comes from what the loader found. A failed
// load does not throw, it leaves m_texture at 0.
cTexture::cTexture(cMemoryStream& data, enColorFormat, bool)
{
    m_texture = LoadTexture(data, m_desc, m_rect);
    m_format = m_desc.format;
    m_renderTarget = false;
    SetScalesFromRect();
}

cTexture* cTexture::CreateAlphaTexture(cMemoryStream& data, enColorFormat)
{
    // Returns a new object even when the decoding fails, so the caller owns it in either case.
    cTexture* t = new cTexture();
    t->m_texture = LoadAlphaTexture(data, t->m_desc, t->m_rect);
    t->m_format = t->m_desc.format;
    t->SetScalesFromRect();
    return t;
}

cTexture::cTexture(int width, int height, enColorFormat format, enTextureUsage usage)
{
    // Set ahead of the size check and of SetScalesFromRect, which reads it for the sign of the v
    // scale. The early returns below leave an object without a GL texture, which bind_data and
    // lock recognise by m_texture being 0.
    m_renderTarget = usage == TEXTURE_USAGE_RENDER_TARGET;
    m_format = format;
    if (!IsTextureSide(width) || !IsTextureSide(height)) {
        LOG_ERROR("texture of %d x %d refused", width, height);
        return;
    }
    m_desc.width = uint32_t(GetPowerOfTwo(width));
    m_desc.height = uint32_t(GetPowerOfTwo(height));
    m_desc.format = format;
    m_rect = sRect(0, 0, width, height);
    SetScalesFromRect();

    if (!LockDevice("cTexture"))
        return;
    if (!m_renderTarget) {
        m_texture = CreateTextureStorage(m_desc.width, m_desc.height, format, m_bgraStorage);
        return;
    }
    if (!GetGlExtensions().framebufferObject) {
        LOG_ERROR("render target of %d x %d: the GL context has no framebuffer objects", width,
            height);
        return;
    }
    // Declared after the lock, since they query GL, and before the first bind. They put the old
    // bindings back when the constructor ends.
    cFramebufferBindingKeeper keepFramebuffer;
    cTextureBindingKeeper keepTexture;
    GlGenFramebuffers(1, &m_frameBuffer);
    GlGenRenderbuffers(1, &m_depthBuffer);
    GlBindFramebuffer(m_frameBuffer);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(m_desc.width), GLsizei(m_desc.height), 0,
        GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GlFramebufferTexture2D(GL_COLOR_ATTACHMENT0, m_texture);
    GlBindRenderbuffer(m_depthBuffer);
    // The depth buffer gets the padded size of the colour texture, because OpenGL ES 2 requires
    // the attachments of a framebuffer to match in size.
    GlRenderbufferStorage(GL_DEPTH_COMPONENT16, GLsizei(m_desc.width), GLsizei(m_desc.height));
    GlFramebufferRenderbuffer(GL_DEPTH_ATTACHMENT, m_depthBuffer);
}

cTexture::cTexture(int width, int height, enColorFormat format, const void* pixels, int size, int)
{
    m_format = format;
    if (!IsTextureSide(width) || !IsTextureSide(height) || !pixels) {
        LOG_ERROR("texture of %d x %d from pixels refused", width, height);
        return;
    }
    // The pixels have to cover the padded size, not just width x height, and m_rect below spans
    // all of it, so the scales come out as 1.
    const uint32_t pw = uint32_t(GetPowerOfTwo(width));
    const uint32_t ph = uint32_t(GetPowerOfTwo(height));
    const bool compressed = IsPvrtcFormat(format);
    const bool twoBit =
        format == COLOR_FORMAT_PVRTC_RGB_2BPP || format == COLOR_FORMAT_PVRTC_RGBA_2BPP;
    // A 128 x 64 RGBA5551 texture needs 128 * 64 * 2 = 16384 bytes; a smaller size is refused, as
    // GL would read beyond the buffer. PVRTC sizes come from the block layout instead.
    const unsigned long needed = compressed ? PVRTCDataSize(twoBit, pw, ph)
                                            : (unsigned long)pw * ph * GetBytesPerPixel(format);
    if (size <= 0 || (unsigned long)size < needed) {
        LOG_ERROR("texture of %u x %u from pixels refused: %d bytes, %lu needed", pw, ph, size,
            needed);
        return;
    }
    if (!LockDevice("cTexture"))
        return;

    // PVRTC data the device cannot sample is decoded to RGBA here.
    std::vector<unsigned char> decoded;
    cGraphics* g = ExistingDevice();
    if (compressed && !(g && g->IsTextureFormatSupported(format))) {
        decoded.resize(size_t(pw) * ph * 4);
        // A failed decode returns before any GL name is made, so the object stays without a
        // texture.
        if (!PVRTCDecompress(pixels, needed, twoBit, pw, ph, decoded.data()))
            return;
        format = COLOR_FORMAT_RGBA8;
        m_format = format;
        // decoded is declared outside this block because pixels now points into it and must stay
        // valid until the upload.
        pixels = decoded.data();
    }

    cTextureBindingKeeper keep;
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // format is tested again because decoding may have turned it into RGBA8. needed still holds
    // the compressed size then, but TexImage uses it only for compressed data.
    TexImage(format, IsPvrtcFormat(format), pw, ph, uint32_t(needed), pixels);
    SetFilters(GL_CLAMP_TO_EDGE);
    m_desc.width = pw;
    m_desc.height = ph;
    m_desc.format = format;
    m_rect = sRect(0, 0, int32_t(pw), int32_t(ph));
    SetScalesFromRect();
}

cTexture::~cTexture()
{
    // Without a device (process teardown) the names go with the context.
    cGraphics* g = LockExistingDevice();
    if (!g)
        return;
    // select hands the device a pointer to this object, so the device has to drop it before the
    // object is gone.
    g->ForgetTexture(this);
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    if (m_frameBuffer)
        GlDeleteFramebuffers(1, &m_frameBuffer);
    if (m_depthBuffer)
        GlDeleteRenderbuffers(1, &m_depthBuffer);
}

cTexture* cTexture::CreateRenderTarget()
{
    cGraphics* g = ExistingDevice();
    if (!g) {
        LOG_ERROR("CreateRenderTarget: no graphics device");
        // Sides of 0 make the constructor refuse and return early, so the caller gets an object
        // without a GL texture instead of null.
        return new cTexture(0, 0, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    }
    const sViewport& vp = g->GetScreenViewport();
    return new cTexture(vp.width, vp.height, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
}

cTexture* cTexture::CreateWhite()
{
    cTexture* t = new cTexture(1, 1, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DEFAULT);
    static const unsigned char white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // All four bytes are equal, so the order of the channels makes no difference.
    t->bind_data(white);
    return t;
}

void cTexture::select(int unit) const
{
    if (cGraphics* g = ExistingDevice())
        g->SetTexture(unit, this);
}

void cTexture::unselect(int unit) const
{
    // Empties the unit whatever texture is in it; there is no check that it is this one.
    if (cGraphics* g = ExistingDevice())
        g->SetTexture(unit, nullptr);
}

// Adds the shift that goes with the negative v scale of render targets. Without a device or an
// orientation handler the base result stands.
void cTexture::AdjustTextureMatrix(cMatrix4x4& m) const
{
    TextureBase::AdjustTextureMatrix(m);
    if (!m_renderTarget || m_vScale >= 0.0f)
        return;
    cGraphics* g = ExistingDevice();
    if (!g || !g->GetOrientationHandler())
        return;
    const int o = g->GetOrientationHandler()->GetOrientation();
    // m_vScale is negative, so this adds its size. With -0.75 and an otherwise plain matrix, v
    // from 0 to 1 would run from 0 to -0.75; shifted, it runs from 0.75 down to 0, inside the used
    // part. Row 3 is applied last, after rotation and scale.
    if (o == 4 || o == 8)
        m(3, 1) -= m_vScale;
}

// Replaces the used rectangle, starting at the texture's first texel. Expects BGRA bytes, or
// 16-bit texels for the packed formats; a pitch of 0 means rows without gaps. A GL context must
// already be current.
void cTexture::bind_data(const unsigned char* pixels, int, int pitch)
{
    if (!m_texture || !pixels)
        return;
    const int h = m_rect.bottom - m_rect.top;
    int w = m_rect.right - m_rect.left;
    // A rectangle enlarged by set_size beyond the storage is left out here, since GL would reject
    // the upload.
    if (w <= 0 || h <= 0 || uint32_t(w) > m_desc.width || uint32_t(h) > m_desc.height)
        return;
    const int bpp = IsPackedFormat(m_format) ? 2 : 4;
    // Rows of another pitch: whole rows when they fit the texture, else
    // the used part of each row packed tightly.
    std::vector<unsigned char> packed;
    if (pitch != 0 && pitch != w * bpp) {
        // OpenGL ES 2 has no setting for a row length. With 100 used texels of 4 bytes in a
        // 128-wide texture, a pitch of 512 is 128 texels and goes up whole, padding included. A
        // pitch of 520 would be 130 texels, so 400 bytes of each row are copied instead. A pitch
        // of 300 is an error.
        if (pitch > w * bpp && pitch % bpp == 0 && uint32_t(pitch / bpp) <= m_desc.width) {
            w = pitch / bpp;
        } else if (pitch > w * bpp) {
            packed.resize(size_t(w) * bpp * h);
            for (int row = 0; row < h; ++row)
                std::memcpy(&packed[size_t(row) * w * bpp], pixels + size_t(row) * pitch, size_t(w) * bpp);
            // packed lives until the end of the method, so this pointer outlasts the upload.
            pixels = packed.data();
        } else {
            LOG_ERROR("texture upload: a pitch of %d bytes is narrower than %d texels", pitch, w);
            return;
        }
    }

    cTextureBindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (IsPackedFormat(m_format)) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GetGLPixelFormat(m_format),
            GetGLPixelType(m_format), pixels);
    } else if (m_bgraStorage) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
    } else {
        // No BGRA uploads here: turn the texels into RGBA first.
        std::vector<unsigned char> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // Swaps the first and third byte: 10 20 30 FF becomes 30 20 10 FF.
            rgba[i] = pixels[i + 2];
            rgba[i + 1] = pixels[i + 1];
            rgba[i + 2] = pixels[i];
            rgba[i + 3] = pixels[i + 3];
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
}

void cTexture::set_size(int width, int height)
{
    // Changes only which part counts as used; the GL storage and m_desc keep their size, and the
    // texture coordinates follow through the scales.
    m_rect = sRect(0, 0, width, height);
    SetScalesFromRect();
}

// Hands out a copy of the whole padded texture, not just the used rectangle, as RGBA bytes. OpenGL
// ES 2 cannot read a texture directly, so it is attached to a temporary framebuffer and read from
// there. The buffer comes from malloc and passes to the caller, to be released with free; on
// failure pixels is null.
bool cTexture::lock(sTextureLock& out)
{
    out.pixels = nullptr;
    out.pitch = 0;
    out.height = int32_t(m_desc.height);
    out.width = int32_t(m_desc.width);
    if (!m_texture || !LockDevice("lock"))
        return false;

    // Placed after the lock because the keepers query GL, which needs the current context.
    cFramebufferBindingKeeper keepFramebuffer;
    cTextureBindingKeeper keepTexture;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    GLuint framebuffer = 0;
    GlGenFramebuffers(1, &framebuffer);
    GlBindFramebuffer(framebuffer);
    GlFramebufferTexture2D(GL_COLOR_ATTACHMENT0, m_texture);
    const unsigned status = GlCheckFramebufferStatus();
    // Some formats cannot be rendered to; their framebuffer is incomplete and cannot be read.
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // A 256 x 128 texture takes 256 * 128 * 4 = 131072 bytes, with a pitch of 1024.
        const size_t bytes = size_t(m_desc.width) * m_desc.height * 4;
        out.pixels = std::malloc(bytes);
        if (out.pixels) {
            out.pitch = int32_t(m_desc.width * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, GLsizei(m_desc.width), GLsizei(m_desc.height), GL_RGBA,
                GL_UNSIGNED_BYTE, out.pixels);
        } else {
            LOG_ERROR("lock texture: out of memory for %u x %u", m_desc.width, m_desc.height);
        }
    } else {
        LOG_MESSAGE("lock texture framebuffer failed %x", status);
    }
    // Runs before the keepers' destructors: deleting the bound framebuffer makes GL fall back to
    // 0, and the keeper then binds the earlier one again.
    if (framebuffer)
        GlDeleteFramebuffers(1, &framebuffer);
    return out.pixels != nullptr;
}

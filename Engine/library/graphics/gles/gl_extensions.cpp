/*
 * Finds out which optional GL features the current context offers and gives the renderer one set
 * of calls for ES 1, 2 and 3. Detection parses the version and extension strings and fills a table
 * of flags and function pointers; it does not install the table. SetGlExtensions does that, and
 * the Gl helpers further down read only the installed copy. A helper whose pointer is null falls
 * back to a simpler call or does nothing, so detection and installation have to come before the
 * first use that matters. The table is shared without a lock.
 */
#include "gl_extensions.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cctype>
#include <cstring>

namespace {

sGlExtensions g_extensions;

// EGL may return a non-null pointer even for a function the context does not support, so callers
// check the extension list or the version first.
template <class Fn>
Fn Proc(const char* name)
{
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

// "OpenGL ES 3.2 Mesa 22.3" -> 3, 2; "OpenGL ES-CM 1.1 Mesa" -> 1, 1: the
// first "<digits>.<digits>" of the text.
bool ParseVersion(const char* text, int& major, int& minor)
{
    if (!text)
        return false;
    for (const char* p = text; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            continue;
        int a = 0;
        const char* q = p;
        // The cap keeps the value below 10000, so it cannot overflow. A longer run stops on a
        // digit instead of a dot and is rejected as a major number; a longer minor number is just
        // cut to four digits.
        while (std::isdigit(static_cast<unsigned char>(*q)) && a < 1000)
            a = a * 10 + (*q++ - '0');
        if (*q == '.' && std::isdigit(static_cast<unsigned char>(q[1]))) {
            int b = 0;
            ++q;
            while (std::isdigit(static_cast<unsigned char>(*q)) && b < 1000)
                b = b * 10 + (*q++ - '0');
            major = a;
            minor = b;
            return true;
        }
        // Skips the rest of a number that had no minor part, so its later digits are not tried as
        // a new number.
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        // Stops here at the end of the text, because the loop's own step would move past the
        // terminator.
        if (!*p)
            break;
    }
    return false;
}

// ES 2 core entry points, taken from the ES 2 library itself.
void CoreBlendEquation(unsigned mode) { glBlendEquation(mode); }
void CoreBlendEquationSeparate(unsigned a, unsigned b) { glBlendEquationSeparate(a, b); }
void CoreBlendFuncSeparate(unsigned a, unsigned b, unsigned c, unsigned d) { glBlendFuncSeparate(a, b, c, d); }
void CoreGenFramebuffers(int n, unsigned* names) { glGenFramebuffers(n, names); }
void CoreDeleteFramebuffers(int n, const unsigned* names) { glDeleteFramebuffers(n, names); }
void CoreBindFramebuffer(unsigned t, unsigned n) { glBindFramebuffer(t, n); }
void CoreFramebufferTexture2D(unsigned t, unsigned a, unsigned tt, unsigned tex, int level)
{
    glFramebufferTexture2D(t, a, tt, tex, level);
}
unsigned CoreCheckFramebufferStatus(unsigned t) { return glCheckFramebufferStatus(t); }
void CoreGenRenderbuffers(int n, unsigned* names) { glGenRenderbuffers(n, names); }
void CoreDeleteRenderbuffers(int n, const unsigned* names) { glDeleteRenderbuffers(n, names); }
void CoreBindRenderbuffer(unsigned t, unsigned n) { glBindRenderbuffer(t, n); }
void CoreRenderbufferStorage(unsigned t, unsigned f, int w, int h) { glRenderbufferStorage(t, f, w, h); }
void CoreFramebufferRenderbuffer(unsigned t, unsigned a, unsigned rt, unsigned rb)
{
    glFramebufferRenderbuffer(t, a, rt, rb);
}
unsigned char CoreUnmapBuffer(unsigned t);

}  // namespace

// Matches whole names in a space-separated list: "GL_OES_mapbuffer" is not found in
// "GL_OES_mapbuffer_range", as the next character is an underscore. An empty name is refused
// because the search could never advance by its length of 0.
bool HasGlExtension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[len] == '\0' || p[len] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// The context must be current on the calling thread, since both EGL and GL answer per thread.
// Without one the result is false and the table holds its defaults.
bool DetectGlExtensions(sGlExtensions& out)
{
    out = sGlExtensions();
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    DetectGlExtensionsFrom(version, list, out);
    return true;
}

// Works from the given strings, but function pointers still come from the EGL of the running
// process. A missing or unreadable version counts as 1.0 and so takes the ES 1 path.
void DetectGlExtensionsFrom(const char* version, const char* list, sGlExtensions& out)
{
    out = sGlExtensions();
    out.extensions = list ? list : "";
    if (!ParseVersion(version, out.major, out.minor)) {
        out.major = 1;
        out.minor = 0;
    }
    // ES-CM and ES-CL mark the Common and Common-Lite profiles of ES 1. "OpenGL ES-CM 1.1" gives
    // api 1, while "OpenGL ES 3.2" gives api 2: ES 3 shares the value of ES 2, and code that needs
    // ES 3 looks at major.
    const bool es1 = (version && (std::strstr(version, "ES-CM") || std::strstr(version, "ES-CL"))) ||
                     out.major < 2;
    out.api = es1 ? 1 : 2;
    // Points into the table's own string, which must not change while the checks below use it.
    const char* ext = out.extensions.c_str();

    if (!es1) {
        // These are core in ES 2, so neither the extension list nor a lookup is needed.
        out.blendEquation = out.separateBlendEquation = out.separateBlendFunc = true;
        out.BlendEquation = CoreBlendEquation;
        out.BlendEquationSeparate = CoreBlendEquationSeparate;
        out.BlendFuncSeparate = CoreBlendFuncSeparate;
        out.framebufferObject = true;
        out.GenFramebuffers = CoreGenFramebuffers;
        out.DeleteFramebuffers = CoreDeleteFramebuffers;
        out.BindFramebuffer = CoreBindFramebuffer;
        out.FramebufferTexture2D = CoreFramebufferTexture2D;
        out.CheckFramebufferStatus = CoreCheckFramebufferStatus;
        out.GenRenderbuffers = CoreGenRenderbuffers;
        out.DeleteRenderbuffers = CoreDeleteRenderbuffers;
        out.BindRenderbuffer = CoreBindRenderbuffer;
        out.RenderbufferStorage = CoreRenderbufferStorage;
        out.FramebufferRenderbuffer = CoreFramebufferRenderbuffer;
    } else {
        // On ES 1 a feature counts only if its extension is listed and the lookup succeeds; a
        // listed name with a null pointer leaves the flag false.
        if (HasGlExtension(ext, "GL_OES_blend_subtract")) {
            out.BlendEquation = Proc<decltype(out.BlendEquation)>("glBlendEquationOES");
            out.blendEquation = out.BlendEquation != nullptr;
        }
        if (HasGlExtension(ext, "GL_OES_blend_equation_separate")) {
            out.BlendEquationSeparate =
                Proc<decltype(out.BlendEquationSeparate)>("glBlendEquationSeparateOES");
            out.separateBlendEquation = out.BlendEquationSeparate != nullptr;
        }
        if (HasGlExtension(ext, "GL_OES_blend_func_separate")) {
            out.BlendFuncSeparate = Proc<decltype(out.BlendFuncSeparate)>("glBlendFuncSeparateOES");
            out.separateBlendFunc = out.BlendFuncSeparate != nullptr;
        }
        if (HasGlExtension(ext, "GL_OES_framebuffer_object")) {
            out.GenFramebuffers = Proc<decltype(out.GenFramebuffers)>("glGenFramebuffersOES");
            out.DeleteFramebuffers = Proc<decltype(out.DeleteFramebuffers)>("glDeleteFramebuffersOES");
            out.BindFramebuffer = Proc<decltype(out.BindFramebuffer)>("glBindFramebufferOES");
            out.FramebufferTexture2D =
                Proc<decltype(out.FramebufferTexture2D)>("glFramebufferTexture2DOES");
            out.CheckFramebufferStatus =
                Proc<decltype(out.CheckFramebufferStatus)>("glCheckFramebufferStatusOES");
            out.GenRenderbuffers = Proc<decltype(out.GenRenderbuffers)>("glGenRenderbuffersOES");
            out.DeleteRenderbuffers = Proc<decltype(out.DeleteRenderbuffers)>("glDeleteRenderbuffersOES");
            out.BindRenderbuffer = Proc<decltype(out.BindRenderbuffer)>("glBindRenderbufferOES");
            out.RenderbufferStorage = Proc<decltype(out.RenderbufferStorage)>("glRenderbufferStorageOES");
            out.FramebufferRenderbuffer =
                Proc<decltype(out.FramebufferRenderbuffer)>("glFramebufferRenderbufferOES");
            // Framebuffer objects are reported only when all ten functions were found, since
            // creating, filling, checking and deleting a target needs the whole set.
            out.framebufferObject = out.GenFramebuffers && out.DeleteFramebuffers && out.BindFramebuffer &&
                                    out.FramebufferTexture2D && out.CheckFramebufferStatus &&
                                    out.GenRenderbuffers && out.DeleteRenderbuffers && out.BindRenderbuffer &&
                                    out.RenderbufferStorage && out.FramebufferRenderbuffer;
        }
    }

    // The extension is preferred. The ES 3 core function takes the same target, count and
    // attachment list, so it fits the same pointer.
    if (HasGlExtension(ext, "GL_EXT_discard_framebuffer"))
        out.DiscardFramebuffer = Proc<decltype(out.DiscardFramebuffer)>("glDiscardFramebufferEXT");
    else if (!es1 && out.major >= 3)
        out.DiscardFramebuffer = Proc<decltype(out.DiscardFramebuffer)>("glInvalidateFramebuffer");
    out.discardFramebuffer = out.DiscardFramebuffer != nullptr;

    if (HasGlExtension(ext, "GL_OES_mapbuffer")) {
        out.MapBuffer = Proc<decltype(out.MapBuffer)>("glMapBufferOES");
        out.UnmapBuffer = Proc<decltype(out.UnmapBuffer)>("glUnmapBufferOES");
    }
    if ((!out.MapBuffer || !out.UnmapBuffer) && !es1 && out.major >= 3) {
        // GlMapBufferWrite tries MapBuffer first, so half of an incomplete OES pair is dropped to
        // make it use the range call.
        out.MapBuffer = nullptr;
        out.MapBufferRange = Proc<decltype(out.MapBufferRange)>("glMapBufferRange");
        out.UnmapBuffer = Proc<decltype(out.UnmapBuffer)>("glUnmapBuffer");
        if (!out.UnmapBuffer)
            out.UnmapBuffer = CoreUnmapBuffer;
    }
    out.mapBuffer = out.UnmapBuffer && (out.MapBuffer || out.MapBufferRange);
    // Mapping without unmapping is of no use, so a partial set is cleared. On ES 2 with a map
    // pointer but no unmap pointer, all three end up null and GlMapBufferWrite returns null.
    if (!out.mapBuffer) {
        out.MapBuffer = nullptr;
        out.MapBufferRange = nullptr;
        out.UnmapBuffer = nullptr;
    }

    out.pvrtc = HasGlExtension(ext, "GL_IMG_texture_compression_pvrtc");
    out.bgra = HasGlExtension(ext, "GL_EXT_texture_format_BGRA8888") ||
               HasGlExtension(ext, "GL_APPLE_texture_format_BGRA8888");
}

namespace {
unsigned char CoreUnmapBuffer(unsigned) { return GL_FALSE; }
}  // namespace

// The reference is to the live table, so a later SetGlExtensions changes what its holder sees.
const sGlExtensions& GetGlExtensions() { return g_extensions; }

void SetGlExtensions(const sGlExtensions& ext) { g_extensions = ext; }

// --- Helpers ------------------------------------------------------------------

void GlGenFramebuffers(int n, unsigned* names)
{
    if (g_extensions.GenFramebuffers) {
        g_extensions.GenFramebuffers(n, names);
    } else if (names) {
        // Name 0 is never a generated object, so callers can tell that nothing was created.
        for (int i = 0; i < n; ++i)
            names[i] = 0;
    }
}

void GlDeleteFramebuffers(int n, const unsigned* names)
{
    if (g_extensions.DeleteFramebuffers)
        g_extensions.DeleteFramebuffers(n, names);
}

void GlBindFramebuffer(unsigned name)
{
    if (g_extensions.BindFramebuffer)
        g_extensions.BindFramebuffer(GL_FRAMEBUFFER, name);
}

// Attaches level 0 of a 2D texture to the framebuffer bound at the time; texture 0 detaches what
// was there.
void GlFramebufferTexture2D(unsigned attachment, unsigned texture)
{
    if (g_extensions.FramebufferTexture2D)
        g_extensions.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
}

unsigned GlCheckFramebufferStatus()
{
    // 0 differs from GL_FRAMEBUFFER_COMPLETE, so a caller comparing with that value sees an
    // unusable framebuffer.
    return g_extensions.CheckFramebufferStatus ? g_extensions.CheckFramebufferStatus(GL_FRAMEBUFFER) : 0;
}

void GlGenRenderbuffers(int n, unsigned* names)
{
    if (g_extensions.GenRenderbuffers) {
        g_extensions.GenRenderbuffers(n, names);
    } else if (names) {
        for (int i = 0; i < n; ++i)
            names[i] = 0;
    }
}

void GlDeleteRenderbuffers(int n, const unsigned* names)
{
    if (g_extensions.DeleteRenderbuffers)
        g_extensions.DeleteRenderbuffers(n, names);
}

void GlBindRenderbuffer(unsigned name)
{
    if (g_extensions.BindRenderbuffer)
        g_extensions.BindRenderbuffer(GL_RENDERBUFFER, name);
}

void GlRenderbufferStorage(unsigned internalFormat, int width, int height)
{
    if (g_extensions.RenderbufferStorage)
        g_extensions.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
}

void GlFramebufferRenderbuffer(unsigned attachment, unsigned renderbuffer)
{
    if (g_extensions.FramebufferRenderbuffer)
        g_extensions.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
}

// Without the separate call, differing modes fall back to the RGB mode for alpha as well.
void GlBlendEquationSeparate(unsigned modeRGB, unsigned modeAlpha)
{
    if (modeRGB != modeAlpha && g_extensions.BlendEquationSeparate)
        g_extensions.BlendEquationSeparate(modeRGB, modeAlpha);
    else if (g_extensions.BlendEquation)
        g_extensions.BlendEquation(modeRGB);
}

// Equal pairs take the plain call, which ES 1 and ES 2 both have. If the pairs differ but the
// separate call is missing, the alpha factors are dropped and alpha blends with the RGB ones.
void GlBlendFuncSeparate(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha, unsigned dstAlpha)
{
    if ((srcRGB != srcAlpha || dstRGB != dstAlpha) && g_extensions.BlendFuncSeparate)
        g_extensions.BlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    else
        glBlendFunc(srcRGB, dstRGB);
}

// Discarding only tells the driver that the contents are no longer needed, so skipping it costs
// speed, not correctness.
void GlDiscardFramebuffer(int count, const unsigned* attachments)
{
    if (g_extensions.DiscardFramebuffer && count > 0 && attachments)
        g_extensions.DiscardFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

// Maps the buffer bound to the target for writing. The OES call maps all of it and ignores size;
// the ES 3 call maps size bytes from offset 0 and invalidates the old contents, so the caller must
// write every byte it needs. Null means the data has to be uploaded another way.
void* GlMapBufferWrite(unsigned target, long size)
{
    if (g_extensions.MapBuffer)
        return g_extensions.MapBuffer(target, GL_WRITE_ONLY_OES);
    if (g_extensions.MapBufferRange && size > 0) {
        // GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT of ES 3.
        const unsigned access = 0x0002 | 0x0008;
        return g_extensions.MapBufferRange(target, 0, size, access);
    }
    return nullptr;
}

// False can also mean that GL lost the contents while they were mapped, in which case the data
// must be written again.
bool GlUnmapBuffer(unsigned target)
{
    if (!g_extensions.UnmapBuffer)
        return false;
    return g_extensions.UnmapBuffer(target) != GL_FALSE;
}

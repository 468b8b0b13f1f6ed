#pragma once
// The optional parts of OpenGL ES the graphics layer uses, looked up in the
// running context's extension string (and its version) instead of being
// assumed.  Each entry says which path to take: the core function, the
// extension's function, or the fallback when neither is there.
//
//   separate blend equations / functions: core in ES 2; OES extensions in ES 1
//   blend equations at all (subtract ...):  core in ES 2; OES_blend_subtract in ES 1
//   framebuffer objects (render targets):   core in ES 2; OES_framebuffer_object in ES 1
//   framebuffer discard:                    EXT_discard_framebuffer, or
//                                           glInvalidateFramebuffer of ES 3
//   buffer mapping:                         OES_mapbuffer, or glMapBufferRange
//                                           of ES 3; else no mapping (upload
//                                           with glBufferSubData instead)
//   PVRTC textures:                         IMG_texture_compression_pvrtc
//   BGRA uploads:                           EXT/APPLE_texture_format_BGRA8888
//
// DetectGlExtensions runs with a context current (the device calls it in
// SetVideoMode); the entry points it finds are valid for every context of
// the same API version in the process.  The Gl* helpers below take the path
// the last detection chose and do nothing when there is none.
#include <string>

struct sGlExtensions {
    // 1: OpenGL ES 1.x context, 2: OpenGL ES 2 or later.
    int api = 0;
    // Parsed from the version string ("OpenGL ES 3.2 Mesa ..."; "OpenGL ES-CM
    // 1.1 ..."); 1.0 when it does not parse.
    int major = 1;
    int minor = 0;

    bool blendEquation = false;          // glBlendEquation (or the OES one)
    bool separateBlendEquation = false;  // glBlendEquationSeparate (or OES)
    bool separateBlendFunc = false;      // glBlendFuncSeparate (or OES)
    bool framebufferObject = false;      // framebuffers and renderbuffers
    bool discardFramebuffer = false;     // discard or invalidate of attachments
    bool mapBuffer = false;              // write mapping of buffer objects
    bool pvrtc = false;                  // PVRTC compressed textures
    bool bgra = false;                   // GL_BGRA_EXT as an upload format

    std::string extensions;  // the extension string as read

    // Entry points (GL calling convention; null when the feature is missing).
    void (*BlendEquation)(unsigned mode) = nullptr;
    void (*BlendEquationSeparate)(unsigned modeRGB, unsigned modeAlpha) = nullptr;
    void (*BlendFuncSeparate)(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha, unsigned dstAlpha) = nullptr;
    void (*DiscardFramebuffer)(unsigned target, int count, const unsigned* attachments) = nullptr;
    void* (*MapBuffer)(unsigned target, unsigned access) = nullptr;             // OES_mapbuffer
    void* (*MapBufferRange)(unsigned target, long offset, long length, unsigned access) = nullptr;
    unsigned char (*UnmapBuffer)(unsigned target) = nullptr;
    void (*GenFramebuffers)(int n, unsigned* names) = nullptr;
    void (*DeleteFramebuffers)(int n, const unsigned* names) = nullptr;
    void (*BindFramebuffer)(unsigned target, unsigned name) = nullptr;
    void (*FramebufferTexture2D)(unsigned target, unsigned attachment, unsigned textarget, unsigned texture,
                                 int level) = nullptr;
    unsigned (*CheckFramebufferStatus)(unsigned target) = nullptr;
    void (*GenRenderbuffers)(int n, unsigned* names) = nullptr;
    void (*DeleteRenderbuffers)(int n, const unsigned* names) = nullptr;
    void (*BindRenderbuffer)(unsigned target, unsigned name) = nullptr;
    void (*RenderbufferStorage)(unsigned target, unsigned internalFormat, int width, int height) = nullptr;
    void (*FramebufferRenderbuffer)(unsigned target, unsigned attachment, unsigned renderbufferTarget,
                                    unsigned renderbuffer) = nullptr;
};

// True when `name` is one whole entry of the blank-separated `list`.
bool HasGlExtension(const char* list, const char* name);

// Reads the version and extension strings of the context current on the
// calling thread and fills `out`; false (and `out` as for ES 1.0 without
// extensions) when no context is current.
bool DetectGlExtensions(sGlExtensions& out);
// The same from given version and extension strings (either may be null);
// the entry points are looked up for the API the version names.
void DetectGlExtensionsFrom(const char* version, const char* extensions, sGlExtensions& out);

// The detection the device made last (every flag false before).
const sGlExtensions& GetGlExtensions();
// Makes `ext` the process's current detection (the device calls it).
void SetGlExtensions(const sGlExtensions& ext);

// --- Helpers taking the detected path ------------------------------------------
// Framebuffer objects (GL_FRAMEBUFFER and GL_RENDERBUFFER have the same
// values in ES 1 with OES_framebuffer_object and in ES 2).
void GlGenFramebuffers(int n, unsigned* names);
void GlDeleteFramebuffers(int n, const unsigned* names);
void GlBindFramebuffer(unsigned name);
void GlFramebufferTexture2D(unsigned attachment, unsigned texture);
unsigned GlCheckFramebufferStatus();  // 0 without framebuffer objects
void GlGenRenderbuffers(int n, unsigned* names);
void GlDeleteRenderbuffers(int n, const unsigned* names);
void GlBindRenderbuffer(unsigned name);
void GlRenderbufferStorage(unsigned internalFormat, int width, int height);
void GlFramebufferRenderbuffer(unsigned attachment, unsigned renderbuffer);

// Blend equations: separate when available, else one equation for both;
// nothing when the context has no blend equations (ES 1 without
// OES_blend_subtract, where only addition exists).
void GlBlendEquationSeparate(unsigned modeRGB, unsigned modeAlpha);
// Separate factors when available, else the colour pair for both.
void GlBlendFuncSeparate(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha, unsigned dstAlpha);

// Discards the listed attachments of the bound framebuffer (no effect when
// neither discard nor invalidate exists).
void GlDiscardFramebuffer(int count, const unsigned* attachments);

// Maps the buffer bound to `target` for writing its whole `size` bytes
// (OES_mapbuffer, else ES 3 map range); null when mapping is not available
// or fails: the caller then uploads with glBufferSubData.
void* GlMapBufferWrite(unsigned target, long size);
// Unmaps what GlMapBufferWrite mapped; false when the contents were lost.
bool GlUnmapBuffer(unsigned target);

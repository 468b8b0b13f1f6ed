#pragma once
// Vertex buffers.
//
// A vertex buffer keeps its vertices in a memory copy (capacity x stride
// bytes).  A new buffer is drawn straight from that copy (client memory); it
// becomes GL-backed, and enters the restore list, only after it was made
// dynamic and then static again (set_dynamic).  A GL-backed buffer keeps the
// memory copy too: Validate rebuilds the GL buffer from it, and code that
// reads vertices back (picking, collision meshes) reads the copy, since
// OpenGL ES 2 cannot read a buffer back.
//
// Buffers are made and filled on any thread: every GL step calls
// cGraphics::Lock first, which makes the right context current.  select,
// BindToGl and the current-buffer statics belong to the render thread.
//
// Layout: either FVF bits or a declaration list.  FVF bits: 0x2 position
// (three floats), 0x10 normal (three floats), 0x40 colour (four bytes), bits
// 8-11 the number of texture-coordinate sets (two floats each, at most 8);
// the components are packed in that order.
#include <cstdint>
#include <vector>

#include "gles_graphics_object.h"

class cShaderEffectImpl;

// FVF bits.
enum : uint32_t
{
    FVF_XYZ = 0x2,
    FVF_NORMAL = 0x10,
    FVF_DIFFUSE = 0x40,
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_TEX1 = 0x100,
    FVF_TEX2 = 0x200,
};

// Element types of a declaration.
enum : uint8_t
{
    VDECLTYPE_FLOAT2 = 1,  // 8 bytes
    VDECLTYPE_FLOAT3 = 2,  // 12 bytes
    VDECLTYPE_COLOR = 4,   // 4 bytes
};

// Element usages of a declaration.
enum : uint8_t
{
    VDECLUSAGE_POSITION = 0,
    VDECLUSAGE_NORMAL = 3,
    VDECLUSAGE_TEXCOORD = 5,
    VDECLUSAGE_TANGENT = 6,
    VDECLUSAGE_BINORMAL = 7,
    VDECLUSAGE_COLOR = 10,
};

// One element of a vertex declaration (8 bytes).  Only type, usage and
// usage index are filled and read; stream, offset and method stay 0.
struct sVertexDeclaration
{
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = 0;
    uint8_t method = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;

    sVertexDeclaration() = default;
    sVertexDeclaration(uint8_t t, uint8_t u, uint8_t index = 0) : type(t), usage(u), usageIndex(index) {}
};

// Size in bytes of an element type (0 for an unknown type).
unsigned VertexDeclarationTypeSize(uint8_t type);

// Appends the elements of FVF bits: position, normal, colour, then the
// texture-coordinate sets.  `count` = the number of elements appended (no
// terminator element is stored).
void ConvertToVertexDeclaration(uint32_t fvf, std::vector<sVertexDeclaration>& decl, unsigned& count);

// Lock flags: bit 0 = read only (no upload on unlock), 2 = write; set,
// replace and the restore path lock with 4.  A lock with no flag at all is
// not recorded as a lock, so its unlock uploads nothing.
enum : uint32_t
{
    LOCK_READONLY = 1,
    LOCK_WRITE = 2,
    LOCK_DISCARD = 4,
};

class cVertexBuffer : public NoCopy, public GlesGraphicsObject
{
public:
    cVertexBuffer();
    // `declCount` counts the declaration list's terminating entry.
    cVertexBuffer(uint32_t fvf, const sVertexDeclaration* decl, unsigned declCount);
    ~cVertexBuffer() override;

    void Invalidate() override;
    void Validate() override;

    // Layout.  Nothing happens when both `fvf` is 0 and `decl` is null;
    // otherwise the buffer becomes empty.  With a list pass fvf = -1 (the
    // first declCount - 1 entries are copied, the last is the terminator).
    void set_fvf(uint32_t fvf, const sVertexDeclaration* decl, unsigned declCount);
    void clone_fvf(const cVertexBuffer& other);
    uint32_t fvf() const { return m_fvf; }
    // Byte offset of a component within a vertex: an FVF element value
    // (FVF_XYZ, FVF_NORMAL, FVF_DIFFUSE, k x 0x100 for texture set k) for an
    // FVF layout, a declaration usage for a declared layout.
    unsigned offset(uint32_t element) const;
    unsigned stride() const { return m_stride; }
    const std::vector<sVertexDeclaration>& declaration() const { return m_decl; }
    unsigned declaration_count() const { return m_declCount; }

    // Dynamic buffers are drawn from memory; static ones (after a dynamic
    // phase) are GL-backed.
    void set_dynamic(bool dynamic);
    // Static and GL-backed from now on (a dynamic phase and back), for
    // vertices written seldom and drawn every frame.  Empties the buffer:
    // call it before filling.  With `atDraw`, what is written reaches the GL
    // buffer only at the buffer's next draw (BindToGl, on the render thread),
    // once however often it changed in between; otherwise each unlock sends
    // it at once.
    void make_gl_backed(bool atDraw = false);
    bool is_dynamic() const { return m_dynamic; }
    bool is_gl_backed() const { return m_glBacked; }

    void reserve(unsigned n);
    void resize(unsigned n);
    unsigned size() const { return m_count; }
    unsigned capacity() const { return m_capacity; }

    // A write pointer to vertex `first` (null when `first` is not below the
    // vertex count; then nothing is recorded).  `count` is not used.  Under
    // `LOCK_READONLY` the unlock uploads nothing.
    void* lock(unsigned first, unsigned count, uint32_t flags);
    void unlock();
    bool is_locked() const { return m_lockFlags != 0; }

    // Replace the contents by n vertices (growing as needed) / overwrite the
    // first min(count, n) vertices.
    void set(const void* data, unsigned n);
    void replace(const void* data, unsigned n);

    // The memory copy (capacity x stride bytes), for code that reads
    // vertices back.
    const uint8_t* data() const { return m_data.empty() ? nullptr : m_data.data(); }
    unsigned gl_name() const { return m_glName; }

    // Render thread: make this the current vertex buffer.
    void select();
    // Binds the layout for a draw (called by cGraphics::DrawIndexed).  With an
    // effect (OpenGL ES 2) the components feed the effect's attributes; without
    // one (fixed pipeline) the client arrays.  Under OpenGL ES 2 without an
    // effect nothing is bound, an error is logged and false is answered: the
    // draw must be skipped.
    bool BindToGl(cShaderEffectImpl* effect, unsigned baseVertex);

private:
    void CreateGlBuffer();     // under Lock: name (if none), bind, send the whole memory copy
    void UploadWhole();        // under Lock: bind and send the whole memory copy
    unsigned GlUsage() const;

    std::vector<uint8_t> m_data;  // memory copy
    unsigned m_glName = 0;
    unsigned m_count = 0;
    unsigned m_capacity = 0;
    uint32_t m_fvf = 0;           // 0xFFFFFFFF when the layout came from a declaration list
    unsigned m_stride = 0;
    uint32_t m_reserved0 = 0;
    uint32_t m_reserved1 = 0;
    uint32_t m_lockFlags = 0;     // 0 = not locked
    bool m_dynamic = false;
    bool m_unused = false;
    bool m_keepMemory = true;
    bool m_glBacked = false;
    bool m_mapped = false;        // the lock mapped the GL buffer
    bool m_uploadAtDraw = false;  // see make_gl_backed
    bool m_stale = false;         // with m_uploadAtDraw: the GL buffer lags behind the copy
    void* m_mapping = nullptr;
    std::vector<sVertexDeclaration> m_decl;
    unsigned m_declCount = 0;     // elements + 1
    // The components m_decl holds, as BindToGl binds them (see Layout()).
    unsigned m_layout = 0;
    void UpdateLayout();
};

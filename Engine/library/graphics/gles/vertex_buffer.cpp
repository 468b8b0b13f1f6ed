// Vertex buffers: layout, memory copy, GL buffer, and the per-draw binding.
#include "vertex_buffer.h"

#include <GLES2/gl2.h>
#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

#include "existing_device.h"
#include "gl_extensions.h"
#include "graphics.h"
#include "log.h"
#include "shader_effect.h"

namespace
{
// The largest memory copy a buffer may hold; larger requests are refused.
constexpr uint64_t kMaxBufferBytes = 256ull * 1024 * 1024;

// Reports false when no device exists, so a bind without an effect then takes the fixed-pipeline
// path.
bool ShadersOn()
{
    const cGraphics* g = ExistingDevice();
    return g != nullptr && g->IsShadersOn();
}

// Component sizes in the fixed binding order.
constexpr unsigned kPositionSize = 12;
constexpr unsigned kNormalSize = 12;
constexpr unsigned kColorSize = 4;
constexpr unsigned kTexCoordSize = 8;
constexpr unsigned kBinormalSize = 12;
constexpr unsigned kTangentSize = 12;
// Caps the sets in ConvertToVertexDeclaration and UpdateLayout, and is the number of
// texture-coordinate attributes BindToGl visits with an effect.
constexpr int kMaxTexCoordSets = 8;

// Overwrites the first `vertices` vertices with `data` under a discarding lock.
void WriteFirst(cVertexBuffer& buffer, const void* data, unsigned vertices)
{
    // The lock yields null for an empty buffer. A null `data` skips only the copy: the unlock
    // still runs and hands on whatever the memory copy holds.
    void* p = buffer.lock(0, 0, LOCK_DISCARD);
    const std::size_t bytes = static_cast<std::size_t>(vertices) * buffer.stride();
    if (p && data && bytes)
        std::memcpy(p, data, bytes);
    buffer.unlock();
}

// Texture-coordinate client arrays the fixed-pipeline binding left enabled
// (render thread only): units below this number are enabled.
int g_fixedTexCoordArrays = 0;
}  // namespace

// Returns 0 for any type not listed, so such an element adds nothing to the stride or to the
// offsets summed from it.
unsigned VertexDeclarationTypeSize(uint8_t type)
{
    switch (type)
    {
    case VDECLTYPE_FLOAT2:
        return 8;
    case VDECLTYPE_FLOAT3:
        return 12;
    case VDECLTYPE_COLOR:
        return 4;
    default:
        return 0;
    }
}

// Appends to `decl` without clearing it; `count` covers only the elements added here and no
// closing entry. Position, normal, colour, then texture coordinates is the order BindToGl assumes.
void ConvertToVertexDeclaration(uint32_t fvf, std::vector<sVertexDeclaration>& decl, unsigned& count)
{
    const std::size_t before = decl.size();
    if (fvf & FVF_XYZ)
        decl.emplace_back(VDECLTYPE_FLOAT3, VDECLUSAGE_POSITION);
    if (fvf & FVF_NORMAL)
        decl.emplace_back(VDECLTYPE_FLOAT3, VDECLUSAGE_NORMAL);
    if (fvf & FVF_DIFFUSE)
        decl.emplace_back(VDECLTYPE_COLOR, VDECLUSAGE_COLOR);
    // The field is four bits wide and can say up to 15, so a count of 12 becomes 8 sets.
    const unsigned sets = std::min<unsigned>((fvf >> FVF_TEXCOUNT_SHIFT) & 0xF, kMaxTexCoordSets);
    for (unsigned i = 0; i < sets; ++i)
        decl.emplace_back(VDECLTYPE_FLOAT2, VDECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
    count = static_cast<unsigned>(decl.size() - before);
}

// ---------------------------------------------------------------------------

cVertexBuffer::cVertexBuffer() = default;

cVertexBuffer::cVertexBuffer(uint32_t fvf, const sVertexDeclaration* decl, unsigned declCount)
{
    set_fvf(fvf, decl, declCount);
}

cVertexBuffer::~cVertexBuffer()
{
    UnregisterRestoreObject();
    // GL may hand a deleted name out again, so the remembered bindings are dropped along with it;
    // otherwise a new buffer with the same name could pass for this one.
    if (m_glName != 0 && LockExistingDevice()) {
        glDeleteBuffers(1, &m_glName);
        ForgetBufferBindings();
    }
    m_glName = 0;
    // select() stores a bare pointer, which must not outlive the buffer.
    if (m_vb == this)
        m_vb = nullptr;
}

// Makes no GL call. A zero name is what tells unlock() and BindToGl to generate a new buffer and
// fill it from the memory copy.
void cVertexBuffer::Invalidate()
{
    m_glName = 0;  // the name died with the context
}

void cVertexBuffer::Validate()
{
    if (m_glBacked && m_glName == 0)
    {
        // The empty lock and unlock pair writes no vertices: unlock() finds no GL name and creates
        // the buffer from m_data, or only marks it stale when uploads wait for the draw. With no
        // vertices the lock fails and BindToGl creates the buffer instead.
        lock(0, 0, LOCK_DISCARD);
        unlock();
    }
}

// Sets the vertex format from `decl` if given, else from the bits of `fvf`. The vertices held so
// far are dropped, because their bytes have no meaning under another stride. With neither argument
// the buffer stays as it was.
void cVertexBuffer::set_fvf(uint32_t fvf, const sVertexDeclaration* decl, unsigned declCount)
{
    if (fvf == 0 && decl == nullptr)
        return;
    m_decl.clear();
    if (decl)
    {
        // The last entry of `decl` is taken as the closing one and not copied: a declCount of 4
        // yields three elements. m_declCount counts that entry again below.
        for (unsigned i = 0; i + 1 < declCount; ++i)
            m_decl.emplace_back(decl[i].type, decl[i].usage, decl[i].usageIndex);
    }
    else
    {
        unsigned n = 0;
        ConvertToVertexDeclaration(fvf, m_decl, n);
    }
    m_declCount = static_cast<unsigned>(m_decl.size()) + 1;
    // Stored even when `decl` supplied the elements. offset() walks the declaration only if this
    // value is 0xFFFFFFFF; otherwise it works from these bits.
    m_fvf = fvf;
    m_stride = 0;
    for (const sVertexDeclaration& e : m_decl)
        m_stride += VertexDeclarationTypeSize(e.type);
    UpdateLayout();
    reserve(0);
}

// Copies the format only. The vertices of `other` are not taken, and those of this buffer are
// dropped by the reserve.
void cVertexBuffer::clone_fvf(const cVertexBuffer& other)
{
    m_fvf = other.m_fvf;
    m_decl = other.m_decl;
    m_declCount = other.m_declCount;
    m_stride = other.m_stride;
    m_layout = other.m_layout;
    reserve(0);
}

namespace
{
// Bits of cVertexBuffer::m_layout; the number of texture coordinate sets
// stands above them.
enum : unsigned
{
    LAYOUT_POSITION = 1,
    LAYOUT_NORMAL = 2,
    LAYOUT_COLOR = 4,
    LAYOUT_BINORMAL = 8,
    LAYOUT_TANGENT = 16,
    LAYOUT_TEXSETS_SHIFT = 5,
};
}  // namespace

// Packs the declaration into one number that BindToGl can compare cheaply. Position, colour and
// two texture sets give 1 | 4 | (2 << 5) = 69. The order of the elements is lost, so vertices must
// be laid out as position, normal, colour, texture coordinates, binormal, tangent to be bound
// correctly.
void cVertexBuffer::UpdateLayout()
{
    // Components present, in the fixed binding order.
    unsigned layout = 0;
    int texSets = 0;
    for (const sVertexDeclaration& e : m_decl)
    {
        switch (e.usage)
        {
        case VDECLUSAGE_POSITION: layout |= LAYOUT_POSITION; break;
        case VDECLUSAGE_NORMAL: layout |= LAYOUT_NORMAL; break;
        case VDECLUSAGE_COLOR: layout |= LAYOUT_COLOR; break;
        case VDECLUSAGE_TEXCOORD: texSets = std::min(texSets + 1, kMaxTexCoordSets); break;
        case VDECLUSAGE_BINORMAL: layout |= LAYOUT_BINORMAL; break;
        case VDECLUSAGE_TANGENT: layout |= LAYOUT_TANGENT; break;
        default: break;
        }
    }
    m_layout = layout | (static_cast<unsigned>(texSets) << LAYOUT_TEXSETS_SHIFT);
}

// Byte offset of a component within a vertex; the stride, which is one past the vertex, means the
// component is absent.
unsigned cVertexBuffer::offset(uint32_t element) const
{
    if (m_fvf != 0xFFFFFFFFu)
    {
        const unsigned pos = (m_fvf & FVF_XYZ) ? kPositionSize : 0;
        const unsigned nrm = (m_fvf & FVF_NORMAL) ? kNormalSize : 0;
        const unsigned col = (m_fvf & FVF_DIFFUSE) ? kColorSize : 0;
        // Texture sets are numbered from 1 in this field, 0 meaning another component is asked
        // for. With position, normal and colour present, set 2 lies at 12 + 12 + 4 + 8 = 36.
        const unsigned set = (element >> FVF_TEXCOUNT_SHIFT) & 0xF;
        if (set != 0)
            return pos + nrm + col + kTexCoordSize * (set - 1);
        if (element == FVF_XYZ && pos)
            return 0;
        if (element == FVF_NORMAL && nrm)
            return pos;
        if (element == FVF_DIFFUSE && col)
            return pos + nrm;
        return m_stride;
    }
    // Here `element` is a usage value, not a format bit. The usage index is not compared, so the
    // first element of that usage wins.
    unsigned sum = 0;
    for (const sVertexDeclaration& e : m_decl)
    {
        if (e.usage == element)
            return sum;
        sum += VertexDeclarationTypeSize(e.type);
    }
    return sum;
}

unsigned cVertexBuffer::GlUsage() const
{
    return m_dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

// Switches between drawing from client memory (dynamic) and from a GL buffer (static). Either
// change empties the buffer, so the vertices must be set again afterwards.
void cVertexBuffer::set_dynamic(bool dynamic)
{
    if (dynamic == m_dynamic)
        return;
    if (dynamic)
    {
        UnregisterRestoreObject();
        m_keepMemory = true;
        m_glBacked = false;
        if (m_glName != 0 && LockExistingDevice()) {
            glDeleteBuffers(1, &m_glName);
            ForgetBufferBindings();
        }
        m_glName = 0;
    }
    else
    {
        m_keepMemory = true;
        m_glBacked = true;
        RegisterRestoreObject();
    }
    // Must precede the reserve, which may allocate GL storage with the usage hint GlUsage()
    // derives from this flag.
    m_dynamic = dynamic;
    reserve(0);
}

void cVertexBuffer::make_gl_backed(bool atDraw)
{
    // Set before the switches below, since reserve() reads it to decide whether to touch GL now or
    // leave that to the draw.
    m_uploadAtDraw = atDraw;
    if (m_glBacked)
        return;
    // set_dynamic() ignores a call that changes nothing, so going through dynamic first ensures
    // that the second call does its work, whichever state the buffer was in. The vertices are lost
    // on the way.
    set_dynamic(true);
    set_dynamic(false);
}

// Sets the capacity to exactly `n` vertices, cutting the count if it is larger. A refused request
// leaves everything unchanged, which callers detect by looking at m_capacity.
void cVertexBuffer::reserve(unsigned n)
{
    // Multiplied in 64 bits so that a huge count cannot wrap past the limit. At a stride of 32
    // bytes the limit admits 8388608 vertices.
    const uint64_t bytes = static_cast<uint64_t>(n) * m_stride;
    if (bytes > kMaxBufferBytes)
    {
        LOG_ERROR("vertex buffer of %u vertices of %u bytes refused (too large)", n, m_stride);
        return;
    }
    m_capacity = n;
    m_count = std::min(m_count, n);
    if (m_keepMemory)
        m_data.resize(static_cast<std::size_t>(bytes));
    if (m_glBacked && m_uploadAtDraw)
    {
        m_stale = true;  // the GL buffer takes the new size at the next draw
    }
    else if (m_glBacked && LockExistingDevice())
    {
        if (m_glName == 0)
            glGenBuffers(1, &m_glName);
        glBindBuffer(GL_ARRAY_BUFFER, m_glName);
        // Allocates storage without contents; the vertices reach it with a later upload or mapped
        // write.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GlUsage());
    }
}

void cVertexBuffer::resize(unsigned n)
{
    if (n == m_count)
        return;
    if (n > m_capacity)
    {
        // Spare room keeps repeated small growth from reallocating each time: 100 vertices reserve
        // 112. Shrinking changes only the count and keeps the capacity.
        reserve(n + n / 10 + 2);
        if (n > m_capacity)
            return;  // refused; the count stays
    }
    m_count = n;
}

// Returns a pointer to vertex `first`, or null if it is not below the count, so an empty buffer
// cannot be locked. A pointer into the memory copy goes stale once reserve() resizes it. The flags
// are kept for unlock(), which takes zero as nothing to do.
void* cVertexBuffer::lock(unsigned first, unsigned /*count*/, uint32_t flags)
{
    if (first >= m_count)
        return nullptr;
    m_lockFlags = flags;
    const std::size_t at = static_cast<std::size_t>(first) * m_stride;
    if (m_keepMemory)
    {
        m_mapped = false;
        return m_data.data() + at;
    }
    // Without a memory copy the GL buffer itself is written, which needs
    // buffer mapping.
    if (!m_glBacked || m_glName == 0 || !LockExistingDevice())
    {
        m_lockFlags = 0;
        return nullptr;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_glName);
    // The whole capacity is mapped, whichever vertex was asked for; the offset is added to the
    // returned pointer.
    void* p = GlMapBufferWrite(GL_ARRAY_BUFFER, static_cast<long>(m_capacity) * m_stride);
    if (p == nullptr)
    {
        LOG_ERROR("vertex buffer cannot be mapped for writing");
        m_lockFlags = 0;
        return nullptr;
    }
    m_mapped = true;
    m_mapping = p;
    return static_cast<uint8_t*>(p) + at;
}

// Sends the entire memory copy, spare capacity included. The GL storage must already be at least
// that large, because neither way of writing here enlarges it.
void cVertexBuffer::UploadWhole()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_glName);
    const long size = static_cast<long>(m_data.size());
    if (size == 0)
        return;
    void* p = GlMapBufferWrite(GL_ARRAY_BUFFER, size);
    if (p)
    {
        std::memcpy(p, m_data.data(), m_data.size());
        if (GlUnmapBuffer(GL_ARRAY_BUFFER))
            return;
        // The mapped contents were lost: send them again the plain way.
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), m_data.data());
}

// Reallocates the storage at the present size of the memory copy, so it also serves a buffer whose
// size changed while its upload was put off.
void cVertexBuffer::CreateGlBuffer()
{
    if (m_glName == 0)
        glGenBuffers(1, &m_glName);
    glBindBuffer(GL_ARRAY_BUFFER, m_glName);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_data.size()),
                 m_data.empty() ? nullptr : m_data.data(), GlUsage());
}

// Finishes a lock by passing the written vertices on to GL: at once, or at the next draw if
// uploads are deferred. Read-only locks cause no upload to an existing GL buffer.
void cVertexBuffer::unlock()
{
    if (m_lockFlags == 0)
        return;
    if (m_glBacked && m_uploadAtDraw && !m_mapped)
    {
        if ((m_lockFlags & LOCK_READONLY) == 0)
            m_stale = true;
    }
    else if (m_glBacked && LockExistingDevice())
    {
        // Checked first because a missing buffer, as after Invalidate(), needs storage before
        // anything can be written into it.
        if (m_glName == 0)
            CreateGlBuffer();
        else if (m_keepMemory && (m_lockFlags & LOCK_READONLY) == 0)
            UploadWhole();
        else if (m_mapped)
        {
            glBindBuffer(GL_ARRAY_BUFFER, m_glName);
            GlUnmapBuffer(GL_ARRAY_BUFFER);
        }
    }
    m_mapped = false;
    m_mapping = nullptr;
    m_lockFlags = 0;
}

void cVertexBuffer::set(const void* data, unsigned n)
{
    // Cleared first, so a refused reserve leaves the buffer empty rather than showing the old
    // vertices as new ones. Setting zero vertices keeps the capacity.
    m_count = 0;
    if (n == 0)
        return;
    if (m_capacity < n)
    {
        reserve(n + n / 10 + 2);
        if (m_capacity < n)
            return;  // refused
    }
    m_count = n;
    WriteFirst(*this, data, n);
}

void cVertexBuffer::replace(const void* data, unsigned n)
{
    // Never grows the buffer: with 10 vertices held and 15 given, the first 10 are written. The
    // count stays the same.
    WriteFirst(*this, data, std::min(m_count, n));
}

void cVertexBuffer::select()
{
    m_vb = this;
}

// Points GL at the vertices from `baseVertex` on, through the effect's attributes or else the
// fixed-pipeline arrays. False means the draw must not go ahead.
bool cVertexBuffer::BindToGl(cShaderEffectImpl* effect, unsigned baseVertex)
{
    if (effect == nullptr && ShadersOn())
    {
        // Nothing could feed the vertex stage: the draw is skipped.
        LOG_ERROR("cann't render without shader with ogl es 2.0");
        return false;
    }

    if (m_glBacked && (m_glName == 0 || m_stale))
    {
        CreateGlBuffer();  // first draw of a GL-backed buffer, or vertices written since
        m_stale = false;
    }
    const bool fromGl = m_glBacked && m_glName != 0;

    const unsigned layout = m_layout;
    const bool hasPosition = (layout & LAYOUT_POSITION) != 0;
    const bool hasNormal = (layout & LAYOUT_NORMAL) != 0;
    const bool hasColor = (layout & LAYOUT_COLOR) != 0;
    const bool hasBinormal = (layout & LAYOUT_BINORMAL) != 0;
    const bool hasTangent = (layout & LAYOUT_TANGENT) != 0;
    const int texSets = static_cast<int>(layout >> LAYOUT_TEXSETS_SHIFT);

    // Client memory when not drawn from a GL buffer, else offsets into it.
    const uintptr_t base =
        (fromGl ? 0 : reinterpret_cast<uintptr_t>(m_data.data())) + static_cast<uintptr_t>(baseVertex) * m_stride;
    // Walks the components in the fixed order, absent ones taking no room. With position, normal,
    // colour and one texture set the stride is 36, so in a GL buffer vertex 10 starts at 360, its
    // normal at 372, colour at 384 and texture coordinates at 388.
    uintptr_t at = base;
    const uintptr_t posAt = at;
    if (hasPosition) at += kPositionSize;
    const uintptr_t nrmAt = at;
    if (hasNormal) at += kNormalSize;
    const uintptr_t colAt = at;
    if (hasColor) at += kColorSize;
    const uintptr_t texAt = at;
    at += kTexCoordSize * static_cast<unsigned>(texSets);
    const uintptr_t binAt = at;
    if (hasBinormal) at += kBinormalSize;
    const uintptr_t tanAt = at;
    const GLsizei stride = static_cast<GLsizei>(m_stride);
    auto ptr = [](uintptr_t a) { return reinterpret_cast<const void*>(a); };

    if (effect)
    {
        // The attributes already point where this draw needs them when the
        // last bind was of the same buffer, first vertex, layout and effect.
        const unsigned buffer = fromGl ? m_glName : 0;
        sVertexBinding& bound = m_vertexBinding;
        const unsigned generation = BufferGeneration();
        // A match returns without binding the buffer, since each attribute keeps the buffer that
        // was bound when its pointer was set. The program is compared besides the effect because
        // attribute locations belong to a program.
        if (!cShaderEffectImpl::m_rebindVB && bound.generation == generation && bound.effect == effect &&
            bound.program == effect->GetProgram() && bound.buffer == buffer && bound.base == base &&
            bound.stride == m_stride && bound.layout == layout)
            return true;
        // Must come before the pointers: GL reads them as offsets into the bound buffer, or as
        // client addresses when 0 is bound.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // An attribute the effect reads but this buffer does not feed is
        // switched off, so no array of an earlier draw (perhaps memory that is
        // gone) is read for it.
        auto attrib = [&](int loc, bool present, GLint size, GLenum type, GLboolean norm, uintptr_t a) {
            // A negative location means the program has no such active attribute.
            if (loc < 0)
                return;
            if (present)
            {
                glVertexAttribPointer(static_cast<GLuint>(loc), size, type, norm, stride, ptr(a));
                glEnableVertexAttribArray(static_cast<GLuint>(loc));
            }
            else
            {
                glDisableVertexAttribArray(static_cast<GLuint>(loc));
            }
        };
        attrib(effect->GetPositionLocation(), hasPosition, 3, GL_FLOAT, GL_FALSE, posAt);
        attrib(effect->GetNormalLocation(), hasNormal, 3, GL_FLOAT, GL_FALSE, nrmAt);
        // Normalized, so a byte of 255 reaches the shader as 1.0.
        attrib(effect->GetColorLocation(0), hasColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, colAt);
        // The layout has a single colour, so the second colour attribute is switched off whenever
        // the effect has one.
        attrib(effect->GetColorLocation(1), false, 4, GL_UNSIGNED_BYTE, GL_TRUE, colAt);
        // Runs over all eight sets, not just those present, so that the surplus ones get disabled.
        for (int k = 0; k < kMaxTexCoordSets; ++k)
            attrib(effect->GetTexCoordLocation(k), k < texSets, 2, GL_FLOAT, GL_FALSE, texAt + kTexCoordSize * k);
        attrib(effect->GetBinormalLocation(), hasBinormal, 3, GL_FLOAT, GL_FALSE, binAt);
        attrib(effect->GetTangentLocation(), hasTangent, 3, GL_FLOAT, GL_FALSE, tanAt);
        cShaderEffectImpl::m_rebindVB = false;
        // Recorded only after the attributes are set, from the same values the check above
        // compares.
        bound.effect = effect;
        bound.program = effect->GetProgram();
        bound.buffer = buffer;
        bound.base = base;
        bound.stride = m_stride;
        bound.layout = layout;
        bound.generation = generation;
        return true;
    }

    // Fixed pipeline: client arrays.
    glBindBuffer(GL_ARRAY_BUFFER, fromGl ? m_glName : 0);
    if (hasPosition)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, ptr(posAt));
    }
    else
    {
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    if (hasNormal)
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, ptr(nrmAt));
    }
    else
    {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (hasColor)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, ptr(colAt));
    }
    else
    {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    // Every set gets its own client unit enabled; units an earlier draw
    // enabled beyond this buffer's sets are switched off again.
    const int enabledBefore = g_fixedTexCoordArrays;
    // Going from three sets to one gives unit 0 its pointer and switches units 1 and 2 off.
    for (int k = 0; k < std::max(texSets, enabledBefore); ++k)
    {
        glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + k));
        if (k < texSets)
        {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, ptr(texAt + kTexCoordSize * k));
        }
        else
        {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    // With both counts at zero the loop above makes no pass, so unit 0 is switched off here.
    if (texSets == 0 && enabledBefore == 0)
    {
        glClientActiveTexture(GL_TEXTURE0);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Leaves unit 0 as the active client unit, whichever one the loop ended on.
    glClientActiveTexture(GL_TEXTURE0);
    g_fixedTexCoordArrays = texSets;
    return true;
}

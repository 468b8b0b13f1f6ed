#pragma once
// Index buffers of 16-bit indices.
//
// An index buffer keeps its indices in memory.  A static buffer (the
// default) is GL-backed: unlock uploads the whole copy as an element array
// buffer.  A dynamic buffer has no GL buffer and is drawn from its memory
// copy (the device reads data()).  Every index buffer is in the restore list
// while it is GL-backed.
//
// Filled on any thread (GL steps run under cGraphics::Lock); select belongs
// to the render thread.
#include <cstdint>
#include <vector>

#include "gles_graphics_object.h"

class cIndexBuffer : public NoCopy, public GlesGraphicsObject
{
public:
    cIndexBuffer();
    ~cIndexBuffer() override;

    void Invalidate() override;
    void Validate() override;

    // Storage to n indices; count = n.
    void resize(unsigned n);
    unsigned size() const { return m_count; }

    // The address of index `first` (null when `first` is not below the count).
    uint16_t* lock(unsigned first, unsigned count, uint32_t flags);
    // Static buffers: uploads the whole copy unless the lock was read-only.
    void unlock();

    void set(const uint16_t* indices, unsigned n);
    void set_dynamic(bool dynamic);
    bool is_dynamic() const { return m_dynamic; }
    bool is_gl_backed() const { return m_glBacked; }

    // Render thread: bind as the element array buffer and make it current
    // (no GL call when it already is).
    void select();

    const uint16_t* data() const { return m_indices.empty() ? nullptr : m_indices.data(); }
    unsigned gl_name() const { return m_glName; }
    unsigned index_size() const { return m_indexSize; }

private:
    std::vector<uint16_t> m_indices;
    unsigned m_glName = 0;
    unsigned m_count = 0;
    uint32_t m_lockFlags = 0;
    unsigned m_indexSize = 2;
    bool m_dynamic = false;
    bool m_glBacked = true;
};

// Index buffers: memory copy of 16-bit indices, uploaded as a static GL
// element buffer unless the buffer is dynamic.
#include "index_buffer.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "existing_device.h"
#include "graphics.h"
#include "log.h"
#include "vertex_buffer.h"

namespace
{
// The most indices a buffer may hold; larger requests are refused.
constexpr unsigned kMaxIndices = 64u * 1024 * 1024;
}  // namespace

cIndexBuffer::cIndexBuffer()
{
    RegisterRestoreObject();
}

cIndexBuffer::~cIndexBuffer()
{
    UnregisterRestoreObject();
    if (m_glName != 0 && LockExistingDevice()) {
        glDeleteBuffers(1, &m_glName);
        ForgetBufferBindings();
    }
    m_glName = 0;
    if (m_ib == this)
        m_ib = nullptr;
}

void cIndexBuffer::Invalidate()
{
    m_glName = 0;
}

void cIndexBuffer::Validate()
{
    if (m_glBacked && m_glName == 0)
    {
        if (m_count > 0)
            m_lockFlags = LOCK_DISCARD;
        unlock();
    }
}

void cIndexBuffer::resize(unsigned n)
{
    if (n > kMaxIndices)
    {
        LOG_ERROR("index buffer of %u indices refused (too large)", n);
        return;
    }
    m_indices.resize(n);
    m_count = n;
}

uint16_t* cIndexBuffer::lock(unsigned first, unsigned /*count*/, uint32_t flags)
{
    if (first >= m_count)
        return nullptr;
    m_lockFlags = flags;
    return m_indices.data() + first;
}

void cIndexBuffer::unlock()
{
    // The recorded flags stay: a later unlock without a lock behaves alike.
    if (!m_glBacked || (m_lockFlags & LOCK_READONLY) != 0)
        return;
    cGraphics* g = LockExistingDevice();
    if (g == nullptr)
        return;
    if (m_glName == 0)
        glGenBuffers(1, &m_glName);
    // The upload binds this buffer: on the render thread the records follow,
    // so that a later select of the buffer that was current binds it again.
    const bool renderThread = g->IsRenderThread();
    if (renderThread)
        BindElementBuffer(m_glName);
    else
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_glName);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_count) * 2,
                 m_indices.empty() ? nullptr : m_indices.data(), GL_STATIC_DRAW);
    if (renderThread)
        m_ib = this;
}

void cIndexBuffer::set(const uint16_t* indices, unsigned n)
{
    m_count = 0;
    resize(n);
    if (m_count != n)
        return;  // refused
    if (n > 0)
    {
        m_lockFlags = LOCK_DISCARD;
        if (indices)
            std::memcpy(m_indices.data(), indices, static_cast<std::size_t>(n) * sizeof(uint16_t));
    }
    unlock();
}

void cIndexBuffer::set_dynamic(bool dynamic)
{
    if (dynamic == m_dynamic)
        return;
    m_dynamic = dynamic;
    m_glBacked = !dynamic;
    if (dynamic)
        UnregisterRestoreObject();
    else
        RegisterRestoreObject();
    if (!m_glBacked && m_glName != 0)
    {
        if (cGraphics* g = LockExistingDevice())
        {
            glDeleteBuffers(1, &m_glName);
            ForgetBufferBindings();
            // Deleting a bound buffer binds 0 in that context.
            if (m_ib == this && g->IsRenderThread())
                m_ib = nullptr;
        }
        m_glName = 0;
    }
}

void cIndexBuffer::select()
{
    if (m_ib == this)
        return;
    BindElementBuffer(m_glName);
    m_ib = this;
}

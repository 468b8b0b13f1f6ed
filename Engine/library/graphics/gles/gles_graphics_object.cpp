// GlesGraphicsObject: the restore list and the statics shared with the device.
#include "gles_graphics_object.h"

#include <GLES2/gl2.h>

#include <atomic>

#include "log.h"
#include "thread.h"

cVertexBuffer* GlesGraphicsObject::m_vb = nullptr;
cIndexBuffer* GlesGraphicsObject::m_ib = nullptr;
cShaderEffectImpl* GlesGraphicsObject::m_effect = nullptr;
sViewport GlesGraphicsObject::m_viewport;
uint32_t GlesGraphicsObject::m_dip_count = 0;
uint32_t GlesGraphicsObject::m_triangles = 0;
int GlesGraphicsObject::m_programId = 0;
GlesGraphicsObject::sVertexBinding GlesGraphicsObject::m_vertexBinding;

namespace
{
// Generation of the binding records; starts above 0, which no record holds.
std::atomic<unsigned> g_bufferGeneration{1};
unsigned g_elementBuffer = 0;
unsigned g_elementGeneration = 0;
}  // namespace

unsigned GlesGraphicsObject::BufferGeneration()
{
    return g_bufferGeneration.load(std::memory_order_acquire);
}

void GlesGraphicsObject::ForgetBufferBindings()
{
    unsigned next = g_bufferGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (next == 0)  // wrapped: 0 means no record
        g_bufferGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void GlesGraphicsObject::BindElementBuffer(unsigned name)
{
    const unsigned generation = BufferGeneration();
    if (g_elementGeneration == generation && g_elementBuffer == name)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    g_elementBuffer = name;
    g_elementGeneration = generation;
}

// The list and its lock are made on first use and never destroyed: GL
// objects owned by singletons die during the teardown at exit, after
// ordinary statics may already be gone, and must still be able to leave the
// list.
cInterfaceHandler<GlesGraphicsObject>& GlesGraphicsObject::m_restoreObjects()
{
    static cInterfaceHandler<GlesGraphicsObject>* list = new cInterfaceHandler<GlesGraphicsObject>();
    return *list;
}

cCriticalSection& GlesGraphicsObject::m_resotreObjectsCS()
{
    static cCriticalSection* cs = new cCriticalSection();
    return *cs;
}

GlesGraphicsObject::~GlesGraphicsObject()
{
    cCriticalSectionLock lock(m_resotreObjectsCS());
    if (m_restoreObjects().Contains(this))
    {
        LOG_ERROR("Interface of GlesGraphicsObject registered, but must be unregistered in derived class");
        m_restoreObjects().Remove(this);
    }
}

void GlesGraphicsObject::RegisterRestoreObject()
{
    cCriticalSectionLock lock(m_resotreObjectsCS());
    m_restoreObjects().Add(this);
}

void GlesGraphicsObject::UnregisterRestoreObject()
{
    cCriticalSectionLock lock(m_resotreObjectsCS());
    m_restoreObjects().Remove(this);
}

bool GlesGraphicsObject::IsRestoreObject() const
{
    cCriticalSectionLock lock(m_resotreObjectsCS());
    return m_restoreObjects().Contains(this);
}

std::size_t GlesGraphicsObject::RestoreObjectCount()
{
    cCriticalSectionLock lock(m_resotreObjectsCS());
    return m_restoreObjects().Count();
}

std::vector<GlesGraphicsObject*> GlesGraphicsObject::RestoreObjects()
{
    cCriticalSectionLock lock(m_resotreObjectsCS());
    return m_restoreObjects().Items();
}

void GlesGraphicsObject::RestoreAll()
{
    // The lock is held for the whole pass so that no object leaves the list
    // (and dies) while it is being restored.
    cCriticalSectionLock lock(m_resotreObjectsCS());
    const std::vector<GlesGraphicsObject*> items = m_restoreObjects().Items();
    for (GlesGraphicsObject* o : items)
        o->Invalidate();
    for (GlesGraphicsObject* o : items)
        o->Validate();
}

void GlesGraphicsObject::MyGlUseProgram(int program)
{
    if (program == m_programId)
        return;
    m_programId = program;
    glUseProgram(static_cast<GLuint>(program));
}

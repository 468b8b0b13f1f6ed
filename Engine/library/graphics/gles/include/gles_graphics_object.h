#pragma once
// Base of every object that owns GL names.
//
// A GlesGraphicsObject may be linked into one process-wide list, the restore
// list, guarded by its own lock.  Two virtual operations serve a lost GL
// context: Invalidate forgets the GL names (they died with the context) and
// Validate makes them again from what the object kept in memory.  Index
// buffers, GL-backed vertex buffers and the scene's model instances
// (cModelController) enter the list (and leave it in their destructors);
// nothing walks it on its own: RestoreAll is there for a
// restore pass after a lost context.
//
// The class also holds the statics the device and the GL objects share: the
// current vertex and index buffers, the current shader effect, the last
// viewport applied, the draw counters, the GL program in use and the records
// of the buffer bindings GL holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interface_list.h"

class cCriticalSection;
class cVertexBuffer;
class cIndexBuffer;
class cShaderEffectImpl;

// The base of classes that must not be copied.
class NoCopy
{
protected:
    NoCopy() = default;
    ~NoCopy() = default;

public:
    NoCopy(const NoCopy&) = delete;
    NoCopy& operator=(const NoCopy&) = delete;
};

// A viewport in pixels: GL rows counted from the bottom of the target, and
// the depth range it maps to.
struct sViewport
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;

    sViewport() = default;
    sViewport(int32_t ax, int32_t ay, int32_t w, int32_t h, float mn = 0.0f, float mx = 1.0f)
        : x(ax), y(ay), width(w), height(h), minZ(mn), maxZ(mx)
    {
    }
    bool operator==(const sViewport& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && minZ == o.minZ &&
               maxZ == o.maxZ;
    }
    bool operator!=(const sViewport& o) const { return !(*this == o); }
};

class GlesGraphicsObject : public cInterface<GlesGraphicsObject>
{
public:
    GlesGraphicsObject() = default;
    // Logs an error and unregisters the object when a derived class left it
    // in the restore list.
    ~GlesGraphicsObject() override;

    // Forget the GL names (they died with the context).
    virtual void Invalidate() {}
    // Make the GL names again from the memory copy.
    virtual void Validate() {}

    // Enter / leave the restore list (under its lock).
    void RegisterRestoreObject();
    void UnregisterRestoreObject();
    bool IsRestoreObject() const;

    // Makes GL program `program` current unless it already is.
    static void MyGlUseProgram(int program);

    // The restore list: number of members and a copy of them (under the lock).
    static std::size_t RestoreObjectCount();
    static std::vector<GlesGraphicsObject*> RestoreObjects();
    // A restore pass after a lost context: Invalidate, then Validate, of
    // every member.  The program itself never runs one.
    static void RestoreAll();

    // --- statics shared with the graphics device ---
    static cVertexBuffer* m_vb;           // current vertex buffer
    static cIndexBuffer* m_ib;            // current index buffer
    static cShaderEffectImpl* m_effect;   // current shader effect (none under the fixed pipeline)
    static sViewport m_viewport;          // last viewport applied
    static uint32_t m_dip_count;          // draw calls this frame
    static uint32_t m_triangles;          // primitives this frame
    static int m_programId;               // GL program in use

    // --- buffer bindings of the render thread's context ---
    // The vertex attributes last pointed at a buffer (shaders on) and the
    // element buffer last bound, so that draws from the same buffers with
    // the same effect send them no more.  A record holds while its
    // generation is the current one: frame starts and the deletion of any
    // GL buffer, on any thread (a new buffer may get the dead one's name),
    // begin a new generation.
    struct sVertexBinding
    {
        const void* effect = nullptr;
        unsigned program = 0;
        unsigned buffer = 0;   // GL name; 0 for vertices in memory
        uintptr_t base = 0;    // first vertex: offset into the buffer, or address
        unsigned stride = 0;
        unsigned layout = 0;   // the components present
        unsigned generation = 0;
    };
    static sVertexBinding m_vertexBinding;
    // Binds GL name `name` as the element array buffer unless it is bound.
    static void BindElementBuffer(unsigned name);
    // Begins a new generation: every binding goes out again.
    static void ForgetBufferBindings();
    static unsigned BufferGeneration();

protected:
    static cInterfaceHandler<GlesGraphicsObject>& m_restoreObjects();
    static cCriticalSection& m_resotreObjectsCS();
};

// The loaded gscene file with its GL buffers, and the "gscene" resource type.
#include "gscene.h"

#include <atomic>
#include <cstring>

#include "graphics.h"
#include "index_buffer.h"
#include "log.h"
#include "stream.h"
#include "vertex_buffer.h"

namespace {
// Numbering starts at 1 and fetch_add gives each new scene its own serial, on whichever thread it
// is built. A scene allocated at the address of a deleted one can therefore still be told apart
// from it.
std::atomic<uint64_t> g_nextSceneSerial{1};
}  // namespace

// The serial is taken before the file is read, so a scene that fails to load uses one up too. On
// failure the constructor returns with both buffer lists empty, and cGSceneResource::Load finds
// out through is_loaded().
cGScene::cGScene(cMemoryStream& stream) : m_serial(g_nextSceneSerial.fetch_add(1))
{
    if (!m_data.Read(stream))
        return;
    // cloneVB and the lock and unlock methods reach the buffers through this pointer, and with a
    // null owner they return null or do nothing.
    m_data.SetOwner(this);
    CreateBuffers();
}

cGScene::~cGScene()
{
    DeleteBuffers();
}

void cGScene::CreateBuffers()
{
    // Under OpenGL ES 2 the scene's vertices, which never change, live in
    // buffer objects: drawn from memory, the driver would copy them at
    // every draw.  The fixed pipeline draws them from memory.
    const cGraphics* device = Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
    const bool inGl = device != nullptr && device->IsShadersOn();
    for (const sGSceneVertexData& data : m_data.vertex_buffers()) {
        // The new buffers follow the order of m_data, and one is pushed even when its upload is
        // skipped, so a buffer number from the file also indexes m_vertexBuffers.
        cVertexBuffer* vb = new cVertexBuffer();
        if (data.is_declared()) {
            // The buffer takes the elements plus a terminating entry.
            std::vector<sVertexDeclaration> decl(data.declaration);
            decl.emplace_back();
            vb->set_fvf(0xFFFFFFFFu, decl.data(), static_cast<unsigned>(decl.size()));
        } else {
            vb->set_fvf(data.fvf, nullptr, 0);
        }
        if (inGl)
            vb->make_gl_backed();
        // On a mismatch the buffer keeps its size but gets no data. With 100 vertices stored at 32
        // bytes and a 24-byte layout, the memcpy below would write 3200 bytes into 2400.
        if (data.count > 0 && vb->stride() != data.stride) {
            LOG_ERROR("gscene vertex buffer %zu: layout of %u bytes where the file stores %u", m_vertexBuffers.size(),
                      vb->stride(), data.stride);
        }
        vb->resize(data.count);
        if (data.count > 0 && vb->stride() == data.stride) {
            void* p = vb->lock(0, data.count, LOCK_DISCARD);
            if (p != nullptr) {
                std::memcpy(p, data.bytes.data(), data.bytes.size());
                vb->unlock();
            }
        }
        m_vertexBuffers.push_back(vb);
    }
    for (const std::vector<uint16_t>& indices : m_data.index_buffers()) {
        cIndexBuffer* ib = new cIndexBuffer();
        ib->set(indices.empty() ? nullptr : indices.data(), static_cast<unsigned>(indices.size()));
        m_indexBuffers.push_back(ib);
    }
}

void cGScene::DeleteBuffers()
{
    for (cVertexBuffer* vb : m_vertexBuffers)
        delete vb;
    for (cIndexBuffer* ib : m_indexBuffers)
        delete ib;
    // Emptying the lists leaves no deleted pointers behind, so a second call finds nothing to
    // delete.
    m_vertexBuffers.clear();
    m_indexBuffers.clear();
}

// ---------------------------------------------------------------------------
// Model buffers

cVertexBuffer* cModel::cloneVB(bool dynamic) const
{
    // The copy holds this model's vertices alone: its vertex 0 is vertex vertices.first of the
    // scene's buffer. The caller owns the returned buffer.
    const cVertexBuffer* source = owner ? owner->model_vertex_buffer(*this) : nullptr;
    if (source == nullptr)
        return nullptr;
    cVertexBuffer* copy = new cVertexBuffer();
    copy->clone_fvf(*source);
    copy->set_dynamic(dynamic);
    const unsigned count = vertex_count();
    copy->resize(count);
    // The loader checked the range against the buffer; a buffer that changed
    // size since (someone resized the scene's buffer) gives what it still has.
    const unsigned stride = source->stride();
    // The comparison comes first because the unsigned subtraction would wrap for a start past the
    // end. With first 900, count 150 and 1000 vertices in the source, 100 are copied and the
    // copy's last 50 are left unwritten.
    const unsigned available = vertices.first < source->size() ? source->size() - vertices.first : 0;
    const unsigned n = count < available ? count : available;
    if (n < count)
        LOG_ERROR("model \"%s\": %u of its %u vertices are left in the scene's buffer", owner->string(name), n,
                  count);
    if (n > 0 && source->data() != nullptr && copy->stride() == stride) {
        void* p = copy->lock(0, n, LOCK_DISCARD);
        if (p != nullptr) {
            std::memcpy(p, source->data() + size_t(vertices.first) * stride, size_t(n) * stride);
            copy->unlock();
        }
    }
    return copy;
}

void* cModel::lockVB(unsigned flags) const
{
    // Locks the model's range of a buffer that other models may use too. Null means no owner, no
    // buffer or a refused lock.
    cVertexBuffer* vb = owner ? owner->model_vertex_buffer(*this) : nullptr;
    return vb ? vb->lock(vertices.first, vertex_count(), flags) : nullptr;
}

void cModel::unlockVB() const
{
    if (cVertexBuffer* vb = owner ? owner->model_vertex_buffer(*this) : nullptr)
        vb->unlock();
}

uint16_t* cModel::lockIB(unsigned flags) const
{
    cIndexBuffer* ib = owner ? owner->model_index_buffer(*this) : nullptr;
    return ib ? ib->lock(indices.first, index_count(), flags) : nullptr;
}

void cModel::unlockIB() const
{
    if (cIndexBuffer* ib = owner ? owner->model_index_buffer(*this) : nullptr)
        ib->unlock();
}

// ---------------------------------------------------------------------------

cGSceneResource::cGSceneResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cGSceneResource::~cGSceneResource()
{
    delete m_scene;
    m_scene = nullptr;
}

bool cGSceneResource::Load()
{
    cMemoryStream stream;
    if (!m_loader.Load(stream))
        return true;
    // cGSceneData::Read parses from the stream's current position to its end, so the cursor must
    // be at the start.
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cGScene* scene = new cGScene(stream);
    if (!scene->is_loaded()) {
        LOG_ERROR("gscene \"%s\" not loaded", m_name.c_str());
        delete scene;
        return true;
    }
    // The old scene is deleted once the new one has loaded, so a failed reload keeps it. Pointers
    // into the old scene end here.
    delete m_scene;
    m_scene = scene;
    return true;
}

bool cGSceneResource::Unload()
{
    delete m_scene;
    // The destructor deletes m_scene as well, so it must not keep the old pointer.
    m_scene = nullptr;
    return true;
}

void cGSceneResource::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<cGSceneResource>(this);
}

void cGSceneResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cGSceneResource>(this);
}

void cGSceneResource::Register()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->Register("gscene", ResCreate<cGSceneResource>);
    manager->RegisterExtension("gscene", "gscene");
}

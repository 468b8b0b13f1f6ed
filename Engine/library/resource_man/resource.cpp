/*
 * Ties a resource's content to its reference count: the first AddRef loads it and the release of
 * the last reference unloads it, both under the manager's file lock. Content comes through the
 * loader, or from the matching element of a list file. cDataResource is the plain case, which
 * keeps the bytes in a memory stream.
 */
#include "resource.h"

#include "resource_manager.h"
#include "xml.h"

cResource::cResource(const std::string& name, const cResourceLoader& loader)
    : m_name(name), m_loader(loader)
{
}

cResource::~cResource() {}

// The template argument selects the class registered under, so a derived class with a registry of
// its own overrides both methods, as cDataResource does.
void cResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cResource>(this); }

void cResource::UnregisterObject() { Singletone<cResourceManager>::instance()->Remove<cResource>(this); }

// Copies the loader's bytes, not any state in memory. Success is measured by how far the target's
// position moved, so a short copy returns false.
bool cResource::Save(cStream* stream)
{
    if (!stream)
        return false;
    cMemoryStream data;
    if (!m_loader.Load(data))
        return false;
    const unsigned long before = stream->tell();
    data.seek(0, SEEK_OFFSET_BEGIN);
    stream->copyFrom(&data, cStream::COPY_ALL);
    return stream->tell() - before == data.size();
}

bool cResource::LoadFromXml(cXmlNode*) { return true; }

void cResource::LogInfo(sResourceLogData& data)
{
    data.name = m_name;
    data.size = m_loader.GetDataSize();
}

void cResource::LoadFromListFile()
{
    cXmlFile file;
    if (!file.LoadFromFile(m_loader.GetPath()))
        return;
    // The first element whose name attribute equals the resource's name exactly is used; later
    // ones with that name are ignored.
    for (cXmlNode* child = file.root()->first_child(); child; child = child->next()) {
        const cXmlNode* name = child->find_attrib("name");
        // An element without a name declares nothing that can be found.
        if (name && name->value == m_name) {
            LoadFromXml(child);
            return;
        }
    }
}

int cResource::AddRef()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    // The lock is held across both the load and the increment, so a second thread calling AddRef
    // waits until loading has ended and then sees a nonzero count. This is also why relaxed atomic
    // operations are enough here.
    manager->LockFile();
    int count = m_refCount.load(std::memory_order_relaxed);
    if (count == 0) {
        // The result of the load is not looked at: the resource counts as
        // referenced either way, and the next attempt comes only after every
        // reference has been released.
        if (m_loader.IsListFile())
            LoadFromListFile();
        else
            Load();
    }
    count = m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
    manager->UnlockFile();
    return count;
}

int cResource::DoRelease()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->LockFile();
    int count = m_refCount.load(std::memory_order_relaxed);
    // A release without a reference changes nothing and returns the count as it is, so Unload runs
    // only on the step from 1 to 0.
    if (count > 0) {
        count = m_refCount.fetch_sub(1, std::memory_order_relaxed) - 1;
        if (count == 0)
            Unload();
    }
    manager->UnlockFile();
    return count;
}

int cResource::Release() { return cResourceManager::Release(this); }

// ---------------------------------------------------------------------------
// cDataResource

cDataResource::cDataResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cDataResource::~cDataResource() {}

bool cDataResource::Load()
{
    if (!m_loader.Load(m_stream))
        return false;
    // Rewinds so that users read from the first byte.
    m_stream.seek(0, SEEK_OFFSET_BEGIN);
    return true;
}

bool cDataResource::Unload()
{
    m_stream.reserve(0);
    m_stream.seek(0, SEEK_OFFSET_BEGIN);
    return true;
}

void cDataResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cDataResource>(this); }

void cDataResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cDataResource>(this);
}

cResource* cDataResource::Creator(const std::string& name, const cResourceLoader& loader)
{
    return new cDataResource(name, loader);
}

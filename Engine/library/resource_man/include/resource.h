#pragma once
// Named, reference-counted resources.
//
// A resource object is created when the pack or folder holding it is mounted
// and lives as long as that mount; its content does not: the first reference
// (AddRef) loads it, the last release unloads it.  Users hold resources
// through res_ptr<T> (resource_manager.h) and never delete one.
//
// Each resource type derives from cResource, registers a creator under its
// type name with cResourceManager and enters its objects into the registry of
// its lookup class in RegisterObject (all texture kinds share one class, and
// so on); a lookup must name that class.
#include <atomic>
#include <cstdint>
#include <string>

#include "resource_loader.h"
#include "stream.h"

class cXmlNode;

// One line of a resource dump; records order by size.
struct sResourceLogData {
    std::string name;
    uint32_t size = 0;
    bool operator<(const sResourceLogData& other) const { return size < other.size; }
};

class cResource {
public:
    cResource(const std::string& name, const cResourceLoader& loader);

    // Reads the content; the answer is for the caller's information only
    // (a failed load still counts as referenced).
    virtual bool Load() = 0;
    // Frees the content.
    virtual bool Unload() = 0;
    // Enters the resource into the registry of its lookup class
    // (cResourceManager::Add<T>); the base uses the registry of cResource.
    virtual void RegisterObject();
    // The matching cResourceManager::Remove<T>.
    virtual void UnregisterObject();
    // Writes the stored form: the base writes the loader's data, decompressed;
    // false (nothing written) when the data cannot be had.
    virtual bool Save(cStream* stream);
    // Fills the resource from its element of a resource list file; the base
    // does nothing and answers true.
    virtual bool LoadFromXml(cXmlNode* node);
    // Name and stored data size.
    virtual void LogInfo(sResourceLogData& data);
    // How a pack builder stores the type: whether its data may be compressed,
    // and whether the pack holds the file's bytes (true) or what Save writes.
    virtual bool IsArchivingAllowed() { return true; }
    virtual bool IsPackRaw() { return true; }
    // The type name the type is registered under ("data", "xml", ...).
    virtual const char* GetType() = 0;
    // Does not call Unload: each type frees what it still holds.
    virtual ~cResource();

    cResource(const cResource&) = delete;
    cResource& operator=(const cResource&) = delete;

    // Takes a reference (loading first when the count was 0, see AddRef in
    // resource.cpp) and answers the new count.  Under the file lock.
    int AddRef();
    // Drops a reference, unloading at 0; a count of 0 stays 0.  Under the
    // file lock.
    int DoRelease();
    // cResourceManager::Release(this): does nothing and answers -1 once the
    // manager is being torn down or gone.
    int Release();
    // The current count, read without the lock.
    int ref_count() const { return m_refCount.load(std::memory_order_relaxed); }

    const std::string& GetName() const { return m_name; }
    const cResourceLoader& GetLoader() const { return m_loader; }
    cResourceLoader& GetLoader() { return m_loader; }

protected:
    // The list-file half of the first load: finds the element carrying this
    // resource's name among the children of the list file's root and hands it
    // to LoadFromXml.  The file is read afresh on every load.
    void LoadFromListFile();

    std::atomic<int> m_refCount{0};
    std::string m_name;
    cResourceLoader m_loader;
};

// The raw bytes of a resource; also the type of every resource whose type
// name or file extension nobody registered.
class cDataResource : public cResource {
public:
    cDataResource(const std::string& name, const cResourceLoader& loader);
    ~cDataResource() override;

    // Fills the stream through the loader and rewinds it.
    bool Load() override;
    // Frees the bytes.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "data"; }

    // The bytes, read directly by the users.
    cMemoryStream& GetStream() { return m_stream; }

    // The creator of last resort of the resource manager.
    static cResource* Creator(const std::string& name, const cResourceLoader& loader);

private:
    cMemoryStream m_stream;
};

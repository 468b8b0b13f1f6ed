#pragma once
// The resource manager: creators by type name, types by file extension,
// mounts of packs and folders, per-class registries and the lookups.
//
//     Singletone<cResourceManager>::instance()->Register("sound", ResCreate<cSoundResource>);
//     Singletone<cResourceManager>::instance()->RegisterExtension("ogg", "sound");
//     Singletone<cResourceManager>::instance()->LoadFile("data");
//     res_ptr<cDataResource> saves;
//     saves = "saveslots";            // loads on the first reference
//
// Locks.  The file lock (re-entrant) guards every reference count, load and
// unload and every read from a pack; so only one resource loads at a time.
// The container lock guards the registries.  The container lock may be taken
// while the file lock is held, never the reverse: a lookup searches under the
// container lock, leaves it, and only then takes its reference.
//
// Registries are kept per lookup class (the class a type's RegisterObject
// names); a name is unique only within its class, and a second resource of
// the same class and name replaces the first with the warning
// "Duplicated: %15s  \"%s\"".
//
// Loose files and mount names are resolved against the resource root, which
// the application sets once (SetResourceRoot); until then it is the working
// directory the manager was created in.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "log.h"
#include "resource.h"
#include "singleton.h"
#include "xml.h"

class cCriticalSection;
class cResourceFile;

typedef cResource* (*tResourceCreator)(const std::string& name, const cResourceLoader& loader);

// The creator of a resource class T: a new T from (name, loader).
template <class T>
cResource* ResCreate(const std::string& name, const cResourceLoader& loader)
{
    return new T(name, loader);
}

// The label DumpResourceList writes for a class; resource families
// specialise it ("itexture" for the textures, "gscene" for the models).
template <class T>
struct ResourceListLabel {
    static const char* Get() { return "resource"; }
};

class cResourceManager : public Singletone<cResourceManager> {
public:
    cResourceManager();
    ~cResourceManager() override;

    // Creators and extensions (start-up, game thread).  A later registration
    // of the same name replaces the earlier one.  Extensions are stored lower
    // case, without the dot.
    bool Register(const std::string& type, tResourceCreator creator);
    bool RegisterExtension(const std::string& extension, const std::string& type);
    // The type name mapped to the extension, or "" when none.
    std::string GetTypeByExt(const std::string& extension) const;
    bool IsRegistered(const std::string& type) const;

    // A new, unregistered resource made by the creator of the type, or a
    // cDataResource when no creator is registered.  Never null.
    cResource* Create(const std::string& type, const std::string& name, const cResourceLoader& loader);
    cResource* CreateByExt(const std::string& extension, const std::string& name,
                           const cResourceLoader& loader);

    // Mounts the pack or folder of that name.  A name already mounted answers
    // true and mounts nothing new; a name that gives no resource (missing,
    // wrong magic, empty) answers false.
    bool LoadFile(const std::string& name);
    bool IsMounted(const std::string& name) const;

    // The pack file name of a mount name: the name, plus "." and the pack
    // extension when one is set (none is).
    void GetPackFileNameWithExt(const std::string& name, std::string& out) const;
    std::string GetPackFileNameWithExt(const std::string& name) const;

    // Where relative mount names and loose files are found.
    void SetResourceRoot(const std::string& path);
    const std::string& GetResourceRoot() const { return m_resourceRoot; }
    // An absolute path stays; a relative one is joined to the resource root.
    std::string ResolvePath(const std::string& path) const;

    // Creates (unregistered) the resources a resource list file declares and
    // appends them to out in document order.
    void ParseXmlFile(const std::string& path, std::vector<cResource*>& out);
    // Handler of the list file's "resource" elements.
    void parser(cXmlNode* element);

    // cResource::Release: -1 for null, and -1 (nothing done) once the manager
    // is being torn down or gone; otherwise the resource's DoRelease.
    static int Release(cResource* resource);

    void LockFile();
    void UnlockFile();
    void LockContainer();
    void UnlockContainer();

    // Holds the file lock for a scope (multi-step reads of a pack entry).
    class FileLock {
    public:
        FileLock() { Singletone<cResourceManager>::instance()->LockFile(); }
        ~FileLock() { Singletone<cResourceManager>::instance()->UnlockFile(); }
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;
    };

    // Registries.
    template <class T>
    void Add(T* resource);
    template <class T>
    void Remove(T* resource);

    // Lookups.  Get takes a reference for the caller (loading on the first);
    // GetRawPtr takes none.  An empty or unknown name answers null / false.
    template <class T>
    T* Get(const std::string& name);
    template <class T>
    T* GetRawPtr(const std::string& name);
    template <class T>
    bool IsExists(const std::string& name);

    // Logs the loaded resources of class T with their sizes, largest first.
    template <class T>
    void DumpResourceList();
    // The names of the resources of class T that are referenced (loaded).
    template <class T>
    std::vector<std::string> LoadedNames();

    // True from the start of the manager's destructor.
    static bool IsTerminating() { return m_terminating; }
    static bool m_terminating;

private:
    template <class T>
    static std::unordered_map<std::string, T*>& get_list()
    {
        // Never destroyed: resources unregister from destructors that may run
        // at process exit, after ordinary function-local statics are gone.
        static auto* const list = new std::unordered_map<std::string, T*>();
        return *list;
    }

    // Registry guard.
    class ContainerLock {
    public:
        explicit ContainerLock(cResourceManager* m) : m_manager(m) { m_manager->LockContainer(); }
        ~ContainerLock() { m_manager->UnlockContainer(); }
        ContainerLock(const ContainerLock&) = delete;
        ContainerLock& operator=(const ContainerLock&) = delete;

    private:
        cResourceManager* m_manager;
    };

    void RegisterBuiltinTypes();

    std::unique_ptr<cCriticalSection> m_fileLock;
    std::unique_ptr<cCriticalSection> m_containerLock;
    std::map<std::string, cResourceFile*> m_mounts;  // owned
    std::map<std::string, tResourceCreator> m_creators;
    std::map<std::string, std::string> m_extensions;
    std::unique_ptr<cXmlParser> m_listParser;
    std::vector<cResource*>* m_listTarget = nullptr;
    std::string m_listPath;
    std::string m_packExtension;
    std::string m_resourceRoot;
};

// A handle on a resource of class T: empty, or holding exactly one reference.
template <class T>
class res_ptr {
public:
    res_ptr() {}
    res_ptr(const res_ptr& other) { Assign(other.m_ptr); }
    explicit res_ptr(T* resource) { Assign(resource); }
    explicit res_ptr(const std::string& name) { AssignName(name); }
    explicit res_ptr(const char* name) { AssignName(name ? std::string(name) : std::string()); }
    ~res_ptr() { cResourceManager::Release(m_ptr); }

    res_ptr& operator=(const res_ptr& other)
    {
        Assign(other.m_ptr);
        return *this;
    }
    res_ptr& operator=(T* resource)
    {
        Assign(resource);
        return *this;
    }
    // Looks the name up in the registry of T; an empty or unknown name leaves
    // the handle empty (releasing what it held).
    res_ptr& operator=(const std::string& name)
    {
        AssignName(name);
        return *this;
    }
    res_ptr& operator=(const char* name)
    {
        AssignName(name ? std::string(name) : std::string());
        return *this;
    }

    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    T* get() const { return m_ptr; }
    bool empty() const { return m_ptr == nullptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator!() const { return m_ptr == nullptr; }
    bool operator==(const res_ptr& other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const res_ptr& other) const { return m_ptr != other.m_ptr; }

private:
    // Takes the new reference before releasing the old one, so assigning the
    // resource already held never unloads it.
    void Assign(T* resource)
    {
        if (resource)
            resource->AddRef();
        T* old = m_ptr;
        m_ptr = resource;
        if (old)
            cResourceManager::Release(old);
    }
    void AssignName(const std::string& name)
    {
        T* found = name.empty() ? nullptr : Singletone<cResourceManager>::instance()->Get<T>(name);
        Assign(found);
        if (found)
            cResourceManager::Release(found);
    }

    T* m_ptr = nullptr;
};

// ---------------------------------------------------------------------------
// Registry templates.

template <class T>
void cResourceManager::Add(T* resource)
{
    if (!resource)
        return;
    ContainerLock lock(this);
    auto& list = get_list<T>();
    const std::string& name = resource->GetName();
    auto it = list.find(name);
    if (!name.empty() && it != list.end() && it->second != resource)
        LOG_WARNING("Duplicated: %15s  \"%s\"", resource->GetType(), name.c_str());
    list[name] = resource;
}

template <class T>
void cResourceManager::Remove(T* resource)
{
    if (!resource)
        return;
    ContainerLock lock(this);
    auto& list = get_list<T>();
    // Only the entry of this very resource goes: a resource that replaced it
    // under the same name stays reachable.
    auto it = list.find(resource->GetName());
    if (it != list.end() && it->second == resource)
        list.erase(it);
}

template <class T>
T* cResourceManager::Get(const std::string& name)
{
    T* found = GetRawPtr<T>(name);
    if (found)
        found->AddRef();
    return found;
}

template <class T>
T* cResourceManager::GetRawPtr(const std::string& name)
{
    if (name.empty())
        return nullptr;
    ContainerLock lock(this);
    auto& list = get_list<T>();
    auto it = list.find(name);
    return it == list.end() ? nullptr : it->second;
}

template <class T>
bool cResourceManager::IsExists(const std::string& name)
{
    if (name.empty())
        return false;
    ContainerLock lock(this);
    auto& list = get_list<T>();
    return list.find(name) != list.end();
}

template <class T>
std::vector<std::string> cResourceManager::LoadedNames()
{
    ContainerLock lock(this);
    std::vector<std::string> names;
    for (const auto& entry : get_list<T>())
        if (entry.second && entry.second->ref_count() > 0)
            names.push_back(entry.first);
    return names;
}

template <class T>
void cResourceManager::DumpResourceList()
{
    ContainerLock lock(this);
    std::vector<sResourceLogData> records;
    uint32_t total = 0;
    for (const auto& entry : get_list<T>()) {
        T* resource = entry.second;
        if (!resource || resource->ref_count() <= 0)
            continue;
        sResourceLogData data;
        resource->LogInfo(data);
        total += data.size;
        records.push_back(data);
    }
    LOG_MESSAGE("beginning dumping resource list");
    LOG_MESSAGE("resource type: %s", ResourceListLabel<T>::Get());
    LOG_MESSAGE("total size: %3.2f", total * 1e-6);
    std::stable_sort(records.begin(), records.end(),
                     [](const sResourceLogData& a, const sResourceLogData& b) { return b < a; });
    for (const auto& r : records) {
        LOG_MESSAGE("name: %s", r.name.c_str());
        LOG_MESSAGE("size: %3.2f", r.size * 1e-6);
    }
    LOG_MESSAGE("total size: %3.2f", total * 1e-6);
}

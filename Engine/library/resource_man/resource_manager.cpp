/*
 * Turns type names and file extensions into resource objects, mounts resource files and resolves
 * paths against a root directory. An extension leads to a type and the type to a creator, with
 * plain data as the fallback. Resource lists go through an XML parser whose callback reaches the
 * caller's vector through members. Mounting uses two locks, the file lock taken before the
 * container lock, and the manager deletes its mounts when it is destroyed.
 */
#include "resource_manager.h"

#include "archiver.h"
#include "file.h"
#include "resource_file.h"
#include "thread.h"
#include "utils.h"

bool cResourceManager::m_terminating = false;

cResourceManager::cResourceManager()
    : m_fileLock(new cCriticalSection()),
      m_containerLock(new cCriticalSection()),
      m_listParser(new cXmlParser())
{
    // The flag is static and outlives an instance, so a manager made after another was destroyed
    // must clear it, or Release would keep refusing.
    m_terminating = false;
    // The archivers are needed by loads on any thread: make them now, on the
    // thread that creates the manager, rather than racing for them later.
    Singletone<cArchiver>::instance();
    m_resourceRoot = cFileSystem::GetCurrentDirectory();
    m_listParser->register_parser("resource", MakeCallback(this, &cResourceManager::parser));
    RegisterBuiltinTypes();
}

cResourceManager::~cResourceManager()
{
    // From here on releases do nothing: resources of one mount may hold
    // handles on resources of a mount already destroyed.
    m_terminating = true;
    for (auto& mount : m_mounts)
        delete mount.second;
    m_mounts.clear();
    m_creators.clear();
    m_extensions.clear();
    m_listParser.reset();
    m_listTarget = nullptr;
}

bool cResourceManager::Register(const std::string& type, tResourceCreator creator)
{
    m_creators[type] = creator;
    return true;
}

bool cResourceManager::RegisterExtension(const std::string& extension, const std::string& type)
{
    // Lower-casing both here and in GetTypeByExt makes the match ignore case. A dot is not
    // stripped: with "xml" registered, "XML" finds it and ".xml" does not.
    m_extensions[utils::to_lower(extension)] = type;
    return true;
}

std::string cResourceManager::GetTypeByExt(const std::string& extension) const
{
    auto it = m_extensions.find(utils::to_lower(extension));
    return it == m_extensions.end() ? std::string() : it->second;
}

bool cResourceManager::IsRegistered(const std::string& type) const
{
    auto it = m_creators.find(type);
    return it != m_creators.end() && it->second != nullptr;
}

// Falls back to cDataResource in three cases: the type is unknown, its creator is null, or the
// creator returns null. A misspelt type therefore gives a data resource rather than an error.
cResource* cResourceManager::Create(const std::string& type, const std::string& name,
                                    const cResourceLoader& loader)
{
    auto it = m_creators.find(type);
    cResource* resource = nullptr;
    if (it != m_creators.end() && it->second)
        resource = it->second(name, loader);
    if (!resource)
        resource = cDataResource::Creator(name, loader);
    return resource;
}

cResource* cResourceManager::CreateByExt(const std::string& extension, const std::string& name,
                                         const cResourceLoader& loader)
{
    return Create(GetTypeByExt(extension), name, loader);
}

bool cResourceManager::LoadFile(const std::string& name)
{
    // One mount at a time (a second LoadFile of the name waits, then finds
    // it); the table itself is read and changed under the container lock,
    // which the mount's own registrations take after the file lock.
    cCriticalSectionLock files(*m_fileLock);
    {
        ContainerLock lock(this);
        if (m_mounts.find(name) != m_mounts.end())
            return true;
    }
    cResourceFile* mount = new cResourceFile(name);
    if (!mount->IsValid()) {
        delete mount;
        return false;
    }
    // The mount enters the table only once it is valid, so IsMounted does not report one that is
    // still loading. No second lookup is needed, because the file lock has been held since the
    // first.
    ContainerLock lock(this);
    m_mounts[name] = mount;
    return true;
}

bool cResourceManager::IsMounted(const std::string& name) const
{
    ContainerLock lock(const_cast<cResourceManager*>(this));
    return m_mounts.find(name) != m_mounts.end();
}

void cResourceManager::GetPackFileNameWithExt(const std::string& name, std::string& out) const
{
    out = name;
    if (!m_packExtension.empty())
        out += "." + m_packExtension;
}

std::string cResourceManager::GetPackFileNameWithExt(const std::string& name) const
{
    std::string out;
    GetPackFileNameWithExt(name, out);
    return out;
}

// A relative path is fixed against the directory current at this moment: in "/game", "data//"
// becomes "/game/data". The trimming loop leaves a lone "/" intact. An empty path stays empty, and
// ResolvePath then returns its argument unchanged.
void cResourceManager::SetResourceRoot(const std::string& path)
{
    std::string root = path;
    if (!root.empty() && root[0] != '/') {
        const std::string& cwd = cFileSystem::GetCurrentDirectory();
        root = cwd == "/" ? "/" + root : cwd + "/" + root;
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    m_resourceRoot = root;
}

std::string cResourceManager::ResolvePath(const std::string& path) const
{
    if (!path.empty() && path[0] == '/')
        return path;
    if (m_resourceRoot.empty())
        return path;
    if (m_resourceRoot.back() == '/')
        return m_resourceRoot + path;
    return m_resourceRoot + "/" + path;
}

void cResourceManager::ParseXmlFile(const std::string& path, std::vector<cResource*>& out)
{
    // The parser callback receives only the element, so the target and the path travel in members.
    // That allows one list in progress at a time; clearing the target afterwards makes a later
    // callback do nothing.
    m_listTarget = &out;
    m_listPath = path;
    cXmlFile file;
    if (file.LoadFromFile(path))
        m_listParser->parse(&file);
    m_listTarget = nullptr;
    m_listPath.clear();
}

void cResourceManager::parser(cXmlNode* element)
{
    if (!m_listTarget || !element)
        return;
    const cXmlNode* type = element->find_attrib("type");
    const cXmlNode* name = element->find_attrib("name");
    if (!name) {
        // Nothing could ever find it: say so instead of registering it.
        LOG_WARNING("resource without a name in %s skipped", m_listPath.c_str());
        return;
    }
    // The loader gets the path of the list itself, not of a file belonging to the entry, and the
    // second argument marks that.
    cResourceLoader loader(m_listPath, true);
    cResource* resource = Create(type ? type->value : std::string(), name->value, loader);
    if (resource)
        m_listTarget->push_back(resource);
}

int cResourceManager::Release(cResource* resource)
{
    if (!resource)
        return -1;
    // Both flags are static, so this test needs no live manager and leaves the resource untouched
    // when it refuses.
    if (!Singletone<cResourceManager>::m_bReady || m_terminating)
        return -1;
    return resource->DoRelease();
}

void cResourceManager::LockFile() { m_fileLock->Enter(); }

void cResourceManager::UnlockFile() { m_fileLock->Leave(); }

void cResourceManager::LockContainer() { m_containerLock->Enter(); }

void cResourceManager::UnlockContainer() { m_containerLock->Leave(); }

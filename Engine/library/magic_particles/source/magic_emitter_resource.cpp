#include "magic_emitter_resource.h"

#include "log.h"
#include "magic_kit.h"
#include "resource_manager.h"

// --- cMagicEmitterManager ----------------------------------------------------

cMagicEmitterManager::~cMagicEmitterManager() = default;

// --- cMagicEmitterResource ---------------------------------------------------

cMagicEmitterResource::cMagicEmitterResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cMagicEmitterResource::~cMagicEmitterResource()
{
    // The kit must not keep reading the bytes once they are gone.
    if (m_file != 0 || !m_emitters.empty())
        Close();
}

void cMagicEmitterResource::Close()
{
    cMagicEmitterManager::ScopedLock lock;
    for (const auto& emitter : m_emitters) {
        if (emitter.second != 0)
            Magic_UnloadEmitter(emitter.second);
    }
    m_emitters.clear();
    if (m_file != 0)
        Magic_CloseFile(m_file);
    m_file = 0;
}

bool cMagicEmitterResource::Load()
{
    if (m_file != 0)
        Close();
    if (!m_loader.Load(m_data))
        return false;
    cMagicEmitterManager::ScopedLock lock;
    const int file = Magic_OpenFileInMemory(reinterpret_cast<const char*>(m_data.data()), m_data.size());
    if (file <= 0) {
        LOG_ERROR("failed to load magic emitter");
        return false;
    }
    m_file = file;
    MAGIC_FIND_DATA find;
    const char* name = Magic_FindFirst(m_file, &find, MAGIC_FOLDER | MAGIC_EMITTER);
    if (name && *name) {
        const std::string entry = name;
        m_emitters[entry] = Magic_LoadEmitter(m_file, entry.c_str());
    }
    return true;
}

bool cMagicEmitterResource::Unload()
{
    Close();
    return true;
}

int cMagicEmitterResource::get(const std::string& name) const
{
    const auto it = m_emitters.find(name);
    if (it != m_emitters.end())
        return it->second;
    return m_emitters.empty() ? 0 : m_emitters.begin()->second;
}

void cMagicEmitterResource::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<cMagicEmitterResource>(this);
}

void cMagicEmitterResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cMagicEmitterResource>(this);
}

void cMagicEmitterResource::Register()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->Register("ptc", ResCreate<cMagicEmitterResource>);
    manager->RegisterExtension("ptc", "ptc");
    // The kit lock exists before the first file loads: a load runs under the
    // resource manager's file lock, and making a singleton there would take
    // the singletons' creation lock after it (the reverse of a constructor
    // that loads a resource).
    Singletone<cMagicEmitterManager>::instance();
}

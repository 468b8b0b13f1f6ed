/*
 * Resource classes that load particle descriptions and emitter groups from a loader's bytes, and
 * their registration with the resource manager. In both, Load reads the whole resource into a
 * local stream and parses it from there. The particle resource holds its descriptions directly,
 * while the emitter resource owns a heap-allocated group that Load replaces and Unload frees.
 */
#include "particle_resources.h"

#include "emitter_data.h"
#include "graphics_services.h"
#include "log.h"
#include "resource_manager.h"

// --- cParticleResource -------------------------------------------------------

cParticleResource::cParticleResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cParticleResource::~cParticleResource() = default;

bool cParticleResource::Load()
{
    cMemoryStream bytes;
    if (!m_loader.Load(bytes))
        return false;
    // Parsing must start at the first byte, wherever the loader left the position.
    bytes.seek(0, SEEK_OFFSET_BEGIN);
    StreamConverter::Read(&bytes, m_particles);
    return true;
}

// Releases nothing: the descriptions stay in m_particles until the resource is destroyed.
bool cParticleResource::Unload() { return true; }

void cParticleResource::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<cParticleResource>(this);
}

void cParticleResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cParticleResource>(this);
}

void cParticleResource::Register()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    // The type name is tied to its creator first, then the file extension is mapped to that type
    // name.
    manager->Register("particle", ResCreate<cParticleResource>);
    manager->RegisterExtension("psys", "particle");
}

// --- cEmitterResource --------------------------------------------------------

cEmitterResource::cEmitterResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cEmitterResource::~cEmitterResource() { delete m_data; }

bool cEmitterResource::Load()
{
    cMemoryStream bytes;
    if (!m_loader.Load(bytes))
        return false;
    bytes.seek(0, SEEK_OFFSET_BEGIN);
    // Frees the group of an earlier Load, so pointers into that group end here. This happens only
    // after the bytes have arrived; a failed read keeps the old group.
    delete m_data;
    m_data = new cEmitterGroupData();
    if (!m_data->Load(&bytes)) {
        LOG_ERROR("emitter group \"%s\" refused", GetName().c_str());
        return false;
    }
    return true;
}

bool cEmitterResource::Unload()
{
    delete m_data;
    // Cleared so that the destructor or a later Load does not delete the group twice.
    m_data = nullptr;
    return true;
}

void cEmitterResource::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<cEmitterResource>(this);
}

void cEmitterResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cEmitterResource>(this);
}

void cEmitterResource::Register()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->Register("emitter", ResCreate<cEmitterResource>);
    manager->RegisterExtension("emitter", "emitter");
}

// --- What the graphics device asks of the particle library -------------------

void RegisterParticleResourceTypes()
{
    cParticleResource::Register();
    cEmitterResource::Register();
}

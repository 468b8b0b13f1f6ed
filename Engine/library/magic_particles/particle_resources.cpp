#include "particle_resources.h"

#include "graphics_services.h"
#include "resource_manager.h"

namespace {

bool LoadBytes(const cResourceLoader& loader, cMemoryStream& stream)
{
    if (!loader.Load(stream))
        return false;
    stream.seek(0, SEEK_OFFSET_BEGIN);
    return true;
}

void FreeBytes(cMemoryStream& stream)
{
    stream.reserve(0);
    stream.seek(0, SEEK_OFFSET_BEGIN);
}

}  // namespace

// --- cParticleResource -------------------------------------------------------

cParticleResource::cParticleResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cParticleResource::~cParticleResource() = default;

bool cParticleResource::Load() { return LoadBytes(m_loader, m_stream); }

bool cParticleResource::Unload()
{
    FreeBytes(m_stream);
    return true;
}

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
    manager->Register("particle", ResCreate<cParticleResource>);
    manager->RegisterExtension("psys", "particle");
}

// --- cEmitterResource --------------------------------------------------------

cEmitterResource::cEmitterResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cEmitterResource::~cEmitterResource() = default;

bool cEmitterResource::Load() { return LoadBytes(m_loader, m_stream); }

bool cEmitterResource::Unload()
{
    FreeBytes(m_stream);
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

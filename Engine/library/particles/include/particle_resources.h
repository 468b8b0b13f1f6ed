#pragma once
// The resource types of the engine's own particle systems.
//
//   cEmitterResource   "emitter"   .emitter   an emitter group file, read into
//                                             a cEmitterGroupData (m_data)
//   cParticleResource  "particle"  .psys      a psys file, read into an
//                                             sParticles (m_particles)
//
// Both load on the first reference.  An emitter resource builds a new
// description at each load and deletes it on unload: emitter groups built on
// m_data must not outlive the loaded data.  A particle resource keeps its
// description over an unload (a particle system built on it stays valid as
// long as the resource exists) and reads the file again into it at the next
// load.  Data that cannot be read leaves the previous description.
//
//     res_ptr<cEmitterResource> sparks("sparks");
//     if (sparks && sparks->m_data) group = new cEmitterGroup(sparks->m_data);
//     res_ptr<cParticleResource> smoke("smoke");
//     if (smoke) system = new cParticleSystem(&smoke->m_particles);
#include <string>

#include "psys.h"
#include "resource.h"
#include "resource_manager.h"

class cEmitterGroupData;

class cParticleResource : public cResource {
public:
    cParticleResource(const std::string& name, const cResourceLoader& loader);
    ~cParticleResource() override;

    // Reads the psys file into m_particles.
    bool Load() override;
    // Keeps the description.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "particle"; }

    // Registers the type's creator and maps the extension "psys" to it.
    static void Register();

    sParticles m_particles;
};

class cEmitterResource : public cResource {
public:
    cEmitterResource(const std::string& name, const cResourceLoader& loader);
    ~cEmitterResource() override;

    // Reads the emitter group file into a new m_data.
    bool Load() override;
    // Deletes m_data.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "emitter"; }

    // Registers the type's creator and maps the extension "emitter" to it.
    static void Register();

    cEmitterGroupData* m_data = nullptr;  // owned; null while not loaded
};

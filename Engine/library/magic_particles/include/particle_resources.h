#pragma once
// The resource types of the particle library.  For now each keeps the raw
// bytes of its file; the particle systems and emitter groups are built from
// them by the particle code.
#include <string>

#include "resource.h"
#include "stream.h"

// An older particle system: a "psys" file, resource type "particle".
class cParticleResource : public cResource {
public:
    cParticleResource(const std::string& name, const cResourceLoader& loader);
    ~cParticleResource() override;

    bool Load() override;
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "particle"; }

    cMemoryStream& GetStream() { return m_stream; }

    // Registers the type's creator and maps the extension "psys" to it.
    static void Register();

private:
    cMemoryStream m_stream;
};

// An emitter group: an "emitter" file, resource type "emitter".
class cEmitterResource : public cResource {
public:
    cEmitterResource(const std::string& name, const cResourceLoader& loader);
    ~cEmitterResource() override;

    bool Load() override;
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "emitter"; }

    cMemoryStream& GetStream() { return m_stream; }

    // Registers the type's creator and maps the extension "emitter" to it.
    static void Register();

private:
    cMemoryStream m_stream;
};

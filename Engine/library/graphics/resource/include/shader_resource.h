#pragma once
// Shader resources.
//
// cShaderResource, type "glsl": one shader effect built from a shader text
// file, looked up through res_ptr<cShaderResource>.  The graphics device
// registers it when it runs OpenGL ES 2 (Register replaces the "glsl"
// placeholder and maps "fx" and "fxh" to it).
//
// Two placeholder types let shader files be mounted without reading them:
// "fx" (extensions fx, fxo) and "glsl" (extension glsl).  Their loads do
// nothing, and they stand in the registry of cResource, where no shader
// lookup searches: under OpenGL ES 1.1 a res_ptr<cShaderResource> of such a
// file stays empty.
#include "resource.h"
#include "resource_manager.h"

class cShaderEffect;

class cShaderResource : public cResource {
public:
    cShaderResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}
    ~cShaderResource() override;

    // Builds a new effect from the data (deleting the old one); compile and
    // link failures leave an effect with program 0.  False, changing nothing,
    // when the data cannot be read.
    bool Load() override;
    // Deletes the effect.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    bool IsPackRaw() override { return true; }
    const char* GetType() override { return "glsl"; }

    // The effect, or null while the resource is not loaded.
    cShaderEffect* GetEffect() const { return m_effect; }

    // Creator of type "glsl" and the extensions "fx" and "fxh" with the
    // resource manager singleton.
    static void Register();

private:
    cShaderEffect* m_effect = nullptr;
};

// Placeholder of type "fx" (the extensions fx and fxo).
class cFakeShaderResourceDX : public cResource {
public:
    cFakeShaderResourceDX(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}
    bool Load() override { return true; }
    bool Unload() override { return true; }
    const char* GetType() override { return "fx"; }

    // Creator of "fx" and the extensions fx and fxo with the manager singleton.
    static void Register();
};

// Placeholder of type "glsl" (the extension glsl), replaced by
// cShaderResource under OpenGL ES 2.
class cFakeShaderResourceOGL : public cResource {
public:
    cFakeShaderResourceOGL(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}
    bool Load() override { return true; }
    bool Unload() override { return true; }
    const char* GetType() override { return "glsl"; }

    // Creator of "glsl" and the extension glsl with the manager singleton.
    static void Register();
};

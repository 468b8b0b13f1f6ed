#pragma once
// The shader resource type "glsl": one shader effect built from a shader
// text file.  Registered by the graphics device when it runs OpenGL ES 2
// (Register replaces the "glsl" placeholder and maps "fx" and "fxh" to it).
// Looked up through res_ptr<cShaderResource>.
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

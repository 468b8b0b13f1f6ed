#pragma once
// The lookup class of every texture kind.
//
// Textures are named resources: every texture kind derives from
// cTextureResource and enters the registry of this class, so a handle
// res_ptr<cTextureResource> finds a texture whatever its file kind.  No
// creator is registered under the class's own type name, which only names
// the class.
//
// Users take texture() again after a reload rather than keep the pointer:
// each load builds a new cTexture.
#include "resource.h"
#include "resource_manager.h"

class cTexture;

class cTextureResource : public cResource {
public:
    cTextureResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}
    ~cTextureResource() override = default;

    // Registry of cTextureResource (shared by every texture kind).
    void RegisterObject() override;
    void UnregisterObject() override;
    // Name, and as size the used width x used height x 4 bytes.
    void LogInfo(sResourceLogData& data) override;
    const char* GetType() override { return "itexture"; }

    // Does nothing: a lost GL context is not repaired here.
    virtual void ReLoad() {}
    // The current texture, or null.
    virtual cTexture* texture() const = 0;
};

template <>
struct ResourceListLabel<cTextureResource> {
    static const char* Get() { return "itexture"; }
};

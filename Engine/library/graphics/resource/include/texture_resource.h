#pragma once
// Texture resources.
//
// Textures are named resources: every texture kind derives from
// cTextureResource and enters the registry of this class, so a handle
// res_ptr<cTextureResource> finds a texture whatever its file kind.  No
// creator is registered under the class's own type name, which only names
// the class.
//
//     res_ptr<cTextureResource> page("font_page_0");
//     if (page && page->texture()) ...
//
// The kinds and what they are mapped to (Register, called while the graphics
// device is constructed):
//   cResourceTexture       "texture"        gim gtf bmp png jpeg tga pvr
//   cResourceAlphaTexture  "alpha_texture"  aimg
//   cResourceJpgTexture    "jpg_texture"    jpg (registered after "texture",
//                                           so it takes the extension over)
//
// Each load builds a new cTexture and deletes the old one: users take
// texture() again after a reload rather than keep the pointer.  Only JPEG,
// PNG and PVR images decode; any other image gives a texture whose GL name
// is 0.
#include <string>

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
    // Name, and as size the used width x used height x 4 bytes (0 without a
    // texture).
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

// An image file (JPEG, PNG, PVR) as a texture: type "texture".
class cResourceTexture : public cTextureResource {
public:
    cResourceTexture(const std::string& name, const cResourceLoader& loader) : cTextureResource(name, loader) {}
    ~cResourceTexture() override;

    // Reads the data and builds a new texture (deleting the old one); a
    // texture that failed to decode (GL name 0) is kept without a message.
    // False, changing nothing, when the data cannot be read.
    bool Load() override;
    // Deletes the texture.
    bool Unload() override;
    // False for files ending in "jpg" or "png" (already compressed).
    bool IsArchivingAllowed() override;
    const char* GetType() override { return "texture"; }
    cTexture* texture() const override { return m_texture; }

    // Creator of "texture" and the extensions gim, gtf, bmp, png, jpg, jpeg,
    // tga, pvr with the given manager.
    static void Register(cResourceManager* manager);

protected:
    cTexture* m_texture = nullptr;  // owned
};

// A JPEG file as a texture: type "jpg_texture".  A texture that failed to
// decode is logged as "Texture ['%s'] loading failed.\n".
class cResourceJpgTexture : public cTextureResource {
public:
    cResourceJpgTexture(const std::string& name, const cResourceLoader& loader) : cTextureResource(name, loader)
    {
    }
    ~cResourceJpgTexture() override;

    bool Load() override;
    bool Unload() override;
    bool IsArchivingAllowed() override { return false; }
    const char* GetType() override { return "jpg_texture"; }
    cTexture* texture() const override { return m_texture; }

    // Creator of "jpg_texture" and the extension jpg.
    static void Register(cResourceManager* manager);

protected:
    cTexture* m_texture = nullptr;  // owned
};

// An alpha-mask image ("aimg") as a texture: type "alpha_texture".  An
// empty file or a mask that does not decode is logged as
// "Texture ['%s' ] empty.\n" and leaves the resource without a texture
// (null), so users draw nothing with it.
class cResourceAlphaTexture : public cTextureResource {
public:
    cResourceAlphaTexture(const std::string& name, const cResourceLoader& loader) : cTextureResource(name, loader)
    {
    }
    ~cResourceAlphaTexture() override;

    bool Load() override;
    bool Unload() override;
    const char* GetType() override { return "alpha_texture"; }
    cTexture* texture() const override { return m_texture; }

    // Creator of "alpha_texture" and the extension aimg.
    static void Register(cResourceManager* manager);

protected:
    cTexture* m_texture = nullptr;  // owned
};

// The resource types the graphics device registers while it is constructed,
// in its order: "texture", "alpha_texture", "jpg_texture", "font", then the
// shader placeholders "fx" and "glsl" (shader_resource.h).  Under OpenGL ES
// 2 the device then calls cShaderResource::Register().
void RegisterGraphicsResourceTypes(cResourceManager* manager);

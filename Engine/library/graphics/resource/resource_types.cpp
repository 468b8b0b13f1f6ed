// Texture kinds, the shader resource type and the shader placeholders.
#include "font_resource.h"
#include "shader_resource.h"
#include "texture_resource.h"

#include "log.h"
#include "shader_effect.h"
#include "stream.h"
#include "texture.h"

// ---------------------------------------------------------------------------
// cTextureResource

void cTextureResource::RegisterObject()
{
    // The template argument selects the registry, so Add and the Remove below must name the same
    // class. With the concrete kind here instead, a lookup through res_ptr<cTextureResource> would
    // miss the object.
    Singletone<cResourceManager>::instance()->Add<cTextureResource>(this);
}

void cTextureResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cTextureResource>(this);
}

void cTextureResource::LogInfo(sResourceLogData& data)
{
    data.name = GetName();
    const cTexture* t = texture();
    // An estimate of 4 bytes a texel whatever the real format, counting the used part only: 256 x
    // 128 used texels give 131072. The casts come first so that the product is formed in unsigned
    // arithmetic.
    data.size = t ? static_cast<uint32_t>(t->GetUsedWidth()) * static_cast<uint32_t>(t->GetUsedHeight()) * 4u : 0u;
}

namespace {

// Keeps `fresh` in `slot`, deleting what the slot held before.
void Replace(cTexture*& slot, cTexture* fresh)
{
    // The test keeps a texture from being deleted and then stored again. Null is fine on both
    // sides: deleting null does nothing, and a null `fresh` simply empties the slot.
    if (slot != fresh)
        delete slot;
    slot = fresh;
}

// Case counts, and no dot is asked for: "a.png" ends with "png", "a.PNG" does not. The size test
// runs first because the unsigned subtraction after it would wrap for a string shorter than the
// tail.
bool EndsWith(const std::string& s, const char* tail)
{
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// cResourceTexture

cResourceTexture::~cResourceTexture()
{
    delete m_texture;
    m_texture = nullptr;
}

bool cResourceTexture::Load()
{
    cMemoryStream data;
    if (!m_loader.Load(data))
        return false;
    // The new texture is complete before Replace deletes the old one, so both exist for a moment.
    // Pointers taken from texture() before this line dangle after it.
    Replace(m_texture, new cTexture(data));
    return true;
}

bool cResourceTexture::Unload()
{
    delete m_texture;
    // The null keeps the destructor, or a Load after this Unload, from deleting the same texture
    // twice.
    m_texture = nullptr;
    return true;
}

bool cResourceTexture::IsArchivingAllowed()
{
    // Paths of fewer than four characters are not taken for such files.
    const std::string& path = m_loader.GetPath();
    return path.size() < 4 || !(EndsWith(path, "jpg") || EndsWith(path, "png"));
}

void cResourceTexture::Register(cResourceManager* manager)
{
    if (!manager)
        return;
    manager->Register("texture", &ResCreate<cResourceTexture>);
    for (const char* ext : {"gim", "gtf", "bmp", "png", "jpg", "jpeg", "tga", "pvr"})
        manager->RegisterExtension(ext, "texture");
}

// ---------------------------------------------------------------------------
// cResourceJpgTexture

cResourceJpgTexture::~cResourceJpgTexture()
{
    delete m_texture;
    m_texture = nullptr;
}

bool cResourceJpgTexture::Load()
{
    cMemoryStream data;
    if (!m_loader.Load(data))
        return false;
    Replace(m_texture, new cTexture(data));
    // The failure is only logged. Load still returns true and texture() is not null, so a user who
    // needs a picture has to look at the GL name as well as the pointer.
    if (m_texture->GetTextureId() == 0)
        LOG_ERROR("Texture ['%s'] loading failed.\n", GetName().c_str());
    return true;
}

bool cResourceJpgTexture::Unload()
{
    delete m_texture;
    m_texture = nullptr;
    return true;
}

void cResourceJpgTexture::Register(cResourceManager* manager)
{
    if (!manager)
        return;
    manager->Register("jpg_texture", &ResCreate<cResourceJpgTexture>);
    manager->RegisterExtension("jpg", "jpg_texture");
}

// ---------------------------------------------------------------------------
// cResourceAlphaTexture

cResourceAlphaTexture::~cResourceAlphaTexture()
{
    delete m_texture;
    m_texture = nullptr;
}

bool cResourceAlphaTexture::Load()
{
    cMemoryStream data;
    if (!m_loader.Load(data))
        return false;
    // An empty file counts as a finished load: the old texture goes, texture() becomes null and
    // the result is true. Only data that cannot be read gives false, and that path keeps the old
    // texture.
    if (data.size() == 0) {
        LOG_ERROR("Texture ['%s' ] empty.\n", GetName().c_str());
        Replace(m_texture, nullptr);
        return true;
    }
    cTexture* fresh = cTexture::CreateAlphaTexture(data);
    if (fresh && fresh->GetTextureId() == 0) {
        // A mask that does not decode is damaged input: the resource goes on
        // without a texture instead of ending the process.
        delete fresh;
        fresh = nullptr;
    }
    // Takes both outcomes: a decoded mask replaces the old texture, and a null `fresh` removes it,
    // so a reload with damaged data does not go on showing the earlier mask.
    Replace(m_texture, fresh);
    if (!m_texture)
        LOG_ERROR("Texture ['%s' ] empty.\n", GetName().c_str());
    return true;
}

bool cResourceAlphaTexture::Unload()
{
    delete m_texture;
    m_texture = nullptr;
    return true;
}

void cResourceAlphaTexture::Register(cResourceManager* manager)
{
    if (!manager)
        return;
    manager->Register("alpha_texture", &ResCreate<cResourceAlphaTexture>);
    manager->RegisterExtension("aimg", "alpha_texture");
}

// ---------------------------------------------------------------------------
// cShaderResource

cShaderResource::~cShaderResource()
{
    delete m_effect;
    m_effect = nullptr;
}

bool cShaderResource::Load()
{
    cMemoryStream data;
    if (!m_loader.Load(data))
        return false;
    // Reached only once the data has been read, so a failed read keeps the old effect. The old
    // effect is deleted before the new one is built; pointers from GetEffect() must be fetched
    // again after a load.
    delete m_effect;
    m_effect = new cShaderEffect(data);
    return true;
}

bool cShaderResource::Unload()
{
    delete m_effect;
    m_effect = nullptr;
    return true;
}

void cShaderResource::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<cShaderResource>(this);
}

void cShaderResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cShaderResource>(this);
}

void cShaderResource::Register()
{
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    // Has to run after the placeholders are registered, since it takes over their type name "glsl"
    // and the extension "fx"; in the other order they would take both back. The extension glsl is
    // not mapped here, because cFakeShaderResourceOGL::Register already maps it to the same type
    // name.
    rm->Register("glsl", &ResCreate<cShaderResource>);
    rm->RegisterExtension("fx", "glsl");
    rm->RegisterExtension("fxh", "glsl");
}

// ---------------------------------------------------------------------------
// Placeholders

void cFakeShaderResourceDX::Register()
{
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    rm->Register("fx", &ResCreate<cFakeShaderResourceDX>);
    rm->RegisterExtension("fx", "fx");
    rm->RegisterExtension("fxo", "fx");
}

void cFakeShaderResourceOGL::Register()
{
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    rm->Register("glsl", &ResCreate<cFakeShaderResourceOGL>);
    rm->RegisterExtension("glsl", "glsl");
}

// ---------------------------------------------------------------------------

void RegisterGraphicsResourceTypes(cResourceManager* manager)
{
    if (!manager)
        return;
    cResourceTexture::Register(manager);
    cResourceAlphaTexture::Register(manager);
    cResourceJpgTexture::Register(manager);
    cFontResource::Register(manager);
    // The two placeholders register with the manager singleton, not with `manager`. The types end
    // up in one place only when the caller passes that same singleton.
    cFakeShaderResourceDX::Register();
    cFakeShaderResourceOGL::Register();
}

// The texture lookup class and the shader resource type.
#include "shader_resource.h"
#include "texture_resource.h"

#include "log.h"
#include "shader_effect.h"
#include "stream.h"
#include "texture.h"

void cTextureResource::RegisterObject()
{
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
    data.size = t ? static_cast<uint32_t>(t->GetUsedWidth()) * static_cast<uint32_t>(t->GetUsedHeight()) * 4u : 0u;
}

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
    rm->Register("glsl", &ResCreate<cShaderResource>);
    rm->RegisterExtension("fx", "glsl");
    rm->RegisterExtension("fxh", "glsl");
}

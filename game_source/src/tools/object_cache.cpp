/*
 * Fills and empties the cache. The Cache methods turn away an empty handle first, then append, and
 * nothing leaves the vectors until the destructor runs. Scenes and particle effects also put a
 * hidden object without a parent into one shared list, and these objects are deleted before the
 * references are dropped.
 */
#include "object_cache.h"

#include "game_magic_emitter.h"
#include "game_object.h"
#include "game_scene.h"
#include "magic_emitter_resource.h"
#include "scene_resource.h"
#include "shader_resource.h"
#include "sound_resource.h"
#include "texture_resource.h"

cObjectCache::~cObjectCache()
{
    for (cGameObject* object : m_objects)
        cGameObject::Delete(object);
    m_objects.clear();
    m_sounds.clear();
    m_textures.clear();
    m_shaders.clear();
    m_scenes.clear();
}

void cObjectCache::CacheScene(const res_ptr<cSceneResource>& scene)
{
    if (scene.empty())
        return;
    m_scenes.push_back(scene);
    // The reference is already stored here, so a scene without a template, or one whose instance
    // can't be made, stays in m_scenes with no object beside it.
    if (scene->get() == nullptr)
        return;
    cGameObject* instance = Singletone<cGameScene>::instance()->CreateObject(scene->get(), nullptr);
    if (instance == nullptr)
        return;
    instance->SetVisible(false);
    m_objects.push_back(instance);
}

void cObjectCache::CacheMagicParticles(const res_ptr<cMagicEmitterResource>& particles)
{
    if (particles.empty())
        return;
    cGameMagicEmitter* emitter = new cGameMagicEmitter("emitter", nullptr);
    emitter->SetResource(particles->GetName());
    emitter->SetVisible(false);
    m_objects.push_back(emitter);
}

void cObjectCache::CacheShader(const res_ptr<cShaderResource>& shader)
{
    if (!shader.empty())
        m_shaders.push_back(shader);
}

void cObjectCache::CacheTexture(const res_ptr<cTextureResource>& texture)
{
    if (!texture.empty())
        m_textures.push_back(texture);
}

void cObjectCache::CacheSound(const res_ptr<cSoundResource>& sound)
{
    if (sound.empty())
        return;
    m_sounds.push_back(sound);
    sound->Cache(false);
}

#pragma once
// cObjectCache: keeps resources loaded for as long as it lives.  A screen
// that makes and drops effects all the time would otherwise load and unload
// the same scenes, particle effects, shaders, textures and sounds again and
// stutter on each first use.  The cache holds one reference to each
// resource it is given; of scenes and particle effects it also keeps one
// hidden instance without a parent (never drawn or updated), so that what
// they pull in stays loaded and warmed up.
//
//     cObjectCache cache;
//     cache.CacheScene(res_ptr<cSceneResource>("chip_burst"));
//     cache.CacheSound(res_ptr<cSoundResource>("match3"));
//     ...                          // the destructor lets them go
//
// Nothing is looked up twice: caching a resource again keeps a second
// reference (and a second instance).  Empty handles are ignored.
#include <vector>

#include "resource_manager.h"

class cGameObject;
class cMagicEmitterResource;
class cSceneResource;
class cShaderResource;
class cSoundResource;
class cTextureResource;

class cObjectCache {
public:
    cObjectCache() = default;
    // Deletes the instances at once, then drops the references: sounds,
    // textures, shaders, scenes.
    virtual ~cObjectCache();
    cObjectCache(const cObjectCache&) = delete;
    cObjectCache& operator=(const cObjectCache&) = delete;

    // A reference and a hidden instance of the scene's template.
    void CacheScene(const res_ptr<cSceneResource>& scene);
    // A hidden particle emitter object "emitter" (cGameMagicEmitter) on the
    // resource: its render holds the file and its textures while the cache
    // lives; the cache keeps no reference of its own.
    void CacheMagicParticles(const res_ptr<cMagicEmitterResource>& particles);
    void CacheShader(const res_ptr<cShaderResource>& shader);
    void CacheTexture(const res_ptr<cTextureResource>& texture);
    // A reference, and the sound decoded into memory now.
    void CacheSound(const res_ptr<cSoundResource>& sound);

    const std::vector<cGameObject*>& GetObjects() const { return m_objects; }

private:
    std::vector<cGameObject*> m_objects;  // owned
    std::vector<res_ptr<cSceneResource>> m_scenes;
    std::vector<res_ptr<cShaderResource>> m_shaders;
    std::vector<res_ptr<cTextureResource>> m_textures;
    std::vector<res_ptr<cSoundResource>> m_sounds;
};

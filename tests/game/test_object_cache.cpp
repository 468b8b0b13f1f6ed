// The object cache: one reference per cached resource, hidden instances of
// scenes and particle effects, and everything let go when the cache goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game_magic_emitter.h"
#include "game_object.h"
#include "game_scene.h"
#include "magic_emitter_resource.h"
#include "object_cache.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "shader_resource.h"
#include "sound_device.h"
#include "sound_resource.h"
#include "stderr_capture.h"
#include "support_game.h"
#include "texture_resource.h"

namespace {

// A resource that counts its loads and unloads.
template <class Base>
class Counted : public Base {
public:
    // Both overrides report success and only count, so a texture or shader can go through the
    // cache without any file or graphics data behind it.
    explicit Counted(const std::string& name) : Base(name, cResourceLoader()) { }
    bool Load() override { return ++loads, true; }
    bool Unload() override { return ++unloads, true; }
    int loads = 0;
    int unloads = 0;
};

class CountedTexture : public Counted<cTextureResource> {
public:
    using Counted<cTextureResource>::Counted;
    // No image is ever loaded here, so there is none to hand out; the tests look only at
    // references and unloads.
    cTexture* texture() const override { return nullptr; }
};

class ObjectCacheTest : public GameCoreTest {
protected:
    void SetUp() override
    {
        GameCoreTest::SetUp();
        scene = Singletone<cGameScene>::instance();
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        // The sound type is registered before the folder is loaded, so that tick.wav can become a
        // sound resource.
        cSoundResource::Register(resources);
        dir.Write("res/burst.rscene", "<burst><object name=\"spark\"/><object name=\"smoke\"/></burst>");
        dir.Write("res/tick.wav", WaveBytes(441));
        resources->SetResourceRoot(dir.path());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with half of
        // its resources.
        ASSERT_TRUE(resources->LoadFile("res"));
        Singletone<cSnd>::instance();
    }

    cGameScene* scene = nullptr;
    ScratchDir dir{"object_cache"};
};

TEST_F(ObjectCacheTest, ScenesAreHeldWithAHiddenInstanceEachTimeTheyAreCached)
{
    res_ptr<cSceneResource> burst("burst");
    ASSERT_FALSE(burst.empty());
    {
        cObjectCache cache;
        cache.CacheScene(burst);
        cache.CacheScene(burst);  // no look for duplicates
        cache.CacheScene(res_ptr<cSceneResource>());
        // Three references: the handle above and one for each of the two CacheScene calls. The
        // empty handle adds neither a reference nor an instance.
        EXPECT_EQ(3, burst->ref_count());
        ASSERT_EQ(2u, cache.GetObjects().size());
        // Each instance is a whole tree with its children already built, but it has no parent and
        // is hidden, so it stays out of the running scene.
        for (cGameObject* instance : cache.GetObjects()) {
            EXPECT_EQ("burst", instance->GetName());
            EXPECT_EQ(nullptr, instance->GetParent());
            EXPECT_FALSE(instance->IsVisible());
            EXPECT_NE(nullptr, instance->children().FindChild("spark"));
        }
        EXPECT_NE(cache.GetObjects()[0], cache.GetObjects()[1]);
    }
    // Gone with the cache, and still loaded for the handle that remains.
    EXPECT_EQ(1, burst->ref_count());
    EXPECT_NE(nullptr, burst->get());
}

TEST_F(ObjectCacheTest, OtherResourcesAreHeldUntilTheCacheGoesAndUnloadedOnlyWhenNothingElseHoldsThem)
{
    // The two counted resources live on the stack. Locals go in reverse order, so the texture,
    // declared before the handle `kept`, outlives it.
    CountedTexture texture("glow");
    Counted<cShaderResource> shader("blur");
    res_ptr<cSoundResource> tick("tick");
    ASSERT_FALSE(tick.empty());
    // Fatal, because the reader is used through this pointer on the next line.
    ASSERT_NE(nullptr, tick->GetReader());
    EXPECT_FALSE(tick->GetReader()->IsCached());
    // This handle makes the difference between the two counted resources: when the cache goes, the
    // texture falls from 2 references to 1 and stays loaded, while the shader falls from 1 to 0
    // and is unloaded once.
    res_ptr<cTextureResource> kept(&texture);
    {
        cObjectCache cache;
        cache.CacheTexture(res_ptr<cTextureResource>(&texture));
        // The temporary handle dies at the end of the statement, which leaves the cache's
        // reference as the shader's only one.
        cache.CacheShader(res_ptr<cShaderResource>(&shader));
        cache.CacheSound(tick);
        cache.CacheTexture(res_ptr<cTextureResource>());
        cache.CacheShader(res_ptr<cShaderResource>());
        cache.CacheSound(res_ptr<cSoundResource>());
        EXPECT_EQ(2, texture.ref_count());
        EXPECT_EQ(1, shader.ref_count());
        EXPECT_EQ(2, tick->ref_count());
        EXPECT_TRUE(tick->GetReader()->IsCached());  // decoded now, not at the first play
        // Textures, shaders and sounds are held by reference alone; no scene object is made for
        // them.
        EXPECT_TRUE(cache.GetObjects().empty());
    }
    EXPECT_EQ(1, texture.ref_count());
    EXPECT_EQ(0, texture.unloads);  // another handle holds it
    EXPECT_EQ(0, shader.ref_count());
    EXPECT_EQ(1, shader.unloads);
    EXPECT_EQ(1, tick->ref_count());
}

TEST_F(ObjectCacheTest, ParticleEffectsGetAHiddenEmitterThatHoldsThem)
{
    cMagicEmitterResource effect("sparks1", cResourceLoader());
    // The effect is made by hand on the stack, so it is also registered by hand, and the matching
    // UnregisterObject has to run before it goes out of scope.
    effect.RegisterObject();
    res_ptr<cMagicEmitterResource> handle(&effect);
    {
        cObjectCache cache;
        cache.CacheMagicParticles(handle);
        cache.CacheMagicParticles(res_ptr<cMagicEmitterResource>());
        ASSERT_EQ(1u, cache.GetObjects().size());
        cGameObject* emitter = cache.GetObjects()[0];
        EXPECT_TRUE(IsObjectOfType<cGameMagicEmitter>(emitter));
        EXPECT_EQ("emitter", emitter->GetName());
        EXPECT_EQ(nullptr, emitter->GetParent());
        EXPECT_FALSE(emitter->IsVisible());
        // The emitter's render holds the file; the cache keeps no reference
        // of its own.
        EXPECT_EQ(&effect, static_cast<cGameMagicEmitter*>(emitter)->render().file().get());
        // One reference is the handle's and one the render's; a reference kept by the cache itself
        // would make three.
        EXPECT_EQ(2, effect.ref_count());
    }
    EXPECT_EQ(1, effect.ref_count());
    // The handle is emptied first, so it no longer points at the effect when that is unregistered.
    handle = static_cast<cMagicEmitterResource*>(nullptr);
    effect.UnregisterObject();
}

}  // namespace

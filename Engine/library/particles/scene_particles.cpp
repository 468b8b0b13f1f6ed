// The particle systems behind the scene's particle renders (the scene
// declares the interfaces, scene_particles.h).
#include "scene_particles.h"

#include <algorithm>
#include <memory>

#include "emitter.h"
#include "emitter_data.h"
#include "emitter_group.h"
#include "particle_resources.h"
#include "particle_system.h"

// Puts cParticleSystem and cEmitterGroup behind the interfaces the scene works with. The two Make
// functions at the end load a resource by name and answer null when it is missing; otherwise they
// build a wrapper that holds a reference to the resource beside the system running on its
// description. After that, calls mostly pass straight through to the wrapped object.
iSceneParticleSystem::~iSceneParticleSystem() = default;
iSceneEmitterGroup::~iSceneEmitterGroup() = default;

namespace {

class cSceneParticleSystem : public iSceneParticleSystem {
public:
    // Takes the address of the description inside the resource, so the resource must not be null;
    // MakeSceneParticleSystem checks that beforehand.
    explicit cSceneParticleSystem(const res_ptr<cParticleResource>& resource)
        : m_resource(resource), m_system(&resource->m_particles)
    {
    }

    void SetEmissionModel(cModelControllerBase* model) override
    {
        // One model serves both as the emission shape and for collision, so both must be switched
        // together.
        m_system.m_shape = model;
        m_system.m_collision.SetModel(model);
    }
    void Play(const std::string& name) override { m_system.Play(name); }
    void Stop() override { m_system.Stop(); }
    void SetOrigin(const cMatrix4x4& origin) override { m_system.SetOrigin(origin); }
    void Update(float dt) override { m_system.Update(dt); }
    void Render() override { m_system.Render(); }
    bool IsPlaying() const override { return m_system.m_playing; }
    bool IsLooped() const override { return m_system.m_loop; }
    void SetLoop(bool loop) override { m_system.m_loop = loop; }
    float GetLength() const override { return m_system.m_cycle_length; }
    float GetTime() const override { return m_system.m_time_left; }
    // Sets the countdown along with the length: with 2 seconds left, SetLength(5) makes GetTime
    // answer 5.
    void SetLength(float seconds) override { m_system.m_cycle_length = m_system.m_time_left = seconds; }
    // Points into this wrapper, so it is valid only as long as the wrapper lives.
    cParticleSystem* system() override { return &m_system; }

private:
    // Declared first: the system reads the resource's description.
    res_ptr<cParticleResource> m_resource;
    // Members are destroyed in reverse order, so the system goes before the resource it points
    // into.
    cParticleSystem m_system;
};

class cSceneEmitterGroup : public iSceneEmitterGroup {
public:
    explicit cSceneEmitterGroup(const res_ptr<cEmitterResource>& resource)
        : m_resource(resource), m_group(resource->m_data)
    {
    }

    const std::string& GetName() const override { return m_resource->m_data->m_name; }
    // The description's own flag, which SetLoop does not touch; IsLooped answers the group's
    // current one.
    bool GetDataLoop() const override { return m_resource->m_data->m_loop; }
    void SetShader(const std::string& name) override { m_group.SetShader(name); }
    void SetPlaying(bool playing) override
    {
        // Starting rewinds the emitters, even if the group was already playing. Stopping leaves
        // their times, so GetTime still tells where it stopped.
        m_group.m_playing = playing;
        if (playing)
            for (cEmitter* e : m_group.m_emitters)
                e->m_time = 0.f;
    }
    bool IsPlaying() const override { return m_group.m_playing; }
    void SetLoop(bool loop) override { m_group.m_loop = loop; }
    bool IsLooped() const override { return m_group.m_loop; }
    float GetDuration() const override { return m_group.m_length; }
    float GetSpeed() const override { return m_group.m_speed; }
    void SetSpeed(float factor) override { m_group.m_speed = factor; }
    float GetTime() const override
    {
        // The emitter that is furthest along decides: times of 1.5 and 2 give 2, and a group
        // without emitters gives 0.
        float time = 0.f;
        for (const cEmitter* e : m_group.m_emitters)
            time = std::max(time, e->m_time);
        return time;
    }
    void SetPosition(const cVector3d& position) override { m_group.m_position = position; }
    void Update(float dt, const sColor& colour) override { m_group.Update(dt, colour); }
    void Render() override { m_group.Render(); }
    cEmitterGroup* group() override { return &m_group; }

private:
    // Declared first: the group reads the resource's description, which
    // lives while the resource is loaded.
    res_ptr<cEmitterResource> m_resource;
    cEmitterGroup m_group;
};

}  // namespace

// The caller owns the returned object.
iSceneParticleSystem* MakeSceneParticleSystem(const std::string& resource)
{
    const res_ptr<cParticleResource> r(resource);
    return r ? new cSceneParticleSystem(r) : nullptr;
}

iSceneEmitterGroup* MakeSceneEmitterGroup(const std::string& resource)
{
    const res_ptr<cEmitterResource> r(resource);
    // The resource is tested before its data is touched. Data must be present too, since GetName
    // and GetDataLoop use it unchecked. The caller owns the result.
    return r && r->m_data != nullptr ? new cSceneEmitterGroup(r) : nullptr;
}

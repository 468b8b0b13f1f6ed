#pragma once
// The render components that put the engine's particle effects into the
// scene tree:
//
// cParticleRender plays one older particle system (a psys resource); it is
// the render of "psystem" objects.  SetModel names the resource; in parent
// mode the particles start on the surface of the parent object's model.
//
// cEmitterRender plays one emitter group (an emitter group resource); it is
// the render of "emitter" objects.  SetEmitter names the resource, SetShader
// the shader its particles draw with ("color" by default); it plays under
// its description's name.  With the simulation over an ancestor the group
// emits at the object's place in that ancestor's space and is drawn with the
// ancestor's world matrix, so particles already out move with the ancestor;
// otherwise they stay where they were emitted in the world.
//
//     cEmitterRender render;                    // a member of the object
//     render.set_object(object);
//     render.SetEmitter("sparks");
//     render.play("sparks");                    // the description's name
//     render.Update(dt);                        // by the object's update
//     render.Render();                          // by the render pass
//
// Both skip their first update after construction, so an effect placed by
// the scene loader does not run a frame at its default position.
#include <memory>
#include <string>

#include "object_render.h"
#include "scene_particles.h"

class cParticleRender : public cObjectRender {
public:
    cParticleRender();
    ~cParticleRender() override;

    // The emission from the parent's model ("mode" "parent").
    void SetEmitFromParent(bool on) { m_fromParent = on; }
    bool IsEmitFromParent() const { return m_fromParent; }

    float length() const override;
    float time() const override;
    // Sets the emission model (the parent's model in parent mode, else
    // none), then plays the named animation of the description.
    void play(const std::string& name) override;
    void resume() override { }
    // The name is not used.
    void set_loop(const std::string& name, bool loop) override;
    void set_time(float) override { }
    void set_progress(float) override { }
    void stop() override;
    bool is_animation_playing(const std::string&) const override { return false; }
    bool is_selected_animation(const std::string&) const override { return false; }
    const std::string& animation_name() const override { return m_empty; }
    bool is_animation_playing() const override;
    bool is_looped() const override;
    cParticleSystem* psystem() const override;

    // Draws the system with the depth test off.
    void Render() override;
    // Places the system at the object's world matrix and advances it.
    void Update(float dt) override;
    void UpdateBoundingBox() override { }
    // The psys resource of that name (an unknown name: no system).
    void SetModel(const std::string& name) override;
    // Both the length and the time left of the system; the name is not used.
    void set_length(const std::string& name, float length) override;
    void set_texture_offset(float, float) override { }

    iSceneParticleSystem* effect() const { return m_system.get(); }

private:
    std::unique_ptr<iSceneParticleSystem> m_system;
    bool m_fromParent = false;
    bool m_skipUpdate = true;
};

class cEmitterRender : public cObjectRender {
public:
    cEmitterRender();
    ~cEmitterRender() override;

    // The emitter group resource of that name: a new group, idle, with the
    // description's loop flag and the remembered shader (an unknown name:
    // no group).
    void SetEmitter(const std::string& name);
    // Remembers the shader name and gives it to the group.
    void SetShader(const std::string& name);
    const std::string& GetShader() const { return m_shader; }
    // Simulation in the space of the ancestor `levels` parent steps up (0:
    // the object itself; the walk stops at the top of the tree).
    void SetSimOverParent(bool on, int levels);
    bool IsSimOverParent() const { return m_simOverParent; }
    int GetParentLevels() const { return m_parentLevels; }

    // Duration times speed factor.
    float length() const override;
    float time() const override;
    // With the description's name: plays from time 0 (also while playing).
    void play(const std::string& name) override;
    void resume() override { }
    void set_loop(const std::string& name, bool loop) override;
    void set_time(float) override { }
    void set_progress(float) override { }
    void stop() override;
    bool is_animation_playing(const std::string& name) const override;
    bool is_selected_animation(const std::string& name) const override;
    const std::string& animation_name() const override;
    bool is_animation_playing() const override;
    bool is_looped() const override;
    cEmitterGroup* emitter() const override;
    bool is_alive() const override { return false; }

    void Render() override;
    void Update(float dt) override;
    void UpdateBoundingBox() override { }
    void SetModel(const std::string&) override { }
    // With the description's name: the speed factor becomes the length over
    // the group's duration.
    void set_length(const std::string& name, float length) override;
    void set_texture_offset(float, float) override { }

    iSceneEmitterGroup* effect() const { return m_group.get(); }
    const cMatrix4x4& GetDrawMatrix() const { return m_world; }

private:
    bool IsName(const std::string& name) const { return m_group && name == m_group->GetName(); }

    std::unique_ptr<iSceneEmitterGroup> m_group;
    bool m_skipUpdate = true;
    cMatrix4x4 m_world;
    std::string m_shader = "color";
    bool m_simOverParent = false;
    int m_parentLevels = 0;
};

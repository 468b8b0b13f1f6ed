#pragma once
// The scene objects of the engine's particle effects:
//
// cGameEmitter ("emitter"): an emitter group through a cEmitterRender.
// Properties "emitter" (the emitter group resource), "shader" (the shader
// its particles draw with) and the stored integer "sim_over_parent", read
// after loading: the particles are simulated and drawn in the space of the
// object's n-th ancestor (0: the object itself).
//
// cGameParticles ("psystem"): an older particle system through a
// cParticleRender; its "sort" starts at 100.  Properties "particles" (the
// psys resource) and "mode" ("parent": particles start on the parent's
// model).
//
//     <emitter name="sparks" emitter="sparks" sim_over_parent="1"/>
//     <psystem name="smoke" particles="smoke" mode="parent"/>
#include <string>

#include "game_object.h"
#include "particle_render.h"

class cGameEmitter : public cGameObject {
public:
    static const char sm_typeKey[];  // "emitter"
    cGameEmitter(const std::string& name, cGameObject* parent);

    void PostLoad() override;
    const char* GetType() const override;

    void SetEmitter(const std::string& name) { m_render.SetEmitter(name); }
    void SetShader(const std::string& name) { m_render.SetShader(name); }
    cEmitterRender& render() { return m_render; }

protected:
    ~cGameEmitter() override;

private:
    cEmitterRender m_render;
};

class cGameParticles : public cGameObject {
public:
    static const char sm_typeKey[];  // "psystem"
    cGameParticles(const std::string& name, cGameObject* parent);

    const char* GetType() const override;

    void SetParticles(const std::string& name) { m_render.SetModel(name); }
    // Parent mode is on exactly for "parent".
    void SetMode(const std::string& mode) { m_render.SetEmitFromParent(mode == "parent"); }
    cParticleRender& render() { return m_render; }

protected:
    ~cGameParticles() override;

private:
    cParticleRender m_render;
};

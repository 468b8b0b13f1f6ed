#pragma once
// cGameMagicEmitter: the scene object type "magic_emitter", an object that
// plays a particle-kit effect through its cMagicEmitterRender.  Scene files
// place such objects ("emitter" names the kit file; "delay", "random" and
// "shader" are optional; the object variable "sim_over_parent" makes the kit
// simulate in the space of the ancestor that many parent steps up); game
// code creates them to play one-off effects:
//
//     cGameMagicEmitter* fx = new cGameMagicEmitter("emitter", board);
//     fx->SetResource("blue_totem");
//     fx->animation().Play("effect");     // the kit emitter's name, lower case
//
// While its effect does not play the object is not collected for drawing
// for its own sake (its children still are).  Deleting it gives its kit
// emitter back at once.
//
// RegisterMagicParticles makes the type, the "ptc" resources and the kit
// lock known; the game calls it once at start-up, after the scene exists and
// before anything that uses the kit is loaded.
#include <string>
#include <vector>

#include "game_object.h"
#include "magic_emitter_render.h"

class cGameMagicEmitter : public cGameObject {
public:
    static const char sm_typeKey[];  // "magic_emitter"

    cGameMagicEmitter(const std::string& name, cGameObject* parent);

    // The kit file of that name with its first emitter and its textures.
    void SetResource(const std::string& name);
    // Passed to the render, which ignores it.
    void SetShader(const std::string& name);

    // Reads "sim_over_parent": any text switches the simulation over an
    // ancestor on, its number (automatic base; no number is 0, the object
    // itself) is the count of parent steps.
    void PostLoad() override;
    const char* GetType() const override;
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;

    cMagicEmitterRender& render() { return m_render; }
    const cMagicEmitterRender& render() const { return m_render; }

protected:
    ~cGameMagicEmitter() override;

private:
    cMagicEmitterRender m_render;
};

// Registers "magic_emitter" with the scene's factory (making the scene when
// there is none), the resource type "ptc", and makes the kit lock, which is
// to be deleted directly after the scene at exit.
void RegisterMagicParticles();

#pragma once
// cMagicEmitterRender: the render component that gives a scene object a
// particle-kit effect.  It binds one kit file ("ptc" resource) and a private
// copy of its emitter (cMagicEmitter) to the object, answers the animation
// interface for that emitter, moves the emitter with the object every frame
// and draws the particles the kit computes as textured, coloured quads.
//
// The render has one animation, named after its kit emitter in lower case;
// names compare byte for byte, so callers pass them in lower case.  Playing
// "interrupt" lets a running effect finish (its particles die out) and
// stops one that still waits for its delay.
//
//     cMagicEmitterRender render;          // a member of the owning object
//     render.set_object(object);           // adds "delay" and "random"
//     render.SetEmitter("blue_totem");     // kit file, its emitter, textures
//     render.play("effect");
//     render.Update(dt);                   // by the object's update
//     render.Render();                     // by the render pass
//
// The first Update after a play does not advance the effect.  With the
// simulation over an ancestor (SetSimOverParent) the kit simulates in the
// space of the ancestor that many parent steps up, so particles already out
// move with it, and the object's box follows the kit's box.
//
// Every kit call is made under the kit lock; Render holds it only while it
// copies the particles out, not while it draws.  SetEmitter may run on a
// loader thread, the rest runs on the game thread.
#include <memory>
#include <string>
#include <vector>

#include "graphics_material.h"
#include "magic_emitter.h"
#include "magic_emitter_resource.h"
#include "magic_kit.h"
#include "object_render.h"
#include "resource_manager.h"
#include "texture_resource.h"
#include "vertex_buffer.h"

class cTexture;

class cMagicEmitterRender : public cObjectRender {
public:
    // Particles drawn per draw call (four vertices each).
    static constexpr unsigned kQuadsPerDraw = 200;

    // One particle list the kit handed out in one frame.
    struct EmitterElement {
        std::vector<MAGIC_PARTICLE_VERTEXES> m_particles;
        MAGIC_RENDERED_LIST m_list;
    };

    cMagicEmitterRender();
    ~cMagicEmitterRender() override;

    // --- Set-up ---------------------------------------------------------------
    // Binds the kit file of that name and copies its first emitter, then
    // takes its textures (an emitter bound before is given back first).  An
    // unknown name leaves the render without a file and changes nothing else.
    void SetEmitter(const std::string& name);
    // Stores the object and registers "delay" (float seconds) and "random"
    // (bool) on it.
    void set_object(cGameObject* object) override;
    void SetDelay(const float& seconds);
    // The kit's random mode for the emitter.
    void SetRandom(const bool& random);
    // The texture of that name takes position `index` of the texture list;
    // nothing for an index outside it or a name no texture bears.
    void ReplaceTexture(const std::string& name, int index);
    // Accepted and ignored.
    void SetShader(const std::string& name);
    // The simulation space (set after loading by the scene object): the
    // ancestor `levels` parent steps up (0: the object itself).
    void SetSimOverParent(bool on, int levels);

    // --- Animation interface ---------------------------------------------------
    float length() const override;
    float time() const override;
    void play(const std::string& name) override;
    void resume() override;
    void set_loop(const std::string& name, bool loop) override;
    void set_time(float time) override;
    void set_progress(float progress) override;
    void stop() override;
    bool is_animation_playing(const std::string& name) const override;
    bool is_selected_animation(const std::string& name) const override;
    const std::string& animation_name() const override;
    bool is_animation_playing() const override;
    bool is_looped() const override;

    void Render() override;
    void Update(float dt) override;
    // With the simulation over an ancestor: the object's local box becomes
    // the kit's box around the emitter.
    void UpdateBoundingBox() override;
    void SetModel(const std::string&) override { }
    void set_length(const std::string&, float) override { }
    void set_texture_offset(float, float) override { }
    bool is_alive() const override { return false; }

    // Whether the effect plays (the scene object is collected only then).
    bool HasSomethingToRender() const;

    // The vertex colour word (0xAARRGGBB) of a particle: each byte of the
    // kit's colour (red, green, blue, alpha in bytes 0 to 3) limited to the
    // object's channel of the same colour.
    static uint32_t VertexColor(uint32_t kitColor, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

    // --- Read by tests and tools ------------------------------------------------
    const cMagicEmitter& emitter_state() const { return m_emitter; }
    cMagicEmitter& emitter_state() { return m_emitter; }
    const std::vector<res_ptr<cTextureResource>>& textures() const { return m_textures; }
    const res_ptr<cMagicEmitterResource>& file() const { return m_emitterResource; }
    GraphicsMaterial* material() const { return m_material.get(); }
    bool IsSkippingUpdate() const { return m_bSkipUpdate; }
    bool IsSimOverParent() const { return m_bSimOverParent; }
    int GetParentLevels() const { return m_parentLevels; }

private:
    // A new material; the kit's textures of every particle type, in type
    // order, appended to the texture list (missing ones as empty entries).
    void PreloadTextures();
    // The ancestor the simulation space belongs to.
    cGameObject* SimulationSpace() const;

    res_ptr<cMagicEmitterResource> m_emitterResource;
    std::vector<res_ptr<cTextureResource>> m_textures;
    std::shared_ptr<GraphicsMaterial> m_material;
    cMagicEmitter m_emitter;
    cVertexBuffer m_vertexBuffer;
    bool m_bSkipUpdate = true;
    bool m_bSimOverParent = false;
    int m_parentLevels = 0;
    // White stand-in for particles whose texture is missing.
    std::unique_ptr<cTexture> m_blank;
    std::vector<EmitterElement> m_elements;  // reused every frame
    bool m_badTextureLogged = false;
};

#pragma once
// cParticleSystem: the older particle system.  It plays one psys
// description (sParticles) under the description's named animations: while
// an animation plays it emits bursts of m_emit_count particles (cParticle),
// at most one per m_period, inside the emission window of each animation
// cycle; every particle flies with its own speed and direction plus the
// description's acceleration, grows in and shrinks out, takes its colour
// from the colour keys over its life and is drawn as a camera-facing quad;
// quads are sorted by the depth of their first corner.
//
// A non-looping animation stops emitting once less than a particle's base
// life is left and, when its time is up, drops every particle at once.
// Stop() lets a looping animation run one more full length.  New particles
// start at the origin (the owner's world matrix, set every frame), carrying
// the origin's displacement since the previous burst, or on the surface of a
// shape model when m_shape is set.  Without a current camera, Update does
// nothing.
//
//     cParticleSystem smoke(&resource->m_particles);
//     smoke.Play("idle");
//     smoke.SetOrigin(object->GetWorldMatrix());
//     smoke.Update(dt);
//     smoke.Render();
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision.h"
#include "graphics_material.h"
#include "math_lib.h"
#include "particle_part.h"
#include "particle_vertex.h"
#include "psys.h"
#include "resource_manager.h"
#include "texture_resource.h"
#include "vertex_buffer.h"

class cModelControllerBase;
class cTexture;

class cParticle {
public:
    cParticle(const sParticles* data, const cMatrix4x4& origin, const cVector3d& displacement);

    // Moves, sizes, turns and colours the particle; true while it lives.
    // The camera's axes come from the device's current camera (the particle
    // does not move without one) or from the record given.
    bool update(float dt);
    bool update(float dt, const sCameraMatrix& camera);

    const sParticles* m_data;
    cMatrix4x4 m_matrix;     // origin at emission without its translation
    cVector3d m_position;    // the origin's translation at emission
    cVector3d m_offset;      // travelled since emission
    cVector3d m_velocity;    // in the particle's own frame
    sParticleVertex m_vertices[4];
    uint32_t m_color = 0xFFFFFFFFu;  // 0xAARRGGBB
    size_t m_next_key = 0;
    size_t m_current_key = 0;
    float m_angle = 0.f;
    float m_angular_velocity = 0.f;
    float m_speed = 0.f;
    float m_size = 0.f;
    float m_age = 0.f;
    float m_life_time = 0.f;
};

class cParticleSystem {
public:
    struct sAnimation {
        float length = 0.f;
        bool loop = false;
    };

    explicit cParticleSystem(const sParticles* data);
    virtual ~cParticleSystem();
    cParticleSystem(const cParticleSystem&) = delete;
    cParticleSystem& operator=(const cParticleSystem&) = delete;

    // Starts the named animation (an unknown name does nothing).
    void Play(const std::string& name);
    // Lets the current animation run out: a looping one plays one more length.
    void Stop();
    void SetOrigin(const cMatrix4x4& origin) { m_origin = origin; }
    void Update(float dt);
    void Render();

    // Particles the buffers are sized for at most at construction, whatever
    // the description's emission rate.
    static constexpr uint32_t kMaxExpectedParticles = 16384;

    std::vector<cParticle*> m_particles;  // owned, sorted for drawing
    cModelControllerBase* m_shape = nullptr;  // not owned
    cCollisionController m_collision;
    float m_time_left = 0.f;
    float m_cycle_time = 0.f;
    float m_emit_timer = 0.f;
    float m_cycle_length = 0.f;
    std::map<std::string, sAnimation> m_animations;
    bool m_playing = false;
    bool m_loop = false;
    res_ptr<cTextureResource> m_texture;
    bool m_origin_known = false;
    const sParticles* m_data = nullptr;
    cMatrix4x4 m_origin;
    cMatrix4x4 m_previous_origin;
    cVertexBuffer m_vertex_buffer;

private:
    void Emit();
    void DeleteParticles();

    std::shared_ptr<GraphicsMaterial> m_material;
    std::unique_ptr<cTexture> m_blank;  // white texture for an empty texture handle
};

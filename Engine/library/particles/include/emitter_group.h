#pragma once
// cEmitterGroup: one playing instance of an emitter group file.  It runs one
// cEmitter per emitter description, all sharing one texture, one material
// and one vertex buffer, and draws every particle as a camera-facing quad in
// one draw call, sorted by depth within each emitter (the emitters one after
// another, in file order).
//
// The owner (the scene's emitter render component) sets m_position every
// frame (where the emitters emit), m_loop from the description, sets
// m_playing (with every emitter's m_time at 0) to start and clears it to
// stop, and calls Update, then, while playing, Render with the world matrix
// it wants.  A looping group starts all its emitters over together once all
// have passed their lengths; a non-looping one clears m_playing itself once
// every emitter is past its length and no particle is left.  Without a
// current camera on the device, Update does nothing.
//
//     cEmitterGroup group(resource->m_data);
//     group.m_loop = resource->m_data->m_loop;
//     group.m_playing = true;
//     group.m_position = object->GetWorldPosition();
//     group.Update(dt, object->GetColor());
//     if (group.m_playing) group.Render();
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics_material.h"
#include "math_lib.h"
#include "resource_manager.h"
#include "texture_resource.h"
#include "vertex_buffer.h"

class cEmitter;
class cEmitterGroupData;
class cTexture;
struct sPart;

class cEmitterGroup {
public:
    explicit cEmitterGroup(const cEmitterGroupData* data);
    ~cEmitterGroup();
    cEmitterGroup(const cEmitterGroup&) = delete;
    cEmitterGroup& operator=(const cEmitterGroup&) = delete;

    // Puts the group on a description: texture, one emitter per emitter
    // description (existing emitters keep their clocks and particles),
    // length.
    void SetData(const cEmitterGroupData* data);
    // Makes the texture the material's only texture stage.
    void SetTexture(const res_ptr<cTextureResource>& texture);
    // Points the material's shader at the shader resource of that name.
    void SetShader(const std::string& name);
    // One frame for all emitters; `color` is the owner object's colour.
    void Update(float dt, const sColor& color);
    // Fills the vertex buffer and draws the particles.
    void Render();

    cVertexBuffer m_vertex_buffer;
    cVector3d m_position;
    std::vector<cEmitter*> m_emitters;  // owned
    const cEmitterGroupData* m_data = nullptr;
    bool m_loop = false;
    bool m_playing = false;
    bool m_active = true;   // after an update: particles left or an emitter short of its length
    float m_length = 0.f;   // the longest emitter description
    float m_speed = 1.f;    // factor on the frame delta
    uint32_t m_count = 0;   // live particles after the last update
    std::shared_ptr<GraphicsMaterial> m_material;

    // Sort buffer shared by all groups (drawing runs on one thread).
    static std::vector<sPart*> g_pointers;

private:
    std::unique_ptr<cTexture> m_blank;  // white texture for an empty texture handle
};

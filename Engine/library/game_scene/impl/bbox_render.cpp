/*
 * Keeps one small vertex buffer, a fixed index list and a material for the object's lifetime and
 * reuses them for each outline. A draw refills the four corners, binds both buffers, and
 * afterwards restores the depth test and constant colour it changed. The float colour is derived
 * from the packed one, so both light the same channels.
 */
#include "bbox_render.h"

#include <cstdint>

#include "graphics.h"
#include "graphics_material.h"
#include "shader_resource.h"
#include "texture_resource.h"
#include "index_buffer.h"
#include "vertex_buffer.h"

namespace {

// Field order must match the FVF set in the constructor: position, then packed diffuse colour.
struct sOutlineVertex {
    float x, y, z;
    uint32_t color;
};

}  // namespace

BBoxRender::BBoxRender() : m_vertices(new cVertexBuffer()), m_indices(new cIndexBuffer())
{
    m_vertices->set_fvf(FVF_XYZ | FVF_DIFFUSE, nullptr, 0);
    m_vertices->set_dynamic(true);
    m_vertices->resize(4);
    const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    m_indices->set(lines, 8);

    // No texture; under shaders the vertex colours are drawn as they are.
    m_material.reset(new GraphicsMaterial());
    m_material->m_shader = "vertex_color";
}

BBoxRender::~BBoxRender()
{
    // The current-buffer pointers are static and raw, so they are cleared before the members free
    // the buffers they point to.
    if (GlesGraphicsObject::m_vb == m_vertices.get())
        GlesGraphicsObject::m_vb = nullptr;
    if (GlesGraphicsObject::m_ib == m_indices.get())
        GlesGraphicsObject::m_ib = nullptr;
}

uint32_t BBoxRender::GenerateColorWord(const void* owner)
{
    // Adding 1 keeps k in 1 to 7, so no owner gets black. Address 4096 gives 512 % 7 + 1 = 2,
    // green only; null gives 1, red.
    const uintptr_t k = (reinterpret_cast<uintptr_t>(owner) / 8) % 7 + 1;
    const uint32_t red = (k & 1) ? 127u : 0u;
    const uint32_t green = (k & 2) ? 127u : 0u;
    const uint32_t blue = (k & 4) ? 127u : 0u;
    return red | (green << 8) | (blue << 16) | (255u << 24);
}

sColor BBoxRender::GenerateColor(const void* owner)
{
    const uint32_t word = GenerateColorWord(owner);
    const float red = (word & 0xFF) ? 0.5f : 0.f;
    const float green = ((word >> 8) & 0xFF) ? 0.5f : 0.f;
    const float blue = ((word >> 16) & 0xFF) ? 0.5f : 0.f;
    return sColor(red, green, blue, 1.f);
}

void BBoxRender::Render(const cBoundingBox& box, const cMatrix4x4& world, cGameObject* object)
{
    if (!Singletone<cGraphics>::m_bReady)
        return;
    cGraphics* g = Singletone<cGraphics>::sm_pInstance;

    const uint32_t color = GenerateColorWord(object);
    const sOutlineVertex corners[4] = {
        {box.min.x, box.min.y, box.min.z, color},
        {box.max.x, box.min.y, box.min.z, color},
        {box.max.x, box.max.y, box.min.z, color},
        {box.min.x, box.max.y, box.min.z, color},
    };
    m_vertices->replace(corners, 4);
    g->SetWorldMatrix(world);
    // Returning here leaves the new world matrix set, but depth and constant colour are still
    // untouched.
    if (m_indices->size() == 0)
        return;

    m_vertices->select();
    m_indices->select();
    const bool depth = g->IsZEnabled();
    g->EnableZBuffer(false);
    const sColor constant = g->m_constColor;
    g->m_constColor = sColor(1.f, 1.f, 1.f, 1.f);
    g->SetPrimitiveType(PRIMITIVE_LINES);
    m_material->Begin();
    g->DrawIndexed(0, 4, 0, 4);
    m_material->End();
    // Triangles are set outright, whatever primitive type was current before.
    g->SetPrimitiveType(PRIMITIVE_TRIANGLES);
    g->m_constColor = constant;
    g->EnableZBuffer(depth);
}

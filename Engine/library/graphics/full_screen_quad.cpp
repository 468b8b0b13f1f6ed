/*
 * Draws a textured rectangle with the depth test off, either 1 x 1 or as large as the screen. Both
 * vertex buffers are filled once, in the constructor, so the device must exist by then and the
 * larger one keeps the screen size of that moment.
 */
#include "full_screen_quad.h"

#include "graphics.h"
#include "index_buffer.h"
#include "vertex_buffer.h"

namespace {

// Position and one texture-coordinate set.
constexpr uint32_t kQuadFvf = 0x102;

struct sQuadVertex {
    float x, y, z, u, v;
};

void FillQuad(cVertexBuffer& vb, float w, float h)
{
    const sQuadVertex vertices[4] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, h, 0.0f, 0.0f, 0.0f},
        {w, h, 0.0f, 1.0f, 0.0f},
        {w, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    vb.set_fvf(kQuadFvf, nullptr, 0);
    vb.set(vertices, 4);
}

}  // namespace

cFullScreenQuad::cFullScreenQuad() : m_unit(new cVertexBuffer()), m_screen(new cVertexBuffer())
{
    cGraphics* g = Singletone<cGraphics>::instance();
    FillQuad(*m_unit, 1.0f, 1.0f);
    FillQuad(*m_screen, static_cast<float>(g->GetScreenWidth()), static_cast<float>(g->GetScreenHeight()));
}

cFullScreenQuad::~cFullScreenQuad()
{
    // The shared record of the selected buffer must not outlive the buffer it points to.
    if (GlesGraphicsObject::m_vb == m_unit.get() || GlesGraphicsObject::m_vb == m_screen.get())
        GlesGraphicsObject::m_vb = nullptr;
}

void cFullScreenQuad::Draw(bool screen)
{
    cGraphics* g = Singletone<cGraphics>::instance();
    (screen ? m_screen : m_unit)->select();
    g->GetQuadIndexBuffer()->select();
    // Read before the change, so the caller's setting returns after the draw.
    const bool depth = g->IsZEnabled();
    g->EnableZBuffer(false);
    g->DrawIndexed(0, 4, 0, 2);
    g->EnableZBuffer(depth);
}

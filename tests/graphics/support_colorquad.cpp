/*
 * Draws vertex-coloured triangles so that tests can predict their pixels. The constructor takes
 * the existing graphics device and, when it runs shaders, compiles a pass-through effect from the
 * text below. Ready() tells whether both steps worked, and BeginFrame and Draw rely on that, since
 * they use the device pointer directly.
 */
#include "support_colorquad.h"

#include <cstring>

#include "graphics.h"
#include "index_buffer.h"
#include "shader_effect.h"
#include "stream.h"
#include "vertex_buffer.h"

namespace {

const char* const kColorShader =
    "attribute vec3 a_position;\n"
    "attribute vec4 a_color0;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_Position = vec4(a_position, 1.0); v_color = a_color0; }\n"
    "//Fragment Shader\n"
    "precision mediump float;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

}  // namespace

void AppendQuad(std::vector<sColorVertex>& out, float x0, float y0, float x1, float y1, uint8_t r,
    uint8_t g, uint8_t b, uint8_t a)
{
    // Starts at (x0, y0) and goes round by (x0, y1). Each quad adds four vertices, so the second
    // one uses indices 4 5 6 6 7 4.
    out.push_back({x0, y0, 0.5f, r, g, b, a});
    out.push_back({x0, y1, 0.5f, r, g, b, a});
    out.push_back({x1, y1, 0.5f, r, g, b, a});
    out.push_back({x1, y0, 0.5f, r, g, b, a});
}

cColorQuadDrawer::cColorQuadDrawer()
{
    // instance() would create a device, so without one m_graphics stays null.
    if (!Singletone<cGraphics>::m_bReady)
        return;
    m_graphics = Singletone<cGraphics>::instance();
    if (m_graphics->IsShadersOn()) {
        cMemoryStream source;
        source.write(kColorShader, static_cast<unsigned long>(std::strlen(kColorShader)));
        // Writing leaves the position at the end; the effect must read from the start.
        source.seek(0, SEEK_OFFSET_BEGIN);
        m_effect.reset(new cShaderEffectImpl(source));
    }
}

// Defined here, where cShaderEffectImpl is complete, as unique_ptr needs that to delete it.
cColorQuadDrawer::~cColorQuadDrawer() = default;

bool cColorQuadDrawer::Ready() const
{
    if (m_graphics == nullptr)
        return false;
    return !m_graphics->IsShadersOn() || (m_effect && m_effect->IsValid());
}

void cColorQuadDrawer::BeginFrame()
{
    m_graphics->BeginScene();
    m_graphics->SetWorldMatrix(cMatrix4x4());
    m_graphics->SetViewMatrix(cMatrix4x4());
    m_graphics->SetProjectionMatrix(cMatrix4x4());
    m_graphics->SetCullMode(CULL_NONE);
    m_graphics->EnableZBuffer(false);
}

void cColorQuadDrawer::Draw(cVertexBuffer& vb, cIndexBuffer& ib, unsigned triangles, unsigned startIndex,
    unsigned baseVertex)
{
    if (m_effect)
        m_effect->BeginEffect();
    vb.select();
    ib.select();
    m_graphics->DrawIndexed(baseVertex, vb.size(), startIndex, triangles);
}

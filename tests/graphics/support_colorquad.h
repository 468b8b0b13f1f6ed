#pragma once
// Test helper: flat-coloured geometry in clip space, drawn through the
// device's vertex and index buffers under either API.
//
//     cColorQuadDrawer drawer;          // after the device is open
//     drawer.BeginFrame();              // BeginScene, identity matrices, no culling
//     drawer.Draw(vb, ib, quads);       // selects and draws
//
// Under OpenGL ES 2 the drawer selects a small effect that passes the
// position ("a_position", already in clip space) and the vertex colour
// ("a_color0") through; under the fixed pipeline it draws with identity
// matrices, so the same vertices land on the same pixels.
#include <cstdint>
#include <memory>
#include <vector>

class cGraphics;
class cShaderEffectImpl;
class cVertexBuffer;
class cIndexBuffer;

// One vertex of FVF 0x42: position then colour bytes (r, g, b, a).
struct sColorVertex {
    float x, y, z;
    uint8_t r, g, b, a;
};
constexpr uint32_t kColorVertexFvf = 0x42;

// Four vertices of an axis-aligned rectangle in clip space (x0 < x1, y0 < y1),
// in the order 0 1 2 2 3 0 draws as two triangles.
void AppendQuad(std::vector<sColorVertex>& out, float x0, float y0, float x1, float y1, uint8_t r,
    uint8_t g, uint8_t b, uint8_t a = 255);

class cColorQuadDrawer {
public:
    cColorQuadDrawer();
    ~cColorQuadDrawer();

    // The effect in use (null under the fixed pipeline, or when it failed).
    cShaderEffectImpl* Effect() const { return m_effect.get(); }
    bool Ready() const;

    // BeginScene plus identity transforms, culling off, depth test off.
    void BeginFrame();
    // Selects the effect (ES 2), the buffers, and draws `triangles` triangles
    // from index `startIndex`.
    void Draw(cVertexBuffer& vb, cIndexBuffer& ib, unsigned triangles, unsigned startIndex = 0,
        unsigned baseVertex = 0);

private:
    cGraphics* m_graphics = nullptr;
    std::unique_ptr<cShaderEffectImpl> m_effect;
};

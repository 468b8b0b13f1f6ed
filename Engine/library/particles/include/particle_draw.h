#pragma once
// What the engine's particle systems share to draw their quads: the
// material's one texture stage (texture times vertex colour, colour and
// alpha) and the draw of a filled particle vertex buffer through the device's
// shared quad index buffer, with the depth test off and the device colour
// opaque white for the draw.
//
// A system without a texture draws its vertex colours: the stage then takes
// a 1 x 1 white texture of the system's own (made on first need), so no
// texture another draw left bound shows through.
//
//     SetParticleTexture(material, textureHandle, blank);
//     ... fill vertexBuffer with 4 x n vertices ...
//     DrawParticleQuads(vertexBuffer, material, n);
#include <cstdint>
#include <memory>

#include "graphics_material.h"
#include "resource_manager.h"
#include "texture_resource.h"

class cGraphics;
class cTexture;
class cVertexBuffer;

// The device while it exists (never creates it), else null.
cGraphics* ParticleDevice();

// A material for particle quads: no blend state of its own (the owner's
// applies), the shader "color" when the device runs shaders, else none.
std::shared_ptr<GraphicsMaterial> MakeParticleMaterial();

// Makes `texture` the material's only sampler and stage: modulate texture
// by the primary colour for colour and alpha.  An empty handle binds
// `blank`, a white texture made when first needed.
void SetParticleTexture(GraphicsMaterial& material, const res_ptr<cTextureResource>& texture,
                        std::unique_ptr<cTexture>& blank);

// Selects the buffer and the shared quad indices and draws `quads` quads
// with the material, depth test off and device colour white (both put back
// afterwards).
void DrawParticleQuads(cVertexBuffer& vertices, GraphicsMaterial& material, uint32_t quads);

// Sort order of a depth key that keeps NaN last (a strict order for std::sort).
inline bool DepthLess(float a, float b) { return a < b || (a == a && b != b); }

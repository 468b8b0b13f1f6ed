/*
 * Helpers for drawing particles as textured quads. MakeParticleMaterial supplies the material,
 * SetParticleTexture fills its one sampler and stage, and DrawParticleQuads then draws a filled
 * vertex buffer with it. The vertex buffer and the fallback texture stay with the caller.
 */
#include "particle_draw.h"

#include "existing_device.h"
#include "graphics.h"
#include "index_buffer.h"
#include "shader_resource.h"
#include "texture.h"
#include "vertex_buffer.h"

cGraphics* ParticleDevice() { return ExistingDevice(); }

std::shared_ptr<GraphicsMaterial> MakeParticleMaterial()
{
    auto material = std::make_shared<GraphicsMaterial>();
    material->m_blendState = nullptr;
    cGraphics* g = ParticleDevice();
    if (g && g->IsShadersOn())
        material->m_shader = "color";
    else
        material->m_shader = res_ptr<cShaderResource>();
    return material;
}

void SetParticleTexture(GraphicsMaterial& material, const res_ptr<cTextureResource>& texture,
                        std::unique_ptr<cTexture>& blank)
{
    using namespace texture_stage_values;
    material.m_samplers.resize(1);
    material.m_stages.assign(1, TextureStageState(kModulate, kModulate, kTexture, kPrimaryColor, kTexture,
                                                  kPrimaryColor));
    MaterialSampler& sampler = material.m_samplers[0];
    sampler.SetTexture(texture.get());
    // Without a texture a white one stands in, made on first need and owned by the caller's
    // `blank`, which must outlive the material's use of it.
    if (!texture) {
        if (!blank && ParticleDevice())
            blank.reset(cTexture::CreateWhite());
        sampler.m_texture = blank.get();
    }
}

void DrawParticleQuads(cVertexBuffer& vertices, GraphicsMaterial& material, uint32_t quads)
{
    cGraphics* g = ParticleDevice();
    if (g == nullptr || quads == 0)
        return;
    vertices.select();
    g->GetQuadIndexBuffer()->select();
    // Depth state and constant colour belong to the device, so both are saved here and put back
    // after the draw.
    const bool depth = g->IsZEnabled();
    const sColor colour = g->m_constColor;
    g->m_constColor = sColor(1.f, 1.f, 1.f, 1.f);
    g->EnableZBuffer(false);
    material.Begin();
    // Each quad takes 4 vertices and 2 triangles: 3 quads draw 12 and 6.
    g->DrawIndexed(0, 4 * quads, 0, 2 * quads);
    material.End();
    g->EnableZBuffer(depth);
    g->m_constColor = colour;
}

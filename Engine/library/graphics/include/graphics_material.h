#pragma once
// Materials: what most drawable things bind before they draw.
//
// A material holds a blend state, one sampler per texture unit (texture
// resource, its texture, a sampler state and a texture matrix), the
// fixed-pipeline stage records and a shader.  Begin binds all of it (through
// the shader when shaders are on, else through the fixed pipeline) and End
// releases the shader.  Materials keep state objects, never descriptors, so
// binding costs no look-up.  Users share them through
// boost::shared_ptr<GraphicsMaterial>.
#include <cstdint>
#include <vector>

#include "math_lib.h"
#include "render_states.h"
#include "resource_manager.h"

class cTexture;
class cTextureResource;
class cShaderResource;
class cShaderEffect;

// One texture unit of a material.
class MaterialSampler
{
public:
    // No texture, the cached (repeat, repeat, device default filter) state,
    // identity matrix.
    MaterialSampler();
    MaterialSampler(const MaterialSampler& other);
    MaterialSampler& operator=(const MaterialSampler& other);
    ~MaterialSampler();

    // Replace the addressing pair / the filter of the sampler state.
    void SetSamplerState(int32_t addressU, int32_t addressV);
    void SetSamplerState(int32_t filter);

    // Points the sampler at a texture resource (texture = its texture).
    void SetTexture(cTextureResource* resource);

    res_ptr<cTextureResource> m_textureRes;
    cTexture* m_texture = nullptr;
    SamplerState* m_samplerState = nullptr;
    cMatrix4x4 m_matrix;

    // What the sampler last set up on the device: while the device's texture
    // change count still stands where it left it, the same bind changes
    // nothing and is skipped (see BindSampler in graphics_material.cpp).
    struct sBound
    {
        const cTexture* texture = nullptr;
        int unit = -1;
        uint64_t serial = 0;
        float uScale = 0.f, vScale = 0.f, wScale = 0.f;
        cMatrix4x4 matrix;
    };
    sBound m_bound;
};

class GraphicsMaterial
{
public:
    enum : uint32_t
    {
        // Draw without blending while the device's constant colour is opaque.
        FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE = 1,
    };

    // Blend state (enabled, add, source alpha, one minus source alpha;
    // alpha: add, one, one minus source alpha), no samplers, the shader
    // resource "default", flags 0.
    GraphicsMaterial();
    // As above plus one sampler on `texture` and one stage record (modulate
    // texture by the constant colour, colour and alpha).
    explicit GraphicsMaterial(cTextureResource* texture);
    ~GraphicsMaterial();

    GraphicsMaterial(const GraphicsMaterial& other);
    GraphicsMaterial& operator=(const GraphicsMaterial& other);

    void SetBlendState(enBlendModes mode);
    void EnableFilter(enSampleFiltering filter);
    // Every sampler's texture matrix gets translation (u, v, 0).
    void SetOffset(float u, float v);

    void Begin();
    void End();
    void SelectShader(cShaderEffect* effect);
    void SelectFixed();

    BlendState* m_blendState = nullptr;
    std::vector<MaterialSampler> m_samplers;      // index = texture unit
    std::vector<TextureStageState> m_stages;      // index = texture unit
    res_ptr<cShaderResource> m_shader;
    uint32_t m_flags = 0;
};

// Materials: blend state, samplers, stage records and shader bound together.
#include "graphics_material.h"

#include <cstring>

#include "graphics.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "texture.h"
#include "texture_resource.h"

namespace
{
cGraphics* Device()
{
    return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
}

BlendState* BlendFor(const BlendStateDesc& d)
{
    cGraphics* g = Device();
    return g ? g->CreateBlendState(d) : nullptr;
}

SamplerState* SamplerFor(const SamplerStateDesc& d)
{
    cGraphics* g = Device();
    return g ? g->CreateSamplerState(d) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// MaterialSampler

MaterialSampler::MaterialSampler()
{
    m_samplerState = SamplerFor(SamplerStateDesc());  // repeat, repeat, the device's filter
}

MaterialSampler::MaterialSampler(const MaterialSampler& other) = default;
MaterialSampler& MaterialSampler::operator=(const MaterialSampler& other) = default;
MaterialSampler::~MaterialSampler() = default;

void MaterialSampler::SetSamplerState(int32_t addressU, int32_t addressV)
{
    SamplerStateDesc d = m_samplerState ? static_cast<const SamplerStateDesc&>(*m_samplerState) : SamplerStateDesc();
    d.addressU = addressU;
    d.addressV = addressV;
    m_samplerState = SamplerFor(d);
}

void MaterialSampler::SetSamplerState(int32_t filter)
{
    SamplerStateDesc d = m_samplerState ? static_cast<const SamplerStateDesc&>(*m_samplerState) : SamplerStateDesc();
    d.filter = filter;
    m_samplerState = SamplerFor(d);
}

void MaterialSampler::SetTexture(cTextureResource* resource)
{
    m_textureRes = resource;
    m_texture = resource ? resource->texture() : nullptr;
}

// ---------------------------------------------------------------------------
// GraphicsMaterial

GraphicsMaterial::GraphicsMaterial()
{
    BlendStateDesc d;  // add, source alpha, one minus source alpha; alpha: add, one, one minus source alpha
    d.enabled = true;
    m_blendState = BlendFor(d);
    m_shader = "default";
}

GraphicsMaterial::GraphicsMaterial(cTextureResource* texture) : GraphicsMaterial()
{
    using namespace texture_stage_values;
    m_samplers.emplace_back();
    m_samplers.back().SetTexture(texture);
    m_stages.emplace_back(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant);
}

GraphicsMaterial::~GraphicsMaterial() = default;
GraphicsMaterial::GraphicsMaterial(const GraphicsMaterial& other) = default;
GraphicsMaterial& GraphicsMaterial::operator=(const GraphicsMaterial& other) = default;

void GraphicsMaterial::SetBlendState(enBlendModes mode)
{
    using namespace render_state_values;
    BlendStateDesc d;
    d.enabled = mode != BLEND_NONE;
    d.colorOp = kFuncAdd;
    d.colorSrc = kSrcAlpha;
    d.colorDst = mode == BLEND_ADDITIVE ? kOne : kOneMinusSrcAlpha;
    m_blendState = BlendFor(d);
}

void GraphicsMaterial::EnableFilter(enSampleFiltering filter)
{
    for (MaterialSampler& s : m_samplers)
        s.SetSamplerState(static_cast<int32_t>(filter));
}

void GraphicsMaterial::SetOffset(float u, float v)
{
    for (MaterialSampler& s : m_samplers)
    {
        s.m_matrix[12] = u;
        s.m_matrix[13] = v;
        s.m_matrix[14] = 0.0f;
    }
}

void GraphicsMaterial::Begin()
{
    cGraphics* g = Device();
    if (g == nullptr)
        return;
    BlendState* own = m_blendState;
    if ((m_flags & FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE) && g->m_constColor.a == 1.0f)
    {
        BlendStateDesc off;
        off.enabled = false;
        m_blendState = g->CreateBlendState(off);
    }
    if (m_shader && g->IsShadersOn())
    {
        cShaderEffect* effect = m_shader->GetEffect();
        SelectShader(effect);
        if (effect)
            effect->BeginEffect();
    }
    else
    {
        SelectFixed();
    }
    m_blendState = own;
}

void GraphicsMaterial::End()
{
    cGraphics* g = Device();
    if (g && m_shader && g->IsShadersOn())
    {
        if (cShaderEffect* effect = m_shader->GetEffect())
            effect->EndEffect();
    }
}

namespace
{
// Binds one sampler to unit i: the texture (taken afresh from its resource,
// whose texture changes with every load), the texture matrix, the sampler
// state.  A sampler without a texture sets no sampler state: GL keeps the
// state in the texture, and there is none of the material's to set it on.
//
// A bind repeated with nothing changed is skipped: the device's texture
// change count moves with every texture bound on any unit, every texture
// matrix changed and every texture forgotten, so while it stands where this
// sampler's last bind left it, the unit still holds that texture with that
// matrix.  The sampler's own matrix, the texture's scales and its sampler
// record are compared as well; a render target (whose matrix follows the
// orientation) is always bound afresh.
void BindSampler(cGraphics* g, int i, MaterialSampler& s)
{
    if (s.m_textureRes)
        s.m_texture = s.m_textureRes->texture();
    cTexture* t = s.m_texture;
    if (t == nullptr)
        return;
    MaterialSampler::sBound& b = s.m_bound;
    if (b.texture == t && b.unit == i && b.serial == g->GetTextureSerial() && !t->IsRenderTarget() &&
        b.uScale == t->GetUScale() && b.vScale == t->GetVScale() && b.wScale == t->GetWScale() &&
        t->GetLastSamplerState() == s.m_samplerState &&
        std::memcmp(b.matrix.m, s.m_matrix.m, sizeof b.matrix.m) == 0)
        return;
    t->select(i);
    cMatrix4x4 m = s.m_matrix;
    t->AdjustTextureMatrix(m);
    g->SetTextureMatrix(i, m);
    g->SetSamplerState(i, s.m_samplerState);
    b.texture = t;
    b.unit = i;
    b.serial = g->GetTextureSerial();
    b.uScale = t->GetUScale();
    b.vScale = t->GetVScale();
    b.wScale = t->GetWScale();
    b.matrix = s.m_matrix;
}
}  // namespace

void GraphicsMaterial::SelectShader(cShaderEffect* /*effect*/)
{
    cGraphics* g = Device();
    if (g == nullptr)
        return;
    if (m_blendState)
        g->SetBlendState(m_blendState);
    for (std::size_t i = 0; i < m_samplers.size() && i < static_cast<std::size_t>(kTextureUnitCount); ++i)
        BindSampler(g, static_cast<int>(i), m_samplers[i]);
}

void GraphicsMaterial::SelectFixed()
{
    cGraphics* g = Device();
    if (g == nullptr)
        return;
    if (m_blendState)
        g->SetBlendState(m_blendState);
    const std::size_t units = static_cast<std::size_t>(kTextureUnitCount);
    for (std::size_t i = 0; i < units && (i < m_samplers.size() || i < m_stages.size()); ++i)
    {
        const int unit = static_cast<int>(i);
        if (i < m_samplers.size())
            BindSampler(g, unit, m_samplers[i]);
        if (i < m_stages.size())
        {
            // The stage acts on the active unit: make it this one.
            g->SetTexture(unit, g->GetTexture(unit));
            g->SetTextureStageState(static_cast<unsigned>(unit), m_stages[i]);
        }
    }
    for (std::size_t i = m_samplers.size(); i < units; ++i)
        g->SetTexture(static_cast<int>(i), nullptr);
}

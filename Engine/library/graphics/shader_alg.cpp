// Post-effect passes: down-sample, Gaussian blur, blender and the generic
// pass.
#include "shader_alg.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "full_screen_quad.h"
#include "graphics.h"
#include "log.h"
#include "texture.h"

namespace {

cGraphics* Device()
{
    return Singletone<cGraphics>::instance();
}

// A render target of w x h (each at least 1 texel).
cTexture* NewTarget(int w, int h)
{
    // The minimum matters for scaled sizes: a screen 3 texels wide gives 3 / 4 = 0, and the target
    // is then 1 wide. Ownership of the new texture passes to the caller of
    // createCompatibleTexture().
    return new cTexture(w > 0 ? w : 1, h > 0 ? h : 1, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
}

// The texture matrix that maps the quad's coordinates (0..1 over the used
// part, v = 0 at the top of the picture) onto the texture: u x u-scale; for a
// plain texture v x v-scale, for a render target (stored bottom row first,
// negative v-scale) |v-scale| x (1 - v).
cMatrix4x4 InputMatrix(const cTexture& t)
{
    cMatrix4x4 m;
    m(0, 0) = t.GetUScale();
    m(1, 1) = t.GetVScale();
    // Together with the negative scale this turns the picture over: for a v-scale of -0.75, v = 0
    // gives 0.75 and v = 1 gives 0.
    if (t.GetVScale() < 0.0f)
        m(3, 1) = -t.GetVScale();
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// cShaderAlg

cShaderAlg::cShaderAlg(const std::string& shaderName)
{
    m_shader = shaderName;
}

cShaderAlg::~cShaderAlg() = default;

cShaderEffect* cShaderAlg::GetEffect() const
{
    // Asked for anew on each call, since a reload of the shader resource deletes its effect and
    // builds another. Null when there is no resource or it holds no effect.
    return m_shader ? m_shader->GetEffect() : nullptr;
}

cShaderVariable cShaderAlg::GetShaderVariable(const std::string& name)
{
    cShaderEffect* effect = GetEffect();
    // Without an effect the result is a default variable, so the constructors of the passes can
    // look up their variables without testing for a shader.
    return effect ? effect->GetVariable(name) : cShaderVariable();
}

// The last step of a pass: render target, viewport, shader variables and input textures have to be
// set before it, as it only switches blending off, draws the full-screen quad inside the effect
// and puts the blend state back.
void cShaderAlg::render()
{
    // A pass writes its output rather than blending over it: the blender
    // mixes its two pictures itself.
    cGraphics* g = Device();
    // Remembered so that drawing after the pass finds the blend state it had. If none was set
    // before, the disabled state stays.
    BlendState* blend = g->GetCurrentBlendState();
    BlendStateDesc off;
    off.enabled = false;
    g->SetBlendState(g->CreateBlendState(off));

    cShaderEffect* effect = GetEffect();
    if (effect)
        effect->BeginEffect();
    Singletone<cFullScreenQuad>::instance()->Draw(false);
    if (effect)
        effect->EndEffect();

    if (blend)
        g->SetBlendState(blend);
}

void cShaderAlg::SetViewport(cTexture* target)
{
    cGraphics* g = Device();
    if (!target) {
        g->SetViewport(g->GetScreenViewport());
        return;
    }
    // Takes the used size, not the size of the storage, so the pass fills just the part that
    // InputMatrix maps when the target becomes the input of the next pass.
    g->SetViewport(sViewport(0, 0, target->GetUsedWidth(), target->GetUsedHeight(), 0.0f, 1.0f));
}

cVector2d cShaderAlg::GetOutputSize(cTexture* target) const
{
    if (!target) {
        const cGraphics* g = Device();
        return cVector2d(float(g->GetScreenWidth()), float(g->GetScreenHeight()));
    }
    return cVector2d(float(target->GetUsedWidth()), float(target->GetUsedHeight()));
}

// A null output means the screen for both calls. The viewport is set along with the target so that
// one left from a target of another size does not crop or stretch the pass.
void cShaderAlg::BeginOutput(cTexture* output)
{
    Device()->SetRenderTarget(output);
    SetViewport(output);
}

void cShaderAlg::BindInput(int unit, cTexture* texture)
{
    cGraphics* g = Device();
    // Sampler parameters belong to the texture bound on the unit, so the
    // texture is bound first.
    g->SetTexture(unit, texture);
    if (!texture)
        return;
    // Clamping keeps samples that fall beyond the edge from fetching texels of the opposite side;
    // the linear filter lets a sample between texels average them.
    g->SetSamplerState(unit, g->CreateSamplerState(SamplerStateDesc(TADDRESS_CLAMP, TADDRESS_CLAMP, SAMPLE_FILTER_LINEAR)));
    // Set for each unit, because the two inputs of the blender can differ in scale and in row
    // order.
    g->SetTextureMatrix(unit, InputMatrix(*texture));
}

// ---------------------------------------------------------------------------
// cDownSample4ShaderAlg

cDownSample4ShaderAlg::cDownSample4ShaderAlg(const std::string& shaderName) : cShaderAlg(shaderName)
{
    m_textureOffsets = GetShaderVariable("g_TextureOffsets");
}

cDownSample4ShaderAlg::~cDownSample4ShaderAlg() = default;

cTexture* cDownSample4ShaderAlg::createCompatibleTexture() const
{
    const sViewport& vp = Device()->GetScreenViewport();
    // A quarter of the screen in each direction, rounded down: 1280 x 720 gives 320 x 180.
    return NewTarget(vp.width / 4, vp.height / 4);
}

// Four positions two texels apart in a w x h texture, in texture coordinates: for 1280 x 720 the
// steps are 2/1280 = 0.0015625 and 2/720, about 0.00278. With linear filtering each sample can
// average 2 x 2 texels, so four can cover a 4 x 4 block. Neither size may be 0.
void cDownSample4ShaderAlg::GetTextureOffsets(float w, float h, cVector2d offsets[4])
{
    offsets[0] = cVector2d(0.0f, 0.0f);
    offsets[1] = cVector2d(2.0f / w, 0.0f);
    offsets[2] = cVector2d(0.0f, 2.0f / h);
    offsets[3] = cVector2d(2.0f / w, 2.0f / h);
}

void cDownSample4ShaderAlg::Execute(cTexture* input, cTexture* output)
{
    if (!input) {
        LOG_ERROR("down-sample pass without an input");
        return;
    }
    BeginOutput(output);
    // Measures the input despite the method's name, because the offsets are steps between input
    // texels.
    const cVector2d size = GetOutputSize(input);
    cVector2d offsets[4];
    GetTextureOffsets(size.x, size.y, offsets);
    m_textureOffsets.SetArray(offsets, 4);
    BindInput(0, input);
    render();
    // Only the viewport returns to the screen here; this method does not reset the render target,
    // so the caller selects the next one.
    SetViewport(nullptr);
}

// ---------------------------------------------------------------------------
// cGaussBlurShaderAlg

cGaussBlurShaderAlg::cGaussBlurShaderAlg(const std::string& shaderName, bool horizontal)
    : cShaderAlg(shaderName), m_horizontal(horizontal)
{
    m_verticesOffset = GetShaderVariable("g_VerticesOffset");
    m_sampleOffsets = GetShaderVariable("g_SampleOffsets");
    m_sampleWeights = GetShaderVariable("g_SampleWeights");
}

cGaussBlurShaderAlg::~cGaussBlurShaderAlg() = default;

cTexture* cGaussBlurShaderAlg::createCompatibleTexture() const
{
    const sViewport& vp = Device()->GetScreenViewport();
    return NewTarget(vp.width / 4, vp.height / 4);
}

// Fills five samples, two on each side of the centre, along one axis. The weights for distances 0,
// 1 and 2 come out near 0.499, 0.229 and 0.022 after scaling. Width and height must not be 0, as
// the texel steps are their reciprocals.
void cGaussBlurShaderAlg::GetSampleOffsets_GaussBlur(int width, int height, std::vector<cVector2d>& offsets,
                                                     std::vector<cVector4d>& weights, bool horizontal)
{
    offsets.resize(5);
    weights.resize(5);
    const float tu = 1.0f / float(width);
    const float tv = 1.0f / float(height);
    // The normal density of sigma 0.8: 1 / (sigma sqrt(2 pi)) e^(-k^2 / (2 sigma^2)).
    const float sigma = 0.8f;
    const float scale = 1.0f / (sigma * std::sqrt(2.0f * 3.14159265358979f));
    float sum = 0.0f;
    for (int k = -2; k <= 2; ++k) {
        const float fk = float(k);
        cVector2d offset(fk * tu, fk * tv);
        // Dropping one component makes the pass one-dimensional. For a width of 320 the horizontal
        // offsets run from -2/320 = -0.00625 to 0.00625 in steps of 0.003125.
        if (horizontal)
            offset.y = 0.0f;
        else
            offset.x = 0.0f;
        offsets[k + 2] = offset;
        const float w = scale * std::exp(-(fk * fk) / (2.0f * sigma * sigma));
        // The same weight in all four components, so that it scales a whole colour at once.
        weights[k + 2] = cVector4d(w, w, w, w);
        sum += w;
    }
    // Five samples cut off the tails of the curve and sum to about 0.9991. Dividing by the sum
    // makes the weights add up to 1, so repeated passes do not darken the picture.
    for (auto& w : weights)
        w *= 1.0f / sum;
}

cVector2d cGaussBlurShaderAlg::GetVerticesOffset(const cVector2d& outputSize)
{
    return cVector2d(-0.5f / outputSize.x, 0.5f / outputSize.y);
}

void cGaussBlurShaderAlg::Execute(cTexture* input, cTexture* output)
{
    if (!input) {
        LOG_ERROR("blur pass without an input");
        return;
    }
    // Worked out on each call from the input's size, so one object can serve inputs of different
    // sizes. It blurs along one axis only: a full blur takes two objects, one horizontal and one
    // vertical, with the first output as the second input. Input and output must be different
    // textures, since OpenGL ES leaves sampling from the current target undefined.
    GetSampleOffsets_GaussBlur(input->GetUsedWidth(), input->GetUsedHeight(), m_offsets, m_weights, m_horizontal);
    BeginOutput(output);
    // Uses the output size, unlike the sample offsets: this shift concerns the quad's vertices on
    // the target, not texels of the input.
    m_verticesOffset.SetValue(GetVerticesOffset(GetOutputSize(output)));
    m_sampleOffsets.SetArray(m_offsets.data(), m_offsets.size());
    m_sampleWeights.SetArray(m_weights.data(), m_weights.size());
    BindInput(0, input);
    render();
    SetViewport(nullptr);
}

// ---------------------------------------------------------------------------
// cTextureBlenderShaderAlg

cTextureBlenderShaderAlg::cTextureBlenderShaderAlg(const std::string& shaderName) : cShaderAlg(shaderName)
{
    m_blendFactor1Var = GetShaderVariable("g_BlendFactor1");
    m_blendFactor2Var = GetShaderVariable("g_BlendFactor2");
    m_halfTexel0Var = GetShaderVariable("g_HalfTexel0");
    m_halfTexel1Var = GetShaderVariable("g_HalfTexel1");
}

cVector2d cTextureBlenderShaderAlg::GetHalfTexel(const cTexture* texture)
{
    // Covers a missing second texture and keeps the divisions below from dividing by 0. A 640 x
    // 360 texture gives 0.5/640 = 0.00078125 and 0.5/360, about 0.00139.
    if (!texture || texture->GetUsedWidth() <= 0 || texture->GetUsedHeight() <= 0)
        return cVector2d();
    return cVector2d(0.5f / float(texture->GetUsedWidth()), 0.5f / float(texture->GetUsedHeight()));
}

cTextureBlenderShaderAlg::~cTextureBlenderShaderAlg() = default;

cTexture* cTextureBlenderShaderAlg::createCompatibleTexture() const
{
    const cGraphics* g = Device();
    return NewTarget(g->GetScreenWidth(), g->GetScreenHeight());
}

void cTextureBlenderShaderAlg::Execute(cTexture* input, cTexture* output)
{
    if (!input) {
        LOG_ERROR("blender pass without an input");
        return;
    }
    BeginOutput(output);
    // The factors and m_secondTexture are members that the caller sets before Execute. A null
    // second texture does not stop the pass, unlike a null input: its half texel is then the
    // default vector and BindInput sets no sampler or matrix for unit 1.
    m_blendFactor1Var.SetValue(m_blendFactor1);
    m_blendFactor2Var.SetValue(m_blendFactor2);
    m_halfTexel0Var.SetValue(GetHalfTexel(input));
    m_halfTexel1Var.SetValue(GetHalfTexel(m_secondTexture));
    BindInput(0, input);
    BindInput(1, m_secondTexture);
    render();
    SetViewport(nullptr);
}

// ---------------------------------------------------------------------------
// cPosteffectAlg

cPosteffectAlg::cPosteffectAlg(const std::string& shaderName) : cShaderAlg(shaderName)
{
    m_halfTexel0Var = GetShaderVariable("g_HalfTexel0");
}

cPosteffectAlg::~cPosteffectAlg() = default;

cTexture* cPosteffectAlg::createCompatibleTexture() const
{
    const sViewport& vp = Device()->GetScreenViewport();
    return NewTarget(vp.width, vp.height);
}

void cPosteffectAlg::Execute(cTexture* input, cTexture* output)
{
    if (!input) {
        LOG_ERROR("post-effect pass without an input");
        return;
    }
    Device()->SetRenderTarget(output);
    // Has to stand after SetRenderTarget, or it would clear the previous target. The viewport does
    // not limit a clear in OpenGL ES, so it can come after; that is why the steps of BeginOutput
    // are written out here.
    Device()->Clear(GL_COLOR_BUFFER_BIT, 0, 1.0f, 0);
    SetViewport(output);
    m_halfTexel0Var.SetValue(cTextureBlenderShaderAlg::GetHalfTexel(input));
    BindInput(0, input);
    render();
    SetViewport(nullptr);
}

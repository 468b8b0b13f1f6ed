// State objects: descriptors, their caches, and the device operations that
// apply them to GL only where they differ from what is current.
#include "render_states.h"

#include <GLES2/gl2.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <mutex>

#include "existing_device.h"
#include "gl_extensions.h"
#include "graphics.h"
#include "log.h"
#include "texture.h"

// ---------------------------------------------------------------------------
// Descriptor ordering

namespace
{
// Lexicographic compare of two equally long lists of signed values.
template <std::size_t N>
bool LessFields(const int32_t (&a)[N], const int32_t (&b)[N])
{
    // The first differing field decides: {1, 5, 2} is not less than {1, 3, 9}, because 5 < 3 is
    // false and the last pair is never reached.
    for (std::size_t i = 0; i < N; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i];
    }
    // Equal lists must give false, or the ordered caches could not recognise an existing key.
    return false;
}

// Switches a GL capability on or off.
void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}
}  // namespace

// Disabled states sort before enabled ones and all compare equal to each other, so a cache ordered
// this way keeps a single disabled entry.
bool BlendStateDesc::operator<(const BlendStateDesc& o) const
{
    if (enabled != o.enabled)
        return !enabled;  // false < true
    if (!enabled)
        return false;  // two disabled states are equal whatever their factors
    const int32_t a[6] = {colorOp, colorSrc, colorDst, alphaOp, alphaSrc, alphaDst};
    const int32_t b[6] = {o.colorOp, o.colorSrc, o.colorDst, o.alphaOp, o.alphaSrc, o.alphaDst};
    return LessFields(a, b);
}

// The filter comes from the device's default at this moment, so two default-built descriptors can
// differ, and lead to different cached states, if that default changes between them.
SamplerStateDesc::SamplerStateDesc()
{
    if (cGraphics* g = ExistingDevice())
        filter = g->GetDefaultFilter();
}

bool SamplerStateDesc::operator<(const SamplerStateDesc& o) const
{
    const int32_t a[3] = {addressU, addressV, filter};
    const int32_t b[3] = {o.addressU, o.addressV, o.filter};
    return LessFields(a, b);
}

bool DepthStencilStateDesc::operator<(const DepthStencilStateDesc& o) const
{
    const int32_t a[3] = {depthTest ? 1 : 0, depthWrite ? 1 : 0, comparison};
    const int32_t b[3] = {o.depthTest ? 1 : 0, o.depthWrite ? 1 : 0, o.comparison};
    return LessFields(a, b);
}

bool RasterizerStateDesc::operator<(const RasterizerStateDesc& o) const
{
    const int32_t a[2] = {scissorTest ? 1 : 0, cullFace};
    const int32_t b[2] = {o.scissorTest ? 1 : 0, o.cullFace};
    return LessFields(a, b);
}

// Tells SetTextureStageState whether the constant colour has to be sent. One use among the four
// arguments is enough.
bool TextureStageState::UsesConstant() const
{
    using namespace texture_stage_values;
    return colorArg1 == kConstant || colorArg2 == kConstant || alphaArg1 == kConstant ||
           alphaArg2 == kConstant;
}

bool TextureStageState::operator==(const TextureStageState& o) const
{
    return colorOp == o.colorOp && alphaOp == o.alphaOp && colorArg1 == o.colorArg1 &&
           colorArg2 == o.colorArg2 && alphaArg1 == o.alphaArg1 && alphaArg2 == o.alphaArg2 &&
           resultArg == o.resultArg && constant == o.constant;
}

// ---------------------------------------------------------------------------
// Caches

namespace
{
// Gives equal descriptors the same state object, which lets the setters detect "already current"
// by comparing pointers. The lookup passes the address of the caller's descriptor, so the cache
// has to order its keys by the values they point at.
template <class State, class Cache, class Desc>
State* FindOrInsert(Cache& cache, const Desc& d)
{
    auto it = cache.find(&d);
    if (it != cache.end())
        return it->second;
    State* s = new State(d);
    // The key points into the new state itself, not at d, which may be a temporary. A cached state
    // must therefore keep its fields unchanged and outlive its entry.
    cache.emplace(static_cast<const Desc*>(s), s);
    return s;
}
}  // namespace

BlendState* FindOrCreateState(BlendStateCache& cache, const BlendStateDesc& d)
{
    // Looking up the unmodified descriptor works for disabled states too, since the ordering
    // ignores their factors.
    auto it = cache.find(&d);
    if (it != cache.end())
        return it->second;
    BlendStateDesc copy = d;
    // Wiping the factors keeps SetBlendState right. After enabled A, then disabled, then enabled
    // B, the current record holds kBlendUnused, so B's equations and factors differ from it and
    // are sent. Had the disabled state kept factors equal to B's, GL would go on blending with
    // A's. This needs kBlendUnused to match no real value.
    if (!copy.enabled)
    {
        using render_state_values::kBlendUnused;
        copy.colorOp = copy.colorSrc = copy.colorDst = kBlendUnused;
        copy.alphaOp = copy.alphaSrc = copy.alphaDst = kBlendUnused;
    }
    BlendState* s = new BlendState(copy);
    cache.emplace(static_cast<const BlendStateDesc*>(s), s);
    return s;
}

SamplerState* FindOrCreateState(SamplerStateCache& cache, const SamplerStateDesc& d)
{
    return FindOrInsert<SamplerState>(cache, d);
}

DepthStencilState* FindOrCreateState(DepthStencilStateCache& cache, const DepthStencilStateDesc& d)
{
    return FindOrInsert<DepthStencilState>(cache, d);
}

RasterizerState* FindOrCreateState(RasterizerStateCache& cache, const RasterizerStateDesc& d)
{
    return FindOrInsert<RasterizerState>(cache, d);
}

// ---------------------------------------------------------------------------
// GraphicsBase: creation and the depth / raster helpers

BlendState* GraphicsBase::CreateBlendState(const BlendStateDesc& desc)
{
    // FindOrCreateState takes no lock itself, so every access to these caches has to hold this
    // one. The mutex is not recursive: code that holds it must not call a Create function.
    std::lock_guard<std::mutex> guard(m_stateCacheLock);
    return FindOrCreateState(m_blendStates, desc);
}

SamplerState* GraphicsBase::CreateSamplerState(const SamplerStateDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_stateCacheLock);
    return FindOrCreateState(m_samplerStates, desc);
}

DepthStencilState* GraphicsBase::CreateDepthStencilState(const DepthStencilStateDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_stateCacheLock);
    return FindOrCreateState(m_depthStencilStates, desc);
}

RasterizerState* GraphicsBase::CreateRasterizerState(const RasterizerStateDesc& desc)
{
    std::lock_guard<std::mutex> guard(m_stateCacheLock);
    return FindOrCreateState(m_rasterizerStates, desc);
}

// Changes the depth test alone by building a new descriptor around the current write flag. Before
// any state is current, writing counts as off, so depth writes need a separate EnableZWrite(true).
// Without m_graphics nothing is created or applied.
void GraphicsBase::EnableZBuffer(bool on)
{
    DepthStencilStateDesc d;
    d.depthTest = on;
    d.depthWrite = m_currentDepthStencil ? m_currentDepthStencil->depthWrite : false;
    d.comparison = 3;
    if (m_graphics)
        m_graphics->SetDepthStencilState(CreateDepthStencilState(d));
}

// Mirror of EnableZBuffer: the current test flag is carried over and counts as off when no state
// is current. GL writes no depth while the test is off, so switching on writes alone has no
// visible effect on drawing.
void GraphicsBase::EnableZWrite(bool on)
{
    DepthStencilStateDesc d;
    d.depthTest = m_currentDepthStencil ? m_currentDepthStencil->depthTest : false;
    d.depthWrite = on;
    d.comparison = 3;
    if (m_graphics)
        m_graphics->SetDepthStencilState(CreateDepthStencilState(d));
}

bool GraphicsBase::IsZEnabled() const
{
    return m_currentDepthStencil ? m_currentDepthStencil->depthTest : false;
}

bool GraphicsBase::IsZWriteEnabled() const
{
    return m_currentDepthStencil ? m_currentDepthStencil->depthWrite : false;
}

void GraphicsBase::EnableScissor(bool on)
{
    RasterizerStateDesc d;
    d.scissorTest = on;
    // The cull mode is not carried over: each call also selects back-face culling, so any other
    // mode has to be set again afterwards.
    d.cullFace = CULL_BACK;
    if (m_graphics)
        m_graphics->SetRasterizerState(CreateRasterizerState(d));
}

void GraphicsBase::SetCullMode(enCullFaceMode mode)
{
    RasterizerStateDesc d;
    // Starting from the current state preserves the scissor flag, so only the cull mode changes.
    if (m_currentRasterizer)
        d = *m_currentRasterizer;
    d.cullFace = mode;
    if (m_graphics)
        m_graphics->SetRasterizerState(CreateRasterizerState(d));
}

enCullFaceMode GraphicsBase::GetCullMode() const
{
    return m_currentRasterizer ? static_cast<enCullFaceMode>(m_currentRasterizer->cullFace) : CULL_BACK;
}

// Null can mean a unit out of range or a unit that has had no sampler state applied yet.
SamplerState* GraphicsBase::GetCurrentSamplerState(int unit) const
{
    if (unit < 0 || static_cast<std::size_t>(unit) >= m_currentSampler.size())
        return nullptr;
    return m_currentSampler[unit];
}

// ---------------------------------------------------------------------------
// cGraphics: applying states

void cGraphics::SetBlendState(BlendState* s)
{
    if (s == nullptr)
        return;
    BlendState* c = m_currentBlend;
    if (s == c)
        return;

    // With no current state GL's settings are taken as unknown, so the capability is sent whatever
    // its value. The same null test below forces out the equations and factors.
    if (c == nullptr || c->enabled != s->enabled)
    {
        SetCapability(GL_BLEND, s->enabled);
    }

    if (s->enabled)
    {
        // Every field is compared: a change in one equation or in one factor
        // alone must reach GL too.
        if (c == nullptr || c->colorOp != s->colorOp || c->alphaOp != s->alphaOp)
            GlBlendEquationSeparate(static_cast<unsigned>(s->colorOp), static_cast<unsigned>(s->alphaOp));
        if (c == nullptr || c->colorSrc != s->colorSrc || c->colorDst != s->colorDst ||
            c->alphaSrc != s->alphaSrc || c->alphaDst != s->alphaDst)
        {
            GlBlendFuncSeparate(static_cast<unsigned>(s->colorSrc), static_cast<unsigned>(s->colorDst),
                                static_cast<unsigned>(s->alphaSrc), static_cast<unsigned>(s->alphaDst));
        }
    }
    // A disabled state is recorded although its factors were not sent. That is harmless to the
    // comparisons above because its stored factors are the unused markers.
    m_currentBlend = s;
}

void cGraphics::SetSamplerState(int unit, SamplerState* s)
{
    if (s == nullptr)
        return;
    if (unit < 0 || static_cast<std::size_t>(unit) >= m_currentSampler.size())
    {
        LOG_ERROR("sampler state for texture unit %d out of range", unit);
        return;
    }
    // The sampler records and the texture table have separate bounds. A unit beyond the texture
    // table is treated as having no texture, so its parameters are sent without the shortcut
    // below.
    const cTexture* t = (unit < kTextureUnitCount) ? m_textures[unit].load() : nullptr;
    if (t)
    {
        // GL keeps these parameters in the texture, so the record holds on
        // whichever unit the texture is bound.
        if (t->GetLastSamplerState() == s)
        {
            // GL needs no calls here, but the unit's record must still follow, since another
            // texture may have left a different state in it.
            m_currentSampler[unit] = s;
            return;
        }
        // From now on the texture is assumed to carry these parameters. Code that changed them by
        // calling GL directly would make this record stale, and a later call with the same state
        // would be skipped.
        t->SetLastSamplerState(s);
    }

    // Acts on the texture bound on the active unit (callers select the unit
    // through SetTexture first).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s->addressU);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, s->addressV);
    switch (s->filter)
    {
    // Anisotropic filtering gets the same settings as linear. Neither minifying filter uses
    // mipmaps, so a texture without them is still complete.
    case SAMPLE_FILTER_LINEAR:
    case SAMPLE_FILTER_ANISOTROPIC:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        break;
    case SAMPLE_FILTER_NEAREST:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        break;
    default:
        break;  // other values leave the filters alone
    }
    m_currentSampler[unit] = s;
}

// Any change of state object sends both settings again. The pointer comparison suffices because
// the cache holds one object for each distinct descriptor.
void cGraphics::SetDepthStencilState(DepthStencilState* s)
{
    if (s == nullptr || s == m_currentDepthStencil)
        return;
    SetCapability(GL_DEPTH_TEST, s->depthTest);
    // The mask governs clears as well: while it is off, glClear leaves the depth buffer as it was.
    glDepthMask(s->depthWrite ? GL_TRUE : GL_FALSE);
    m_currentDepthStencil = s;
}

void cGraphics::SetRasterizerState(RasterizerState* s)
{
    if (s == nullptr || s == m_currentRasterizer)
        return;
    SetCapability(GL_SCISSOR_TEST, s->scissorTest);
    // CULL_NONE is expressed by switching the capability off and is not passed to glCullFace. The
    // other modes are cast directly, so their values must be GL's own face constants.
    SetCapability(GL_CULL_FACE, s->cullFace != CULL_NONE);
    if (s->cullFace != CULL_NONE)
        glCullFace(static_cast<GLenum>(s->cullFace));
    m_currentRasterizer = s;
}

void cGraphics::SetTextureStageState(unsigned unit, const TextureStageState& st)
{
    using namespace texture_stage_values;
    // The fixed texture stages have no part in shader drawing, so neither GL nor m_stageStates
    // changes in that case.
    if (IsShadersOn())
        return;
    if (unit >= static_cast<unsigned>(kTextureUnitCount))
    {
        LOG_ERROR("texture stage %u out of range", unit);
        return;
    }

    // The combine settings below take effect only in GL_COMBINE mode. All these calls act on the
    // active texture unit, so the caller has to make the given unit active first; the parameter
    // itself selects only the lighting case and the record.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if (st.UsesConstant())
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, m_constColor.ptr());

    // A stage marked off keeps its previous combine mode: the off value is no
    // GL mode, and a unit without a texture passes the previous stage on anyway.
    if (st.colorOp != kStageOff)
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, st.colorOp);
    // Arguments are sent even for a stage marked off; only the combine modes are held back.
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, st.colorArg1);
    if (st.alphaOp != kStageOff)
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, st.alphaOp);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, st.alphaArg1);

    if (IsLightingEnabled() && unit == 0)
    {
        // Lit geometry: the second argument of stage 0 is the lit vertex colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, kPrimaryColor);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, kPrimaryColor);
        // The record keeps what GL was really given, not what was asked for. A request whose
        // second arguments are not the primary colour will therefore compare unequal to
        // m_stageStates[0] while lighting is on.
        TextureStageState lit = st;
        lit.colorArg2 = kPrimaryColor;
        lit.alphaArg2 = kPrimaryColor;
        m_stageStates[0] = lit;
    }
    else
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, st.colorArg2);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, st.alphaArg2);
        m_stageStates[unit] = st;
    }
}

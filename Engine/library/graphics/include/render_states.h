#pragma once
// Render state objects.
//
// Render code never hands loose GL switches to the graphics device: it fills a
// small descriptor, asks GraphicsBase for the state object of that descriptor
// (CreateBlendState, CreateSamplerState, CreateDepthStencilState,
// CreateRasterizerState) and gives the object to the device (SetBlendState,
// SetSamplerState, SetDepthStencilState, SetRasterizerState).  Every distinct
// descriptor value has exactly one state object for the life of the device,
// so the device compares states by pointer and only issues GL calls for what
// changed.
//
// The descriptors hold GL values; the state objects are heap copies of their
// descriptors and add nothing.  The caches are ordered maps from a descriptor
// (compared by value through the pointer, see StateDescLess) to the state
// object; the key is the state object's own copy.  The device owns the
// objects and deletes them in its destructor (DeleteStateCache).
//
// The device operations listed above are members of GraphicsBase and
// cGraphics (graphics_base.h / graphics.h); their bodies live with the state
// objects in render_states.cpp.
#include <cstdint>
#include <map>

// Texture addressing, a GL wrap value.
enum enTextureAddressingMode : int32_t
{
    TADDRESS_WRAP = 10497,   // GL_REPEAT
    TADDRESS_CLAMP = 33071,  // GL_CLAMP_TO_EDGE
};

// Sampler filter.
enum enSampleFiltering : int32_t
{
    SAMPLE_FILTER_NEAREST = 0,
    SAMPLE_FILTER_LINEAR = 1,
    SAMPLE_FILTER_ANISOTROPIC = 2,
};

// Culled faces, a GL face value; 0 switches culling off.
enum enCullFaceMode : int32_t
{
    CULL_NONE = 0,
    CULL_FRONT = 1028,  // GL_FRONT
    CULL_BACK = 1029,   // GL_BACK
};

// Blend modes of materials.
enum enBlendModes : int32_t
{
    BLEND_NONE = 0,
    BLEND_ALPHA = 1,
    BLEND_ADDITIVE = 2,
};

// GL values the descriptors default to.
namespace render_state_values
{
constexpr int32_t kFuncAdd = 32774;            // GL_FUNC_ADD
constexpr int32_t kZero = 0;                   // GL_ZERO
constexpr int32_t kOne = 1;                    // GL_ONE
constexpr int32_t kSrcAlpha = 770;             // GL_SRC_ALPHA
constexpr int32_t kOneMinusSrcAlpha = 771;     // GL_ONE_MINUS_SRC_ALPHA
// Stored in every equation and factor field of a disabled blend state.
constexpr int32_t kBlendUnused = 0x0FFFFFFF;
}  // namespace render_state_values

struct BlendStateDesc
{
    int32_t colorOp = render_state_values::kFuncAdd;        // colour blend equation
    int32_t colorSrc = render_state_values::kSrcAlpha;      // colour source factor
    int32_t colorDst = render_state_values::kOneMinusSrcAlpha;
    int32_t alphaOp = render_state_values::kFuncAdd;        // alpha blend equation
    int32_t alphaSrc = render_state_values::kOne;           // alpha source factor
    int32_t alphaDst = render_state_values::kOneMinusSrcAlpha;
    bool enabled = false;

    // Enabled flag first; two disabled descriptors are equal whatever their
    // other fields; enabled ones then compare the equations and factors in
    // field order.
    bool operator<(const BlendStateDesc& o) const;
    bool operator==(const BlendStateDesc& o) const { return !(*this < o) && !(o < *this); }
};

struct SamplerStateDesc
{
    // The filter defaults to the device's default filter
    // (GraphicsBase::m_defaultFilter); outside a device it is nearest.
    SamplerStateDesc();
    SamplerStateDesc(int32_t u, int32_t v, int32_t f) : addressU(u), addressV(v), filter(f) {}

    int32_t addressU = TADDRESS_WRAP;  // enTextureAddressingMode
    int32_t addressV = TADDRESS_WRAP;
    int32_t filter = SAMPLE_FILTER_NEAREST;  // enSampleFiltering

    bool operator<(const SamplerStateDesc& o) const;
    bool operator==(const SamplerStateDesc& o) const { return !(*this < o) && !(o < *this); }
};

struct DepthStencilStateDesc
{
    bool depthTest = true;
    bool depthWrite = true;
    // Part of the key only: the GL depth function stays less-or-equal.
    int32_t comparison = 3;

    bool operator<(const DepthStencilStateDesc& o) const;
    bool operator==(const DepthStencilStateDesc& o) const { return !(*this < o) && !(o < *this); }
};

struct RasterizerStateDesc
{
    RasterizerStateDesc() = default;
    RasterizerStateDesc(const RasterizerStateDesc&) = default;
    RasterizerStateDesc& operator=(const RasterizerStateDesc&) = default;

    bool scissorTest = true;
    int32_t cullFace = CULL_BACK;  // enCullFaceMode

    bool operator<(const RasterizerStateDesc& o) const;
    bool operator==(const RasterizerStateDesc& o) const { return !(*this < o) && !(o < *this); }
};

// The state objects: heap copies of their descriptors.
class BlendState : public BlendStateDesc
{
public:
    explicit BlendState(const BlendStateDesc& d) : BlendStateDesc(d) {}
};
class SamplerState : public SamplerStateDesc
{
public:
    explicit SamplerState(const SamplerStateDesc& d) : SamplerStateDesc(d) {}
};
class DepthStencilState : public DepthStencilStateDesc
{
public:
    explicit DepthStencilState(const DepthStencilStateDesc& d) : DepthStencilStateDesc(d) {}
};
class RasterizerState : public RasterizerStateDesc
{
public:
    explicit RasterizerState(const RasterizerStateDesc& d) : RasterizerStateDesc(d) {}
};

// Orders descriptor pointers by the descriptors' values.
template <class Desc>
struct StateDescLess
{
    bool operator()(const Desc* a, const Desc* b) const { return *a < *b; }
};

typedef std::map<const BlendStateDesc*, BlendState*, StateDescLess<BlendStateDesc>> BlendStateCache;
typedef std::map<const SamplerStateDesc*, SamplerState*, StateDescLess<SamplerStateDesc>> SamplerStateCache;
typedef std::map<const DepthStencilStateDesc*, DepthStencilState*, StateDescLess<DepthStencilStateDesc>>
    DepthStencilStateCache;
typedef std::map<const RasterizerStateDesc*, RasterizerState*, StateDescLess<RasterizerStateDesc>>
    RasterizerStateCache;

// The state object equal to `d` in `cache`, made on the first request.  A
// disabled blend descriptor is stored with every equation and factor set to
// kBlendUnused.  Never fails.
BlendState* FindOrCreateState(BlendStateCache& cache, const BlendStateDesc& d);
SamplerState* FindOrCreateState(SamplerStateCache& cache, const SamplerStateDesc& d);
DepthStencilState* FindOrCreateState(DepthStencilStateCache& cache, const DepthStencilStateDesc& d);
RasterizerState* FindOrCreateState(RasterizerStateCache& cache, const RasterizerStateDesc& d);

// Deletes every state object of a cache and empties it.
template <class Cache>
void DeleteStateCache(Cache& cache)
{
    for (auto& kv : cache)
        delete kv.second;
    cache.clear();
}

// GL combiner values of the fixed pipeline's texture stages.
namespace texture_stage_values
{
constexpr int32_t kStageOff = 0x1FFFFF;   // an operation value that marks a stage as off
constexpr int32_t kModulate = 8448;       // GL_MODULATE
constexpr int32_t kReplace = 7681;        // GL_REPLACE
constexpr int32_t kAdd = 260;             // GL_ADD
constexpr int32_t kTexture = 5890;        // GL_TEXTURE
constexpr int32_t kConstant = 34166;      // GL_CONSTANT
constexpr int32_t kPrimaryColor = 34167;  // GL_PRIMARY_COLOR
constexpr int32_t kPrevious = 34168;      // GL_PREVIOUS
}  // namespace texture_stage_values

// The fixed-pipeline combiner record of one texture unit.
struct TextureStageState
{
    int32_t colorOp = texture_stage_values::kStageOff;
    int32_t alphaOp = texture_stage_values::kStageOff;
    int32_t colorArg1 = texture_stage_values::kTexture;
    int32_t colorArg2 = texture_stage_values::kPrevious;
    int32_t alphaArg1 = texture_stage_values::kTexture;
    int32_t alphaArg2 = texture_stage_values::kPrevious;
    // Carried along, not read by the device.
    int32_t resultArg = 0;
    int32_t constant = -1;

    TextureStageState() = default;
    TextureStageState(int32_t cOp, int32_t aOp, int32_t c1, int32_t c2, int32_t a1, int32_t a2)
        : colorOp(cOp), alphaOp(aOp), colorArg1(c1), colorArg2(c2), alphaArg1(a1), alphaArg2(a2)
    {
    }

    // True when one of the four arguments is the constant colour.
    bool UsesConstant() const;
    bool operator==(const TextureStageState& o) const;
    bool operator!=(const TextureStageState& o) const { return !(*this == o); }
};

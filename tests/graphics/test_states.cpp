// State objects: one object per descriptor value, and the device applying a
// state only where it differs from the current one.
//
// The GL tests "poison" the GL state behind the device's back with values no
// case uses, then switch states through the device and read GL back: a field
// the device re-sent shows the new state's value, a field it left alone still
// shows the poison.  That shows both that every change reaches GL and that
// nothing else is sent.
#include <GLES2/gl2.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl_extensions.h"
#include "graphics.h"
#include "graphics_material.h"
#include "render_states.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "stream.h"
#include "support_device.h"
#include "texture.h"
#include "texture_resource.h"

namespace {

using namespace render_state_values;
using namespace texture_stage_values;

// Checks render states in three layers: the value-keyed caches alone, the device that applies
// cached states to GL, and materials that pick states and apply them through the device. Blend
// builds the blend descriptors used in all three, its defaults being ordinary source-alpha
// blending. The caches hand out plain pointers, so the tests compare addresses: the same pointer
// means the same value. Device tests get an open device with a scene begun by StateDevice, once
// per GL API, and MaterialDevice adds textures to that. The tests read GL directly, so the
// device's own record and the real GL state can be checked against each other.
BlendStateDesc Blend(bool enabled, int32_t cOp = kFuncAdd, int32_t cSrc = kSrcAlpha, int32_t cDst = kOneMinusSrcAlpha,
    int32_t aOp = kFuncAdd, int32_t aSrc = kOne, int32_t aDst = kOneMinusSrcAlpha)
{
    BlendStateDesc d;
    d.enabled = enabled;
    d.colorOp = cOp;
    d.colorSrc = cSrc;
    d.colorDst = cDst;
    d.alphaOp = aOp;
    d.alphaSrc = aSrc;
    d.alphaDst = aDst;
    return d;
}

// ---------------------------------------------------------------------------
// Caches (no GL)

TEST(StateCache, BlendDescriptorsDeduplicatedByValue)
{
    struct Case {
        const char* name;
        BlendStateDesc a, b;
        bool same;
    };
    // The second row differs in all six operations and factors, yet expects one object because
    // blending is off. From the colour equation row on, each pair differs in exactly one field, so
    // a key that left out a field fails in the row named after it.
    const Case cases[] = {
        {"equal enabled", Blend(true), Blend(true), true},
        {"disabled with different factors", Blend(false, GL_FUNC_SUBTRACT, GL_ZERO, GL_ONE),
            Blend(false, kFuncAdd, GL_DST_COLOR, GL_ZERO, GL_FUNC_SUBTRACT, GL_ZERO, GL_ONE), true},
        {"enabled vs disabled", Blend(true), Blend(false), false},
        {"colour equation", Blend(true), Blend(true, GL_FUNC_SUBTRACT), false},
        {"colour source", Blend(true), Blend(true, kFuncAdd, GL_ONE), false},
        {"colour destination", Blend(true), Blend(true, kFuncAdd, kSrcAlpha, GL_ONE), false},
        {"alpha equation", Blend(true), Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, GL_FUNC_SUBTRACT), false},
        {"alpha source", Blend(true),
            Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, kFuncAdd, GL_ZERO), false},
        {"alpha destination", Blend(true),
            Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, kFuncAdd, kOne, GL_ONE), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache for each case makes the size meaningful: one entry if the pair shares an
        // object, two if it does not.
        BlendStateCache cache;
        BlendState* a = FindOrCreateState(cache, c.a);
        BlendState* b = FindOrCreateState(cache, c.b);
        EXPECT_EQ(a == b, c.same);
        EXPECT_EQ(cache.size(), c.same ? 1u : 2u);
        // Asking again gives the same objects.
        EXPECT_EQ(FindOrCreateState(cache, c.a), a);
        EXPECT_EQ(FindOrCreateState(cache, c.b), b);
        // This empties the cache, so the pointers a and b are compared before it and not used
        // afterwards.
        DeleteStateCache(cache);
    }
}

TEST(StateCache, DisabledBlendStateStoresUnusedFactors)
{
    BlendStateCache cache;
    BlendState* s = FindOrCreateState(cache, Blend(false, GL_FUNC_SUBTRACT, GL_ZERO, GL_ONE));
    EXPECT_FALSE(s->enabled);
    // A disabled state has the same filler in all six fields, whatever the descriptor asked for.
    // That is how any two disabled descriptors end up equal, and since the filler matches none of
    // the values of an enabled state, a later switch to enabled sees both equations and factors as
    // changed.
    for (int32_t v : {s->colorOp, s->colorSrc, s->colorDst, s->alphaOp, s->alphaSrc, s->alphaDst})
        EXPECT_EQ(v, 0x0FFFFFFF);
    DeleteStateCache(cache);
    EXPECT_TRUE(cache.empty());
}

TEST(StateCache, OtherDescriptorsKeyOnEveryField)
{
    SamplerStateCache samplers;
    SamplerState* s = FindOrCreateState(samplers, SamplerStateDesc(TADDRESS_WRAP, TADDRESS_WRAP, 1));
    EXPECT_EQ(FindOrCreateState(samplers, SamplerStateDesc(TADDRESS_WRAP, TADDRESS_WRAP, 1)), s);
    EXPECT_NE(FindOrCreateState(samplers, SamplerStateDesc(TADDRESS_CLAMP, TADDRESS_WRAP, 1)), s);
    EXPECT_NE(FindOrCreateState(samplers, SamplerStateDesc(TADDRESS_WRAP, TADDRESS_CLAMP, 1)), s);
    EXPECT_NE(FindOrCreateState(samplers, SamplerStateDesc(TADDRESS_WRAP, TADDRESS_WRAP, 0)), s);
    // The base value plus one variation each in addressU, addressV and filter gives four entries;
    // the repeated lookup of the base value adds none.
    EXPECT_EQ(samplers.size(), 4u);

    DepthStencilStateCache depth;
    DepthStencilStateDesc d;
    DepthStencilState* z = FindOrCreateState(depth, d);
    d.comparison = 4;  // not applied to GL, but still a different state
    EXPECT_NE(FindOrCreateState(depth, d), z);
    // 3 is the comparison a new descriptor starts with, so putting it back must find the first
    // object again. It also leaves depthWrite as the single difference in the next lookup.
    d.comparison = 3;
    EXPECT_EQ(FindOrCreateState(depth, d), z);
    d.depthWrite = false;
    EXPECT_NE(FindOrCreateState(depth, d), z);

    RasterizerStateCache raster;
    RasterizerStateDesc r;
    RasterizerState* rs = FindOrCreateState(raster, r);
    // The copy must carry each keyed field, or it would name a different object than r does.
    RasterizerStateDesc copy(r);
    EXPECT_EQ(FindOrCreateState(raster, copy), rs);
    copy.cullFace = CULL_NONE;
    EXPECT_NE(FindOrCreateState(raster, copy), rs);

    DeleteStateCache(samplers);
    DeleteStateCache(depth);
    DeleteStateCache(raster);
}

// ---------------------------------------------------------------------------
// Applying states (both APIs)

class StateDevice : public ::testing::TestWithParam<GlApi> {
protected:
    // A failed ASSERT_TRUE returns from here with g still null. GoogleTest then skips the test
    // body but still runs TearDown, which is why TearDown tests g before ending the scene.
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(32, 32, GetParam())) << m_dev.LastError();
        g = m_dev.Device();
        g->BeginScene();
    }
    void TearDown() override
    {
        if (g)
            g->EndScene();
    }

    cTestDevice m_dev;
    // Borrowed from m_dev, which must stay open as long as g is used.
    cGraphics* g = nullptr;
};

struct sBlendGl {
    GLint eqRgb, eqAlpha, srcRgb, dstRgb, srcAlpha, dstAlpha;
};

// Asks GL itself, not the device, so the result shows what was really sent. The struct starts
// zeroed because a query that GL rejects leaves its output untouched.
sBlendGl ReadBlend()
{
    sBlendGl b{};
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &b.eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &b.eqAlpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &b.srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &b.dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &b.srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &b.dstAlpha);
    return b;
}

// Values no case below uses (GL_MIN / GL_MAX exist in ES 3 and in ES 1
// through EXT_blend_minmax).
constexpr GLint kPoisonEqRgb = 0x8007;    // GL_MIN
// The six poison values all differ from one another, so a value that lands in the wrong slot is
// noticed too. A new case must avoid them, since a re-sent field would then look like one left
// alone.
constexpr GLint kPoisonEqAlpha = 0x8008;  // GL_MAX
constexpr GLint kPoisonSrcRgb = GL_DST_COLOR;
constexpr GLint kPoisonDstRgb = GL_ONE_MINUS_DST_COLOR;
constexpr GLint kPoisonSrcAlpha = GL_DST_ALPHA;
constexpr GLint kPoisonDstAlpha = GL_ONE_MINUS_DST_ALPHA;

// Bypasses the device, so the device still believes its last state is in force. GL_BLEND itself is
// left as it is, which keeps the enable flag in step with the device's record.
void PoisonBlend()
{
    GlBlendEquationSeparate(kPoisonEqRgb, kPoisonEqAlpha);
    GlBlendFuncSeparate(kPoisonSrcRgb, kPoisonDstRgb, kPoisonSrcAlpha, kPoisonDstAlpha);
}

TEST_P(StateDevice, BlendStateSendsExactlyTheChangedParts)
{
    const sGlExtensions& ext = g->GetExtensions();
    // The cases set colour and alpha apart from each other, which GL can do only with both of
    // these features.
    if (!ext.separateBlendEquation || !ext.separateBlendFunc)
        GTEST_SKIP() << "context without separate blend equations and functions";

    // Equations and factors are two groups, each sent as a whole. In "alpha source only" just
    // alphaSrc goes from kOne to GL_ZERO, yet srcRgb must also read back as kSrcAlpha instead of
    // the poison, while both equations stay poisoned.
    struct Case {
        const char* name;
        BlendStateDesc from, to;
        bool equations, factors;  // expected to be re-sent
    };
    const BlendStateDesc alpha = Blend(true);
    // Going from disabled to enabled re-sends both groups, because the disabled state holds filler
    // in their fields. Going the other way only switches GL_BLEND off: the factors have no effect
    // then, so the poison stays.
    const Case cases[] = {
        {"same state", alpha, alpha, false, false},
        {"colour equation only", alpha, Blend(true, GL_FUNC_SUBTRACT), true, false},
        {"alpha equation only", alpha, Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, GL_FUNC_REVERSE_SUBTRACT),
            true, false},
        {"alpha source only", alpha, Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, kFuncAdd, GL_ZERO), false,
            true},
        {"alpha destination only", alpha,
            Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, kFuncAdd, kOne, GL_ONE), false, true},
        {"additive to alpha", Blend(true, kFuncAdd, kSrcAlpha, GL_ONE), alpha, false, true},
        {"disabled to enabled", Blend(false), alpha, true, true},
        {"enabled to disabled", alpha, Blend(false), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlendState* from = g->CreateBlendState(c.from);
        BlendState* to = g->CreateBlendState(c.to);
        // The order matters: this sets the device's record, the poison then makes GL disagree with
        // it, and the next switch shows what is sent. Poison left by the previous case does no
        // harm. After "same state" the device already has alpha as current, so this call may send
        // nothing, but PoisonBlend rewrites all six values anyway.
        g->SetBlendState(from);
        PoisonBlend();
        g->SetBlendState(to);
        EXPECT_EQ(g->GetCurrentBlendState(), to);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.to.enabled);

        const sBlendGl b = ReadBlend();
        if (c.equations) {
            EXPECT_EQ(b.eqRgb, c.to.colorOp);
            EXPECT_EQ(b.eqAlpha, c.to.alphaOp);
        } else {
            EXPECT_EQ(b.eqRgb, kPoisonEqRgb);
            EXPECT_EQ(b.eqAlpha, kPoisonEqAlpha);
        }
        if (c.factors) {
            EXPECT_EQ(b.srcRgb, c.to.colorSrc);
            EXPECT_EQ(b.dstRgb, c.to.colorDst);
            EXPECT_EQ(b.srcAlpha, c.to.alphaSrc);
            EXPECT_EQ(b.dstAlpha, c.to.alphaDst);
        } else {
            EXPECT_EQ(b.srcRgb, kPoisonSrcRgb);
            EXPECT_EQ(b.dstRgb, kPoisonDstRgb);
            EXPECT_EQ(b.srcAlpha, kPoisonSrcAlpha);
            EXPECT_EQ(b.dstAlpha, kPoisonDstAlpha);
        }
    }
    // GL keeps an error flag until it is read, so one check here covers the whole loop.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(StateDevice, DeviceCachesHandOutOneObjectPerValue)
{
    EXPECT_EQ(g->CreateBlendState(Blend(true)), g->CreateBlendState(Blend(true)));
    // The second argument is the colour equation, which a disabled state discards, so two
    // different values still name one object.
    EXPECT_EQ(g->CreateBlendState(Blend(false, GL_ONE)), g->CreateBlendState(Blend(false, GL_ZERO)));
    // A helper's state is the one a descriptor of the same value names.
    g->EnableScissor(true);
    RasterizerStateDesc r;  // scissor on, back faces culled
    // Equal pointers show that EnableScissor takes its state from the same cache instead of making
    // a private one.
    EXPECT_EQ(g->CreateRasterizerState(r), g->GetCurrentRasterizerState());
    // New sampler descriptors take the device's default filter.
    g->SetDefaultFilter(SAMPLE_FILTER_LINEAR);
    // The descriptor is built without a device argument and takes the default filter at
    // construction, so SetDefaultFilter has to come before it.
    EXPECT_EQ(SamplerStateDesc().filter, SAMPLE_FILTER_LINEAR);
    g->SetDefaultFilter(SAMPLE_FILTER_NEAREST);
    EXPECT_EQ(SamplerStateDesc().filter, SAMPLE_FILTER_NEAREST);
}

// A loader thread builds materials (sampler states) while the game thread
// draws: both fill the caches at once and still share one object per value.
TEST_P(StateDevice, CachesFilledFromTwoThreadsHandOutOneObjectPerValue)
{
    constexpr int kValues = 200;
    // Both threads ask for the same 200 values in the same order. The loop index makes each value
    // distinct: i = 9 gives addressU 9, addressV 2 and alphaDst 9. The numbers serve only as keys
    // and need not be valid GL values, because these states are never applied.
    auto fill = [this](std::vector<SamplerState*>& samplers, std::vector<BlendState*>& blends) {
        for (int i = 0; i < kValues; ++i) {
            SamplerStateDesc d;
            d.addressU = i;
            d.addressV = i % 7;
            samplers.push_back(g->CreateSamplerState(d));
            blends.push_back(g->CreateBlendState(Blend(true, kFuncAdd, kSrcAlpha, kOneMinusSrcAlpha, kFuncAdd, kOne, i)));
        }
    };
    // Each thread fills its own pair of vectors, so the caches are the only containers they share.
    std::vector<SamplerState*> loaderSamplers, gameSamplers;
    std::vector<BlendState*> loaderBlends, gameBlends;
    std::thread loader([&] { fill(loaderSamplers, loaderBlends); });
    fill(gameSamplers, gameBlends);
    // Joining comes before the comparison, as reading the loader's vectors while it still appends
    // to them would be a data race.
    loader.join();
    // Compares pointers index by index. If both threads missed the same value at once and each
    // added an object, the entries at that index would differ.
    EXPECT_EQ(loaderSamplers, gameSamplers);
    EXPECT_EQ(loaderBlends, gameBlends);
}

TEST_P(StateDevice, DepthAndRasterHelpers)
{
    // Depth: the helpers keep the other flag; an unchanged state sends nothing.
    g->EnableZBuffer(true);
    g->EnableZWrite(false);
    EXPECT_TRUE(g->IsZEnabled());
    EXPECT_FALSE(g->IsZWriteEnabled());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Starts as GL_TRUE, the opposite of the expected result, so a query that writes nothing fails
    // the test.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);

    glDisable(GL_DEPTH_TEST);  // behind the device's back
    g->SetDepthStencilState(g->GetCurrentDepthStencilState());
    g->EnableZBuffer(true);  // same value: the same object
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "an unchanged depth state was sent again";
    // Off and on again are two real changes to a different state object, so GL is told each time.
    // That brings back the depth test that was switched off behind the device's back.
    g->EnableZBuffer(false);
    g->EnableZBuffer(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // Raster: culling off, then the scissor helper brings back-face culling.
    g->SetCullMode(CULL_NONE);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(g->GetCullMode(), CULL_NONE);
    // This helper does not carry over the current cull mode: CULL_NONE was in force and CULL_BACK
    // is afterwards. SetCullMode does keep the scissor flag, so code that needs both must call
    // EnableScissor first and SetCullMode second.
    g->EnableScissor(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_BACK);
    EXPECT_EQ(g->GetCullMode(), CULL_BACK);
    g->SetCullMode(CULL_FRONT);
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "SetCullMode keeps the scissor flag";
}

TEST_P(StateDevice, SamplerStateIsRecordedPerTexture)
{
    const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    cTexture tex(2, 2, COLOR_FORMAT_RGBA8, pixels, sizeof(pixels));
    ASSERT_NE(tex.GetTextureId(), 0u);
    // The last argument is the filter: 0 is nearest and 1 is linear, as the GL values read below
    // confirm.
    SamplerState* clampNearest = g->CreateSamplerState(SamplerStateDesc(TADDRESS_CLAMP, TADDRESS_CLAMP, 0));
    SamplerState* repeatLinear = g->CreateSamplerState(SamplerStateDesc(TADDRESS_WRAP, TADDRESS_WRAP, 1));

    // Reads the texture bound to the active unit, so the answer concerns tex only after SetTexture
    // has selected a unit holding it.
    auto param = [](GLenum p) {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
        return v;
    };

    g->SetTexture(0, &tex);
    // The texture has to be set first, because wrap modes and filters are stored in the bound GL
    // texture and the record is kept on that texture.
    g->SetSamplerState(0, clampNearest);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(tex.GetLastSamplerState(), clampNearest);

    // The same texture on another unit already carries the state: no GL call.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    g->SetTexture(1, &tex);
    g->SetSamplerState(1, clampNearest);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT) << "the texture's recorded state was sent again";

    // The wrap mode is GL_REPEAT already from the direct call above, so the two filters are what
    // prove that the new state was sent.
    g->SetSamplerState(1, repeatLinear);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(g->GetCurrentSamplerState(1), repeatLinear);

    // The device holds plain pointers to tex, which is destroyed when this test returns.
    g->SetTexture(0, nullptr);
    g->SetTexture(1, nullptr);
}

TEST_P(StateDevice, TextureStagesReachTheFixedPipelineOnly)
{
    // Colour and alpha both multiply the texture by the constant colour.
    const TextureStageState modulateConst(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant);
    g->m_constColor = sColor(0.25f, 0.5f, 0.75f, 1.0f);

    if (!m_dev.IsGles1()) {
        // Nothing of it exists under OpenGL ES 2; no GL error either.
        g->SetTextureStageState(0, modulateConst);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return;
    }

    // Texture environment settings belong to the active unit, so the unit under test must be
    // selected before this is called.
    auto env = [](GLenum p) {
        GLint v = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, p, &v);
        return v;
    };

    struct Case {
        const char* name;
        bool lighting;
        unsigned unit;
        GLint src1;  // expected second argument (colour and alpha)
    };
    // With lighting on, unit 0 must multiply by the primary colour, since that is where the fixed
    // pipeline delivers the lit result; the constant would ignore the lights. Unit 1 keeps the
    // constant even when lit.
    const Case cases[] = {
        {"unlit unit 0", false, 0, kConstant},
        {"lit unit 0", true, 0, kPrimaryColor},
        {"lit unit 1", true, 1, kConstant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases pass the same descriptor to the same unit and differ only in this
        // flag. The device must therefore not skip the second call just because the descriptor it
        // was given is unchanged.
        g->EnableLight(c.lighting);
        g->SetTexture(static_cast<int>(c.unit), nullptr);  // selects the unit
        g->SetTextureStageState(c.unit, modulateConst);
        EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), GL_COMBINE);
        EXPECT_EQ(env(GL_COMBINE_RGB), kModulate);
        EXPECT_EQ(env(GL_COMBINE_ALPHA), kModulate);
        EXPECT_EQ(env(GL_SRC0_RGB), kTexture);
        EXPECT_EQ(env(GL_SRC0_ALPHA), kTexture);
        EXPECT_EQ(env(GL_SRC1_RGB), c.src1);
        EXPECT_EQ(env(GL_SRC1_ALPHA), c.src1);
        GLfloat color[4] = {};
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
        EXPECT_FLOAT_EQ(color[0], 0.25f);
        EXPECT_FLOAT_EQ(color[2], 0.75f);
        // The record holds what was sent, not what was asked for: on lit unit 0 the caller passes
        // kConstant and the record says kPrimaryColor.
        const TextureStageState& rec = g->GetTextureStageRecord(static_cast<int>(c.unit));
        EXPECT_EQ(rec.colorArg2, c.src1);
        EXPECT_EQ(rec.alphaArg2, c.src1);
    }
    g->EnableLight(false);

    // A stage switched off sends no invalid combine mode.
    g->SetTextureStageState(1, TextureStageState());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Materials (both APIs)

// A texture resource around a texture the test owns.
class cTestTextureResource : public cTextureResource {
public:
    // The resource loader is left empty because nothing is read through it.
    explicit cTestTextureResource(cTexture* t) : cTextureResource("test_texture", cResourceLoader()), m_tex(t) {}
    // Load and Unload report success without doing anything, so materials taking and dropping
    // references cannot delete the texture.
    bool Load() override { return true; }
    bool Unload() override { return true; }
    cTexture* texture() const override { return m_tex; }

private:
    // Not owned; the texture must outlive this resource.
    cTexture* m_tex;
};

class MaterialDevice : public StateDevice {
protected:
    void SetUp() override
    {
        StateDevice::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked
        // again here before textures are created.
        if (HasFatalFailure())
            return;
        static const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
        m_tex.reset(new cTexture(2, 2, COLOR_FORMAT_RGBA8, pixels, sizeof(pixels)));
        m_other.reset(new cTexture(2, 2, COLOR_FORMAT_RGBA8, pixels, sizeof(pixels)));
        m_res.reset(new cTestTextureResource(m_tex.get()));
    }
    void TearDown() override
    {
        for (int unit = 0; unit < kTextureUnitCount; ++unit)
            g->SetTexture(unit, nullptr);
        StateDevice::TearDown();
        // The resource goes before m_tex because it holds a plain pointer to it. By now the units
        // have been emptied, so the device no longer refers to either texture.
        m_res.reset();
        m_tex.reset();
        m_other.reset();
    }

    // m_tex belongs to the material under test; m_other stands for a texture left bound by earlier
    // drawing.
    std::unique_ptr<cTexture> m_tex, m_other;
    std::unique_ptr<cTestTextureResource> m_res;
};

TEST_P(MaterialDevice, BlendModesPickCachedStates)
{
    struct Case {
        int mode;
        bool enabled;
        int32_t colorDst;
    };
    // Modes 1 and 3 expect equal values and therefore the same object, while mode 2 adds to the
    // destination through kOne. The 0 in the first row is not compared, as mode 0 turns blending
    // off.
    const Case cases[] = {{0, false, 0}, {1, true, kOneMinusSrcAlpha}, {2, true, kOne}, {3, true, kOneMinusSrcAlpha}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GraphicsMaterial m;
        m.SetBlendState(static_cast<enBlendModes>(c.mode));
        ASSERT_NE(m.m_blendState, nullptr);
        EXPECT_EQ(m.m_blendState->enabled, c.enabled);
        if (c.enabled) {
            // The alpha half stays at Blend's defaults, so the mode may change only the colour
            // destination.
            EXPECT_EQ(m.m_blendState, g->CreateBlendState(Blend(true, kFuncAdd, kSrcAlpha, c.colorDst)));
        } else {
            EXPECT_EQ(m.m_blendState, g->CreateBlendState(Blend(false)));
        }
    }
    // The plain material blends with source alpha; its alpha adds one.
    GraphicsMaterial plain;
    EXPECT_EQ(plain.m_blendState, g->CreateBlendState(Blend(true)));
}

TEST_P(MaterialDevice, OpaqueFlagFollowsTheConstantColour)
{
    GraphicsMaterial m(m_res.get());
    m.m_flags = GraphicsMaterial::FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE;
    BlendState* own = m.m_blendState;
    struct Case {
        float alpha;
        bool blending;
    };
    // Going 0.5, 1.0, 0.5 checks both directions. At 1.0 Begin must apply an opaque state without
    // storing it in the material, or the third round would stay opaque.
    for (const Case& c : {Case{0.5f, true}, Case{1.0f, false}, Case{0.5f, true}}) {
        SCOPED_TRACE(c.alpha);
        // Set before Begin, which reads the constant alpha to decide whether to blend.
        g->m_constColor.a = c.alpha;
        m.Begin();
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending);
        m.End();
        EXPECT_EQ(m.m_blendState, own) << "the material keeps its own blend state";
    }
    g->m_constColor.a = 1.0f;
}

TEST_P(MaterialDevice, BeginBindsSamplersAndClearsTheOtherUnits)
{
    // Dirties units 1 to 3 so that the null checks after Begin prove they were cleared.
    for (int unit = 1; unit < 4; ++unit)
        g->SetTexture(unit, m_other.get());

    GraphicsMaterial m(m_res.get());
    // Filter and addressing are set by separate calls and must end up in one sampler state: the
    // address call below must keep the filter chosen here.
    m.EnableFilter(SAMPLE_FILTER_NEAREST);
    m.m_samplers[0].SetSamplerState(TADDRESS_CLAMP, TADDRESS_CLAMP);
    m.SetOffset(0.25f, 0.5f);
    m.Begin();

    EXPECT_EQ(g->GetTexture(0), m_tex.get());
    for (int unit = 1; unit < kTextureUnitCount; ++unit)
        EXPECT_EQ(g->GetTexture(unit), nullptr) << "unit " << unit;
    const cMatrix4x4& tm = g->GetTextureMatrix(0);
    // In GL's column-major layout, elements 12 and 13 are the x and y translation.
    EXPECT_FLOAT_EQ(tm[12], 0.25f);
    EXPECT_FLOAT_EQ(tm[13], 0.5f);

    SamplerState* st = m.m_samplers[0].m_samplerState;
    EXPECT_EQ(st, g->CreateSamplerState(SamplerStateDesc(TADDRESS_CLAMP, TADDRESS_CLAMP, SAMPLE_FILTER_NEAREST)));
    EXPECT_EQ(m_tex->GetLastSamplerState(), st);
    // Begin also touched the higher units, so unit 0 is selected again; the GL queries below read
    // whichever unit is active.
    g->SetTexture(0, m_tex.get());
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, GL_CLAMP_TO_EDGE);

    if (m_dev.IsGles1()) {
        const TextureStageState& rec = g->GetTextureStageRecord(0);
        // Lighting is off here, so the constant stays the second argument and is not replaced by
        // the primary colour.
        EXPECT_EQ(rec, TextureStageState(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant));
        GLint src1 = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC1_RGB, &src1);
        EXPECT_EQ(src1, kConstant);
    }
    m.End();
}

TEST_P(MaterialDevice, ShaderResourceDrivesTheEffect)
{
    if (m_dev.IsGles1())
        GTEST_SKIP() << "shader resources exist under OpenGL ES 2 only";
    // One text carries both stages: the vertex shader first, then the fragment shader after the
    // marker line.
    const std::string text =
        "attribute vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n"
        "//Fragment Shader\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    cMemoryStream* source = new cMemoryStream();
    source->write(text.data(), static_cast<unsigned long>(text.size()));
    cShaderResource shader("test_shader", cResourceLoader(source, ""));

    {
        // The inner block ends the material's life before the last check, which drops its
        // reference to the shader.
        GraphicsMaterial m(m_res.get());
        m.m_shader = &shader;  // the first reference loads it
        ASSERT_NE(shader.GetEffect(), nullptr);
        ASSERT_TRUE(shader.GetEffect()->IsValid());
        m.Begin();
        // The current effect and program are kept in static members, so they can be checked
        // without going through the device.
        EXPECT_EQ(GlesGraphicsObject::m_effect, shader.GetEffect());
        EXPECT_EQ(static_cast<unsigned>(GlesGraphicsObject::m_programId), shader.GetEffect()->GetProgram());
        EXPECT_EQ(g->GetTexture(0), m_tex.get());
        m.End();
    }
    EXPECT_EQ(shader.GetEffect(), nullptr) << "the last release unloads the effect";
}

// Deriving from StateDevice brings its fixture but not its tests, so each suite needs its own
// instantiation to run for each API.
INSTANTIATE_TEST_SUITE_P(Api, MaterialDevice, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

INSTANTIATE_TEST_SUITE_P(Api, StateDevice, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

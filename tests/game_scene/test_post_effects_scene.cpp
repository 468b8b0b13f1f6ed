// Post effects in the scene: the "effect" chain text, a blur chain over what
// was drawn before the effect's entry (and not after it), the effect's alpha
// mixing the processed and the untouched picture, an empty chain capturing
// nothing, the motion blur's velocity samples and its smear.  The types exist
// only with shaders (OpenGL ES 2); under OpenGL ES 1.1 the factory does not
// make them.
#include <gtest/gtest.h>

#include <cmath>

#include "game_post_effect.h"
#include "game_render_target.h"
#include "graphics.h"
#include "shader_alg.h"
#include "support_render.h"
#include "support_scene.h"
#include "texture.h"

namespace {

// Post effects draw with shaders only: this suite runs under OpenGL ES 2.
class PostEffectSceneTest : public SceneRenderTest { };

class PostEffectTypesTest : public SceneRenderTest { };

TEST_P(PostEffectTypesTest, TheSceneMakesThemOnlyWhenTheDeviceRunsShaders)
{
    EXPECT_EQ(m_scene->GetObjectFactory().IsRegistered("posteffect"), Gles2());
    EXPECT_EQ(m_scene->GetObjectFactory().IsRegistered("motionblur"), Gles2());
}

TEST(PostEffectTypes, AreNotMadeWithoutShaders)
{
    cSceneObjectCreator factory;
    RegisterSceneObjectTypes(factory, false);
    EXPECT_FALSE(factory.IsRegistered("posteffect"));
    EXPECT_FALSE(factory.IsRegistered("motionblur"));
    EXPECT_TRUE(factory.IsRegistered("render_target"));
    EXPECT_TRUE(factory.IsRegistered("camera_screen"));
}

TEST_P(PostEffectSceneTest, TheEffectTextNamesTheChain)
{
    cGameObject* form = Load("<scene><posteffect name=\"fx\"/></scene>");
    cGamePostEffect* fx = static_cast<cGamePostEffect*>(form->children()[0]);
    cPostEffectRender& chain = fx->GetRenderComponent();
    // 'd' down-sampling, 'h' / 'v' blur, 'm' the generic pass.
    const struct {
        const char* text;
        const char* kinds;
    } cases[] = {
        {"pe_downfilter4, pe_hblur , pe_vblur", "dhv"},
        {"pe_hblur,no_such_pass,pe_vblur", "hv"},
        {"pe_hblur,,pe_vblur", "h"},
        {"pe_hblur,", "h"},
        {"\tpe_motionblur\n", "m"},
        {"", ""},
        {"no_such_pass", ""},
    };
    for (const auto& c : cases) {
        fx->properties().SetVariable("effect", c.text);
        std::string kinds;
        for (std::size_t i = 0; i < chain.GetPassCount(); ++i) {
            cShaderAlg* pass = chain.GetPass(i);
            if (dynamic_cast<cDownSample4ShaderAlg*>(pass))
                kinds += 'd';
            else if (auto* blur = dynamic_cast<cGaussBlurShaderAlg*>(pass))
                kinds += blur->m_horizontal ? 'h' : 'v';
            else if (dynamic_cast<cPosteffectAlg*>(pass))
                kinds += 'm';
            ASSERT_NE(chain.GetOutput(i), nullptr);
        }
        EXPECT_EQ(kinds, c.kinds) << '"' << c.text << '"';
    }
    fx->properties().SetVariable("effect", "pe_hblur, pe_motionblur");
    EXPECT_EQ(chain.GetOutput(0)->GetUsedWidth(), kSize / 4) << "blurs work on a quarter";
    EXPECT_EQ(chain.GetOutput(1)->GetUsedWidth(), kSize);
}

// A white quad under the effect (drawn before it) and a blue one over it
// (drawn after it); the effect blurs with the alpha given.
std::string BlurScene(const char* alpha)
{
    return std::string("<scene>"
                       "<test_model name=\"under\" model=\"quads.white\" local=\"1 0 0 0 1 0 0 0 1 -16 0 0\"/>"
                       "<posteffect name=\"fx\" sort=\"1\" effect=\"pe_hblur, pe_vblur\" color=\"") +
           alpha +
           " 1 1 1\"/>"
           "<test_model name=\"over\" model=\"quads.blue\" sort=\"2\" local=\"1 0 0 0 1 0 0 0 1 16 0 0\"/>"
           "<test_probe name=\"probe\" sort=\"2\"/>"
           "</scene>";
}

TEST_P(PostEffectSceneTest, ABlurChainProcessesWhatWasDrawnBeforeItByItsAlpha)
{
    sViewImage sharp, blurred, half;
    cGameObject* form = Load(BlurScene("0"));
    DrawFrame(sharp);
    Unload(form);
    form = Load(BlurScene("1"));
    DrawFrame(blurred, "post_effect_blur.png");
    ASSERT_FALSE(m_journal.empty());
    EXPECT_EQ(m_journal.back().stack, 0u) << "entries after the effect's draw onto the screen";
    EXPECT_EQ(m_journal.back().target, nullptr);
    Unload(form);
    form = Load(BlurScene("0.5"));
    DrawFrame(half, "post_effect_blur_half.png");

    // Just above the white quad's top edge (y = 16): dark without the
    // effect, lit by the vertical blur with it.
    const sRGBA outside = WorldPixel(sharp, -16, 19), soft = WorldPixel(blurred, -16, 19);
    EXPECT_EQ(outside.r, 0) << ColorText(outside);
    EXPECT_GT(soft.r, 20) << "white spills over the edge: " << ColorText(soft);
    EXPECT_LT(soft.r, 200) << ColorText(soft);
    const sRGBA mixed = WorldPixel(half, -16, 19);
    EXPECT_NEAR(mixed.r, (outside.r + soft.r) / 2, 4) << ColorText(mixed);
    // The blue quad drawn after the effect keeps its hard edge.
    for (const sViewImage* f : {&sharp, &blurred, &half}) {
        EXPECT_TRUE(ColorNear(WorldPixel(*f, 16, -14), sRGBA{0, 0, 255, 255})) << ColorText(WorldPixel(*f, 16, -14));
        EXPECT_EQ(WorldPixel(*f, 16, -18).b, 0) << ColorText(WorldPixel(*f, 16, -18));
    }
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
}

TEST_P(PostEffectSceneTest, AnEmptyChainCapturesNothing)
{
    Load("<scene><posteffect name=\"fx\" sort=\"1\" effect=\"no_such_pass\"/>"
         "<test_model model=\"quads.blue\" sort=\"2\"/><test_probe name=\"probe\" sort=\"2\"/></scene>");
    sViewImage frame;
    DrawFrame(frame);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].stack, 0u);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0, 0), sRGBA{0, 0, 255, 255})) << "on the screen: "
                                                                        << ColorText(WorldPixel(frame, 0, 0));
}

TEST_P(PostEffectSceneTest, ACapturedPictureStartsEmpty)
{
    // A render target fills a pooled target with red and gives it back; the
    // effect's capture takes that target next.
    cGameObject* red = Load("<scene><render_target force=\"true\" fill_color=\"0xffff0000\"/></scene>");
    sViewImage frame;
    DrawFrame(frame);
    ASSERT_FALSE(m_g->GetRenderTargetPool().empty());
    Unload(red);
    Load(BlurScene("1"));
    DrawFrame(frame);
    EXPECT_TRUE(ColorNear(PixelAt(frame, 2, 2), sRGBA{0, 0, 0, 0}, 2)) << "no old picture: " << PixelText(frame, 2, 2);
}

// Moves a motion-blur object to x and runs one update of dt.
void Step(cGameScene* scene, cGameObject* object, float x, float dt)
{
    object->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, 0.f, 0.f)));
    scene->ForceUpdateGeometry(object);
    scene->Update(dt);
}

TEST_P(PostEffectSceneTest, TheMotionBlurSamplesItsVelocityEveryThreeHundredthsOfASecond)
{
    cGameObject* form = Load("<scene><motionblur name=\"blur\"/></scene>");
    cGameMotionBlur* blur = static_cast<cGameMotionBlur*>(form->children()[0]);
    TestMotion* motion = new TestMotion({{"slide", 100.f}});
    blur->motion().SetController(motion);

    // Frames of 0.02 s: a sample every second frame, each covering 0.04 s.
    const struct {
        float x;
        bool playing;
        float velocityX;  // after the frame
        bool enabled;     // after the frame
    } frames[] = {
        {0.f, false, 0.f, false},   // sample: not tracking yet
        {0.f, true, 0.f, false},    // no sample
        {0.f, true, 0.f, false},    // sample: the motion plays, tracking from now on
        {2.f, true, 0.f, false},    // no sample
        {4.f, true, -100.f, false}, // 4 units in 0.04 s, against the motion
        {4.f, true, -100.f, true},  // no sample; enabled by the velocity
        {4.f, true, 0.f, true},     // sample without movement
        {4.f, true, 0.f, false},    // disabled again
    };
    int n = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(n++);
        if (f.playing && !motion->playing)
            motion->Play("slide");
        Step(m_scene, blur, f.x, 0.02f);
        EXPECT_NEAR(blur->GetVelocity().x, f.velocityX, 0.01f);
        EXPECT_EQ(blur->GetRenderComponent().IsEnabled(), f.enabled);
    }
    EXPECT_TRUE(blur->IsTracking());
    EXPECT_NEAR(blur->GetSmoothedVelocity().x, -25.f, 0.01f) << "halved at every sample";
}

TEST_P(PostEffectSceneTest, TheMotionBlurSmearsWhatIsDrawnBeforeItAlongTheTrail)
{
    // The blur sits inside a forced, half-faded render target: it gives back
    // only the target it took itself, so what is drawn after it still goes
    // into the render target's picture, which is faded once.
    cGameObject* form = Load("<scene><render_target name=\"rt\" force=\"true\" color=\"0.5 1 1 1\">"
                             "<motionblur name=\"blur\" sort=\"1\"/>"
                             "<test_model name=\"mover\" model=\"quads.red\"/>"
                             "<test_probe name=\"after\" sort=\"2\"/>"
                             "</render_target></scene>");
    cGameObject* rt = form->children()[0];
    cGameMotionBlur* blur = static_cast<cGameMotionBlur*>(rt->children().FindChild("blur"));
    cGameObject* mover = rt->children().FindChild("mover");
    TestMotion* motion = new TestMotion({{"slide", 100.f}});
    blur->motion().SetController(motion);
    motion->Play("slide");
    // Blur and mover go right, 8 units a frame from the fifth frame on.
    for (int frame = 0; frame < 8; ++frame) {
        const float x = frame < 4 ? -24.f : -24.f + 8.f * float(frame - 3);
        mover->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, 0.f, 0.f)));
        Step(m_scene, blur, x, 0.02f);
    }
    ASSERT_TRUE(blur->GetRenderComponent().IsEnabled());
    const cVector2d trail = blur->GetTrail(m_scene->GetCamera()->GetCamera());
    // Smoothed -250 units a second for 0.03 s: 7.5 units of 64, to the left.
    EXPECT_NEAR(trail.x, -7.5f / 64.f, 1e-3f);
    EXPECT_NEAR(trail.y, 0.f, 1e-5f);

    sViewImage frame;
    DrawFrame(frame, "post_effect_motion_blur.png");
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].stack, 1u) << "the render target's own target is still there";
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
    // The mover spans x -8..24 now.
    const sRGBA middle = WorldPixel(frame, 8.f, 0.f);
    const sRGBA behind = WorldPixel(frame, -11.f, 0.f);
    const sRGBA ahead = WorldPixel(frame, 26.f, 0.f);
    EXPECT_TRUE(ColorNear(middle, sRGBA{128, 0, 0, 128}, 3)) << "red, faded once: " << ColorText(middle);
    EXPECT_GT(behind.r, 40) << "red smeared behind: " << ColorText(behind);
    EXPECT_LT(behind.r, 110) << ColorText(behind);
    EXPECT_TRUE(ColorNear(ahead, sRGBA{0, 0, 0, 0}, 2)) << "nothing ahead: " << ColorText(ahead);
}

INSTANTIATE_TEST_SUITE_P(Api, PostEffectTypesTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);
INSTANTIATE_TEST_SUITE_P(Api, PostEffectSceneTest, ::testing::Values(GlApi::Gles2),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

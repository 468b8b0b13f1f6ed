// Render targets: an inactive "render_target" is a plain group; forced or
// while its model animates, its subtree goes through a pooled target shown
// on a quad (or the model) with premultiplied blending and tinted once; the
// component's viewport is limited to its texture and the texture's used size
// is put back.
#include <gtest/gtest.h>

#include "game_render_target.h"
#include "graphics.h"
#include "graphics_material.h"
#include "support_render.h"
#include "texture.h"

namespace {

// Fixture run once for each GL API that AllGlApis() returns. The tests load a scene from text,
// draw a frame into an image, then read pixels back and look at m_journal, where the drawn
// test_probe leaves the render target and stack depth it met.
class RenderTargetTest : public SceneRenderTest {
protected:
    // The cast is unchecked, so the first child of the loaded form must be the render_target
    // element; a scene with another object before it would break this.
    cGameRenderTarget* Target(cGameObject* form) { return static_cast<cGameRenderTarget*>(form->children()[0]); }
};

TEST_P(RenderTargetTest, InactiveItDrawsItsChildrenAsAPlainGroupWould)
{
    // One string serves both scenes, so any difference between the two pictures comes from the
    // parent element alone.
    const std::string children = "<test_model model=\"quads.red\"/><test_model model=\"quads.half\" "
                                 "local=\"1 0 0 0 1 0 0 0 1 8 8 -1\"/><test_probe name=\"probe\"/>";
    cGameObject* group = Load("<scene><object name=\"group\">" + children + "</object></scene>");
    sViewImage plain, through;
    DrawFrame(plain);
    // The plain group has to go before the second load, or both would be drawn into the second
    // frame. Clearing the journal makes the size of 1 below count the second frame only.
    Unload(group);
    m_journal.clear();
    Load("<scene><render_target name=\"rt\">" + children + "</render_target></scene>");
    DrawFrame(through);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].target, nullptr) << "drawn straight onto the screen";
    // Every third pixel in both directions is compared, with a tolerance of one step per channel.
    for (int y = 0; y < kSize; y += 3)
        for (int x = 0; x < kSize; x += 3)
            ASSERT_TRUE(ColorNear(PixelAt(plain, x, y), PixelAt(through, x, y), 1))
                << x << ", " << y << ": " << PixelText(plain, x, y) << " " << PixelText(through, x, y);
}

TEST_P(RenderTargetTest, ForcedItShowsItsChildrenOnTheFillColour)
{
    Load("<scene><render_target name=\"rt\" force=\"true\" fill_color=\"0xff000000\">"
         "<test_model model=\"quads.green\"/><test_probe name=\"probe\"/></render_target></scene>");
    sViewImage frame;
    DrawFrame(frame, "render_target_forced_" + GlApiName(GetParam()) + ".png");
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_NE(m_journal[0].target, nullptr);
    // While the children draw, the pooled target is the single entry on the stack; the last check
    // of the test wants it popped again by the end of the frame.
    EXPECT_EQ(m_journal[0].stack, 1u);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0, 0), sRGBA{0, 255, 0, 255})) << ColorText(WorldPixel(frame, 0, 0));
    // Pixel 1, 1 lies in the corner, away from the green quad, so it shows the fill colour.
    EXPECT_TRUE(ColorNear(PixelAt(frame, 1, 1), sRGBA{0, 0, 0, 255})) << "opaque black: " << PixelText(frame, 1, 1);
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
}

TEST_P(RenderTargetTest, FadingFadesTheFinishedPictureOnceInEveryFrame)
{
    // Green over red inside a half-transparent target: the red must not
    // show through the green, in the first frame and in the ones after.
    cGameObject* form = Load("<scene><render_target name=\"rt\" force=\"true\" color=\"0.5 1 1 1\">"
                             "<test_model model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 -8 0 10\"/>"
                             "<test_model model=\"quads.green\" local=\"1 0 0 0 1 0 0 0 1 8 0 0\"/>"
                             "</render_target></scene>");
    // Several frames are drawn because a tint applied again each time would only show later: 0.5
    // would become 0.25 and the green would drop from 128 to about 64.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        sViewImage image;
        DrawFrame(image, frame == 0 ? "render_target_faded_" + GlApiName(GetParam()) + ".png" : std::string());
        // Full green at half strength gives 255 * 0.5, about 128, in green and in alpha. Were each
        // child faded by itself, red would add about 255 * 0.5 * 0.5 = 64 here.
        const sRGBA overlap = WorldPixel(image, 0, 0);
        EXPECT_TRUE(ColorNear(overlap, sRGBA{0, 128, 0, 128}, 3)) << "green at half: " << ColorText(overlap);
        const sRGBA redOnly = WorldPixel(image, -20, 0);
        EXPECT_TRUE(ColorNear(redOnly, sRGBA{128, 0, 0, 128}, 3)) << "red at half: " << ColorText(redOnly);
        m_scene->Update(0.02f);
    }
    // The colour text is alpha first, so "0.5 1 1 1" means alpha 0.5, and it must still be 0.5
    // after three frames.
    EXPECT_FLOAT_EQ(Target(form)->GetRenderComponent().GetColor().a, 0.5f);
}

TEST_P(RenderTargetTest, PremultipliedBlendingShowsTranslucentChildrenAsDrawnDirectly)
{
    // Half-transparent white over a blue quad drawn before the target.
    const std::string under = "<test_model model=\"quads.blue\" sort=\"-1\"/>";
    const std::string child = "<test_model model=\"quads.half\" local=\"1 0 0 0 1 0 0 0 1 8 0 0\"/>";
    cGameObject* direct = Load("<scene>" + under + "<object>" + child + "</object></scene>");
    sViewImage a, b;
    DrawFrame(a);
    // Removing the first form keeps its quads out of the second picture.
    Unload(direct);
    Load("<scene>" + under + "<render_target force=\"true\">" + child + "</render_target></scene>");
    DrawFrame(b);
    // World x 0 and 20 are two samples along the row; the child is shifted 8 to the right.
    for (const float x : {0.f, 20.f}) {
        const sRGBA pa = WorldPixel(a, x, 0), pb = WorldPixel(b, x, 0);
        // Alpha is set to 0 on both sides, so only the colours that reach the screen are compared.
        EXPECT_TRUE(ColorNear(sRGBA{pa.r, pa.g, pa.b, 0}, sRGBA{pb.r, pb.g, pb.b, 0}, 3))
            << x << ": " << ColorText(pa) << " directly, " << ColorText(pb) << " through the target";
    }
}

TEST_P(RenderTargetTest, ItRedrawsThroughTheTargetOnlyWhileItsModelAnimates)
{
    // The picture is shown on the model, a 32 x 32 sheet: the whole screen
    // squeezed into it.
    cGameObject* form = Load("<scene><render_target name=\"rt\" model=\"quads.sheet\" filter=\"true\">"
                             "<test_model model=\"quads.green\"/><test_probe name=\"probe\"/>"
                             "</render_target></scene>");
    cGameRenderTarget* rt = Target(form);
    cRenderTargetRender& render = rt->GetRenderComponent();
    ASSERT_TRUE(render.HasModel());
    // This is the effect of filter="true": the sampler of the model's first material is switched
    // to linear.
    EXPECT_EQ(render.model()->materials().front().material()->m_samplers[0].m_samplerState->filter,
              SAMPLE_FILTER_LINEAR);
    EXPECT_FLOAT_EQ(rt->geometry().GetLocalBBox().max.x, 16.f) << "the model's box";
    // The scene text gives no sort, so this value does not come from an attribute.
    EXPECT_EQ(rt->GetSort(), 5);

    // Draws one frame and tells whether the probe saw a render target. EXPECT_EQ does not stop the
    // lambda, so the empty check is what keeps m_journal[0] from reading past an empty journal.
    auto drawnInto = [&](sViewImage& frame) {
        m_journal.clear();
        DrawFrame(frame);
        EXPECT_EQ(m_journal.size(), 1u);
        return !m_journal.empty() && m_journal[0].target != nullptr;
    };
    sViewImage frame;
    EXPECT_FALSE(drawnInto(frame)) << "idle";
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 12, 0), sRGBA{0, 255, 0, 255}));

    rt->animation().Play("flip");
    // A step of zero time lets the object notice the started animation without moving it on.
    m_scene->Update(0.f);
    EXPECT_TRUE(rt->IsActive());
    EXPECT_TRUE(drawnInto(frame)) << "while the sheet flips";
    DrawFrame(frame, "render_target_on_model_" + GlApiName(GetParam()) + ".png");
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0, 0), sRGBA{0, 255, 0, 255})) << ColorText(WorldPixel(frame, 0, 0));
    // The same point was green when idle. Through the target the whole screen shrinks into the
    // sheet, and the green quad no longer reaches x 12.
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 12, 0), sRGBA{0, 0, 0, 0})) << "the green quad, squeezed: "
                                                                         << ColorText(WorldPixel(frame, 12, 0));
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 24, 0), sRGBA{0, 0, 0, 0})) << "outside the sheet";

    // One second is enough for "flip" to end, after which the object draws directly again.
    m_scene->Update(1.f);
    EXPECT_FALSE(rt->IsActive());
    EXPECT_FALSE(drawnInto(frame)) << "once the animation is over";
    rt->properties().SetVariable("force", "true");
    EXPECT_TRUE(drawnInto(frame)) << "forced";
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
}

TEST_P(RenderTargetTest, TheComponentsViewportIsLimitedToItsTextureAndTheUsedSizeComesBack)
{
    // The texture is 64 x 64 but only 48 x 40 of it is in use, so allocated and used size can be
    // told apart.
    cTexture target(64, 64, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET);
    target.set_size(48, 40);
    cRenderTargetRender render;
    // The viewport is larger than the used area in both directions: 100 x 50 has to shrink to 48 x
    // 40, not to 64 x 50.
    render.SetViewport(sViewport(0, 0, 100, 50, 0.f, 1.f));
    m_g->BeginScene();
    // This is a copy, since RenderBegin changes the shared viewport; RenderEnd must bring back the
    // same values.
    const sViewport before = GlesGraphicsObject::m_viewport;
    render.RenderBegin(0xff0000ff, &target);
    EXPECT_EQ(m_g->GetRenderTarget(), &target);
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty()) << "a texture given is not pushed";
    EXPECT_EQ(GlesGraphicsObject::m_viewport.width, 48);
    EXPECT_EQ(GlesGraphicsObject::m_viewport.height, 40);
    EXPECT_EQ(render.GetViewport().width, 48) << "kept limited";
    render.RenderEnd(&target);
    EXPECT_EQ(m_g->GetRenderTarget(), nullptr);
    EXPECT_TRUE(GlesGraphicsObject::m_viewport == before);
    EXPECT_EQ(target.GetUsedWidth(), 48);
    EXPECT_EQ(target.GetUsedHeight(), 40);
    // An end without a begin pops nothing.
    render.RenderEnd();
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());
    m_g->EndScene();
}

INSTANTIATE_TEST_SUITE_P(Api, RenderTargetTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

// Decal objects: made by the factory and kept by the manager in order, a
// cleared render target and a camera over the object's box, the ten-second
// time cycle, no entry in the render list, and the decal texture laid over
// the model (through the decal shaders, lit or not) when the object draws.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_decaling.h"
#include "graphics.h"
#include "support_render_parts.h"
#include "texture.h"

namespace {

class DecalsTest : public RenderPartsTest {
protected:
    DecalsTest() { m_viewSize = 256; }
    void SetUp() override
    {
        RenderPartsTest::SetUp();
        if (HasFatalFailure())
            return;
        sGSceneSource source;
        source.models.push_back(model_test::QuadModel("plate", -100.f, -50.f, 100.f, 50.f, 0.f, {"tex_white"}));
        ASSERT_TRUE(m_res->AddScene("decal", source));
    }
    cGameDecalingObject* Decal(const std::string& name, const std::string& extra = std::string())
    {
        cGameObject* top = Load("<scene><decaling_object name=\"" + name + "\" model=\"decal.plate\" " + extra +
                                "/></scene>");
        return top != nullptr ? static_cast<cGameDecalingObject*>(top->children().FindChild(name)) : nullptr;
    }
    // Draws the object by itself (the render pass leaves it out).
    void DrawObject(cGameObject* object, sViewImage& frame, const std::string& png)
    {
        m_g->BeginScene();
        m_scene->Render();
        m_scene->GetCamera()->GetCamera().ApplyCamera();
        object->Render();
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        m_dev.SaveFrame(png);
        m_g->EndScene();
    }
    // Fills the decal texture with one colour (0xAARRGGBB).
    void Paint(cGameDecalingObject* decal, uint32_t colour)
    {
        m_g->BeginScene();
        m_g->PushRT(decal->GetDecalTexture());
        m_g->Clear(GL_COLOR_BUFFER_BIT, colour, 1.f, 0);
        m_g->PopRT();
        m_g->EndScene();
    }
};

TEST_P(DecalsTest, TheFactoryMakesThemAndTheManagerKeepsThemInOrder)
{
    cGameDecalingManager* manager = Singletone<cGameDecalingManager>::instance();
    const std::size_t before = manager->GetObjects().size();
    cGameDecalingObject* a = Decal("a");
    cGameDecalingObject* b = Decal("b");
    cGameDecalingObject* c = Decal("c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetType(), cGameDecalingObject::sm_typeKey);
    EXPECT_STREQ(a->GetType(), "decaling_object");
    ASSERT_EQ(manager->GetObjects().size(), before + 3);
    Unload(b->GetParent());
    const std::vector<cGameDecalingObject*> left(manager->GetObjects().end() - 2, manager->GetObjects().end());
    EXPECT_EQ(left, (std::vector<cGameDecalingObject*>{a, c}));
}

TEST_P(DecalsTest, TheTargetAndCameraCoverTheObjectsBox)
{
    cGameDecalingObject* decal = Decal("d", "local=\"1 0 0 0 1 0 0 0 1 30 20 0\"");
    ASSERT_NE(decal, nullptr);
    cTexture* target = decal->GetDecalTexture();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsRenderTarget());
    EXPECT_EQ(target->GetUsedWidth(), 200);
    EXPECT_EQ(target->GetUsedHeight(), 100);
    EXPECT_EQ(decal->GetDecalMatrix(), cMatrix4x4(cVector3d(30.f, 20.f, 0.f)));
    EXPECT_EQ(decal->render().GetFilter(), 1);
    // The box's corners, wherever the object stands, go to the corners of
    // the texture's clip space.
    const cMatrix4x4 toDecal = decal->WorldToDecal();
    const struct {
        cVector3d world;
        float x, y;
    } corners[] = {{{-70, -30, 0}, -1, -1}, {{130, 70, 0}, 1, 1}, {{30, 20, 0}, 0, 0}};
    for (const auto& c : corners) {
        const cVector4d clip = cVector4d(c.world.x, c.world.y, c.world.z, 1.f) * toDecal;
        EXPECT_NEAR(clip.x / clip.w, c.x, 1e-5f);
        EXPECT_NEAR(clip.y / clip.w, c.y, 1e-5f);
    }
    // The target starts cleared.
    sTextureLock texels;
    ASSERT_TRUE(target->lock(texels));
    const uint8_t* p = static_cast<const uint8_t*>(texels.pixels);
    int set = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200 * 4; ++x)
            set += p[y * texels.pitch + x] != 0 ? 1 : 0;
    std::free(texels.pixels);
    EXPECT_EQ(set, 0);
}

TEST_P(DecalsTest, TimeRunsATenSecondCycle)
{
    cGameDecalingObject* decal = Decal("d");
    ASSERT_NE(decal, nullptr);
    for (int i = 0; i < 99; ++i)
        decal->Update(0.1f);
    EXPECT_NEAR(decal->GetTime(), 0.99f, 1e-4f);
    decal->Update(0.2f);
    EXPECT_FLOAT_EQ(decal->GetTime(), 0.f);
}

TEST_P(DecalsTest, TheRenderPassLeavesThemOutAndTheirDrawShowsTheDecal)
{
    cGameDecalingObject* plain = Decal("plain");
    ASSERT_NE(plain, nullptr);
    sViewImage frame;
    DrawFrame(frame);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0.f, 0.f), {0, 0, 0, 0}, 2)) << ColorText(WorldPixel(frame, 0.f, 0.f));

    // Cleared, the decal adds nothing: the plate's own white.
    DrawObject(plain, frame, "decal_clear_" + GlApiName(GetParam()) + ".png");
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0.f, 0.f), {255, 255, 255, 255}, 3)) << ColorText(WorldPixel(frame, 0.f, 0.f));

    // Painted green, it covers the plate under the decal shaders, lit or
    // not; without shaders the plate stays white.
    Paint(plain, 0xFF00FF00u);
    cGameDecalingObject* lit = Decal("lit", "light_rec=\"true\"");
    ASSERT_NE(lit, nullptr);
    Paint(lit, 0xFF00FF00u);
    for (cGameDecalingObject* decal : {plain, lit}) {
        SCOPED_TRACE(decal->GetName());
        DrawObject(decal, frame, "decal_" + decal->GetName() + "_" + GlApiName(GetParam()) + ".png");
        const sRGBA expected = Gles2() ? sRGBA{0, 255, 0, 255} : sRGBA{255, 255, 255, 255};
        for (float x : {-90.f, 0.f, 90.f})
            EXPECT_TRUE(ColorNear(WorldPixel(frame, x, 40.f), expected, 3)) << x << " " << ColorText(WorldPixel(frame, x, 40.f));
    }
}

INSTANTIATE_TEST_SUITE_P(Api, DecalsTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

// The movie displays: the rectangle display fits a movie into its output
// box by aspect ratio (the letterbox and pillarbox table), draws the black
// background and the fitted movie with the depth test off and puts it back;
// the model display shows the movie on its model's first material.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "graphics.h"
#include "graphics_material.h"
#include "model_controller.h"
#include "movie_displays.h"
#include "shader_resource.h"
#include "support_models.h"
#include "support_movie_world.h"
#include "texture.h"

namespace {

std::string BoxText(const cBoundingBox& b)
{
    return "(" + std::to_string(b.min.x) + ", " + std::to_string(b.min.y) + ", " + std::to_string(b.min.z) + ") - (" +
           std::to_string(b.max.x) + ", " + std::to_string(b.max.y) + ", " + std::to_string(b.max.z) + ")";
}

bool SameBox(const cBoundingBox& a, const cBoundingBox& b)
{
    return BoxText(a) == BoxText(b);
}

class MovieDisplayTest : public ::testing::TestWithParam<GlApi> {
protected:
    // The view shows the world from (-1024, -768) to (1024, 768): the
    // default output rectangle fills its middle half.
    void SetUp() override
    {
        ASSERT_TRUE(world.Open(GetParam(), 128, 96, false));
        ASSERT_TRUE(world.Mount());
        camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
        camera.SetOrthoOffs(-1024, -768, 2048, 1536, 1.f, 2000.f);
    }
    void TearDown() override
    {
        display.reset();
        world.Close();
    }

    cGraphics* Device() { return world.Device().Device(); }

    // One frame: cleared to blue, the display drawn with the depth test as
    // given, read back; answers whether the depth test was as given after.
    bool Draw(sViewImage& frame, bool depthTest, const std::string& png)
    {
        cGraphics* g = Device();
        g->BeginScene();
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);
        camera.ApplyCamera();
        g->SetWorldMatrix(cMatrix4x4::Identity);
        g->EnableZBuffer(depthTest);
        display->Render(sColor(1, 1, 1, 1));
        const bool kept = g->IsZEnabled() == depthTest;
        EXPECT_TRUE(world.Device().ReadFrame(frame));
        world.Device().SaveFrame(png);
        g->EndScene();
        return kept;
    }
    // The pixel at world (x, y).
    static sRGBA At(const sViewImage& frame, float x, float y)
    {
        return PixelAt(frame, int((x + 1024) / 16), int((768 - y) / 16));
    }

    cMovieWorld world;
    cCamera camera;
    std::unique_ptr<RectMovieDisplay> display;
};

TEST_P(MovieDisplayTest, TheMovieIsFittedIntoTheRectangleByItsAspectRatio)
{
    const sRect rect(-512, -384, 512, 384);
    const struct {
        sRect rect;
        int width, height;
        cVector3d min, max;
    } cases[] = {
        {rect, 640, 480, {-512, -384, 0}, {512, 384, 0}},
        {rect, 1024, 768, {-512, -384, 0}, {512, 384, 0}},
        {rect, 1280, 720, {-512, -288, 0}, {512, 288, 0}},  // letterbox
        {rect, 512, 512, {-384, -384, 0}, {384, 384, 0}},   // pillarbox
        {rect, 480, 640, {-288, -384, 0}, {288, 384, 0}},
        {sRect(512, 384, -512, -384), 1280, 720, {-512, -288, 0}, {512, 288, 0}},  // corners in any order
        {sRect(0, 0, 100, 100), 200, 100, {0, 25, 0}, {100, 75, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        display.reset(new RectMovieDisplay());
        EXPECT_TRUE(SameBox(display->GetOutputBox(), cBoundingBox(cVector3d(0, 0, 0), cVector3d(0, 0, 0))));
        display->SetOutputRect(c.rect);
        cBoundingBox box;
        display->GetBoundingBox(box);
        EXPECT_TRUE(box.IsEmpty()) << "before the first draw";
        display->SetMovieFrameSize(c.width, c.height);
        display->CalculateMovieVB(c.width, c.height);
        display->GetBoundingBox(box);
        EXPECT_TRUE(SameBox(box, cBoundingBox(c.min, c.max))) << BoxText(box);
    }
}

// The background fills the rectangle in the "black" texture; the movie,
// 16:9 here, covers the band it is fitted to; the depth test is left as it
// was.  Without a frame size only the background is drawn.
TEST_P(MovieDisplayTest, TheBackgroundFillsTheRectangleAndTheMovieItsBand)
{
    display.reset(new RectMovieDisplay());
    display->SetOutputRect(sRect(-512, -384, 512, 384));
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    cTexture movie(2, 2, COLOR_FORMAT_RGBA8, red.data(), int(red.size()));
    std::shared_ptr<GraphicsMaterial> material = display->GetMovieMaterial();
    ASSERT_TRUE(material);
    ASSERT_EQ(material->m_samplers.size(), 1u);
    material->m_samplers[0].m_texture = &movie;
    material->m_shader = "default";  // plain RGB texels here

    const struct {
        int width, height;
        bool depthTest;
        const char* png;
    } frames[] = {{0, 0, true, "rect_display_background.png"}, {1280, 720, false, "rect_display_letterbox.png"},
        {1280, 720, true, "rect_display_letterbox_depth.png"}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.png);
        display->SetMovieFrameSize(f.width, f.height);
        sViewImage frame;
        EXPECT_TRUE(Draw(frame, f.depthTest, f.png));
        const sRGBA blue{0, 0, 255, 255}, black{0, 0, 0, 255}, red{255, 0, 0, 255};
        EXPECT_TRUE(ColorIs(At(frame, -700, 0), blue)) << "outside the rectangle";
        EXPECT_TRUE(ColorIs(At(frame, 0, 340), black)) << "above the band";
        EXPECT_TRUE(ColorIs(At(frame, 0, -340), black)) << "below the band";
        EXPECT_TRUE(ColorIs(At(frame, 0, 0), f.width ? red : black)) << "the band";
        EXPECT_TRUE(ColorIs(At(frame, 480, 250), f.width ? red : black));
        cBoundingBox box;
        display->GetBoundingBox(box);
        EXPECT_EQ(box.IsEmpty(), f.width == 0);
    }
}

// The model display: nothing before a model, then the model's box, its
// first material for the movie, and the model drawn.
TEST_P(MovieDisplayTest, AModelDisplayShowsItsModelsFirstMaterial)
{
    cTestModelResources models;
    models.AddTexture("tex_white", 255, 255, 255);
    models.AddTexture("tex_green", 0, 255, 0);
    sGSceneSource source;
    source.models.push_back(model_test::QuadModel("screen", -300, -200, 300, 200, 0, {"tex_white", "tex_green"}));
    ASSERT_TRUE(models.AddScene("tv", source));

    ModelMovieDisplay model;
    cBoundingBox box;
    model.GetBoundingBox(box);
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_FALSE(model.GetMovieMaterial());
    ASSERT_NE(model.GetModel(), nullptr);
    EXPECT_EQ(model.GetModel()->model(), nullptr);

    model.SetModel("tv.missing");
    EXPECT_FALSE(model.GetMovieMaterial());
    model.SetModel("tv.screen");
    ASSERT_NE(model.GetModel()->model(), nullptr);
    model.GetBoundingBox(box);
    EXPECT_TRUE(SameBox(box, model.GetModel()->model()->bbox));
    EXPECT_NEAR(box.min.x, -300, 1e-3);
    ASSERT_TRUE(model.GetMovieMaterial());
    EXPECT_EQ(model.GetMovieMaterial().get(), model.GetModel()->materials().front().material());

    // Drawn as the model: its left half white, its right half green.
    cGraphics* g = Device();
    g->BeginScene();
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);
    camera.ApplyCamera();
    g->SetWorldMatrix(cMatrix4x4::Identity);
    model.Render(sColor(1, 1, 1, 1));
    sViewImage frame;
    ASSERT_TRUE(world.Device().ReadFrame(frame));
    g->EndScene();
    EXPECT_TRUE(ColorIs(At(frame, -150, 0), sRGBA{255, 255, 255, 255}));
    EXPECT_TRUE(ColorIs(At(frame, 150, 0), sRGBA{0, 255, 0, 255}));
    EXPECT_TRUE(ColorIs(At(frame, -500, 0), sRGBA{0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Api, MovieDisplayTest, ::testing::ValuesIn(AllGlApis()),
    GlApiName<testing::TestParamInfo<GlApi>>);

}  // namespace

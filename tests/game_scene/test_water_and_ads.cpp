// The water object's sprite-sheet cell handed to its shader, drawn through
// a shader that samples the cell; and the ad object: its banner shown only
// while its working motion plays and input reaches it, hidden when it
// disappears, is covered by a modal window that is not one of its
// ancestors, or goes; banner ids and rectangles as the platform gets them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_water2d.h"
#include "graphics.h"
#include "ios_ad.h"
#include "platform_linux.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "support_render.h"
#include "support_scene.h"

namespace {

// --- Water ------------------------------------------------------------------------

TEST(Water2dCells, TheCellMatrixStepsThroughTheSheet)
{
    const struct {
        float elapsed, period;
        int frames, perLine;
        float column, row;  // the cell's offset in cells
    } cases[] = {
        {0.f, 2.f, 60, 8, 0, 0},   {1.f, 2.f, 60, 8, 6, 3},  {1.99f, 2.f, 60, 8, 3, 7},
        {0.5f, 4.f, 4, 2, 0, 0},   {1.f, 4.f, 4, 2, 1, 0},   {3.5f, 4.f, 4, 2, 1, 1},
        {1.5f, 2.f, 100, 4, 3, 18},  // more frames than cells: the row lies beyond the sheet
        {1.f, 0.f, 60, 8, 0, 0},   // no period: the first cell
    };
    for (const auto& c : cases) {
        const cMatrix4x4 m = cGameWater2d::CellMatrix(c.elapsed, c.period, c.frames, c.perLine);
        const float step = 1.f / float(c.perLine);
        EXPECT_FLOAT_EQ(m(0, 0), step) << c.elapsed << " " << c.frames;
        EXPECT_FLOAT_EQ(m(1, 1), step) << c.elapsed << " " << c.frames;
        EXPECT_FLOAT_EQ(m(2, 0), c.column * step) << c.elapsed << " " << c.frames;
        EXPECT_FLOAT_EQ(m(2, 1), c.row * step) << c.elapsed << " " << c.frames;
        EXPECT_FLOAT_EQ(m(2, 2), 1.f);
        EXPECT_FLOAT_EQ(m(3, 3), 1.f);
    }
    EXPECT_TRUE(cGameWater2d::CellMatrix(1.f, 2.f, 60, 0) == cMatrix4x4()) << "a sheet of no cells";
}

// Samples the model's texture at the cell the matrix picks.
const char* const kCellShader = R"(attribute vec3 a_position;
attribute vec2 a_texCoord0;
uniform mat4 g_mWorldViewProj;
uniform mat4 g_BumpMatrix;
varying vec2 v_uv;
void main()
{
    gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj;
    v_uv = (vec4(a_texCoord0, 1.0, 0.0) * g_BumpMatrix).xy;
}
//Fragment Shader
precision mediump float;
uniform sampler2D g_Samp0;
varying vec2 v_uv;
void main()
{
    gl_FragColor = texture2D(g_Samp0, v_uv);
}
)";

class WaterTest : public SceneRenderTest {
protected:
    void SetUp() override
    {
        SceneRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        // A sheet of 2 x 2 cells: red, green / blue, white.
        m_res->AddTexture("water_sheet", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
        sGSceneSource source;
        source.models.push_back(model_test::QuadModel("surface", -16.f, -16.f, 16.f, 16.f, 0.f, {"water_sheet"}));
        ASSERT_TRUE(m_res->AddScene("pool", source));
        m_dir.Write("shaders/water_cells.glsl", kCellShader);
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.Abs("shaders")));
    }
    ScratchDir m_dir{"water"};
};

TEST_P(WaterTest, TheShaderShowsOneCellAfterAnother)
{
    cGameObject* form = Load("<scene><water2d name=\"w\" model=\"pool.surface\" shader=\"water_cells\" "
                             "frames=\"4\" frames_per_line=\"2\" speed=\"4\"/></scene>");
    cGameWater2d* w = static_cast<cGameWater2d*>(form->children().FindChild("w"));
    ASSERT_TRUE(IsObjectOfType<cGameWater2d>(w));
    EXPECT_EQ(w->GetBumpMatrix().IsValid(), Gles2()) << "without shaders the variable stays empty";
    if (!Gles2())
        return;
    const struct {
        float dt;
        float elapsed;
        sRGBA colour;
    } steps[] = {{0.5f, 0.5f, {255, 0, 0, 255}},     {1.f, 1.5f, {0, 255, 0, 255}},
                 {1.f, 2.5f, {0, 0, 255, 255}},      {1.f, 3.5f, {255, 255, 255, 255}},
                 {0.5f, 0.f, {255, 0, 0, 255}},      // the period reached: the first cell again
                 {1.25f, 1.25f, {0, 255, 0, 255}}};
    int n = 0;
    for (const auto& s : steps) {
        m_scene->Update(s.dt);
        EXPECT_NEAR(w->GetElapsed(), s.elapsed, 1e-5) << n;
        sViewImage frame;
        DrawFrame(frame, n == 1 ? "water2d_cell1.png" : "");
        const sRGBA c = WorldPixel(frame, 0.f, 0.f);
        EXPECT_TRUE(ColorNear(c, s.colour, 6)) << "step " << n << ": " << ColorText(c);
        ++n;
    }
}

TEST_P(WaterTest, WithoutAShaderNothingIsSet)
{
    cGameObject* form = Load("<scene><water2d name=\"w\"/></scene>");
    cGameWater2d* w = static_cast<cGameWater2d*>(form->children().FindChild("w"));
    m_scene->Update(0.3f);
    EXPECT_FALSE(w->GetBumpMatrix().IsValid());
    EXPECT_NEAR(w->GetElapsed(), 0.3f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Api, WaterTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

// --- Ads ------------------------------------------------------------------------------

class AdTest : public ::testing::Test {
protected:
    // An ad under a window under a form; the ad has the motions "working"
    // and "disappear".
    void SetUp() override
    {
        m_root = new cGameObject("root", nullptr);
        m_form = new cGameObject("form", m_root);
        m_window = new cGameObject("window", m_form);
        m_other = new cGameObject("other", m_root);
        m_ad = MakeAd(m_window);
    }
    void TearDown() override
    {
        cGameObject::Delete(m_root);
    }
    ciOSAd* MakeAd(cGameObject* parent)
    {
        ciOSAd* ad = new ciOSAd("banner", parent);
        ad->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(10.7f, 430.2f, 0.f)));
        ad->update_geometry(true, true);
        ad->properties().SetVariable("ad_width", "320");
        ad->properties().SetVariable("ad_height", "0x32");
        m_motion = new TestMotion({{"working", 10.f}, {"disappear", 10.f}});
        ad->motion().SetController(m_motion);
        ad->PostLoad();
        return ad;
    }
    bool Banner() const { return GetShownAdBanners().count(m_ad->GetAdId()) == 1; }

    TestSceneHost m_host;
    cGameObject* m_root = nullptr;
    cGameObject* m_form = nullptr;
    cGameObject* m_window = nullptr;
    cGameObject* m_other = nullptr;
    ciOSAd* m_ad = nullptr;
    TestMotion* m_motion = nullptr;
};

TEST_F(AdTest, TheRectangleAndIdsComeWithPostLoad)
{
    EXPECT_TRUE(m_ad->GetRect() == sRect(10, 430, 320, 50));
    ciOSAd* second = nullptr;
    {
        StderrCapture log;
        second = MakeAd(m_form);
        EXPECT_NE(log.Text().find("WIDTH: 320 HEIGHT: 50"), std::string::npos);
    }
    EXPECT_EQ(second->GetAdId(), m_ad->GetAdId() + 1);
    second->PostLoad();
    EXPECT_EQ(second->GetAdId(), m_ad->GetAdId() + 2) << "every PostLoad takes a new id";
    // Missing sizes read as 0; a position beyond what an int holds is cut to
    // it, one that is no number reads as 0.
    ciOSAd* bare = new ciOSAd("bare", m_form);
    bare->PostLoad();
    EXPECT_TRUE(bare->GetRect() == sRect(0, 0, 0, 0));
    bare->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(1e20f, -1e20f, 0.f)));
    bare->update_geometry(true, true);
    bare->PostLoad();
    EXPECT_GT(bare->GetRect().left, 2000000000);
    EXPECT_LT(bare->GetRect().top, -2000000000);
    bare->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(NAN, 3.f, 0.f)));
    bare->update_geometry(true, true);
    bare->PostLoad();
    EXPECT_EQ(bare->GetRect().left, 0);
}

TEST_F(AdTest, ShownWhileWorkingAndReachedHiddenWhenCoveredOrGone)
{
    enum Modal { kNone, kAncestor, kOther };
    const struct {
        const char* motion;  // played before the frame, "" none
        bool reached;        // the input pass reaches the ad in the frame
        Modal modal;
        bool shown;          // afterwards
        const char* what;
    } frames[] = {
        {"", true, kNone, false, "no working motion: no banner"},
        {"working", false, kNone, false, "working but input does not reach it"},
        {"", true, kNone, true, "working and reached: shown"},
        {"", false, kAncestor, true, "covered by a modal window it lies in: stays"},
        {"", false, kOther, false, "covered by another window: hidden"},
        {"", true, kOther, true, "reached again while working: shown again"},
        {"", false, kNone, false, "not reached, nothing modal: hidden"},
        {"", true, kNone, true, "shown again"},
        {"disappear", true, kNone, false, "its screen disappears: hidden"},
    };
    for (const auto& f : frames) {
        if (*f.motion)
            m_motion->Play(f.motion);
        m_host.modal.clear();
        if (f.modal == kAncestor)
            m_host.modal.push_back(m_form);
        if (f.modal == kOther)
            m_host.modal.push_back(m_other);
        if (f.reached)
            m_ad->DoProcessInput();
        m_ad->Update(0.01f);
        EXPECT_EQ(m_ad->IsShown(), f.shown) << f.what;
        EXPECT_EQ(Banner(), f.shown) << f.what;
    }
    // The platform got the rectangle as x, y, width, height.
    m_motion->Play("working");
    StderrCapture log;
    m_ad->DoProcessInput();
    m_ad->Update(0.01f);
    ASSERT_TRUE(Banner());
    EXPECT_TRUE(GetShownAdBanners().at(m_ad->GetAdId()) == sRect(10, 430, 320, 50));
    // Deleting a shown ad hides its banner.
    const int id = m_ad->GetAdId();
    cGameObject::Delete(m_ad);
    EXPECT_EQ(GetShownAdBanners().count(id), 0u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("show ad!!!!!!!"), std::string::npos);
    EXPECT_NE(text.find("hide ad!!!!!!!"), std::string::npos);
}

}  // namespace

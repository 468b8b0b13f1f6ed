// Bump-lit geometry and its lights: the light query, the point light's
// radius, the properties "mat_specular" and "lighting_z", one pass for the
// directional light plus one per point light and per line light that
// reaches the object, the values bound to the light shaders, and the light
// falling off with distance on both APIs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_geometry_ex.h"
#include "graphics.h"
#include "graphics_material.h"
#include "light_manager.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "support_render_parts.h"

namespace {

using GraphicsEx::cLightManager;
using GraphicsEx::cLineLight;
using GraphicsEx::cPointLight;

// The light manager is one shared instance. Lights join it when they are constructed and leave
// when they are destroyed, so the lifetime of a light in a test decides which draws and queries
// see it.
cLightManager* Lights() { return Singletone<cLightManager>::instance(); }

TEST(Lights, APointLightReachesEveryBoxAndALineLightOnlyThoseItsRangeOverlaps)
{
    const cBoundingBox box(cVector3d(0, 0, 0), cVector3d(10, 10, 10));
    // The same list is passed to each query below. GetLights refills it rather than adding to it,
    // or the point light would be counted again on the second call.
    GraphicsEx::sLightList list;
    Lights()->GetLights(box, list);
    ASSERT_NE(list.m_dir, nullptr);
    EXPECT_EQ(list.m_dir->m_direction, cVector3d(0, 0, 1));
    EXPECT_EQ(list.m_dir->m_diffuse, sColor(1, 1, 1, 1));
    EXPECT_TRUE(list.m_points.empty());

    // Held by pointer so that the test can end this light's life before the last query. At (1000,
    // 1000) it stands far beyond its default radius of 100 from the box, yet it must still be
    // listed.
    auto far = std::make_unique<cPointLight>();
    far->m_position = cVector3d(1000, 1000, 0);
    EXPECT_EQ(far->m_diffuse, sColor(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(far->GetRadius(), 100.f);
    // The attenuation holds the radius in a ready-made form: x is the square of the full-strength
    // distance, 33% of the radius (33 * 33 = 1089), and y is one over the square of the remaining
    // 67 (67 * 67 = 4489).
    EXPECT_FLOAT_EQ(far->m_attenuation.x, 1089.f);
    EXPECT_FLOAT_EQ(far->m_attenuation.y, 1.f / 4489.f);

    // The box ends at x = 10 and the second and third lines run at x = 15, a gap of 5. A range of
    // exactly 5 counts as reaching and 4.9 does not. The last line passes under the box in x and y
    // but stops 12 below it in z, so a test in the plane alone would wrongly accept it.
    const struct {
        const char* what;
        cVector3d start, end;
        float range;
        bool reaches;
    } lines[] = {
        {"crossing the box", {-5, 5, 5}, {20, 5, 5}, 1.f, true},
        {"beside it, its range reaching over", {15, 0, 0}, {15, 10, 0}, 5.f, true},
        {"beside it, its range short of it", {15, 0, 0}, {15, 10, 0}, 4.9f, false},
        {"below it in z only", {5, 5, -20}, {5, 5, -12}, 1.f, false},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.what);
        // Scoped to the loop body, so this line is gone before the next case and the expected
        // count stays at 0 or 1.
        cLineLight line;
        line.m_start = l.start;
        line.m_end = l.end;
        line.SetRange(l.range);
        Lights()->GetLights(box, list);
        EXPECT_EQ(list.m_lines.size(), l.reaches ? 1u : 0u);
        ASSERT_EQ(list.m_points.size(), 1u);  // whatever its distance
        EXPECT_EQ(list.m_points[0], far.get());
    }
    far.reset();
    Lights()->GetLights(box, list);
    EXPECT_TRUE(list.m_points.empty());
    EXPECT_TRUE(list.m_lines.empty());
}

// The strength is 1 up to 33% of the radius, then falls by the square of the way covered from
// there to the radius. For radius 90 the fall runs from 29.7 to 90; 59.85 is halfway, so 1 - 0.5 *
// 0.5 = 0.75. Past the radius the result is held at 0 instead of going negative.
TEST(Lights, AttenuationIsFullNearTheLightAndNothingAtItsRadius)
{
    cPointLight light;
    light.SetRadius(90.f);  // full within 29.7, nothing from 90 on
    EXPECT_FLOAT_EQ(GraphicsEx::Attenuation(light.m_attenuation, 0.f), 1.f);
    EXPECT_FLOAT_EQ(GraphicsEx::Attenuation(light.m_attenuation, 29.f), 1.f);
    EXPECT_NEAR(GraphicsEx::Attenuation(light.m_attenuation, 59.85f), 0.75f, 1e-3f);
    EXPECT_NEAR(GraphicsEx::Attenuation(light.m_attenuation, 90.f), 0.f, 1e-5f);
    EXPECT_FLOAT_EQ(GraphicsEx::Attenuation(light.m_attenuation, 500.f), 0.f);
}

class LitGeometryTest : public RenderPartsTest {
protected:
    LitGeometryTest() { m_viewSize = 128; }
    void SetUp() override
    {
        RenderPartsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the scene would be added to a half-built fixture.
        if (HasFatalFailure())
            return;
        sGSceneSource source;
        // The texture is white, so a pixel read from the plate shows the light's colour and
        // strength directly.
        source.models.push_back(model_test::QuadModel("plate", -64.f, -64.f, 64.f, 64.f, 0.f, {"tex_white"}));
        ASSERT_TRUE(m_res->AddScene("lit", source));
    }

    // Loads a fresh scene holding one plate; extra is pasted in as further XML attributes. The
    // result is null when the scene or the plate is not found, so callers assert on it first. They
    // also unload the plate's parent when done, or the next case would draw two plates.
    cGameGeometryEx* Plate(bool receiver, const std::string& extra = std::string())
    {
        cGameObject* top = Load(std::string("<scene><geometryex name=\"plate\" model=\"lit.plate\" light_rec=\"") +
                                (receiver ? "true" : "false") + "\" " + extra + "/></scene>");
        return top != nullptr ? static_cast<cGameGeometryEx*>(top->children().FindChild("plate")) : nullptr;
    }
    // Only the lights a test makes: the ambient and the directional light
    // add nothing.
    void DarkDirectionalLight() { SetAmbientAndDirectional(sColor(0, 0, 0, 1), sColor(0, 0, 0, 1)); }
    void SetAmbientAndDirectional(const sColor& ambient, const sColor& diffuse)
    {
        Lights()->m_ambient = ambient;
        GraphicsEx::cDirLight& dir = Lights()->GetDirLight();
        dir.m_diffuse = diffuse;
        // Black specular keeps highlights of the directional light out of the measured colours.
        dir.m_specular = sColor(0, 0, 0, 1);
    }
    void TearDown() override
    {
        // The manager outlives the fixture, so dark settings would leak into later tests. The
        // light query test, for one, expects a white directional diffuse.
        SetAmbientAndDirectional(sColor(1, 1, 1, 1), sColor(1, 1, 1, 1));
        RenderPartsTest::TearDown();
    }
};

// For a lit receiver the expected count is 1 + points + nearLines: one point light and one near
// line give 3. Without light_rec, or with Render(false), it is a single draw however many lights
// exist.
TEST_P(LitGeometryTest, OnePassForTheDirectionalLightAndOneForEachPointOrReachingLineLight)
{
    const struct {
        const char* what;
        bool receiver;
        bool lit;
        int points;
        int nearLines;
        int farLines;
        unsigned draws;
    } cases[] = {
        {"no light receiver, two point lights", false, true, 2, 0, 0, 1},
        {"a receiver without point or line lights", true, true, 0, 0, 0, 1},
        {"a receiver with two point lights", true, true, 2, 0, 0, 3},
        {"a point light and a reaching line light", true, true, 1, 1, 0, 3},
        {"a line light out of reach", true, true, 0, 0, 1, 1},
        {"drawn unlit", true, false, 2, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cGameGeometryEx* plate = Plate(c.receiver);
        ASSERT_NE(plate, nullptr);
        std::vector<std::unique_ptr<cPointLight>> points;
        for (int k = 0; k < c.points; ++k)
            points.push_back(std::make_unique<cPointLight>());
        std::vector<std::unique_ptr<cLineLight>> lines;
        for (int k = 0; k < c.nearLines + c.farLines; ++k) {
            lines.push_back(std::make_unique<cLineLight>());
            // Near lines cross the middle of the plate. Far ones stand at x = 1000, 936 units past
            // its edge at 64, and keep their default range, which this test relies on being
            // shorter than that.
            const float x = k < c.nearLines ? 0.f : 1000.f;
            lines.back()->m_start = cVector3d(x, -10.f, 0.f);
            lines.back()->m_end = cVector3d(x, 10.f, 0.f);
        }
        EXPECT_EQ(CountDraws([&] { plate->Render(c.lit); }), c.draws);
        // The lit passes leave the unlit shader on the model.
        for (cMaterialController& m : plate->render().controller().materials())
            EXPECT_EQ(m.material()->m_shader, plate->UnlitShader());
        Unload(plate->GetParent());
    }
}

TEST_P(LitGeometryTest, SpecularColourAndLightingHeightAreProperties)
{
    cGameGeometryEx* plate = Plate(true, "lighting_z=\"30\"");
    ASSERT_NE(plate, nullptr);
    EXPECT_FLOAT_EQ(plate->GetLightingZ(), 30.f);
    EXPECT_EQ(plate->GetMaterialSpecular(), sColor(1, 1, 1, 1));
    const struct {
        const char* text;
        sColor colour;
    } cases[] = {
        {"0.2, 0.4 0.6", {0.2f, 0.4f, 0.6f, 1.f}},
        {"0.5 0.5", {1.f, 1.f, 1.f, 1.f}},
        {" 1,,0 ,  0.25 ", {1.f, 0.f, 0.25f, 1.f}},
        {"0.1 0.2 0.3 0.4", {1.f, 1.f, 1.f, 1.f}},
        {"", {1.f, 1.f, 1.f, 1.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Black is set first so that a text with the wrong count of numbers is seen to reset the
        // colour to white, not merely to leave the old value in place.
        plate->SetMaterialSpecular("0 0 0");
        plate->properties().SetVariable("mat_specular", c.text);
        EXPECT_EQ(plate->GetMaterialSpecular(), c.colour);
    }
}

TEST_P(LitGeometryTest, ThePointShaderGetsTheLightAtTheObjectsHeightLessItsLightingZ)
{
    if (!Gles2())
        GTEST_SKIP() << "no shaders under OpenGL ES 1.1";
    cGameGeometryEx* plate = Plate(true, "lighting_z=\"30\" mat_specular=\"0.25 0.5 0.75\" "
                                         "local=\"1 0 0 0 1 0 0 0 1 0 0 50\"");
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(plate->PointShader().GetEffect(), nullptr);
    ASSERT_NE(plate->DirShader().GetEffect(), nullptr);
    // The sole point light in the manager, so the values left in the point shader after the draw
    // must come from it.
    cPointLight light;
    light.m_position = cVector3d(5.f, -7.f, 10.f);
    light.m_diffuse = sColor(1.f, 0.5f, 0.f, 1.f);
    // The draw count is ignored; the call is there to run the passes. A GL program keeps its
    // uniform values after drawing, which is why they can be read back below.
    CountDraws([&] { plate->Render(); });
    const unsigned point = plate->PointShader().GetEffect()->GetProgram();
    // x and y arrive unchanged. The z agrees with the light's own 10 plus the plate's 50 less its
    // lighting_z of 30, which is 30.
    EXPECT_EQ(Uniform(point, "g_LightPos", 3), (std::vector<float>{5.f, -7.f, 30.f}));
    const std::vector<float> atten = Uniform(point, "g_LightAtten", 2);
    EXPECT_FLOAT_EQ(atten[0], 1089.f);
    EXPECT_FLOAT_EQ(atten[1], 1.f / 4489.f);
    EXPECT_EQ(Uniform(point, "g_LightDiffuse", 4), (std::vector<float>{1.f, 0.5f, 0.f, 1.f}));
    EXPECT_EQ(Uniform(point, "g_MaterialSpecular", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    const unsigned dir = plate->DirShader().GetEffect()->GetProgram();
    EXPECT_EQ(Uniform(dir, "g_LightDir", 3), (std::vector<float>{0.f, 0.f, 1.f}));
}

// The two strengths are added, capped at 1 and scaled to 255: 0.25 gives 64, 0.5 gives 128, and 1
// + 1 is cut to 255. Black material specular keeps a highlight from brightening the plate, and the
// tolerance of 3 absorbs rounding.
TEST_P(LitGeometryTest, TheFirstPassLightsByTheAmbientAndTheDirectionalLightTogether)
{
    // A white plate facing the directional light, no other light.
    const struct {
        const char* what;
        float ambient, diffuse;
        int grey;  // what the plate shows, of 255
    } cases[] = {
        {"half ambient, half directional: as drawn", 0.5f, 0.5f, 255},
        {"ambient alone", 0.25f, 0.f, 64},
        {"directional alone", 0.f, 0.5f, 128},
        {"more than white stays white", 1.f, 1.f, 255},
        {"dark", 0.f, 0.f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetAmbientAndDirectional(sColor(c.ambient, c.ambient, c.ambient, 1.f), sColor(c.diffuse, c.diffuse, c.diffuse, 1.f));
        cGameGeometryEx* plate = Plate(true, "mat_specular=\"0 0 0\"");
        ASSERT_NE(plate, nullptr);
        sViewImage frame;
        DrawFrame(frame);
        const sRGBA middle = WorldPixel(frame, 0.f, 0.f);
        EXPECT_NEAR(middle.r, c.grey, 3) << ColorText(middle);
        EXPECT_NEAR(middle.g, c.grey, 3) << ColorText(middle);
        Unload(plate->GetParent());
    }
}

TEST_P(LitGeometryTest, LightFallsOffWithDistance)
{
    // With the first pass black, any red in the frame comes from the light under test.
    DarkDirectionalLight();
    // A red light hanging 20 units in front of the plate at x -40 (full
    // within 19.8, nothing beyond 60), or a red line light along x = -40.
    const struct {
        const char* what;
        bool line;
    } kinds[] = {{"point light", false}, {"line light", true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        cGameGeometryEx* plate = Plate(true, "mat_specular=\"0 0 0\"");
        ASSERT_NE(plate, nullptr);
        // One of the two is created per case and the other stays null. Both end with the loop
        // body, so the point light no longer shines when the line light is drawn.
        std::unique_ptr<cPointLight> point;
        std::unique_ptr<cLineLight> line;
        if (k.line) {
            line = std::make_unique<cLineLight>();
            // The line spans the plate's full height, so its closest point to the plate's middle
            // is (-40, 0, -20), the same spot where the point light hangs. That is why both kinds
            // share the expected values below.
            line->m_start = cVector3d(-40.f, -64.f, -20.f);
            line->m_end = cVector3d(-40.f, 64.f, -20.f);
            line->SetRange(60.f);
            line->m_diffuse = sColor(1.f, 0.f, 0.f, 1.f);
        } else {
            point = std::make_unique<cPointLight>();
            point->m_position = cVector3d(-40.f, 0.f, -20.f);
            point->SetRadius(60.f);
            point->m_diffuse = sColor(1.f, 0.f, 0.f, 1.f);
        }
        sViewImage frame;
        DrawFrame(frame, std::string("lit_") + (k.line ? "line_" : "point_") + GlApiName(GetParam()) + ".png");
        const sRGBA nearby = WorldPixel(frame, -40.f, 0.f);
        // At x = -10 the light is 30 across and 20 in front, about 36 units away: strength 0.84
        // times slope 0.55 gives roughly 118 of 255, well inside the limits of 60 and 180. At x =
        // 40 the distance is over 82, beyond the reach of 60.
        const sRGBA middle = WorldPixel(frame, -10.f, 0.f);
        const sRGBA away = WorldPixel(frame, 40.f, 0.f);
        if (Gles2()) {
            // Per pixel: bright under the light, dimmer further off, dark
            // out of its reach; red only.
            EXPECT_GT(nearby.r, 230) << ColorText(nearby);
            EXPECT_GT(middle.r, 60) << ColorText(middle);
            EXPECT_LT(middle.r, 180) << ColorText(middle);
            EXPECT_LT(away.r, 6) << ColorText(away);
            EXPECT_LT(nearby.g + nearby.b, 6) << ColorText(nearby);
        } else {
            // The fixed pipeline tints the whole plate by the light at its
            // middle: the strength at 44.7 units (0.616) times how steeply
            // it falls (0.447), about 70 of 255; for the line light at
            // 44.7 units as well.
            EXPECT_NEAR(nearby.r, 70, 5) << ColorText(nearby);
            EXPECT_NEAR(away.r, nearby.r, 1) << ColorText(away);
            EXPECT_LT(nearby.g + nearby.b, 6) << ColorText(nearby);
        }
        Unload(plate->GetParent());
    }
}

// Runs the fixture's tests once per GL API, with the API's name in the test name. The two plain
// Lights tests need no graphics and run once.
INSTANTIATE_TEST_SUITE_P(Api, LitGeometryTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

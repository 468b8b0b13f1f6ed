// Chip models: their own material, the velocity measured while tracking,
// the blur step along the motion (saturating, texture v against world y),
// the blur starting one frame late and ending with the motion, and the
// smear it leaves on an edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_model.h"
#include "graphics.h"
#include "graphics_material.h"
#include "scene_resource.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "support_render_parts.h"
#include "texture_resource.h"

namespace {

TEST(ChipModelBlur, TheStepFollowsTheVelocityAndSaturates)
{
    const struct {
        cVector3d velocity;
        float scale;
        cVector2d step;
    } cases[] = {
        {{1000, 0, 0}, 1.f, {0.0005f, 0}},     // saturated to the right
        {{0, 200, 0}, 1.f, {0, -0.0002f}},     // upward: texture v runs against y
        {{-600, -800, 0}, 1.f, {-0.0005f, 0.0005f}},
        {{100, 0, 0}, 3.f, {0.0003f, 0}},      // the blur scale multiplies
        {{-450, 20, 0}, 1.f, {-0.00045f, -0.00002f}},
    };
    for (const auto& c : cases) {
        const cVector2d step = cChipModel::BlurStep(c.velocity, c.scale);
        EXPECT_NEAR(step.x, c.step.x, 1e-9f) << c.velocity.x << " " << c.velocity.y;
        EXPECT_NEAR(step.y, c.step.y, 1e-9f) << c.velocity.x << " " << c.velocity.y;
    }
}

class ChipModelTest : public RenderPartsTest {
protected:
    // One edge across a wide quad: texels of the left half red, the right
    // half red without cover, 512 texels over 512 units.
    ChipModelTest() { m_viewSize = 512; }
    void SetUp() override
    {
        RenderPartsTest::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<uint8_t> edge;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 512; ++x)
                edge.insert(edge.end(), x < 256 ? std::initializer_list<uint8_t>{255, 0, 0, 255}
                                                : std::initializer_list<uint8_t>{255, 0, 0, 0});
        m_res->AddTexture("tex_edge", 512, 2, edge);
        sGSceneSource source;
        source.models.push_back(model_test::QuadModel("edge", -256.f, -32.f, 256.f, 32.f, 0.f, {"tex_edge"}));
        sSourceModel bare = model_test::QuadModel("bare", -8.f, -8.f, 8.f, 8.f, 0.f, {});
        bare.materials.clear();
        source.models.push_back(bare);
        ASSERT_TRUE(m_res->AddScene("chipset", source));
        AddSceneFile("chip_templates", "<scene><geometry name=\"edge\" model=\"chipset.edge\"/>"
                                       "<geometry name=\"bare\" model=\"chipset.bare\"/></scene>");
        m_holder = new cGameObject("holder", m_scene->GetCamera());
    }
    void TearDown() override
    {
        cGameObject::Delete(m_holder);
        RenderPartsTest::TearDown();
    }
    cChipModel* MakeChip(const std::string& name)
    {
        cChipModel* model = new cChipModel("model", m_holder);
        model->Load(Template("chip_templates", "chip_templates/" + name));
        return model;
    }
    // Moves the holder by dx in one update of dt.
    void Move(float dx, float dt)
    {
        cMatrix4x4 m = m_holder->geometry().GetLocalMatrix();
        m[12] += dx;
        m_holder->geometry().SetLocalMatrix(m);
        m_scene->Update(dt);
    }
    cShaderResource* Shader(const char* name) { return res_ptr<cShaderResource>(name).get(); }

    cGameObject* m_holder = nullptr;
};

TEST_P(ChipModelTest, TheChipDrawsWithAMaterialOfItsOwnOnItsModelsTexture)
{
    cChipModel* chip = MakeChip("edge");
    const std::shared_ptr<GraphicsMaterial>& mine = chip->GetMaterial();
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->m_samplers.size(), 1u);
    EXPECT_EQ(mine->m_samplers[0].m_textureRes->GetName(), "tex_edge");
    ASSERT_EQ(mine->m_stages.size(), 1u);
    using namespace texture_stage_values;
    EXPECT_EQ(mine->m_stages[0].colorOp, kModulate);
    EXPECT_EQ(mine->m_stages[0].colorArg1, kTexture);
    EXPECT_EQ(mine->m_stages[0].colorArg2, kConstant);
    EXPECT_EQ(mine->m_stages[0].alphaArg2, kConstant);
    EXPECT_EQ(mine->m_samplers[0].m_samplerState->filter, SAMPLE_FILTER_LINEAR);

    sViewImage frame;
    DrawFrame(frame);
    EXPECT_EQ(chip->render().controller().materials().front().material(), mine.get());
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -100.f, 0.f), {255, 0, 0, 255}, 4)) << ColorText(WorldPixel(frame, -100.f, 0.f));

    // A model without materials keeps its own drawing and no material.
    cChipModel* bare = MakeChip("bare");
    EXPECT_FALSE(bare->GetMaterial());
    DrawFrame(frame);
}

TEST_P(ChipModelTest, TheVelocityIsMeasuredOnlyWhileTracking)
{
    cChipModel* chip = MakeChip("edge");
    Move(10.f, 0.1f);
    EXPECT_EQ(chip->GetVelocity(), cVector3d());
    chip->SetTracking(true);
    Move(30.f, 0.1f);
    EXPECT_NEAR(chip->GetVelocity().x, 300.f, 1e-2f);
    EXPECT_FLOAT_EQ(chip->GetVelocity().z, 0.f);
    Move(0.f, 0.f);  // no time: nothing measured
    EXPECT_NEAR(chip->GetVelocity().x, 300.f, 1e-2f);
    // Switched off while moving: the velocity (and with it the blur) stays
    // until it is cleared.
    chip->SetTracking(false);
    Move(-50.f, 0.1f);
    EXPECT_NEAR(chip->GetVelocity().x, 300.f, 1e-2f);
    chip->ClearVelocity();
    EXPECT_EQ(chip->GetVelocity(), cVector3d());
    EXPECT_FALSE(chip->IsTracking());
}

TEST_P(ChipModelTest, AMovingChipBlursFromItsSecondFrameAndStopsWithItsMotion)
{
    cChipModel* chip = MakeChip("edge");
    chip->SetTracking(true);
    Move(100.f, 0.1f);  // 1000 units a second to the right
    sViewImage sharp, blurred, still;
    DrawFrame(sharp, "chip_first_frame_" + GlApiName(GetParam()) + ".png");
    EXPECT_TRUE(chip->IsBlurring());
    if (Gles2()) {
        EXPECT_EQ(chip->GetMaterial()->m_shader.get(), Shader("default"));
    }
    DrawFrame(blurred, "chip_blurred_" + GlApiName(GetParam()) + ".png");
    if (Gles2()) {
        EXPECT_EQ(chip->GetMaterial()->m_shader.get(), Shader("m3_chip_blur"));
        const std::vector<float> step =
            Uniform(Shader("m3_chip_blur")->GetEffect()->GetProgram(), "g_TexCoordInc", 2);
        EXPECT_FLOAT_EQ(step[0], 0.0005f);
        EXPECT_FLOAT_EQ(step[1], 0.f);
    }
    // The edge sits at x 100 now.  Sharp, a pixel 2 units right of it is
    // clear; smeared, it takes some of the red (two or three of the nine
    // samples reach over the edge).
    const sRGBA before = WorldPixel(sharp, 102.f, 0.f);
    const sRGBA after = WorldPixel(blurred, 102.f, 0.f);
    EXPECT_LT(before.r, 10) << ColorText(before);
    if (Gles2()) {
        EXPECT_GT(after.r, 40) << ColorText(after);
        EXPECT_LT(after.r, 120) << ColorText(after);
    } else {
        EXPECT_LT(after.r, 10) << ColorText(after);  // no shaders: always sharp
    }

    Move(0.f, 0.1f);  // stopped: sharp at once
    DrawFrame(still);
    EXPECT_FALSE(chip->IsBlurring());
    if (Gles2()) {
        EXPECT_EQ(chip->GetMaterial()->m_shader.get(), Shader("default"));
    }
    EXPECT_LT(WorldPixel(still, 102.f, 0.f).r, 10);
}

INSTANTIATE_TEST_SUITE_P(Api, ChipModelTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

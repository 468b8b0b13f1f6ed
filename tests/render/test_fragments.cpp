// Chip fragments: fragment sets built from scene objects (missing objects,
// files and models, a second texture, models too large for a batch), the
// phys explosion's impulse and fall, and the animator's drawing: batches
// split at the vertex and index limits, pieces moved, turned, scaled and
// tinted, farther pieces first, nothing drawn without live pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chip_explosion_settings.h"
#include "fragment_animator.h"
#include "graphics.h"
#include "graphics_material.h"
#include "texture_resource.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_render_parts.h"
#include "xml.h"

namespace {

constexpr float kPi = 3.14159265f;

// Replaces the explosion settings by a document.
void UseSettings(const std::string& xml)
{
    cMemoryStream stream;
    stream.write(xml.data(), static_cast<unsigned long>(xml.size()));
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile doc;
    ASSERT_TRUE(doc.Load(&stream)) << xml;
    Singletone<cChipExplosionSettings>::instance()->Load(doc.root());
}

// One explosion whose ranges each give one value.
std::string Explosion(const std::string& name, const std::string& attributes, float zrot = 0.f, float factor = 1.f)
{
    auto range = [](const char* n, float v) {
        return std::string("<") + n + " min=\"" + std::to_string(v) + "\" max=\"" + std::to_string(v) + "\"/>";
    };
    return "<explosion name=\"" + name + "\" " + attributes + ">" + range("dir_zrot", zrot) +
           range("linear_vel_factor", factor) + range("weight", 2.f) + range("angular_vel_factor", 3.f) +
           range("visible_time", 0.2f) + range("fade_time", 0.4f) + "</explosion>";
}

sFragment PieceAt(float x, float y)
{
    sFragment f;
    f.position = cVector3d(x, y, 0.f);
    return f;
}

class FragmentsTest : public RenderPartsTest {
protected:
    FragmentsTest() { m_viewSize = 128; }

    void SetUp() override
    {
        RenderPartsTest::SetUp();
        if (HasFatalFailure())
            return;
        // A texture of two colours side by side: red on the left half,
        // green on the right.
        std::vector<uint8_t> two;
        for (int x = 0; x < 4; ++x)
            two.insert(two.end(), x < 2 ? std::initializer_list<uint8_t>{255, 0, 0, 255}
                                        : std::initializer_list<uint8_t>{0, 255, 0, 255});
        m_res->AddTexture("tex_two", 4, 1, two);
        sGSceneSource source;
        for (const auto& m : kModels)
            source.models.push_back(SizedModel(m.name, m.vertices, m.indices, "tex_two"));
        sSourceModel red = model_test::QuadModel("red_piece", -8.f, -8.f, 8.f, 8.f, 0.f, {"tex_two"});
        sSourceModel green = model_test::QuadModel("green_piece", -8.f, -8.f, 8.f, 8.f, 0.f, {"tex_two"});
        for (sSourceVertex& v : red.vertices)
            v.uv[0].x *= 0.5f;
        for (sSourceVertex& v : green.vertices)
            v.uv[0].x = 0.5f + 0.5f * v.uv[0].x;
        source.models.push_back(red);
        source.models.push_back(green);
        source.models.push_back(model_test::QuadModel("other_texture", -8.f, -8.f, 8.f, 8.f, 0.f, {"tex_blue"}));
        ASSERT_TRUE(m_res->AddScene("frag", source));

        std::string sets = "<scene>";
        for (const auto& m : kModels)
            sets += "<object name=\"" + std::string(m.name) + "\"><object name=\"frag." + m.name + "\"/></object>";
        sets += "<object name=\"pieces\"><object name=\"frag.red_piece\" local=\"1 0 0 0 1 0 0 0 1 -10 0 0\"/>"
                "<object name=\"frag.green_piece\" local=\"1 0 0 0 1 0 0 0 1 10 5 0\"/></object>";
        sets += "<object name=\"too_large\"><object name=\"frag.v1600\"/><object name=\"frag.v533\"/>"
                "<object name=\"frag.i4800\"/><object name=\"frag.v400\"/></object>";
        sets += "<object name=\"gaps\"><object name=\"frag.red_piece\"/><object name=\"frag.no_such_model\"/>"
                "<object name=\"frag\"/><object name=\"frag.green_piece\"/><object name=\"nofile.red_piece\"/>"
                "<object name=\"frag.red_piece\"/></object>";
        sets += "<object name=\"two_textures\"><object name=\"frag.red_piece\"/><object name=\"frag.other_texture\"/></object>";
        sets += "</scene>";
        AddSceneFile("sets", sets);
        m_animator = new cFragmentAnimator("fragments", m_scene->GetCamera());
        m_phys = m_animator->GetSimulator<cFragmentPhysSimultor>("phys");
    }
    void TearDown() override
    {
        cGameObject::Delete(m_animator);
        RenderPartsTest::TearDown();
    }

    void Cache(const std::string& set)
    {
        CreateFragmentsCache(set, m_phys, res_ptr<cSceneResource>("sets"), set);
    }
    // Keeps every attached piece alive and still.
    void Freeze()
    {
        for (sFragmentPhysParam& p : m_phys->Pieces()) {
            p.visibleTime = 100.f;
            p.weight = 0.f;
        }
    }

    struct sModel {
        const char* name;
        unsigned vertices;
        unsigned indices;
    };
    static constexpr sModel kModels[] = {
        {"v533", 533, 3},  {"v400", 400, 3},   {"v1599", 1599, 3}, {"v1600", 1600, 3},
        {"i1599", 3, 1599}, {"i1200", 3, 1200}, {"i4797", 3, 4797}, {"i4800", 3, 4800},
    };

    cFragmentAnimator* m_animator = nullptr;
    cFragmentPhysSimultor* m_phys = nullptr;
};

TEST_P(FragmentsTest, BatchesSplitWhereTheVertexOrIndexLimitWouldBeReached)
{
    const struct {
        const char* what;
        const char* model;
        int pieces;
        unsigned draws;
    } cases[] = {
        {"three of 533 vertices: 1,599 in one batch", "v533", 3, 1},
        {"four of 400 vertices would make 1,600: a second batch", "v400", 4, 2},
        {"seven of 400 vertices: three, three and one", "v400", 7, 3},
        {"one model of 1,599 vertices", "v1599", 1, 1},
        {"two models of 1,599 vertices", "v1599", 2, 2},
        {"three of 1,599 indices: 4,797 in one batch", "i1599", 3, 1},
        {"four of 1,200 indices would make 4,800: a second batch", "i1200", 4, 2},
        {"one model of 4,797 indices", "i4797", 1, 1},
    };
    for (const auto& m : kModels)
        Cache(m.name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_animator->Clear();
        for (int k = 0; k < c.pieces; ++k)
            m_phys->AttachFragments(c.model, cVector3d(float(k), 0.f, 0.f));
        Freeze();
        EXPECT_EQ(CountDraws([&] { m_animator->Render(); }), c.draws);
    }
}

TEST_P(FragmentsTest, AModelTooLargeForABatchIsLeftOutOfItsSetWithAnError)
{
    StderrCapture log;
    Cache("too_large");
    const std::string text = log.Text();
    const std::vector<sFragment>* set = m_phys->FindCache("too_large");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->size(), 2u) << text;
    EXPECT_EQ(set->at(0).model->vertex_count(), 533u);
    EXPECT_EQ(set->at(1).model->vertex_count(), 400u);
    EXPECT_NE(text.find("Error"), std::string::npos) << text;
    EXPECT_NE(text.find("frag.v1600"), std::string::npos) << text;
    EXPECT_NE(text.find("frag.i4800"), std::string::npos) << text;

    m_phys->AttachFragments("too_large", cVector3d());
    Freeze();
    EXPECT_EQ(CountDraws([&] { m_animator->Render(); }), 1u);
}

TEST_P(FragmentsTest, ASetSkipsMissingModelsAndStopsAtAMissingFile)
{
    // red, (no such model), (file "frag" as a whole: its model "dummy" is
    // missing), green, then a file that does not exist: the walk stops.
    Cache("gaps");
    const std::vector<sFragment>* set = m_phys->FindCache("gaps");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->size(), 2u);
    res_ptr<cGSceneResource> frag("frag");
    EXPECT_EQ(set->at(0).model, frag->scene()->FindModel("red_piece"));
    EXPECT_EQ(set->at(1).model, frag->scene()->FindModel("green_piece"));

    // Building it again appends the same pieces; an unknown object or set
    // adds nothing.
    Cache("gaps");
    EXPECT_EQ(m_phys->FindCache("gaps")->size(), 4u);
    Cache("no_such_object");
    EXPECT_EQ(m_phys->FindCache("no_such_object"), nullptr);
    m_phys->AttachFragments("no_such_set", cVector3d());
    EXPECT_EQ(m_phys->Size(), 0u);
}

TEST_P(FragmentsTest, ASecondTextureIsLoggedAndTheFirstDrawsEverything)
{
    StderrCapture log;
    Cache("two_textures");
    EXPECT_NE(log.Text().find("texture errror"), std::string::npos) << log.Text();
    EXPECT_EQ(m_phys->FindCache("two_textures")->size(), 2u);
    ASSERT_TRUE(m_phys->GetMaterial());
    EXPECT_EQ(m_phys->GetMaterial()->m_samplers.front().m_textureRes->GetName(), "tex_two");
}

TEST_P(FragmentsTest, PiecesAreMovedTurnedScaledAndTintedAndTheNearerOneIsOnTop)
{
    Cache("pieces");
    m_phys->AttachFragments("pieces", cVector3d(0.f, 0.f, 0.f));
    Freeze();
    ASSERT_EQ(m_phys->Size(), 2u);
    // The red piece (16 units square at -10, 0) is stretched to 32 along
    // its own x and squeezed to 8 along its y, then turned a quarter (its x
    // runs up) and tinted to half red, farther back (z 10); the green piece
    // lies nearer (z -10) over its upper end.
    sFragmentPhysParam& red = m_phys->Pieces()[0];
    sFragmentPhysParam& green = m_phys->Pieces()[1];
    red.angle = kPi / 2.f;
    red.scaleX = 2.f;   // along the model's x: after the turn, along y
    red.scaleY = 0.5f;
    red.colour = sColor(0.5f, 1.f, 1.f, 1.f);
    red.position.z = 10.f;
    green.position.z = -10.f;
    green.position.x = -10.f;
    green.position.y = 14.f;
    sViewImage frame;
    DrawFrame(frame, "fragments_" + GlApiName(GetParam()) + ".png");
    // The red piece: 8 wide (x -14..-6) and 32 high (y -16..16), red at half.
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -10.f, -4.f), {128, 0, 0, 255}, 6))
        << ColorText(WorldPixel(frame, -10.f, -4.f));
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -3.f, 0.f), {0, 0, 0, 0}, 6)) << ColorText(WorldPixel(frame, -3.f, 0.f));
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -10.f, -18.f), {0, 0, 0, 0}, 6));
    // The green piece covers the red one's upper end (y 6..22).
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -10.f, 12.f), {0, 255, 0, 255}, 6))
        << ColorText(WorldPixel(frame, -10.f, 12.f));
}

TEST_P(FragmentsTest, NothingIsDrawnAndDepthWritesStayWithoutLivePieces)
{
    cFragmentAnimator* empty = new cFragmentAnimator("empty", m_scene->GetCamera());
    Cache("pieces");
    m_phys->AttachFragments("pieces", cVector3d());
    for (sFragmentPhysParam& p : m_phys->Pieces())
        p.colour.a = 0.00005f;
    for (cFragmentAnimator* animator : {empty, m_animator}) {
        bool depthWrite = false;
        const unsigned draws = CountDraws([&] {
            m_g->EnableZWrite(true);
            animator->Render();
            depthWrite = m_g->IsZWriteEnabled();
        });
        EXPECT_EQ(draws, 0u);
        EXPECT_TRUE(depthWrite);
    }
    EXPECT_EQ(m_phys->Size(), 0u);  // the dead pieces were collected
    cGameObject::Delete(empty);
}

TEST_P(FragmentsTest, AnExplosionPushesThePiecesWithinItsRadiusAway)
{
    const float full = 77.22f;  // the impulse of power 1 at the centre
    const struct {
        const char* what;
        std::string settings;
        cVector3d piece;
        cVector3d velocity;
    } cases[] = {
        {"halfway out along x", Explosion("e", "radius=\"2\" power=\"1\""), {30, 0, 0}, {0.75f * full, 0, 0}},
        {"halfway out along y, twice the factor", Explosion("e", "radius=\"2\" power=\"1\"", 0.f, 2.f), {0, -30, 0},
         {0, -1.5f * full, 0}},
        {"the push turned a quarter", Explosion("e", "radius=\"2\" power=\"1\"", kPi / 2.f), {0, 30, 0},
         {-0.75f * full, 0, 0}},
        {"at the centre: no direction", Explosion("e", "radius=\"2\" power=\"1\""), {0, 0, 0}, {0, 0, 0}},
        {"outside the radius", Explosion("e", "radius=\"2\" power=\"1\""), {61, 0, 0}, {0, 0, 0}},
        {"a radius of 0", Explosion("e", "radius=\"0\" power=\"5\""), {1, 0, 0}, {0, 0, 0}},
        {"the centre moved onto the piece", Explosion("e", "position=\"1 0 0\" radius=\"2\" power=\"1\""),
         {30, 0, 0}, {0, 0, 0}},
        {"the height counts in the distance", Explosion("e", "radius=\"2\" power=\"1\""), {0, 30, 30},
         {0, 0.5f * full, 0}},
    };
    ASSERT_FLOAT_EQ(world_scale::g_MetersToPixels, 30.f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseSettings("<chip_explosion_settings>" + c.settings + "</chip_explosion_settings>");
        m_phys->Clear();
        m_phys->AttachFragment(PieceAt(5.f, 5.f));  // attached before: left alone
        m_phys->m_attachStart = m_phys->Size();
        sFragment piece = PieceAt(c.piece.x, c.piece.y);
        piece.position.z = c.piece.z;
        m_phys->AttachFragment(piece);
        m_phys->ApplySettings("e", cVector3d());
        m_phys->m_attachStart = 0;
        const sFragmentPhysParam& before = m_phys->Pieces()[0];
        const sFragmentPhysParam& p = m_phys->Pieces()[1];
        EXPECT_NEAR(p.velocity.x, c.velocity.x, 0.01f);
        EXPECT_NEAR(p.velocity.y, c.velocity.y, 0.01f);
        EXPECT_FLOAT_EQ(p.velocity.z, 0.f);
        EXPECT_FLOAT_EQ(p.weight, 2.f);
        EXPECT_FLOAT_EQ(p.angularVelocity, 3.f);
        EXPECT_FLOAT_EQ(before.weight, 1.f);
        EXPECT_EQ(before.velocity, cVector3d());
    }
}

TEST_P(FragmentsTest, PiecesFallSpinAndFadeAfterTheirVisibleTime)
{
    UseSettings("<chip_explosion_settings gravity=\"0 -10 0\">" +
                Explosion("e", "radius=\"2\" power=\"1\"") + "</chip_explosion_settings>");
    cFragmentPhysSimultor* phys = m_animator->GetSimulator<cFragmentPhysSimultor>("later");
    EXPECT_EQ(phys->GetGravity(), cVector3d(0.f, -300.f, 0.f));
    phys->AttachAndApply("none", cVector3d(), "e", cVector3d());  // no such set: nothing
    EXPECT_EQ(phys->Size(), 0u);
    phys->AttachFragment(PieceAt(0.f, 0.f));
    phys->ApplySettings("e", cVector3d());  // at the centre: no push; weight 2, spin 3
    phys->Update(0.1f);
    const sFragmentPhysParam& p = phys->Pieces()[0];
    EXPECT_NEAR(p.velocity.y, -60.f, 1e-3f);
    EXPECT_NEAR(p.position.y, -6.f, 1e-3f);
    EXPECT_NEAR(p.angle, 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(p.colour.a, 1.f);
    phys->Update(0.2f);  // age 0.3: a quarter into its 0.4 s fade
    EXPECT_NEAR(p.colour.a, 0.75f, 1e-5f);
    phys->Update(0.31f);  // past visible + fade
    EXPECT_FLOAT_EQ(p.colour.a, 0.f);
    const cVector3d still = p.position;
    phys->Update(0.1f);  // dead pieces no longer move
    EXPECT_EQ(p.position, still);

    // Unknown settings: the record's defaults (no fade time) make the piece
    // vanish at the first update.
    phys->Clear();
    phys->AttachAndApply("pieces", cVector3d(), "unknown", cVector3d());
    phys->AttachFragment(PieceAt(0.f, 0.f));
    phys->Update(0.01f);
    EXPECT_FLOAT_EQ(phys->Pieces().back().colour.a, 0.f);
}

INSTANTIATE_TEST_SUITE_P(Api, FragmentsTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

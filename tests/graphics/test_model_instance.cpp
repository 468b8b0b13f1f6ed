// Model instances: loading by "resource.model" names, materials built from
// the file's records, drawing with materials and colours under both APIs
// (read back from the frame), copies, and instances whose resource reloads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animator.h"
#include "graphics.h"
#include "graphics_material.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "model_controller.h"
#include "stderr_capture.h"
#include "support_device.h"
#include "support_models.h"
#include "texture.h"
#include "texture_resource.h"
#include "vertex_buffer.h"

using namespace model_test;

namespace {

sSourceModel Named(sSourceModel m, const std::string& name)
{
    m.name = name;
    return m;
}

// A morphing model of three vertices (two keys that move vertex v by v).
sSourceModel Wobble()
{
    sSourceModel m = QuadModel("wobble", 0, 0, 1, 1, 0.5f, {"white"});
    m.vertices.resize(3);
    m.materials[0].triangles = {0, 1, 2};
    m.key_times = {0.f, 1.f};
    m.animation_sets.push_back({"wave", 0.f, 1.f, 1.f, ANIMATION_SET_LOOPED});
    sSourceMorphChannel positions;
    for (int k = 0; k < 2; ++k) {
        std::vector<float> key;
        for (int v = 0; v < 3; ++v)
            key.insert(key.end(), {float(v + k * v), 0.f, 0.5f});
        positions.keys.push_back(key);
    }
    m.morph_channels = {positions};
    return m;
}

// Board: the left half textured red, the right half white; masked: a colour
// texture and a mask; lost: a texture nobody registered.
sGSceneSource Props()
{
    sGSceneSource s;
    s.models.push_back(QuadModel("dummy", -1, -1, 1, 1, 0.5f, {}));
    s.models.push_back(QuadModel("lid", -1, -1, 0, 0, 0.5f, {}));
    s.models.push_back(QuadModel("lid.top", 0, 0, 1, 1, 0.5f, {}));
    s.models.push_back(QuadModel("board", -1, -1, 1, 1, 0.5f, {"red", "white"}));
    sSourceModel masked = QuadModel("masked", -1, -1, 1, 1, 0.5f, {"white"});
    masked.materials[0].textures.push_back({"mask", kTextureAddressRepeat, kTextureAddressClamp});
    s.models.push_back(masked);
    s.models.push_back(QuadModel("lost", -1, -1, 1, 1, 0.5f, {"nowhere"}));
    s.models.push_back(Wobble());
    return s;
}

class ModelInstanceTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Open(64, 64, GetParam())) << device.LastError();
        g = device.Device();
        resources = std::make_unique<cTestModelResources>();
        resources->AddShader();
        resources->AddTexture("red", 255, 0, 0);
        resources->AddTexture("white", 255, 255, 255);
        resources->AddTexture("green", 0, 255, 0);
        resources->AddTexture("mask", 255, 255, 255, 0);
        ASSERT_TRUE(resources->AddScene("props", Props()));
    }
    void TearDown() override { resources.reset(); }

    void BeginFrame()
    {
        g->BeginScene();
        g->SetWorldMatrix(cMatrix4x4());
        g->SetViewMatrix(cMatrix4x4());
        g->SetProjectionMatrix(cMatrix4x4());
        g->EnableZBuffer(false);
    }

    cTestDevice device;
    cGraphics* g = nullptr;
    std::unique_ptr<cTestModelResources> resources;
};

using ModelInstanceEs2 = ModelInstanceTest;

// Colour channels only: the frame's alpha depends on whether the context
// blends alpha separately.
bool RgbNear(const sViewImage& frame, int x, int y, sRGBA expected, int tolerance = 3)
{
    const sRGBA p = PixelAt(frame, x, y);
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
           std::abs(p.b - expected.b) <= tolerance;
}

std::string ModelName(const cModelControllerBase& m)
{
    const cModel* model = m.model();
    return model ? m.scene()->string(model->name) : std::string("<none>");
}

}  // namespace

TEST_P(ModelInstanceEs2, NamesSelectResourceAndModel)
{
    struct Case {
        const char* name;
        const char* model;  // "<none>": nothing loaded
    };
    const Case cases[] = {
        {"props", "dummy"},         {"props.lid", "lid"},      {"props.lid.top", "lid.top"},
        {"props.absent", "<none>"}, {"nowhere.lid", "<none>"}, {"", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name after a good load: a missing model must not leave the
        // previous one drawable.
        cModelControllerBase instance("props.board");
        ASSERT_NE(instance.model(), nullptr);
        const bool found = instance.Load(c.name, true);
        EXPECT_EQ(ModelName(instance), c.model);
        EXPECT_EQ(found, std::string(c.model) != "<none>");
        if (!found) {
            EXPECT_EQ(instance.vertex_buffer(), nullptr);
            EXPECT_EQ(instance.lockVB(LOCK_READONLY), nullptr);
            EXPECT_EQ(instance.lockIB(LOCK_READONLY), nullptr);
            BeginFrame();
            instance.render(sColor(1, 1, 1, 1));
            EXPECT_EQ(g->GetDrawCallCount(), 0u);
            g->EndScene();
        } else {
            const cModel* m = instance.model();
            EXPECT_EQ(instance.vertex_buffer(), instance.scene()->model_vertex_buffer(*m));
            EXPECT_EQ(instance.first_vertex(), m->vertices.first);
            EXPECT_EQ(instance.end_vertex(), m->vertices.end);
            EXPECT_EQ(instance.animator(), nullptr);
            EXPECT_EQ(instance.private_vb(), nullptr);
        }
    }
}

TEST_P(ModelInstanceEs2, MaterialsFollowTheRecords)
{
    using namespace texture_stage_values;
    cModelControllerBase masked("props.masked");
    ASSERT_EQ(masked.materials().size(), 1u);
    const GraphicsMaterial* m = masked.materials()[0].material();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->m_samplers.size(), 2u);
    EXPECT_EQ(m->m_samplers[0].m_texture, resources->Texture("white"));
    EXPECT_EQ(m->m_samplers[1].m_texture, resources->Texture("mask"));
    // Addressing: 3 clamps, anything else repeats.
    EXPECT_EQ(m->m_samplers[0].m_samplerState->addressU, TADDRESS_CLAMP);
    EXPECT_EQ(m->m_samplers[0].m_samplerState->addressV, TADDRESS_CLAMP);
    EXPECT_EQ(m->m_samplers[1].m_samplerState->addressU, TADDRESS_WRAP);
    EXPECT_EQ(m->m_samplers[1].m_samplerState->addressV, TADDRESS_CLAMP);
    // Texture x primary colour, then the mask multiplies the alpha only.
    ASSERT_EQ(m->m_stages.size(), 2u);
    EXPECT_EQ(m->m_stages[0],
              TextureStageState(kModulate, kModulate, kTexture, kPrimaryColor, kTexture, kPrimaryColor));
    EXPECT_EQ(m->m_stages[1].colorOp, kReplace);
    EXPECT_EQ(m->m_stages[1].colorArg1, kPrevious);
    EXPECT_EQ(m->m_stages[1].alphaOp, kModulate);
    EXPECT_EQ(m->m_stages[1].alphaArg1, kTexture);
    EXPECT_EQ(m->m_stages[1].alphaArg2, kPrevious);
    BlendStateDesc alpha;
    alpha.enabled = true;
    EXPECT_EQ(m->m_blendState, g->CreateBlendState(alpha));
    EXPECT_EQ(masked.materials()[0].primitive_count(), 2u);

    // A texture nobody registered: logged, the sampler has none.
    {
        StderrCapture capture;
        cModelControllerBase lost("props.lost");
        EXPECT_NE(capture.Text().find("texture missing: nowhere"), std::string::npos);
        ASSERT_EQ(lost.materials().size(), 1u);
        EXPECT_EQ(lost.materials()[0].material()->m_samplers[0].m_texture, nullptr);
    }

    // Loaded without textures: LoadTextures fetches them, once.
    cModelControllerBase later;
    {
        StderrCapture capture;
        later.Load("props.lost", false);
        EXPECT_EQ(capture.Text().find("texture missing"), std::string::npos);
    }
    later.Load("props.masked", false);
    EXPECT_FALSE(later.textures_loaded());
    EXPECT_EQ(later.materials()[0].material()->m_samplers[0].m_texture, nullptr);
    later.LoadTextures();
    EXPECT_TRUE(later.textures_loaded());
    EXPECT_EQ(later.materials()[0].material()->m_samplers[0].m_texture, resources->Texture("white"));
    later.materials()[0].replace_texture(0, res_ptr<cTextureResource>("green"));
    later.LoadTextures();
    EXPECT_EQ(later.materials()[0].material()->m_samplers[0].m_texture, resources->Texture("green"));

    // Sampler numbers past the material are ignored; offsets move every sampler.
    later.materials()[0].replace_texture(7, res_ptr<cTextureResource>("red"));
    later.set_texture_offset(0.25f, 0.5f);
    EXPECT_EQ(later.materials()[0].get_offset(), cVector2d(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(later.materials()[0].material()->m_samplers[1].m_matrix[13], 0.5f);
}

TEST(ModelMaterialAddressing, TexturesBeyondTheAddressingRangeRepeat)
{
    cTestDevice device;
    ASSERT_TRUE(device.Open(16, 16, GlApi::Gles2)) << device.LastError();
    cTestModelResources resources;
    sGSceneSource source;
    sSourceModel m = QuadModel("five", 0, 0, 1, 1, 0.5f, {"a"});
    // u addressing 3, 0, 1, 2, and a fifth texture set to clamp whose entry
    // the file will not have.
    const uint32_t values[5] = {3, 0, 1, 2, 3};
    m.materials[0].textures.clear();
    for (uint32_t v : values)
        m.materials[0].textures.push_back({"t", v, 3});
    source.models.push_back(m);
    sGSceneImage image;
    ASSERT_TRUE(BuildGSceneImage(source, image));
    ASSERT_EQ(image.tables.materials.size(), 1u);
    image.tables.materials[0].addresses.end -= 1;  // four entries for five textures
    std::vector<uint8_t> bytes;
    SerializeGSceneImage(image, bytes);
    ASSERT_TRUE(resources.AddSceneBytes("addr", bytes));

    StderrCapture capture;  // the textures are missing: logged, not wanted here
    cModelControllerBase five("addr.five");
    ASSERT_EQ(five.materials().size(), 1u);
    const GraphicsMaterial* mat = five.materials()[0].material();
    ASSERT_EQ(mat->m_samplers.size(), 5u);
    const int32_t expectU[5] = {TADDRESS_CLAMP, TADDRESS_WRAP, TADDRESS_WRAP, TADDRESS_WRAP, TADDRESS_WRAP};
    const int32_t expectV[5] = {TADDRESS_CLAMP, TADDRESS_CLAMP, TADDRESS_CLAMP, TADDRESS_CLAMP, TADDRESS_WRAP};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(mat->m_samplers[k].m_samplerState->addressU, expectU[k]) << "texture " << k;
        EXPECT_EQ(mat->m_samplers[k].m_samplerState->addressV, expectV[k]) << "texture " << k;
    }
}

TEST_P(ModelInstanceTest, DrawsWithMaterialsAndColours)
{
    cModelControllerBase board("props.board");
    ASSERT_NE(board.model(), nullptr);
    struct Frame {
        const char* name;
        bool mirrored;
        sColor color;
        sRGBA left, right;
    };
    const Frame frames[] = {
        {"plain", false, sColor(1, 1, 1, 1), {255, 0, 0, 255}, {255, 255, 255, 255}},
        // Mirrored in x: the halves swap, and the turned-around triangles
        // still draw (front faces culled instead of back faces).
        {"mirrored and tinted", true, sColor(0.5f, 1, 0, 1), {128, 255, 0, 255}, {128, 0, 0, 255}},
        // Blended over the black of the cleared frame.
        {"half transparent", false, sColor(0, 0, 1, 0.5f), {0, 0, 0, 255}, {0, 0, 128, 255}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        // A copy shares the materials and draws the same.
        cModelControllerBase copy;
        copy = board;
        BeginFrame();
        if (f.mirrored)
            g->SetWorldMatrix(cMatrix4x4(cVector3d(0, 0, 0), cVector3d(-1, 1, 1)));
        const enCullFaceMode before = g->GetCullMode();
        copy.render(f.color);
        EXPECT_EQ(g->GetCullMode(), before);
        EXPECT_EQ(g->m_constColor, f.color);
        EXPECT_EQ(g->GetDrawCallCount(), 2u);  // one per material
        sViewImage frame;
        ASSERT_TRUE(device.ReadFrame(frame));
        if (f.mirrored)
            device.SaveFrame(std::string("model_instance_") + GlApiName(GetParam()) + ".png");
        g->EndScene();
        EXPECT_TRUE(RgbNear(frame, 16, 32, f.left)) << "left half " << PixelText(frame, 16, 32);
        EXPECT_TRUE(RgbNear(frame, 48, 32, f.right)) << "right half " << PixelText(frame, 48, 32);
    }
}

TEST_P(ModelInstanceEs2, CopiesShareMaterialsAndOwnTheirVertices)
{
    auto source = std::make_unique<cModelControllerBase>("props.wobble");
    ASSERT_NE(source->animator(), nullptr);
    ASSERT_NE(source->private_vb(), nullptr);
    cModelControllerBase copy(*source);
    ASSERT_NE(copy.private_vb(), nullptr);
    EXPECT_NE(copy.private_vb(), source->private_vb());
    EXPECT_EQ(copy.vertex_buffer(), copy.private_vb());
    EXPECT_EQ(copy.first_vertex(), 0u);
    EXPECT_EQ(copy.end_vertex(), 3u);
    ASSERT_NE(copy.animator(), nullptr);
    EXPECT_NE(copy.animator(), source->animator());
    EXPECT_EQ(copy.animator()->instance(), &copy);

    // One material for both: a texture replaced through the copy shows in
    // the source.
    copy.materials()[0].replace_texture(0, res_ptr<cTextureResource>("green"));
    EXPECT_EQ(source->materials()[0].material(), copy.materials()[0].material());
    EXPECT_EQ(source->materials()[0].material()->m_samplers[0].m_texture, resources->Texture("green"));
    // A texture object given directly sticks through the next draw, which
    // would otherwise take the resource's texture back.
    cTexture* red = resources->Texture("red");
    copy.materials()[0].replace_texture(0, red);

    // The source animates its own copy; deleting it leaves the copy whole.
    source->animator()->play(0, sPlayInfo("wave"));
    source->animator()->set_time(1.f);  // looped: wraps to the start
    source->animator()->update(0.5f);
    source->render(sColor(1, 1, 1, 1));
    const void* sv = source->lockVB(LOCK_READONLY);
    ASSERT_NE(sv, nullptr);
    EXPECT_TRUE(Near(PositionAt(sv, source->private_vb()->stride(), 2), cVector3d(3, 0, 0.5f)))
        << Text(PositionAt(sv, source->private_vb()->stride(), 2));
    source->unlockVB();
    source.reset();

    BeginFrame();
    copy.render(sColor(1, 1, 1, 1));
    EXPECT_EQ(g->GetDrawCallCount(), 1u);
    EXPECT_EQ(g->GetTexture(0), red);
    g->EndScene();
    const void* cv = copy.lockVB(LOCK_READONLY);
    ASSERT_NE(cv, nullptr);
    // The model's vertices as loaded: the copy's animator never played.
    const unsigned stride = copy.private_vb()->stride();
    const cVector3d loaded[3] = {cVector3d(0, 0, 0.5f), cVector3d(1, 0, 0.5f), cVector3d(1, 1, 0.5f)};
    for (unsigned v = 0; v < 3; ++v)
        EXPECT_TRUE(Near(PositionAt(cv, stride, v), loaded[v])) << "vertex " << v;
    copy.unlockVB();
}

TEST_P(ModelInstanceEs2, AnInstanceOfAReloadedResourceDrawsNothingUntilLoadedAgain)
{
    cModelControllerBase board("props.board");
    cModelControllerBase wobble("props.wobble");
    ASSERT_NE(board.model(), nullptr);
    ASSERT_NE(wobble.animator(), nullptr);
    wobble.animator()->play(0, sPlayInfo("wave"));

    // The new file has the models in another order and fewer vertices: any
    // use of the old records would read freed or foreign memory.
    sGSceneSource smaller;
    smaller.models.push_back(Named(QuadModel("x", 0, 0, 1, 1, 0.5f, {}), "wobble"));
    smaller.models.push_back(QuadModel("board", -1, -1, 1, 1, 0.5f, {"white"}));
    ASSERT_TRUE(resources->ReplaceScene("props", smaller));

    EXPECT_TRUE(board.is_stale());
    EXPECT_EQ(board.model(), nullptr);
    EXPECT_EQ(board.vertex_buffer(), nullptr);
    {
        StderrCapture capture;
        BeginFrame();
        board.render(sColor(1, 1, 1, 1));
        board.render(sColor(1, 1, 1, 1));
        wobble.animator()->update(0.25f);
        wobble.animator()->get_effect_data(nullptr);  // reads no table of the old scene
        wobble.animator()->play(0, sPlayInfo("wave"));
        wobble.render(sColor(1, 1, 1, 1));
        EXPECT_EQ(g->GetDrawCallCount(), 0u);
        EXPECT_EQ(board.lockVB(LOCK_READONLY), nullptr);
        EXPECT_EQ(board.lockIB(LOCK_READONLY), nullptr);
        g->EndScene();
        const std::string log = capture.Text();
        const std::string line = "model \"props.board\": its gscene resource was reloaded";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once: " << log;
    }
    // Loading again picks up the new scene.
    EXPECT_TRUE(board.Load("props.board"));
    EXPECT_FALSE(board.is_stale());
    EXPECT_EQ(board.materials().size(), 1u);
    BeginFrame();
    board.render(sColor(1, 1, 1, 1));
    EXPECT_EQ(g->GetDrawCallCount(), 1u);
    g->EndScene();
}

INSTANTIATE_TEST_SUITE_P(Api, ModelInstanceTest, ::testing::ValuesIn(AllGlApis()),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });
INSTANTIATE_TEST_SUITE_P(Api, ModelInstanceEs2, ::testing::Values(GlApi::Gles2),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });

/*
 * Builds a small drawable scene for each test and tears it down again. SetUp opens the device,
 * loads the shaders, makes the quad models, registers two object types with the scene's factory
 * and sets the camera. A test then calls Load to turn XML into objects, DrawFrame to render them
 * and read the pixels back, and WorldPixel with ColorNear to check the result. Probe objects drawn
 * on the way append the device's state to a journal that all of them share through one file-level
 * pointer.
 */
#include "support_render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "graphics.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "texture.h"

namespace {

// Borrowed, not owned: it points at the running fixture's vector, and null turns recording off.
std::vector<sProbeRecord>* g_journal = nullptr;

std::string ShaderDataDir()
{
    // Without the environment variable the path is relative, so it then depends on the working
    // directory.
    const char* data = std::getenv("ENGINE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/../../data/shaders";
}

}  // namespace

// ---------------------------------------------------------------------------
// Object types
// ---------------------------------------------------------------------------

const char ModelObject::sm_typeKey[] = "test_model";

ModelObject::ModelObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    // The object holds a pointer to its own member and the member one back, so neither may outlive
    // the other.
    SetRender(&render);
    render.set_object(this);
}

// Members are destroyed before the base class, so the base must let go of render here or it would
// be left with a dangling pointer.
ModelObject::~ModelObject() { SetRender(nullptr); }

const char ProbeObject::sm_typeKey[] = "test_probe";

ProbeObject::ProbeObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    properties().SetFlag(cObjectProperty::FLAG_RENDER_SELF, true);
}

void ProbeObject::SetJournal(std::vector<sProbeRecord>* journal) { g_journal = journal; }

void ProbeObject::Render()
{
    cGameObject::Render();
    // Drawing without a journal or a ready device is allowed and records nothing.
    if (g_journal == nullptr || !Singletone<cGraphics>::m_bReady)
        return;
    cGraphics* g = Singletone<cGraphics>::sm_pInstance;
    sProbeRecord r;
    r.name = GetName();
    r.target = g->GetRenderTarget();
    r.stack = g->GetRenderTargetStack().size();
    r.viewport = GlesGraphicsObject::m_viewport;
    r.lighting = g->IsLightingEnabled();
    r.camera = g->GetCurrentCamera();
    g_journal->push_back(r);
}

// ---------------------------------------------------------------------------
// Fixture
// ---------------------------------------------------------------------------

std::string QuadModelName(const std::string& colour) { return "quads." + colour; }

void SceneRenderTest::SetUp()
{
    // A failed assertion leaves SetUp early, but GoogleTest still calls TearDown, which must cope
    // with members that were never set.
    ASSERT_TRUE(m_dev.Open(m_viewSize, m_viewSize, GetParam())) << m_dev.LastError();
    m_g = m_dev.Device();
    m_g->Lock();
    if (m_g->IsShadersOn())
        cShaderResource::Register();
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(ShaderDataDir()));

    m_res.reset(new cTestModelResources());
    const struct {
        const char* name;
        uint8_t r, g, b, a;
    } colours[] = {{"red", 255, 0, 0, 255},   {"green", 0, 255, 0, 255}, {"blue", 0, 0, 255, 255},
                   {"white", 255, 255, 255, 255}, {"half", 255, 255, 255, 128}};
    sGSceneSource source;
    for (const auto& c : colours) {
        const std::string texture = std::string("tex_") + c.name;
        m_res->AddTexture(texture, c.r, c.g, c.b, c.a);
        source.models.push_back(model_test::QuadModel(c.name, -16.f, -16.f, 16.f, 16.f, 0.f, {texture}));
    }
    // Four RGBA texels, two per row: opaque red, then fully transparent, in both rows.
    m_res->AddTexture("tex_left", 2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0});
    source.models.push_back(model_test::QuadModel("left", -16.f, -16.f, 16.f, 16.f, 0.f, {"tex_left"}));
    // A white quad whose texture frames step through a grid: "flip" plays
    // once in half a second.
    sSourceModel sheet = model_test::QuadModel("sheet", -16.f, -16.f, 16.f, 16.f, 0.f, {"tex_white"});
    sheet.has_frame_grid = true;
    sheet.frame_grid = {0.5f, 0.5f, 4, 2};
    // The flags are 0 here, where "wave" below passes ANIMATION_SET_LOOPED.
    sheet.animation_sets = {{"flip", 0.f, 3.f, 0.5f, 0}};
    source.models.push_back(sheet);
    // A white quad that morphs (its corners stay put): "wave" loops over 2 s.
    sSourceModel wobble = model_test::QuadModel("wobble", -16.f, -16.f, 16.f, 16.f, 0.f, {"tex_white"});
    wobble.key_times = {0.f, 1.f};
    sSourceMorphChannel corners;
    corners.element = MORPH_ELEMENT_POSITION;
    // Both keys copy the same vertex positions, so the morph runs without changing the shape that
    // a test sees.
    for (int k = 0; k < 2; ++k) {
        std::vector<float> key;
        for (const sSourceVertex& v : wobble.vertices)
            key.insert(key.end(), {v.position.x, v.position.y, v.position.z});
        corners.keys.push_back(key);
    }
    wobble.morph_channels = {corners};
    wobble.animation_sets = {{"wave", 0.f, 1.f, 2.f, ANIMATION_SET_LOOPED}};
    source.models.push_back(wobble);
    ASSERT_TRUE(m_res->AddScene("quads", source));

    m_scene = Singletone<cGameScene>::instance();
    m_scene->GetObjectFactory().RegisterClass<ModelObject>();
    m_scene->GetObjectFactory().RegisterClass<ProbeObject>();
    cCamera& camera = m_scene->GetCamera()->GetCamera();
    // The quads at z 0 lie 1800 units from the camera, inside the 1 to 2000 depth range set on the
    // next line.
    camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    camera.SetOrthoOffs(-m_viewSize / 2, -m_viewSize / 2, m_viewSize, m_viewSize, 1.f, 2000.f);
    ProbeObject::SetJournal(&m_journal);
}

void SceneRenderTest::TearDown()
{
    // The journal is a member of this fixture, so the static pointer must not survive it.
    ProbeObject::SetJournal(nullptr);
    // The objects go before the resources they hold, the resources before
    // the device.
    for (auto it = m_loaded.rbegin(); it != m_loaded.rend(); ++it)
        cGameObject::Delete(*it);
    m_loaded.clear();
    // Null if SetUp stopped before fetching the scene. The update comes after the deletions and
    // before the files and resources are released.
    if (m_scene != nullptr)
        m_scene->Update(0.f);
    m_files.clear();
    m_res.reset();
}

cGameObject* SceneRenderTest::Load(const std::string& xml, const std::string& name)
{
    // Unload leaves m_files alone and a failed load stays in it, so the number never repeats
    // within a test: "fixture0.rscene", then "fixture1.rscene".
    const std::string file = name + std::to_string(m_files.size()) + ".rscene";
    m_dir.Write(file, xml);
    m_files.emplace_back(new cSceneResource(name, cResourceLoader(m_dir.Abs(file), false)));
    cSceneResource* scene = m_files.back().get();
    if (!scene->Load() || scene->get() == nullptr) {
        // This records a failure but doesn't stop the test, so callers must be ready for a null
        // result.
        ADD_FAILURE() << "the scene does not load:\n" << xml;
        return nullptr;
    }
    cGameObject* top = m_scene->CreateObject(scene->get(), m_scene->GetCamera());
    if (top == nullptr) {
        ADD_FAILURE() << "the scene makes no object:\n" << xml;
        return nullptr;
    }
    m_loaded.push_back(top);
    m_scene->Update(0.f);
    return top;
}

void SceneRenderTest::Unload(cGameObject* top)
{
    // Taken off the list first, so that TearDown doesn't delete the object a second time.
    m_loaded.erase(std::remove(m_loaded.begin(), m_loaded.end(), top), m_loaded.end());
    cGameObject::Delete(top);
}

void SceneRenderTest::DrawFrame(sViewImage& frame, const std::string& png)
{
    m_g->BeginScene();
    m_scene->Render();
    // The pixels are read before EndScene. A failed assertion returns from this function only, and
    // the calling test goes on.
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    if (!png.empty()) {
        EXPECT_FALSE(m_dev.SaveFrame(png).empty());
    }
    m_g->EndScene();
}

sRGBA SceneRenderTest::WorldPixel(const sViewImage& frame, float x, float y) const
{
    // World y points up and image rows go down, hence the flip: with a view of 64, world (10, -5)
    // is pixel (42, 37). Fractions are cut off, and no bounds are checked here.
    return PixelAt(frame, static_cast<int>(x + m_viewSize / 2), static_cast<int>(m_viewSize / 2 - y));
}

std::string ColorText(const sRGBA& c)
{
    char text[64];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}

bool ColorNear(const sRGBA& a, const sRGBA& b, int tolerance)
{
    // Comparing as int in both directions avoids unsigned wrap-around. The limit is inclusive:
    // with tolerance 3, 255 matches 252 but not 251. Alpha counts like the colours.
    auto near = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

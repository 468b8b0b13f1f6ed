// The scene's render pass: the draw order (sort word, opaque first, depth)
// and what collection leaves out, a scene of models drawn through the
// default camera and a perspective camera into a PNG, the lighting switched
// per entry, the turning picture of an upside-down device, and the
// render-target stack left as each frame found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "game_scene.h"
#include "game_scene_render.h"
#include "graphics.h"
#include "iphone_application.h"
#include "stderr_capture.h"
#include "game_light.h"
#include "support_render.h"

namespace {

// ---------------------------------------------------------------------------
// Order and collection (no drawing)
// ---------------------------------------------------------------------------

struct Entry {
    const char* name;
    // Compared before anything else; the smaller value is drawn first.
    int sort;
    bool opaque;
    // Used as the z translation. A smaller z is nearer, so 10 comes before 20 among opaque entries
    // and after it among transparent ones.
    float z;
};

// Builds one object per entry, sorts the render list made from them and returns the names in draw
// order. The list only points at objects under the local root, so the names are copied out while
// the root still exists.
std::vector<std::string> SortedNames(const std::vector<Entry>& entries)
{
    cRootObject root("root");
    std::vector<sRenderData> list;
    for (const Entry& e : entries) {
        cGameObject* o = new cGameObject(e.name, &root);
        o->SetSort(e.sort);
        o->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, e.z)));
        list.push_back(sRenderData(o, nullptr, e.opaque ? sRenderData::OPAQUE_BIT : 0u));
    }
    // The geometry is brought up to date after the local matrices are set and before the sort,
    // which goes by depth.
    root.update_geometry(true, true);
    std::vector<GameSceneRender::sSortKey> scratch;
    GameSceneRender::SortRenderList(list, scratch);
    std::vector<std::string> names;
    for (const sRenderData& d : list)
        names.push_back(d.object->GetName());
    return names;
}

// Each case lets one rule decide against those below it. In the first, "zero" is transparent and
// at z 50 but still precedes the opaque "one" at z 0, because sort 0 is less than 1.
TEST(RenderOrder, SortWordThenOpaqueThenDepth)
{
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::vector<std::string> order;
    } cases[] = {
        {"the smaller sort first, whatever z or opacity",
         {{"one", 1, true, 0.f}, {"zero", 0, false, 50.f}},
         {"zero", "one"}},
        {"equal sort: opaque before transparent, even a nearer transparent one",
         {{"glass", 0, false, 1.f}, {"wall", 0, true, 30.f}},
         {"wall", "glass"}},
        {"opaque front to back",
         {{"far", 0, true, 20.f}, {"near", 0, true, 10.f}},
         {"near", "far"}},
        {"transparent back to front",
         {{"near", 0, false, 10.f}, {"far", 0, false, 20.f}},
         {"far", "near"}},
        {"negative sort values first",
         {{"a", 3, false, 0.f}, {"b", -2, false, 0.f}, {"c", 0, true, 0.f}},
         {"b", "c", "a"}},
        {"ties keep the collection order",
         {{"first", 0, false, 5.f}, {"second", 0, false, 5.f}, {"third", 0, false, 5.f}},
         {"first", "second", "third"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SortedNames(c.entries), c.order) << c.what;
}

TEST(RenderOrder, LongListsSortLikeAStableSort)
{
    // Enough entries for several merge passes, with many ties.
    std::mt19937 random(7);
    cRootObject root("root");
    std::vector<sRenderData> list;
    // Four sort values, five depths and two opacities make at most 40 different keys for 1000
    // entries, about 25 entries to a key. The fixed seed gives the same list on every run.
    for (int i = 0; i < 1000; ++i) {
        cGameObject* o = new cGameObject("o" + std::to_string(i), &root);
        o->SetSort(int(random() % 4));
        o->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, float(random() % 5))));
        list.push_back(sRenderData(o, nullptr, (random() % 2) ? sRenderData::OPAQUE_BIT : 0u));
    }
    root.update_geometry(true, true);
    // Copied before the sort, which reorders the list in place; both sorts must start from the
    // same order.
    std::vector<sRenderData> expected = list;
    // The comparison function is the reference here, so this test shows that the keyed sort agrees
    // with it. Whether the order itself is right is left to the case table above.
    std::stable_sort(expected.begin(), expected.end(), GameSceneRender::obj_compare);
    std::vector<GameSceneRender::sSortKey> scratch;
    GameSceneRender::SortRenderList(list, scratch);
    ASSERT_EQ(list.size(), expected.size());
    // Tied entries are equal in every sorted value, so only the object pointers can show that
    // their order was kept.
    for (std::size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(list[i].object, expected[i].object) << i;
}

TEST(RenderOrder, CollectionSkipsTransparentSubtreesAndMarksOnlyFullyOpaqueEntries)
{
    // A made-up address that is never dereferenced here. It only has to come out of the collection
    // unchanged, so collecting must not look inside the camera.
    const cCamera* camera = reinterpret_cast<const cCamera*>(0x40);
    cRootObject root("root");
    // Makes a plain object that asks to be drawn itself. The "opaque" property is only a request:
    // the entry gets its opaque bit when the alpha is full as well.
    auto drawn = [](const std::string& name, cGameObject* parent, float alpha, bool opaque) {
        cGameObject* o = new cGameObject(name, parent);
        o->properties().SetFlag(cObjectProperty::FLAG_RENDER_SELF, true);
        o->properties().SetVariable("opaque", opaque ? "true" : "false");
        o->geometry().SetLocalColor(sColor(1.f, 1.f, 1.f, alpha));
        return o;
    };
    // An alpha of 0.00005 counts as invisible. The child has an alpha of 1 of its own but is still
    // left out, since the whole subtree is skipped with its parent.
    cGameObject* ghost = drawn("ghost", &root, 0.00005f, true);
    drawn("inside_ghost", ghost, 1.f, true);
    // Just as transparent as the ghost, but the highlight keeps it in the list, as its box has to
    // be drawn.
    cGameObject* marked = drawn("marked_ghost", &root, 0.00005f, false);
    marked->SetHighlightType(HighlightTypes::BOUNDING_BOX);
    // Marked opaque, but at alpha 0.99 it has to blend, so it is collected without the opaque bit.
    drawn("almost", &root, 0.99f, true);
    drawn("solid", &root, 1.f, true);
    drawn("hidden", &root, 1.f, true)->SetVisible(false);
    root.update_geometry(true, true);

    std::vector<sRenderData> list;
    // A copy goes into the collection, so the pointer the entries are compared with stays as it
    // was.
    const cCamera* current = camera;
    root.PreRender(list, current);
    std::vector<std::pair<std::string, bool>> seen;
    for (const sRenderData& d : list) {
        EXPECT_EQ(d.camera, camera);
        seen.emplace_back(d.object->GetName(), (d.flags & sRenderData::OPAQUE_BIT) != 0);
    }
    // Nothing is sorted here, so the entries stand in the order the objects were created.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"marked_ghost", false}, {"almost", false}, {"solid", true}};
    EXPECT_EQ(seen, expected);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

class RenderPassTest : public SceneRenderTest { };

// Local matrix text of a translation.
std::string At(float x, float y, float z)
{
    // The identity axes and then the translation: At(-16, 16, 10) ends in "-16.000000 16.000000
    // 10.000000".
    return "local=\"1 0 0 0 1 0 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
           "\"";
}

TEST_P(RenderPassTest, ModelsThroughTheDefaultAndAPerspectiveCamera)
{
    // Left: three quads through the default (orthographic) camera; right: a
    // quad seen through a perspective camera placed later in the tree.
    Load("<scene>"
         "<object name=\"flat\">"
         "<test_model name=\"red\" model=\"quads.red\" " + At(-16, 16, 10) + "/>"
         "<test_model name=\"green\" model=\"quads.green\" " + At(-8, 8, 0) + "/>"
         "<test_model name=\"blue\" model=\"quads.blue\" sort=\"1\" " + At(-16, -16, 100) + "/>"
         "</object>"
         "<object name=\"world\">"
         "<test_model name=\"far_white\" model=\"quads.white\" " + At(24, 0, 32) + "/>"
         "<camera name=\"eye\" fov=\"90\" znear=\"1\" zfar=\"100\"/>"
         "</object>"
         "</scene>");
    m_scene->Update(0.f);  // the camera's projection is built at its update

    sViewImage frame;
    DrawFrame(frame, "scene_render_models_" + GlApiName(GetParam()) + ".png");
    const struct {
        // World units with the origin in the middle of the 64 x 64 picture and y upwards, so -28,
        // 28 is pixel 4, 4. The quads are 32 units wide: red covers x -32..0 and y 0..32, green x
        // -24..8 and y -8..24, which leaves this corner to red alone.
        float x, y;
        sRGBA colour;
        const char* what;
    } probes[] = {
        {-28, 28, {255, 0, 0, 255}, "red alone"},
        {-12, 12, {0, 255, 0, 255}, "green over the farther red"},
        {-12, -4, {0, 0, 255, 255}, "blue over green by its sort, though farther"},
        {-28, -28, {0, 0, 255, 255}, "blue alone"},
        {20, 0, {255, 255, 255, 255}, "the perspective quad (x 40..63 on screen)"},
        {4, 0, {0, 255, 0, 255}, "left of the perspective quad"},
        {20, -28, {0, 0, 0, 0}, "nothing"},
    };
    for (const auto& p : probes) {
        const sRGBA c = WorldPixel(frame, p.x, p.y);
        EXPECT_TRUE(ColorNear(c, p.colour)) << p.what << ": " << ColorText(c);
    }
    // The perspective quad's edges: 32 units wide at distance 32 under a
    // 90 degree view covers a quarter of the screen from its centre out.
    EXPECT_TRUE(ColorNear(PixelAt(frame, 41, 32), sRGBA{255, 255, 255, 255})) << PixelText(frame, 41, 32);
    // At distance 32 a 90 degree view reaches 32 units to each side of the centre, one unit to a
    // pixel. The quad's left edge at x 8 therefore falls on pixel 40: 41 is inside and 39 outside.
    // Its upper edge at y 16 falls on pixel row 16, so row 12 is above it.
    EXPECT_FALSE(ColorNear(PixelAt(frame, 39, 32), sRGBA{255, 255, 255, 255})) << PixelText(frame, 39, 32);
    EXPECT_FALSE(ColorNear(PixelAt(frame, 52, 12), sRGBA{255, 255, 255, 255})) << PixelText(frame, 52, 12);
    // Only the four models count; the grouping objects and the camera add no entry.
    EXPECT_EQ(m_scene->GetRenderPass().GetStats().entries, 4u);
}

TEST_P(RenderPassTest, LightingFollowsEachEntrysLightRecWhileLightsExist)
{
    // The sort values 1 to 3 fix the order in which the probes are drawn, and with it the order of
    // the journal records.
    cGameObject* form = Load("<scene>"
                             "<scene_light name=\"sun\"/>"
                             "<test_probe name=\"lit\" light_rec=\"true\" sort=\"1\"/>"
                             "<test_probe name=\"plain\" sort=\"2\"/>"
                             "<test_probe name=\"lit_again\" light_rec=\"true\" sort=\"3\"/>"
                             "</scene>");
    cGameLight* sun = static_cast<cGameLight*>(form->children().FindChild("sun"));
    ASSERT_NE(sun, nullptr);

    struct Expect {
        bool lit, plain, litAgain;
    };
    // Draws one frame with the given lighting switch and returns the state each probe saw, in draw
    // order. The switch is set before Render because the pass takes it as the frame's own state
    // and restores it at the end. The journal is cleared first, as the probes add to it in every
    // frame.
    auto frame = [&](bool lightingAtStart) {
        m_journal.clear();
        m_g->BeginScene();
        m_g->EnableLight(lightingAtStart);
        m_scene->Render();
        EXPECT_EQ(m_g->IsLightingEnabled(), lightingAtStart) << "the frame puts the switch back";
        m_g->EndScene();
        EXPECT_EQ(m_journal.size(), 3u);
        std::vector<bool> states;
        for (const sProbeRecord& r : m_journal)
            states.push_back(r.lighting);
        return states;
    };

    EXPECT_EQ(frame(true), (std::vector<bool>{true, false, true}));
    // Lighting starts on and the first probe keeps it; it goes off for "plain" and on again for
    // the last, which makes two changes. The counts are read before another frame is drawn.
    EXPECT_EQ(m_scene->GetRenderPass().GetStats().light_changes, 2u) << "switched only where it changes";
    EXPECT_GE(sun->GetLight()->GetNumber(), 0) << "a light the collection reached is on";

    // An entry's "light_rec" can keep lighting on only within a frame that started with it on; it
    // cannot override the frame's switch.
    EXPECT_EQ(frame(false), (std::vector<bool>{false, false, false})) << "lighting off for the frame stays off";

    // A hidden light is not reached: it goes off, but lights still exist.
    sun->SetVisible(false);
    // The probes are still lit as before: what allows the switch is that a light exists, not that
    // it was reached.
    EXPECT_EQ(frame(true), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(sun->GetLight()->GetNumber(), -1);

    // Without any light, an entry that needs lighting switched on does not
    // get it (the first keeps the frame's own state).
    sun->Delete();
    // The first probe finds lighting already on and needs no switch. "plain" turns it off, and
    // with no light left the third cannot turn it on again. The light's pointer must not be used
    // after the Delete.
    EXPECT_EQ(frame(true), (std::vector<bool>{true, false, false}));
}

TEST_P(RenderPassTest, AnUpsideDownTurnShowsTheOldPictureTurningIntoTheNew)
{
    // The orientation belongs to the application singleton and not to the scene, so the test sets
    // it back to portrait at its end.
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    Load("<scene><test_model name=\"mark\" model=\"quads.red\" " + At(-16, 16, 0) + "/></scene>");
    GameSceneRender& pass = m_scene->GetRenderPass();
    m_scene->SetRotationSupport(true);

    // Takes pixels counted from the top left, unlike the world positions of the model test.
    auto redAt = [](const sViewImage& f, int x, int y) { return ColorNear(PixelAt(f, x, y), sRGBA{255, 0, 0, 255}); };
    sViewImage upright, turning, settled;
    // The upright frame has to be drawn first: it is the old picture, and the turn starts from the
    // orientation it was drawn in.
    DrawFrame(upright);
    EXPECT_TRUE(redAt(upright, 16, 16)) << "top left: " << PixelText(upright, 16, 16);

    // Upside down: the first frame still shows the old picture (it turns
    // by half a turn from there) ...
    app->SetOrientation(ORIENTATION_PORTRAIT_UPSIDE_DOWN);
    DrawFrame(turning, "scene_render_turning_" + GlApiName(GetParam()) + ".png");
    // The rotation time is what is left of the turn, and a full turn takes 0.5. Drawing starts the
    // turn, but only Update counts it down.
    EXPECT_FLOAT_EQ(pass.GetRotationTime(), 0.5f);
    EXPECT_TRUE(redAt(turning, 16, 16)) << PixelText(turning, 16, 16);
    // The turning picture goes through a render target, which must be off the stack again once the
    // frame is done.
    EXPECT_TRUE(m_g->GetRenderTargetStack().empty());

    // ... and once the turn has run out the frame is drawn directly, turned.
    m_scene->Update(0.2f);
    EXPECT_FLOAT_EQ(pass.GetRotationTime(), 0.3f);
    app->SetOrientation(ORIENTATION_PORTRAIT);
    DrawFrame(turning);
    // Of 0.5 there were 0.3 left, so 0.2 had been turned, and that is what the way back takes.
    // Reversing once more gives 0.5 - 0.2 = 0.3 again.
    EXPECT_FLOAT_EQ(pass.GetRotationTime(), 0.2f) << "turning back reverses from where the turn is";
    app->SetOrientation(ORIENTATION_PORTRAIT_UPSIDE_DOWN);
    DrawFrame(turning);
    EXPECT_FLOAT_EQ(pass.GetRotationTime(), 0.3f);
    // The step is longer than the 0.3 left; the time stops at 0 and does not go negative.
    m_scene->Update(0.5f);
    EXPECT_FLOAT_EQ(pass.GetRotationTime(), 0.f);
    DrawFrame(settled, "scene_render_upside_down_" + GlApiName(GetParam()) + ".png");
    // Half a turn about the centre of the 64 pixel picture takes the mark from 16, 16 to 64 - 16 =
    // 48 on both axes.
    EXPECT_TRUE(redAt(settled, 48, 48)) << "bottom right: " << PixelText(settled, 48, 48);
    EXPECT_FALSE(redAt(settled, 16, 16)) << PixelText(settled, 16, 16);

    // Between the landscape and the portrait pair nothing turns.
    app->SetOrientation(ORIENTATION_LANDSCAPE_LEFT);
    // The frame has to be drawn before the check, since a change of orientation is noticed while
    // drawing.
    DrawFrame(settled);
    EXPECT_FLOAT_EQ(pass.GetRotationTime(), 0.f);
    app->SetOrientation(ORIENTATION_PORTRAIT);
    m_scene->SetRotationSupport(false);
}

// An object whose update leaves a render target pushed (nothing in the
// system does; the objects that draw off screen take such targets off and
// push as many again for their draw).
class LeakingObject : public cGameObject {
public:
    static const char sm_typeKey[];
    LeakingObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    // The base update runs first, then one null target is pushed, so every update leaves the stack
    // one deeper unless an enclosing object takes it off.
    void Update(float dt) override
    {
        cGameObject::Update(dt);
        Singletone<cGraphics>::sm_pInstance->PushRT(nullptr);
    }

protected:
    // Protected, so code outside the class can neither delete such an object directly nor make one
    // on the stack; the factory creates it.
    ~LeakingObject() override = default;
};
const char LeakingObject::sm_typeKey[] = "test_leaking";

TEST_P(RenderPassTest, EveryFrameLeavesTheRenderTargetStackAsItFoundIt)
{
    // The factory must know the type before the first fixture is loaded, because the fixtures name
    // it as a tag.
    m_scene->GetObjectFactory().RegisterClass<LeakingObject>();
    // Each kind of object that draws off screen, for a few frames each.
    std::vector<std::string> fixtures = {
        "<scene><render_target name=\"rt\" force=\"true\"><test_leaking/><test_model model=\"quads.red\"/>"
        "</render_target></scene>",
        "<scene><camera_screen name=\"screen\" model=\"quads.white\"><camera_ex name=\"camera\"/><test_leaking/>"
        "</camera_screen></scene>",
        "<scene><render_target name=\"rt\" force=\"true\"><test_model model=\"quads.red\"/></render_target></scene>",
        "<scene><camera_screen name=\"screen\" model=\"quads.white\"><camera_ex name=\"camera\" fov=\"60\"/>"
        "<test_model model=\"quads.red\"/></camera_screen></scene>",
        "<scene><camera_screen name=\"plain\" use_rt=\"false\"><test_model model=\"quads.red\"/></camera_screen>"
        "</scene>",
        "<scene><render_target name=\"outer\" force=\"true\"><render_target name=\"inner\" force=\"true\">"
        "<test_model model=\"quads.green\"/></render_target></render_target></scene>",
    };
    // The post effects and the motion blur are only tried where the API is GLES2.
    if (Gles2()) {
        fixtures.push_back("<scene><test_model model=\"quads.red\"/><posteffect name=\"fx\" sort=\"1\" "
                           "effect=\"pe_hblur, pe_vblur\"/><test_model model=\"quads.blue\" sort=\"2\"/></scene>");
        fixtures.push_back("<scene><posteffect name=\"empty\" effect=\"\"/><test_model model=\"quads.blue\" "
                           "sort=\"2\"/></scene>");
        fixtures.push_back("<scene><motionblur name=\"blur\"><test_model model=\"quads.red\"/></motionblur></scene>");
    }
    for (const std::string& xml : fixtures) {
        SCOPED_TRACE(xml);
        cGameObject* form = Load(xml);
        // Opened after the load, so it holds only what the three frames print and no message from
        // loading.
        StderrCapture log;
        // Several frames in a row, so that a target left behind by one of them would still be
        // there for the next.
        for (int frame = 0; frame < 3; ++frame) {
            m_scene->Update(0.02f);
            EXPECT_TRUE(m_g->GetRenderTargetStack().empty()) << "the update took what it left";
            m_g->BeginScene();
            // Measured after BeginScene, so that only what Render itself pushes and pops is
            // judged.
            const std::size_t before = m_g->GetRenderTargetStack().size();
            m_scene->Render();
            EXPECT_EQ(m_g->GetRenderTargetStack().size(), before);
            EXPECT_EQ(m_g->GetRenderTarget(), nullptr) << "the frame ends on the screen";
            m_g->EndScene();
        }
        // Equal stack sizes are not enough: the pass removes leftover targets itself and logs that
        // they were "left pushed". Without this check such a repair would pass for a balanced
        // frame.
        EXPECT_EQ(log.Text().find("left pushed"), std::string::npos) << "the pass had to clean up";
        // Each scene is taken down before the next is loaded, so every fixture is drawn alone.
        Unload(form);
    }
}

// Runs each drawing test once for every GL API and puts the API's name into the test name. The
// RenderOrder tests draw nothing and run only once.
INSTANTIATE_TEST_SUITE_P(Api, RenderPassTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

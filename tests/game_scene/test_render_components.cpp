// The render components: the model render's property words, animation
// controls, highlight, depth writing and texture caching; the model
// instance's restore mark; the bounding-box outline and its colours.
#include <gtest/gtest.h>

#include "animator.h"
#include "bbox_render.h"
#include "graphics.h"
#include "graphics_material.h"
#include "model_render.h"
#include "support_render.h"
#include "word_dictionary.h"

namespace {

// Drives the model render component through loaded scenes, then checks its state and the pixels it
// produces. Property words set on an object travel to the component and on into its materials,
// while animation and highlight calls show up after an update or a drawn frame. Vertex copies,
// late texture loading and depth writing are checked through the controller and the device state.
// The last tests cover the outline colours, which are computed from an address, and the drawn
// bounding box.
class ComponentTest : public SceneRenderTest {
protected:
    // The cast is unchecked, so the name has to belong to a test_model. A name that is not found
    // gives null.
    ModelObject* Model(cGameObject* form, const std::string& name)
    {
        return static_cast<ModelObject*>(form->children().FindChild(name));
    }
};

TEST_P(ComponentTest, ModelRenderPropertyWords)
{
    cGameObject* form = Load("<scene><test_model name=\"m\" model=\"quads.red\"/></scene>");
    ModelObject* m = Model(form, "m");
    ASSERT_NE(m, nullptr);
    // Points into the materials of the model loaded now. It is used until the "model" word loads
    // another one below and not after that.
    GraphicsMaterial* material = m->render.controller().materials().front().material();
    using namespace render_state_values;

    // Matching is case-sensitive: "LINEAR" is unknown and gives 0. As the row before it set 2,
    // this also shows that an unknown value resets the filter instead of keeping the old one.
    const struct {
        const char* word;
        const char* value;
        int filter;  // -1: not a filter case
    } filters[] = {{"filter", "true", 1}, {"filter", "linear", 1}, {"filter", "false", 0},
                   {"filter", "anisotropic", 2}, {"filter", "LINEAR", 0}};
    for (const auto& c : filters) {
        m->properties().SetVariable(c.word, c.value);
        EXPECT_EQ(m->render.GetFilter(), c.filter) << c.value;
        // The component's own value is not enough; drawing uses the sampler state of the material,
        // so the word has to reach that too.
        EXPECT_EQ(material->m_samplers[0].m_samplerState->filter, c.filter) << c.value;
    }

    // "alpha_blend" decides whether blending is on, and "intensive" picks the destination factor:
    // one adds the colours up, one minus source alpha mixes them. "intensive" alone does not turn
    // blending on.
    const struct {
        const char* alphaBlend;
        const char* intensive;
        bool enabled;
        int destination;
    } blends[] = {{"true", "false", true, kOneMinusSrcAlpha},
                  {"1", "1", true, kOne},
                  {"0", "1", false, 0},
                  {"false", "false", false, 0}};
    for (const auto& c : blends) {
        m->properties().SetVariable("alpha_blend", c.alphaBlend);
        m->properties().SetVariable("intensive", c.intensive);
        ASSERT_NE(material->m_blendState, nullptr);
        EXPECT_EQ(material->m_blendState->enabled, c.enabled) << c.alphaBlend << " " << c.intensive;
        // With blending off the factors have no effect, so the destination of 0 in those rows is a
        // filler that is not compared.
        if (c.enabled) {
            EXPECT_EQ(material->m_blendState->colorSrc, kSrcAlpha);
            EXPECT_EQ(material->m_blendState->colorDst, c.destination) << c.alphaBlend << " " << c.intensive;
        }
    }

    // Words the component does not know go back to the object.
    EXPECT_EQ(m->render.OnSetUnregisteredProperty(cWordDictionary::WORD_3D, "true"), 0);
    EXPECT_EQ(m->render.OnSetUnregisteredProperty(cWordDictionary::WORD_SORT, "4"), 0);
    m->properties().SetVariable("sort", "4");
    EXPECT_EQ(m->GetSort(), 4);

    // "model" loads another model and its box; an unknown one leaves none.
    m->properties().SetVariable("model", "quads.nothing");
    // The old model must not linger after a failed load, and neither must its box, or the object
    // would keep the bounds of something it no longer draws.
    EXPECT_EQ(m->render.model()->model(), nullptr);
    EXPECT_TRUE(m->geometry().GetLocalBBox().IsEmpty());
    m->properties().SetVariable("model", "quads.blue");
    ASSERT_NE(m->render.model()->model(), nullptr);
    EXPECT_FLOAT_EQ(m->geometry().GetLocalBBox().max.x, 16.f);
}

TEST_P(ComponentTest, ModelRenderAnimationControls)
{
    cGameObject* form = Load("<scene><test_model name=\"plain\" model=\"quads.red\"/>"
                             "<test_model name=\"wobble\" model=\"quads.wobble\"/></scene>");
    cModelRender& plain = Model(form, "plain")->render;
    cModelRender& wobble = Model(form, "wobble")->render;

    // Without an animator everything is idle.
    plain.play("wave");
    // Without an animator the calls are accepted and ignored: time and length stay 0 and the
    // direction reads as forward.
    plain.set_progress(0.5f);
    EXPECT_FALSE(plain.is_animation_playing());
    EXPECT_FLOAT_EQ(plain.time(), 0.f);
    EXPECT_FLOAT_EQ(plain.length(), 0.f);
    EXPECT_TRUE(plain.is_forward());
    EXPECT_EQ(plain.animation_name(), "");

    wobble.play("wave");
    EXPECT_TRUE(wobble.is_animation_playing("wave"));
    EXPECT_TRUE(wobble.is_selected_animation("wave"));
    EXPECT_FALSE(wobble.is_animation_playing("other"));
    EXPECT_FLOAT_EQ(wobble.length(), 2.f);
    wobble.set_progress(0.5f);
    // Progress is a fraction of the length, so 0.5 of 2 seconds is a time of 1 second.
    EXPECT_FLOAT_EQ(wobble.time(), 1.f);
    wobble.set_forward(false);
    EXPECT_FALSE(wobble.is_forward());
    // Put back to forward before the update below, which would otherwise count the time down.
    wobble.set_forward(true);
    // The object's animation front reaches the component.
    form->animation().Stop();
    EXPECT_FALSE(wobble.is_animation_playing());
    // Stopping keeps the selected animation and its time. That is what lets resume go on without
    // naming the animation again.
    EXPECT_TRUE(wobble.is_selected_animation("wave"));
    wobble.resume();
    EXPECT_TRUE(wobble.is_animation_playing());
    m_scene->Update(0.25f);
    // Resumed at 1 second, plus 0.25 from the update.
    EXPECT_FLOAT_EQ(wobble.time(), 1.25f);
}

TEST_P(ComponentTest, RestorePassMarksPrivateVertexCopiesForTheModelRender)
{
    cGameObject* form = Load("<scene><test_model name=\"plain\" model=\"quads.red\"/>"
                             "<test_model name=\"wobble\" model=\"quads.wobble\"/></scene>");
    cModelController& plain = Model(form, "plain")->render.controller();
    cModelController& wobble = Model(form, "wobble")->render.controller();
    EXPECT_TRUE(plain.IsRestoreObject());
    // The animated model has its own vertex copy to write to. That copy is what can be lost, as
    // the next checks show.
    ASSERT_NE(wobble.private_vb(), nullptr);

    GlesGraphicsObject::RestoreAll();
    EXPECT_FALSE(plain.vertices_lost()) << "it draws from the scene's buffer";
    EXPECT_TRUE(wobble.vertices_lost());

    // A stopped animator with nothing selected leaves the mark; once an
    // animation is selected the update writes the copy and clears it.
    m_scene->Update(0.1f);
    EXPECT_TRUE(wobble.vertices_lost());
    Model(form, "wobble")->render.play("wave");
    // Stopped again but with "wave" still selected, so the update has a pose to write although
    // nothing is playing.
    Model(form, "wobble")->render.stop();
    m_scene->Update(0.1f);
    EXPECT_FALSE(wobble.vertices_lost());

    // Copies are in the list as long as they live.
    const std::size_t before = GlesGraphicsObject::RestoreObjectCount();
    {
        // Copying a controller adds a further entry to the restore list and makes a separate
        // vertex buffer. Sharing the buffer would let two animations overwrite each other.
        cModelController copy(wobble);
        EXPECT_EQ(GlesGraphicsObject::RestoreObjectCount(), before + 1);
        EXPECT_NE(copy.private_vb(), wobble.private_vb());
    }
    EXPECT_EQ(GlesGraphicsObject::RestoreObjectCount(), before);
}

TEST_P(ComponentTest, HighlightDrawsAFlatColourUnderTheModel)
{
    // Left half opaque red, right half transparent: the highlight shows
    // through the right half only.
    cGameObject* form = Load("<scene><test_model name=\"m\" model=\"quads.left\"/></scene>");
    ModelObject* m = Model(form, "m");
    sViewImage plain, lit;
    // Drawn before the highlight is set, to show that the right half is empty on its own.
    DrawFrame(plain);
    m->SetHighlightType(HighlightTypes::HIGHLIGHT);
    DrawFrame(lit, "components_highlight_" + GlApiName(GetParam()) + ".png");

    EXPECT_TRUE(ColorNear(WorldPixel(lit, -8, 0), sRGBA{255, 0, 0, 255})) << ColorText(WorldPixel(lit, -8, 0));
    EXPECT_TRUE(ColorNear(WorldPixel(plain, 8, 0), sRGBA{0, 0, 0, 0})) << ColorText(WorldPixel(plain, 8, 0));
    // The colour depends on the component's address and may differ between runs, so the expected
    // value is computed from the same address. A channel of 0.5 at half strength becomes 0.25 *
    // 255 + 0.5, cut to 64.
    const sColor flat = BBoxRender::GenerateColor(&m->render);
    // Half of the flat colour over the cleared (black, transparent) screen.
    const sRGBA expected{uint8_t(flat.r * 0.5f * 255.f + 0.5f), uint8_t(flat.g * 0.5f * 255.f + 0.5f),
                         uint8_t(flat.b * 0.5f * 255.f + 0.5f), 128};
    EXPECT_TRUE(ColorNear(WorldPixel(lit, 8, 0), expected, 3))
        << ColorText(WorldPixel(lit, 8, 0)) << " against " << ColorText(expected);
    // The model keeps its own textures.
    EXPECT_NE(m->render.controller().materials().front().material()->m_samplers[0].m_textureRes.get(), nullptr);
}

TEST_P(ComponentTest, OpaqueModelsWriteDepth)
{
    // "near" is drawn first (sort), then "far" behind it: only a model that
    // wrote its depth hides what is drawn behind it later.
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "not opaque");
        // "near" spans x from -16 to 16 and "far", shifted by 8, from -8 to 24. The pixel at x = 4
        // is covered by both, the one at x = 20 by "far" alone.
        cGameObject* form = Load(std::string("<scene><test_model name=\"near\" model=\"quads.red\" opaque=\"") +
                                 (opaque ? "true" : "false") +
                                 "\"/><test_model name=\"far\" model=\"quads.green\" sort=\"1\" "
                                 "local=\"1 0 0 0 1 0 0 0 1 8 0 50\"/></scene>");
        sViewImage frame;
        DrawFrame(frame);
        const sRGBA overlap = WorldPixel(frame, 4, 0);
        EXPECT_TRUE(ColorNear(overlap, opaque ? sRGBA{255, 0, 0, 255} : sRGBA{0, 255, 0, 255})) << ColorText(overlap);
        EXPECT_TRUE(ColorNear(WorldPixel(frame, 20, 0), sRGBA{0, 255, 0, 255}));
        // This tells something in the opaque round; in the other one the condition holds whatever
        // the device state is.
        EXPECT_TRUE(m_g->IsZWriteEnabled() || !opaque) << "depth writing is put back";
        // Removes the first round's models, which would otherwise be drawn again in the second.
        Unload(form);
    }
}

// A model object whose component loads its textures at the first draw.
class LateModelObject : public cGameObject {
public:
    LateModelObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
    {
        // The link goes both ways: the object draws through the component, and the component needs
        // its object.
        SetRender(&render);
        render.set_object(this);
    }
    // Members are destroyed before the base class, so without this the base destructor would still
    // hold a pointer to a component that is already gone.
    ~LateModelObject() override { SetRender(nullptr); }
    cModelRender render{false};
};

TEST_P(ComponentTest, TexturesLoadLaterWhenAskedAndBeforeTheFirstDraw)
{
    cGameObject* form = Load("<scene/>");
    LateModelObject* m = new LateModelObject("late", form);
    m->SetModel("quads.blue");
    // Here is_cached means that the textures are still waiting to be loaded. The material exists
    // already, but its sampler has no texture.
    EXPECT_TRUE(m->render.is_cached());
    EXPECT_EQ(m->render.controller().materials().front().material()->m_samplers[0].m_texture, nullptr);
    m_scene->Update(0.f);
    sViewImage frame;
    DrawFrame(frame);
    // Drawing the frame loaded the textures and ended the waiting state. The blue pixel shows that
    // they were there in time for that same draw.
    EXPECT_FALSE(m->render.is_cached());
    EXPECT_TRUE(ColorNear(WorldPixel(frame, 0, 0), sRGBA{0, 0, 255, 255})) << ColorText(WorldPixel(frame, 0, 0));
}

// ---------------------------------------------------------------------------
// Bounding-box outline
// ---------------------------------------------------------------------------

TEST(BBoxColours, SevenColoursFromTheAddress)
{
    // k = (address / 8) % 7 + 1: bits 0, 1, 2 of k give red, green, blue.
    const sColor expected[7] = {{0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {0, 0, 0.5f, 1},
                                {0.5f, 0, 0.5f, 1}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
    // Two rounds of seven show the colours repeating: n = 7 gives k = 1 again, red as for n = 0.
    // The 3 added to the address is lost in the division by 8. The pointers are made up and must
    // not be followed.
    for (uintptr_t n = 0; n < 14; ++n) {
        const void* address = reinterpret_cast<const void*>(8 * n + 3);
        EXPECT_TRUE(BBoxRender::GenerateColor(address) == expected[n % 7]) << n;
        const uint32_t word = BBoxRender::GenerateColorWord(address);
        EXPECT_EQ(word >> 24, 255u);
        // Red sits in the lowest byte and alpha in the highest. A channel of 0.5 gives 127, since
        // 127.5 is cut and not rounded.
        EXPECT_EQ(word & 0xFF, expected[n % 7].r > 0 ? 127u : 0u) << n;
    }
}

TEST_P(ComponentTest, BoundingBoxOutlineShowsThroughWhatWasDrawnBefore)
{
    // An opaque red quad in front (drawn first), then the outline of a box
    // behind it; a zero-sized box draws without failing.
    cGameObject* form = Load("<scene><test_model name=\"wall\" model=\"quads.red\" opaque=\"true\" "
                             "local=\"1 0 0 0 1 0 0 0 1 0 0 -10\"/>"
                             "<test_probe name=\"box\" sort=\"1\" local=\"1 0 0 0 1 0 0 0 1 0 0 40\"/>"
                             "<test_probe name=\"dot\" sort=\"1\"/></scene>");
    cGameObject* box = form->children().FindChild("box");
    cGameObject* dot = form->children().FindChild("dot");
    // The half-pixel edges put the lines on pixel centres, so which column they light does not
    // hang on rounding. With the object's z of 40 the box lies behind the wall at -10.
    box->geometry().SetLocalBBox(cBoundingBox(cVector3d(-10.5f, -10.5f, 0.f), cVector3d(10.5f, 10.5f, 30.f)));
    box->SetHighlightType(HighlightTypes::BOUNDING_BOX);
    // The two corners are equal, so the edges have no length.
    dot->geometry().SetLocalBBox(cBoundingBox(cVector3d(20.5f, 20.5f, 0.f), cVector3d(20.5f, 20.5f, 0.f)));
    dot->SetHighlightType(HighlightTypes::BOUNDING_BOX);
    m_scene->Update(0.f);

    sViewImage frame;
    DrawFrame(frame, "components_bbox_" + GlApiName(GetParam()) + ".png");
    // Computed from the object's address here, whereas the highlight test uses the address of the
    // render component.
    const sColor c = BBoxRender::GenerateColor(box);
    const sRGBA line{uint8_t(c.r > 0 ? 127 : 0), uint8_t(c.g > 0 ? 127 : 0), uint8_t(c.b > 0 ? 127 : 0), 255};
    // The left edge at x = -10.5 is the pixel column 21.
    const sRGBA edge = PixelAt(frame, 21, 32);
    EXPECT_TRUE(ColorNear(edge, line, 2)) << ColorText(edge) << " against " << ColorText(line);
    // The outline consists of lines, so the middle of the box still shows the wall.
    EXPECT_TRUE(ColorNear(PixelAt(frame, 32, 32), sRGBA{255, 0, 0, 255})) << "inside: the wall";
    EXPECT_TRUE(m_g->IsZEnabled()) << "the depth test is put back";
    // Lines need another primitive type. If it were not put back, triangles drawn afterwards would
    // come out as lines.
    EXPECT_EQ(m_g->GetPrimitiveType(), PRIMITIVE_TRIANGLES);
}

// Runs the suite once for each graphics API; the API's name in the picture names keeps the saved
// frames apart.
INSTANTIATE_TEST_SUITE_P(Api, ComponentTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

// System texts: the mode "font_type" chooses for the language, colours and
// custom symbols, the texture of the TrueType and the platform modes and its
// quad in the box, the registry that frees the textures of texts not drawn
// and regenerates everything after a lost context, failures, language
// changes, making the texture on a loader thread, and a frame of all the
// text objects together.
#include <gtest/gtest.h>

#include <thread>

#include "file.h"
#include "framework_hooks.h"
#include "game_edit.h"
#include "game_system_text.h"
#include "game_text.h"
#include "gl_view.h"
#include "scene_resource.h"
#include "stderr_capture.h"
#include "support_text.h"
#include "text_manager.h"
#include "texture.h"

namespace {

// Every test here may overwrite the process-wide language, so the fixture keeps the value found at
// construction and puts it back after the test. Without that, a test ending in "en" would choose
// the modes of whatever runs next.
class SystemTextTest : public TextSceneTest {
protected:
    // Runs also when an ASSERT has left the test early, so the language is restored on every way
    // out, before the base takes its scene down.
    void TearDown() override
    {
        GetCurrentLocalization() = m_language;
        TextSceneTest::TearDown();
    }
    // The cast is unchecked: the name has to belong to a system_text element of the form, or the
    // pointer is used as the wrong type.
    cGameSystemText* Find(cGameObject* form, const std::string& name)
    {
        return static_cast<cGameSystemText*>(form->children().FindChild(name));
    }
    // The quad's corner x, y, z, u, v (0 bottom left, 1 top left, 2 top right, 3 bottom right).
    static const float* Corner(const cGameSystemText* t, int k) { return t->GetQuad() + 5 * k; }
    bool Lit(const sViewImage& frame, float x, float y) { return WorldPixel(frame, x, y).a > 0 || WorldPixel(frame, x, y).r > 100; }

    // A copy taken by value before the test body runs. A reference would follow the tests' own
    // assignments and restore nothing.
    const std::string m_language = GetCurrentLocalization();
};

TEST_P(SystemTextTest, TheFontTypeChoosesTheModeForTheLanguage)
{
    using M = cGameSystemText;
    // "cjk" is the mode expected for the five codes looped over below, "other" the one for the
    // rest. The last row shows that an unknown type behaves like "ttf_device": TrueType for "en",
    // the platform for "ja".
    const struct {
        const char* type;
        M::enMode other;
        M::enMode cjk;
    } cases[] = {
        {"generate_device", M::MODE_BITMAP, M::MODE_PLATFORM}, {"generate_ttf", M::MODE_BITMAP, M::MODE_TRUETYPE},
        {"device", M::MODE_PLATFORM, M::MODE_PLATFORM},         {"ttf_device", M::MODE_TRUETYPE, M::MODE_PLATFORM},
        {"ttf", M::MODE_TRUETYPE, M::MODE_TRUETYPE},            {"anything", M::MODE_TRUETYPE, M::MODE_PLATFORM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(M::ModeFor(c.type, "en"), c.other);
        for (const char* language : {"ja", "ko", "zh", "zhcn", "zhou"})
            EXPECT_EQ(M::ModeFor(c.type, language), c.cjk) << language;
        EXPECT_EQ(M::ModeFor(c.type, "jp"), c.other) << "only exact codes are CJK";
    }

    // Through the objects: without a font type the platform draws, also
    // for Japanese.
    GetCurrentLocalization() = "ja";
    cGameObject* form = Load("<scene><system_text name=\"none\" text=\"a\"/>"
                             "<system_text name=\"ttf\" font_type=\"generate_ttf\" font_name=\"dejavu\" text=\"a\"/></scene>");
    // The platform mode is recognised by neither of the other two modes being set.
    EXPECT_FALSE(Find(form, "none")->IsTrueTypeMode());
    EXPECT_FALSE(Find(form, "none")->IsBitmapMode());
    EXPECT_TRUE(Find(form, "ttf")->IsTrueTypeMode());
    GetCurrentLocalization() = "en";
    // The same "generate_ttf" that gave TrueType under "ja" gives the bitmap mode under "en". The
    // language is set before the load because the mode is already settled when the load returns.
    form = Load("<scene><system_text name=\"bitmap\" font_type=\"generate_ttf\" font_id=\"0\" text=\"a\"/></scene>",
                "english");
    cGameSystemText* bitmap = Find(form, "bitmap");
    EXPECT_TRUE(bitmap->IsBitmapMode());
    // A later type does not leave the bitmap mode; no texture is ever made.
    bitmap->properties().SetVariable("font_type", "ttf");
    // For "en" the table above gives TrueType for "ttf", so this holds only because an object
    // already in the bitmap mode ignores the new type.
    EXPECT_TRUE(bitmap->IsBitmapMode());
    sViewImage frame;
    DrawFrame(frame);
    EXPECT_EQ(bitmap->GetTexture(), nullptr);
    EXPECT_GT(bitmap->GetTextRender().text()->m_render.size(), 0u) << "drawn by the text render";
}

TEST_P(SystemTextTest, ColoursAndCustomSymbolsAreRead)
{
    // The element has no text: the colours and symbols are checked as soon as the property is set,
    // without a draw.
    cGameObject* form = Load("<scene><system_text name=\"t\" font_type=\"ttf\" font_name=\"dejavu\"/></scene>");
    cGameSystemText* t = Find(form, "t");
    const struct {
        const char* text;
        sColor colour;
    } colours[] = {
        {"FF00FF00", sColor(0.f, 1.f, 0.f, 1.f)},    // AARRGGBB
        {"1 0 1 0", sColor(0.f, 1.f, 0.f, 1.f)},     // alpha, red, green, blue
        {"80ff0000", sColor(1.f, 0.f, 0.f, 128.f / 255.f)},
        {"nothing", sColor(1.f, 1.f, 1.f, 1.f)},
    };
    // The rows share one object, so their order matters: "nothing" comes after the half
    // transparent red and must give white, not leave the earlier colour standing.
    for (const auto& c : colours) {
        SCOPED_TRACE(c.text);
        t->properties().SetVariable("system_text_color", c.text);
        EXPECT_TRUE(t->GetTextColor() == c.colour);
        // The colour is kept in the object and handed on to its font; both copies have to agree.
        EXPECT_TRUE(t->GetFont().GetColor() == c.colour);
    }

    m_res->AddTexture("star", 255, 255, 0);
    // The list is read as pairs of symbol and texture name. "*" with "star" is kept, "#" is
    // dropped because its texture is unknown, and "+" is dropped because no name follows it. The
    // texture is therefore added before the property is set.
    t->properties().SetVariable("custom_symbols", "*,star,#,no_such_texture,+");
    ASSERT_EQ(t->GetFont().GetCustomSymbols().size(), 1u);
    EXPECT_EQ(t->GetFont().GetCustomSymbols().begin()->first, L'*');
}

TEST_P(SystemTextTest, TheTextureIsPlacedInTheBoxByTheAlignment)
{
    cGameObject* form = Load("<scene>"
                             "<system_text name=\"cc\" model=\"boxes.wide\" font_type=\"ttf\" font_name=\"dejavu\""
                             " alignment=\"cc\" text=\"Hi\"/>"
                             "<system_text name=\"ct\" model=\"boxes.wide\" font_type=\"ttf\" font_name=\"dejavu\""
                             " alignment=\"ct\" text=\"Hi\"/>"
                             "<system_text name=\"r\" model=\"boxes.wide\" font_type=\"ttf\" font_name=\"dejavu\""
                             " alignment=\"r\" text=\"Hi\"/>"
                             "<system_text name=\"wide\" model=\"boxes.small\" font_type=\"ttf\" font_name=\"dejavu\""
                             " alignment=\"cc\" text=\"Unbreakablylongword\"/>"
                             "<system_text name=\"free\" font_type=\"ttf\" font_name=\"dejavu\" text=\"Hi\"/>"
                             "</scene>");
    // Made at load.
    cGameSystemText* cc = Find(form, "cc");
    // Fatal on failure, since the size of this texture is read below.
    ASSERT_NE(cc->GetTexture(), nullptr);
    EXPECT_TRUE(Singletone<SystemTextsManager>::instance()->IsRegistered(cc));
    // The size of the text is measured from the quad itself: right x minus left x, top y minus
    // bottom y. The exact size depends on the rasterised glyphs, so only a lower limit is checked
    // and the positions below are worked out from w and h.
    const float w = Corner(cc, 2)[0] - Corner(cc, 0)[0];
    const float h = Corner(cc, 1)[1] - Corner(cc, 0)[1];
    EXPECT_GT(w, 10.f);
    EXPECT_GT(h, 10.f);
    // u and v reach as far as the text within the power-of-two texture.
    EXPECT_FLOAT_EQ(Corner(cc, 2)[3], w / static_cast<float>(cc->GetTexture()->GetWidth()));
    // The lower edge carries the larger v. A text 24 high in a texture 32 high would end at v =
    // 0.75, and the unused rest of the texture stays outside the quad.
    EXPECT_FLOAT_EQ(Corner(cc, 0)[4], h / static_cast<float>(cc->GetTexture()->GetHeight()));
    // The wide box runs from -100 to 100 and from -20 to 20. A text 20 wide would leave 180 free,
    // half of it on the left, and start at -10; one 24 high would have its top at 20 - 16 / 2 =
    // 12.
    EXPECT_FLOAT_EQ(Corner(cc, 0)[0], -100.f + (200.f - w) / 2.f);
    EXPECT_FLOAT_EQ(Corner(cc, 1)[1], 20.f - (40.f - h) / 2.f);
    // The top letter centres as the centre letter does.
    EXPECT_FLOAT_EQ(Corner(Find(form, "ct"), 1)[1], Corner(cc, 1)[1]);
    // Aligned right, the quad ends on the box's right edge, whatever its width.
    EXPECT_FLOAT_EQ(Corner(Find(form, "r"), 2)[0], 100.f);
    EXPECT_FLOAT_EQ(Corner(Find(form, "r"), 1)[1], 20.f) << "no vertical letter: at the top";
    // Wider than its box: at the box's left edge whatever the alignment.
    EXPECT_FLOAT_EQ(Corner(Find(form, "wide"), 0)[0], -30.f);
    // Without a model the box is 450 x 250 around the origin.
    EXPECT_FLOAT_EQ(Corner(Find(form, "free"), 0)[0], -225.f);
    // Half of 250: with neither model nor alignment the text sits at the left and the top of the
    // default box.
    EXPECT_FLOAT_EQ(Corner(Find(form, "free"), 1)[1], 125.f);

    // A new alignment shows only with the next texture.
    cc->properties().SetVariable("alignment", "l");
    // The quad is worked out together with the texture, so it still has the centred position and w
    // is still its width. The new text below makes the old texture stale, and the next draw places
    // the quad by "l".
    EXPECT_FLOAT_EQ(Corner(cc, 0)[0], -100.f + (200.f - w) / 2.f);
    cc->properties().SetVariable("text", "Hi!");
    sViewImage frame;
    DrawFrame(frame);
    EXPECT_FLOAT_EQ(Corner(cc, 0)[0], -100.f);
}

TEST_P(SystemTextTest, ThePlatformDrawsTextsWithoutAFontType)
{
    cGameObject* form = Load("<scene><system_text name=\"t\" model=\"boxes.wide\" alignment=\"cc\""
                             " system_text_color=\"ffff0000\" text=\"Hello\"/></scene>");
    cGameSystemText* t = Find(form, "t");
    ASSERT_NE(t->GetTexture(), nullptr);
    // The picture's own size, all of it shown.
    const float w = Corner(t, 2)[0] - Corner(t, 0)[0];
    // Unlike the TrueType quad, which covers part of a larger texture, this one is as wide as the
    // used width and its u and v run up to 1.
    EXPECT_FLOAT_EQ(w, static_cast<float>(t->GetTexture()->GetUsedWidth()));
    EXPECT_FLOAT_EQ(Corner(t, 2)[3], 1.f);
    EXPECT_FLOAT_EQ(Corner(t, 0)[4], 1.f);
    sViewImage frame;
    DrawFrame(frame, std::string("system_text_platform_") + GlApiName(GetParam()) + ".png");
    // White letters tinted by the text's colour.
    int red = 0, other = 0;
    // Samples the whole 200 x 40 box one unit apart. Counting points instead of testing chosen
    // ones keeps the test independent of the glyph shapes of the platform's font.
    for (float x = -100.f; x < 100.f; x += 1.f)
        for (float y = -20.f; y < 20.f; y += 1.f) {
            const sRGBA c = WorldPixel(frame, x, y);
            if (c.r > 100)
                ++red;
            // White multiplied by opaque red leaves no green or blue, so a single point above this
            // limit means that letters were drawn without the tint.
            if (c.g > 60 || c.b > 60)
                ++other;
        }
    EXPECT_GT(red, 40);
    EXPECT_EQ(other, 0);
}

TEST_P(SystemTextTest, TexturesOfTextsNotDrawnForACycleAreFreed)
{
    cGameObject* form = Load("<scene><system_text name=\"a\" model=\"boxes.wide\" font_type=\"ttf\""
                             " font_name=\"dejavu\" text=\"A\"/>"
                             "<system_text name=\"b\" model=\"boxes.small\" font_type=\"ttf\""
                             " font_name=\"dejavu\" text=\"B\"/></scene>");
    cGameSystemText* a = Find(form, "a");
    cGameSystemText* b = Find(form, "b");
    SystemTextsManager* registry = Singletone<SystemTextsManager>::instance();
    sViewImage frame;
    // Two ordinary cycles first, to show that a text drawn in each of them keeps its texture.
    DrawFrame(frame);
    DrawFrame(frame);
    ASSERT_NE(b->GetTexture(), nullptr);

    // Hidden: the cycle after the one it missed takes its texture.
    b->SetVisible(false);
    // A zero step: no time passes between hiding the text and drawing the next frame.
    m_scene->Update(0.f);
    DrawFrame(frame);
    // The first frame without b still finds it drawn in the cycle before, so the texture stays.
    // The second finds a whole cycle without it and frees the texture.
    EXPECT_NE(b->GetTexture(), nullptr);
    DrawFrame(frame);
    EXPECT_EQ(b->GetTexture(), nullptr);
    // Being registered goes with having a texture: the object lives on, but the registry lets go
    // of it until a new texture is made.
    EXPECT_FALSE(registry->IsRegistered(b));
    EXPECT_NE(a->GetTexture(), nullptr);

    // Shown again: made anew at its next draw.
    b->SetVisible(true);
    m_scene->Update(0.f);
    DrawFrame(frame);
    EXPECT_NE(b->GetTexture(), nullptr);
    EXPECT_TRUE(registry->IsRegistered(b));

    // A lost context (the framework's hook): every texture goes and comes
    // back at the next draw.
    GetFrameworkHooks().regenerate_system_texts();
    // The textures are gone as soon as the hook returns, before a draw, so no text can draw with
    // an id of the lost context.
    EXPECT_EQ(a->GetTexture(), nullptr);
    EXPECT_EQ(b->GetTexture(), nullptr);
    EXPECT_EQ(registry->GetCount(), 0u);
    DrawFrame(frame);
    EXPECT_NE(a->GetTexture(), nullptr);
    EXPECT_NE(b->GetTexture(), nullptr);

    // A deleted text leaves the registry.
    cGameObject::Delete(b);
    // A pointer left behind here would have the registry reach into a deleted object at its next
    // cycle or at the next lost context.
    EXPECT_FALSE(registry->IsRegistered(b));
}

TEST_P(SystemTextTest, AFailedTextureIsNotTriedAgainUntilSomethingChanges)
{
    // Capturing starts before the load because the first attempt to make the texture, and its
    // error, happen there.
    StderrCapture capture;
    cGameObject* form = Load("<scene><system_text name=\"t\" font_type=\"ttf\" font_name=\"nothing\" text=\"x\"/>"
                             "</scene>");
    cGameSystemText* t = Find(form, "t");
    sViewImage frame;
    // Both draws find the text without a texture. If the failure were not remembered, each would
    // try again and log again.
    DrawFrame(frame);
    DrawFrame(frame);
    std::string log = capture.Text();
    // Counts how often one string occurs in the other, searching again from one past the last hit
    // until find gives npos.
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // Exactly one over the load and two draws: none would be a silent failure, more would be a
    // retry in every frame.
    EXPECT_EQ(count(log, "system text texture is null"), 1);
    EXPECT_EQ(count(log, "Error: freetype create face error because file not found nothing"), 1);
    // A null texture alone means "make it at the next draw"; the flag is what holds that back.
    // Setting "font_name" below clears it, so the following draw succeeds.
    EXPECT_TRUE(t->IsGenerationFailed());
    EXPECT_EQ(t->GetTexture(), nullptr);

    t->properties().SetVariable("font_name", "dejavu");
    DrawFrame(frame);
    EXPECT_NE(t->GetTexture(), nullptr);
    EXPECT_FALSE(t->IsGenerationFailed());
}

TEST_P(SystemTextTest, ANewFontNameOrSizeGivesTheOldFaceBack)
{
    cGameObject* form = Load("<scene><system_text name=\"t\" font_type=\"ttf\" font_name=\"dejavu\" text=\"a\"/>"
                             "</scene>");
    cGameSystemText* t = Find(form, "t");
    ASSERT_TRUE(t->GetFont().HasFace());
    // The count belongs to the library shared by all fonts, so the exact numbers here rely on this
    // being the only text with a face.
    EXPECT_EQ(TTFFont::s_library.GetFaceCount(), 1u);
    // Each round ends with a draw that opens a face again, so the second round also starts with
    // one to give back.
    for (const char* change : {"font_size", "font_name"}) {
        SCOPED_TRACE(change);
        // In the second round the name is set to the value it already has, and the face is given
        // back all the same: assigning counts, not differing.
        t->properties().SetVariable(change, std::string(change) == "font_size" ? "30" : "dejavu");
        EXPECT_FALSE(t->GetFont().HasFace());
        EXPECT_EQ(TTFFont::s_library.GetFaceCount(), 0u);
        sViewImage frame;
        DrawFrame(frame);
        // Back to one and not two: the old face was released, not just replaced.
        EXPECT_EQ(TTFFont::s_library.GetFaceCount(), 1u);
    }
    EXPECT_EQ(t->GetFont().GetSize(), 30);
}

TEST_P(SystemTextTest, ALanguageChangeReachesOnlyTheTextRender)
{
    cTextManager* texts = Singletone<cTextManager>::instance();
    // Added before the load, because "text_id" is looked up while the form is being read.
    texts->add_text("default", "default", "title", L"Start");
    cGameObject* form = Load("<scene><system_text name=\"t\" font_type=\"ttf\" font_name=\"dejavu\""
                             " text_id=\"title\"/></scene>");
    cGameSystemText* t = Find(form, "t");
    cTexture* before = t->GetTexture();
    ASSERT_NE(before, nullptr);
    // Adding under the same three keys replaces the text, which stands in for another language's
    // table.
    texts->add_text("default", "default", "title", L"Anfang");
    t->ResetLocalization();
    EXPECT_EQ(t->GetTextRender().GetText(), L"Anfang");
    // The object keeps its own copy of the text beside the one in its text render, and the texture
    // shows that copy. ResetLocalization leaves both alone; setting the id again looks the text up
    // anew and drops the texture.
    EXPECT_EQ(t->GetText(), L"Start");
    EXPECT_EQ(t->GetTexture(), before);
    t->properties().SetVariable("text_id", "title");
    EXPECT_EQ(t->GetText(), L"Anfang");
    EXPECT_EQ(t->GetTexture(), nullptr) << "made anew at the next draw";
}

TEST_P(SystemTextTest, ATextLoadedOnALoaderThreadHasItsTextureBeforeItIsHandedOver)
{
    ScratchDir dir("system_text_loader");
    dir.Write("form.rscene", "<scene><system_text name=\"t\" model=\"boxes.wide\" font_type=\"ttf\""
                             " font_name=\"dejavu\" alignment=\"cc\" text=\"Loaded\"/></scene>");
    cSceneResource scene("form", cResourceLoader(dir.Abs("form.rscene"), false));
    ASSERT_TRUE(scene.Load() && scene.get() != nullptr);
    cGameObject* top = nullptr;
    // Created without a parent, so the object stays outside the scene's tree while the other
    // thread builds it. The join comes before top is read, so the two threads never work on the
    // scene at once.
    std::thread loader([&] { top = m_scene->CreateObject(scene.get(), nullptr); });
    loader.join();
    ASSERT_NE(top, nullptr);
    cGameSystemText* t = static_cast<cGameSystemText*>(top->children().FindChild("t"));
    ASSERT_NE(t->GetTexture(), nullptr);
    // OpenGL never hands out 0 as a texture name, so the texture already exists on the graphics
    // side before anything was drawn.
    EXPECT_NE(t->GetTexture()->GetTextureId(), 0u);

    // The hand-over: only this thread hangs the finished object under the camera.
    m_scene->SetParent(top, m_scene->GetCamera());
    m_scene->Update(0.f);
    sViewImage frame;
    DrawFrame(frame);
    EXPECT_EQ(t->GetTexture() != nullptr, true);
    int lit = 0;
    // One row through the middle of the box is enough, since "cc" centres the text on it.
    for (float x = -60.f; x < 60.f; x += 1.f)
        lit += WorldPixel(frame, x, 0.f).r > 100;
    EXPECT_GT(lit, 10) << "the loader's texture draws on the game thread";
    // Deleted here, while the scene resource it was created from still exists.
    cGameObject::Delete(top);
}

TEST_P(SystemTextTest, AFrameOfTextObjects)
{
    // Each "local" is nine numbers of an unturned, unscaled 3 x 3 matrix and then the position, so
    // "title" is centred at (0, 105).
    cGameObject* form = Load(
        "<scene>"
        "<text name=\"title\" model=\"boxes.wide\" font_id=\"1\" alignment=\"ct\" text=\"Text objects\""
        " local=\"1 0 0 0 1 0 0 0 1 0 105 0\"/>"
        "<text name=\"page1\" model=\"boxes.small\" font_id=\"1\" next_text=\"page2\""
        " text=\"This flows on into the next box\" local=\"1 0 0 0 1 0 0 0 1 -85 75 0\"/>"
        "<text name=\"page2\" model=\"boxes.tall\" font_id=\"1\" alignment=\"lt\""
        " local=\"1 0 0 0 1 0 0 0 1 -65 25 0\"/>"
        "<editbox name=\"edit\" model=\"boxes.small\" font_id=\"1\" alignment=\"lc\" text=\"edit\""
        " local=\"1 0 0 0 1 0 0 0 1 70 75 0\"/>"
        "<system_text name=\"ttf\" model=\"boxes.tall\" font_type=\"ttf\" font_name=\"dejavu\" font_size=\"14\""
        " alignment=\"cc\" system_text_color=\"ffffcc00\" text=\"TrueType text wraps in its box\""
        " local=\"1 0 0 0 1 0 0 0 1 65 20 0\"/>"
        "<system_text name=\"platform\" model=\"boxes.wide\" font_size=\"16\" alignment=\"cc\""
        " system_text_color=\"ff80c0ff\" text=\"a platform font\" local=\"1 0 0 0 1 0 0 0 1 0 -40 0\"/>"
        "<text name=\"road\" model=\"boxes.wide\" font_id=\"1\" spline=\"-100 -20 0 0 20 0 100 -20 0\""
        " text=\"along a road\" local=\"1 0 0 0 1 0 0 0 1 0 -95 0\"/>"
        "</scene>");
    ASSERT_NE(form, nullptr);
    m_scene->Update(0.01f);  // the caret shows
    sViewImage frame;
    // What does not fit "page1" is handed to "page2" while drawing, so the first frame settles the
    // chain and the second is the one examined.
    DrawFrame(frame);
    DrawFrame(frame, std::string("text_objects_") + GlApiName(GetParam()) + ".png");
    // Something of each is on the frame.
    const struct {
        // World rectangles around each object's box. "page1" is a 60 x 24 box centred at (-85,
        // 75), which gives x from -115 to -55 and y from 63 to 87.
        const char* what;
        float x0, y0, x1, y1;
    } regions[] = {{"title", -60.f, 100.f, 60.f, 125.f},   {"page1", -115.f, 63.f, -55.f, 87.f},
                   {"page2", -125.f, 0.f, -5.f, 55.f},     {"edit", 40.f, 63.f, 100.f, 87.f},
                   {"ttf", 5.f, -10.f, 125.f, 50.f},       {"platform", -100.f, -60.f, 100.f, -20.f},
                   {"road", -100.f, -115.f, 100.f, -75.f}};
    // Red or green is enough for a point to count, which covers the white, yellow and light blue
    // texts alike. They overlap nowhere, so one object cannot stand in for another.
    for (const auto& r : regions) {
        int lit = 0;
        for (float x = r.x0; x < r.x1; x += 1.f)
            for (float y = r.y0; y < r.y1; y += 1.f)
                lit += WorldPixel(frame, x, y).r > 100 || WorldPixel(frame, x, y).g > 100;
        EXPECT_GT(lit, 20) << r.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Api, SystemTextTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

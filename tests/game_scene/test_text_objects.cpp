// The text render and the text objects: lazy layout and the font id rules,
// alignment letters seen on the frame, localised text by id, the overflow
// chain along "next_text", text along a spline, short text, the appear
// counter, the object's box and ray hits, and the keyboard request of
// "textedit".
#include <gtest/gtest.h>

#include "game_text.h"
#include "input.h"
#include "platform.h"
#include "support_text.h"
#include "text_input.h"
#include "text_manager.h"

namespace {

class TextObjectTest : public TextSceneTest {
protected:
    template <class T = cGameText>
    T* Find(cGameObject* form, const std::string& name)
    {
        return static_cast<T*>(form->children().FindChild(name));
    }
    // The glyphs the layout draws.
    int Glyphs(cGameText* text)
    {
        int triangles = 0;
        for (const sTextRender& item : text->GetTextRender().text()->m_render)
            triangles += item.triangles;
        return triangles / 2;
    }
    bool Lit(const sViewImage& frame, float x, float y) { return WorldPixel(frame, x, y).r > 128; }
};

TEST_P(TextObjectTest, NothingIsLaidOutUntilAFontIdArrives)
{
    cGameObject* form = Load("<scene><text name=\"early\" model=\"boxes.wide\" text=\"abc\"/>"
                             "<text name=\"empty\" model=\"boxes.wide\" font_id=\"0\"/>"
                             "<text name=\"unknown\" model=\"boxes.wide\" font_id=\"7\" text=\"ab\"/></scene>");
    cGameText* early = Find(form, "early");
    int overflows = 0;
    struct Counter {
        int* n;
        void Call(const std::wstring&) { ++*n; }
    } counter{&overflows};
    early->GetTextRender().SetOnOverflow(MakeCallback(&counter, &Counter::Call));
    early->properties().SetVariable("appear_text", "true");
    early->properties().SetVariable("anim_text", "true");
    sViewImage frame;
    DrawFrame(frame);
    EXPECT_EQ(Glyphs(early), 0);
    EXPECT_EQ(overflows, 0);
    EXPECT_FALSE(early->GetTextRender().is_animation_playing());

    // The text given before the font is laid out at the next draw.
    early->properties().SetVariable("font_id", "0");
    EXPECT_TRUE(early->GetTextRender().IsDirty());
    DrawFrame(frame);
    EXPECT_EQ(Glyphs(early), 3);
    EXPECT_EQ(overflows, 1);
    EXPECT_FALSE(early->GetTextRender().IsDirty());

    // A font id with an empty text marks nothing; an unknown one is font 0.
    EXPECT_FALSE(Find(form, "empty")->GetTextRender().IsDirty());
    EXPECT_EQ(Find(form, "unknown")->GetTextRender().GetFontID(), 0);
    EXPECT_EQ(Find(form, "unknown")->GetTextRender().text()->m_font.get(), m_text->font(0));
}

TEST_P(TextObjectTest, AlignmentLettersPlaceTheTextInItsBox)
{
    // "ab" in the grid font is 20 x 20 in the 200 x 40 box from (-100, -20):
    // left or right, centred, and on the box's bottom, its top or centred in
    // height.
    const struct {
        const char* letters;
        int code;
        float x0, y0;  // world corner of the text's bottom left
    } cases[] = {
        {"", 0, -100.f, -20.f},
        {"x", 0, -100.f, -20.f},
        {"c", 2, -10.f, -20.f},
        {"r", 1, 80.f, -20.f},
        {"lt", 4, -100.f, 0.f},
        {"ct", 6, -10.f, 0.f},
        {"rc", 13, 80.f, -10.f},
        {"cc", 14, -10.f, -10.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        cGameObject* form = Load(std::string("<scene><text name=\"t\" model=\"boxes.wide\" font_id=\"0\" alignment=\"") +
                                 c.letters + "\" text=\"ab\"/></scene>");
        EXPECT_EQ(Find(form, "t")->GetTextRender().GetAlignment(), c.code);
        sViewImage frame;
        DrawFrame(frame, std::string("text_alignment_") + (c.letters[0] ? c.letters : "none") + ".png");
        EXPECT_TRUE(Lit(frame, c.x0 + 2.f, c.y0 + 2.f));
        EXPECT_TRUE(Lit(frame, c.x0 + 18.f, c.y0 + 18.f));
        EXPECT_FALSE(Lit(frame, c.x0 - 2.f, c.y0 + 10.f));
        EXPECT_FALSE(Lit(frame, c.x0 + 22.f, c.y0 + 10.f));
        EXPECT_FALSE(Lit(frame, c.x0 + 5.f, c.y0 - 2.f));
        EXPECT_FALSE(Lit(frame, c.x0 + 5.f, c.y0 + 22.f));
        Unload(form);
    }
}

TEST_P(TextObjectTest, ATextByIdFollowsTheLanguageAndALiteralTextStays)
{
    cTextManager* texts = Singletone<cTextManager>::instance();
    texts->add_text("default", "default", "greeting", L"hello");
    cGameObject* form = Load("<scene><text name=\"byid\" model=\"boxes.wide\" font_id=\"0\" text_id=\"greeting\"/>"
                             "<text name=\"literal\" model=\"boxes.wide\" font_id=\"0\" text=\"stay\"/>"
                             "<text name=\"missing\" model=\"boxes.wide\" font_id=\"0\" text_id=\"nothing\"/>"
                             "</scene>");
    cGameText* byId = Find(form, "byid");
    cGameText* literal = Find(form, "literal");
    EXPECT_EQ(byId->GetTextRender().GetText(), L"hello");
    EXPECT_EQ(Find(form, "missing")->GetTextRender().GetText(), L"");

    // Another language's texts.
    texts->add_text("default", "default", "greeting", L"hallo");
    sViewImage frame;
    DrawFrame(frame);
    for (cGameText* t : {byId, literal})
        t->ResetLocalization();
    EXPECT_EQ(byId->GetTextRender().GetText(), L"hallo");
    EXPECT_EQ(literal->GetTextRender().GetText(), L"stay");
    EXPECT_TRUE(literal->GetTextRender().IsDirty()) << "laid out again with the language's font";
    DrawFrame(frame);
    EXPECT_EQ(Glyphs(byId), 5);
}

TEST_P(TextObjectTest, WhatDoesNotFitFlowsOnToTheNextText)
{
    // The small box holds one line of 60 units: "ab cd" (45) fits, "ab cd ef" (70) not.
    cGameObject* form = Load("<scene>"
                             "<text name=\"a\" model=\"boxes.small\" font_id=\"0\" next_text=\"b\" text=\"ab cd ef gh ij\"/>"
                             "<text name=\"b\" model=\"boxes.small\" font_id=\"0\" next_text=\"c\"/>"
                             "<text name=\"c\" model=\"boxes.small\" font_id=\"0\"/>"
                             "<text name=\"alone\" model=\"boxes.small\" font_id=\"0\" next_text=\"nobody\" text=\"ab cd ef\"/>"
                             "</scene>");
    cGameText* a = Find(form, "a");
    cGameText* b = Find(form, "b");
    cGameText* c = Find(form, "c");
    sViewImage frame;
    DrawFrame(frame);
    DrawFrame(frame);
    EXPECT_EQ(Glyphs(a), 4);
    EXPECT_EQ(b->GetTextRender().GetText(), L"ef gh ij");
    EXPECT_EQ(Glyphs(b), 4);
    EXPECT_EQ(c->GetTextRender().GetText(), L"ij");
    EXPECT_EQ(Glyphs(Find(form, "alone")), 4) << "the rest is dropped";

    // When everything fits the next text is emptied, and so on down the chain.
    a->properties().SetVariable("text", "ab");
    DrawFrame(frame);
    DrawFrame(frame);
    EXPECT_EQ(b->GetTextRender().GetText(), L"");
    EXPECT_EQ(c->GetTextRender().GetText(), L"");

    // Clearing "next_text" draws the whole text again, over the box.
    a->properties().SetVariable("text", "ab cd ef gh");
    a->properties().SetVariable("next_text", "");
    EXPECT_EQ(a->GetTextRender().GetOptions() & cTextRender::OPTION_HIDE_OVERFLOW, 0);
    b->properties().SetVariable("text", "zz");
    DrawFrame(frame);
    EXPECT_EQ(Glyphs(a), 8);
    EXPECT_EQ(b->GetTextRender().GetText(), L"zz") << "no longer handed on";
}

TEST_P(TextObjectTest, TwoTextsNamingEachOtherAreLaidOutAtEveryDraw)
{
    cGameObject* form = Load("<scene>"
                             "<text name=\"a\" model=\"boxes.small\" font_id=\"0\" next_text=\"b\" text=\"ab cd ef\"/>"
                             "<text name=\"b\" model=\"boxes.small\" font_id=\"0\" next_text=\"a\"/></scene>");
    sViewImage frame;
    for (int i = 0; i < 3; ++i) {
        DrawFrame(frame);
        EXPECT_TRUE(Find(form, "a")->GetTextRender().IsDirty() || Find(form, "b")->GetTextRender().IsDirty());
    }
}

TEST_P(TextObjectTest, SplinePointsAreReadInTriplesRelativeToTheBox)
{
    cGameObject* form = Load("<scene><text name=\"t\" model=\"boxes.wide\" font_id=\"0\" text=\"ab\"/></scene>");
    cTextRender& render = Find(form, "t")->GetTextRender();
    const struct {
        const char* spline;
        std::vector<cVector3d> points;
    } cases[] = {
        {"", {}},
        {"1 2", {}},
        {"0 0 0 50 10 1", {cVector3d(100.f, 20.f, 0.f), cVector3d(150.f, 30.f, 1.f)}},
        {"-100 -20 0  100 20 0 7", {cVector3d(0.f, 0.f, 0.f), cVector3d(200.f, 40.f, 0.f)}},
    };
    sViewImage frame;
    DrawFrame(frame);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spline);
        Find(form, "t")->properties().SetVariable("spline", c.spline);
        ASSERT_EQ(render.GetSplinePoints().size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(render.GetSplinePoints()[i] == c.points[i]) << i;
        EXPECT_FALSE(render.IsDirty()) << "a spline alone lays nothing out again";
    }
    Find(form, "t")->properties().SetVariable("rotate_letters", "false");
    Find(form, "t")->properties().SetVariable("replaceMissingCharacters", "true");
    EXPECT_FALSE(render.IsDirty());
    EXPECT_EQ(render.GetOptions() & cTextRender::OPTION_UPRIGHT_LETTERS, cTextRender::OPTION_UPRIGHT_LETTERS);

    // Along the diagonal of the box: the first letter is centred on the
    // box's bottom left corner, nothing reaches the box's bottom right.
    Find(form, "t")->properties().SetVariable("text", "abcdefgh");
    DrawFrame(frame, "text_spline.png");
    EXPECT_EQ(Glyphs(Find(form, "t")), 8);
    EXPECT_TRUE(Lit(frame, -100.f, -20.f));
    EXPECT_FALSE(Lit(frame, 90.f, -15.f));
    // Upright letters have vertical sides; turned ones follow the slope.
    auto firstQuadSlant = [&]() {
        const float* v = reinterpret_cast<const float*>(render.text()->m_vb.data());
        return v[5] - v[0];  // top left x - bottom left x
    };
    EXPECT_FLOAT_EQ(firstQuadSlant(), 0.f);
    Find(form, "t")->properties().SetVariable("rotate_letters", "true");
    Find(form, "t")->properties().SetVariable("text", "abcdefg");
    DrawFrame(frame);
    EXPECT_LT(firstQuadSlant(), -1.f);
}

TEST_P(TextObjectTest, ShortTextEndsWithThreeDots)
{
    cGameObject* form = Load("<scene><text name=\"t\" model=\"boxes.small\" font_id=\"0\" short_text=\"true\""
                             " text=\"ab cd ef gh\"/></scene>");
    cGameText* t = Find(form, "t");
    sViewImage frame;
    DrawFrame(frame);
    // The first line holds "ab cd"; the dots follow it.
    EXPECT_EQ(Glyphs(t), 7);
    const std::vector<std::wstring> lines = GlyphLines(DecodeGlyphs(*t->GetTextRender().text()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), L"...");
    // Setting the same value again does not lay it out again.
    t->properties().SetVariable("short_text", "true");
    EXPECT_FALSE(t->GetTextRender().IsDirty());
    t->properties().SetVariable("short_text", "false");
    EXPECT_TRUE(t->GetTextRender().IsDirty());
}

TEST_P(TextObjectTest, TheAppearCounterRunsOnlyWithAnimText)
{
    cGameObject* form = Load("<scene><text name=\"t\" model=\"boxes.wide\" font_id=\"0\" appear_text=\"true\""
                             " text=\"abc\"/></scene>");
    cGameText* t = Find(form, "t");
    cTextRender& render = t->GetTextRender();
    sViewImage frame;
    DrawFrame(frame);
    // Without "anim_text" time does not move the counter.
    m_scene->Update(0.2f);
    EXPECT_EQ(render.GetAppearCounter(), 0);
    EXPECT_FALSE(render.is_animation_playing());

    t->properties().SetVariable("anim_text", "true");
    t->properties().SetVariable("anim_restart", "true");
    EXPECT_TRUE(render.is_animation_playing());
    int steps = 0;
    while (render.is_animation_playing() && steps < 100) {
        m_scene->Update(0.06f);
        ++steps;
    }
    // Twelve vertices, two a step.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(render.GetAppearCounter(), 12);
    std::string appear;
    t->properties().GetVariable("appear_text", appear);
    EXPECT_EQ(appear, "false");
}

TEST_P(TextObjectTest, TheObjectsBoxFollowsTheTextAndAnswersRays)
{
    cGameObject* form = Load("<scene><text name=\"t\" model=\"boxes.small\" font_id=\"0\" text=\"abcdefghijklmn\"/>"
                             "</scene>");
    cGameText* t = Find(form, "t");
    sViewImage frame;
    DrawFrame(frame);
    // The text (140 wide, 24 high) outgrows the box by half its size each way.
    const cBoundingBox& box = t->geometry().GetLocalBBox();
    EXPECT_FLOAT_EQ(box.min.x, -70.f);
    EXPECT_FLOAT_EQ(box.max.x, 70.f);
    EXPECT_FLOAT_EQ(box.min.y, -12.f);
    EXPECT_FLOAT_EQ(box.max.y, 12.f);

    const cRay hit(cVector3d(10.f, 0.f, -100.f), cVector3d(0.f, 0.f, 200.f));
    const cRay miss(cVector3d(100.f, 0.f, -100.f), cVector3d(0.f, 0.f, 200.f));
    EXPECT_TRUE(t->geometry().collision().IsRayIntersect(hit));
    EXPECT_FALSE(t->geometry().collision().IsRayIntersect(miss));
    cVector3d point;
    ASSERT_TRUE(t->GetTextRender().GetIntersection(hit, point));
    // The offset from the ray's origin to the box's face at z 0.
    EXPECT_NEAR(point.x, 0.f, 1e-3f);
    EXPECT_NEAR(point.z, 100.f, 1e-3f);
    EXPECT_FALSE(t->GetTextRender().GetIntersection(miss, point));
}

TEST_P(TextObjectTest, ATapOnATextEditAsksForTheKeyboardAndTakesThatFrame)
{
    cGameObject* form = Load("<scene><textedit name=\"e\" model=\"boxes.wide\" font_id=\"0\"/></scene>");
    cGameTextEdit* edit = Find<cGameTextEdit>(form, "e");
    cInput* input = Singletone<cInput>::instance();
    ShowSoftKeyboard(false);
    const struct {
        const char* what;
        float x, y;  // pixel of the tap
        bool keyboard;
    } cases[] = {{"a tap beside it", 10.f, 10.f, false}, {"a tap on it", 128.f, 128.f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0, L"", c.x, c.y));
        input->HandleInputEvent(sInputEvent(KEY_CHAR, 0, L"a"));
        input->Update(0.f);
        m_scene->ProcessInput();
        EXPECT_EQ(IsSoftKeyboardShown(), c.keyboard);
        EXPECT_EQ(edit->GetText(), L"") << "the tap's frame takes no typed text";
        input->HandleInputEvent(sInputEvent(MOUSE_UP, 0, L"", c.x, c.y));
        input->Update(0.f);
    }
    // Another frame: the typed text is taken.
    input->HandleInputEvent(sInputEvent(KEY_CHAR, 0, L"a"));
    input->Update(0.f);
    m_scene->ProcessInput();
    EXPECT_EQ(edit->GetText(), L"a");
    input->Reset();
    ShowSoftKeyboard(false);
}

INSTANTIATE_TEST_SUITE_P(Api, TextObjectTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

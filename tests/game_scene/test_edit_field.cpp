// The edit field ("editbox"): typed text frame by frame (in order, deletions,
// the length limit, the letters-and-digits filter, the caret character, line
// feeds), the delete key's repeat, the click and the "on_change" /
// "on_enter" actions, the caret's blink and offset, and the placement the
// scene file gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_edit.h"
#include "input.h"
#include "scene_services.h"
#include "support_text.h"
#include "text_manager.h"

namespace {

// What an edit field did: its actions in order and the clicks played.
struct sJournal {
    std::vector<std::string> events;
    int clicks = 0;
    void OnChange(cGameObject*) { events.push_back("change"); }
    void OnEnter(cGameObject*) { events.push_back("enter"); }
    // Counts one kind of event: the comparison gives a bool, which adds 1 for a match and 0
    // otherwise.
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == what;
        return n;
    }
};

// The scene's sound hooks are filled with free functions, which have no access to the fixture, so
// the running test's journal and click resource are handed to them through these globals.
sJournal* g_journal = nullptr;
cResource* g_click = nullptr;

cResource* FindClick(const std::string& name) { return name == "click" ? g_click : nullptr; }
void PlayClick(cResource*, bool, float, float)
{
    // The count goes to the journal of the running test; between tests the pointer is null and a
    // click is dropped.
    if (g_journal != nullptr)
        ++g_journal->clicks;
}

class EditFieldTest : public TextSceneTest {
protected:
    void SetUp() override
    {
        TextSceneTest::SetUp();
        m_input = Singletone<cInput>::instance();
        // The input state is a singleton that outlives a test, so keys left down by an earlier one
        // are cleared here, and again in TearDown.
        m_input->Reset();
        g_click = &m_clickResource;
        g_journal = &m_journal;
        GetSceneServices().find_sound = &FindClick;
        GetSceneServices().play_sound = &PlayClick;
    }
    void TearDown() override
    {
        // Puts the default services back before the fixture's journal and click resource are
        // destroyed, so no hook is left that would reach them.
        GetSceneServices() = sSceneServices();
        g_journal = nullptr;
        m_input->Reset();
        TextSceneTest::TearDown();
    }

    // Loads a scene holding one edit field and binds the journal to its two actions. The binding
    // comes after the load, so a change fired by values in the file is not journalled.
    cGameEdit* Edit(const std::string& attributes, const std::string& name = "e")
    {
        cGameObject* form = Load("<scene><editbox name=\"" + name + "\" model=\"boxes.wide\" sound=\"click\" " +
                                 attributes + "/></scene>");
        cGameEdit* edit = static_cast<cGameEdit*>(form->children().FindChild(name));
        edit->SetAction("on_change", MakeCallback(&m_journal, &sJournal::OnChange));
        edit->SetAction("on_enter", MakeCallback(&m_journal, &sJournal::OnEnter));
        return edit;
    }
    // One frame: the queued events reach the input state, then the scene's
    // input pass and update.
    void Frame(const std::wstring& typed = std::wstring(), float dt = 0.1f)
    {
        // An empty string queues no character event, so Frame() alone is a frame in which nothing
        // is typed.
        if (!typed.empty())
            m_input->HandleInputEvent(sInputEvent(KEY_CHAR, 0, typed));
        m_input->Update(dt);
        m_scene->ProcessInput();
        m_scene->Update(dt);
    }
    // Only hands the key event to the input; the field sees it in the next Frame(). KEY_DOWN
    // without a KEY_UP keeps the key held over the frames that follow.
    void Key(int type, int code) { m_input->HandleInputEvent(sInputEvent(type, code)); }

    cInput* m_input = nullptr;
    sJournal m_journal;
    cDataResource m_clickResource{"click", cResourceLoader()};
};

TEST_P(EditFieldTest, TypedTextIsTakenInOrder)
{
    // Each string in frames is typed in one frame. Clicks and changes go by frame, not by
    // character: "ab" then "c" gives 2 of each. A change is reported even when the text ends as it
    // was, as with "d" typed at the limit, while a character the font cannot draw gives the change
    // without the click.
    const struct {
        const char* what;
        std::string attributes;
        std::wstring start;
        std::vector<std::wstring> frames;
        std::wstring text;
        int clicks;
        int changes;
    } cases[] = {
        {"typing", "font_id=\"0\"", L"", {L"ab", L"c"}, L"abc", 2, 2},
        {"one character a frame, none lost", "font_id=\"0\"", L"", {L"a", L"b", L"c"}, L"abc", 3, 3},
        {"a deletion then a letter", "font_id=\"0\"", L"ab", {L"\bc"}, L"ac", 1, 1},
        {"a letter then a deletion", "font_id=\"0\"", L"ab", {L"c\b"}, L"ab", 1, 1},
        {"deleting from an empty text does nothing", "font_id=\"0\"", L"", {L"\b\b"}, L"", 0, 0},
        {"the limit drops what comes after", "font_id=\"0\" max_length=\"3\"", L"abc", {L"d"}, L"abc", 1, 1},
        {"room made first is used", "font_id=\"0\" max_length=\"3\"", L"abc", {L"\bd"}, L"abd", 1, 1},
        {"the filter keeps ASCII letters and digits", "font_id=\"1\" filtered_symbols=\"1\"", L"",
         {L"a1 \x00E9!Z"}, L"a1Z", 1, 1},
        {"without the filter a blank is kept", "font_id=\"0\"", L"", {L"a b\x00E9"}, L"a b", 1, 1},
        {"nothing the font can draw", "font_id=\"0\"", L"", {L"\x00E9"}, L"", 0, 1},
        {"the caret character is not typed", "font_id=\"1\"", L"", {L"a_b"}, L"ab", 1, 1},
        {"unless any character may be", "font_id=\"1\" allow_any_char=\"true\"", L"", {L"a_b"}, L"a_b", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cGameEdit* edit = Edit(c.attributes);
        edit->OnSetText(c.start);
        // Forgets what setting the start text caused. The journal is assigned in place because the
        // callbacks and g_journal hold its address.
        m_journal = sJournal();
        for (const std::wstring& typed : c.frames)
            Frame(typed);
        EXPECT_EQ(edit->GetText(), c.text);
        EXPECT_EQ(m_journal.clicks, c.clicks);
        EXPECT_EQ(m_journal.Count("change"), c.changes);
        EXPECT_EQ(m_journal.Count("enter"), 0);
        // Takes the field away before the next case, since each enabled field in the scene
        // receives the typed text.
        Unload(edit->GetParent());
    }
}

TEST_P(EditFieldTest, ALineFeedFiresEnterAndIsNotTyped)
{
    cGameEdit* edit = Edit("font_id=\"0\"");
    Frame(L"ab\ncd");
    EXPECT_EQ(edit->GetText(), L"abcd");
    // The line feed stands in the middle of the typed text, yet "enter" comes first and the four
    // letters share one "change", fired once for the frame.
    EXPECT_EQ(m_journal.events, (std::vector<std::string>{"enter", "change"}));
}

TEST_P(EditFieldTest, TheDeleteKeyRepeatsAfterAQuarterSecondThenEveryFrame)
{
    cGameEdit* edit = Edit("font_id=\"0\"");
    edit->OnSetText(L"abcdefg");
    m_journal = sJournal();
    Key(KEY_DOWN, input_const::KEY_DELETE);
    // Seven letters at 0.1 s a frame: the press deletes one at once, the frames 0.1 s and 0.2 s
    // later delete nothing, and from 0.3 s on each frame deletes one. That makes 4 deletions,
    // hence 4 clicks and 4 changes below.
    const std::vector<std::wstring> expected = {L"abcdef", L"abcdef", L"abcdef", L"abcde", L"abcd", L"abc"};
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        Frame(std::wstring(), 0.1f);
        EXPECT_EQ(edit->GetText(), expected[frame]) << "frame " << frame;
    }
    // With the key up, two more frames must leave "abc" alone, which shows that the repeat ended.
    Key(KEY_UP, input_const::KEY_DELETE);
    Frame();
    Frame();
    EXPECT_EQ(edit->GetText(), L"abc");
    EXPECT_EQ(m_journal.clicks, 4);
    EXPECT_EQ(m_journal.Count("change"), 4);

    // Held on an empty text: nothing happens at all.
    edit->OnSetText(L"");
    m_journal = sJournal();
    Key(KEY_DOWN, input_const::KEY_DELETE);
    // Five frames of 0.1 s go past the repeat delay, so both the first press and the repeats meet
    // the empty text.
    for (int i = 0; i < 5; ++i)
        Frame();
    Key(KEY_UP, input_const::KEY_DELETE);
    Frame();
    EXPECT_TRUE(m_journal.events.empty());
    EXPECT_EQ(m_journal.clicks, 0);
}

TEST_P(EditFieldTest, EveryEditFieldInReachTakesTheSameText)
{
    // There is no focus among edit fields: both enabled ones take "hi", and the one with
    // enable="false" stays empty.
    cGameObject* form = Load("<scene><editbox name=\"first\" model=\"boxes.wide\" font_id=\"0\"/>"
                             "<editbox name=\"second\" model=\"boxes.small\" font_id=\"0\"/>"
                             "<editbox name=\"off\" model=\"boxes.small\" font_id=\"0\" enable=\"false\"/></scene>");
    Frame(L"hi");
    EXPECT_EQ(static_cast<cGameEdit*>(form->children().FindChild("first"))->GetText(), L"hi");
    EXPECT_EQ(static_cast<cGameEdit*>(form->children().FindChild("second"))->GetText(), L"hi");
    EXPECT_EQ(static_cast<cGameEdit*>(form->children().FindChild("off"))->GetText(), L"");
}

TEST_P(EditFieldTest, TheShownTextIsTheEditsOwnWithABlinkingCaret)
{
    Singletone<cTextManager>::instance()->add_text("default", "default", "prompt", L"name?");
    cGameEdit* edit = Edit("font_id=\"1\" text_id=\"prompt\"");
    cTextRender& render = edit->GetTextRender();
    // A text id shows until the first blink rebuilds the display.
    EXPECT_EQ(render.GetText(), L"name?");
    EXPECT_EQ(edit->GetText(), L"");
    // A very short frame is enough for the first rebuild: the prompt gives way to the field's own
    // text, still empty, followed by the caret "_".
    Frame(std::wstring(), 0.01f);
    EXPECT_TRUE(edit->IsCaretShown());
    EXPECT_EQ(render.GetText(), L"_");

    // Writing "text" fires "on_change" and shows at once.
    edit->properties().SetVariable("text", "Bob");
    EXPECT_EQ(m_journal.Count("change"), 1);
    EXPECT_EQ(render.GetText(), L"Bob_");
    std::string read;
    edit->properties().GetVariable("text", read);
    EXPECT_EQ(read, "Bob");

    // The caret blinks every half second, typing or not.
    const struct {
        float dt;
        bool shown;
    } steps[] = {{0.3f, true}, {0.3f, false}, {0.4f, false}, {0.2f, true}};
    for (const auto& s : steps) {
        Frame(std::wstring(), s.dt);
        EXPECT_EQ(edit->IsCaretShown(), s.shown);
        EXPECT_EQ(render.GetText(), s.shown ? L"Bob_" : L"Bob");
    }
}

TEST_P(EditFieldTest, TheFieldKeepsThePlacementItsFileGaveIt)
{
    // "text" comes with the file's values, before the field is complete.
    cGameEdit* edit = Edit("font_id=\"1\" local=\"1 0 0 0 1 0 0 0 1 30 40 0\" text=\"abc\"");
    EXPECT_EQ(edit->GetText(), L"abc");
    EXPECT_FLOAT_EQ(edit->GetBaseMatrix()[12], 30.f);
    EXPECT_FLOAT_EQ(edit->GetBaseMatrix()[13], 40.f);
    // The frame lets the field rebuild its local matrix, which must still hold the position from
    // the file and not replace it.
    Frame(std::wstring(), 0.01f);
    EXPECT_FLOAT_EQ(edit->geometry().GetLocalMatrix()[13], 40.f);
    EXPECT_NEAR(edit->geometry().GetLocalMatrix()[12], 30.f, 1e-3f) << "a left-aligned caret has no width";
}

TEST_P(EditFieldTest, ACentredTextKeepsItsPlaceWhileTheCaretBlinks)
{
    cGameEdit* edit = Edit("font_id=\"1\" alignment=\"cc\"");
    // If the caret counted towards the centred width, "abcd" would jump sideways at each blink, so
    // the two drawings are compared.
    edit->OnSetText(L"abcd");
    sViewImage shown, hidden;
    Frame(std::wstring(), 0.01f);
    ASSERT_TRUE(edit->IsCaretShown());
    DrawFrame(shown, "edit_caret_shown.png");
    // 0.6 s passes the half-second blink in one step, so the second picture is taken without the
    // caret.
    Frame(std::wstring(), 0.6f);
    ASSERT_FALSE(edit->IsCaretShown());
    DrawFrame(hidden, "edit_caret_hidden.png");
    // Through the letters, above the caret: the letters stand where they stood.
    EXPECT_GT(edit->GetCaretWidth(), 0.f);
    // Compares one row of pixels over the full width; a sideways shift of the letters would change
    // the red value in some column.
    for (int x = 0; x < m_viewSize; ++x)
        EXPECT_EQ(PixelAt(shown, x, 124).r, PixelAt(hidden, x, 124).r) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(Api, EditFieldTest, ::testing::Values(GlApi::Gles2), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

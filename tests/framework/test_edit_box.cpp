// The text entry window: the start value it shows and keeps, the platform
// field it follows (trimmed), the OK and cancel rule, the answers and the
// close key, and a tap on the edit object reopening the field.
#include <gtest/gtest.h>

#include "converter.h"
#include "game_edit_box.h"
#include "platform.h"
#include "support_windows.h"
#include "text_field.h"

namespace {

class EditBoxTest : public WindowsTest {
protected:
    // The scenes are added before the base SetUp and the boxes created after it; only then do the
    // edit box and its child buttons exist to be looked up.
    void SetUp() override
    {
        AddScene("mb_ok", kOkBoxScene);
        AddScene("mb_yn", kYesNoScene);
        AddScene("edit_box", kEditBoxScene);
        WindowsTest::SetUp();
        CreateBoxes();
        box = cGameMessageBox::m_pEdit;
        edit = box->GetEditObject();
        okButton = box->children().FindChildRec("ok");
        cancelButton = box->children().FindChildRec("cancel");
        // Every character is drawable in these tests.
        sTextFieldObjectAccess access;
        access.get_text = [](cGameObject* object) { return converter::to_wide(Prop(object, "text")); };
        SetTextFieldObjectAccess(access);
    }

    // Wires all three callbacks to recorders, so each answer or edit leaves one journal line such
    // as "accept:-", "cancel:-" or "edit:-".
    void Show(const std::string& value)
    {
        cGameMessageBox::Show(L"Name", L"Your name", value, accept.Callback(), cancel.Callback(),
                              edited.Callback());
    }
    int Edits() const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise, so accept and cancel lines are not
        // counted.
        for (const std::string& line : TestJournal().Lines())
            n += line == "edit:-";
        return n;
    }

    cGameEditBox* box = nullptr;
    cGameObject* edit = nullptr;
    cGameObject* okButton = nullptr;
    cGameObject* cancelButton = nullptr;
    CallRecorder accept{"accept"};
    CallRecorder cancel{"cancel"};
    CallRecorder edited{"edit"};
};

TEST_F(EditBoxTest, TheStartValueIsShownKeptAndHandedToTheField)
{
    ASSERT_NE(nullptr, edit);
    Show("Player");
    EXPECT_EQ("Player", EditValue());
    EXPECT_EQ("Player", Prop(edit, "text"));
    // A value alone is not enough: OK stays off while the window is appearing, although "Player"
    // is already set.
    EXPECT_FALSE(okButton->IsEnabled());
    Frame();  // still appearing: the field is not open yet
    EXPECT_EQ("Player", EditValue());
    EXPECT_FALSE(okButton->IsEnabled());
    EXPECT_FALSE(cancelButton->IsEnabled());
    ASSERT_TRUE(RunUntil(box, FORM_STATE_WORKING));
    EXPECT_TRUE(IsTextFieldOpen());
    Frame();
    EXPECT_EQ("Player", EditValue()) << "the field starts with the value";

    // Six backspaces remove the six letters of "Player", which works only if the field was opened
    // with that value. The blank typed after "Anna" is trimmed before it reaches the value or the
    // object's text.
    FeedTextField(L"\b\b\b\b\b\bAnna ");
    Frame();
    EXPECT_EQ("Anna", EditValue());
    EXPECT_EQ("Anna", Prop(edit, "text"));
}

TEST_F(EditBoxTest, SetTextTrimsBlanksAndControlsAtBothEnds)
{
    // Blanks inside a name stay, and text made only of blanks and controls becomes empty. The
    // literal with \x01 is split in two because the B of "Bo" would otherwise be read as a further
    // hex digit of the escape.
    const struct {
        const wchar_t* text;
        const char* value;
    } cases[] = {
        {L"  Anna  ", "Anna"},
        {L"\t\x01" L"Bo\r\n", "Bo"},
        {L"Mary Ann", "Mary Ann"},
        {L" \x1f ", ""},
        {L"", ""},
    };
    for (const auto& c : cases) {
        box->SetText(c.text);
        EXPECT_EQ(c.value, EditValue());
        EXPECT_EQ(c.value, Prop(edit, "text"));
    }
}

// OK needs a closed field and a value that is not blank; cancel needs a closed field and an
// existing profile. So "   " followed by Return gives OK off and cancel on, while "Anna" without a
// profile gives OK on and cancel off.
TEST_F(EditBoxTest, ButtonsFollowTheFieldTheValueAndTheProfiles)
{
    const struct {
        const char* name;
        bool profile;
        const wchar_t* typed;  // ends with Return when the field closes
        bool ok;
        bool cancel;
    } cases[] = {
        {"field open", true, L"Anna", false, false},
        {"closed with a name", true, L"Anna\n", true, true},
        {"closed blank", true, L"   \n", false, true},
        {"closed, no profile yet", false, L"Anna\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is carried from case to case, so it is created only when absent and deleted
        // for the case that needs none.
        if (c.profile && !Manager()->IsProfileExist(L"Existing"))
            Manager()->CreateNew(L"Existing");
        if (!c.profile)
            Manager()->Delete(L"Existing");
        // The window of the previous case is still up, and it must finish disappearing before Show
        // starts the next one from a stopped state.
        if (box->IsVisible()) {
            cGameMessageBox::Close();
            ASSERT_TRUE(RunUntil(box, FORM_STATE_STOPPED));
        }
        Show("");
        ASSERT_TRUE(RunUntil(box, FORM_STATE_WORKING));
        FeedTextField(c.typed);
        // The buttons are updated by the frame, not by the typing itself.
        Frame();
        EXPECT_EQ(c.ok, okButton->IsEnabled());
        EXPECT_EQ(c.cancel, cancelButton->IsEnabled());
    }
}

// The callback reads the box itself, so the journal proves that the typed value and the form's
// state are still available while the owner's accept runs. Only after the click returns is the
// window checked to be disappearing.
TEST_F(EditBoxTest, AcceptReadsTheValueBeforeTheWindowStops)
{
    struct Reader {
        void OnAccept(cGameObject*)
        {
            std::string value;
            cGameMessageBox::m_pEdit->GetValue(value);
            TestJournal().Add("accepted:" + value + ":" + std::to_string(cGameMessageBox::m_pEdit->GetState()));
        }
    } reader;
    // The edit callback is left empty, so frames add no lines and the journal can be compared with
    // the single accept line.
    cGameMessageBox::Show(L"Name", L"Your name", "", MakeCallback(&reader, &Reader::OnAccept), cancel.Callback(),
                          cCallback<cGameObject*>());
    ASSERT_TRUE(RunUntil(box, FORM_STATE_WORKING));
    FeedTextField(L"Zoe\n");
    Frame();
    okButton->CallAction("on_click");
    EXPECT_EQ((std::vector<std::string>{"accepted:Zoe:2"}), TestJournal().Lines());
    EXPECT_EQ(FORM_STATE_DISAPPEAR, box->GetState());
    EXPECT_FALSE(box->IsEditing());
}

// A second OK (or cancel, or the close key) while the window disappears
// answers nothing: the owner's accept runs once.
TEST_F(EditBoxTest, OnlyAWindowThatIsUpAnswers)
{
    enum Way { OK, CANCEL, CLOSE_KEY };
    for (Way way : {OK, CANCEL, CLOSE_KEY}) {
        SCOPED_TRACE(way);
        Show("Zoe");
        ASSERT_TRUE(RunUntil(box, FORM_STATE_WORKING));
        // Show and the frames up to here have logged edits; clearing them leaves only the answers
        // to compare.
        TestJournal().Clear();
        // The first tap answers and starts the disappearing; the second arrives in that state and
        // must neither add a line nor change it.
        for (int tap = 0; tap < 2; ++tap) {
            if (way == OK)
                okButton->CallAction("on_click");
            else if (way == CANCEL)
                cancelButton->CallAction("on_click");
            else
                PressAndRelease(box, input_const::KEY_CLOSE);
            EXPECT_EQ(FORM_STATE_DISAPPEAR, box->GetState());
        }
        EXPECT_EQ((std::vector<std::string>{way == OK ? "accept:-" : "cancel:-"}), TestJournal().Lines());
        ASSERT_TRUE(RunUntil(box, FORM_STATE_STOPPED));
        okButton->CallAction("on_click");
        EXPECT_EQ(1u, TestJournal().Lines().size()) << "a stopped window answers nothing either";
    }
}

TEST_F(EditBoxTest, TheCloseKeyCancelsAndClosesTheField)
{
    Show("Player");
    ASSERT_TRUE(RunUntil(box, FORM_STATE_WORKING));
    ASSERT_TRUE(IsTextFieldOpen());
    TestJournal().Clear();
    PressAndRelease(box, input_const::KEY_CLOSE);
    EXPECT_EQ((std::vector<std::string>{"cancel:-"}), TestJournal().Lines());
    EXPECT_EQ(FORM_STATE_DISAPPEAR, box->GetState());
    EXPECT_FALSE(IsTextFieldOpen());
}

// One call from Show and one from each of two frames make 3. After Close the count stays at 3,
// although two more frames run.
TEST_F(EditBoxTest, OnEditFiresOnShowAndInEveryFrameWhileUp)
{
    Show("x");
    EXPECT_EQ(1, Edits());
    Frame();
    Frame();
    EXPECT_EQ(3, Edits());
    cGameMessageBox::Close();
    Frame();
    Frame();
    EXPECT_EQ(3, Edits());
}

TEST_F(EditBoxTest, ATapOnTheEditObjectReopensTheField)
{
    Show("Anna");
    ASSERT_TRUE(RunUntil(box, FORM_STATE_WORKING));
    // Return alone closes the field and keeps "Anna", so OK is enabled before the tap and its
    // switching off can be seen.
    FeedTextField(L"\n");
    Frame();
    ASSERT_TRUE(okButton->IsEnabled());
    // Gives the object a cube 20 units wide around its origin, so the cursor ray has a known
    // volume to hit.
    edit->geometry().SetLocalBBox(cBoundingBox(cVector3d(-10.f, -10.f, -10.f), cVector3d(10.f, 10.f, 10.f)));
    const cVector3d at = edit->geometry().GetWorldMatrix().GetTranslation();
    // The ray starts 100 units before the object's centre and runs along z through it. The later
    // one is shifted 5000 units in x, far outside the cube, and so misses.
    scene->SetCursorRay(cRay(at + cVector3d(0.f, 0.f, -100.f), cVector3d(0.f, 0.f, 200.f)));
    Press(box, input_const::POINTER_BUTTON_0);
    EXPECT_TRUE(IsTextFieldOpen());
    EXPECT_FALSE(okButton->IsEnabled());
    EXPECT_FALSE(cancelButton->IsEnabled());

    // A press elsewhere leaves the field closed.
    FeedTextField(L"\n");
    scene->SetCursorRay(cRay(at + cVector3d(5000.f, 0.f, -100.f), cVector3d(0.f, 0.f, 200.f)));
    Press(box, input_const::POINTER_BUTTON_0);
    EXPECT_FALSE(IsTextFieldOpen());
}

}  // namespace

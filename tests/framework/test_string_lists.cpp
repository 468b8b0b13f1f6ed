// The name list: slots and buttons from the names and the selection, and
// the select, create, rename, delete and quit flows through the shared
// prompts; the paged list's pages; the profile menu over the profile
// manager; the save slots menu.
#include <gtest/gtest.h>

#include "game_profile_menu.h"
#include "iphone_application.h"
#include "save_slots_menu.h"
#include "scene_resource.h"
#include "string_list.h"
#include "string_list_with_scroll.h"
#include "support_windows.h"

namespace {

// Slot objects are numbered from 0: Slots(2) gives user_text_0 and user_text_1.
std::string Slots(int count)
{
    std::string xml;
    for (int i = 0; i < count; ++i)
        xml += "<object name=\"user_text_" + std::to_string(i) + "\"/>";
    return xml;
}

// The buttons are placed beside the slots, as children of the same window_users object that the
// lists are bound to.
std::string Window(int slots, const std::string& buttons)
{
    return "<object name=\"window_users\">" + Slots(slots) + buttons + "</object>";
}

// The create button carries a label child because the list rewrites that label when the button has
// to stand in for rename.
const char kButtons[] =
    "<object name=\"create\"><object name=\"label\"/></object><object name=\"rename\"/>"
    "<object name=\"delete\"/><object name=\"ok\"/>";

// A list over a plain menu that notes its hooks.
class TestList : public StringList<cGameMenuBase> {
public:
    // Construction just loads the scene; the list is filled later by Bind. During the base
    // constructor a virtual call would not yet reach the overrides below, so OnShow could not be
    // counted there.
    TestList(const std::string& scene, cGameObject* parent) : StringList<cGameMenuBase>("list", parent)
    {
        res_ptr<cSceneResource> resource(scene);
        if (!resource.empty())
            Load(resource->get());
    }
    void Bind(const std::vector<std::wstring>& names, const std::wstring& selected, bool canCreate)
    {
        // Init shows the slots at once, so the counter in OnShow is already filled when Bind
        // returns.
        Init(children().FindChild("window_users"), names, selected, canCreate);
    }
    void OnCreate(const std::wstring& name) override { Note("create", name); }
    // Both names go into one entry, old before new, as in "rename:b>Bee".
    void OnRename(const std::wstring& a, const std::wstring& b) override { Note("rename", a + L">" + b); }
    void OnDelete(const std::wstring& name) override { Note("delete", name); }
    void OnOk(const std::wstring& name) override { Note("ok", name); }
    void OnShow(const std::wstring& name, cGameObject*) override { ++shows, shown += name.empty() ? L"." : name; }
    // Hooks share the test's journal, so a test can check which of them ran, in what order, and
    // that no others did.
    static void Note(const std::string& what, const std::wstring& name)
    {
        TestJournal().Add(what + ":" + converter::to_utf8(name));
    }
    int shows = 0;
    std::wstring shown;
};

// Sets up the three shared prompts, which tests answer by calling the boxes' handlers directly
// instead of sending taps. Lists are made under the camera from scenes registered by name.
class StringListTest : public WindowsTest {
protected:
    void SetUp() override
    {
        // Scenes are added before the base setup runs. Fixtures derived from this one keep the
        // order: they add their own scenes first and then call this SetUp.
        AddScene("mb_ok", kOkBoxScene);
        AddScene("mb_yn", kYesNoScene);
        AddScene("edit_box", kEditBoxScene);
        AddScene("names", "<names>" + Window(6, kButtons) + "</names>");
        // Has neither a rename nor a delete button, for the case where create takes over renaming.
        AddScene("names_no_rename",
                 "<names_no_rename>" + Window(2, "<object name=\"create\"><object name=\"label\"/></object>") +
                     "</names_no_rename>");
        WindowsTest::SetUp();
        SetText("player", L"Hero");
        CreateBoxes();
    }
    // The list is created with a bare new and handed a parent. Tests that build one list per case
    // remove it with cGameObject::Delete before the next.
    TestList* Make(const std::vector<std::wstring>& names, const std::wstring& selected, bool canCreate = true,
                   const std::string& scene = "names")
    {
        TestList* list = new TestList(scene, camera);
        list->Bind(names, selected, canCreate);
        return list;
    }
    // The index is not checked, so it must be below the number of slots in the scene.
    static cGameObject* Slot(TestList* list, int i) { return list->GetSlots()[i]; }
    // The text entry window's answer with the given text.
    static void Accept(const std::string& text)
    {
        // Sets the text and confirms at once, so the list's accept handling has run when this
        // returns.
        cGameMessageBox::m_pEdit->SetValue(text);
        cGameMessageBox::m_pEdit->OnAccept(nullptr);
    }
    static bool EditShown() { return IsFormShowing(cGameMessageBox::m_pEdit); }
    static bool OkShown() { return IsFormShowing(cGameMessageBox::m_pMB_OK); }
    static bool YesNoShown() { return IsFormShowing(cGameMessageBox::m_pMB_YN); }
    std::string Names(TestList* list)
    {
        std::string out;
        for (const std::wstring& name : list->GetNames())
            out += (out.empty() ? "" : ",") + converter::to_utf8(name);
        return out;
    }
};

// Covers a partly filled, a full and an empty list. All six slots are shown each time, the unused
// ones with empty text and disabled.
TEST_F(StringListTest, SlotsShowTheNamesTheSelectionAndTheButtonStates)
{
    const struct {
        int names;
        const wchar_t* selected;
        bool create;
    } cases[] = {{4, L"n1", true}, {6, L"", false}, {0, L"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        std::vector<std::wstring> names;
        for (int i = 0; i < c.names; ++i)
            names.push_back(L"n" + std::to_wstring(i));
        TestList* list = Make(names, c.selected);
        ASSERT_EQ(6u, list->GetSlots().size());
        // OnShow runs once for each slot, including those without a name.
        EXPECT_EQ(6, list->shows);
        for (int i = 0; i < 6; ++i) {
            const bool filled = i < c.names;
            EXPECT_EQ(filled ? "n" + std::to_string(i) : "", Prop(Slot(list, i), "text"));
            EXPECT_EQ(filled, Slot(list, i)->IsEnabled());
            if (filled) {
                // The one selection used in the table is n1, hence index 1; with an empty
                // selection no slot may be checked.
                EXPECT_EQ(i == 1 && *c.selected ? "true" : "false", Prop(Slot(list, i), "checked"));
            }
        }
        // Make allows creating by default, yet with six names for six slots the button is
        // disabled: a free slot is needed as well.
        EXPECT_EQ(c.create, list->GetCreateButton()->IsEnabled());
        EXPECT_EQ(c.names > 0, list->GetDeleteButton()->IsEnabled());
        EXPECT_EQ(c.names > 0, list->GetRenameButton()->IsEnabled());
        cGameObject::Delete(list);
    }
}

// Selecting is separate from confirming: a tap moves the check mark, and the name is reported when
// ok is pressed.
TEST_F(StringListTest, TappingAFilledSlotSelectsItAndAnEmptyOneDoesNothing)
{
    TestList* list = Make({L"a", L"b"}, L"a");
    Slot(list, 1)->CallAction("on_click");
    EXPECT_EQ(L"b", list->GetSelected());
    EXPECT_EQ("true", Prop(Slot(list, 1), "checked"));
    EXPECT_EQ("false", Prop(Slot(list, 0), "checked"));
    // Slot 4 lies beyond the two names. The action is called directly, past the disabled state,
    // and the handler itself must leave the selection alone.
    Slot(list, 4)->CallAction("on_click");
    EXPECT_EQ(L"b", list->GetSelected());
    list->children().FindChildRec("ok")->CallAction("on_click");
    // One entry in all, so the taps on the slots call none of the noted hooks.
    EXPECT_EQ((std::vector<std::string>{"ok:b"}), TestJournal().Lines());
}

// Names are compared with case, so "anna" may stand beside "Anna" but a second "Anna" is a
// conflict. The user is told, then returned to the prompt with the rejected text still there to
// edit.
TEST_F(StringListTest, CreatingANameAndTheConflictThatReopensThePrompt)
{
    TestList* list = Make({L"Anna"}, L"Anna");
    list->GetCreateButton()->CallAction("on_click");
    ASSERT_TRUE(EditShown());
    EXPECT_EQ("", EditValue());
    Accept("anna");  // differs in case only: a new name
    EXPECT_EQ("Anna,anna", Names(list));
    EXPECT_EQ(L"anna", list->GetSelected());

    list->GetCreateButton()->CallAction("on_click");
    Accept("Anna");
    EXPECT_EQ("Anna,anna", Names(list));
    ASSERT_TRUE(OkShown()) << "the conflict box";
    // The prompt comes back when the conflict box is confirmed, so the box has to be answered
    // before the prompt can be checked.
    cGameMessageBox::m_pMB_OK->OnOk(nullptr);
    EXPECT_TRUE(EditShown()) << "the create prompt again";
    EXPECT_EQ("Anna", EditValue()) << "with the rejected name";
    Accept("");  // an empty name with names listed: nothing
    EXPECT_EQ("Anna,anna", Names(list));
    // The rejected name and the empty one leave no entry: the hook runs for accepted names.
    EXPECT_EQ((std::vector<std::string>{"create:anna"}), TestJournal().Lines());
}

// With no names listed, an empty entry still has to produce one. The "player" text is used first,
// and the fixed word "Player" when that text is empty too.
TEST_F(StringListTest, TheFirstNameLeftEmptyBecomesThePlayerText)
{
    const struct {
        const wchar_t* playerText;
        const char* name;
    } cases[] = {{L"Hero", "Hero"}, {L"", "Player"}};
    for (const auto& c : cases) {
        SetText("player", c.playerText);
        TestList* list = Make({}, L"");
        list->GetCreateButton()->CallAction("on_click");
        Accept("");
        EXPECT_EQ(c.name, Names(list));
        cGameObject::Delete(list);
    }
}

TEST_F(StringListTest, CancellingTheFirstNameAsksWhetherToQuit)
{
    TestList* list = Make({}, L"");
    // With this flag off, the prompt for the very first name disables its cancel button. OnCancel
    // is then called directly to reach the question about quitting.
    list->m_bCancelAlways = false;
    list->GetCreateButton()->CallAction("on_click");
    EXPECT_FALSE(cGameMessageBox::m_pEdit->children().FindChildRec("cancel")->IsEnabled());
    cGameMessageBox::m_pEdit->OnCancel(nullptr);
    ASSERT_TRUE(YesNoShown());
    // Answering no leads back to the prompt, so the user can't end up with an empty list and no
    // prompt.
    cGameMessageBox::m_pMB_YN->OnNo(nullptr);
    EXPECT_TRUE(EditShown()) << "no: the create prompt again";
    cGameMessageBox::m_pEdit->OnCancel(nullptr);
    ASSERT_TRUE(YesNoShown());
    cGameMessageBox::m_pMB_YN->OnYes(nullptr);
    EXPECT_TRUE(Singletone<ciPhoneApplication>::instance()->is_terminated());

    // With names listed, cancelling just closes the prompt.
    TestList* other = Make({L"a"}, L"a");
    // Closes the boxes left by the first half and runs a frame, so the last check sees what the
    // second list opened and not an old yes/no box.
    cGameMessageBox::Close();
    Frame();
    other->GetCreateButton()->CallAction("on_click");
    cGameMessageBox::m_pEdit->OnCancel(nullptr);
    EXPECT_FALSE(YesNoShown());
}

// Renaming shares the conflict path with creating, but the prompt starts with the current name and
// the new name takes the old one's place in the list.
TEST_F(StringListTest, RenamingKeepsThePlaceAndConflictsReopenThePrompt)
{
    TestList* list = Make({L"a", L"b", L"c"}, L"b");
    list->GetRenameButton()->CallAction("on_click");
    EXPECT_EQ("b", EditValue());
    // Accepting the unchanged name is not treated as a conflict with itself; it ends without a
    // hook call.
    Accept("b");
    EXPECT_TRUE(TestJournal().Lines().empty()) << "renamed to itself: nothing";

    list->GetRenameButton()->CallAction("on_click");
    Accept("c");
    ASSERT_TRUE(OkShown());
    cGameMessageBox::m_pMB_OK->OnOk(nullptr);
    ASSERT_TRUE(EditShown());
    EXPECT_EQ("c", EditValue());
    Accept("Bee");
    // The new name stays in the middle, where b was, and the selection follows it.
    EXPECT_EQ("a,Bee,c", Names(list));
    EXPECT_EQ(L"Bee", list->GetSelected());
    EXPECT_EQ((std::vector<std::string>{"rename:b>Bee"}), TestJournal().Lines());
}

// The entry that moves into the deleted place becomes selected: without b in a, b, c the selection
// is c. When the last entry goes there is no such successor, and the one before it is taken.
TEST_F(StringListTest, DeletingMovesTheSelection)
{
    const struct {
        const wchar_t* selected;
        const char* names;
        const wchar_t* next;
    } cases[] = {
        {L"c", "a,b", L"b"},  // the last entry: the previous one
        {L"a", "b,c", L"b"},  // the first: the new first
        {L"b", "a,c", L"c"},
    };
    for (const auto& c : cases) {
        TestList* list = Make({L"a", L"b", L"c"}, c.selected);
        list->GetDeleteButton()->CallAction("on_click");
        ASSERT_TRUE(YesNoShown());
        cGameMessageBox::m_pMB_YN->OnYes(nullptr);
        EXPECT_EQ(c.names, Names(list));
        EXPECT_EQ(c.next, list->GetSelected());
        // The prompt is closed and a frame run before the list is deleted, so the next case's
        // check for the yes/no box can't be met by this one.
        cGameMessageBox::Close();
        Frame();
        cGameObject::Delete(list);
    }
}

// An empty list must not be left without a way on, so deleting the last name clears the selection
// and goes straight to the create prompt.
TEST_F(StringListTest, DeletingTheOnlyNameOpensTheCreatePrompt)
{
    // The question is joined from two texts around the name: "Delete " + "solo" + "?".
    SetText("delete_profile_text_0", L"Delete ");
    SetText("delete_profile_text_1", L"?");
    TestList* list = Make({L"solo"}, L"solo");
    list->GetDeleteButton()->CallAction("on_click");
    EXPECT_EQ("Delete solo?",
              Prop(cGameMessageBox::m_pMB_YN->children().FindChildEx("window_profile_small/text_window"), "text"));
    cGameMessageBox::m_pMB_YN->OnYes(nullptr);
    EXPECT_EQ("", Names(list));
    EXPECT_EQ(L"", list->GetSelected());
    EXPECT_TRUE(EditShown());
    EXPECT_EQ("", EditValue());
    EXPECT_EQ("", Prop(Slot(list, 0), "text"));
    EXPECT_EQ((std::vector<std::string>{"delete:solo"}), TestJournal().Lines());
}

// When creating is not allowed and the scene has no rename button, the create object is returned
// as the rename button, relabelled through its first child and wired to the rename prompt.
TEST_F(StringListTest, WithoutCreatingTheCreateButtonStandsInForRename)
{
    TestList* list = Make({L"a", L"b"}, L"a", false, "names_no_rename");
    cGameObject* create = list->children().FindChildEx("window_users/create");
    EXPECT_EQ(create, list->GetRenameButton());
    EXPECT_EQ("rename", Prop(create->children()[0], "text_id"));
    create->CallAction("on_click");
    ASSERT_TRUE(EditShown());
    EXPECT_EQ("a", EditValue()) << "the rename prompt";
}

// Eight names meet six slots: n0 to n5 are shown, n6 and n7 stay in the list. The selected n7 has
// no slot, and the selection need not be visible.
TEST_F(StringListTest, MoreNamesThanSlotsStayListedButHidden)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < 8; ++i)
        names.push_back(L"n" + std::to_wstring(i));
    TestList* list = Make(names, L"n7");
    EXPECT_EQ(8u, list->GetNames().size());
    EXPECT_EQ("n5", Prop(Slot(list, 5), "text"));
    // Creating was allowed, but no slot is free.
    EXPECT_FALSE(list->GetCreateButton()->IsEnabled());
}

// --- Paged list -----------------------------------------------------------------------

class TestScrollList : public StringListWithScroll {
public:
    TestScrollList(const std::string& scene, cGameObject* parent) : StringListWithScroll("pages", parent)
    {
        // The resource is kept as a member because Bind looks up the window's description in it
        // again after loading.
        m_scene = scene;
        Load(m_scene->get());
    }
    void Bind(const std::vector<std::wstring>& names, float width)
    {
        cGameObject* window = children().FindChild("window_users");
        // The window's width has to be set before Init, since the pages are spaced by it: a width
        // of 100 puts the second page at x = 100.
        window->geometry().SetLocalBBox(cBoundingBox(cVector3d(0.f, 0.f, 0.f), cVector3d(width, 50.f, 1.f)));
        // Selects the first name, or nothing when there are none; names[0] must not be read from
        // an empty list.
        Init(window, names, names.empty() ? std::wstring() : names[0],
             m_scene->get_by_name("window_users", m_scene->get()));
    }
    res_ptr<cSceneResource> m_scene;
};

// Adds one scene with four slots per page and one with no slots at all, which checks that paging
// copes with a page size of zero.
class PagedListTest : public StringListTest {
protected:
    void SetUp() override
    {
        AddScene("four", "<four>" + Window(4, "<button name=\"ok\"/><button name=\"rename\"/>") + "</four>");
        AddScene("none", "<none>" + Window(0, "<button name=\"ok\"/>") + "</none>");
        StringListTest::SetUp();
    }
    // Hides the base fixture's Names(TestList*); inside these tests Names(5) makes the names s0 to
    // s4.
    static std::vector<std::wstring> Names(int n)
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < n; ++i)
            names.push_back(L"s" + std::to_wstring(i));
        return names;
    }
};

TEST_F(PagedListTest, PagesFollowTheNumberOfNames)
{
    // Names that fit get no pages: 4 names in 4 slots stay in the window. Beyond that the count is
    // rounded up to whole pages: 5 names need 2 pages with 8 slots, 9 names need 3 with 12.
    // Without slots there are no pages, whatever the number of names.
    const struct {
        const char* scene;
        int names;
        std::size_t pages;
        std::size_t slots;
    } cases[] = {{"four", 4, 0, 4}, {"four", 5, 2, 8}, {"four", 9, 3, 12}, {"none", 3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " with " + std::to_string(c.names));
        TestScrollList* list = new TestScrollList(c.scene, camera);
        list->Bind(Names(c.names), 100.f);
        Frame(0.f);
        EXPECT_EQ(c.pages, list->GetPages().size());
        EXPECT_EQ(c.slots, list->GetSlots().size());
        cGameObject* window = list->GetWindow();
        // The clipping object exists just when there are pages; a list that fits keeps the plain
        // window.
        EXPECT_EQ(c.pages > 0, window->children().FindChild("pages_clip") != nullptr);
        for (std::size_t k = 0; k < list->GetPages().size(); ++k) {
            cGameObject* page = list->GetPages()[k];
            EXPECT_EQ("page_" + std::to_string(k), page->GetName());
            EXPECT_FLOAT_EQ(100.f * k, page->geometry().GetLocalMatrix().GetTranslation().x);
            EXPECT_EQ(nullptr, page->children().FindChild("ok")) << "buttons stay in the window";
        }
        // Slots are numbered across pages, so with four to a page the fifth name, s4, is the first
        // slot of page 1. The empty slots after it are disabled but still have their click action.
        if (c.names == 5 && list->GetSlots().size() == 8) {
            EXPECT_EQ("s4", Prop(list->GetSlots()[4], "text"));
            EXPECT_FALSE(list->GetSlots()[5]->IsEnabled());
            EXPECT_TRUE(list->GetSlots()[7]->HasAction("on_click"));
        }
        EXPECT_NE(nullptr, window->children().FindChild("ok"));
        // The scene without slots has no rename button, so the check applies where one is found;
        // there it must be hidden.
        if (cGameObject* rename = window->children().FindChild("rename")) {
            EXPECT_FALSE(rename->IsVisible());
        }
        cGameObject::Delete(list);
    }
}

// --- Profile menu ---------------------------------------------------------------------

class ProfileMenuTest : public StringListTest {
protected:
    void SetUp() override
    {
        // The list's window sits inside a frame object here, not directly under the scene's root
        // as in the plain list scenes.
        AddScene("profile_menu", "<profile_menu><object name=\"frame\">" + Window(4, kButtons) +
                                     "</object></profile_menu>");
        StringListTest::SetUp();
    }
    // The name and the null parent passed here don't last: the menu names itself "Profile Menu"
    // and ends up under the camera. A frame passes before Run, and Run may be called again later
    // to reopen the menu.
    cGameProfileMenu* Open()
    {
        cGameProfileMenu* menu = new cGameProfileMenu("ignored", nullptr);
        menu->SetAction("on_back", back.Callback());
        Frame(0.f);
        menu->Run();
        return menu;
    }
    // Writes each slot as its text, a star if checked, and a bar. Four slots with a and b listed
    // and b checked read "a|b*|||".
    std::string Shown(cGameProfileMenu* menu)
    {
        std::string out;
        for (cGameObject* slot : menu->GetSlots())
            out += Prop(slot, "text") + (slot->IsEnabled() && Prop(slot, "checked") == "true" ? "*" : "") + "|";
        return out;
    }
    // The recorder writes its tag and the menu's name, so this counts how often the menu has
    // called on_back.
    int BackCount() const
    {
        const std::vector<std::string> lines = TestJournal().Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), "back:Profile Menu"));
    }
    CallRecorder back{"back"};
};

// Uppercase letters sort before lowercase ones by code, so C comes before a. A profile created
// while the menu is open goes to the end, and the next Run sorts it in: D moves from fourth place
// to second.
TEST_F(ProfileMenuTest, ListsTheProfilesByCharacterCodesAndAppendsNewOnes)
{
    for (const wchar_t* name : {L"b", L"C", L"a"})
        ASSERT_TRUE(Manager()->CreateNew(name));
    cGameProfileMenu* menu = Open();
    EXPECT_EQ("Profile Menu", menu->GetName());
    EXPECT_EQ(camera, menu->GetParent());
    EXPECT_EQ("C|a|b||", Shown(menu)) << "by character codes; no active profile: nothing checked";
    EXPECT_EQ("true", Prop(menu->GetSlots()[0], "replaceMissingCharacters"));

    menu->GetCreateButton()->CallAction("on_click");
    Accept("D");
    EXPECT_TRUE(Manager()->IsProfileExist(L"D"));
    EXPECT_EQ(L"D", Manager()->GetActiveName()) << "with none active, the new profile becomes active";
    EXPECT_EQ("C|a|b|D*|", Shown(menu)) << "appended until the menu opens again";
    menu->Run();
    EXPECT_EQ("C|D*|a|b|", Shown(menu));
}

TEST_F(ProfileMenuTest, OkAndTheCloseKeySelectAndClose)
{
    // The helper leaves its profile active, so the menu opens with Anna checked although Bo was
    // created later.
    MakeSavedProfile(L"Anna", "level 3", 2);
    ASSERT_TRUE(Manager()->CreateNew(L"Bo"));
    cGameProfileMenu* menu = Open();
    EXPECT_EQ("Anna*|Bo|||", Shown(menu));
    menu->GetSlots()[1]->CallAction("on_click");
    // Ok makes the selected profile active, starts closing the menu and calls on_back, all before
    // the action returns.
    menu->children().FindChildRec("ok")->CallAction("on_click");
    EXPECT_EQ(L"Bo", Manager()->GetActiveName());
    EXPECT_EQ(FORM_STATE_DISAPPEAR, menu->GetState());
    EXPECT_EQ(1, BackCount());

    // The close key acts as ok: the saved profile comes back from its file.
    ASSERT_TRUE(RunUntil(menu, FORM_STATE_STOPPED));
    // Reopened after the closing has reached the stopped state; slot 0 is Anna again.
    menu->Run();
    menu->GetSlots()[0]->CallAction("on_click");
    PressAndRelease(menu, input_const::KEY_CLOSE);
    EXPECT_EQ(L"Anna", Manager()->GetActiveName());
    // The progress matches what was saved, so selecting the profile loaded its data and did not
    // just change the active name.
    EXPECT_EQ("level 3", ActiveTestProfile()->progress);
    EXPECT_EQ(2, BackCount());
}

TEST_F(ProfileMenuTest, DeletingTheActiveProfileKeepsAnotherActive)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        ASSERT_TRUE(Manager()->CreateNew(name));
    // c is made active by name, so the menu opens with it selected and the delete button acts on
    // it.
    ASSERT_TRUE(Manager()->Select(L"c", true));
    cGameProfileMenu* menu = Open();
    menu->GetDeleteButton()->CallAction("on_click");
    cGameMessageBox::m_pMB_YN->OnYes(nullptr);
    EXPECT_FALSE(Manager()->IsProfileExist(L"c"));
    // c was last in the list, so the selection moves to b, and the menu makes that profile active
    // in the manager too.
    EXPECT_EQ(L"b", Manager()->GetActiveName());
    EXPECT_EQ("a|b*|||", Shown(menu));
}

// With the last profile gone no profile is active, so the prompt must not be left by cancelling;
// the name accepted next becomes the active profile.
TEST_F(ProfileMenuTest, DeletingTheLastProfileOpensTheCreatePromptWithoutCancel)
{
    ASSERT_TRUE(Manager()->CreateNew(L"only"));
    ASSERT_TRUE(Manager()->Select(L"only", true));
    cGameProfileMenu* menu = Open();
    menu->m_bCancelAlways = false;  // as the main menu opens it
    menu->GetDeleteButton()->CallAction("on_click");
    cGameMessageBox::m_pMB_YN->OnYes(nullptr);
    EXPECT_EQ(L"", Manager()->GetActiveName());
    ASSERT_TRUE(EditShown());
    EXPECT_FALSE(cGameMessageBox::m_pEdit->children().FindChildRec("cancel")->IsEnabled());
    Accept("fresh");
    EXPECT_EQ(L"fresh", Manager()->GetActiveName());
}

// --- Save slots -----------------------------------------------------------------------

TEST_F(ProfileMenuTest, SaveSlotsWithoutLoadedSlotsOnlyClose)
{
    // No slots were loaded, so every slot is disabled. Rename and delete are hidden because this
    // menu is for picking alone, and ok must cope with having nothing to load.
    SaveSlotsMenu* menu = new SaveSlotsMenu("save_slots_menu", nullptr);
    Frame(0.f);
    menu->Run();
    for (cGameObject* slot : menu->GetSlots())
        EXPECT_FALSE(slot->IsEnabled());
    EXPECT_FALSE(menu->GetRenameButton()->IsVisible());
    EXPECT_FALSE(menu->GetDeleteButton()->IsVisible());
    menu->children().FindChildRec("ok")->CallAction("on_click");
    EXPECT_EQ(FORM_STATE_DISAPPEAR, menu->GetState());
}

TEST_F(ProfileMenuTest, SaveSlotsLoadThePickedSlotAndEachRunSelectsTheFirst)
{
    // Shipped slots are read at the manager's start, with cheats on.
    ScratchDir packs{"slots_menu"};
    // The last three pieces are the ones checked below: the length 6, the six characters of "slot
    // 1" that come back as progress, and 40 that comes back as medals.
    const std::string record = U32(107) + U32(0) + F32(0.5f) + F32(0.5f) + U8(0) + U8(0) + U8(1) + U8(0) + U8(0) +
                               U32(0) + U32(6) + "slot 1" + U32(40);
    // The list names two stages, but a state file is written for Stage 1 alone, so Stage 2 can be
    // picked without having anything to load.
    packs.Write("slots/saveslots", "PRFL" + U32(100) + U32(5) + U32(2) + Units(L"Stage 1") + Units(L"Stage 2"));
    packs.Write("slots/" + cProfileManager::GetFileName(L"Stage 1", false), Envelope(record));
    // Has to be set before the restart, since the manager reads the shipped slots as it starts.
    cheats = true;
    Restart();
    // The slot files must be loaded before Initialize looks for them.
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(packs.Abs("slots")));
    Manager()->Initialize(&TestProfileCreator, Stats(), 5, 0);
    // The boxes from SetUp belong to the application before the restart, so they are created
    // again.
    CreateBoxes();
    // Gives the player a profile with known progress, so that both a skipped load and a real one
    // can be told from "mine".
    MakeSavedProfile(L"amy", "mine", 1);

    SaveSlotsMenu* menu = new SaveSlotsMenu("save_slots_menu", nullptr);
    Frame(0.f);
    menu->Run();
    EXPECT_EQ("Stage 1", Prop(menu->GetSlots()[0], "text"));
    EXPECT_EQ("true", Prop(menu->GetSlots()[0], "checked"));
    EXPECT_EQ("Stage 2", Prop(menu->GetSlots()[1], "text"));
    EXPECT_FALSE(menu->GetSlots()[2]->IsEnabled());

    menu->GetSlots()[1]->CallAction("on_click");
    menu->children().FindChildRec("ok")->CallAction("on_click");
    EXPECT_EQ("mine", ActiveTestProfile()->progress) << "the second slot has no state: nothing loaded";
    ASSERT_TRUE(RunUntil(menu, FORM_STATE_STOPPED));

    // The second stage was selected when the menu closed; opening it again goes back to the first.
    menu->Run();
    EXPECT_EQ(L"Stage 1", menu->GetSelected());
    menu->children().FindChildRec("ok")->CallAction("on_click");
    // Loading a slot overwrites the active profile's progress and medals but not its identity: amy
    // stays active and now holds the slot's state.
    EXPECT_EQ("slot 1", ActiveTestProfile()->progress);
    EXPECT_EQ(40, ActiveTestProfile()->medals);
    EXPECT_EQ(L"amy", Manager()->GetActiveName());
}

}  // namespace

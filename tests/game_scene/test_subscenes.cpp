// Subscenes and the changer: pieces of other scene files by path, device
// conditions, failures, the changer's piece switched by its property (also
// from a handler inside the piece while the input pass runs in it), and
// loading an object from a template record.
#include <gtest/gtest.h>

#include "game_subscene.h"
#include "stderr_capture.h"
#include "support_scene.h"
#include "support_widgets.h"

namespace {

class SubsceneTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AddScene("pieces", "<scene>"
                           "<object name=\"a\"/><object name=\"b\"/>"
                           "<object name=\"panel\" local=\"1 0 0 0 1 0 0 0 1 5 6 0\">"
                           "<object name=\"x\"/><object name=\"hidden\" visible=\"false\"/>"
                           "<object name=\"es2\" shader_req=\"must_be\"/><object name=\"es1\" shader_req=\"must_not_be\"/>"
                           "<no_such_type name=\"bad\"/>"
                           "</object>"
                           "<object name=\"tap\"><button name=\"go\" model=\"quads.red\"/></object>"
                           "</scene>");
    }
};

// A path without "/" takes the resource's root piece, one with "/" the
// object the whole path names; the piece's children hang under the
// subscene, children for the other graphics path are left out, and a
// child of an unknown type is logged and skipped.  Each setting adds.
TEST_P(SubsceneTest, ASubsceneBuildsTheChildrenOfItsPiece)
{
    struct Case {
        const char* path;
        std::vector<std::string> children;
        const char* log;
    } cases[] = {
        {"pieces", {"a", "b", "panel", "tap"}, ""},
        {"pieces/panel", {"x", "hidden", "es2"}, "Create object failed: bad, no_such_type"},
        {"pieces/none", {}, "missing subscene: pieces/none in object: sub"},
        {"missing", {}, "missing subscene: missing in object: sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StderrCapture capture;
        cGameObject* form = Load(std::string("<scene><subscene name=\"sub\" scene=\"") + c.path + "\"/></scene>");
        cGameObject* sub = form->children().FindChild("sub");
        EXPECT_EQ(ChildNames(sub), c.children);
        EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
        Unload(form);
    }
    cGameObject* form = Load("<scene><subscene name=\"sub\" scene=\"pieces/panel\"/></scene>");
    cGameObject* sub = form->children().FindChild("sub");
    EXPECT_FALSE(sub->children().FindChild("hidden")->IsVisible());
    sub->properties().SetVariable("scene", "pieces/panel");
    EXPECT_EQ(ChildNames(sub), (std::vector<std::string>{"x", "hidden", "es2", "x", "hidden", "es2"}));
}

// The changer shows one piece as "__sys_subscene" at its own origin, from
// "default_scene" on; the same name again changes nothing, an unknown one
// shows nothing, and a "#" name shows the piece held by its property.
TEST_P(SubsceneTest, TheChangerShowsOnePieceAtATime)
{
    cGameObject* form = Load("<scene><subscene_changer name=\"changer\" default_scene=\"pieces/panel\" "
                             "alt=\"pieces/tap\"/></scene>");
    cGameObject* changer = form->children().FindChild("changer");
    auto piece = [changer]() { return changer->children().FindChild(cGameSubsceneChanger::kPieceName); };
    auto show = [changer](const char* name) { changer->properties().SetVariable("current_scene", name); };
    auto current = [changer]() {
        std::string text;
        changer->properties().GetVariable("current_scene", text);
        return text;
    };
    ASSERT_NE(piece(), nullptr);
    EXPECT_EQ(ChildNames(piece()), (std::vector<std::string>{"x", "hidden", "es2"}));
    EXPECT_TRUE(MatrixNear(piece()->geometry().GetLocalMatrix(), cMatrix4x4::Identity));
    EXPECT_EQ(current(), "pieces/panel");

    cGameObject* shown = piece();
    show("pieces/panel");
    EXPECT_EQ(piece(), shown);

    show("pieces/nothing");
    EXPECT_EQ(piece(), nullptr);
    EXPECT_EQ(ChildNames(changer), std::vector<std::string>{});
    show("pieces/panel");
    ASSERT_NE(piece(), nullptr);

    show("#alt");
    EXPECT_EQ(ChildNames(piece()), std::vector<std::string>{"go"});
    EXPECT_EQ(current(), "#alt");
    changer->properties().SetVariable("alt", "pieces/panel");
    EXPECT_EQ(ChildNames(piece()), std::vector<std::string>{"go"});  // not followed
    m_scene->Update(0.f);
    EXPECT_EQ(ChildNames(changer), std::vector<std::string>{cGameSubsceneChanger::kPieceName});
}

// A button inside the shown piece switches the piece from its click: the
// old piece leaves the tree at once and goes with the scene's update of
// the same frame, while the button finishes its input step.
TEST_P(SubsceneTest, TheChangerSwitchesFromAHandlerInsideItsPiece)
{
    cGameObject* form =
        Load("<scene><subscene_changer name=\"changer\" default_scene=\"pieces/tap\"/></scene>");
    cGameObject* changer = form->children().FindChild("changer");
    struct Switch {
        cGameObject* changer;
        void Call(cGameObject*) { changer->properties().SetVariable("current_scene", "pieces/panel"); }
    } toPanel{changer};
    cGameObject* old = changer->children().FindChild(cGameSubsceneChanger::kPieceName);
    old->children().FindChild("go")->SetAction("on_click", MakeCallback(&toPanel, &Switch::Call));
    Watch(form, "changer/__sys_subscene", {"on_delete"});
    Watch(form, "changer/__sys_subscene/go", {"on_mouse_up"});
    RunScript({
        {"down 0 0", "sound.button_click"},
        {"up 0 0", "changer/__sys_subscene/go.mouse_up changer/__sys_subscene.delete", [changer]() {
             EXPECT_EQ(ChildNames(changer->children().FindChild(cGameSubsceneChanger::kPieceName)),
                       (std::vector<std::string>{"x", "hidden", "es2"}));
         }},
    });
    EXPECT_EQ(ChildNames(changer), std::vector<std::string>{cGameSubsceneChanger::kPieceName});
}

// A piece that holds itself, directly or through another piece, is built
// once; where it comes again it is refused with an error.
TEST_P(SubsceneTest, APieceThatHoldsItselfIsRefusedWhereItComesAgain)
{
    AddScene("loop", "<scene><object name=\"x\"/><subscene name=\"again\" scene=\"loop\"/>"
                     "<subscene_changer name=\"shown\" default_scene=\"other\"/></scene>");
    AddScene("other", "<scene><subscene name=\"back\" scene=\"loop\"/></scene>");
    StderrCapture capture;
    cGameObject* form = Load("<scene><subscene name=\"sub\" scene=\"loop\"/></scene>");
    const std::string log = capture.Text();
    EXPECT_NE(log.find("subscene holds itself: loop in object: again"), std::string::npos) << log;
    EXPECT_NE(log.find("subscene holds itself: loop in object: back"), std::string::npos) << log;
    cGameObject* sub = form->children().FindChild("sub");
    EXPECT_EQ(ChildNames(sub), (std::vector<std::string>{"x", "again", "shown"}));
    EXPECT_TRUE(sub->children().FindChild("again")->children().empty());
    EXPECT_TRUE(sub->children().FindChildEx("shown/__sys_subscene/back")->children().empty());
}

// An object loads from a template record of a loaded scene like from its
// view; a record of no loaded scene loads nothing.
TEST_P(SubsceneTest, AnObjectLoadsFromATemplateRecord)
{
    res_ptr<cSceneResource> pieces("pieces");
    ASSERT_TRUE(pieces);
    cGameObject* form = Load("<scene><object name=\"host\"/></scene>");
    cGameObject* host = form->children().FindChild("host");
    host->Load(pieces->get_by_name("pieces/panel", nullptr));
    EXPECT_EQ(ChildNames(host), (std::vector<std::string>{"x", "hidden", "es2"}));
    EXPECT_FLOAT_EQ(host->geometry().GetLocalMatrix().GetTranslation().x, 5.f);

    sObjectTemplate stray = *pieces->get();
    StderrCapture capture;
    host->Load(&stray);
    host->Load(static_cast<const sObjectTemplate*>(nullptr));
    EXPECT_EQ(ChildNames(host).size(), 3u);
    EXPECT_NE(capture.Text().find("belongs to no loaded scene"), std::string::npos) << capture.Text();
}

INSTANTIATE_TEST_SUITE_P(Api, SubsceneTest, ::testing::ValuesIn(WidgetGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

// Focus groups driven by scripted frames: list mode with and without
// wrapping, pointer steps and their repeat delay, free mode (the nearest
// child within the radius), the push, and the focus leaving a child that
// is deleted.
#include <gtest/gtest.h>

#include "game_focus_group.h"
#include "support_scene.h"
#include "support_widgets.h"

namespace {

class FocusGroupTest : public WidgetTest {
protected:
    // The group "group" from the XML, its children given looks to play.
    cGameFocusGroup* LoadGroup(const std::string& xml)
    {
        m_form = Load(xml);
        cGameFocusGroup* group = static_cast<cGameFocusGroup*>(m_form->children().FindChild("group"));
        for (cGameObject* child : group->children().GetChildren()) {
            TestMotion* looks = new TestMotion({{"normal", 0.1f}, {"focused", 0.1f}, {"pushed", 0.1f}});
            child->motion().SetController(looks);
            m_looks[child->GetName()] = looks;
        }
        Watch(m_form, "group", {"on_set_focus"});
        return group;
    }
    // Checks the focused child (empty: none) after a frame.
    std::function<void()> Focused(cGameFocusGroup* group, const std::string& name)
    {
        return [group, name]() {
            EXPECT_EQ(group->GetFocus() != nullptr ? group->GetFocus()->GetName() : std::string(), name);
        };
    }
    // The look a child shows (the motion it played last).
    std::string Look(const std::string& child) { return m_looks[child]->current; }

    cGameObject* m_form = nullptr;
    std::map<std::string, TestMotion*> m_looks;
};

// Four children in a row, the third not focusable.
const char kRow[] = "<scene><focus_group name=\"group\" %s>"
                    "<object name=\"a\"/><object name=\"b\"/><object name=\"c\" not_focused=\"true\"/>"
                    "<object name=\"d\"/></focus_group></scene>";

std::string Row(const std::string& attributes)
{
    std::string xml = kRow;
    return xml.replace(xml.find("%s"), 2, attributes);
}

TEST_P(FocusGroupTest, ListModeStepsThroughTheFocusableChildren)
{
    struct Case {
        const char* attributes;
        std::vector<sScriptFrame> frames;
    };
    // Steps are keys here; the frames in between let the keys go.
    const Case cases[] = {
        {"",
         {{"key 7c", "group.set_focus:a"},
          {"key 7c", "group.set_focus:b"},
          {"key 7c", "group.set_focus:d"},  // c is passed over
          {"key 7c", ""},                   // the end, no wrapping
          {"key 7b", "group.set_focus:b"}}},
        {"loop=\"true\" focus=\"d\"", {{"key 7c", "group.set_focus:a"}, {"key 7b", "group.set_focus:d"}}},
        // With no focus, "previous" starts from the last child.
        {"", {{"key 7b", "group.set_focus:d"}}},
        // Vertical: up and down arrows; left and right do nothing.
        {"vertical=\"true\" focus=\"a\"",
         {{"key 7c", ""}, {"key 7d", "group.set_focus:b"}, {"key 7e", "group.set_focus:a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        LoadGroup(Row(c.attributes));
        std::vector<sScriptFrame> frames;
        for (const sScriptFrame& f : c.frames) {
            frames.push_back(f);
            frames.push_back({"", ""});
        }
        RunScript(frames);
        Unload(m_form);
    }
}

// The focused child shows "focused", the others "normal"; a focused child
// that becomes not focusable keeps the focus until a step or SetFocus on it.
TEST_P(FocusGroupTest, LooksAndChildrenThatStopBeingFocusable)
{
    cGameFocusGroup* group = LoadGroup(Row("focus=\"a\""));
    group->SetFocus(group->children().FindChild("a"));  // the looks were given after loading
    EXPECT_EQ(Look("a"), "focused");
    RunScript({{"key 7c", "group.set_focus:b", Focused(group, "b")}});
    EXPECT_EQ(Look("a"), "normal");
    EXPECT_EQ(Look("b"), "focused");

    cGameObject* b = group->children().FindChild("b");
    b->SetEnable(false);
    RunScript({{"key 100", "", Focused(group, "b")}});  // a disabled child is not pushed
    EXPECT_EQ(Look("b"), "focused");
    EXPECT_FALSE(group->SetFocus(b));
    EXPECT_EQ(group->GetFocus(), nullptr);
    EXPECT_EQ(Look("b"), "normal");

    // A disabled group shows its focus as "normal" until enabled again.
    group->SetFocus(group->children().FindChild("d"));
    group->SetEnable(false);
    EXPECT_EQ(Look("d"), "normal");
    group->SetEnable(true);
    EXPECT_EQ(Look("d"), "focused");
}

// Pointer movement steps like the keys, but not within 0.5 s of the last
// step; the jump of the pointer when a touch begins counts too.
TEST_P(FocusGroupTest, PointerMovementStepsAfterTheRepeatDelay)
{
    cGameFocusGroup* group = LoadGroup(Row("focus=\"a\""));
    RunScript(
        {
            {"", ""},                                // the timer runs out
            {"down 0 0", "group.set_focus:b"},       // from the top left corner: right
            {"move 10 0", "", Focused(group, "b")},  // within 0.5 s
            {"move 20 0", "", Focused(group, "b")},
            {"move 10 0", "group.set_focus:a"},      // left
            {"", ""},
            {"", ""},
            {"move 10 10", ""},                      // up: not this group's axis
        },
        0.2f);
}

// Free mode: the nearest focusable child on the side asked for, strictly
// within the radius; on a tie the earlier child; "up" or "down" with no
// child on that side falls back to the left.
TEST_P(FocusGroupTest, FreeModeMovesToTheNearestChildOnThatSide)
{
    cGameFocusGroup* group =
        LoadGroup("<scene><focus_group name=\"group\" free_control=\"true\" focus=\"c\">"
                  "<test_model name=\"c\" model=\"quads.red\"/>"
                  "<test_model name=\"up60\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 0 60 0\"/>"
                  "<test_model name=\"left\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 -25 0 0\"/>"
                  "<test_model name=\"right_a\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 30 5 0\"/>"
                  "<test_model name=\"right_b\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 30 -5 0\"/>"
                  "<test_model name=\"down\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 8 -20 0\"/>"
                  "</focus_group></scene>");
    RunScript({
        {"key 7e", "group.set_focus:left", Focused(group, "left")},  // up60 lies exactly 60 away
        {"", ""},
        {"key 7c", "group.set_focus:c"},
        {"", ""},
        {"key 7c", "group.set_focus:right_a"},  // right_b is as near
        {"", ""},
        {"key 7b", "group.set_focus:c"},
        {"", ""},
        {"key 7d", "group.set_focus:down"},  // (2 x 8)^2 + 20^2 < 60^2
        {"", ""},
    });
    group->properties().SetVariable("max_dist", "20");
    RunScript({{"key 7e", "", Focused(group, "down")}});  // c is 25.6 away now
}

// The confirm key pushes the focused child: it plays "pushed" and its
// "on_click" fires; "focused" comes back once the push has played.  A
// child that its own click disables loses the focus and keeps "pushed".
TEST_P(FocusGroupTest, TheConfirmKeyPushesTheFocusedChild)
{
    cGameFocusGroup* group = LoadGroup(Row("focus=\"a\""));
    Watch(m_form, "group/a", {"on_click"});
    Watch(m_form, "group/b", {"on_click"});
    RunScript({
        {"key 100", "group/a.click", [this]() { EXPECT_EQ(Look("a"), "pushed"); }},
        {"", "", [this, group]() { EXPECT_TRUE(group->IsPushed()); }},
        {"", ""},
        {"", ""},
        {"", ""},
        {"", ""},
        {"", "", [this, group]() {
             EXPECT_FALSE(group->IsPushed());
             EXPECT_EQ(Look("a"), "focused");
         }},
    });
    cGameObject* b = group->children().FindChild("b");
    b->SetAction("on_click", MakeCallback(+[](cGameObject* self) { self->SetEnable(false); }));
    group->SetFocus(b);
    RunScript({{"key 100", "", Focused(group, "")}});
    EXPECT_EQ(Look("b"), "pushed");
}

// A focused child that is deleted passes the focus on while it still
// exists: to the next focusable child, else (with "loop") from the first,
// else nowhere.
TEST_P(FocusGroupTest, TheFocusLeavesAChildThatIsDeleted)
{
    struct Case {
        const char* attributes;
        const char* deleted;
        const char* then;
    } cases[] = {
        {"focus=\"b\"", "b", "d"},
        {"focus=\"d\"", "d", ""},
        {"focus=\"d\" loop=\"true\"", "d", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        cGameFocusGroup* group = LoadGroup(Row(c.attributes));
        group->children().FindChild(c.deleted)->DeleteLater();
        RunScript({{"", std::string(*c.then ? "group.set_focus:" : "") + c.then, Focused(group, c.then)}});
        RunScript({{"key 100", ""}});
        Unload(m_form);
    }

    // A focused child moved elsewhere stays the focus; deleting it there
    // still moves the focus on.
    cGameFocusGroup* group = LoadGroup(Row("focus=\"a\""));
    cGameObject* a = group->children().FindChild("a");
    a->children().SetOwner(m_form, false);
    EXPECT_EQ(group->GetFocus(), a);
    cGameObject::Delete(a);
    EXPECT_EQ(group->GetFocus(), nullptr);
    RunScript({{"key 7c", "group.set_focus:b"}});
}

INSTANTIATE_TEST_SUITE_P(Api, FocusGroupTest, ::testing::ValuesIn(WidgetGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

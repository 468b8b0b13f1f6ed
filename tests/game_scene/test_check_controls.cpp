// Check boxes and radios driven by scripted frames: the tap that toggles,
// cancelling by moving off, the state images, setting the state, and radio
// exclusion among siblings.
#include <gtest/gtest.h>

#include "game_checkbox.h"
#include "support_widgets.h"

namespace {

class CheckControlTest : public WidgetTest {
protected:
    std::function<void()> Image(cGameObject* object, float u, float v)
    {
        return [object, u, v]() {
            const cVector2d offset = TextureOffset(object);
            EXPECT_FLOAT_EQ(offset.x, u);
            EXPECT_FLOAT_EQ(offset.y, v);
        };
    }
    std::function<void()> Checked(cGameObject* object, bool checked)
    {
        return [object, checked]() {
            std::string text;
            object->properties().GetVariable("checked", text);
            EXPECT_EQ(text, checked ? "true" : "false") << object->GetName();
        };
    }
};

// A tap toggles a check box when the press began over it and the pointer
// is still over it at the release; the state image follows hover, press
// and check.
TEST_P(CheckControlTest, ATapOnACheckBoxTogglesIt)
{
    struct Case {
        const char* name;
        std::vector<sScriptFrame> frames;
    };
    cGameObject* box = nullptr;
    auto image = [this, &box](float u, float v) { return [this, &box, u, v]() { Image(box, u, v)(); }; };
    auto checked = [this, &box](bool on) { return [this, &box, on]() { Checked(box, on)(); }; };
    const Case cases[] = {
        {"tap",
         {{"down 0 0", "", image(0.5f, 0.f)},
          {"up 0 0", "box.click", image(0.f, 0.5f)},
          {"", "", image(0.75f, 0.f)},
          {"down 0 0", "", image(0.25f, 0.5f)},
          {"up 0 0", "box.click", checked(false)}}},
        {"moved off before the release",
         {{"down 0 0", ""}, {"move 25 0", "", image(0.f, 0.f)}, {"move 0 0", "", image(0.25f, 0.f)},
          {"up 0 0", "", checked(false)}}},
        {"pressed beside it", {{"down 25 0", ""}, {"move 0 0", ""}, {"up 0 0", "", checked(false)}}},
        {"a tap within one frame",
         {{"down 0 0; up 0 0", "", image(0.5f, 0.f)}, {"", "box.click", checked(true)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGameObject* form = Load("<scene><checkbox name=\"box\" model=\"quads.red\"/></scene>");
        box = form->children().FindChild("box");
        Watch(form, "box", {"on_click"});
        RunScript(c.frames);
        Unload(form);
    }
}

// Setting "checked" to the state it has calls nothing; another state is
// shown and reported.  The disabled images come with the next enable change.
TEST_P(CheckControlTest, SettingTheStateAndTheDisabledImage)
{
    cGameObject* form = Load("<scene><checkbox name=\"box\" model=\"quads.red\" checked=\"true\"/></scene>");
    cGameObject* box = form->children().FindChild("box");
    Watch(form, "box", {"on_click"});
    Image(box, 0.75f, 0.f)();
    box->properties().SetVariable("checked", "true");
    EXPECT_TRUE(m_fired.empty());
    box->properties().SetVariable("checked", "false");
    EXPECT_EQ(m_fired, std::vector<std::string>{"box.click"});
    Image(box, 0.f, 0.f)();
    box->SetEnable(false);
    Image(box, 0.5f, 0.5f)();
    box->properties().SetVariable("checked", "1");
    Image(box, 0.75f, 0.5f)();
}

// Switching a radio on switches off every other radio of its parent (each
// calling its own "on_click" first), and hands "radio"="false" to the other
// children too.  A tap on a radio that is on does nothing.
TEST_P(CheckControlTest, RadiosExcludeTheirSiblings)
{
    cGameObject* form = Load("<scene><object name=\"group\">"
                             "<radio name=\"left\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 -16 0 0\" radio=\"true\"/>"
                             "<radio name=\"right\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 16 0 0\"/>"
                             "<object name=\"label\"/>"
                             "</object></scene>");
    cGameObject* left = form->children().FindChildEx("group/left");
    cGameObject* right = form->children().FindChildEx("group/right");
    Watch(form, "group/left", {"on_click"});
    Watch(form, "group/right", {"on_click"});
    RunScript({
        {"down 16 0", ""},
        {"up 16 0", "group/left.click group/right.click", [&]() {
             Checked(left, false)();
             Checked(right, true)();
         }},
        {"down 16 0", ""},
        {"up 16 0", "", Checked(right, true)},
        {"down -16 0; up -16 0", ""},  // a tap within one frame
        {"", "group/right.click group/left.click", Checked(left, true)},
    });
    std::string label;
    form->children().FindChildEx("group/label")->properties().GetVariable("radio", label);
    EXPECT_EQ(label, "false");
}

// Of two radios a scene file checks, the one loaded last stays on.
TEST_P(CheckControlTest, TheRadioLoadedLastStaysOn)
{
    cGameObject* form = Load("<scene><radio name=\"a\" model=\"quads.red\" checked=\"true\"/>"
                             "<radio name=\"b\" model=\"quads.red\" radio=\"true\"/></scene>");
    Checked(form->children().FindChild("a"), false)();
    Checked(form->children().FindChild("b"), true)();
}

// A release over a menu item checks it, wherever the press began, and
// calls its "on_click" every time; its siblings' "menu_select" goes off;
// the selection markers (a child "selection", or a sibling named after the
// item and loaded before it) show the state.
TEST_P(CheckControlTest, MenuItemsAreCheckedByAReleaseOverThem)
{
    cGameObject* form = Load("<scene><object name=\"menu\">"
                             "<menu_item name=\"a\" menu_select=\"true\" local=\"1 0 0 0 1 0 0 0 1 -16 0 0\">"
                             "<object name=\"selection\"/></menu_item>"
                             "<object name=\"b_selection\"/>"
                             "<menu_item name=\"b\" local=\"1 0 0 0 1 0 0 0 1 16 0 0\"/>"
                             "</object></scene>");
    cGameObject* menu = form->children().FindChild("menu");
    for (const char* name : {"a", "b"})
        menu->children().FindChild(name)->geometry().SetLocalBBox(
            cBoundingBox(cVector3d(-15.f, -10.f, -1.f), cVector3d(15.f, 10.f, 1.f)));
    cGameObject* aMarker = form->children().FindChildEx("menu/a/selection");
    cGameObject* bMarker = menu->children().FindChild("b_selection");
    auto markers = [aMarker, bMarker](bool a, bool b) {
        return [aMarker, bMarker, a, b]() {
            EXPECT_EQ(aMarker->IsVisible(), a);
            EXPECT_EQ(bMarker->IsVisible(), b);
        };
    };
    markers(true, false)();
    Watch(form, "menu/a", {"on_click"});
    Watch(form, "menu/b", {"on_click"});
    RunScript({
        {"down -16 0", ""},
        {"move 16 0", ""},
        {"up 16 0", "menu/b.click", markers(false, true)},
        {"down 16 0", ""},
        {"up 16 0", "menu/b.click", [&]() { Checked(menu->children().FindChild("b"), true)(); }},
        {"down 16 0", ""},
        {"move 16 20", ""},  // off the item before the release
        {"up 16 20", "", markers(false, true)},
        {"down -16 0; up -16 0", ""},
        {"", "menu/a.click", markers(true, false)},
    });

    m_scene->SetBoundingBoxMode(true);
    m_scene->Update(0.f);
    EXPECT_EQ(menu->children().FindChild("a")->GetHighlightType(), HighlightTypes::BOUNDING_BOX);
    m_scene->SetBoundingBoxMode(false);
    m_scene->Update(0.f);
    EXPECT_EQ(menu->children().FindChild("a")->GetHighlightType(), HighlightTypes::NONE);
}

INSTANTIATE_TEST_SUITE_P(Api, CheckControlTest, ::testing::ValuesIn(WidgetGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

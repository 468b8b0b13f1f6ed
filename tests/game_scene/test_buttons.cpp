// Buttons driven by scripted frames from XML scenes: when a click fires,
// the four looks, faded and disabled buttons, variants with their
// analytics, the animated and platform buttons, ending the input pass after
// a click, the bounding-box mode, and render groups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game_button.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "render_group.h"
#include "scratch_dir.h"
#include "support_fonts.h"
#include "support_scene.h"
#include "support_widgets.h"
#include "text_manager.h"

namespace {

class ButtonTest : public WidgetTest {
protected:
    // A red 32 x 32 button "ok" centred on the origin.
    cGameButton* LoadButton(const std::string& attributes = "")
    {
        cGameObject* form = Load("<scene><button name=\"ok\" model=\"quads.red\" " + attributes + "/></scene>");
        m_form = form;
        return static_cast<cGameButton*>(form->children().FindChild("ok"));
    }
    void WatchAll(const std::string& path)
    {
        Watch(m_form, path, {"on_mouse_over", "on_mouse_out", "on_mouse_down", "on_click", "on_mouse_up"});
    }

    cGameObject* m_form = nullptr;
};

// Sets an environment variable for one test.
class DeviceId {
public:
    explicit DeviceId(const char* id) { setenv("ENGINE_DEVICE_ID", id, 1); }
    ~DeviceId() { unsetenv("ENGINE_DEVICE_ID"); }
};

struct ScriptCase {
    const char* name;
    std::vector<sScriptFrame> frames;
};

// A click needs a press that began on the button and a release on it, or in
// the frame the pointer leaves it; the click sound marks the press.
TEST_P(ButtonTest, AClickFiresOnceOnAReleaseAfterAPressThatBeganOnIt)
{
    const ScriptCase cases[] = {
        {"press and release inside",
         {{"down 0 0", "ok.mouse_over sound.button_click ok.mouse_down"},
          {"", ""},
          {"up 2 2", "ok.click ok.mouse_up"},
          {"", "ok.mouse_out"}}},
        {"released outside after leaving",
         {{"down 0 0", "ok.mouse_over sound.button_click ok.mouse_down"},
          {"move 25 0", "ok.mouse_out"},
          {"up 25 0", "ok.mouse_up"}}},
        {"pressed outside, slid on, released",
         {{"down 25 0", ""}, {"move 0 0", "ok.mouse_over"}, {"up 0 0", "ok.mouse_up"}, {"", "ok.mouse_out"}}},
        {"slid off and back on",
         {{"down 0 0", "ok.mouse_over sound.button_click ok.mouse_down"},
          {"move 25 0", "ok.mouse_out"},
          {"move 0 0", "ok.mouse_over"},
          {"up 0 0", "ok.click ok.mouse_up"}}},
        {"released in the frame the pointer leaves",
         {{"down 0 0", "ok.mouse_over sound.button_click ok.mouse_down"},
          {"move 25 0; up 25 0", "ok.mouse_out ok.click ok.mouse_up"}}},
        // The input carries the release to the next frame.
        {"a tap within one frame",
         {{"down 0 0; up 0 0", "ok.mouse_over sound.button_click ok.mouse_down"},
          {"", "ok.click ok.mouse_up"},
          {"", "ok.mouse_out"}}},
        {"two taps within one frame",
         {{"down 0 0; up 0 0; down 0 0; up 0 0", "ok.mouse_over sound.button_click ok.mouse_down"},
          {"", "ok.click ok.mouse_up"},
          {"", "sound.button_click ok.mouse_down"},
          {"", "ok.click ok.mouse_up"},
          {"", "ok.mouse_out"}}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadButton();
        WatchAll("ok");
        RunScript(c.frames);
        Unload(m_form);
    }
}

TEST_P(ButtonTest, AHeldPressFiresEveryFrameAndUpReachesEveryButton)
{
    cGameObject* form = Load("<scene><button name=\"a\" model=\"quads.red\"/>"
                             "<button name=\"b\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 100 0 0\"/>"
                             "</scene>");
    Watch(form, "a", {"on_mouse_pressed", "on_mouse_up"});
    Watch(form, "b", {"on_mouse_pressed", "on_mouse_up", "on_click"});
    RunScript({
        {"down 0 0", "sound.button_click"},
        {"", "a.mouse_pressed"},
        {"move 5 5", "a.mouse_pressed"},
        {"move 25 0", ""},
        {"up 25 0", "a.mouse_up b.mouse_up"},
    });
}

// The texture sheet: normal top left, hover top right, pressed bottom left,
// disabled bottom right.
TEST_P(ButtonTest, TheFourLooks)
{
    cGameButton* ok = LoadButton();
    auto looks = [ok](float u, float v) {
        return [ok, u, v]() {
            EXPECT_FLOAT_EQ(TextureOffset(ok).x, u);
            EXPECT_FLOAT_EQ(TextureOffset(ok).y, v);
        };
    };
    looks(0.f, 0.f)();
    RunScript({
        {"down 25 0", "", looks(0.f, 0.f)},
        {"move 0 0", "", looks(0.5f, 0.f)},
        {"up 0 0", "", looks(0.5f, 0.f)},
        {"down 0 0", "sound.button_click", looks(0.f, 0.5f)},
        {"move 25 0", "", looks(0.f, 0.f)},
        {"up 25 0", "", looks(0.f, 0.f)},
    });
    ok->SetEnable(false);
    looks(0.5f, 0.5f)();
    ok->SetEnable(true);
    looks(0.f, 0.f)();
}

// Disabling a pressed button clears press and arming; a faded-out button
// neither hovers nor clicks and keeps the flags it had.
TEST_P(ButtonTest, DisabledAndFadedButtonsDoNotClick)
{
    cGameButton* ok = LoadButton();
    WatchAll("ok");
    RunScript({{"down 0 0", "ok.mouse_over sound.button_click ok.mouse_down"}});
    ok->SetEnable(false);
    EXPECT_FALSE(ok->IsPressed());
    EXPECT_FALSE(ok->IsMouseOver());
    ok->SetEnable(true);
    RunScript({{"", "ok.mouse_over"}, {"up 0 0", "ok.mouse_up"}});

    RunScript({{"down 0 0", "sound.button_click ok.mouse_down"}});
    ok->geometry().SetLocalColor(sColor{1.f, 1.f, 1.f, 0.f});
    m_scene->Update(0.f);
    RunScript({
        {"move 25 0", ""},
        {"up 25 0", "", [ok]() {
             EXPECT_TRUE(ok->IsPressed());
             EXPECT_TRUE(ok->IsMouseOver());
         }},
    });
}

// "variants" is read at the first show; the last two characters of the
// device identifier pick the variant (read with the automatic base).
TEST_P(ButtonTest, VariantsAreChosenByTheDeviceAndReported)
{
    struct Case {
        const char* attributes;
        const char* deviceId;
        int variants, variant;
        const char* shown;  // what the first show reports
    } cases[] = {
        {"", "ABC-07", 1, 0, ""},
        {"variants=\"1\"", "ABC-07", 1, 0, ""},
        {"variants=\"3\"", "ABC-07", 3, 1, "event.2000001.ok_1"},
        {"variants=\"0x3\"", "ABC-11", 3, 2, "event.2000001.ok_2"},
        {"variants=\"3\"", "ABC-ef", 3, 0, "event.2000001.ok_0"},
        {"variants=\"none\"", "ABC-07", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " on " + c.deviceId);
        DeviceId id(c.deviceId);
        m_fired.clear();
        cGameButton* ok = LoadButton(c.attributes);
        EXPECT_EQ(ok->GetVariants(), c.variants);
        EXPECT_EQ(ok->GetVariant(), c.variant);
        std::string shown;
        for (const std::string& f : m_fired)
            shown += f;
        EXPECT_EQ(shown, c.shown);
        Unload(m_form);
    }

    // A row per variant: normal and hover cells; pressed and disabled keep
    // the last offset.  A click reports the variant again.
    DeviceId id("ABC-07");
    cGameButton* ok = LoadButton("variants=\"4\"");
    Watch(m_form, "ok", {"on_click"});
    EXPECT_FLOAT_EQ(TextureOffset(ok).y, 0.75f);
    RunScript({
        {"move 0 0", "", [ok]() { EXPECT_FLOAT_EQ(TextureOffset(ok).x, 0.f); }},
        {"down 0 0", "sound.button_click", [ok]() {
             EXPECT_FLOAT_EQ(TextureOffset(ok).x, 0.5f);
             EXPECT_FLOAT_EQ(TextureOffset(ok).y, 0.75f);
         }},
        {"up 0 0", "ok.click event.2000000.ok_3"},
    });
}

TEST_P(ButtonTest, AnAnimatedButtonPlaysTheStateOfItsVariant)
{
    DeviceId id("ABC-01");
    cGameObject* form = Load("<scene><anim_button name=\"play\" model=\"quads.red\" variants=\"2\"/></scene>");
    cGameAnimatedButton* play = static_cast<cGameAnimatedButton*>(form->children().FindChild("play"));
    TestMotion* motion = new TestMotion({{"normal_2", 1.f}, {"mouse_over_2", 1.f}, {"pushed_2", 1.f}});
    play->motion().SetController(motion);
    auto shows = [motion](const char* state) { return [motion, state]() { EXPECT_EQ(motion->current, state); }; };
    RunScript({
        {"down 25 0", "", shows("")},
        {"move 0 0", "", shows("mouse_over_2")},
        {"up 0 0", "", shows("mouse_over_2")},
        {"down 0 0", "sound.button_click", shows("pushed_2")},
        {"up 0 0", "event.2000000.play_1", shows("mouse_over_2")},
        {"", "", shows("normal_2")},
    });
}

// A platform button starts its service by its name before it fires
// "on_click".
TEST_P(ButtonTest, PlatformButtonsStartTheServiceOfTheirName)
{
    Singletone<cTextManager>::instance()->add_text("default", "default", "invite", L"Come and play");
    struct Case {
        const char* name;
        const char* more;  // attributes and children
        const char* click;
    } cases[] = {
        {"subscribe", "/>", "mail token.1000011 subscribe.click"},
        {"more_games", "><object name=\"mark\"/></api_button>", "browser.0 token.1000010 more_games.click"},
        {"rate", "/>", "rate rate.click"},
        {"invite_friend", " text_id=\"invite\"/>", "message.Come and play token.1000033 invite_friend.click"},
        {"invite_friend", " text_id=\"missing\"/>", "invite_friend.click"},
        {"other", "/>", "other.click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGameObject* form = Load(std::string("<scene><api_button name=\"") + c.name + "\" model=\"quads.red\"" +
                                 c.more + "</scene>");
        Watch(form, c.name, {"on_click"});
        RunScript({{"down 0 0", "sound.button_click"}, {"up 0 0", c.click}});
        if (cGameObject* mark = form->children().FindChildEx("more_games/mark")) {
            EXPECT_FALSE(mark->IsVisible());
        }
        Unload(form);
    }
}

// The rating answer hides the button once the player has rated; an answer
// that arrives after the button went reaches nothing.
TEST_P(ButtonTest, TheRateButtonHidesItselfOnceRated)
{
    cGameObject* form = Load("<scene><api_button name=\"rate\" model=\"quads.red\"/></scene>");
    cGameObject* rate = form->children().FindChild("rate");
    RunScript({{"down 0 0; up 0 0", "sound.button_click"}, {"", "rate"}});
    ASSERT_FALSE(m_rateAnswer.empty());
    m_rateAnswer(1);
    EXPECT_TRUE(rate->IsVisible());
    m_rated = true;
    m_rateAnswer(0);
    EXPECT_FALSE(rate->IsVisible());

    rate->SetVisible(true);
    RunScript({{"down 0 0; up 0 0", "sound.button_click"}, {"", "rate"}});
    Unload(form);
    m_rateAnswer(0);
}

// A click ends the input pass: a later button under the same touch sees
// nothing of the release, unless the scene's setting is off.
TEST_P(ButtonTest, AClickEndsTheInputPassUnlessTheSceneSaysOtherwise)
{
    for (bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "ends the pass" : "goes on");
        m_scene->SetAbortAfterClick(abort);
        cGameObject* form = Load("<scene><button name=\"first\" model=\"quads.red\"/>"
                                 "<button name=\"second\" model=\"quads.red\"/></scene>");
        Watch(form, "first", {"on_click", "on_mouse_up"});
        Watch(form, "second", {"on_click", "on_mouse_up"});
        RunScript({{"down 0 0", "sound.button_click sound.button_click"},
                   {"up 0 0", abort ? "first.click first.mouse_up"
                                  : "first.click first.mouse_up second.click second.mouse_up"}});
        Unload(form);
    }
    m_scene->SetAbortAfterClick(true);
}

TEST_P(ButtonTest, TheBoundingBoxModeOutlinesButtonsWithoutAnotherHighlight)
{
    cGameObject* form = Load("<scene><button name=\"a\" model=\"quads.red\"/>"
                             "<anim_button name=\"b\" model=\"quads.red\"/></scene>");
    cGameObject* a = form->children().FindChild("a");
    cGameObject* b = form->children().FindChild("b");
    b->SetHighlightType(HighlightTypes::HIGHLIGHT);
    m_scene->SetBoundingBoxMode(true);
    m_scene->Update(0.f);
    EXPECT_EQ(a->GetHighlightType(), HighlightTypes::BOUNDING_BOX);
    EXPECT_EQ(b->GetHighlightType(), HighlightTypes::HIGHLIGHT);
    m_scene->SetBoundingBoxMode(false);
    m_scene->Update(0.f);
    EXPECT_EQ(a->GetHighlightType(), HighlightTypes::NONE);
    EXPECT_EQ(b->GetHighlightType(), HighlightTypes::HIGHLIGHT);
}

// A text button shows its state by the font and colour of the state's set:
// hovered, normal or disabled; a font id of -1 and a colour of 0 keep what
// the text has.  Colours read with the automatic base and read back as
// signed decimals; the text settings reach the text.
TEST_P(ButtonTest, ATextButtonChangesFontAndColourWithItsState)
{
    // Two fonts, ids 1 and 2.
    ScratchDir fonts("button_fonts");
    RegisterGraphicsTypesAsDevice();
    ASSERT_TRUE(WriteGridFont(fonts.path(), "font_a") && WriteGridFont(fonts.path(), "font_b"));
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(fonts.path()));
    cGraphicsText* renderer = Singletone<cGraphicsText>::instance();
    ASSERT_EQ(renderer->AddFont(1, "font_a"), 1);
    ASSERT_EQ(renderer->AddFont(2, "font_b"), 2);
    cGameObject* form = Load("<scene><button_text name=\"go\" color_n=\"0xff102030\" fontid_s=\"2\" "
                             "fontid_n=\"1\" text=\"Spiel \xc3\xbc\" alignment=\"cc\" font_id=\"1\"/></scene>");
    cGameButtonText* go = static_cast<cGameButtonText*>(form->children().FindChild("go"));
    go->geometry().SetLocalBBox(cBoundingBox(cVector3d(-10.f, -5.f, -1.f), cVector3d(10.f, 5.f, 1.f)));
    const cTextRender& text = go->GetTextRender();
    EXPECT_EQ(text.GetText(), L"Spiel \u00fc");
    EXPECT_EQ(text.GetAlignment(), cTextRender::ParseAlignment("cc"));
    Singletone<cTextManager>::instance()->add_text("default", "menu", "go", L"Go!");
    go->properties().SetVariable("text_id", "menu/go");
    EXPECT_EQ(text.GetText(), L"Go!");
    std::string read;
    go->properties().GetVariable("color_n", read);
    EXPECT_EQ(read, "-15720400");
    go->properties().GetVariable("color_s", read);
    EXPECT_EQ(read, "536936192");
    go->properties().GetVariable("fontid_d", read);
    EXPECT_EQ(read, "-1");

    auto shows = [go, &text](int font, float r, float a) {
        return [go, &text, font, r, a]() {
            EXPECT_EQ(text.GetFontID(), font);
            EXPECT_NEAR(go->geometry().GetLocalColor().r, r, 0.002f);
            EXPECT_NEAR(go->geometry().GetLocalColor().a, a, 0.002f);
        };
    };
    shows(1, 0x10 / 255.f, 1.f)();
    RunScript({
        {"down 0 0", "sound.button_click", shows(2, 0.f, 0x20 / 255.f)},
        {"up 0 0", "", shows(2, 0.f, 0x20 / 255.f)},
        {"", "", shows(1, 0x10 / 255.f, 1.f)},
    });
    go->SetEnable(false);  // the disabled set keeps both
    shows(1, 0x10 / 255.f, 1.f)();
}

// A render group takes one place in its parent's order: its red quad (sort
// 5) goes under the green one (sort 2) because the group sorts as 1; its
// children are sorted among themselves (blue, sort 7, over the red).
// Without the group the red would lie over the green.
TEST_P(ButtonTest, ARenderGroupDrawsItsSubtreeInItsOwnPlace)
{
    Load("<scene>"
         "<test_model name=\"green\" model=\"quads.green\" sort=\"2\" local=\"1 0 0 0 1 0 0 0 1 -8 0 0\"/>"
         "<render_group name=\"group\" sort=\"1\">"
         "<test_model name=\"blue\" model=\"quads.blue\" sort=\"7\" local=\"1 0 0 0 1 0 0 0 1 8 0 0\"/>"
         "<test_model name=\"red\" model=\"quads.red\" sort=\"5\"/>"
         "</render_group></scene>");
    sViewImage frame;
    DrawFrame(frame, "render_group.png");
    const struct {
        float x;
        sRGBA colour;
    } probes[] = {{-4.f, sRGBA{0, 255, 0, 255}}, {12.f, sRGBA{0, 0, 255, 255}}};
    for (const auto& p : probes)
        EXPECT_TRUE(ColorNear(WorldPixel(frame, p.x, 0.f), p.colour)) << p.x << ": " << ColorText(WorldPixel(frame, p.x, 0.f));
    // The group sits in the frame's list once.
    std::size_t groups = 0;
    for (const sRenderData& entry : m_scene->GetRenderPass().GetRenderList())
        groups += IsObjectOfType<GameRenderGroupObject>(entry.object) ? 1 : 0;
    EXPECT_EQ(groups, 1u);
}

INSTANTIATE_TEST_SUITE_P(Api, ButtonTest, ::testing::ValuesIn(WidgetGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

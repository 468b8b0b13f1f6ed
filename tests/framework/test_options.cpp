// The options window: volumes shown from the settings and written back,
// the plus and minus steps, the tokens of what the player changed, the
// display-mode and cursor boxes, the mail to a friend, and close.
#include <gtest/gtest.h>

#include "game_options.h"
#include "game_variables.h"
#include "stderr_capture.h"
#include "support_windows.h"

namespace {

// Drives an options form built from an in-memory scene by running frames and calling the actions
// of its child objects. Results are read in three places: the properties of the sliders and boxes,
// the settings held by the cGameVariables singleton, and the journal lines left by the callback
// recorders. The fixture sets the volumes before it builds the form, and the tests call Run before
// they touch a control. The mail test needs no form state, as it calls a static function.
const char kOptions[] =
    "<options><object name=\"window_options\">"
    "<slider name=\"sound\" min=\"0\" max=\"100\"><object name=\"plus\"/><object name=\"minus\"/></slider>"
    "<slider name=\"music\" min=\"0\" max=\"100\"><object name=\"plus\"/><object name=\"minus\"/></slider>"
    "<object name=\"fullscreen\"/><object name=\"widescreen\"/><object name=\"low_quality\"/>"
    "<object name=\"hardware_cursor\"/><object name=\"system_cursor\"/><object name=\"color_cursor\"/>"
    "<object name=\"help\"/><object name=\"to_main_menu\"/><object name=\"close\"/>"
    "</object><object name=\"tell_a_friend\"/></options>";

class OptionsTest : public WindowsTest {
protected:
    void SetUp() override
    {
        AddScene("options", kOptions);
        AddScene("mb_ok", kOkBoxScene);
        AddScene("mb_yn", kYesNoScene);
        AddScene("edit_box", kEditBoxScene);
        WindowsTest::SetUp();
        CreateBoxes();
        // Volumes are stored as fractions while the sliders run from 0 to 100, so these two should
        // appear as 70 and 25.
        Setting("sound_volume", "0.7");
        Setting("music_volume", "0.25");
        form = new cGameOptions("options", camera);
        form->SetAction("close", closed.Callback());
        form->SetAction("help", help.Callback());
        form->SetAction("back_to_mmenu", back.Callback());
        Frame(0.f);
    }
    // Writes straight into the property set, so a test can change a setting behind the form's
    // back.
    static void Setting(const std::string& name, const std::string& value)
    {
        Singletone<cGameVariables>::instance()->m_properties.Set(name, value);
    }
    static std::string Setting(const std::string& name)
    {
        return Singletone<cGameVariables>::instance()->GetVariable(name);
    }
    // Paths start below window_options. Both sliders have children named plus and minus, so a
    // button needs its slider in front, as in "sound/plus".
    cGameObject* Find(const std::string& path) const { return form->children().FindChildEx("window_options/" + path); }
    // The volume tokens the close reported.
    std::string CloseTokens()
    {
        // The tokens are read from stderr, so the capture has to exist before the click.
        StderrCapture capture;
        Find("close")->CallAction("on_click");
        const std::string text = capture.Text();
        std::string tokens;
        // Every token found is appended in this order. A close that reported both single changes
        // would give "10000261000027", so expecting exactly "1000028" also proves that the single
        // tokens are absent.
        for (const char* token : {"1000026", "1000027", "1000028"})
            if (text.find(token) != std::string::npos)
                tokens += token;
        return tokens;
    }

    cGameOptions* form = nullptr;
    // The label given to a recorder becomes the front part of its journal line, as in
    // "close:Options Menu".
    CallRecorder closed{"close"};
    CallRecorder help{"help"};
    CallRecorder back{"back"};
};

TEST_F(OptionsTest, OpeningShowsTheVolumesAndWritesThemBackAsWholePercentages)
{
    form->Run();
    EXPECT_EQ("70", Prop(Find("sound"), "cur"));
    EXPECT_EQ("25", Prop(Find("music"), "cur"));
    // SetUp stored "0.7", so the six decimals prove that Run wrote the value back. That write must
    // not count as a change by the player, which the two flags below check.
    EXPECT_EQ("0.700000", Setting("sound_volume"));
    EXPECT_EQ("0.250000", Setting("music_volume"));
    EXPECT_FALSE(form->IsSoundChanged());
    EXPECT_FALSE(form->IsMusicChanged());
    EXPECT_EQ(-1000.f, form->geometry().GetLocalMatrix().GetTranslation().z);
}

TEST_F(OptionsTest, StepsStayWithinTheSliderRange)
{
    // One step is 10, as 40 down to 30 shows. From 95 a step would reach 105 and is held at 100;
    // from 5 it would reach -5 and is held at 0. The setting is the slider value divided by 100.
    const struct {
        const char* slider;
        const char* button;
        const char* start;
        const char* cur;
        const char* setting;
    } cases[] = {
        {"sound", "plus", "95", "100", "1.000000"},
        {"sound", "minus", "5", "0", "0.000000"},
        {"sound", "plus", "100", "100", "1.000000"},
        {"music", "minus", "40", "30", "0.300000"},
    };
    form->Run();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " " + c.button + " from " + c.start);
        // The start value goes directly into the slider's property, so the step has to work from
        // what the slider holds now rather than from the stored setting.
        Find(c.slider)->properties().SetVariable("cur", c.start);
        Find(std::string(c.slider) + "/" + c.button)->CallAction("on_click");
        EXPECT_EQ(c.cur, Prop(Find(c.slider), "cur"));
        EXPECT_EQ(c.setting, Setting(std::string(c.slider) + "_volume"));
    }
}

TEST_F(OptionsTest, CloseReportsWhatThePlayerChangedAndFiresClose)
{
    const struct {
        const char* name;
        bool sound;
        bool music;
        const char* tokens;
    } cases[] = {
        {"nothing", false, false, ""},
        {"music only", false, true, "1000027"},
        {"sound only", true, false, "1000026"},
        {"both", true, true, "1000028"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four cases share one form and one journal, so old lines are cleared and the form is
        // run again after the previous case left it disappearing.
        TestJournal().Clear();
        form->Run();
        if (c.sound)
            Find("sound/plus")->CallAction("on_click");
        // Sound is changed through its button but music by moving the slider value itself, so
        // close must also notice a change that no button reported.
        if (c.music)
            Find("music")->properties().SetVariable("cur", "10");
        EXPECT_EQ(c.tokens, CloseTokens());
        EXPECT_EQ((std::vector<std::string>{"close:Options Menu"}), TestJournal().Lines());
        EXPECT_EQ(FORM_STATE_DISAPPEAR, form->GetState());
        Find("close")->CallAction("on_click");  // fading out: ignored
        EXPECT_EQ(1u, TestJournal().Lines().size());
    }
}

TEST_F(OptionsTest, HelpAndBackTellTheOwnerWithoutClosing)
{
    form->Run();
    Find("help")->CallAction("on_click");
    Find("to_main_menu")->CallAction("on_click");
    EXPECT_EQ((std::vector<std::string>{"help:Options Menu", "back:Options Menu"}), TestJournal().Lines());
    // No frame has passed since Run, so the form is still appearing; a click that closed it would
    // have left FORM_STATE_DISAPPEAR instead.
    EXPECT_EQ(FORM_STATE_APPEAR, form->GetState());
}

TEST_F(OptionsTest, TheFullscreenBoxStaysCheckedAndTheLowQualityBoxIsHidden)
{
    form->Run();
    EXPECT_EQ("true", Prop(Find("fullscreen"), "checked"));
    EXPECT_FALSE(Find("fullscreen")->IsEnabled());
    EXPECT_FALSE(Find("widescreen")->IsEnabled());
    EXPECT_FALSE(Find("low_quality")->IsVisible());
    // Both changes are made after Run and checked after one frame: the box cleared by hand is
    // checked again, and the widescreen box becomes enabled and checked from its setting.
    Find("fullscreen")->properties().SetVariable("checked", "false");
    Setting("video.widescreen", "true");
    Frame();
    EXPECT_EQ("true", Prop(Find("fullscreen"), "checked"));
    EXPECT_TRUE(Find("widescreen")->IsEnabled());
    EXPECT_EQ("true", Prop(Find("widescreen"), "checked"));
}

TEST_F(OptionsTest, CursorBoxesFollowTheCursorSettings)
{
    // The settings are in place before Run because opening fills the boxes from them; the first
    // two checks then show that opening left both settings as they were.
    Setting("hardware_cursor", "true");
    Setting("system_cursor", "false");
    form->Run();
    EXPECT_EQ("true", Setting("hardware_cursor"));
    EXPECT_EQ("false", Setting("system_cursor"));
    EXPECT_EQ("true", Prop(Find("hardware_cursor"), "checked"));
    EXPECT_EQ("false", Prop(Find("system_cursor"), "checked"));
    EXPECT_EQ("false", Prop(Find("color_cursor"), "checked"));

    // Calling the action does not go through a real click, so the box is marked checked first and
    // the handler finds it in its new state.
    Find("color_cursor")->properties().SetVariable("checked", "true");
    Find("color_cursor")->CallAction("on_click");
    EXPECT_EQ("false", Setting("hardware_cursor"));
    EXPECT_EQ("true", Setting("system_cursor"));
}

TEST_F(OptionsTest, TheMailToAFriendCarriesTheLink)
{
    // Only the first %link% is replaced, so the second row keeps its later one as plain text. The
    // HTML wrapping is added only when a link was put in; a body without the mark comes back
    // unchanged.
    const struct {
        const char* body;
        const char* mail;
    } cases[] = {
        {"Play it: %link% now", "<html><head/><body>Play it: http://x.test/app now</body></html>"},
        {"%link% and %link%", "<html><head/><body>http://x.test/app and %link%</body></html>"},
        {"No link here", "No link here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mail, cGameOptions::MakeTellAFriendBody(c.body, "http://x.test/app"));
}

}  // namespace

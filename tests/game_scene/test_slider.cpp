// Sliders driven by scripted frames: the value and the thumb, dragging
// within the range (horizontal and vertical), the fill, "on_change" and its
// guard, the range edges, the tap, and the slider being modal while dragged.
#include <gtest/gtest.h>

#include <cmath>

#include "game_slider.h"
#include "support_scene.h"
#include "support_widgets.h"

namespace {

class SliderTest : public WidgetTest {
protected:
    // The track is a 32 x 32 quad at the origin and so is the thumb: the
    // value follows the pointer over 16 units from the origin (x, or y
    // with "vertical", where the origin is the maximum).
    cGameSlider* LoadSlider(const std::string& attributes = "", const std::string& more = "")
    {
        m_form = Load("<scene><slider name=\"slider\" release_snd=\"slider_release\" " + attributes + ">"
                      "<test_model name=\"track\" object=\"tracker\" model=\"quads.white\"/>"
                      "<test_model name=\"thumb\" object=\"button\" model=\"quads.red\"/>"
                      "</slider>" + more + "</scene>");
        cGameSlider* slider = static_cast<cGameSlider*>(m_form->children().FindChild("slider"));
        m_fill = new TestMotion({{"fill", 10.f}});
        slider->motion().SetController(m_fill);
        m_fill->Play("fill");
        m_fill->Stop();
        return slider;
    }
    std::function<void()> Value(cGameSlider* slider, int value)
    {
        return [slider, value]() { EXPECT_EQ(slider->GetValue(), value); };
    }
    static cVector3d ThumbAt(cGameSlider* slider)
    {
        return slider->GetButton()->geometry().GetLocalMatrix().GetTranslation();
    }

    cGameObject* m_form = nullptr;
    TestMotion* m_fill = nullptr;
};

// "cur" is kept within the range; the thumb goes to its place on the track
// and the fill gets the fraction as given.  An empty range has the
// fraction 0.
TEST_P(SliderTest, TheValueSetsTheThumbAndTheFill)
{
    struct Case {
        const char* min;
        const char* max;
        const char* cur;
        int value;
        float thumb, fill;
    } cases[] = {
        {"0", "100", "50", 50, 8.f, 0.5f},  {"0", "100", "150", 100, 16.f, 1.5f},
        {"0", "100", "-20", 0, 0.f, -0.2f}, {"10", "20", "15", 15, 8.f, 0.5f},
        {"5", "5", "9", 5, 0.f, 0.f},
        {"-2147483648", "2147483647", "0", 0, 8.f, 0.5f},  // the range does not fit in 32 bits
    };
    cGameSlider* slider = LoadSlider();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + ".." + c.max + " cur " + c.cur);
        slider->properties().SetVariable("min", c.min);
        slider->properties().SetVariable("max", c.max);
        slider->properties().SetVariable("cur", c.cur);
        EXPECT_EQ(slider->GetValue(), c.value);
        std::string text;
        slider->properties().GetVariable("cur", text);
        EXPECT_EQ(text, std::to_string(c.value));
        EXPECT_FLOAT_EQ(ThumbAt(slider).x, c.thumb);
        EXPECT_FLOAT_EQ(m_fill->timeNow, c.fill);
    }
}

// A drag starts on the thumb; the value follows the pointer along the
// track and stays within the range, so a pointer beyond either end changes
// nothing once the end is reached; the release sound ends the drag.
TEST_P(SliderTest, DraggingFollowsThePointerWithinTheRange)
{
    struct Case {
        const char* attributes;
        std::vector<sScriptFrame> frames;
    };
    cGameSlider* slider = nullptr;
    auto value = [&slider](int v) { return [&slider, v]() { EXPECT_EQ(slider->GetValue(), v); }; };
    const Case cases[] = {
        {"",
         {{"down 0 0", "", value(0)},
          {"move 8 0", "slider.change", value(50)},
          {"move 8 3", "", value(50)},
          {"move 20 0", "slider.change", value(100)},
          {"move 30 0", "", value(100)},
          {"move -5 0", "slider.change", value(0)},
          {"move -9 0", "", value(0)},
          {"up -9 0", "sound.slider_release"},
          {"down -25 0", ""},  // beside the track: no drag
          {"move 8 0", "", value(0)},
          {"up 8 0", ""}}},
        // Vertical: the track's start is the maximum.
        {"vertical=\"true\" cur=\"0\"",
         {{"down 0 0", "", value(0)},
          {"move 0 1", "slider.change", value(93)},
          {"move 0 8", "slider.change", value(50)},
          {"move 0 16", "slider.change", value(0)},
          {"move 0 -5", "slider.change", value(100)},
          {"up 0 -5", "sound.slider_release"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        slider = LoadSlider(c.attributes);
        Watch(m_form, "slider", {"on_change"});
        RunScript(c.frames);
        Unload(m_form);
    }
}

// While a drag lasts the slider alone takes input.
TEST_P(SliderTest, TheSliderIsModalWhileDragged)
{
    cGameSlider* slider =
        LoadSlider("", "<button name=\"other\" model=\"quads.red\" local=\"1 0 0 0 1 0 0 0 1 0 40 0\"/>");
    Watch(m_form, "other", {"on_mouse_over", "on_mouse_out"});
    auto modal = [this, slider](bool on) {
        return [this, slider, on]() { EXPECT_EQ(m_scene->GetModalTop(), on ? slider : nullptr); };
    };
    RunScript({
        {"down 0 0", "", modal(true)},
        {"move 0 30", "", modal(true)},
        {"up 0 30", "sound.slider_release", modal(false)},
        {"down 0 30", "other.mouse_over sound.button_click", modal(false)},
        {"up 0 30", ""},
    });
}

// A tap drained within one frame starts a drag in that frame and ends it
// in the next.
TEST_P(SliderTest, ATapWithinOneFrameStartsAndEndsADrag)
{
    cGameSlider* slider = LoadSlider();
    RunScript({
        {"down 4 0; up 4 0", "", [slider]() { EXPECT_TRUE(slider->IsDragging()); }},
        {"", "sound.slider_release", [slider]() { EXPECT_FALSE(slider->IsDragging()); }},
    });
}

// Every setting of "cur", "min" or "max" calls "on_change", also with an
// unchanged value; a handler that sets "cur" again is not called again
// from inside itself.
TEST_P(SliderTest, OnChangeForEverySettingButNotFromItsOwnHandler)
{
    cGameSlider* slider = LoadSlider();
    struct Resetter {
        cGameSlider* slider;
        int calls = 0;
        void Call(cGameObject*)
        {
            ++calls;
            slider->properties().SetVariable("cur", "10");
        }
    } resetter{slider};
    slider->SetAction("on_change", MakeCallback(&resetter, &Resetter::Call));
    slider->properties().SetVariable("cur", "70");
    EXPECT_EQ(resetter.calls, 1);
    EXPECT_EQ(slider->GetValue(), 10);
    slider->properties().SetVariable("cur", "10");
    EXPECT_EQ(resetter.calls, 2);
    slider->properties().SetVariable("max", "5");
    EXPECT_EQ(resetter.calls, 3);
    EXPECT_EQ(slider->GetValue(), 5);
    slider->properties().SetVariable("min", "0");
    EXPECT_EQ(resetter.calls, 4);
    EXPECT_EQ(slider->GetValue(), 5);
}

// Without a track the slider's own box stands in, without a thumb nothing
// moves; both are logged.
TEST_P(SliderTest, MissingPartsAreLoggedAndStoodIn)
{
    testing::internal::CaptureStderr();
    cGameObject* form = Load("<scene><slider name=\"bare\" model=\"quads.red\"/></scene>");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cGameSlider: Tracker object not found, check the model"), std::string::npos) << log;
    EXPECT_NE(log.find("cGameSlider: Button object not found, check the model"), std::string::npos) << log;
    cGameSlider* bare = static_cast<cGameSlider*>(form->children().FindChild("bare"));
    RunScript({{"down 0 0", "", [bare]() { EXPECT_TRUE(bare->IsDragging()); }}, {"move 4 0", ""}, {"up 4 0", ""}});
    EXPECT_EQ(bare->GetButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Api, SliderTest, ::testing::ValuesIn(WidgetGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

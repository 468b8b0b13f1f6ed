// The page scroller driven by scripted frames with a fixed time step: the
// drag threshold, snapping back and to the nearer page, flings, the rubber
// band and the glide of a single long page, the arrow keys, paging from
// code, a press that stops an animation, and the slider and page markers.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "frame_timer.h"
#include "iphone_application.h"
#include "page_scroller.h"
#include "stderr_capture.h"
#include "support_scene.h"
#include "support_widgets.h"

namespace {

const float kStep = 0.05f;

class ManualClock : public cFrameClock {
public:
    double Now() override { return now.load(); }
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override { }
    std::atomic<double> now{100.0};
};

class TestScroller : public PageScroller {
public:
    explicit TestScroller(cGameObject* parent) : PageScroller("scroller", parent) { }
    void OnScrollingEnd() override
    {
        ++ends;
        PageScroller::OnScrollingEnd();
    }
    void OnCurrentPageIndexChange() override { ++changes; }

    // The scroller's objects, from the children Load made.
    void Take(const cVector3d& axis)
    {
        m_content = children().FindChild("content");
        m_clipArea = children().FindChild("clip");
        m_slider = children().FindChild("slider");
        for (cGameObject* page : m_content->children().GetChildren())
            m_pages.push_back(page);
        if (cGameObject* dots = children().FindChild("dots"))
            for (cGameObject* dot : dots->children().GetChildren())
                m_pageMarkers.push_back(dot);
        m_axis = axis;
    }
    float Y() const { return m_content->geometry().GetLocalMatrix().GetTranslation().y; }

    int ends = 0;
    int changes = 0;
};

// Three pages 40 units apart down the content; the visible area spans
// 56 x 56 units around the origin.
const char kPages[] = "<scene>"
                      "<object name=\"content\">"
                      "<test_model name=\"page0\" model=\"quads.red\"/>"
                      "<test_model name=\"page1\" model=\"quads.green\" local=\"1 0 0 0 1 0 0 0 1 0 -40 0\"/>"
                      "<test_model name=\"page2\" model=\"quads.blue\" local=\"1 0 0 0 1 0 0 0 1 0 -80 0\"/>"
                      "</object>"
                      "<test_model name=\"clip\" model=\"quads.white\" local=\"1.75 0 0 0 1.75 0 0 0 1 0 0 0\"/>"
                      "<object name=\"dots\"><object name=\"dot0\"/><object name=\"dot1\"/><object name=\"dot2\"/></object>"
                      "</scene>";
// One page 80 units tall whose top lies at the top of the visible area
// (from y -52 to 28 against -28 to 28), and a slider.
const char kLongPage[] = "<scene>"
                         "<object name=\"content\">"
                         "<test_model name=\"long\" model=\"quads.white\" local=\"1 0 0 0 2.5 0 0 0 1 0 -12 0\"/>"
                         "</object>"
                         "<test_model name=\"clip\" model=\"quads.white\" local=\"1.75 0 0 0 1.75 0 0 0 1 0 0 0\"/>"
                         "<object name=\"slider\"/>"
                         "</scene>";

class PageScrollerTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Singletone<ciPhoneApplication>::instance()->SetClock(&m_clock);
        m_onFrame = [this](float dt) { m_clock.now = m_clock.now + dt; };
    }
    void TearDown() override
    {
        cGameObject::Delete(m_scroller);
        m_scroller = nullptr;
        Singletone<ciPhoneApplication>::instance()->SetClock(nullptr);
        WidgetTest::TearDown();
    }
    // A vertical scroller over the scene's objects, running.
    TestScroller* Make(const char* scene, const std::string& name)
    {
        cGameObject::Delete(m_scroller);
        AddScene(name, scene);
        res_ptr<cSceneResource> resource(name);
        m_scroller = new TestScroller(m_scene->GetCamera());
        m_scroller->Load(resource->get());
        m_scroller->Take(cVector3d(0.f, 1.f, 0.f));
        m_scroller->Run();
        m_scene->Update(0.f);
        return m_scroller;
    }
    // Frames without input until the animation has ended.
    void Settle()
    {
        for (int i = 0; i < 40 && m_scroller->IsAnimating(); ++i)
            Frame("", kStep);
        EXPECT_FALSE(m_scroller->IsAnimating());
    }
    static std::vector<sScriptFrame> Still(int frames)
    {
        return std::vector<sScriptFrame>(static_cast<std::size_t>(frames), sScriptFrame("", ""));
    }
    static std::vector<sScriptFrame> Join(std::initializer_list<std::vector<sScriptFrame>> parts)
    {
        std::vector<sScriptFrame> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    ManualClock m_clock;
    TestScroller* m_scroller = nullptr;
};

// A drag counts once the pointer has moved 20 units along the axis; its
// end snaps back to the current page, goes to the nearer page, or, after a
// quick swipe of 10 units or more in the last 0.2 s, to the neighbouring
// page in the swipe's direction (as far as there is one).
TEST_P(PageScrollerTest, AReleaseSnapsFlingsOrDoesNothing)
{
    struct Case {
        const char* name;
        std::vector<sScriptFrame> frames;
        unsigned long page;
        float y;
    } cases[] = {
        {"a tap", {{"down 0 0", ""}, {"up 0 0", ""}}, 0, 0.f},
        {"5 units", {{"down 0 0", ""}, {"move 0 5", ""}, {"up 0 5", ""}}, 0, 0.f},
        {"15 units, slowly: back", Join({{{"down 0 -12", ""}, {"move 0 10", ""}, {"move 0 25", ""}}, Still(5),
                                          {{"up 0 25", ""}}}),
         0, 0.f},
        {"30 units, slowly: the next page", Join({{{"down 0 -26", ""}, {"move 0 -4", ""}, {"move 0 26", ""}}, Still(5),
                                                   {{"up 0 26", ""}}}),
         1, 40.f},
        {"a quick 12 units: the next page", Join({{{"down 0 -26", ""}, {"move 0 -4", ""}}, Still(5),
                                                   {{"move 0 8", ""}, {"up 0 8", ""}}}),
         1, 40.f},
        {"a quick swipe back on the first page: back", Join({{{"down 0 10", ""}, {"move 0 -14", ""}}, Still(5),
                                                              {{"move 0 -26", ""}, {"up 0 -26", ""}}}),
         0, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestScroller* scroller = Make(kPages, std::string("pages_") + std::to_string(&c - cases));
        RunScript(c.frames, kStep);
        Settle();
        EXPECT_EQ(scroller->GetCurrentPageIndex(), c.page);
        EXPECT_NEAR(scroller->Y(), c.y, 0.01f);
    }
}

// A snap back eases out over half a page time; the content moved with the
// pointer from the moment the drag started (not from the press).
TEST_P(PageScrollerTest, TheDragMovesTheContentAndTheSnapEasesOut)
{
    TestScroller* scroller = Make(kPages, "pages");
    StderrCapture capture;
    RunScript(Join({{{"down 0 -12", "", [scroller]() { EXPECT_FALSE(MultyTouchZoomController::m_hold_zoom); }},
                     {"move 0 10", "", [scroller]() {
                          EXPECT_TRUE(scroller->IsDragStarted());
                          EXPECT_TRUE(MultyTouchZoomController::m_hold_zoom);
                          EXPECT_NEAR(scroller->Y(), 0.f, 0.01f);
                      }},
                     {"move 0 25", "", [scroller]() { EXPECT_NEAR(scroller->Y(), 15.f, 0.01f); }}},
                    Still(5),
                    {{"up 0 25", "", [scroller]() {
                         EXPECT_EQ(scroller->GetEasing(), PageScroller::EASING_EASE_OUT);
                         EXPECT_FLOAT_EQ(scroller->GetTotalTime(), 0.15f);
                         EXPECT_NEAR(scroller->Y(), 10.f, 0.01f);  // a third in the first step
                     }},
                     {"", "", [scroller]() { EXPECT_NEAR(scroller->Y(), 15.f * 4.f / 9.f, 0.01f); }}}}),
              kStep);
    Settle();
    EXPECT_NE(capture.Text().find("kkk3 time: 0.150000 delta: 15."), std::string::npos) << capture.Text();
}

// Going to another page is linear; the page markers show the page reached.
TEST_P(PageScrollerTest, ThePageReachedIsShownByItsMarker)
{
    TestScroller* scroller = Make(kPages, "pages");
    cGameObject* dots = scroller->children().FindChild("dots");
    auto shown = [dots](int page) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dots->children()[static_cast<std::size_t>(i)]->IsVisible(), i == page) << i;
    };
    shown(0);
    RunScript(Join({{{"down 0 -26", ""}, {"move 0 -4", ""}, {"move 0 26", ""}}, Still(5), {{"up 0 26", ""}}}),
              kStep);
    EXPECT_EQ(scroller->GetEasing(), PageScroller::EASING_LINEAR);
    EXPECT_NEAR(scroller->GetTotalTime(), 0.3f * (1.f - 30.f / 40.f), 0.001f);
    EXPECT_EQ(scroller->changes, 1);
    Settle();
    shown(1);
    EXPECT_EQ(scroller->ends, 2);  // Run, then the end of the animation

    // At the last page a fling snaps back.
    scroller->ScrollToPage(2, 0.f);
    shown(2);
    RunScript(Join({{{"down 0 -26", ""}, {"move 0 -4", ""}}, Still(5), {{"move 0 8", ""}, {"up 0 8", ""}}}), kStep);
    Settle();
    EXPECT_EQ(scroller->GetCurrentPageIndex(), 2u);
    EXPECT_NEAR(scroller->Y(), 80.f, 0.01f);
}

// The arrow keys page with the page time, linearly; nothing below the first
// page or while an animation runs.  ScrollToPage with no time moves at once.
TEST_P(PageScrollerTest, KeysAndPagingFromCode)
{
    TestScroller* scroller = Make(kPages, "pages");
    RunScript({
        {"key 7b", "", [scroller]() { EXPECT_FALSE(scroller->IsAnimating()); }},
        {"key 7c", "", [scroller]() {
             EXPECT_EQ(scroller->GetCurrentPageIndex(), 1u);
             EXPECT_NEAR(scroller->Y(), 40.f / 6.f, 0.01f);
         }},
        {"", ""},
        {"key 7c", "", [scroller]() {
             EXPECT_EQ(scroller->GetCurrentPageIndex(), 1u);
             EXPECT_NEAR(scroller->Y(), 20.f, 0.01f);  // half of 0.3 s
         }},
    }, kStep);
    Settle();
    EXPECT_NEAR(scroller->Y(), 40.f, 0.01f);
    EXPECT_EQ(scroller->changes, 1);

    const int ends = scroller->ends;
    scroller->ScrollToPage(0, 0.f);
    EXPECT_NEAR(scroller->Y(), 0.f, 0.01f);
    EXPECT_EQ(scroller->changes, 2);
    EXPECT_EQ(scroller->ends, ends + 1);
    scroller->ScrollToPage(0, 0.f);
    scroller->ScrollToPage(3, 0.f);
    EXPECT_EQ(scroller->changes, 2);
}

// A press stops a running animation where it is and takes over: a release
// without moving then goes to the page nearest to where the content is.
TEST_P(PageScrollerTest, APressStopsAnAnimationAndTakesOver)
{
    TestScroller* scroller = Make(kPages, "pages");
    RunScript({{"key 7c", ""}, {"", ""}}, kStep);
    const float stoppedAt = scroller->Y();
    EXPECT_NEAR(stoppedAt, 40.f / 3.f, 0.01f);
    RunScript({
        {"down 0 0", "", [scroller, stoppedAt]() {
             EXPECT_FALSE(scroller->IsAnimating());
             EXPECT_NEAR(scroller->Y(), stoppedAt, 0.001f);
         }},
        {"up 0 0", "", [scroller]() { EXPECT_EQ(scroller->GetCurrentPageIndex(), 0u); }},
    }, kStep);
    Settle();
    EXPECT_NEAR(scroller->Y(), 0.f, 0.01f);

    // Disabling ends a drag as a release would.
    RunScript(Join({{{"down 0 -12", ""}, {"move 0 10", ""}, {"move 0 25", ""}}, Still(5)}), kStep);
    scroller->SetEnable(false);
    EXPECT_FALSE(scroller->IsDragging());
    EXPECT_TRUE(scroller->IsAnimating());
    scroller->SetEnable(true);
    Settle();
    EXPECT_NEAR(scroller->Y(), 0.f, 0.01f);
}

// A single long page pulled past its end comes back to that edge in half
// a page time; within its range a quick drag glides on, as far as the end.
// The slider shows where the page lies.
TEST_P(PageScrollerTest, ASingleLongPageHasARubberBandAndAGlide)
{
    TestScroller* scroller = Make(kLongPage, "long");
    TestMotion* slider = new TestMotion({{"set_scroll_position", 1.f}});
    scroller->children().FindChild("slider")->motion().SetController(slider);
    std::unique_ptr<StderrCapture> capture(new StderrCapture());
    RunScript(Join({{{"down 0 20", ""}, {"move 0 -2", ""}, {"move 0 -12", ""}}, Still(5), {{"up 0 -12", ""}}}),
              kStep);
    EXPECT_FLOAT_EQ(scroller->GetTotalTime(), 0.15f);
    EXPECT_EQ(scroller->GetEasing(), PageScroller::EASING_EASE_OUT);
    Settle();
    EXPECT_NEAR(scroller->Y(), 0.f, 0.01f);
    std::string log = capture->Text();
    EXPECT_NE(log.find("kkk2 time: 0.150000 delta: 10."), std::string::npos) << log;
    EXPECT_NEAR(slider->timeNow, 1.f, 0.001f);

    capture.reset(new StderrCapture());

    RunScript(Join({{{"down 0 -20", ""}, {"move 0 2", ""}, {"move 0 7", ""}}, Still(5),
                    {{"move 0 19", ""}, {"up 0 19", ""}}}),
              kStep);
    EXPECT_FLOAT_EQ(scroller->GetTotalTime(), 0.25f);
    Settle();
    EXPECT_NEAR(scroller->Y(), 24.f, 0.01f);  // the bottom at the bottom of the area
    log = capture->Text();
    EXPECT_NE(log.find("kkk1 time: 0.250000 delta: 7."), std::string::npos) << log;
    EXPECT_NEAR(slider->timeNow, 0.f, 0.001f);

    scroller->ScrollToPosition(0.5f, false);
    EXPECT_NEAR(scroller->Y(), 12.f, 0.01f);
    EXPECT_NEAR(scroller->GetScrollingPosition().y, 0.5f, 0.001f);
    EXPECT_FLOAT_EQ(scroller->GetScrollingPosition().x, 0.f);
}

// At most 30 samples are kept, one per frame of the drag; a sample against
// the direction of the newest one replaces it; the window covers the
// newest 0.2 s and becomes the time its samples span.
TEST_P(PageScrollerTest, MovementSamples)
{
    TestScroller* scroller = Make(kPages, "pages");
    RunScript(Join({{{"down 0 -26", ""}, {"move 0 -4", ""}}, Still(40), {{"move 0 -5", ""}, {"move 0 -4", ""}}}),
              kStep);
    float window = 0.2f;
    const cVector3d recent = scroller->GetOffsetLastTime(window);
    EXPECT_NEAR(recent.y, 1.f, 0.01f) << "the step up replaced the step down before it";
    EXPECT_GT(window, 0.1f);
    EXPECT_LE(window, 0.2f);
    // 30 samples: the 29 still frames before the step down, and the step up
    // two frames later.
    window = 100.f;
    scroller->GetOffsetLastTime(window);
    EXPECT_NEAR(window, 30 * kStep, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Api, PageScrollerTest, ::testing::ValuesIn(WidgetGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace

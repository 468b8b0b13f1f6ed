// Analytics: templates read from the two template files, events built from
// them (required, list and timed parameters, markers, tokens) and sent at
// the end of their scope or on demand, arriving in the log back end; the
// routing to the attribution tracker; the game time, its steps and its
// saved block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base_app.h"
#include "reporting_api.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_services.h"
#include "support_templates.h"

namespace {

using namespace service_templates;

// Builds analytics events from templates and compares the text lines that reach the log back end.
// An event object gathers parameters and sends itself when its scope ends, unless it was already
// reported, is invalid or is held back, so the braces and lambdas in these tests are part of what
// is tested. Sent() returns the lines and clears them, so each comparison covers what happened
// since the previous one. The second half drives the game time: Load or the first Save makes a
// helper object, which advances with the frames and reports a step once it is finished.
class ReportingTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        UseTemplates(kEngineEvents, kGameEvents);
        api = ReportingAPI::instance();
    }
    // The analytics records since the last call.
    Lines Sent()
    {
        Lines lines = Records("analytics");
        ClearLog("analytics");
        return lines;
    }
    ReportingAPI* api = nullptr;
};

TEST_F(ReportingTest, TemplatesKeepTheFirstDefinitionAndDropWhatHasNoName)
{
    const struct {
        int id;
        bool defined;
        const char* name;
        size_t params;
    } events[] = {
        {1000008, true, "game_time", 1},       // id in hexadecimal
        {1000014, true, "options_shown", 1},   // id in octal
        {1000013, true, "highscore", 0},       // the engine's file comes first
        {1000033, false, "", 0},               // an event without a name
        {1000034, true, "nameless_param", 1},  // a parameter without a name
        {1000035, true, "game_event", 1},      // from the game's file
        {424242, false, "", 0},
    };
    for (const auto& e : events) {
        ReportingEventTemplate t;
        // For an id that is not defined, the template object keeps its empty name and parameter
        // list, which the rows with false rely on.
        EXPECT_EQ(api->GetTemplateForEvent(e.id, t), e.defined) << e.id;
        EXPECT_EQ(t.name, e.name) << e.id;
        EXPECT_EQ(t.params.size(), e.params) << e.id;
    }
    ReportingEventTemplate rate;
    ASSERT_TRUE(api->GetTemplateForEvent(1000010, rate));
    EXPECT_EQ(rate.params[0].kind, ReportingParamTemplate::KIND_LIST);
    EXPECT_EQ(rate.params[0].values, (std::vector<std::string>{"yes", "later", "no"}));
    EXPECT_FALSE(rate.params[0].optional);
    EXPECT_TRUE(rate.params[2].optional);  // "true" counts as well as "1"
    ReportingEventTemplate level;
    ASSERT_TRUE(api->GetTemplateForEvent(1000030, level));
    EXPECT_TRUE(level.timed);
    EXPECT_EQ(level.params[0].kind, ReportingParamTemplate::KIND_GENERIC);

    const struct {
        int token;
        bool known;
        int event;
        int index;
    } tokens[] = {
        {1000042, true, 1000010, 1},
        {1000039, true, 1000010, 0},  // the first value without "id", across both files
        {1000022, true, 1000020, 0},  // the game's file repeats it: the engine's stays
        {1000049, true, 1000033, 0},  // values of a dropped event still register
        {1000050, true, 1000034, 0},  // ... and of a dropped parameter
        {1000051, false, 0, 0},
    };
    for (const auto& t : tokens) {
        ReportingTokenInfo info;
        EXPECT_EQ(api->GetTokenInfo(t.token, info), t.known) << t.token;
        if (t.known) {
            EXPECT_EQ(info.event_id, t.event) << t.token;
            EXPECT_EQ(info.value_index, t.index) << t.token;
        }
    }
}

TEST_F(ReportingTest, EventsGoOutWhenCompleteAtTheEndOfTheirScope)
{
    const struct {
        const char* what;
        // Each lambda has to return before the log is read: its event objects are destroyed at its
        // closing brace, and some are sent just then.
        std::function<void()> build;
        Lines sent;
    } cases[] = {
        {"a listed value through the constructor",
         [] { ReportingEvent e(1000010, 1); },
         {"ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=later"}},
        {"a required parameter never set",
         [] { ReportingEvent e(1000010); },
         {}},
        {"a text for a list parameter makes the event invalid",
         [] { ReportingEvent e(1000010, std::string("maybe")); },
         {}},
        {"a value index beyond the list",
         [] { ReportingEvent e(1000010, 3); },
         {}},
        {"an unknown template",
         [] { ReportingEvent e(777); },
         {}},
        {"a template without parameters",
         [] { ReportingEvent e(1000013); },
         {"ReportToDuzirAPI api=0 name=highscore timed=0"}},
        {"list parameters take value indexes, generic ones texts; names only by name",
         [] {
             ReportingEvent e(1000019);
             // Refused values do not spoil the event here, as IsValid() shows at the end, whereas
             // an unfit text passed to the constructor does (the maybe row above). Value index 3
             // of parameter 1 is offline. The line sent has result before placement because result
             // was set first, though placement is parameter 0.
             EXPECT_FALSE(e.SetValue(1, std::string("offline")));
             EXPECT_TRUE(e.SetValue(1, 3));
             EXPECT_FALSE(e.SetValue(0, 0));  // a generic parameter has no list
             EXPECT_TRUE(e.SetValue(0, std::string("store")));
             EXPECT_FALSE(e.SetValue("placement", std::string("menu")));
             EXPECT_FALSE(e.SetValue(9, std::string("x")));
             EXPECT_TRUE(e.IsValid());
         },
         {"ReportToDuzirAPI api=0 name=offers timed=0 p:result=offline p:placement=store"}},
        {"an event by name keeps the order its parameters were set in",
         [] {
             ReportingEvent e("level_won");
             EXPECT_TRUE(e.SetValue("stars", std::string("3")));
             EXPECT_TRUE(e.SetValue("score", std::string("1200")));
             // Setting stars again replaces the 3 with 2 and keeps its place before score. Without
             // a template there are no numbered parameters, so index 0 is refused below.
             EXPECT_TRUE(e.SetValue("stars", std::string("2")));
             EXPECT_FALSE(e.SetValue(0, std::string("x")));
         },
         {"ReportToDuzirAPI api=0 name=level_won timed=0 p:stars=2 p:score=1200"}},
        {"sent once: the end of the scope does not send it again",
         [] {
             ReportingEvent e(1000013);
             EXPECT_TRUE(e.Report());
             EXPECT_FALSE(e.Report());
         },
         {"ReportToDuzirAPI api=0 name=highscore timed=0"}},
        {"a missing required parameter invalidates the event for good",
         [] {
             ReportingEvent e(1000030);
             EXPECT_FALSE(e.Report());
             EXPECT_FALSE(e.IsValid());
             // The text would have filled the missing parameter, but the failed Report() has
             // already marked the event invalid, so the value has to be set before the first
             // attempt.
             EXPECT_FALSE(e.SetValue(0, std::string("4")));
             EXPECT_FALSE(e.Report());
         },
         {}},
        {"a timed-sequence parameter holds the event back until it is reported",
         [] {
             // Both events come from one template and differ just in the Report() call, so the
             // single line expected belongs to sent; held is destroyed without sending.
             ReportingEvent held(1000031);
             ReportingEvent sent(1000031);
             EXPECT_TRUE(sent.Report());
         },
         {"ReportToDuzirAPI api=0 name=sequence timed=0"}},
        {"a timed-single parameter does not",
         [] { ReportingEvent e(1000032); },
         {"ReportToDuzirAPI api=0 name=single timed=0"}},
        {"a custom event carries its one parameter, even an empty one",
         [] { ReportingAPI::instance()->ReportCustomEvent(ReportingAPIConsts::API_ANALYTICS, "ratePrompt_shown", "", ""); },
         {"ReportToDuzirAPI api=0 name=ratePrompt_shown timed=0 p:="}},
        {"a template event with a text for its first parameter",
         [] { ReportingAPI::instance()->ReportEvent(ReportingAPIConsts::EVENT_OFFERS, "menu"); },
         {"ReportToDuzirAPI api=0 name=offers timed=0 p:placement=menu"}},
    };
    Sent();
    for (const auto& c : cases) {
        c.build();
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
}

TEST_F(ReportingTest, TimedEventsSendTheirStartAndTheirEnd)
{
    Sent();
    {
        ReportingEvent e(1000030);
        e.SetValue(0, std::string("7"));
        // Fills the marker N in the event's name before the start is sent; the end line carries
        // the same filled-in name, level 7.
        e.ReplaceString("N", "7");
        EXPECT_TRUE(e.Report());
        // In this state the end of the scope sends the end line, so the event must live as long as
        // the activity it times.
        EXPECT_EQ(e.GetState(), ReportingEvent::TIMED_STARTED);
        // The end carries only what was set after the start.
        e.SetValue(1, std::string("won"));
    }
    EXPECT_EQ(Sent(), (Lines{"ReportToDuzirAPI api=0 name=level 7 timed=1 p:level=7",
                             "ReportTimedEndToDuzirAPI api=0 name=level 7 p:result=won"}));

    { ReportingEvent never(1000030); }
    EXPECT_EQ(Sent(), Lines{});

    {
        ReportingEvent e("session");
        EXPECT_TRUE(e.Report(true));
        EXPECT_TRUE(e.ReportEnd(true));  // may start again
        // Refused because nothing is running: the previous end allowed a new start but none was
        // made yet. After the end without true, further starts are refused too and the scope's end
        // adds no fifth line.
        EXPECT_FALSE(e.ReportEnd());
        EXPECT_TRUE(e.Report(true));
        EXPECT_TRUE(e.ReportEnd());
        EXPECT_EQ(e.GetState(), ReportingEvent::TIMED_ENDED);
        EXPECT_FALSE(e.Report(true));
    }
    EXPECT_EQ(Sent(), (Lines{"ReportToDuzirAPI api=0 name=session timed=1",
                             "ReportTimedEndToDuzirAPI api=0 name=session",
                             "ReportToDuzirAPI api=0 name=session timed=1",
                             "ReportTimedEndToDuzirAPI api=0 name=session"}));
}

TEST_F(ReportingTest, MarkersAndTokens)
{
    Sent();
    {
        // A replacement changes the first marker it finds in the name, in the key and in the
        // value, one in each; the second @N@ in the name and in the value stays as text. A marker
        // name that does not occur changes nothing.
        ReportingEvent e("@N@ and @N@");
        e.SetValue("@N@ key", std::string("@N@ @N@"));
        e.ReplaceString("N", "1");
        e.ReplaceString("M", "ignored");
    }
    EXPECT_EQ(Sent(), Lines{"ReportToDuzirAPI api=0 name=1 and @N@ timed=0 p:1 key=1 @N@"});

    // A token names a value of its event's first parameter; the map's
    // markers are replaced afterwards.
    api->ReportToken(ReportingAPIConsts::TOKEN_START);
    const std::map<std::string, std::string> count{{"N", "12"}};
    api->ReportToken(1000048, &count);
    EXPECT_EQ(Sent(), (Lines{"ReportToDuzirAPI api=0 name=main_menu timed=0 p:button=start",
                             "ReportToDuzirAPI api=0 name=main_menu timed=0 p:button=12 games"}));

    StderrCapture log;
    api->ReportToken(77);
    EXPECT_NE(log.Text().find("): Error: Try to report invalide token 77"), std::string::npos);
    EXPECT_EQ(Sent(), Lines{});
}

TEST_F(ReportingTest, TheTrackerGetsKinds0And2AndTheAnalyticsEveryKind)
{
    Set("service.attribution", "log");
    Sent();
    const tReportingParams params{{"level", "3"}};
    // The log numbers the kinds 0, 1 and 2 in this order. The tracker takes two of the three
    // reports, so two equal lines are expected there and three in the analytics log.
    for (auto kind : {ReportingAPIConsts::API_ALL, ReportingAPIConsts::API_ANALYTICS, ReportingAPIConsts::API_TRACKER})
        api->ReportFull(kind, "won", params, false);
    // The tracker's log has no separate record for a timed end; it arrives there as a plain
    // ReportMATEvent.
    api->ReportTimedEnd(ReportingAPIConsts::API_TRACKER, "played", tReportingParams());
    EXPECT_EQ(Records("attribution"), (Lines{"ReportMATEvent name=won p:level=3", "ReportMATEvent name=won p:level=3",
                                            "ReportMATEvent name=played"}));
    EXPECT_EQ(Sent(), (Lines{"ReportToDuzirAPI api=0 name=won timed=0 p:level=3",
                             "ReportToDuzirAPI api=1 name=won timed=0 p:level=3",
                             "ReportToDuzirAPI api=2 name=won timed=0 p:level=3",
                             "ReportTimedEndToDuzirAPI api=2 name=played"}));

    // Switched off, nothing is written.
    Set("service.analytics", "off");
    Set("service.attribution", "off");
    api->ReportFull(ReportingAPIConsts::API_ALL, "quiet", params, false);
    EXPECT_EQ(Sent(), Lines{});
}

TEST(ReportingGameTime, StepsGrowByTheMinuteThenByTenMinutes)
{
    // Below 600 s the step is the whole minutes plus 1: 540 s is 9 minutes, step 10. From 600 s on
    // it is the whole ten-minute spans plus 1, times 10: 1199 s gives (1 + 1) * 10 = 20 and 1200 s
    // gives 30. Negative time counts as the first step, and huge values stop at 2000000000, which
    // still fits a 32-bit int.
    const struct {
        float seconds;
        int step;
    } cases[] = {
        {0.f, 1},    {59.9f, 1},   {60.f, 2},    {540.f, 10},  {599.9f, 10}, {600.f, 20},
        {1199.f, 20}, {1200.f, 30}, {1800.f, 40}, {-5.f, 1},    {1e12f, 2000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportingAPI::DiscreteTime(c.seconds), c.step) << c.seconds;
}

TEST_F(ReportingTest, AFirstRunStartsAtZeroAndMakesTheGameTimeObjectAtTheFirstSave)
{
    api->CreateNew(L"");
    // CreateNew makes no helper object, so callers must accept null until the first Save or Load.
    EXPECT_EQ(api->GetHelper(), nullptr);
    EXPECT_EQ(api->GetGameTime(), 0.f);
    cMemoryStream first;
    api->Save(L"", &first);
    ReportingAPIHelper* helper = api->GetHelper();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetBaseTime(), 0.f);
    EXPECT_EQ(helper->GetStep(), 1);
    EXPECT_EQ(first.size(), 4u);
    // Made once: later loads and saves keep it.
    first.seek(0, SEEK_OFFSET_BEGIN);
    api->Load(L"", &first, 0);
    EXPECT_EQ(api->GetHelper(), helper);
    scene->Update(0.f);
    EXPECT_EQ(helper->GetParent(), scene->GetCamera());
    EXPECT_EQ(helper->GetName(), "reporting_api");
}

TEST_F(ReportingTest, ASavedGameTimeGoesOnAndIsReportedStepByStep)
{
    // A saved block of 123.5 s: step 3 now; the first report comes when
    // this run has added 56.5 s, and it carries 3.
    cMemoryStream block;
    block.put(123.5f);
    block.seek(0, SEEK_OFFSET_BEGIN);
    api->Load(L"", &block, 0);
    EXPECT_FLOAT_EQ(api->GetSavedGameTime(), 123.5f);
    ReportingAPIHelper* helper = api->GetHelper();
    ASSERT_NE(helper, nullptr);
    // 123.5 s is 2 whole minutes, so step 3. It ends at 180 s, and 180 - 123.5 = 56.5 s of this
    // run are needed to get there.
    EXPECT_EQ(helper->GetStep(), 3);
    Sent();

    BaseApp* app = GetApplication();
    std::vector<std::pair<float, Lines>> reports;
    RunFrames([&](int frame) {
        const Lines sent = Sent();
        if (!sent.empty())
            reports.emplace_back(app->GetTimeFromStart(), sent);
        // 700 frames make 70 s, so a frame is 0.1 s. The total reaches about 193.5 s: past the
        // step at 180 and short of the one at 240, hence exactly one report.
        return frame < 700;  // 70 s of this run
    });

    ASSERT_EQ(reports.size(), 1u);
    // The step can be noticed up to one frame late, so the tolerance is a little over 0.1 s.
    EXPECT_NEAR(reports[0].first, 56.5f, 0.11f);
    EXPECT_EQ(reports[0].second, Lines{"ReportToDuzirAPI api=0 name=game_time timed=0 p:minutes=3 min"});
    // The report carried the step just finished, 3, while the helper has already moved on to 4.
    EXPECT_EQ(helper->GetStep(), 4);
    EXPECT_EQ(api->GetDiscreteGameTime(), 4);

    // Saving writes the time reached; the time kept in memory stays.
    cMemoryStream saved;
    api->Save(L"", &saved);
    saved.seek(0, SEEK_OFFSET_BEGIN);
    EXPECT_NEAR(saved.get<float>(), 123.5f + app->GetTimeFromStart(), 0.01f);
    // The loaded 123.5 must remain the base: were it raised by each save, the time of this run
    // would be added again at the next one.
    EXPECT_FLOAT_EQ(api->GetSavedGameTime(), 123.5f);
    EXPECT_EQ(api->GetHelper(), helper);

    // A short block reads as 0.
    cMemoryStream shortBlock;
    // Two bytes where the float needs four: the result is 0 and not a value pieced together from a
    // partial read.
    shortBlock.put(static_cast<uint16_t>(7));
    shortBlock.seek(0, SEEK_OFFSET_BEGIN);
    api->Load(L"", &shortBlock, 0);
    EXPECT_EQ(api->GetSavedGameTime(), 0.f);
}

}  // namespace

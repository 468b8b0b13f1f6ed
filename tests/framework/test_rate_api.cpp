// The rating prompt: when it asks (progress index, "no_ratings", rated,
// declined, an open prompt), each answer of the platform's alert arriving at
// the next frame with what it records and reports, the in-game form, and
// the saved block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rate_api.h"
#include "reporting_api.h"
#include "stream.h"
#include "support_services.h"
#include "support_templates.h"

namespace {

using namespace service_templates;

struct AnswerLog {
    std::vector<int> answers;
    void OnAnswer(RateAPI::RateResult r) { answers.push_back(r); }
    cCallback<RateAPI::RateResult> Callback() { return MakeCallback(this, &AnswerLog::OnAnswer); }
};

// The in-game form stand-in: remembers the callback it was given.
cCallback<RateAPI::RateResult> g_formDone;
int g_formsShown = 0;
bool ShowForm(bool open_result_yes, const cCallback<RateAPI::RateResult>& done)
{
    EXPECT_FALSE(open_result_yes);  // built so that its default result is 3
    g_formDone = done;
    ++g_formsShown;
    return true;
}

class RateTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        UseTemplates(kEngineEvents, kGameEvents);
        Set("service.rating", "log");
        Set("service.browser", "log");
        rate = RateAPI::instance();
        rate->CreateNew(L"");
        g_formDone.reset();
        g_formsShown = 0;
        RateAPI::SetRatingFormMaker(&ShowForm);
    }
    void TearDown() override
    {
        RateAPI::SetRatingFormMaker(nullptr);
        g_formDone.reset();
        ServiceTest::TearDown();
    }
    RateAPI* rate = nullptr;
};

TEST_F(RateTest, EachAnswerOfTheAlertArrivesAtTheNextFrameWithWhatItRecords)
{
    const struct {
        const char* answer;
        bool online;
        int given;        // what the callback gets
        bool rated;
        bool declined;
        Lines analytics;  // after the "shown" event
        Lines browser;    // the platform opens the rating page on yes
    } cases[] = {
        {"0", true, 0, true, false,
         {"ReportToDuzirAPI api=0 name=ratePrompt_tiped timed=0",
          "ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=yes p:yes_at=index 5"},
         {"ShowBrowserWithSpecUrl id=2 link=https://links.example.org/match3-Rate target=browser opened=0"}},
        {"0", false, 0, false, false,
         {"ReportToDuzirAPI api=0 name=ratePrompt_tiped timed=0",
          "ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=yes p:yes_at=index 5"},
         {"ShowBrowserWithSpecUrl id=2 link=https://links.example.org/match3-Rate target=browser opened=0"}},
        {"1", true, 1, false, true,
         {"ReportToDuzirAPI api=0 name=ratePrompt_tiped timed=0 p:no=button",
          "ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=no p:no_at=index 5"},
         {}},
        {"2", true, 2, false, false,
         {"ReportToDuzirAPI api=0 name=ratePrompt_tiped timed=0 p:later=button",
          "ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=later p:later_at=index 5"},
         {}},
        {"what", true, 2, false, false,  // not an answer: later
         {"ReportToDuzirAPI api=0 name=ratePrompt_tiped timed=0 p:later=button",
          "ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=later p:later_at=index 5"},
         {}},
    };
    for (const auto& c : cases) {
        cMemoryStream fresh;  // never shown, not rated, not declined
        fresh.put(int32_t(-1));
        fresh.put(false);
        fresh.put(false);
        fresh.seek(0, SEEK_OFFSET_BEGIN);
        rate->Load(L"", &fresh, 0);
        ClearLog("analytics");
        ClearLog("browser");
        Set("rating.answer", c.answer);
        Set("internet", c.online ? "1" : "0");
        AnswerLog log;
        ASSERT_TRUE(rate->ShowRatingRequest("", log.Callback(), 5)) << c.answer;
        EXPECT_TRUE(rate->IsPromptOpen());
        EXPECT_TRUE(log.answers.empty()) << "the answer never comes inside the call";
        EXPECT_EQ(Records("analytics"), Lines{"ReportToDuzirAPI api=0 name=ratePrompt_shown timed=0 p:="});
        ClearLog("analytics");

        NextFrame();
        EXPECT_EQ(log.answers, std::vector<int>{c.given}) << c.answer;
        EXPECT_FALSE(rate->IsPromptOpen());
        EXPECT_EQ(rate->IsRatedByCurrentProfile(), c.rated) << c.answer;
        EXPECT_EQ(rate->IsDeclined(), c.declined) << c.answer;
        EXPECT_EQ(rate->GetLastIndexShown(), 5);
        EXPECT_EQ(Records("analytics"), c.analytics) << c.answer;
        EXPECT_EQ(Records("browser"), c.browser) << c.answer;
        EXPECT_EQ(NextFrame(), 0u);
    }
    EXPECT_EQ(Records("rating"), (Lines{"ShowToRatingRequest table=RateMe answer=0", "ShowToRatingRequest table=RateMe answer=0",
                                        "ShowToRatingRequest table=RateMe answer=1", "ShowToRatingRequest table=RateMe answer=2",
                                        "ShowToRatingRequest table=RateMe answer=2"}));
}

TEST_F(RateTest, WhenToAsk)
{
    Set("rating.answer", "2");
    const auto ask = [&](int index) {
        const bool asked = rate->ShowRatingRequest(index);
        NextFrame();
        return asked;
    };
    // Once a prompt for index 3 was answered, 3 no longer asks; 4 does; -1
    // asks and leaves the last index shown as it was.
    EXPECT_TRUE(ask(3));
    EXPECT_FALSE(ask(3));
    EXPECT_FALSE(ask(2));
    EXPECT_TRUE(ask(4));
    EXPECT_TRUE(ask(-1));
    EXPECT_EQ(rate->GetLastIndexShown(), 4);

    // No second prompt while one is open.
    EXPECT_TRUE(rate->ShowRatingRequest(9));
    EXPECT_FALSE(rate->ShowRatingRequest(-1));
    EXPECT_FALSE(rate->ShowSimpleRating());
    NextFrame();

    // After a "no", the plain question never asks again; the full one may.
    Set("rating.answer", "1");
    EXPECT_TRUE(ask(10));
    EXPECT_TRUE(rate->IsDeclined());
    EXPECT_FALSE(ask(11));
    EXPECT_TRUE(rate->ShowRatingRequest("Table", cCallback<RateAPI::RateResult>(), 11));
    NextFrame();

    // A "yes" while online: nothing asks any more.
    Set("rating.answer", "0");
    Set("internet", "1");
    EXPECT_TRUE(rate->ShowRatingRequest("", cCallback<RateAPI::RateResult>(), -1));
    NextFrame();
    EXPECT_TRUE(rate->IsRatedByCurrentProfile());
    EXPECT_FALSE(rate->ShowRatingRequest("", cCallback<RateAPI::RateResult>(), -1));

    // "no_ratings" keeps the alert away; the in-game form still shows.
    rate->CreateNew(L"");
    Set("SupportedFeatures", "iPhone5, no_ratings");
    EXPECT_FALSE(rate->ShowRatingRequest("", cCallback<RateAPI::RateResult>(), -1));
    EXPECT_TRUE(rate->ShowSimpleRating());
    EXPECT_EQ(g_formsShown, 1);
}

TEST_F(RateTest, AnOffServiceAnswersLaterAtTheNextFrameSoNoPromptStaysOpen)
{
    Set("service.rating", "off");
    Set("rating.answer", "0");  // not read while off
    AnswerLog log;
    ASSERT_TRUE(rate->ShowRatingRequest("", log.Callback(), 1));
    EXPECT_TRUE(rate->IsPromptOpen());
    NextFrame();
    EXPECT_EQ(log.answers, std::vector<int>{RateAPI::RESULT_LATER});
    EXPECT_FALSE(rate->IsPromptOpen());
    EXPECT_EQ(Records("rating"), Lines{});
}

TEST_F(RateTest, TheInGameFormOpensTheRatingPageOnItsYes)
{
    AnswerLog log;
    rate->setOnComplete(log.Callback());
    ASSERT_TRUE(rate->ShowSimpleRating());
    EXPECT_TRUE(rate->IsPromptOpen());
    ASSERT_FALSE(g_formDone.empty());
    EXPECT_EQ(Records("analytics"), Lines{});  // no "shown" event for the form
    g_formDone(RateAPI::RESULT_YES_IN_GAME);
    g_formDone(RateAPI::RESULT_YES_IN_GAME);  // a second answer finds no prompt open
    EXPECT_EQ(log.answers, std::vector<int>{RateAPI::RESULT_YES});
    EXPECT_EQ(Records("browser"),
              Lines{"ShowBrowserWithSpecUrl id=2 link=https://links.example.org/match3-Rate target=browser opened=0"});
    // Without an index ever given, the answer event has its first parameter only.
    EXPECT_EQ(Records("analytics"), (Lines{"ReportToDuzirAPI api=0 name=ratePrompt_tiped timed=0 p:yes=button",
                                           "ReportToDuzirAPI api=0 name=rate_answer timed=0 p:answer=yes"}));

    // The form's later and cancel open nothing; without a form nothing shows.
    ClearLog("browser");
    ASSERT_TRUE(rate->ShowSimpleRating());
    g_formDone(RateAPI::RESULT_LATER);
    EXPECT_EQ(Records("browser"), Lines{});
    RateAPI::SetRatingFormMaker(nullptr);
    EXPECT_FALSE(rate->ShowSimpleRating());
    EXPECT_FALSE(rate->IsPromptOpen());
}

TEST_F(RateTest, TheBlockKeepsTheIndexAndBothFlags)
{
    Set("rating.answer", "1");
    ASSERT_TRUE(rate->ShowRatingRequest(7));
    NextFrame();
    cMemoryStream block;
    rate->Save(L"", &block);
    EXPECT_EQ(block.size(), 6u);
    const std::string bytes(reinterpret_cast<const char*>(block.data()), block.size());
    EXPECT_EQ(bytes, std::string("\x07\x00\x00\x00\x00\x01", 6));

    rate->CreateNew(L"");
    EXPECT_EQ(rate->GetLastIndexShown(), -1);
    EXPECT_TRUE(rate->IsDeclined());  // a new store keeps the "no"

    // A loaded block closes an open prompt; a short one reads zeros.
    ASSERT_TRUE(rate->ShowRatingRequest("", cCallback<RateAPI::RateResult>(), 2));
    block.seek(0, SEEK_OFFSET_BEGIN);
    rate->Load(L"", &block, 0);
    EXPECT_FALSE(rate->IsPromptOpen());
    EXPECT_EQ(rate->GetLastIndexShown(), 7);
    EXPECT_TRUE(rate->IsDeclined());
    EXPECT_FALSE(rate->IsRatedByCurrentProfile());
    ClearLog("analytics");
    NextFrame();  // the alert's answer for the closed prompt is ignored
    EXPECT_EQ(Records("analytics"), Lines{});

    cMemoryStream cut;
    cut.write("\x02\x00", 2);
    cut.seek(0, SEEK_OFFSET_BEGIN);
    rate->Load(L"", &cut, 0);
    EXPECT_EQ(rate->GetLastIndexShown(), 0);
    EXPECT_FALSE(rate->IsDeclined());
}

}  // namespace

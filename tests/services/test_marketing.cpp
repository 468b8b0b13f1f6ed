// The marketing glue: the rewards query on a loopback server (its address
// with every value encoded and nothing secret in the log, the Date header
// read once per run, the install stamps of the whole body, stamps below 0
// refused, the all-ones end, a failure, hostile answers), the date parser,
// and the manager's services as records of their back ends.
#include <gtest/gtest.h>

#include "callback.h"
#include "http_client.h"
#include "loopback_server.h"
#include "marketing_manager.h"
#include "stderr_capture.h"
#include "support_outside.h"

namespace {

constexpr unsigned long long kEnd = ~0ull;

class RewardsTest : public OutsideTest {
protected:
    void SetUp() override
    {
        OutsideTest::SetUp();
        Set("internet", "1");
        Set("flurry_access_code", "C0DE&1");
        Set("flurry_id", "K3Y");
        Fresh();
    }
    // A new run's rewards state with this test's callback kept.
    void Fresh()
    {
        FlurryHelper::Restart();
        FlurryHelper::instance().KeepRewardCallback(MakeCallback(this, &RewardsTest::OnReward));
    }
    void OnReward(unsigned long long value) { seen.push_back(value); }
    // One request; the values its callback saw.
    std::vector<unsigned long long> Request()
    {
        seen.clear();
        FlurryHelper::instance().RequestRewards();
        EXPECT_TRUE(DeliverUntil([this] { return !seen.empty() && seen.back() == kEnd; }));
        return seen;
    }
    std::vector<unsigned long long> seen;
};

TEST_F(RewardsTest, TheDateTheStampsAndTheEndReachTheCallback)
{
    LoopbackServer server;
    server.Serve([](const LoopbackServer::sRequest&) {
        LoopbackServer::sReply reply;
        reply.headers = {{"Date", "Tue, 15 Nov 1994 08:12:31 GMT"}};
        // Below 0 is no time: -7 would pass every later real stamp, -1 would
        // end the batch.
        reply.body = "<rewards><reward><installTimestamp>1500</installTimestamp></reward>"
                     "<reward><installTimestamp>-7</installTimestamp></reward>"
                     "<reward><installTimestamp>-1</installTimestamp></reward>"
                     "<reward><installTimestamp>x</installTimestamp></reward>"
                     "<reward><installTimestamp>1600</installTimestamp></reward></rewards>";
        return reply;
    });
    Set("rewards.host", server.Address());
    StderrCapture log;
    const auto first = Request();
    const std::string text = log.Text();
    EXPECT_EQ(first, (std::vector<unsigned long long>{784887151000ull, 1500ull, 1600ull, kEnd}));
    EXPECT_EQ(FlurryHelper::LastInstallTime(), 784887151000ull);

    // Every value encoded once; the Accept header; in the log the three
    // values are hidden.
    ASSERT_EQ(server.Requests().size(), 1u);
    const LoopbackServer::sRequest r = server.Requests()[0];
    EXPECT_EQ(r.target, "/rewards/Installs?apiAccessCode=C0DE%261&apiKey=K3Y&UDID=DEVICE-1&phoneIdPrefix=IPHONE");
    EXPECT_EQ(r.Header("Accept"), "application/xml");
    EXPECT_NE(text.find("apiAccessCode=***&apiKey=***&UDID=***"), std::string::npos) << text;
    for (const char* secret : {"C0DE", "K3Y", "DEVICE-1"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;

    // A second answer in the run reads no date.
    EXPECT_EQ(Request(), (std::vector<unsigned long long>{1500ull, 1600ull, kEnd}));
    EXPECT_EQ(FlurryHelper::LastInstallTime(), 784887151000ull);
}

TEST_F(RewardsTest, AFailureOrNoServiceEndsTheRequestAndAnUnreadableDateGivesZero)
{
    // Nothing answers at that port: only the end.
    Set("rewards.host", "127.0.0.1:1");
    EXPECT_EQ(Request(), std::vector<unsigned long long>{kEnd});
    EXPECT_FALSE(FlurryHelper::instance().IsRequestOutstanding());
    // Offline, nothing is sent; the request still ends.
    Set("internet", "0");
    EXPECT_EQ(Request(), std::vector<unsigned long long>{kEnd});
    // Without an address nothing happens at all.
    Set("internet", "1");
    Set("rewards.host", "");
    seen.clear();
    FlurryHelper::instance().RequestRewards();
    DeliverUntil([] { return false; }, 50);
    EXPECT_TRUE(seen.empty());

    LoopbackServer server;
    server.Serve([](const LoopbackServer::sRequest&) {
        LoopbackServer::sReply reply;
        reply.headers = {{"Date", "yesterday"}};
        reply.body = "not xml";
        return reply;
    });
    Set("rewards.host", server.Address());
    EXPECT_EQ(Request(), (std::vector<unsigned long long>{0ull, kEnd}));
    EXPECT_EQ(FlurryHelper::LastInstallTime(), 0u);  // read again next time
}

// Answers no service sends: each ends the request once, with nothing but
// the end of the batch, and what passes the client's limit is not kept.
TEST_F(RewardsTest, HostileAnswersEndTheRequestOnce)
{
    const std::string date = "Date: Tue, 15 Nov 1994 08:12:31 GMT\r\n";
    std::string padding;
    while (padding.size() <= kHttpAnswerLimit)
        padding += "X-Pad: " + std::string(60, 'y') + "\r\n";
    const struct {
        const char* what;
        LoopbackServer::sReply reply;
        bool dated;           // the answer's date reaches the callback
        const char* logged;   // a text of the log ("" none)
    } cases[] = {
        {"an endless body", {200, {}, std::string(4096, '<'), "", true}, false, "longer than 262144 bytes"},
        {"a body past the limit", {200, {}, std::string(kHttpAnswerLimit + 1, 'a'), "", false}, false,
         "longer than 262144 bytes"},
        {"headers past the limit", {200, {}, "", "HTTP/1.1 200 OK\r\n" + date + padding + "\r\n", false}, false,
         "longer than 262144 bytes"},
        {"no answer line", {200, {}, "", "garbage\r\n\r\n", false}, false, ""},
        {"a body shorter than its length",
         {200, {}, "", "HTTP/1.1 200 OK\r\n" + date + "Content-Length: 100\r\n\r\n<r>", false}, false, ""},
        {"a status without a body", {200, {}, "", "HTTP/1.1 204 No\r\n" + date + "\r\n", false}, true, ""},
    };
    for (const auto& c : cases) {
        Fresh();
        LoopbackServer server;
        const LoopbackServer::sReply reply = c.reply;
        server.Serve([reply](const LoopbackServer::sRequest&) { return reply; });
        Set("rewards.host", server.Address());
        StderrCapture log;
        Request();
        // Nothing more comes after the end.
        DeliverUntil([] { return false; }, 100);
        EXPECT_EQ(seen, c.dated ? (std::vector<unsigned long long>{784887151000ull, kEnd})
                                : std::vector<unsigned long long>{kEnd})
            << c.what;
        EXPECT_FALSE(FlurryHelper::instance().IsRequestOutstanding()) << c.what;
        if (*c.logged != '\0') {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what << "\n" << log.Text();
        }
    }
}

TEST(Rewards, StampsAtAnyDepthAndNoneBelowZero)
{
    const int deep = 100000;
    std::string nested;
    for (int i = 0; i < deep; ++i)
        nested += "<a>";
    nested += "<installTimestamp>5</installTimestamp>";
    for (int i = 0; i < deep; ++i)
        nested += "</a>";
    const struct {
        const char* what;
        std::string body;
        std::vector<unsigned long long> stamps;
    } cases[] = {
        {"nested deeper than a stack", nested, {5}},
        {"the root itself", "<installTimestamp>9</installTimestamp>", {9}},
        {"after a deep branch", "<r><a><b><installTimestamp>1</installTimestamp></b></a><c/>"
                                "<installTimestamp>2</installTimestamp></r>", {1, 2}},
        {"below zero", "<r><installTimestamp>-1</installTimestamp><installTimestamp>-7</installTimestamp>"
                       "<installTimestamp>0</installTimestamp><installTimestamp>3</installTimestamp></r>", {0, 3}},
        {"past 64 bits", "<r><installTimestamp>99999999999999999999</installTimestamp></r>", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlurryHelper::ParseInstallTimestamps(c.body), c.stamps) << c.what;
}

TEST(Rewards, TheDateHeader)
{
    const struct {
        const char* date;
        unsigned long long seconds;
    } cases[] = {
        {"Tue, 15 Nov 1994 08:12:31 GMT", 784887151},
        {"Thu, 1 Jan 2015 00:00:00 UTC", 1420070400},
        {"Thu, 1 Jan 2015 01:00:00 GMT+01:00", 1420070400},
        {"Thu, 1 Jan 2015 00:00:00 -0130", 1420075800},
        {"Thu, 1 Foo 2015 00:00:00 GMT", 0},
        {"Thu, 32 Jan 2015 00:00:00 GMT", 0},
        {"Thu, 1 Jan 2015 00:00:00 EST", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlurryHelper::ParseDateHeader(c.date), c.seconds) << c.date;
}

TEST_F(OutsideTest, TheMarketingServicesAreRecordsOfTheirBackEnds)
{
    Set("service.ads", "log");
    Set("service.offers", "log");
    Set("service.attribution", "log");
    Set("apps_flyer_id", "AF");
    Set("sponsor_pay_id", "SP");
    Set("chartboost_id", "CB");
    Set("chartboost_signature", "SIG");
    Set("apple_app_id", "42");
    MarketingManager& m = MarketingManager::init();
    EXPECT_EQ(&m, &MarketingManager::init());
    EXPECT_TRUE(MarketingManager::initCalled());
    m.initOtherMarketingSystems();
    m.appDidBecomeActive();
    m.ShowInterstitial();
    m.ShowInterstitial();  // one per process
    m.StartSponsorPay({});
    m.StartSponsorPay({"app", "user"});
    m.ShowSponsorPayOfferwall({"a", "b"});  // two entries: nothing
    EXPECT_EQ(m.currentSPAppID(), "app");
    EXPECT_EQ(Records("offers"), (Lines{"StartOfferWall app=SP", "StartOfferWall app=app user= has_token=0"}));
    EXPECT_EQ(Records("attribution"), (Lines{"StartTracker app=42", "TrackAppLaunch", "GetConversionData"}));
    EXPECT_EQ(Records("ads"), (Lines{"StartCBSession", "CacheCBMoreApps", "CacheCBInterstitial", "ShowCBInterstitial placement="}));

    EXPECT_EQ(FlurryHelper::getOrientationString(1), "portrait");
    EXPECT_EQ(FlurryHelper::getOrientationString(4), "landscapeLeft");
    EXPECT_EQ(FlurryHelper::getOrientationString(3), "landscapeRight");
}

}  // namespace

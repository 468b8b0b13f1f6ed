// The statistics facade and the access log, against a loopback server: the
// request line (pairs, escaping, the digest), the period's opening event
// first, the user id in the keychain, an event dropped only on a 2xx
// answer, the queue kept while offline, resent and read back by the next
// run, and two threads logging at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <thread>

#include "app_settings.h"
#include "http_client.h"
#include "loopback_server.h"
#include "ombrix_additions.h"
#include "ombrix_statistics.h"
#include "stderr_capture.h"
#include "support_outside.h"

namespace {

std::string Pair(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key)
{
    for (const auto& p : pairs)
        if (p.first == key)
            return p.second;
    return "<missing>";
}

class AccessLogTest : public OutsideTest {
protected:
    void Configure(const LoopbackServer& server)
    {
        Set("internet", "1");
        Set("statistics.host", server.Address());
        Set("OmbrixAnalytics.OmbrixStatAppCode", "match3");
        Set("OmbrixAnalytics.OmbrixStatApiKey", "k3y");
        Set("CFBundleVersion", "1.2");
    }
    // Waits until the server has `count` requests and nothing is in flight.
    bool Served(LoopbackServer& server, size_t count)
    {
        return server.WaitForRequests(count) && DeliverUntil([] { return cHttpClient::Shared().GetActiveCount() == 0; });
    }
    static std::string Event(const LoopbackServer::sRequest& r) { return Pair(AccessLogPairs(r.target), "event"); }
};

TEST_F(AccessLogTest, TheRequestLineEncodesEveryKeyAndValueOnce)
{
    const tStatParams event{{"event", "level won"}, {"a:b", "x&y;z"}, {"blank", "  "}, {"pct", "%41"}, {"plfm", "linux"}};
    const std::string url = OmbrixStatAccessLog::RequestUrl("http://127.0.0.1:9/", "match 3", "k3y", event);
    EXPECT_EQ(url, "http://127.0.0.1:9/match%203.log?event:level%20won;a%3Ab:x%26y%3Bz;pct:%2541;plfm:linux;"
                   "&md5=" + OmbrixStatAccessLog::_hashRequest("match 3", "k3y"));
    // The digest of "<key>/<code>.log" in URL-safe base64 without padding.
    EXPECT_EQ(OmbrixStatAccessLog::_hashRequest("match3", "k3y"), "fvzkYud25SuHhQs3-BhRjA");
    EXPECT_EQ(OmbrixStatAccessLog::_hashRequest("match3", "k3y").size(), 22u);
}

TEST_F(AccessLogTest, AnActivationOpensAPeriodThatEveryEventCarries)
{
    LoopbackServer server;
    server.ServeStatus();
    Configure(server);
    // The launch starts the first service only; another reason nothing.
    OmbrixStatistics::startSession("didFinishLaunching");
    OmbrixStatistics::startSession("somethingElse");
    EXPECT_TRUE(OmbrixStatAccessLog::SessionId().empty());

    OmbrixStatistics::startSession("applicationDidBecomeActive");
    OmbrixStatistics::logEvent("Subscribe_Tap", {{"st1", "menu"}, {"empty", ""}});
    ASSERT_TRUE(Served(server, 2));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto start = AccessLogPairs(requests[0].target);
    const auto tap = AccessLogPairs(requests[1].target);
    EXPECT_EQ(Pair(start, "event"), "START_SESSION");
    EXPECT_EQ(Pair(tap, "event"), "Subscribe_Tap");
    EXPECT_EQ(requests[0].target.compare(0, 12, "/match3.log?"), 0) << requests[0].target;
    EXPECT_EQ(requests[0].target.substr(requests[0].target.size() - 27), "&md5=fvzkYud25SuHhQs3-BhRjA");
    // The first run of this user: no id was kept, so it is new.
    EXPECT_EQ(Pair(start, "vfr"), "YES");
    const std::string user = OmbrixAdditions::MD5("DEVICE-1");
    for (const auto& pairs : {start, tap}) {
        EXPECT_EQ(Pair(pairs, "plfm"), "linux");
        EXPECT_EQ(Pair(pairs, "user_id"), user);
        EXPECT_EQ(Pair(pairs, "session_id").size(), 32u);
        EXPECT_EQ(Pair(pairs, "ver"), "1.2");
        EXPECT_NE(Pair(pairs, "timestamp"), "<missing>");
        EXPECT_NE(Pair(pairs, "utc"), "<missing>");
        EXPECT_EQ(Pair(pairs, "dn"), "<missing>");  // no device name, no advertising id
        EXPECT_EQ(Pair(pairs, "IDFA"), "<missing>");
    }
    EXPECT_EQ(Pair(start, "session_id"), Pair(tap, "session_id"));
    EXPECT_EQ(Pair(tap, "st1"), "menu");
    EXPECT_EQ(Pair(tap, "empty"), "<missing>");
    EXPECT_NE(Pair(start, "hw"), "<missing>");
    // The time keeps its fraction (double precision).
    EXPECT_NE(Pair(start, "timestamp").find('.'), std::string::npos);

    // The id lives in the keychain, readable by its owner only; a second
    // period of the same user is not new.
    struct stat st {};
    ASSERT_EQ(stat(OmbrixKeychain::ItemPath("OmbrixSDK", "ombUserId").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    OmbrixStatAccessLog::endSession();
    OmbrixStatistics::startSession("applicationDidBecomeActive");
    ASSERT_TRUE(Served(server, 4));
    const auto again = server.Requests();
    EXPECT_EQ(Event(again[2]), "END_SESSION");
    // Stamped with the period it closes, though the ids go as it returns.
    EXPECT_EQ(Pair(AccessLogPairs(again[2].target), "session_id"), Pair(start, "session_id"));
    EXPECT_EQ(Pair(AccessLogPairs(again[2].target), "user_id"), user);
    EXPECT_EQ(Event(again[3]), "START_SESSION");
    EXPECT_EQ(Pair(AccessLogPairs(again[3].target), "vfr"), "<missing>");
    EXPECT_NE(Pair(AccessLogPairs(again[3].target), "session_id"), Pair(start, "session_id"));
}

TEST_F(AccessLogTest, AnEventLoggedBeforeAnyStartOpensThePeriodFirst)
{
    LoopbackServer server;
    server.ServeStatus();
    Configure(server);
    OmbrixStatAccessLog::logEvent("Facebook_Tap");
    ASSERT_TRUE(Served(server, 2));
    const auto requests = server.Requests();
    EXPECT_EQ(Event(requests[0]), "START_SESSION");
    EXPECT_EQ(Event(requests[1]), "Facebook_Tap");
}

TEST_F(AccessLogTest, WhatIsNotAnswered2xxStaysQueuedAndTheNextRunReadsItBack)
{
    LoopbackServer server;
    server.ServeStatus(500);
    Configure(server);

    // Offline: nothing is sent, the queue is kept in the settings.
    Set("internet", "0");
    OmbrixStatAccessLog::logEvent("one");
    OmbrixStatAccessLog::logEvent("two");
    EXPECT_EQ(OmbrixStatAccessLog::shared()._queue().size(), 3u);  // the opening event too
    EXPECT_FALSE(Setting("OmbStatEventsQueue").empty());
    EXPECT_TRUE(server.Requests().empty());

    // A 500 answer drops nothing.
    Set("internet", "1");
    OmbrixStatAccessLog::logEvent("three");
    ASSERT_TRUE(Served(server, 1));
    EXPECT_EQ(OmbrixStatAccessLog::shared()._queue().size(), 4u);

    // The next run reads the queue back and sends it, oldest first, once
    // the service answers 200; the stored queue then goes.
    cAppSettings::Shared().Save();
    OmbrixStatAccessLog::Restart();
    EXPECT_EQ(OmbrixStatAccessLog::shared()._queue().size(), 4u);
    server.SetStatus(204);
    OmbrixStatAccessLog::logEvent("four");
    ASSERT_TRUE(Served(server, 6));
    const auto requests = server.Requests();
    std::vector<std::string> events;
    for (size_t i = 1; i < requests.size(); ++i)
        events.push_back(Event(requests[i]));
    EXPECT_EQ(events, (std::vector<std::string>{"START_SESSION", "one", "two", "three", "four"}));
    EXPECT_TRUE(OmbrixStatAccessLog::shared()._queue().empty());
    EXPECT_EQ(Setting("OmbStatEventsQueue"), "");

    // A damaged stored queue loses only its damaged entries.
    const auto read = OmbrixStatAccessLog::DecodeQueue("event=a&x=%4 event=b&k=%41 =z &");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(GetStatParam(read[0], "k"), "A");
}

TEST_F(AccessLogTest, WhatWasLoggedOfflineIsStoredWhenTheClientStops)
{
    LoopbackServer server;
    Configure(server);
    Set("internet", "0");
    for (const char* name : {"a", "b", "c"})
        OmbrixStatAccessLog::logEvent(name);
    // The client stops at once (nothing asked of the queue in between):
    // the stored queue, what the next run reads, holds them.
    OmbrixStatAccessLog::Restart();
    std::vector<std::string> events;
    for (const tStatParams& e : OmbrixStatAccessLog::DecodeQueue(Setting("OmbStatEventsQueue")))
        events.push_back(GetStatParam(e, "event"));
    EXPECT_EQ(events, (std::vector<std::string>{"START_SESSION", "a", "b", "c"}));
}

TEST_F(AccessLogTest, TwoThreadsLoggingAtOnceSendEveryEventOnce)
{
    LoopbackServer server;
    server.ServeStatus();
    Configure(server);
    OmbrixStatAccessLog::startSession("match3", "k3y");
    auto log = [](const char* prefix) {
        for (int i = 0; i < 20; ++i)
            OmbrixStatAccessLog::logEvent(prefix + std::to_string(i));
    };
    std::thread a(log, "a"), b(log, "b");
    a.join();
    b.join();
    // An event queued while a round was ending is sent by the next call.
    OmbrixStatAccessLog::logEvent("last");
    ASSERT_TRUE(Served(server, 42));
    std::multiset<std::string> events;
    for (const auto& r : server.Requests())
        events.insert(Event(r));
    EXPECT_EQ(events.size(), 42u);
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(events.count(prefix + std::to_string(i)), 1u) << prefix << i;
}

TEST_F(AccessLogTest, TheOutsideAnalyticsServicesAreRecordsOfTheirBackEnd)
{
    Set("service.analytics", "log");
    Set("OmbrixAnalytics.FlurryAPIKey", "F");
    Set("OmbrixAnalytics.KontagentAPIKey", "K");
    OmbrixStatistics::startSession();
    OmbrixStatistics::logEvent("level", {{"st2", "b"}, {"v", "3"}, {"other", "x"}});
    const Lines records = Records("analytics");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], "OmbrixStatistics service=first op=startSession background=0 version=");
    EXPECT_EQ(records[1], "OmbrixStatistics service=second op=startSession mode=production option=1");
    // The second service gets only the keys it knows.
    EXPECT_EQ(records[4], "OmbrixStatistics service=second op=customEvent name=level p:st2=b p:v=3");
}

// The second service's map: its own keys with valid texts, in the order
// the service knows them, and a warning for a level without the ones
// above it.
TEST(StatisticsMap, OnlyTheKnownKeysWithValidTexts)
{
    const struct {
        tStatParams parameters;
        tStatParams map;
        const char* warning;  // "" none
    } cases[] = {
        {{{"st1", "a"}, {"st2", "b"}, {"st3", "c"}, {"v", "1"}, {"l", "2"}, {"data", "d"}, {"x", "y"}},
         {{"st1", "a"}, {"st2", "b"}, {"st3", "c"}, {"v", "1"}, {"l", "2"}, {"data", "d"}}, ""},
        {{{"v", "3"}, {"st1", " "}, {"st2", "b"}}, {{"st2", "b"}, {"v", "3"}}, "passed ST2 parameter without ST1!"},
        {{{"st1", "a"}, {"st3", "c"}}, {{"st1", "a"}, {"st3", "c"}}, "passed ST3 parameter without ST2 and/or ST1!"},
        {{{"data", ""}, {"other", "x"}}, {}, ""},
    };
    for (const auto& c : cases) {
        StderrCapture log;
        EXPECT_EQ(OmbrixStatistics::mapWithDictionary(c.parameters), c.map);
        const std::string text = log.Text();
        if (*c.warning == '\0') {
            EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        }
    }
}

}  // namespace

// The app-open ping: nothing without its host and the app's store id; with
// both, one GET with every query value escaped reaches a loopback server,
// and the log shows it without the device's id; an endless answer ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app_open_ping.h"
#include "app_settings.h"
#include "loopback_server.h"
#include "stderr_capture.h"

TEST(AppOpenPing, SentOnlyWhenConfiguredWithEveryValueEscaped)
{
    EXPECT_EQ(AppOpenPingUrl("", "ombrix", "d", "1"), "");
    EXPECT_EQ(AppOpenPingUrl("host", "ombrix", "d", ""), "");
    EXPECT_EQ(AppOpenPingUrl("host", "om brix", "a&b=c", "1/2?"),
              "http://host/ads/trackback.php?advid=om%20brix&deviceid=a%26b%3Dc&appid=1%2F2%3F");

    cAppSettings& s = cAppSettings::Shared();
    s.Reset();
    s.Load("/nonexistent/app_settings.xml");
    EXPECT_FALSE(SendAppOpenPing());  // nothing set
    LoopbackServer server;
    s.Set("ads.app_open_host", "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_FALSE(SendAppOpenPing());  // no store id
    s.Set("mdot_appid", "77 & more");
    setenv("ENGINE_DEVICE_ID", "device#1", 1);
    EXPECT_FALSE(SendAppOpenPing());  // the internet is off
    s.Set("internet", "1");
    {
        StderrCapture log;
        ASSERT_TRUE(SendAppOpenPing());
        EXPECT_EQ(server.ServeOne(),
                  "GET /ads/trackback.php?advid=ombrix&deviceid=device%231&appid=77%20%26%20more HTTP/1.1");
        StopAppOpenPing();
        const std::string text = log.Text();
        EXPECT_NE(text.find("deviceid=***&appid=77%20%26%20more"), std::string::npos) << text;
        EXPECT_EQ(text.find("device%231"), std::string::npos) << text;
        EXPECT_EQ(text.find("device#1"), std::string::npos) << text;
    }
    unsetenv("ENGINE_DEVICE_ID");
    s.Reset();
}

// A server that takes the connection and never answers: the shutdown does
// not wait out the request's 20 second timeout.
TEST(AppOpenPing, StopAbandonsAPingThatGetsNoAnswer)
{
    cAppSettings& s = cAppSettings::Shared();
    s.Reset();
    s.Load("/nonexistent/app_settings.xml");
    LoopbackServer server;  // listens, never accepts
    s.Set("ads.app_open_host", "127.0.0.1:" + std::to_string(server.Port()));
    s.Set("mdot_appid", "77");
    s.Set("internet", "1");
    ASSERT_TRUE(SendAppOpenPing());
    const auto start = std::chrono::steady_clock::now();
    StopAppOpenPing();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    StopAppOpenPing();  // none runs: returns at once
    s.Reset();
}

// An answer that never ends: the ping keeps no more than the client's limit
// and ends with a logged error.
TEST(AppOpenPing, AnEndlessAnswerEndsThePing)
{
    cAppSettings& s = cAppSettings::Shared();
    s.Reset();
    s.Load("/nonexistent/app_settings.xml");
    LoopbackServer server;
    server.Serve([](const LoopbackServer::sRequest&) {
        LoopbackServer::sReply reply;
        reply.endless = true;
        reply.body = std::string(8192, 'p');
        return reply;
    });
    s.Set("ads.app_open_host", server.Address());
    s.Set("mdot_appid", "77");
    s.Set("internet", "1");
    StderrCapture log;
    ASSERT_TRUE(SendAppOpenPing());
    ASSERT_TRUE(server.WaitForRequests(1));
    StopAppOpenPing();
    EXPECT_NE(log.Text().find("the answer is longer than"), std::string::npos) << log.Text();
    s.Reset();
}

#pragma once
// The app-open ping of an advertising network: one HTTP GET at launch,
// "http://HOST/ads/trackback.php?advid=ombrix&deviceid=...&appid=...", sent
// on a thread of its own and only when both the network's host (the app
// setting "ads.app_open_host") and the app's store id (KGUtils::GetAppID)
// are set; off by default.  Every query value is escaped; errors are
// ignored (logged).  The log shows the request with the device id hidden
// ("deviceid=***"); an answer longer than kHttpAnswerLimit ends the ping
// with a logged error.  StopAppOpenPing abandons a ping still under way and
// waits for its thread; the application calls it before it shuts down.
//
//     SendAppOpenPing();                         // launch; returns at once
//     StopAppOpenPing();                         // shutdown
//     std::string url = AppOpenPingUrl("ads.example", "ombrix", "dev 1", "42");
#include <string>

// The request's address; empty when the host or the app id is empty.
// `forLog`: the same with the device id hidden.
std::string AppOpenPingUrl(const std::string& host, const std::string& advertiser, const std::string& deviceId,
                           const std::string& appId, bool forLog = false);

// Starts the ping when it is configured; answers whether it was started.
bool SendAppOpenPing();

// Abandons a ping still under way (within about a second) and waits for its
// thread's end; nothing when none runs.
void StopAppOpenPing();

#include "app_open_ping.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "http_client.h"
#include "kg_utils.h"
#include "log.h"
#include "platform.h"

namespace {

// The ping's thread: joined before the next ping starts and by
// StopAppOpenPing, so it never outlives the log it writes to.
std::mutex g_pingLock;
std::thread g_pingThread;
// Set by StopAppOpenPing: the transfer under way is abandoned.
std::atomic<bool> g_pingStop{false};

int AbortWhenStopped(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return g_pingStop.load() ? 1 : 0;
}

// The network answers a few bytes; more ends the ping (returning less
// than given ends the transfer).
size_t KeepBody(char* data, size_t size, size_t count, void* body)
{
    return KeepWithin(*static_cast<std::string*>(body), data, size * count, kHttpAnswerLimit) ? size * count : 0;
}

void Ping(const std::string& url, const std::string& logged)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return;
    LOG_MESSAGE("Reporting to MdotM: %s", logged.c_str());
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopped);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        LOG_MESSAGE("Reporting to MdotM response %s", body.c_str());
    else if (result == CURLE_WRITE_ERROR)
        LOG_ERROR("Reporting to MdotM: the answer is longer than %zu bytes; the ping ends", kHttpAnswerLimit);
    else
        LOG_MESSAGE("Reporting to MdotM failed: %s", curl_easy_strerror(result));
    curl_easy_cleanup(curl);
}

}  // namespace

std::string AppOpenPingUrl(const std::string& host, const std::string& advertiser, const std::string& deviceId,
                           const std::string& appId, bool forLog)
{
    if (host.empty() || appId.empty())
        return std::string();
    return "http://" + host + "/ads/trackback.php?advid=" + PercentEncode(advertiser) +
           "&deviceid=" + (forLog ? std::string("***") : PercentEncode(deviceId)) + "&appid=" + PercentEncode(appId);
}

bool SendAppOpenPing()
{
    const std::string host = GetAppSetting("ads.app_open_host");
    const std::string appId = KGUtils::GetAppID();
    // Nothing leaves the machine while the internet is off.
    if (host.empty() || appId.empty() || !IsInternetConnection())
        return false;
    const std::string url = AppOpenPingUrl(host, "ombrix", KGUtils::GetUdId(), appId);
    if (url.empty())
        return false;
    // The log shows the request without the device's id.
    const std::string logged = AppOpenPingUrl(host, "ombrix", std::string(), appId, true);
    std::lock_guard<std::mutex> guard(g_pingLock);
    if (g_pingThread.joinable())
        g_pingThread.join();
    g_pingThread = std::thread(Ping, url, logged);
    return true;
}

void StopAppOpenPing()
{
    std::lock_guard<std::mutex> guard(g_pingLock);
    if (!g_pingThread.joinable())
        return;
    g_pingStop.store(true);
    g_pingThread.join();
    g_pingStop.store(false);
}

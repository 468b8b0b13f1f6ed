/*
 * Isolates each test of the outside services and picks apart the request targets a test server
 * received. The same shared state is reset before and after a test, so neither settings nor queued
 * answers pass between tests. Answers arrive only while a test pumps them through DeliverUntil.
 */
#include "support_outside.h"

#include <cstdlib>

#include "app_settings.h"
#include "http_client.h"
#include "ombrix_statistics.h"
#include "platform_linux.h"
#include "poll_until.h"
#include "service_records.h"
#include "service_replies.h"

void OutsideTest::SetUp()
{
    // A fatal failure here ends SetUp, and gtest then skips the test body but still runs TearDown.
    ASSERT_FALSE(dir.path().empty());
    // The client stops before the discard, so a request still running cannot post an answer after
    // it.
    cHttpClient::Shared().Stop();
    DiscardServiceReplies();
    cServiceBackends::Restart();
    SetUserDirectory(dir.path());
    setenv("ENGINE_DEVICE_ID", "DEVICE-1", 1);
    cAppSettings::Shared().Reset();
    cAppSettings::Shared().Load(dir.Abs("app_settings.xml"));
    OmbrixStatistics::Reset();
    OmbrixStatAccessLog::Restart();
}

void OutsideTest::TearDown()
{
    cHttpClient::Shared().Stop();
    DiscardServiceReplies();
    cServiceBackends::Restart();
    cAppSettings::Shared().Reset();
    OmbrixStatistics::Reset();
    OmbrixStatAccessLog::Restart();
    unsetenv("ENGINE_DEVICE_ID");
}

void OutsideTest::Set(const std::string& key, const std::string& value) { cAppSettings::Shared().Set(key, value); }

std::string OutsideTest::Setting(const std::string& key) { return cAppSettings::Shared().GetText(key); }

Lines OutsideTest::Records(const std::string& service) const { return CompactRecords(service); }

bool OutsideTest::DeliverUntil(const std::function<bool()>& done, int timeoutMs)
{
    return PollUntil(
        [&] {
            // Delivery comes before the check, so `done` sees the effects of answers handed over
            // in the same round.
            DeliverServiceReplies();
            return done();
        },
        timeoutMs);
}

std::string QueryValue(const std::string& target, const std::string& key)
{
    const size_t q = target.find('?');
    if (q == std::string::npos)
        return std::string();
    size_t start = q + 1;
    while (start <= target.size()) {
        size_t amp = target.find('&', start);
        if (amp == std::string::npos)
            amp = target.size();
        const std::string part = target.substr(start, amp - start);
        // Parts without "=" are skipped and the first match wins: "/a?x&y=2&y=3" gives "2" for y.
        const size_t eq = part.find('=');
        if (eq != std::string::npos && part.substr(0, eq) == key)
            return part.substr(eq + 1);
        start = amp + 1;
    }
    return std::string();
}

std::vector<std::pair<std::string, std::string>> AccessLogPairs(const std::string& target)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const size_t q = target.find('?');
    const size_t md5 = target.rfind("&md5=");
    if (q == std::string::npos || md5 == std::string::npos)
        return pairs;
    const std::string body = target.substr(q + 1, md5 - q - 1);
    size_t start = 0;
    while (start < body.size()) {
        const size_t semi = body.find(';', start);
        // Without a further ";" the count is huge, and substr clamps it to the end of the body.
        const std::string pair = body.substr(start, semi - start);
        const size_t colon = pair.find(':');
        // A pair without a colon keeps its whole text as key: "/m.log?a:1;b;&md5=x" gives (a, 1)
        // and (b, "").
        pairs.emplace_back(pair.substr(0, colon), colon == std::string::npos ? "" : pair.substr(colon + 1));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return pairs;
}

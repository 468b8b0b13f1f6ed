// libFuzzer harness over the services' HTTP answers as they come off the
// wire: the input is the whole answer (status line, headers, body, or any
// bytes at all), served by a loopback server through the shared HTTP client
// to the rewards query and to the newsletter request.  Each request must
// end exactly once: the rewards callback gets one end of the batch and no
// stamp below 0 or equal to it, the newsletter answer comes once.
// Seeds: answers as the services give them (plain, chunked, after a 100,
// an error status, cut short).
// fuzz-libs: app_framework
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_settings.h"
#include "callback.h"
#include "fuzz_support.h"
#include "http_client.h"
#include "loopback_server.h"
#include "marketing_manager.h"
#include "platform_linux.h"
#include "service_replies.h"
#include "subscribe_client.h"

namespace {

constexpr unsigned long long kEnd = ~0ull;

std::string Answer(const std::string& head, const std::string& body)
{
    return "HTTP/1.1 " + head + "\r\nDate: Tue, 15 Nov 1994 08:12:31 GMT\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The server of every round: it answers each request with the round's bytes.
class cServer {
public:
    cServer()
    {
        m_server.Serve([this](const LoopbackServer::sRequest&) {
            LoopbackServer::sReply reply;
            std::lock_guard<std::mutex> guard(m_lock);
            // Nothing at all is an answer too: the connection closes unanswered.
            reply.raw = m_answer.empty() ? std::string(1, '\0') : m_answer;
            return reply;
        });
    }
    void Set(const std::string& answer)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answer = answer;
    }
    std::string Address() const { return m_server.Address(); }

private:
    std::mutex m_lock;
    std::string m_answer;
    LoopbackServer m_server;
};

struct sRewards {
    void OnReward(unsigned long long value)
    {
        if (value == kEnd)
            ++ends;
        else
            values.push_back(value);
    }
    int ends = 0;
    std::vector<unsigned long long> values;
};

// Delivers the answers until `done` holds; false when it did not within
// the time (far beyond the client's own time-outs for a closed connection).
template <class Done>
bool DeliverUntil(Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        DeliverServiceReplies();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

cServer& Server()
{
    static cServer* server = [] {
        SetUserDirectory(FuzzScratch());
        setenv("ENGINE_DEVICE_ID", "DEVICE-1", 1);
        cAppSettings::Shared().Reset();
        cAppSettings::Shared().Load(FuzzScratch() + "/app_settings.xml");
        cServer* s = new cServer();
        cAppSettings& settings = cAppSettings::Shared();
        settings.Set("internet", "1");
        settings.Set("flurry_access_code", "C0DE");
        settings.Set("flurry_id", "K3Y");
        settings.Set("rewards.host", s->Address());
        settings.Set("newsletter.host", s->Address());
        settings.Set("newsletter.sign_text", "Qz7tWp");
        return s;
    }();
    return *server;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    const std::string rewards = "<rewards><reward><installTimestamp>1500</installTimestamp></reward>"
                                "<reward><installTimestamp>-7</installTimestamp></reward></rewards>";
    seeds.Add("rewards", Answer("200 OK", rewards));
    seeds.Add("error", Answer("500 Internal Server Error", "no"));
    seeds.Add("continue", "HTTP/1.1 100 Continue\r\n\r\n" + Answer("200 OK", rewards));
    seeds.Add("chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" "5\r\n<r><i\r\n"
                         "0\r\n\r\n");
    seeds.Add("cut", "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n<rewards>");
    seeds.Word("Transfer-Encoding: chunked\r\n");
    seeds.Word("Content-Length: ");
    seeds.Word("HTTP/1.1 ");
    seeds.Word("<installTimestamp>");
    seeds.Word("</installTimestamp>");
    seeds.Word("\r\n\r\n");
}

FUZZ_TARGET(data, size)
{
    cServer& server = Server();
    server.Set(FuzzText(data, size));

    // The rewards query, with the date read afresh every round.
    sRewards rewards;
    FlurryHelper::Restart();
    FlurryHelper::instance().KeepRewardCallback(MakeCallback(&rewards, &sRewards::OnReward));
    FlurryHelper::instance().RequestRewards();
    FuzzCheck(DeliverUntil([&] { return rewards.ends > 0; }), "the rewards query ends");
    FuzzCheck(!FlurryHelper::instance().IsRequestOutstanding(), "no rewards query is outstanding after its end");

    // The newsletter request.
    int answers = 0;
    SubscribeClient::Send(sSubscribeValues{"ann@example.org", "Ann", "iPad Mini", "Match3", "en"},
                          [](long status) { return status == 200; },
                          [&answers](int, const std::string&) { ++answers; });
    FuzzCheck(DeliverUntil([&] { return answers > 0; }), "the newsletter request ends");

    // Nothing more comes after the ends.
    FuzzCheck(DeliverUntil([] { return cHttpClient::Shared().GetActiveCount() == 0; }), "no transfer is left");
    DeliverServiceReplies();
    FuzzCheck(rewards.ends == 1, "the rewards query ends once");
    FuzzCheck(answers == 1, "the newsletter request ends once");
    for (unsigned long long v : rewards.values)
        FuzzCheck(v != kEnd && v < (1ull << 63), "no stamp below 0 reaches the rewards");
    FlurryHelper::instance().KeepRewardCallback(cCallback<unsigned long long>());
}

// The app-open ping: nothing without its host and the app's store id; with
// both, one GET with every query value escaped reaches a loopback server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app_open_ping.h"
#include "app_settings.h"

namespace {

// A listening socket on 127.0.0.1 with a port of the system's choice.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_socket, 1);
        socklen_t size = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackServer() { close(m_socket); }
    int Port() const { return m_port; }

    // The first line of the next request (empty when none comes in time).
    std::string ServeOne(int timeoutMs = 10000)
    {
        pollfd p{m_socket, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return std::string();
        const int client = accept(m_socket, nullptr, nullptr);
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(client, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
        (void)!write(client, reply, sizeof(reply) - 1);
        close(client);
        return request.substr(0, request.find("\r\n"));
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

}  // namespace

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
    ASSERT_TRUE(SendAppOpenPing());
    EXPECT_EQ(server.ServeOne(),
              "GET /ads/trackback.php?advid=ombrix&deviceid=device%231&appid=77%20%26%20more HTTP/1.1");
    StopAppOpenPing();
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
    ASSERT_TRUE(SendAppOpenPing());
    const auto start = std::chrono::steady_clock::now();
    StopAppOpenPing();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    StopAppOpenPing();  // none runs: returns at once
    s.Reset();
}

#pragma once
// A small HTTP server on 127.0.0.1 for tests of the outside services: they
// talk only to a server they start and stop themselves.
//
//     LoopbackServer server;                 // listens on a port of the system's choice
//     server.ServeOne();                     // one request, answered 200; its first line
//
//     LoopbackServer server;
//     server.Serve([](const LoopbackServer::sRequest& r) {   // a thread of its own
//         return LoopbackServer::sReply{500, {}, "no"};
//     });
//     server.ServeStatus(500);             // or: every answer that status
//     server.SetStatus(200);               // ...changed while it serves
//     ... the code under test sends ...
//     ASSERT_TRUE(server.WaitForRequests(2));
//     server.Requests()[0].target          // "/app.log?event:START_SESSION;..."
//
// Hostile answers: `raw` is written as it stands (status line, headers and
// body, or any bytes at all), `endless` repeats the body until the client
// hangs up:
//
//     server.Serve([](const LoopbackServer::sRequest&) {
//         LoopbackServer::sReply reply;
//         reply.endless = true;               // no Content-Length, never ends
//         reply.body = std::string(4096, 'a');
//         return reply;
//     });
//
// A server that is never told to serve (and never calls ServeOne) only
// listens: connections are taken by the kernel's backlog and never answered,
// as an address that does not answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackServer {
public:
    struct sRequest {
        std::string line;    // "GET /x?y HTTP/1.1"
        std::string method;  // "GET"
        std::string target;  // "/x?y"
        std::vector<std::pair<std::string, std::string>> headers;

        std::string Header(const std::string& name) const
        {
            for (const auto& h : headers)
                if (Lower(h.first) == Lower(name))
                    return h.second;
            return std::string();
        }
    };
    struct sReply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body = "ok";
        // Not empty: the whole answer, written as it stands.
        std::string raw;
        // The body written again and again (no Content-Length) until the
        // client hangs up or the server goes.
        bool endless = false;
    };
    typedef std::function<sReply(const sRequest&)> tHandler;

    LoopbackServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_socket, 64);
        socklen_t size = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackServer()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        close(m_socket);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    // "127.0.0.1:PORT"
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // The first line of the next request, answered 200 "ok" (empty when
    // none comes in time).
    std::string ServeOne(int timeoutMs = 10000)
    {
        sRequest request;
        if (!Accept(timeoutMs, request, [](const sRequest&) { return sReply(); }))
            return std::string();
        return request.line;
    }

    // Answers every request with the status SetStatus gave last (200 at
    // first) and the body "ok", on a thread of its own.
    void ServeStatus(int status = 200)
    {
        SetStatus(status);
        Serve([this](const sRequest&) {
            sReply reply;
            reply.status = m_status.load();
            return reply;
        });
    }
    void SetStatus(int status) { m_status.store(status); }

    // Answers every request with `handler` on a thread of its own until the
    // server goes.
    void Serve(tHandler handler)
    {
        m_thread = std::thread([this, handler] {
            while (!m_stop.load()) {
                sRequest request;
                Accept(100, request, handler);
            }
        });
    }

    std::vector<sRequest> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    // Waits until `count` requests have come (false when they did not in time).
    bool WaitForRequests(size_t count, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_requests.size() >= count; });
    }

    // A reply's status line text.
    static const char* Reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

private:
    static std::string Lower(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    static sRequest Parse(const std::string& head)
    {
        sRequest r;
        size_t start = 0;
        bool first = true;
        while (start < head.size()) {
            size_t end = head.find("\r\n", start);
            if (end == std::string::npos)
                end = head.size();
            const std::string line = head.substr(start, end - start);
            start = end + 2;
            if (line.empty())
                break;
            if (first) {
                r.line = line;
                const size_t a = line.find(' ');
                const size_t b = line.find(' ', a == std::string::npos ? a : a + 1);
                r.method = line.substr(0, a);
                if (a != std::string::npos)
                    r.target = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
                first = false;
            } else {
                const size_t colon = line.find(':');
                if (colon == std::string::npos)
                    continue;
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ')
                    ++v;
                r.headers.emplace_back(line.substr(0, colon), line.substr(v));
            }
        }
        return r;
    }

    bool Accept(int timeoutMs, sRequest& request, const tHandler& handler)
    {
        pollfd p{m_socket, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return false;
        const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        std::string head;
        char buffer[2048];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 5000) != 1)
                break;
            const ssize_t n = read(client, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            head.append(buffer, size_t(n));
        }
        request = Parse(head);
        const sReply reply = handler(request);
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
        for (const auto& h : reply.headers)
            text += h.first + ": " + h.second + "\r\n";
        if (reply.endless)
            text += "Connection: close\r\n\r\n";
        else
            text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        if (!reply.raw.empty())
            text = reply.raw;
        bool open = WriteAll(client, text);
        while (open && reply.endless && !reply.body.empty() && !m_stop.load())
            open = WriteAll(client, reply.body);
        close(client);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        return true;
    }

    // Writes every byte (false once the client has gone or stops reading
    // for 5 seconds); a client that hangs up raises no SIGPIPE.
    static bool WriteAll(int client, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            pollfd c{client, POLLOUT, 0};
            if (poll(&c, 1, 5000) != 1)
                return false;
            const ssize_t n = send(client, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_status{200};
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<sRequest> m_requests;
};

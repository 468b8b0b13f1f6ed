// A loopback HTTP server for the scripted runs: answers every request 200
// and appends its method and target as one line to a log file, until it is
// sent SIGTERM or SIGINT.
//   loopback_http PORT_FILE LOG_FILE
// The port of the system's choice is written to PORT_FILE once it listens.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "loopback_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT_FILE LOG_FILE\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::mutex lock;
    const std::string logPath = argv[2];
    LoopbackServer server;
    server.Serve([&](const LoopbackServer::sRequest& r) {
        std::lock_guard<std::mutex> guard(lock);
        std::ofstream log(logPath, std::ios::app);
        log << r.method << " " << r.target << "\n";
        return LoopbackServer::sReply();
    });
    {
        std::ofstream port(argv[1]);
        port << server.Port() << "\n";
    }
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}

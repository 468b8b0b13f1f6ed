#pragma once
// Waiting for work another thread finishes: `step` runs every 2 ms (it
// delivers what was posted to the game thread, draws a frame, ...) and
// answers whether what the test waits for has come.
//
//     ASSERT_TRUE(PollUntil([&] { DeliverServiceReplies(); return !answers.empty(); }));
#include <chrono>
#include <functional>
#include <thread>

// False when `step` did not answer true within the time.
inline bool PollUntil(const std::function<bool()>& step, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (step())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

/*
 * Makes background loaders work in step with the game's frames. RunFrame grants each joined loader
 * one turn and waits until the turns are over; a loader calls Join once, brackets its steps with
 * Begin and End, and finishes with Leave. The counters of both sides are guarded by a single lock,
 * and one condition variable wakes them.
 */
#include "frame_pace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "log.h"
#include "thread.h"

// A turn is open while granted is greater than done. The joined list and the loader share
// ownership, so either may let go first.
struct cFramePace::cTurns::sState {
    long granted = 0;  // turns given by the game thread
    long done = 0;     // turns the loader has ended
    bool left = false;
};

namespace {

std::atomic<bool> g_on{false};

struct sPace {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<cFramePace::cTurns::sState>> joined;
};

sPace& Pace()
{
    static sPace* pace = new sPace;  // outlives every static loader
    return *pace;
}

// How long a loader waiting for its turn sleeps before it looks whether it
// was told to end.
constexpr auto kTurnPoll = std::chrono::milliseconds(10);

}  // namespace

void cFramePace::SetOn(bool on) { g_on.store(on); }

bool cFramePace::IsOn() { return g_on.load(); }

void cFramePace::RunFrame()
{
    sPace& pace = Pace();
    std::unique_lock<std::mutex> lock(pace.lock);
    auto& joined = pace.joined;
    joined.erase(std::remove_if(joined.begin(), joined.end(), [](const auto& s) { return s->left; }), joined.end());
    if (joined.empty())
        return;
    // Grants exactly one turn: a loader that has done 4 gets granted 5, and End brings done up to
    // 5.
    for (const auto& state : joined)
        state->granted = state->done + 1;
    pace.changed.notify_all();
    // The wait releases the lock, so a loader may join meanwhile. Its counters are both 0, which
    // counts as finished, and it gets its first turn next frame.
    const auto all_done = [&joined] {
        return std::all_of(joined.begin(), joined.end(), [](const auto& s) { return s->left || s->done >= s->granted; });
    };
    if (pace.changed.wait_for(lock, std::chrono::seconds(kStepLimitSeconds), all_done))
        return;
    for (const auto& state : joined) {
        if (!state->left && state->done < state->granted) {
            LOG_ERROR("frame pace: a loader's step took more than %d s; it is no longer paced", kStepLimitSeconds);
            // Marking it as left keeps one slow step from holding up later frames as well; its
            // next Begin answers false.
            state->left = true;
        }
    }
}

cFramePace::cTurns::~cTurns() { Leave(); }

void cFramePace::cTurns::Join()
{
    // While pacing is off m_state stays null, and the other methods then return at once.
    if (!IsOn() || m_state != nullptr)
        return;
    sPace& pace = Pace();
    std::lock_guard<std::mutex> lock(pace.lock);
    m_state = std::make_shared<sState>();
    pace.joined.push_back(m_state);
}

bool cFramePace::cTurns::Begin(const cThread& worker)
{
    if (m_state == nullptr)
        return false;
    sPace& pace = Pace();
    std::unique_lock<std::mutex> lock(pace.lock);
    for (;;) {
        if (m_state->left || worker.IsTerminated())
            return false;
        if (m_state->granted > m_state->done)
            return true;
        // The wait is timed because termination of the worker is not announced through this
        // condition variable.
        pace.changed.wait_for(lock, kTurnPoll);
    }
}

void cFramePace::cTurns::End()
{
    if (m_state == nullptr)
        return;
    sPace& pace = Pace();
    std::lock_guard<std::mutex> lock(pace.lock);
    m_state->done = m_state->granted;
    pace.changed.notify_all();
}

void cFramePace::cTurns::Leave()
{
    if (m_state == nullptr)
        return;
    sPace& pace = Pace();
    std::lock_guard<std::mutex> lock(pace.lock);
    // Ends a wait in RunFrame too, since it counts a loader that left as finished. m_state is
    // kept, so the same object cannot join again.
    m_state->left = true;
    pace.changed.notify_all();
}

#include "frame_timer.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "log.h"

namespace {
// Slack for comparing times built from sums of 1/60 s steps.
constexpr double kTimeEpsilon = 1e-9;
// Presents closer together than this fraction of the frame period do not
// come from a display that paces them.
constexpr double kFastPresentFraction = 0.5;
// That many such presents in a row and the timer paces by itself.
constexpr int kFastPresentLimit = 8;
}  // namespace

double cMonotonicClock::Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void cMonotonicClock::WaitUntil(double deadline, std::unique_lock<std::mutex>& lock,
                                std::condition_variable& wake)
{
    // steady_clock is CLOCK_MONOTONIC on Linux; wait for the remaining span.
    double remaining = deadline - Now();
    if (remaining <= 0.0)
        return;
    wake.wait_for(lock, std::chrono::duration<double>(remaining));
}

cMonotonicClock& cMonotonicClock::Get()
{
    static cMonotonicClock clock;
    return clock;
}

cFrameTimer::cFrameTimer(cFrameClock* clock, int refreshRate)
    : m_clock(clock ? clock : &cMonotonicClock::Get()),
      m_refreshRate(refreshRate > 0 ? refreshRate : kDefaultRefreshRate)
{
    m_gridStart = m_clock->Now();
}

void cFrameTimer::SetInterval(int refreshesPerFrame)
{
    if (refreshesPerFrame < 1)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_interval = refreshesPerFrame;
}

int cFrameTimer::GetInterval() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_interval;
}

void cFrameTimer::SetVsync(bool presentWaitsForDisplay)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_vsync = presentWaitsForDisplay;
    m_fastPresents = 0;
    m_lastPresentTick = -1.0;
}

bool cFrameTimer::IsVsync() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_vsync;
}

void cFrameTimer::NotePresent()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_presentSinceTick = true;
}

void cFrameTimer::Interrupt()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_interrupted = true;
    }
    m_wake.notify_all();
}

double cFrameTimer::TimeOfRefresh(int64_t refresh) const
{
    return m_gridStart + static_cast<double>(refresh) / m_refreshRate;
}

bool cFrameTimer::WaitForTick(double& tickTime)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_interrupted) {
        m_interrupted = false;
        return false;
    }
    double now = m_clock->Now();
    const double period = static_cast<double>(m_interval) / m_refreshRate;

    if (m_vsync && m_presentSinceTick) {
        // The swap has already waited for the display: this is the tick.
        m_presentSinceTick = false;
        if (m_lastPresentTick >= 0.0 && now - m_lastPresentTick < kFastPresentFraction * period)
            ++m_fastPresents;
        else
            m_fastPresents = 0;
        m_lastPresentTick = now;
        if (m_fastPresents >= kFastPresentLimit) {
            m_vsync = false;
            lock.unlock();
            LOG_WARNING("presents are not paced by the display; the frame timer paces the frames");
            lock.lock();
        }
        // The grid restarts at this present, so a later timed tick keeps the spacing.
        m_gridStart = now;
        m_lastTick = 0;
        tickTime = now;
        return true;
    }
    m_presentSinceTick = false;

    // The next tick on the grid after the last one that is not already past:
    // ticks that fell while the caller was busy are dropped.
    int64_t next = m_lastTick + m_interval;
    double due = TimeOfRefresh(next);
    if (due + kTimeEpsilon < now) {
        double behind = (now - TimeOfRefresh(m_lastTick)) * m_refreshRate;
        int64_t steps = static_cast<int64_t>(std::ceil(behind / m_interval - kTimeEpsilon));
        if (steps < 1)
            steps = 1;
        next = m_lastTick + steps * m_interval;
        due = TimeOfRefresh(next);
    }

    while (m_clock->Now() + kTimeEpsilon < due) {
        if (m_interrupted)
            break;
        m_clock->WaitUntil(due, lock, m_wake);
    }
    if (m_interrupted) {
        m_interrupted = false;
        return false;
    }
    m_lastTick = next;
    tickTime = due;
    return true;
}

#pragma once
// The frame signal: a frame timer that stands in for the display's refresh
// callback.  It ticks every `interval` refreshes of a steady 60 Hz grid; a
// tick that falls while the game is still busy with the previous frame is
// dropped, never queued, so a long frame is followed by the next tick on the
// grid and not by a burst of late ones.  When presenting a frame already
// waits for the display (vsync), the present itself is the tick.
//
// The game thread blocks in WaitForTick (a condition-variable wait on the
// clock), it does not spin.  The clock is injectable so the pacing can be
// checked without real time passing.
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Seconds on a monotonic clock.
class cFrameClock {
public:
    virtual ~cFrameClock() = default;
    virtual double Now() = 0;
    // Blocks the caller (who holds `lock`, the lock `wake` is used with) until
    // Now() has reached `deadline` or `wake` is notified; may return early.
    virtual void WaitUntil(double deadline, std::unique_lock<std::mutex>& lock,
                           std::condition_variable& wake) = 0;
};

// CLOCK_MONOTONIC, the clock of the frame timer and of frame timestamps.
class cMonotonicClock : public cFrameClock {
public:
    double Now() override;
    void WaitUntil(double deadline, std::unique_lock<std::mutex>& lock,
                   std::condition_variable& wake) override;

    // The process-wide instance.
    static cMonotonicClock& Get();
};

class cFrameTimer {
public:
    static constexpr int kDefaultRefreshRate = 60;

    // `clock` is not owned; null means the monotonic clock.  The tick grid
    // starts at the clock's time of construction.
    explicit cFrameTimer(cFrameClock* clock = nullptr, int refreshRate = kDefaultRefreshRate);

    cFrameTimer(const cFrameTimer&) = delete;
    cFrameTimer& operator=(const cFrameTimer&) = delete;

    // Refreshes per frame (1 = every refresh).  Values below 1 are ignored.
    // The grid goes on from the last tick with the new spacing.
    void SetInterval(int refreshesPerFrame);
    int GetInterval() const;

    // Whether a present blocks until the display takes the frame.  While
    // true, a present noted since the last tick makes the next tick happen at
    // once.  When presents turn out to come much faster than the display
    // could show them, the timer stops trusting them and paces by itself.
    void SetVsync(bool presentWaitsForDisplay);
    bool IsVsync() const;

    // A frame has been presented (called after the buffer swap).
    void NotePresent();

    // Waits for the next tick and gives its timestamp (seconds on the
    // clock).  Answers false, without waiting further, when Interrupt was
    // called (the request is consumed).
    bool WaitForTick(double& tickTime);

    // Wakes a waiter, or makes the next WaitForTick return false at once.
    void Interrupt();

private:
    double TimeOfRefresh(int64_t refresh) const;

    cFrameClock* m_clock;
    const int m_refreshRate;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_interval = 1;
    double m_gridStart = 0.0;   // time of refresh 0
    int64_t m_lastTick = 0;     // refresh index of the last tick given out
    bool m_vsync = false;
    bool m_presentSinceTick = false;
    double m_lastPresentTick = -1.0;
    int m_fastPresents = 0;
    bool m_interrupted = false;
};

// The frame signal of the GL view (the view's timer; it exists while the view
// does, starting with an interval of 2 refreshes).  Blocks until the game
// thread should run its next frame and gives the tick's timestamp.
//   - no view: answers true at once with time 0 (every pass is a frame,
//     timed by the frame's own clock reading);
//   - display-link interval 0 (see SetCADisplayLinkInterval): waits for the
//     timer's next tick (one per refresh) and gives time 0, so the frame
//     reads the clock itself;
//   - otherwise waits for the timer's next tick and gives its time.
// Answers false when the wait was interrupted (InterruptFrameWait).
bool WaitForFrameTick(double& tickTime);

// Wakes the thread waiting in WaitForFrameTick (for pause and shutdown).
void InterruptFrameWait();

#pragma once
// OpenAL Soft's loopback device for the sound tests and benchmarks: it mixes
// only when asked to render, stereo float at the back end's mixing rate, so
// what a test hears does not depend on time passing.  And a media clock
// moved by hand.
#include <AL/alc.h>

#include <atomic>
#include <vector>

#include "frame_timer.h"

namespace testsound {

// A device opener for cSoundImpl::SetDeviceOpener: opens a loopback device
// (kept for RenderLoopback) and asks for stereo float at the mixing rate.
ALCdevice* OpenLoopback(std::vector<ALCint>& attributes);
// The device OpenLoopback opened last (null before, or after Forget).
ALCdevice* LoopbackDevice();
void ForgetLoopback();
// Renders that many seconds from the last loopback device (interleaved
// stereo floats); empty without a device.
std::vector<float> RenderLoopback(double seconds);

// A clock that moves only when told (read on the sound thread).
class ManualClock : public cFrameClock {
public:
    double Now() override { return m_now.load(); }
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override {}
    void Advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now{1000.0};
};

}  // namespace testsound

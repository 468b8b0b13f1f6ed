// The media clock and the audio session's flag, as the sound system asks
// for them.
#include <atomic>

#include "frame_timer.h"
#include "platform.h"
#include "platform_linux.h"

namespace {

std::atomic<cFrameClock*> g_mediaClock{nullptr};
std::atomic<bool> g_otherAudioPlaying{false};

}  // namespace

double GetMediaTime()
{
    cFrameClock* clock = g_mediaClock.load();
    return clock ? clock->Now() : cMonotonicClock::Get().Now();
}

void SetMediaClock(cFrameClock* clock) { g_mediaClock.store(clock); }

bool isiPodPlaying() { return g_otherAudioPlaying.load(); }

void SetOtherAudioPlaying(bool playing) { g_otherAudioPlaying.store(playing); }

// The audio session's flag, as the sound system asks for it.
#include <atomic>

#include "platform.h"
#include "platform_linux.h"

namespace {
std::atomic<bool> g_otherAudioPlaying{false};
}  // namespace

bool isiPodPlaying() { return g_otherAudioPlaying.load(); }

void SetOtherAudioPlaying(bool playing) { g_otherAudioPlaying.store(playing); }

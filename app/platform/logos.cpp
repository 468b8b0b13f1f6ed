// The logo sequence and loading picture of the start-up: none is shown on
// this platform yet, so the sequence counts as finished from the start and
// the progress is only kept.
#include <atomic>

#include "platform.h"

namespace {
std::atomic<float> g_loadingProgress{0.0f};
}  // namespace

void SetProgressValue(float value) { g_loadingProgress.store(value); }

void StopLogos(bool) {}

bool IsLogosPlayFinished() { return true; }

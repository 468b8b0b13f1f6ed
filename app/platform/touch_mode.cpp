// Whether the view hands more than one touch at a time to the game.
#include <atomic>

#include "platform.h"

namespace {
std::atomic<bool> g_multiTouch{true};
}  // namespace

void EnableMultyTouch(bool enable) { g_multiTouch.store(enable); }

bool IsMultyTouchEnabled() { return g_multiTouch.load(); }

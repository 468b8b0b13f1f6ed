#pragma once
// The headless-device helper of the graphics tests (see there).
#include "../graphics/support_device.h"

#pragma once
// The loopback device helpers of the sound tests (see there).
#include "../sound/support_loopback.h"

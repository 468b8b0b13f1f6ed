#pragma once
// The font helpers of the graphics tests (see there).
#include "../graphics/support_fonts.h"

#pragma once
// The named test resources of the graphics tests (see there).
#include "../graphics/support_models.h"

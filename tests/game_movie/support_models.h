#pragma once
// The model-resource helper of the graphics tests (see there).
#include "../graphics/support_models.h"

// Out-of-line destructors and defaults of the scene's interfaces.
#include "motion_controller_interface.h"
#include "object_template.h"
#include "scene_host.h"

iMotionController::~iMotionController() = default;
float iMotionController::GetKeyTime() const { return 0.f; }
iObjectTemplate::~iObjectTemplate() = default;
iSceneHost::~iSceneHost() = default;

// Out-of-line destructors of the scene's interfaces.
#include "motion_controller_interface.h"
#include "object_template.h"
#include "scene_host.h"

iMotionController::~iMotionController() = default;
iObjectTemplate::~iObjectTemplate() = default;
iSceneHost::~iSceneHost() = default;

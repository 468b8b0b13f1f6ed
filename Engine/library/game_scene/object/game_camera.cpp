#include "game_camera.h"

const char cGameCamera::sm_typeKey[] = "camera";

cGameCamera::cGameCamera(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

cGameCamera::~cGameCamera() = default;

const char* cGameCamera::GetType() const { return sm_typeKey; }

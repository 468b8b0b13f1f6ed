#pragma once
// cGameCamera: the scene's camera object (type key "camera").  The scene
// makes one named "camera" as the root's first child; forms and windows hang
// under it.  For now it is a plain scene object carrying the type key; the
// projection, the cursor ray and the drawing of its subtree come with the
// render pipeline.
#include <string>

#include "game_object.h"

class cGameCamera : public cGameObject {
public:
    static const char sm_typeKey[];  // "camera"
    cGameCamera(const std::string& name, cGameObject* parent);
    ~cGameCamera() override;
    const char* GetType() const override;
};

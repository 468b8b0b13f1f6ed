#pragma once
// The few graphics operations scene objects ask for, kept apart so that the
// scene's headers need no graphics headers.  The model operations act on the
// model instance's materials; the bounding-box outline is drawn by
// BBoxRender.
#include "resource_manager.h"

class cBoundingBox;
class cGameObject;
class cGraphics;
class cMatrix4x4;
class cModelControllerBase;
class cShaderResource;

namespace scene_graphics {

// The graphics device when it exists and is ready, else null (the scene's
// drawing code never creates one).
cGraphics* Device();

// Every material of the model gets the opaque setting.
void SetModelOpaque(cModelControllerBase* model, bool opaque);
// Every material of the model takes the shader (cModelControllerBase::apply_effect).
void ApplyModelEffect(cModelControllerBase* model, const res_ptr<cShaderResource>& shader);
// Re-takes the textures of every material slot by name (a language change
// picks up the textures of the new language's pack).
void ReloadModelTextures(cModelControllerBase* model);
// Outlines the object's box (local space) placed by `world` in the object's
// debug colour (BBoxRender).
void DrawBoundingBox(const cBoundingBox& box, const cMatrix4x4& world, cGameObject* object);

}  // namespace scene_graphics

#include "scene_graphics_bridge.h"

// Model instances, their materials and the box outline are not part of the
// graphics layer yet: these calls have nothing to act on.

namespace scene_graphics {

void SetModelOpaque(cModelControllerBase*, bool) { }

void ApplyModelEffect(cModelControllerBase*, const res_ptr<cShaderResource>&) { }

void ReloadModelTextures(cModelControllerBase*) { }

void DrawBoundingBox(const cBoundingBox&, const cMatrix4x4&, cGameObject*) { }

}  // namespace scene_graphics

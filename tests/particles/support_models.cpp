// The named test resources of the graphics tests (shaders, textures).
#include "../graphics/support_models.cpp"

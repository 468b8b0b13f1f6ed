// The model-resource helper of the graphics tests, built into these tests
// as well (textures and background models).
#include "../graphics/support_models.cpp"

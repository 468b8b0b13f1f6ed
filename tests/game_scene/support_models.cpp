// The model-resource helper of the graphics tests, built into the scene's
// tests as well (scene objects draw its models).
#include "../graphics/support_models.cpp"

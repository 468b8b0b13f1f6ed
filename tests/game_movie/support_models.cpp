// The model-resource helper of the graphics tests: models the movie
// displays show movies on.
#include "../graphics/support_models.cpp"

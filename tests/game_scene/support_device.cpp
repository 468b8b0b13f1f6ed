// The headless-device helper of the graphics tests, built into the scene's
// tests as well (the render pass draws through it).
#include "../graphics/support_device.cpp"

// The headless-device helper of the graphics tests, built into the particle
// tests as well.
#include "../graphics/support_device.cpp"

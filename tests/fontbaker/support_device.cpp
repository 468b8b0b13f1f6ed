// The headless-device helper of the graphics tests, built into the baker's
// tests as well (they load baked fonts with their pages).
#include "../graphics/support_device.cpp"

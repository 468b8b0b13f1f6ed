// The headless-device helper of the graphics tests, built into these tests
// as well (the effects are drawn through it).
#include "../graphics/support_device.cpp"

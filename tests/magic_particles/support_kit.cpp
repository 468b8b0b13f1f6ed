// The kit-file helpers of the particle-kit tests, built into these tests
// as well (the scene objects play effects written by them).
#include "../magic_kit/support_kit.cpp"

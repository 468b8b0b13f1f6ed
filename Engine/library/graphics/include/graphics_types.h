#pragma once
// Plain value types of the graphics device, kept apart from the device's
// class so that code that only describes a mode or a draw needs no GL.
// (sViewport lives with the GL objects, enCullFaceMode with the state
// objects.)
#include <cstdint>

// A video mode: the window rectangle, colour depth and the display-link
// frame interval (0 = the frame is presented at the start of the next one).
struct sVideoMode {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 320;
    int32_t height = 480;
    int32_t bpp = 32;
    int32_t frameInterval = 0;
    bool window = true;     // false: full screen
    bool reserved = false;  // kept with the mode, not read by the device
};

// GL primitive modes the device draws with.
enum enPrimitiveType : int32_t {
    PRIMITIVE_LINES = 1,      // GL_LINES
    PRIMITIVE_TRIANGLES = 4,  // GL_TRIANGLES
};

// Texture units the device manages.
constexpr int kTextureUnitCount = 8;
// Sampler-state slots kept per unit index (more than there are units).
constexpr int kSamplerSlotCount = 16;
// Entries of the supported-format table (indexed by enColorFormat).
constexpr int kColorFormatCount = 20;
// The shared quad index buffer: indices and the quads they describe.
constexpr int kQuadIndexCount = 180000;
constexpr int kQuadIndicesPerQuad = 6;
constexpr int kQuadVerticesPerQuad = 4;
// The most quads one draw from the shared quad index buffer can address:
// 16-bit indices reach vertex 65535, so quad 16383 is the last.
constexpr int kMaxQuadsPerDraw = 65536 / kQuadVerticesPerQuad;

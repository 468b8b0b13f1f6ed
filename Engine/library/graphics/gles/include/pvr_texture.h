#pragma once
// PVR texture files (version 2 header, 44 or 52 bytes) and alpha-mask
// images ("aimg": a colour image and a grey mask, each a JPEG or PNG file).
//
// PVR header, 32-bit little-endian fields: 0 header size (44 or 52),
// 4 height, 8 width, 12 mip-map count, 16 flags (bits 0-7 pixel type, 0x100
// mip-maps, 0x200 twiddled, 0x1000 cube map), 20 data size, 24 bits per pixel,
// 28..40 red, green, blue, alpha masks, 44 format tag, 48 surface count (52-
// byte form).  The top level of the first surface follows the header; other
// levels and surfaces are ignored.
//
// Accepted pixel types: 0x10 RGBA 4444, 0x11 RGBA 5551, 0x12 RGBA 8888,
// 0x13 RGB 565, 0x15 RGB 888, 0x18 PVRTC 2 bits a pixel, 0x19 PVRTC 4 bits a
// pixel.  PVRTC data is uploaded as it is when the device samples PVRTC, and
// decoded in software to RGBA otherwise.
//
// The file is outside input: a header or pixel data cut short, sizes that are
// not usable, or unknown layouts are refused with a logged error.
#include <cstdint>

#include "texture.h"

class cMemoryStream;

// Parameters and result of the PVR loader.  Callers zero every field but the
// stream.
struct cLoadPVRParams {
    cMemoryStream* stream = nullptr;  // input: the header is at its position
    bool pvrtc = false;               // the file held PVRTC data
    uint32_t compressedSize = 0;      // bytes of a compressed upload; 0: uncompressed
    uint32_t width = 0;
    uint32_t height = 0;
    enColorFormat format = COLOR_FORMAT_UNKNOWN;
    bool ownsData = false;            // data was allocated with malloc: free() it after the upload
    const void* data = nullptr;       // into the stream's memory, or the loader's buffer
};

// Pixel types of the PVR header.
enum enPVRPixelType : uint32_t {
    PVR_PIXEL_RGBA4444 = 0x10,
    PVR_PIXEL_RGBA5551 = 0x11,
    PVR_PIXEL_RGBA8888 = 0x12,
    PVR_PIXEL_RGB565 = 0x13,
    PVR_PIXEL_RGB555 = 0x14,
    PVR_PIXEL_RGB888 = 0x15,
    PVR_PIXEL_I8 = 0x16,
    PVR_PIXEL_AI88 = 0x17,
    PVR_PIXEL_PVRTC2 = 0x18,
    PVR_PIXEL_PVRTC4 = 0x19
};

constexpr uint32_t kPVRFlagMipMaps = 0x100;
constexpr uint32_t kPVRFlagTwiddled = 0x200;
constexpr uint32_t kPVRFlagCubeMap = 0x1000;

// Whether the device samples a colour format (the device's table).
typedef bool (*PVRFormatQuery)(enColorFormat format);

class cPVRTexture {
public:
    // Reads the header at the stream's position and fills the record; the
    // device decides whether PVRTC is sampled directly.
    static bool Load(cLoadPVRParams& params);
    // The same with an explicit answer to "does the device sample this
    // format" (null: nothing is sampled, PVRTC is decoded).
    static bool Load(cLoadPVRParams& params, PVRFormatQuery supported);
};

// cPVRTexture::Load.
bool LoadPVR(cLoadPVRParams& params);

// The colour format of a pixel type, 0 for a refused type.  `compressed` is
// set for the PVRTC types, and `supported` (PVRTC only) to whether the device
// samples that format.  The caller clears both flags first.
enColorFormat GetColorFormat(unsigned pixelType, bool noAlpha, bool& supported, bool& compressed);
enColorFormat GetColorFormat(unsigned pixelType, bool noAlpha, bool& supported, bool& compressed,
    PVRFormatQuery query);

// Decodes PVRTC data (blocks in twiddled order) of width x height texels
// into `output` (width x height x 4 bytes of RGBA, rows top down).  `size` is
// the number of bytes at `data`.  Sides must be powers of two (at most
// kMaxImageSide); images smaller than two blocks a side are stored as two
// blocks and cropped.  Answers false, leaving output untouched, when the
// sides are unusable or the data is too short.
bool PVRTCDecompress(const void* data, unsigned long size, bool do2bitMode, uint32_t width,
    uint32_t height, unsigned char* output);
// Bytes of PVRTC data that width x height texels take (at least two blocks a
// side).
uint32_t PVRTCDataSize(bool do2bitMode, uint32_t width, uint32_t height);

// Decodes an alpha-mask image from the stream's start: the colour image's
// RGB with alpha = (mask red + mask green + mask blue) / 3.  The buffer is
// allocated with new[] (delete[] it); the two images must have one size.
bool DecodeAlphaImage(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
    unsigned long& paddedHeight);

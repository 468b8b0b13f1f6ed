#pragma once
// Test helper: image files made in memory (PNG through libpng, JPEG through
// libjpeg, PVR and aimg bytes by hand), and a view of decoded RGBA buffers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math_lib.h"

class cMemoryStream;

// n bytes of a fixed pseudo-random sequence (the same seed gives the same
// bytes).
std::vector<uint8_t> Noise(size_t n, uint32_t seed);

// A PNG to write: rows are given in the file's own packed form (bit depth
// and colour type as in the header, 16-bit samples big-endian).
struct sPngFixture {
    int width = 1;
    int height = 1;
    int colorType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;  // r, g, b triples (palette images)
    std::vector<uint8_t> trnsAlpha;  // palette alphas (tRNS)
    bool hasTrnsColor = false;       // grey / RGB transparent colour (tRNS)
    uint16_t trnsGray = 0, trnsRed = 0, trnsGreen = 0, trnsBlue = 0;
};
std::vector<uint8_t> MakePng(const sPngFixture& fx);
// An 8-bit RGBA PNG of the given texels (r, g, b, a rows, top first).
std::vector<uint8_t> MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba);
// An 8-bit RGB PNG.
std::vector<uint8_t> MakeRgbPng(int width, int height, const std::vector<uint8_t>& rgb);

// The signature, an 8-bit RGB header of the given sides, an empty data
// chunk and the end chunk: a PNG whose data is missing.
std::vector<uint8_t> MakePngHeaderOnly(uint32_t width, uint32_t height);

// How MakeJpeg codes the image.
enum class JpegCoding { Baseline, Progressive, Arithmetic };

// A JPEG of RGB texels (or grey ones when `grey`), rows top first.
std::vector<uint8_t> MakeJpeg(int width, int height, const std::vector<uint8_t>& samples,
    bool grey = false, int quality = 100, JpegCoding coding = JpegCoding::Baseline);

// A PVR file: header (44 or 52 bytes) and the given data.
struct sPvrFixture {
    uint32_t headerSize = 52;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t pixelType = 0x12;
    uint32_t extraFlags = 0;  // twiddled, cube map, mip-maps ...
    uint32_t bitsPerPixel = 32;
    uint32_t alphaMask = 0xFF;
    uint32_t surfaces = 1;
};
std::vector<uint8_t> MakePvr(const sPvrFixture& fx, const std::vector<uint8_t>& data);

// An aimg: length of the colour image, the colour image, length of the mask,
// the mask.
std::vector<uint8_t> MakeAimg(const std::vector<uint8_t>& color, const std::vector<uint8_t>& mask);

// Appends 32-bit little-endian words.
void PutLE32(std::vector<uint8_t>& out, uint32_t v);

// A memory stream holding the bytes, positioned at the start.
void FillStream(cMemoryStream& stream, const std::vector<uint8_t>& bytes);

// The texel (x, y) of an RGBA buffer `pitch` texels wide, as "(r, g, b, a)".
std::string TexelText(const void* rgba, int pitch, int x, int y);

// An image file as LoadImage decodes it: the result, the image's rectangle
// and the padded RGBA buffer (pw x ph texels).
struct sDecodedImage {
    bool ok = false;
    sRect rect;
    unsigned long pw = 0, ph = 0;
    std::unique_ptr<unsigned char[]> pixels;

    const unsigned char* At(int x, int y) const { return pixels.get() + (size_t(y) * pw + x) * 4; }
    std::string Text(int x, int y) const { return TexelText(pixels.get(), int(pw), x, y); }
};
sDecodedImage DecodeImage(const std::vector<uint8_t>& bytes);

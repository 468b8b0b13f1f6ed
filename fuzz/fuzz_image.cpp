// Images: any bytes decoded as JPEG or PNG, as a PVR file (PVRTC decoded on
// the CPU, as for a device without it) and as an alpha-mask image; for what
// decodes, the buffer and the sizes handed to the upload must agree.
//
// The fuzzer's inputs stay below 4 KB, which no image can take 200 MB from
// (deflate expands at most about 1032:1): a larger block is a finding.
// fuzz-options: -malloc_limit_mb=200
#include <cstdlib>

#include "fuzz_support.h"
#include "math_lib.h"
#include "pvr_texture.h"
#include "support_images.h"
#include "texture.h"

namespace {

// Reads the first and last byte: the sanitizer reports a buffer shorter than
// the upload would read.
void Touch(const void* data, size_t bytes)
{
    FuzzCheck(data != nullptr && bytes != 0, "decoded data is there");
    const volatile unsigned char* p = static_cast<const unsigned char*>(data);
    (void)p[0];
    (void)p[bytes - 1];
}

bool IsPowerOfTwo(unsigned long x) { return x != 0 && (x & (x - 1)) == 0; }

typedef bool (*tDecoder)(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
                         unsigned long& paddedHeight);

// Decodes the input; what decodes must be a RGBA buffer of the padded size,
// as the upload takes it.
void CheckDecoder(tDecoder decode, const uint8_t* data, size_t size)
{
    cMemoryStream stream = FuzzStream(data, size);
    void* pixels = nullptr;
    sRect rect;
    unsigned long pw = 0, ph = 0;
    if (!decode(stream, &pixels, rect, pw, ph))
        return;
    FuzzCheck(IsPowerOfTwo(pw) && IsPowerOfTwo(ph) && pw <= kMaxImageSide && ph <= kMaxImageSide,
              "padded sides are powers of two up to the largest side");
    FuzzCheck(rect.left == 0 && rect.top == 0 && rect.right > 0 && rect.bottom > 0 &&
                  static_cast<unsigned long>(rect.right) <= pw && static_cast<unsigned long>(rect.bottom) <= ph,
              "the image lies inside its padded buffer");
    Touch(pixels, size_t(pw) * ph * 4);
    delete[] static_cast<unsigned char*>(pixels);
}

std::vector<uint8_t> PvrtcBlocks(uint32_t side, bool twoBit)
{
    return Noise(PVRTCDataSize(twoBit, side, side), side);
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    seeds.Add("rgba.png", MakeRgbaPng(5, 3, Noise(5 * 3 * 4, 1)));
    sPngFixture palette;
    palette.width = 4;
    palette.height = 2;
    palette.colorType = 3;  // palette
    palette.bitDepth = 2;
    palette.rows = {{0x1B}, {0xE4}};
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    palette.trnsAlpha = {128};
    seeds.Add("palette.png", MakePng(palette));
    sPngFixture interlaced;
    interlaced.width = 9;
    interlaced.height = 9;
    interlaced.colorType = 0;  // grey
    interlaced.bitDepth = 16;
    interlaced.interlaced = true;
    for (int y = 0; y < 9; ++y)
        interlaced.rows.push_back(Noise(18, y));
    seeds.Add("interlaced.png", MakePng(interlaced));
    seeds.Add("rgb.jpg", MakeJpeg(24, 16, Noise(24 * 16 * 3, 2), false, 80));
    seeds.Add("grey.jpg", MakeJpeg(8, 8, Noise(64, 3), true, 90));
    seeds.Add("progressive.jpg", MakeJpeg(16, 16, Noise(16 * 16 * 3, 4), false, 85, JpegCoding::Progressive));
    sPvrFixture rgba;
    rgba.width = rgba.height = 4;
    seeds.Add("rgba.pvr", MakePvr(rgba, Noise(4 * 4 * 4, 5)));
    sPvrFixture pvrtc4;
    pvrtc4.width = pvrtc4.height = 16;
    pvrtc4.pixelType = PVR_PIXEL_PVRTC4;
    pvrtc4.bitsPerPixel = 4;
    seeds.Add("pvrtc4.pvr", MakePvr(pvrtc4, PvrtcBlocks(16, false)));
    sPvrFixture pvrtc2 = pvrtc4;
    pvrtc2.pixelType = PVR_PIXEL_PVRTC2;
    pvrtc2.bitsPerPixel = 2;
    pvrtc2.headerSize = 44;
    seeds.Add("pvrtc2.pvr", MakePvr(pvrtc2, PvrtcBlocks(16, true)));
    seeds.Add("mask.aimg", MakeAimg(MakeRgbPng(4, 4, Noise(48, 6)), MakeRgbPng(4, 4, Noise(48, 7))));
    // Two damaged files the tests make: sides far larger than the bytes
    // could fill (a JPEG's frame header changed, a PNG without its data).
    std::vector<uint8_t> wide = MakeJpeg(16, 16, Noise(16 * 16 * 3, 4), false, 85, JpegCoding::Progressive);
    for (size_t i = 2; i + 9 < wide.size(); ++i) {
        if (wide[i] == 0xFF && wide[i + 1] == 0xC2) {
            wide[i + 5] = wide[i + 7] = 0x20;
            wide[i + 6] = wide[i + 8] = 0x00;
            break;
        }
    }
    seeds.Add("huge_sides.jpg", wide);
    seeds.Add("huge_sides.png", MakePngHeaderOnly(8192, 8192));
    // Large sides (JPEG frame headers are 16-bit big-endian, PNG and PVR
    // headers 32-bit) and the JPEG frame markers.
    for (const std::string& word : {std::string("\x20\x00", 2), std::string("\x1f\xff", 2),
                                    std::string("\x00\x00\x20\x00", 4), std::string("\x00\x20\x00\x00", 4),
                                    std::string("\xff\xc0", 2), std::string("\xff\xc2", 2), std::string("\xff\xd9", 2)})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    CheckDecoder(&LoadImage, data, size);
    CheckDecoder(&DecodeAlphaImage, data, size);
    {
        cMemoryStream stream = FuzzStream(data, size);
        cLoadPVRParams pvr;
        pvr.stream = &stream;
        if (cPVRTexture::Load(pvr, nullptr)) {
            FuzzCheck(pvr.width > 0 && pvr.height > 0 && pvr.width <= kMaxImageSide && pvr.height <= kMaxImageSide,
                      "PVR sides within the largest side");
            const bool twoBit = pvr.format == COLOR_FORMAT_PVRTC_RGB_2BPP || pvr.format == COLOR_FORMAT_PVRTC_RGBA_2BPP;
            const size_t bytes = pvr.compressedSize != 0 ? pvr.compressedSize
                                                          : size_t(pvr.width) * pvr.height * GetBytesPerPixel(pvr.format);
            if (pvr.compressedSize != 0)
                FuzzCheck(pvr.compressedSize == PVRTCDataSize(twoBit, pvr.width, pvr.height),
                          "a compressed upload is the size of its blocks");
            if (!pvr.ownsData) {
                const unsigned char* begin = stream.data();
                const unsigned char* at = static_cast<const unsigned char*>(pvr.data);
                FuzzCheck(at >= begin && at + bytes <= begin + stream.size(), "the upload reads inside the file");
            }
            Touch(pvr.data, bytes);
        }
        if (pvr.ownsData)
            std::free(const_cast<void*>(pvr.data));
    }
}

// PVR (version 2 header) files and alpha-mask images.
#include "pvr_texture.h"

#include <cstdlib>
#include <cstring>

#include "existing_device.h"
#include "graphics.h"
#include "log.h"
#include "stream.h"
#include "utils.h"

namespace {

// Serves as the default query when the caller passes none. Without a device it answers false,
// which sends PVRTC data down the software decoding path.
bool DeviceSamples(enColorFormat format)
{
    const cGraphics* g = ExistingDevice();
    return g != nullptr && g->IsTextureFormatSupported(format);
}

// Header fields (byte offsets).
constexpr unsigned kHeaderSize = 0;
constexpr unsigned kHeight = 4;
constexpr unsigned kWidth = 8;
constexpr unsigned kFlags = 16;
constexpr unsigned kBitsPerPixel = 24;
constexpr unsigned kAlphaMask = 40;

}  // namespace

// Uncompressed pixel types return at once and leave supported and compressed untouched, so a
// caller must set both before the call. Only the two PVRTC types write them, and unknown types
// give COLOR_FORMAT_UNKNOWN.
enColorFormat GetColorFormat(unsigned pixelType, bool noAlpha, bool& supported, bool& compressed,
    PVRFormatQuery query)
{
    enColorFormat format = COLOR_FORMAT_UNKNOWN;
    switch (pixelType) {
    case PVR_PIXEL_RGBA4444: return COLOR_FORMAT_RGBA4444;
    case PVR_PIXEL_RGBA5551: return COLOR_FORMAT_RGBA5551;
    case PVR_PIXEL_RGBA8888: return COLOR_FORMAT_RGBA8;
    case PVR_PIXEL_RGB565: return COLOR_FORMAT_RGB565;
    case PVR_PIXEL_RGB888: return COLOR_FORMAT_RGB8;
    case PVR_PIXEL_PVRTC2:
        format = noAlpha ? COLOR_FORMAT_PVRTC_RGB_2BPP : COLOR_FORMAT_PVRTC_RGBA_2BPP;
        break;
    case PVR_PIXEL_PVRTC4:
        format = noAlpha ? COLOR_FORMAT_PVRTC_RGB_4BPP : COLOR_FORMAT_PVRTC_RGBA_4BPP;
        break;
    default:
        return COLOR_FORMAT_UNKNOWN;
    }
    compressed = true;
    // A null query counts as "not supported", so the format then falls back to RGBA8 while
    // compressed stays true: the file's data is still PVRTC.
    supported = query && query(format);
    if (!supported)
        format = COLOR_FORMAT_RGBA8;  // decoded in software
    return format;
}

enColorFormat GetColorFormat(unsigned pixelType, bool noAlpha, bool& supported, bool& compressed)
{
    return GetColorFormat(pixelType, noAlpha, supported, compressed, DeviceSamples);
}

bool cPVRTexture::Load(cLoadPVRParams& params)
{
    return Load(params, DeviceSamples);
}

bool cPVRTexture::Load(cLoadPVRParams& params, PVRFormatQuery query)
{
    cMemoryStream* stream = params.stream;
    if (!stream || !stream->data_at_position())
        return false;
    const unsigned char* header = stream->data_at_position();
    const unsigned long available = stream->remaining();
    if (available < 4)
        return false;
    // Four bytes are enough to read the header size, so data of another kind is turned away
    // quietly before the length check, which does log.
    const uint32_t headerSize = utils::ReadLE32(header + kHeaderSize);
    if (headerSize != 52 && headerSize != 44)
        return false;  // not a PVR file (the caller reports the image as not decoded)
    if (available < headerSize) {
        LOG_ERROR("PVR file cut short: %lu bytes, header of %u", available, headerSize);
        return false;
    }
    const uint32_t height = utils::ReadLE32(header + kHeight);
    const uint32_t width = utils::ReadLE32(header + kWidth);
    const uint32_t flags = utils::ReadLE32(header + kFlags);
    const uint32_t bitsPerPixel = utils::ReadLE32(header + kBitsPerPixel);
    // The field at offset 40 ends at byte 44, so even the smaller accepted header covers this
    // read.
    const uint32_t alphaMask = utils::ReadLE32(header + kAlphaMask);
    const uint32_t pixelType = flags & 0xFF;
    const bool pvrtc = pixelType == PVR_PIXEL_PVRTC2 || pixelType == PVR_PIXEL_PVRTC4;

    // Nothing here reorders twiddled plain pixels, so they are refused. PVRTC passes because its
    // decoder expects the blocks in twiddled order.
    if ((flags & kPVRFlagTwiddled) && !pvrtc) {
        LOG_ERROR("PVR file refused: twiddled pixel type 0x%x", pixelType);
        return false;
    }
    // Both must start false: GetColorFormat does not write them for plain pixel types, and
    // compressed picks the branch below.
    bool supported = false, compressed = false;
    const enColorFormat format =
        GetColorFormat(pixelType, alphaMask == 0, supported, compressed, query);
    if (format == COLOR_FORMAT_UNKNOWN) {
        LOG_ERROR("PVR file refused: pixel type 0x%x", pixelType);
        return false;
    }
    if (flags & kPVRFlagCubeMap) {
        LOG_ERROR("PVR file refused: cube map");
        return false;
    }
    // Zero has to be refused here, since the power-of-two test further down would let it through
    // (0 & (0 - 1) is 0).
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        LOG_ERROR("PVR file refused: size %u x %u", width, height);
        return false;
    }

    const unsigned char* data = header + headerSize;
    const unsigned long dataBytes = available - headerSize;

    if (!compressed) {
        // Rows are taken as tightly packed: 64 x 32 at 2 bytes a pixel needs 4096 bytes. Surplus
        // bytes are accepted and ignored.
        const unsigned long needed = (unsigned long)width * height * GetBytesPerPixel(format);
        if (dataBytes < needed) {
            LOG_ERROR("PVR file cut short: %lu bytes of pixels, %lu needed", dataBytes, needed);
            return false;
        }
        params.compressedSize = 0;
        params.width = width;
        params.height = height;
        params.format = format;
        // The pixels are not copied: data points just past the header in the memory the stream
        // gave, which must stay valid while params.data is in use.
        params.ownsData = false;
        params.data = data;
        return true;
    }

    const bool twoBit = pixelType == PVR_PIXEL_PVRTC2;
    // The size computed below uses the header's bit count, so it has to agree with the pixel type
    // first.
    if (bitsPerPixel != (twoBit ? 2u : 4u)) {
        LOG_ERROR("PVR file refused: %u bits a pixel for PVRTC %s", bitsPerPixel,
            twoBit ? "2 bpp" : "4 bpp");
        return false;
    }
    // Clearing the lowest set bit leaves 0 only for a power of two: 32 & 31 is 0, while 24 & 23 is
    // 16 and is refused.
    if ((width & (width - 1)) != 0 || (height & (height - 1)) != 0) {
        LOG_ERROR("PVR file refused: PVRTC size %u x %u is not a power of two", width, height);
        return false;
    }
    // PVRTC stores at least two blocks a side, so small images are padded. A 4 x 4 image at 4 bits
    // counts as 8 x 8: 256 bits, or 32 bytes in four blocks.
    const uint32_t w = twoBit ? (width < 16 ? 16 : width) : (width < 8 ? 8 : width);
    const uint32_t h = height < 8 ? 8 : height;
    const uint32_t size = (w * h * bitsPerPixel + 7) / 8;
    if (dataBytes < size) {
        LOG_ERROR("PVR file cut short: %lu bytes of PVRTC data, %u needed", dataBytes, size);
        return false;
    }

    // These fields are written before the allocation and decoding that can still fail, so params
    // may be used only after a true return.
    params.pvrtc = true;
    params.width = width;
    params.height = height;
    if (supported) {
        params.compressedSize = size;
        params.format = format;
        params.ownsData = false;
        params.data = data;
        return true;
    }
    const size_t bytes = size_t(width) * height * 4;
    unsigned char* decoded = static_cast<unsigned char*>(std::malloc(bytes));
    if (!decoded) {
        LOG_ERROR("PVR file of %u x %u: out of memory", width, height);
        return false;
    }
    std::memset(decoded, 0, bytes);
    if (!PVRTCDecompress(data, dataBytes, twoBit, width, height, decoded)) {
        std::free(decoded);
        return false;
    }
    params.compressedSize = 0;
    params.format = COLOR_FORMAT_RGBA8;
    // This buffer comes from malloc, so its owner must release it with free, not with delete[].
    params.ownsData = true;
    params.data = decoded;
    return true;
}

bool LoadPVR(cLoadPVRParams& params)
{
    return cPVRTexture::Load(params);
}

// Merges a colour image and a mask image into one RGBA buffer. On failure *pixels stays null, but
// rect and the padded sizes may already hold the mask's values. On success the caller owns the
// buffer, which is of the kind released here with delete[].
bool DecodeAlphaImage(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
    unsigned long& paddedHeight)
{
    *pixels = nullptr;
    data.seek(0, SEEK_OFFSET_BEGIN);
    uint32_t colorSize = 0;
    data.get(colorSize);  // a short read gives 0

    void* color = nullptr;
    sRect colorRect;
    unsigned long colorW = 0, colorH = 0;
    if (!LoadImage(data, &color, colorRect, colorW, colorH)) {
        LOG_ERROR("aimg: colour image not decoded");
        return false;
    }

    void* mask = nullptr;
    // The mask follows the size field, the colour image and four more bytes that are skipped: with
    // colorSize 100, the colour image fills bytes 4 to 103 and the mask starts at 108.
    const unsigned long maskAt = (unsigned long)colorSize + 8;
    bool maskOk = false;
    // Testing colorSize by itself matters where unsigned long has 32 bits: 0xFFFFFFFC + 8 wraps to
    // 4, which would pass the second test alone.
    if (colorSize <= data.size() && maskAt <= data.size()) {
        data.seek(int(maskAt), SEEK_OFFSET_BEGIN);
        maskOk = LoadImage(data, &mask, rect, paddedWidth, paddedHeight);
    }
    if (!maskOk) {
        LOG_ERROR("aimg: mask image not decoded");
        delete[] static_cast<unsigned char*>(color);
        return false;
    }
    // The loop below uses one index for both buffers, so the padded sizes must match as well as
    // the visible rectangles.
    if (rect != colorRect || paddedWidth != colorW || paddedHeight != colorH) {
        LOG_ERROR("aimg: mask of %d x %d does not fit the colour image of %d x %d", rect.right,
            rect.bottom, colorRect.right, colorRect.bottom);
        delete[] static_cast<unsigned char*>(color);
        delete[] static_cast<unsigned char*>(mask);
        return false;
    }

    // Alpha becomes the truncated mean of the mask's red, green and blue, so 255, 128 and 0 give
    // 383 / 3 = 127. The mask's own alpha is ignored, and padding texels are merged too.
    unsigned char* c = static_cast<unsigned char*>(color);
    const unsigned char* m = static_cast<const unsigned char*>(mask);
    const size_t texels = size_t(paddedWidth) * paddedHeight;
    for (size_t i = 0; i < texels; ++i)
        c[i * 4 + 3] = (unsigned char)((m[i * 4] + m[i * 4 + 1] + m[i * 4 + 2]) / 3);
    delete[] static_cast<unsigned char*>(mask);
    *pixels = color;
    return true;
}

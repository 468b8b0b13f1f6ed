// Image decoders: JPEG (libjpeg) and PNG (libpng), both into 8-bit RGBA rows,
// top row first, in a zeroed buffer padded to powers of two.
//
// Both libraries report errors by a long jump back into the decoder.  The
// frames between the jump point and the libraries hold only plain data, and
// what must be released after a jump is kept in volatile locals.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "archiver.h"
#include "log.h"
#include "math_lib.h"
#include "stream.h"
#include "texture.h"

unsigned long GetPowerOfTwo(unsigned long x)
{
    return math_lib::GetPowerOfTwo(x);
}

namespace {

// Allocates the zeroed padded buffer of an image of width x height, or
// answers null (logged) when the image is too large or memory is short.
unsigned char* AllocatePadded(const char* what, unsigned long width, unsigned long height,
    unsigned long& paddedWidth, unsigned long& paddedHeight)
{
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        LOG_ERROR("%s image of %lu x %lu refused (sides 1 to %lu)", what, width, height,
            kMaxImageSide);
        return nullptr;
    }
    paddedWidth = GetPowerOfTwo(width);
    paddedHeight = GetPowerOfTwo(height);
    size_t bytes = size_t(paddedWidth) * paddedHeight * 4;
    unsigned char* buffer = new (std::nothrow) unsigned char[bytes];
    if (!buffer) {
        LOG_ERROR("%s image of %lu x %lu: out of memory", what, width, height);
        return nullptr;
    }
    std::memset(buffer, 0, bytes);
    return buffer;
}

// ---------------------------------------------------------------------------
// JPEG

struct sJpegError {
    jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
    jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo)
{
    sJpegError* err = reinterpret_cast<sJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Warnings about the file's extra information only; every other warning
// says the image data is damaged or cut short (the library would fill what
// is missing with grey and go on), and such data is refused.
bool IsHarmlessJpegWarning(int code)
{
    return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC;
}

void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;  // trace messages
    sJpegError* err = reinterpret_cast<sJpegError*>(cinfo->err);
    err->mgr.num_warnings++;
    if (!IsHarmlessJpegWarning(err->mgr.msg_code)) {
        err->truncated = err->mgr.msg_code == JWRN_JPEG_EOF;
        (*cinfo->err->format_message)(cinfo, err->message);
        longjmp(err->jump, 1);
    }
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    LOG_WARNING("JPEG: %s", text);
}

// Whether `size` bytes could hold the coded data of the image the header
// declares.  A complete Huffman-coded image codes every 8 x 8 block of every
// component with at least one bit (its DC difference), so fewer bytes than
// blocks / 8 cannot be a whole image; refusing it before decoding keeps a
// few hundred bytes from asking for hundreds of megabytes.  Arithmetic
// coding has no such floor and is not taken.
bool JpegSizePlausible(const jpeg_decompress_struct& cinfo, unsigned long size)
{
    if (cinfo.arith_code) {
        LOG_ERROR("JPEG image of %u x %u refused: arithmetic coding is not supported", cinfo.image_width,
            cinfo.image_height);
        return false;
    }
    int hmax = 1, vmax = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        hmax = std::max(hmax, cinfo.comp_info[c].h_samp_factor);
        vmax = std::max(vmax, cinfo.comp_info[c].v_samp_factor);
    }
    unsigned long long blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const unsigned long long w =
            (static_cast<unsigned long long>(cinfo.image_width) * cinfo.comp_info[c].h_samp_factor + hmax - 1) / hmax;
        const unsigned long long h =
            (static_cast<unsigned long long>(cinfo.image_height) * cinfo.comp_info[c].v_samp_factor + vmax - 1) / vmax;
        blocks += ((w + 7) / 8) * ((h + 7) / 8);
    }
    if (blocks / 8 > size) {
        LOG_ERROR("JPEG image of %u x %u refused: %lu bytes cannot hold its %llu blocks", cinfo.image_width,
            cinfo.image_height, size, blocks);
        return false;
    }
    return true;
}

// The decoding itself, below the jump point.
bool DecodeJpeg(const unsigned char* bytes, unsigned long size, void** pixels, sRect& rect,
    unsigned long& paddedWidth, unsigned long& paddedHeight)
{
    jpeg_decompress_struct cinfo;
    sJpegError err;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegEmitMessage;
    err.truncated = false;
    err.message[0] = 0;

    unsigned char* volatile buffer = nullptr;
    if (setjmp(err.jump)) {
        LOG_ERROR("JPEG image not decoded: %s", err.message);
        jpeg_destroy_decompress(&cinfo);
        delete[] buffer;
        return false;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kMaxImageSide || cinfo.image_height > kMaxImageSide) {
        LOG_ERROR("JPEG image of %u x %u refused (sides 1 to %lu)", cinfo.image_width,
            cinfo.image_height, kMaxImageSide);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!JpegSizePlausible(cinfo, size)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;  // alpha bytes 255
    jpeg_start_decompress(&cinfo);

    const unsigned long width = cinfo.output_width;
    const unsigned long height = cinfo.output_height;
    if (cinfo.output_components != 4) {
        LOG_ERROR("JPEG image not decoded: %d components", cinfo.output_components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    unsigned long pw = 0, ph = 0;
    buffer = AllocatePadded("JPEG", width, height, pw, ph);
    if (!buffer) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t pitch = size_t(pw) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = buffer + size_t(cinfo.output_scanline) * pitch;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    // The rows below the image repeat its last rows (ph - height of them), as
    // the image sits when it is drawn at the bottom of the padded area and
    // moved up: the bottom edge then filters against image texels, not zeros.
    for (unsigned long r = height; r < ph; ++r)
        std::memcpy(buffer + r * pitch, buffer + (r - (ph - height)) * pitch, width * 4);

    rect = sRect(0, 0, int32_t(width), int32_t(height));
    paddedWidth = pw;
    paddedHeight = ph;
    *pixels = buffer;
    return true;
}

// ---------------------------------------------------------------------------
// PNG

struct sPngReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

void png_image_read(png_structp png, png_bytep out, png_size_t count)
{
    sPngReader* reader = static_cast<sPngReader*>(png_get_io_ptr(png));
    if (!reader || count > reader->size - reader->position) {
        // The data ends before the image does.
        png_error(png, "PNG data ends early");
    }
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

png_voidp image_alloc(png_structp, png_alloc_size_t size)
{
    return new (std::nothrow) unsigned char[size];
}

void image_free(png_structp, png_voidp p)
{
    delete[] static_cast<unsigned char*>(p);
}

void png_warn_func(png_structp, png_const_charp)
{
    // libpng warnings are ignored.
}

// Keeps the message and jumps back to the loader (libpng's own handler
// would print the message first).
void png_error_func(png_structp png, png_const_charp message)
{
    char* text = static_cast<char*>(png_get_error_ptr(png));
    if (text) {
        std::strncpy(text, message ? message : "", 255);
        text[255] = 0;
    }
    png_longjmp(png, 1);
}

}  // namespace

bool JpegLoader(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
    unsigned long& paddedHeight)
{
    const unsigned char* bytes = data.data_at_position();
    unsigned long size = data.remaining();
    // Only data that starts as a JPEG does (start-of-image marker) is taken
    // for one; anything else is left to the next decoder without a message.
    if (!bytes || size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return false;
    return DecodeJpeg(bytes, size, pixels, rect, paddedWidth, paddedHeight);
}

bool PngLoader(const void* data, unsigned long size, void** pixels, sRect& rect,
    unsigned long& paddedWidth, unsigned long& paddedHeight)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < 8 || png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) != 0)
        return false;

    char message[256] = "";
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, message, png_error_func,
        png_warn_func, nullptr, image_alloc, image_free);
    if (!png) {
        LOG_ERROR("PNG image not decoded: no libpng read structure");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        LOG_ERROR("PNG image not decoded: no libpng info structure");
        return false;
    }

    sPngReader reader = {bytes, size_t(size), 8};
    unsigned char* volatile buffer = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(*png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] rows;
        delete[] buffer;
        LOG_ERROR("PNG image not decoded: %s", message);
        return false;
    }
    png_set_read_fn(png, &reader, png_image_read);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

    // The rows as stored (a filter byte each) come out of deflate, which
    // cannot expand more than about 1032:1: an image whose rows could not
    // come from the bytes left is refused before anything is allocated.
    const unsigned long long storedRows =
        static_cast<unsigned long long>(height) * (1ull + png_get_rowbytes(png, info));
    const unsigned long left = static_cast<unsigned long>(reader.size - reader.position);
    if (storedRows > cZlibArchiver::MaxPlainSize(left)) {
        png_destroy_read_struct(&png, &info, nullptr);
        LOG_ERROR("PNG image of %u x %u refused: %lu bytes cannot hold its %llu bytes of rows", width, height,
            left, storedRows);
        return false;
    }

    // Every kind of PNG becomes 8-bit RGBA: palette and low-depth grey are
    // expanded, transparency chunks become alpha, 16-bit channels are scaled
    // to 8, grey becomes RGB, and images without alpha get alpha 255.
    png_set_expand(png);
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        LOG_ERROR("PNG image not decoded: unexpected layout after conversion");
        return false;
    }

    unsigned long pw = 0, ph = 0;
    buffer = AllocatePadded("PNG", width, height, pw, ph);
    if (!buffer) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rows = new (std::nothrow) png_bytep[height];
    if (!rows) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] buffer;
        LOG_ERROR("PNG image not decoded: out of memory");
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = buffer + size_t(y) * pw * 4;
    png_read_image(png, rows);

    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    rect = sRect(0, 0, int32_t(width), int32_t(height));
    paddedWidth = pw;
    paddedHeight = ph;
    *pixels = buffer;
    return true;
}

bool LoadImage(cMemoryStream& data, void** pixels, sRect& rect, unsigned long& paddedWidth,
    unsigned long& paddedHeight)
{
    *pixels = nullptr;
    if (JpegLoader(data, pixels, rect, paddedWidth, paddedHeight))
        return true;
    if (!data.data_at_position())
        return false;
    return PngLoader(data.data_at_position(), data.remaining(), pixels, rect, paddedWidth,
        paddedHeight);
}

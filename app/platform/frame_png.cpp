// PNG output of read-back frames (libpng's simplified writer).
#include <png.h>

#include <cstring>

#include "gl_view.h"
#include "log.h"

// Expects tightly packed RGBA rows, top row first; returns false after logging if the image or the
// write fails.
bool WritePngFile(const std::string& path, const sViewImage& image)
{
    constexpr int kMaxSide = 16384;
    // Checked first because libpng gets no buffer length: a 2 x 2 image needs 16 bytes, and extra
    // bytes are ignored.
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        LOG_ERROR("WritePngFile: no image to write to \"%s\" (%d x %d, %zu bytes)", path.c_str(), image.width,
                  image.height, image.rgba.size());
        return false;
    }
    png_image png;
    // libpng requires a null opaque pointer before the write starts.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The positive stride means top-down rows: 640 pixels give 2560 bytes.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), image.width * 4, nullptr)) {
        LOG_ERROR("WritePngFile: cannot write \"%s\": %s", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

// Image decoding side by side with libpng (bench_compare.h): the engine's
// image loader (the path every texture takes: JPEG tried first, then PNG,
// into a padded RGBA buffer) against libpng read straight into RGBA rows.
//
//   PngLoad/rgba_1024   a 1024 x 1024 RGBA image
//   PngLoad/rgb_512     a 512 x 512 RGB image (alpha filled in)
//
//     scripts/bench images
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "bench_compare.h"
#include "stream.h"
#include "support_images.h"
#include "texture.h"

namespace {

// Smooth gradients with some noise: compresses as painted art does.
std::vector<uint8_t> Texels(int width, int height, int channels)
{
    const std::vector<uint8_t> noise = Noise(size_t(width) * height, 7);
    std::vector<uint8_t> t(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &t[(size_t(y) * width + x) * channels];
            const uint8_t n = noise[size_t(y) * width + x] & 15;
            p[0] = uint8_t(x * 255 / width + n);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t((x + y) & 0xFF);
            if (channels == 4)
                p[3] = uint8_t(255 - n * 4);
        }
    return t;
}

struct sMemory {
    const uint8_t* data;
    size_t size, at;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t count)
{
    sMemory* m = static_cast<sMemory*>(png_get_io_ptr(png));
    if (m->size - m->at < count)
        png_error(png, "short");
    std::memcpy(out, m->data + m->at, count);
    m->at += count;
}

// libpng alone: RGBA rows of the image's own width.
bool PeerDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    sMemory m{file.data(), file.size(), 0};
    png_set_read_fn(png, &m, ReadMemory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    rgba.resize(size_t(w) * h * 4);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = &rgba[size_t(y) * w * 4];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void PngLoad(benchmark::State& state, int side, int channels)
{
    const std::vector<uint8_t> texels = Texels(side, side, channels);
    const std::vector<uint8_t> file =
        channels == 4 ? MakeRgbaPng(side, side, texels) : MakeRgbPng(side, side, texels);
    cMemoryStream stream;
    stream.write(file.data(), file.size());
    std::vector<uint8_t> peer;
    bool ok = true;
    bench::Compare(
        state,
        [&] {
            stream.seek(0, SEEK_OFFSET_BEGIN);
            void* pixels = nullptr;
            sRect rect;
            unsigned long pw = 0, ph = 0;
            ok = LoadImage(stream, &pixels, rect, pw, ph) && ok;
            delete[] static_cast<unsigned char*>(pixels);
        },
        [&] { ok = PeerDecode(file, peer) && ok; });
    if (!ok)
        state.SkipWithError("the image does not decode");
    state.counters["kb"] = double(file.size()) / 1024.0;
}

BENCHMARK_CAPTURE(PngLoad, rgba_1024, 1024, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PngLoad, rgb_512, 512, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

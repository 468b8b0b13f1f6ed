/*
 * Builds encoded images in memory, well-formed or deliberately odd, and decodes them through
 * LoadImage. PNG and JPEG data come from libpng and libjpeg, while the header-only PNG, PVR and
 * AIMG data are put together byte by byte with the small append helpers. DecodeImage ties the two
 * sides together: FillStream loads the bytes into a rewound stream, which the loader then reads.
 */
#include "support_images.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "stream.h"
#include "texture.h"

namespace {

// libpng calls this repeatedly with pieces of the file; the io pointer is the output vector set in
// MakePng.
void PngWrite(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Empty but needed: given a null flush function, libpng falls back to its stdio one, which takes
// the io pointer for a FILE.
void PngFlush(png_structp) { }

}  // namespace

// A linear congruential generator modulo 2^32, so equal seeds give equal bytes. It keeps the top
// byte because the low bits repeat after short periods. Seed 0 becomes 0x3C6EF35F, so the first
// byte is 0x3C.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return v;
}

std::vector<uint8_t> MakePng(const sPngFixture& fx)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a combination of settings it rejects ends in
    // an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, fx.width, fx.height, fx.bitDepth, fx.colorType,
        fx.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Takes whole triples only: 7 bytes give two entries and the last byte is dropped.
    for (size_t i = 0; i + 2 < fx.palette.size(); i += 3)
        palette.push_back(png_color{fx.palette[i], fx.palette[i + 1], fx.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!fx.trnsAlpha.empty())
        png_set_tRNS(png, info, fx.trnsAlpha.data(), int(fx.trnsAlpha.size()), nullptr);
    // Colour-keyed transparency, for grey and RGB images; the alpha list above belongs to palette
    // images.
    if (fx.hasTrnsColor) {
        png_color_16 c{};
        c.gray = fx.trnsGray;
        c.red = fx.trnsRed;
        c.green = fx.trnsGreen;
        c.blue = fx.trnsBlue;
        png_set_tRNS(png, info, nullptr, 0, &c);
    }
    // Palette and transparency have to be set before this call, which writes the chunks that
    // precede the pixels.
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // The pointers refer to the fixture's own rows. png_write_image reads one per image row, so
    // fx.rows must hold fx.height of them, each long enough for the width and format.
    for (const auto& r : fx.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// An 8-bit PNG of the colour type from tightly packed texels of `channels`
// bytes, rows top first.
std::vector<uint8_t> MakeEightBitPng(int width, int height, int colorType, int channels,
    const std::vector<uint8_t>& texels)
{
    sPngFixture fx;
    fx.width = width;
    fx.height = height;
    fx.colorType = colorType;
    // For width 3 and 3 channels a row is 9 bytes, so row 1 covers bytes 9 to 17. texels must hold
    // height * rowBytes bytes.
    const size_t rowBytes = size_t(width) * channels;
    for (int y = 0; y < height; ++y)
        fx.rows.emplace_back(texels.begin() + size_t(y) * rowBytes, texels.begin() + size_t(y + 1) * rowBytes);
    return MakePng(fx);
}

}  // namespace

std::vector<uint8_t> MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba)
{
    return MakeEightBitPng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 4, rgba);
}

std::vector<uint8_t> MakeRgbPng(int width, int height, const std::vector<uint8_t>& rgb)
{
    return MakeEightBitPng(width, height, PNG_COLOR_TYPE_RGB, 3, rgb);
}

std::vector<uint8_t> MakeJpeg(int width, int height, const std::vector<uint8_t>& samples, bool grey,
    int quality, JpegCoding coding)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error manager exits the process on a fatal error, so an empty result is not a
    // failure signal here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and leaves it to the caller to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the settings below then
    // override them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (!grey) {
        // No chroma subsampling, so flat colour areas come back closely.
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    }
    if (coding == JpegCoding::Progressive)
        jpeg_simple_progression(&cinfo);
    if (coding == JpegCoding::Arithmetic)
        cinfo.arith_code = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    const int stride = width * (grey ? 1 : 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the last bytes and updates buffer and size, so both are read only
    // afterwards. Destroying the compressor does not free the buffer.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace {

// A chunk: length, type, data, checksum (all big-endian).
void AppendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(data.size() >> shift));
    // The checksum covers type and data but not the length, so it starts after the four length
    // bytes.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, &out[start], uInt(out.size() - start)));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(crc >> shift));
}

}  // namespace

// The result is 57 bytes whatever the size claimed: 8 of signature, 25 of IHDR and 12 each for the
// empty IDAT and IEND. Very large dimensions can thus be tried without any pixel data.
std::vector<uint8_t> MakePngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(side >> shift));
    // Bit depth 8, colour type 2 (RGB), then default compression and filter and no interlacing,
    // which completes the 13 bytes of IHDR.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", {});
    AppendChunk(png, "IEND", {});
    return png;
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// The first eleven words always go out, 44 bytes; headerSize then decides what follows. 48 adds
// the magic and 52 the surface count as well. Height comes before width in this header.
std::vector<uint8_t> MakePvr(const sPvrFixture& fx, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    PutLE32(out, fx.headerSize);
    PutLE32(out, fx.height);
    PutLE32(out, fx.width);
    PutLE32(out, 0);  // mip-map count
    PutLE32(out, fx.pixelType | fx.extraFlags);
    PutLE32(out, uint32_t(data.size()));
    PutLE32(out, fx.bitsPerPixel);
    PutLE32(out, 0xFF000000u);
    PutLE32(out, 0x00FF0000u);
    PutLE32(out, 0x0000FF00u);
    PutLE32(out, fx.alphaMask);
    // The 44-byte form ends with the alpha mask.
    if (fx.headerSize >= 48)
        PutLE32(out, 0x21525650u);  // "PVR!"
    if (fx.headerSize >= 52)
        PutLE32(out, fx.surfaces);
    // Longer headers are filled with zeros, so 60 adds 8 bytes after the surface count. The resize
    // below cuts shorter ones: 40 loses the alpha mask. Either way the data starts exactly at
    // headerSize.
    while (out.size() < fx.headerSize)
        out.push_back(0);
    out.resize(fx.headerSize);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Two blocks, each behind its own length. An empty mask still writes its zero length, so 100
// colour bytes alone make 108.
std::vector<uint8_t> MakeAimg(const std::vector<uint8_t>& color, const std::vector<uint8_t>& mask)
{
    std::vector<uint8_t> out;
    PutLE32(out, uint32_t(color.size()));
    out.insert(out.end(), color.begin(), color.end());
    PutLE32(out, uint32_t(mask.size()));
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

void FillStream(cMemoryStream& stream, const std::vector<uint8_t>& bytes)
{
    // Drops what the stream held before, so shorter new data leaves no old tail. The last seek
    // puts the reader at the start.
    stream.resize(0);
    stream.seek(0, SEEK_OFFSET_BEGIN);
    if (!bytes.empty())
        stream.write(bytes.data(), bytes.size());
    stream.seek(0, SEEK_OFFSET_BEGIN);
}

std::string TexelText(const void* rgba, int pitch, int x, int y)
{
    // pitch counts texels, not bytes: with pitch 8, texel (3, 2) is at byte (16 + 3) * 4 = 76.
    const uint8_t* p = static_cast<const uint8_t*>(rgba) + (size_t(y) * pitch + x) * 4;
    char text[64];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", p[0], p[1], p[2], p[3]);
    return text;
}

sDecodedImage DecodeImage(const std::vector<uint8_t>& bytes)
{
    cMemoryStream stream;
    FillStream(stream, bytes);
    sDecodedImage out;
    // Starts null, so pixels stays empty if the loader sets no buffer; otherwise pixels takes
    // ownership of it.
    void* p = nullptr;
    out.ok = LoadImage(stream, &p, out.rect, out.pw, out.ph);
    out.pixels.reset(static_cast<unsigned char*>(p));
    return out;
}

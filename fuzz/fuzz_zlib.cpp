// "Zlib" blocks of packs: any bytes uncompressed (what is accepted has the
// declared size), and any bytes compressed and uncompressed again.
#include "archiver.h"
#include "fuzz_support.h"
#include "utils.h"

#include <zlib.h>

#include <cstring>

namespace {

cMemoryStream Compressed(const std::string& plain)
{
    cMemoryStream in;
    in.write(plain.data(), static_cast<unsigned long>(plain.size()));
    in.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream out;
    cZlibArchiver().Compress(&in, &out);
    return out;
}

// The bytes the zlib stream of a block really inflates to (counted, not
// kept; at most `cap`).
unsigned long RealSize(const uint8_t* data, size_t size, unsigned long cap)
{
    if (size < 4)
        return 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = const_cast<Bytef*>(data + 4);
    z.avail_in = static_cast<uInt>(size - 4);
    unsigned char sink[16384];
    unsigned long total = 0;
    int rc = Z_OK;
    while (rc == Z_OK && total < cap) {
        z.next_out = sink;
        z.avail_out = sizeof(sink);
        rc = inflate(&z, Z_NO_FLUSH);
        total += sizeof(sink) - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    cMemoryStream text = Compressed(std::string(3000, 'k') + "end of data");
    seeds.Add("text.zlib", text);
    std::string mixed;
    for (int i = 0; i < 2000; ++i)
        mixed += static_cast<char>((i * 7919) >> 3);
    cMemoryStream noise = Compressed(mixed);
    seeds.Add("mixed.zlib", noise);
    cMemoryStream empty = Compressed("");
    seeds.Add("empty.zlib", empty);
}

FUZZ_TARGET(data, size)
{
    cZlibArchiver zlib;
    cMemoryStream block = FuzzStream(data, size);
    cMemoryStream plain;
    if (zlib.Uncompress(&block, &plain))
        FuzzCheck(size >= 4 && plain.size() == utils::ReadLE32(data), "an accepted block holds its declared size");
    // The room taken follows what really comes out, whatever the size word says.
    const unsigned long real = RealSize(data, size, 1ul << 30);
    FuzzCheck(plain.capacity() <= 3 * real + 256 * 1024, "memory follows the real output of a block");

    cMemoryStream source = FuzzStream(data, size);
    cMemoryStream packed;
    FuzzCheck(zlib.Compress(&source, &packed), "any bytes compress");
    packed.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream back;
    const bool ok = zlib.Uncompress(&packed, &back);
    FuzzCheck(ok, "what was compressed uncompresses");
    FuzzCheck(back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0),
              "compressed and uncompressed bytes come back unchanged");
}

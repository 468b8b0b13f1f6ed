#include "archiver.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "log.h"
#include "stream.h"
#include "utils.h"

namespace {

constexpr unsigned long kSizeWord = 4;
// The first piece of output room; it doubles as the data keeps coming.
constexpr unsigned long kFirstRoom = 64 * 1024;

enum InflateResult { INFLATE_OK, INFLATE_DAMAGED, INFLATE_SIZE_MISMATCH, INFLATE_NO_MEMORY };

// Inflates the zlib stream in[0, packed) into `out` from `start` on, growing
// it only as output really comes (never past `declared` bytes), so a size
// word that lies cannot make it ask for more memory than the data fills.
// The stream must end after exactly `declared` bytes.
InflateResult InflateInto(const unsigned char* in, unsigned long packed, uint32_t declared, cMemoryStream& out,
                          unsigned long start, unsigned long& produced)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return INFLATE_NO_MEMORY;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(packed);
    InflateResult result = INFLATE_OK;
    produced = 0;
    for (;;) {
        if (produced == declared) {
            // All declared bytes are there: the stream must end now.
            Bytef probe = 0;
            z.next_out = &probe;
            z.avail_out = 1;
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_STREAM_END)
                result = (rc == Z_OK || z.avail_out == 0) ? INFLATE_SIZE_MISMATCH : INFLATE_DAMAGED;
            else if (z.avail_out == 0)
                result = INFLATE_SIZE_MISMATCH;
            break;
        }
        const unsigned long room = std::min<unsigned long>(declared - produced, std::max(kFirstRoom, produced));
        const unsigned long needed = start + produced + room;
        if (needed > out.size()) {
            out.resize(needed);
            if (out.size() != needed) {
                result = INFLATE_NO_MEMORY;
                break;
            }
        }
        z.next_out = out.data() + start + produced;
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
        if (rc == Z_STREAM_END) {
            if (produced != declared)
                result = INFLATE_SIZE_MISMATCH;
            break;
        }
        if (rc != Z_OK) {
            // Z_BUF_ERROR: the data ran out before the stream ended.
            result = INFLATE_DAMAGED;
            break;
        }
    }
    inflateEnd(&z);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// cZlibArchiver

unsigned long cZlibArchiver::MaxPlainSize(unsigned long compressedSize)
{
    // A deflate stream expands at most 1032:1; allow for the zlib header and
    // trailer on top.
    const unsigned long long bound = static_cast<unsigned long long>(compressedSize) * 1032ull + 64ull;
    return bound > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(bound);
}

bool cZlibArchiver::Compress(cStream* source, cMemoryStream* destination)
{
    if (!source || !destination)
        return false;
    cMemoryStream plain;
    plain.copyFrom(source, cStream::COPY_ALL);
    const unsigned long n = plain.size();
    source->seek(0, SEEK_OFFSET_BEGIN);

    // Room for any input: zlib's own bound (a fixed margin is too little for
    // large incompressible data).
    uLongf room = compressBound(static_cast<uLong>(n));
    const unsigned long start = destination->tell();
    const unsigned long long end = static_cast<unsigned long long>(start) + kSizeWord + room;
    if (end > 0xFFFFFFFFull) {
        LOG_ERROR("zlib compression failed");
        return false;
    }
    const unsigned long oldSize = destination->size();
    destination->resize(static_cast<unsigned long>(end));
    if (destination->size() != end) {
        LOG_ERROR("zlib compression failed");
        return false;
    }
    unsigned char* out = destination->data() + start;
    utils::WriteLE32(out, static_cast<uint32_t>(n));
    static const Bytef kEmpty = 0;
    const Bytef* in = n ? plain.data() : &kEmpty;
    int rc = compress(out + kSizeWord, &room, in, static_cast<uLong>(n));
    if (rc != Z_OK) {
        destination->resize(oldSize);
        LOG_ERROR("zlib compression failed");
        return false;
    }
    const unsigned long written = start + kSizeWord + room;
    destination->resize(std::max(oldSize, written));
    destination->seek(static_cast<int>(written), SEEK_OFFSET_BEGIN);
    return true;
}

bool cZlibArchiver::Uncompress(cStream* source, cMemoryStream* destination)
{
    if (!source || !destination)
        return false;
    cMemoryStream block;
    block.copyFrom(source, cStream::COPY_ALL);
    source->seek(0, SEEK_OFFSET_BEGIN);
    const unsigned long total = block.size();
    if (total == 0)
        return false;
    if (total < kSizeWord) {
        LOG_ERROR("zlib uncompression failed");
        return false;
    }
    const uint32_t declared = utils::ReadLE32(block.data());
    const unsigned long packed = total - kSizeWord;
    // A declared size no zlib stream of this length could reach is damage;
    // refusing it keeps a bad size word from asking for gigabytes.
    if (declared > MaxPlainSize(packed)) {
        LOG_ERROR("zlib uncompression failed");
        return false;
    }

    const unsigned long start = destination->tell();
    const unsigned long long end = static_cast<unsigned long long>(start) + declared;
    if (end > 0xFFFFFFFFull) {
        LOG_ERROR("zlib uncompression failed");
        return false;
    }
    const unsigned long oldSize = destination->size();
    unsigned long produced = 0;
    const InflateResult result = InflateInto(block.data() + kSizeWord, packed, declared, *destination, start, produced);
    if (result != INFLATE_OK) {
        destination->resize(oldSize);
        destination->seek(static_cast<int>(start), SEEK_OFFSET_BEGIN);
        if (result == INFLATE_SIZE_MISMATCH)
            LOG_ERROR("zlib uncompression failed: the block declares %u bytes but holds %s", declared,
                      produced < declared ? std::to_string(produced).c_str() : "more");
        else
            LOG_ERROR("zlib uncompression failed");
        return false;
    }
    destination->seek(static_cast<int>(start + produced), SEEK_OFFSET_BEGIN);
    return true;
}

// ---------------------------------------------------------------------------
// cArchiver

cArchiver::cArchiver() { RegisterArchiver(new cZlibArchiver()); }

cArchiver::~cArchiver() {}

bool cArchiver::RegisterArchiver(cArchiverInterface* archiver)
{
    if (!archiver)
        return false;
    m_archivers[archiver->GetMethodName()] = std::shared_ptr<cArchiverInterface>(archiver);
    return true;
}

cArchiverInterface* cArchiver::Find(const std::string& method) const
{
    auto it = m_archivers.find(method);
    return it == m_archivers.end() ? nullptr : it->second.get();
}

namespace {

// The common path of the registry's conversions: null streams answer false,
// an empty method copies the whole source, an unknown one is logged; else
// `convert` runs with the method's archiver.
template <class Convert>
bool ConvertWith(const cArchiver& archivers, cStream* source, cStream* destination, const std::string& method,
    Convert convert)
{
    if (!source || !destination)
        return false;
    if (method.empty()) {
        destination->copyFrom(source, cStream::COPY_ALL);
        return true;
    }
    cArchiverInterface* archiver = archivers.Find(method);
    if (!archiver) {
        LOG_ERROR("archiver method not found ");
        return false;
    }
    return convert(*archiver);
}

}  // namespace

bool cArchiver::Uncompress(cStream* source, cStream* destination, const std::string& method)
{
    return ConvertWith(*this, source, destination, method, [&](cArchiverInterface& archiver) {
        cMemoryStream plain;
        if (!archiver.Uncompress(source, &plain))
            return false;
        destination->copyFrom(&plain, cStream::COPY_ALL);
        return true;
    });
}

bool cArchiver::UncompressMemory(cStream* source, cMemoryStream* destination, const std::string& method)
{
    return ConvertWith(*this, source, destination, method,
        [&](cArchiverInterface& archiver) { return archiver.Uncompress(source, destination); });
}

bool cArchiver::Compress(cStream* source, cMemoryStream* destination, const std::string& method)
{
    return ConvertWith(*this, source, destination, method,
        [&](cArchiverInterface& archiver) { return archiver.Compress(source, destination); });
}

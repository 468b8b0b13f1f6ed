/*
 * Implements byte streams behind the cStream interface: a growable memory buffer, a layer over a
 * file object, and a window onto part of another stream. The base class builds its helpers
 * (copying, remaining bytes, a whole-stream snapshot) from size, seek, read and write, so they
 * work on whichever stream is behind them. Most helpers move the position of the stream they use,
 * and copying also moves the source. The functions at the end store counts and strings with a
 * length in front, and when reading they bound that length by the bytes left before memory is set
 * aside for it.
 */
#include "stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "log.h"

namespace {

const unsigned long kCopyChunk = 1048576;  // largest buffer a generic copy holds

// How many bytes copyFrom takes: all of the source from its start for
// COPY_ALL (the source is rewound), else at most `count` from its position.
unsigned long BytesToCopy(cStream* source, unsigned long count)
{
    if (count == cStream::COPY_ALL) {
        source->seek(0, SEEK_OFFSET_BEGIN);
        return source->size();
    }
    // At or past the source's end this is 0, which both copyFrom versions take as nothing to do.
    return std::min(count, source->remaining());
}

// Clamps a position computed in 64 bits to 0..limit.
uint32_t ClampPosition(int64_t position, uint32_t limit)
{
    if (position < 0) return 0;
    if (position > static_cast<int64_t>(limit)) return limit;
    return static_cast<uint32_t>(position);
}

// Where a memory-like seek lands: from the end the last byte is the anchor,
// so seek(0, end) lands on the last byte rather than after it.
int64_t SeekTarget(int64_t offset, enSeekOffset origin, int64_t position, int64_t size)
{
    // With a size of 10, offset 0 from the end gives 9 and offset 1 gives 10, the true end. An
    // empty stream gives -1, so callers must clamp the result.
    switch (origin) {
    case SEEK_OFFSET_BEGIN:
        return offset;
    case SEEK_OFFSET_CURRENT:
        return position + offset;
    case SEEK_OFFSET_END:
        return size - 1 + offset;
    }
    return position;
}

}  // namespace

// ---------------------------------------------------------------------------
// cStream

unsigned char* cStream::memory_ptr()
{
    // The caller owns the returned array and must release it with delete[]. An empty stream still
    // gets a one-byte buffer, so nullptr means only that the allocation failed. The stream's old
    // position is lost: it is rewound, then left where the read stopped.
    unsigned long total = size();
    unsigned char* result = new (std::nothrow) unsigned char[total ? total : 1];
    if (!result) {
        LOG_ERROR("cStream::memory_ptr: cannot allocate %lu bytes", total);
        return nullptr;
    }
    seek(0, SEEK_OFFSET_BEGIN);
    unsigned long got = total ? read(result, total) : 0;
    // A short read leaves the tail zeroed, so the caller can use size() bytes without knowing how
    // many arrived.
    if (got < total) std::memset(result + got, 0, total - got);
    return result;
}

unsigned long cStream::start_position()
{
    return 0;
}

unsigned long cStream::tell()
{
    // A seek of 0 from the current place serves as a query. A negative result, meaning a failed
    // seek, is reported as position 0.
    int position = seek(0, SEEK_OFFSET_CURRENT);
    return position < 0 ? 0 : static_cast<unsigned long>(position);
}

unsigned long cStream::remaining()
{
    unsigned long total = size();
    unsigned long position = tell();
    // Both values are unsigned, so a position past the end must be caught here or the difference
    // would wrap to a huge count.
    return position < total ? total - position : 0;
}

void cStream::copyFrom(cStream* source, unsigned long count)
{
    if (!source || count == 0) return;
    const unsigned long total = BytesToCopy(source, count);
    if (total == 0) return;
    // Copying 2500000 bytes takes two rounds of 1048576 and one of 402848; a small copy allocates
    // only what it needs.
    unsigned long chunk = std::min(total, kCopyChunk);
    unsigned char* buffer = new (std::nothrow) unsigned char[chunk];
    if (!buffer) {
        LOG_ERROR("cStream::copyFrom: cannot allocate %lu bytes", chunk);
        return;
    }
    unsigned long copied = 0;
    while (copied < total) {
        unsigned long got = source->read(buffer, std::min(total - copied, chunk));
        // Without this stop, a source that ends before its stated size would keep the loop running
        // forever. What was copied so far stays written.
        if (got == 0) break;
        write(buffer, got);
        copied += got;
    }
    delete[] buffer;
}

// ---------------------------------------------------------------------------
// cMemoryStream

cMemoryStream::cMemoryStream() { }

// The assignment frees the old buffer, so the members must already hold their empty values when
// this body runs.
cMemoryStream::cMemoryStream(cStream* source)
{
    *this = source;
}

cMemoryStream::cMemoryStream(const cMemoryStream& other)
{
    *this = other;
}

cMemoryStream::~cMemoryStream()
{
    delete[] m_buffer;
}

void cMemoryStream::Clear()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    // Position, capacity and size go to 0 together with the null buffer, so the stream can be
    // filled again afterwards.
    m_position = m_capacity = m_size = 0;
}

cMemoryStream& cMemoryStream::operator=(const cMemoryStream& other)
{
    // Without this check, self-assignment would needlessly duplicate the buffer and trim spare
    // capacity.
    if (this == &other) return *this;
    if (other.m_size == 0) {
        Clear();
        return *this;
    }
    unsigned char* copy = new (std::nothrow) unsigned char[other.m_size];
    if (!copy) {
        LOG_ERROR("cMemoryStream: cannot allocate %u bytes for a copy", other.m_size);
        Clear();
        return *this;
    }
    std::memcpy(copy, other.m_buffer, other.m_size);
    delete[] m_buffer;
    m_buffer = copy;
    // Spare capacity is not copied: a source using 100 of 1000 bytes yields a copy with a capacity
    // of 100.
    m_capacity = m_size = other.m_size;
    // The read position travels with the copy, unlike assignment from a cStream pointer, which
    // starts at 0.
    m_position = other.m_position;
    return *this;
}

cMemoryStream& cMemoryStream::operator=(cStream* source)
{
    if (source == this) return *this;
    unsigned long total = source ? source->size() : 0;
    if (total == 0) {
        Clear();
        return *this;
    }
    if (total > UINT32_MAX) {
        LOG_ERROR("cMemoryStream: a source of %lu bytes does not fit", total);
        Clear();
        return *this;
    }
    // Reserving first makes the capacity exactly the source size; resize alone could add half the
    // old capacity on top. Neither call returns a status, so the size is compared afterwards to
    // detect failure.
    reserve(total);
    resize(total);
    if (m_size != total) {  // no memory
        Clear();
        return *this;
    }
    // The whole source is taken whatever its position was, and it is left where this read stops.
    source->seek(0, SEEK_OFFSET_BEGIN);
    unsigned long got = source->read(m_buffer, total);
    // A source that delivers less than its size keeps only what it delivered.
    m_size = static_cast<uint32_t>(got);
    m_position = 0;
    return *this;
}

// Changes only the buffer and capacity, so a caller that shrinks must clamp m_size and m_position
// itself. On failure the old buffer and its contents stay in place, because the new block is
// obtained before the old one is freed.
bool cMemoryStream::Reallocate(uint32_t capacity)
{
    if (capacity == m_capacity) return true;
    if (capacity == 0) {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_capacity = 0;
        return true;
    }
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer) {
        LOG_ERROR("cMemoryStream: cannot allocate %u bytes", capacity);
        return false;
    }
    if (m_buffer) std::memcpy(buffer, m_buffer, std::min(capacity, m_capacity));
    delete[] m_buffer;
    m_buffer = buffer;
    m_capacity = capacity;
    return true;
}

// Sets the capacity exactly, downwards too: with 100 bytes held, reserve(40) cuts the size to 40
// and pulls a later position back to 40, and reserve(0) frees the buffer. The second argument is
// ignored.
void cMemoryStream::reserve(unsigned long size, bool)
{
    if (size > UINT32_MAX) {
        LOG_ERROR("cMemoryStream::reserve: %lu bytes do not fit", size);
        return;
    }
    if (!Reallocate(static_cast<uint32_t>(size))) return;
    m_size = std::min(m_size, m_capacity);
    m_position = std::min(m_position, m_size);
}

// Failure leaves m_size unchanged, and that is how write, copyFrom and the assignment notice it.
// Bytes exposed by growing are not initialised, so the caller must fill them. Shrinking keeps the
// capacity.
void cMemoryStream::resize(unsigned long count)
{
    if (count > UINT32_MAX) {
        LOG_ERROR("cMemoryStream::resize: %lu bytes do not fit", count);
        return;
    }
    if (count > m_capacity) {
        uint64_t grown = static_cast<uint64_t>(m_capacity) + m_capacity / 2;
        // Growing by half keeps repeated small writes from reallocating each time: from a capacity
        // of 1000, a request for 1001 allocates 1500, while one for 4000 allocates 4000. The cap
        // keeps the cast below lossless.
        uint64_t wanted = std::max<uint64_t>(count, std::min<uint64_t>(grown, UINT32_MAX));
        if (!Reallocate(static_cast<uint32_t>(wanted))) return;
    }
    m_size = static_cast<uint32_t>(count);
    m_position = std::min(m_position, m_size);
}

unsigned long cMemoryStream::read(void* data, unsigned long count)
{
    // The subtraction cannot wrap because every change to the stream keeps m_position at or below
    // m_size.
    unsigned long n = std::min<unsigned long>(count, m_size - m_position);
    if (n == 0) return 0;
    std::memcpy(data, m_buffer + m_position, n);
    m_position += static_cast<uint32_t>(n);
    return n;
}

unsigned long cMemoryStream::write(void const* data, unsigned long count)
{
    if (count == 0) return 0;
    // Summed in 64 bits so the limit check below sees the true end. At position 8 of 10 bytes,
    // writing 5 gives 13: two bytes are overwritten and the size becomes 13. The write is stored
    // whole or not at all.
    uint64_t end = static_cast<uint64_t>(m_position) + count;
    if (end > m_size) {
        if (end > UINT32_MAX) {
            LOG_ERROR("cMemoryStream::write: %lu bytes do not fit", count);
            return 0;
        }
        // Growth may free the current buffer, so data must not point into this stream.
        resize(static_cast<unsigned long>(end));
        if (m_size != end) return 0;  // no memory
    }
    std::memcpy(m_buffer + m_position, data, count);
    m_position += static_cast<uint32_t>(count);
    return count;
}

int cMemoryStream::seek(int offset, enSeekOffset origin)
{
    // A target outside the stream is clamped, not refused: seeking to -5 lands on 0, and beyond
    // the end lands on m_size.
    m_position = ClampPosition(SeekTarget(offset, origin, m_position, m_size), m_size);
    return static_cast<int>(m_position);
}

void cMemoryStream::copyFrom(cStream* source, unsigned long count)
{
    // Unlike the generic version, this reads straight into its own buffer without a chunk in
    // between; copying from itself does nothing.
    if (!source || source == this || count == 0) return;
    const unsigned long taken = BytesToCopy(source, count);
    if (taken == 0) return;
    uint64_t end = static_cast<uint64_t>(m_position) + taken;
    if (end > UINT32_MAX) {
        LOG_ERROR("cMemoryStream::copyFrom: %lu bytes do not fit", taken);
        return;
    }
    uint32_t oldSize = m_size;
    if (end > m_size) {
        resize(static_cast<unsigned long>(end));
        if (m_size != end) return;  // no memory
    }
    // If 6 bytes are due at position 8 of 10, the size is now 14. Should only 3 arrive, it drops
    // to 11; the old size is the lower bound, so existing data is never cut.
    unsigned long got = source->read(m_buffer + m_position, taken);
    // Bytes the source failed to deliver are not kept.
    if (got < taken && end > oldSize)
        m_size = std::max<uint32_t>(oldSize, static_cast<uint32_t>(m_position + got));
    // Moved last, because the size correction above counts from the old position.
    m_position += static_cast<uint32_t>(got);
}

// ---------------------------------------------------------------------------
// cFileStream

cFileStream::cFileStream(
    const std::string& path, enOpenFileMode mode, unsigned long access, unsigned long share)
    : m_file(path, mode, access, share)
{
}

bool cFileStream::is_eos() const
{
    return m_file.IsEof();
}

unsigned long cFileStream::size() const
{
    return m_file.GetSize();
}

void cFileStream::resize(unsigned long size)
{
    m_file.Resize(static_cast<int64_t>(size));
}

unsigned long cFileStream::read(void* data, unsigned long count)
{
    // Starts at 0, so a Read that fails without setting it counts as no bytes.
    unsigned long got = 0;
    m_file.Read(data, count, &got);
    return got;
}

unsigned long cFileStream::write(void const* data, unsigned long count)
{
    unsigned long written = 0;
    m_file.Write(data, count, &written);
    return written;
}

int cFileStream::seek(int offset, enSeekOffset origin)
{
    return static_cast<int>(m_file.Seek(offset, origin));
}

unsigned long cFileStream::tell()
{
    // Asks the file for its 64-bit position instead of using the base version, which goes through
    // the int that seek returns.
    int64_t position = m_file.Tell();
    return position < 0 ? 0 : static_cast<unsigned long>(position);
}

// ---------------------------------------------------------------------------
// cFragmentStream

cFragmentStream::cFragmentStream(cStream* source, unsigned long start, unsigned long size)
    : m_start(start)
    , m_position(0)
    , m_size(size)
    , m_eos(false)
    , m_source(source)
{
}

unsigned long cFragmentStream::read(void* data, unsigned long count)
{
    // Cannot wrap, since seek and read keep m_position within the window.
    unsigned long left = m_size - m_position;
    unsigned long n = std::min(count, left);
    unsigned long got = 0;
    if (n != 0 && m_source) {
        uint64_t at = static_cast<uint64_t>(m_start) + m_position;
        if (at > INT_MAX) {
            LOG_ERROR("cFragmentStream: offset %llu is out of reach",
                static_cast<unsigned long long>(at));
        } else {
            // The source is repositioned before each read, so other users, including further
            // windows, may move it in between. Its position is not restored afterwards.
            m_source->seek(static_cast<int>(at), SEEK_OFFSET_BEGIN);
            got = m_source->read(data, n);
            m_position += got;
        }
    }
    // Asking for more than the window holds, or a source that runs short,
    // ends the window.
    if (count > left || got < n) m_eos = true;
    return got;
}

int cFragmentStream::seek(int offset, enSeekOffset origin)
{
    int64_t target = SeekTarget(
        offset, origin, static_cast<int64_t>(m_position), static_cast<int64_t>(m_size));
    if (target < 0) target = 0;
    if (target > static_cast<int64_t>(m_size)) target = static_cast<int64_t>(m_size);
    m_position = static_cast<unsigned long>(target);
    // Cleared even when the seek lands on the window's end. Reading exactly up to the end does not
    // set it either; only asking for more does.
    m_eos = false;
    return static_cast<int>(m_position);
}

// ---------------------------------------------------------------------------
// Binary stream form

namespace StreamConverter {
namespace detail {

void ReportBoundedLength(const char* what, uint32_t stored, uint32_t bounded)
{
    LOG_ERROR("stream: %s of %u does not fit in the data left, read as %u", what, stored, bounded);
}

// The elementSize must be the fewest bytes one element can take, or valid counts would be cut.
// With 40 bytes left and 4-byte elements, a stored 1000 is read as 10. A size of 0 is treated as 1
// to avoid dividing by zero.
uint32_t ReadCount(cStream* s, uint32_t elementSize, const char* what)
{
    uint32_t stored = 0;
    Codec<uint32_t>::Read(s, stored);
    if (stored == 0) return 0;
    unsigned long fit = s->remaining() / std::max<uint32_t>(elementSize, 1);
    if (stored > fit) {
        uint32_t bounded = static_cast<uint32_t>(fit);
        ReportBoundedLength(what, stored, bounded);
        return bounded;
    }
    return stored;
}

void ReportRecordsCut(const char* what, uint32_t stored, uint32_t read)
{
    LOG_ERROR("stream: %s of %u records ends after %u", what, stored, read);
}

void WriteCount(cStream* s, size_t count, const char* what)
{
    if (count > UINT32_MAX) {
        LOG_ERROR("stream: %s of %zu elements is too long for the stream form", what, count);
        // An oversized count is stored as 0 so the reader sees an empty sequence; the caller must
        // then leave out the elements, as both string writers do.
        count = 0;
    }
    Codec<uint32_t>::Write(s, static_cast<uint32_t>(count));
}

void Codec<std::string>::Read(cStream* s, std::string& v)
{
    uint32_t n = ReadCount(s, 1, "string length");
    // Filled with NULs first, so a short read keeps the length and ends in zeros.
    v.assign(n, '\0');
    if (n) s->read(&v[0], n);
}

void Codec<std::string>::Write(cStream* s, const std::string& v)
{
    WriteCount(s, v.size(), "string");
    if (!v.empty() && v.size() <= UINT32_MAX) s->write(v.data(), v.size());
}

void Codec<std::wstring>::Read(cStream* s, std::wstring& v)
{
    uint32_t stored = 0;
    Codec<uint32_t>::Read(s, stored);
    v.clear();
    if (stored == 0) return;
    // A last unit cut short still counts (it reads as 0).
    unsigned long fit = (s->remaining() + 1) / 2;
    // With 5 bytes left, fit is 3: two whole units and one cut short.
    uint32_t n = stored;
    if (stored > fit) {
        n = static_cast<uint32_t>(fit);
        ReportBoundedLength("wide string length", stored, n);
    }
    v.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t unit = 0;
        Codec<uint16_t>::Read(s, unit);
        v[i] = static_cast<wchar_t>(unit);
    }
}

void Codec<std::wstring>::Write(cStream* s, const std::wstring& v)
{
    WriteCount(s, v.size(), "wide string");
    if (v.empty() || v.size() > UINT32_MAX) return;
    // Each character takes two bytes holding its low 16 bits, low byte first whatever the host's
    // byte order or wchar_t width: 0x20AC becomes AC 20.
    std::vector<unsigned char> bytes(v.size() * 2);
    for (size_t i = 0; i < v.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(v[i]);
        bytes[2 * i] = static_cast<unsigned char>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
    }
    s->write(bytes.data(), bytes.size());
}

}  // namespace detail
}  // namespace StreamConverter

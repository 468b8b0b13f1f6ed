#include "kit_reader.h"

#include <zlib.h>

#include <cstring>

namespace kit {

bool CheckRecord::operator==(const CheckRecord& o) const
{
    return length == o.length && sum == o.sum && std::memcmp(stepped, o.stepped, sizeof(stepped)) == 0;
}

CheckRecord ComputeCheck(const uint8_t* data, size_t size)
{
    CheckRecord r;
    r.length = static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i)
        r.sum += data[i];
    for (size_t k = 1; k <= 8; ++k) {
        // Bytes past the end count as zero, so only the sign of each byte's
        // half within its block matters.
        uint32_t total = 0;
        for (size_t i = 0; i < size; ++i) {
            if (i % (2 * k) < k)
                total += data[i];
            else
                total -= data[i];
        }
        r.stepped[k - 1] = total;
    }
    return r;
}

bool IsAcceptedVersion(const std::string& version)
{
    static const std::string suffix = " (release)";
    if (version.size() != 4 + suffix.size() || version.compare(4, std::string::npos, suffix) != 0)
        return false;
    if (version[0] != '1' || version[1] != '.' || version[2] < '0' || version[2] > '9' || version[3] < '0' ||
        version[3] > '9')
        return false;
    const int minor = (version[2] - '0') * 10 + (version[3] - '0');
    return minor >= 18 && minor <= 45;
}

const ShapeRecord* ShapeList::Active() const
{
    for (const ShapeRecord& s : shapes) {
        if (s.id == active)
            return &s;
    }
    return nullptr;
}

// --- KitReader ---------------------------------------------------------------

void KitReader::Fail(const std::string& what)
{
    if (!m_ok)
        return;
    m_ok = false;
    m_error = what + " at byte " + std::to_string(m_pos);
}

bool KitReader::Take(void* out, size_t n)
{
    if (!m_ok)
        return false;
    if (n > m_size - m_pos) {
        Fail("record cut short");
        return false;
    }
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
}

namespace {

template <class T>
T FromLittleEndian(const uint8_t* b)
{
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= uint64_t(b[i]) << (8 * i);
    T out;
    if constexpr (sizeof(T) == 4) {
        const uint32_t w = static_cast<uint32_t>(v);
        std::memcpy(&out, &w, 4);
    } else {
        std::memcpy(&out, &v, 8);
    }
    return out;
}

}  // namespace

void KitReader::u8(uint8_t& v)
{
    uint8_t b = 0;
    if (Take(&b, 1))
        v = b;
    else
        v = 0;
}

void KitReader::b(bool& v)
{
    uint8_t byte = 0;
    u8(byte);
    v = byte != 0;
}

void KitReader::u32(uint32_t& v)
{
    uint8_t b[4];
    v = Take(b, 4) ? FromLittleEndian<uint32_t>(b) : 0;
}

void KitReader::i32(int32_t& v)
{
    uint8_t b[4];
    v = Take(b, 4) ? FromLittleEndian<int32_t>(b) : 0;
}

void KitReader::f32(float& v)
{
    uint8_t b[4];
    v = Take(b, 4) ? FromLittleEndian<float>(b) : 0.0f;
}

void KitReader::f64(double& v)
{
    uint8_t b[8];
    v = Take(b, 8) ? FromLittleEndian<double>(b) : 0.0;
}

void KitReader::str(std::string& v)
{
    uint8_t n = 0;
    u8(n);
    v.clear();
    if (!m_ok)
        return;
    if (n > Remaining()) {
        Fail("text cut short");
        return;
    }
    v.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
}

void KitReader::raw(std::vector<uint8_t>& bytes, uint64_t size)
{
    bytes.clear();
    if (!m_ok)
        return;
    if (size > Remaining()) {
        Fail("data block of " + std::to_string(size) + " bytes runs past the end");
        return;
    }
    bytes.assign(m_data + m_pos, m_data + m_pos + size);
    m_pos += static_cast<size_t>(size);
}

void KitReader::zlib(std::vector<uint8_t>& bytes, uint64_t size)
{
    bytes.clear();
    uint32_t packed = 0;
    u32(packed);
    if (!m_ok)
        return;
    if (packed > Remaining()) {
        Fail("compressed block of " + std::to_string(packed) + " bytes runs past the end");
        return;
    }
    // zlib cannot expand a byte beyond about 1032 bytes.
    if (size > kMaxInflatedBytes || size > uint64_t(packed) * 1032 + 64) {
        Fail("compressed block declares " + std::to_string(size) + " bytes");
        return;
    }
    bytes.resize(static_cast<size_t>(size));
    uLongf out = static_cast<uLongf>(size);
    const int rc = uncompress(bytes.data(), &out, m_data + m_pos, packed);
    if (rc != Z_OK || out != size) {
        bytes.clear();
        Fail("compressed block does not inflate to its " + std::to_string(size) + " bytes");
        return;
    }
    m_pos += packed;
}

bool KitReader::Count(int64_t n, uint64_t minBytesEach)
{
    if (!m_ok)
        return false;
    if (n < 0) {
        Fail("negative count " + std::to_string(n));
        return false;
    }
    if (minBytesEach == 0)
        minBytesEach = 1;
    if (uint64_t(n) > Remaining() / minBytesEach) {
        Fail("count " + std::to_string(n) + " exceeds what the rest of the file holds");
        return false;
    }
    return true;
}

bool KitReader::Enter()
{
    if (!m_ok)
        return false;
    if (m_depth >= kMaxDepth) {
        Fail("records nested deeper than " + std::to_string(kMaxDepth));
        return false;
    }
    ++m_depth;
    return true;
}

bool KitReader::Seek(int64_t position)
{
    if (!m_ok)
        return false;
    if (position < 0 || uint64_t(position) >= m_size) {
        Fail("position " + std::to_string(position) + " outside the file of " + std::to_string(m_size) + " bytes");
        return false;
    }
    m_pos = static_cast<size_t>(position);
    return true;
}

}  // namespace kit

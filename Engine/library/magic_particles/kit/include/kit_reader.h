#pragma once
// Reads the records of a particle-kit file (kit_records.h) from memory.
//
// Every read is checked against the end of the data: a field that does not
// fit, a count larger than the rest of the data could hold, a position
// outside the data, a compressed block that does not inflate to its size or
// records nested too deep make the reader fail.  The first failure is kept
// (what and at which byte) and every later read does nothing.
//
//     kit::KitReader in(data, size);
//     kit::FileHeader header;
//     kit::Layout(in, header);
//     if (!in.ok()) LOG_ERROR("%s", in.error().c_str());
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit_records.h"

namespace kit {

class KitReader {
public:
    static constexpr bool kReading = true;
    // Records may nest (folders in folders) at most this deep.
    static constexpr int kMaxDepth = 32;

    KitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    void u8(uint8_t& v);
    void b(bool& v);
    void u32(uint32_t& v);
    void i32(int32_t& v);
    void f32(float& v);
    void f64(double& v);
    void str(std::string& v);
    void raw(std::vector<uint8_t>& bytes, uint64_t size);
    // A u32 byte count and that many bytes of a zlib stream, which must
    // inflate to exactly `size` bytes.
    void zlib(std::vector<uint8_t>& bytes, uint64_t size);
    // Whether n elements of at least minBytesEach bytes fit the rest.
    bool Count(int64_t n, uint64_t minBytesEach);
    bool Enter();
    void Leave() { --m_depth; }

    // Moves to an absolute position; a position outside the data fails.
    bool Seek(int64_t position);
    size_t Tell() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }

    bool ok() const { return m_ok; }
    void Fail(const std::string& what);
    // "<what> at byte <n>" of the first failure; empty while ok.
    const std::string& error() const { return m_error; }

private:
    bool Take(void* out, size_t n);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    int m_depth = 0;
    bool m_ok = true;
    std::string m_error;
};

// Reads one record at a position; false (with the reader's message in
// `error`) when it does not read whole.
template <class T>
bool ReadRecordAt(const uint8_t* data, size_t size, int64_t position, T& record, std::string* error = nullptr)
{
    KitReader in(data, size);
    if (in.Seek(position))
        Layout(in, record);
    if (!in.ok() && error)
        *error = in.error();
    return in.ok();
}

}  // namespace kit

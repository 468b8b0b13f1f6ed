#pragma once
// Small shared helpers of the engine base: Adler-32, lower-casing,
// little-endian words, giving freed memory back to the system, a plain
// resizable byte block and the list of platform feature names.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace utils {

// strtod in the C locale's form (decimal point) whatever locale the process
// runs in: data files never depend on the user's locale.
double StrToDoubleC(const char* text, char** end);

// Adler-32 checksum (RFC 1950); an empty block gives 1.
uint32_t CalculateAdler32Hash(const void* data, unsigned int length);

// Lower-cased copies, character by character, by the classification of the
// process's native locale (the one the environment names); A-Z always become
// a-z.
std::string to_lower(const std::string& text);
std::wstring to_lower(const std::wstring& text);

// 32-bit words in little-endian byte order, the order of the engine's binary
// forms (packs, binary XML, image headers).
inline uint32_t ReadLE32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void WriteLE32(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// Removes element `index` by moving the last element into its place (the
// order of the others changes; nothing is shifted).
template <class T, class A>
void FastRemove(std::vector<T, A>& array, unsigned long index)
{
    if (index >= array.size())
        return;
    if (index + 1 != array.size())
        array[index] = std::move(array.back());
    array.pop_back();
}

// Hands the memory the program freed back to the system: what the XML
// readers keep for their next document, and the heap's free pages.  For
// the end of a loading, whose freed memory would stay resident otherwise;
// it takes a few milliseconds (a walk over the heap's free memory).
void GiveBackFreeMemory();

}  // namespace utils

// A plain owned block of bytes.
class ByteArray {
public:
    ByteArray() { }
    explicit ByteArray(uint32_t size) { Resize(size); }
    ByteArray(const ByteArray& other);
    ByteArray& operator=(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    ByteArray& operator=(ByteArray&& other) noexcept;
    ~ByteArray();

    // 0 frees the block; another size replaces it by a block of exactly that
    // many bytes keeping the common prefix (new bytes are zero). False when the
    // memory cannot be had (the block is then unchanged).
    bool Resize(uint32_t size);

    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    uint32_t m_size = 0;
};

// Platform feature names ("iPhone5", "no_ratings", ...), filled at start-up.
extern std::vector<std::string> gSupportedFeatures;
// Exact, case-sensitive lookup.
bool isFeaturesSupported(const std::string& name);
// Appends name unless it is already listed.
void enableFeatureSupport(const std::string& name);

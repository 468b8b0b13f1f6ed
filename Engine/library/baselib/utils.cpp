/*
 * Gathers small helpers the engine shares: locale-aware lower-casing, number parsing that ignores
 * the locale, an Adler-32 checksum, handing free heap memory back, an owning byte buffer and a
 * list of enabled feature names. Both to_lower overloads run through one template and one shared
 * locale. In the byte buffer, copying and resizing meet in Resize, which decides when a new block
 * is needed.
 */
#include "utils.h"

#include <locale.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <locale>
#include <new>

#include "log.h"
#include "singleton.h"
#include "xml.h"

namespace {

// The locale the environment names, made once and never destroyed (file
// names are lower-cased during the exit teardown too); the classic one when
// the environment names none that exists.
std::locale NativeLocaleOrClassic()
{
    try {
        return std::locale("");
    } catch (...) {
        return std::locale::classic();
    }
}

const std::locale& NativeLocale()
{
    static const cProcessLifetime<std::locale> native(NativeLocaleOrClassic());
    return *native;
}

template <class Char> Char LowerChar(Char c, const std::ctype<Char>& ctype)
{
    // ASCII letters bypass the facet, so 'I' becomes 'i' whatever the environment's locale says.
    if (c >= 'A' && c <= 'Z') return static_cast<Char>(c - 'A' + 'a');
    // Where char is signed, bytes from 0x80 up are negative; the test for c >= 0 sends them on to
    // the facet.
    if (c >= 0 && c < 0x80) return c;  // ASCII outside A-Z has no lower case
    return ctype.tolower(c);
}

template <class Char> std::basic_string<Char> LowerCopy(const std::basic_string<Char>& text)
{
    const auto& ctype = std::use_facet<std::ctype<Char>>(NativeLocale());
    std::basic_string<Char> result(text);
    for (Char& c : result)
        c = LowerChar(c, ctype);
    return result;
}

}  // namespace

namespace utils {

double StrToDoubleC(const char* text, char** end)
{
    // Made on the first call and kept; with it the decimal separator is '.' whatever setlocale has
    // chosen. Only the fallback strtod follows the current locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale != static_cast<locale_t>(0) ? strtod_l(text, end, cLocale) : std::strtod(text, end);
}

uint32_t CalculateAdler32Hash(const void* data, unsigned int length)
{
    const uint32_t kModulus = 65521;
    const unsigned int kBlock = 5552;  // largest run whose sums cannot overflow 32 bits
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t sum1 = 1, sum2 = 0;
    if (!bytes) return 1;
    while (length > 0) {
        unsigned int run = std::min(length, kBlock);
        length -= run;
        while (run--) {
            sum1 += *bytes++;
            sum2 += sum1;
        }
        // Reducing once per run is enough. For the single byte 97 both sums end as 98, giving
        // 0x00620062.
        sum1 %= kModulus;
        sum2 %= kModulus;
    }
    return (sum2 << 16) | sum1;
}

std::string to_lower(const std::string& text)
{
    return LowerCopy(text);
}

std::wstring to_lower(const std::wstring& text)
{
    return LowerCopy(text);
}

void GiveBackFreeMemory()
{
    // Must come before the trim, which can only return memory that has already been freed.
    cXmlFile::GiveBackKeptMemory();
    malloc_trim(0);
}

}  // namespace utils

// ---------------------------------------------------------------------------
// ByteArray

ByteArray::ByteArray(const ByteArray& other)
{
    *this = other;
}

ByteArray& ByteArray::operator=(const ByteArray& other)
{
    if (this == &other) return *this;
    // On failure the target keeps its old bytes and size. Equal sizes reuse the present block.
    if (!Resize(other.m_size)) return *this;
    if (m_size) std::memcpy(m_data, other.m_data, m_size);
    return *this;
}

ByteArray::ByteArray(ByteArray&& other) noexcept
    : m_data(other.m_data)
    , m_size(other.m_size)
{
    // The source must let go of the block, or both destructors would delete it.
    other.m_data = nullptr;
    other.m_size = 0;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept
{
    if (this != &other) {
        delete[] m_data;
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

ByteArray::~ByteArray()
{
    delete[] m_data;
}

// Keeps the leading bytes and zeroes the added ones: growing from 4 to 6 keeps 4 and adds two
// zeros. A changed size invalidates pointers into the old block.
bool ByteArray::Resize(uint32_t size)
{
    if (size == m_size) return true;
    if (size == 0) {
        delete[] m_data;
        m_data = nullptr;
        m_size = 0;
        return true;
    }
    // Allocated before the old block is deleted, so a failure leaves the contents untouched.
    unsigned char* block = new (std::nothrow) unsigned char[size]();
    if (!block) {
        LOG_ERROR("ByteArray: cannot allocate %u bytes", size);
        return false;
    }
    if (m_data) std::memcpy(block, m_data, std::min(size, m_size));
    delete[] m_data;
    m_data = block;
    m_size = size;
    return true;
}

// ---------------------------------------------------------------------------
// Platform features

std::vector<std::string> gSupportedFeatures;

bool isFeaturesSupported(const std::string& name)
{
    return std::find(gSupportedFeatures.begin(), gSupportedFeatures.end(), name)
        != gSupportedFeatures.end();
}

void enableFeatureSupport(const std::string& name)
{
    if (!isFeaturesSupported(name)) gSupportedFeatures.push_back(name);
}

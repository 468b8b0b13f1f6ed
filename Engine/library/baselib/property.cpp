/*
 * Converts property values between C++ types, text and raw bytes, and keeps a table of shared
 * value holders keyed by id. The text functions fix the number locale for the calling thread, then
 * go through common helpers for reading and writing numbers. The byte functions check pointer and
 * size before copying. In the collection, names are first turned into ids, and text is then passed
 * to or from the holder under that id. A value set before its holder is registered waits in a
 * plain store and is handed over by Register.
 */
#include "property.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "converter.h"
#include "log.h"
#include "word_dictionary.h"

namespace {

// Switches the calling thread to the C locale while it lives, so numbers are
// read and written with a decimal point whatever locale the process uses.
class CNumberLocale {
public:
    CNumberLocale()
    {
        // Created once and shared by all threads for the life of the process. If creation fails,
        // m_previous stays zero and the guard changes nothing.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (cLocale != static_cast<locale_t>(0))
            m_previous = uselocale(cLocale);
    }
    ~CNumberLocale()
    {
        // Restoring what was active before, not a fixed locale, lets guards nest.
        if (m_previous != static_cast<locale_t>(0))
            uselocale(m_previous);
    }
    CNumberLocale(const CNumberLocale&) = delete;
    CNumberLocale& operator=(const CNumberLocale&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(0);
};

// Unsigned 32-bit conversion as a 32-bit C library does it: a leading minus
// negates modulo 2^32, a magnitude beyond 32 bits gives 0xFFFFFFFF.  `read`
// tells whether any digit was taken.
uint32_t ParseUnsigned32(const char* text, int base, bool& read)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const unsigned long long raw = std::strtoull(text, &end, base);
    read = end != text;
    if (!read)
        return 0;
    if (errno == ERANGE)
        return UINT32_MAX;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    // strtoull negates in 64 bits, so the sign is undone before the 32-bit range check. "-1"
    // arrives as 2^64 - 1, has magnitude 1 and is returned as 0xFFFFFFFF.
    const unsigned long long magnitude = negative ? 0ULL - raw : raw;
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    const uint32_t m = static_cast<uint32_t>(magnitude);
    return negative ? static_cast<uint32_t>(0u - m) : m;
}

// Reads up to `count` numbers separated by white space; stops at the first
// text that is no number.  Answers how many were read.
int ReadFloats(const std::string& text, float* out, int count)
{
    CNumberLocale numbers;
    const char* p = text.c_str();
    int n = 0;
    while (n < count) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // No progress means the end of the text or something that is no number. Elements of out
        // not reached keep their values, so callers fill in defaults beforehand.
        if (end == p)
            break;
        out[n++] = v;
        p = end;
    }
    return n;
}

void WriteFloats(const float* values, int count, std::string& text)
{
    CNumberLocale numbers;
    text.clear();
    char buffer[64];
    for (int i = 0; i < count; ++i) {
        // %f writes six decimals, so finer detail is lost: 0.0000001 is stored as 0.000000. Even
        // the largest float needs fewer than 50 characters, so the buffer is big enough.
        std::snprintf(buffer, sizeof(buffer), i == 0 ? "%f" : " %f", static_cast<double>(values[i]));
        text += buffer;
    }
}

bool CheckMemory(const void* data, unsigned long size, unsigned long needed)
{
    // A block larger than needed is accepted; only the first `needed` bytes are used.
    if (data == nullptr || size < needed) {
        LOG_ERROR("property value: native form needs %lu bytes, got %lu at %p", needed, size, data);
        return false;
    }
    return true;
}

template <class T>
bool CopyIn(const void* data, unsigned long size, T& value)
{
    if (!CheckMemory(data, size, sizeof(T)))
        return false;
    // memcpy allows data to have any alignment. On failure value has not been touched.
    std::memcpy(static_cast<void*>(&value), data, sizeof(T));
    return true;
}

template <class T>
bool CopyOut(const T& value, void* data, unsigned long size)
{
    if (!CheckMemory(data, size, sizeof(T)))
        return false;
    std::memcpy(data, static_cast<const void*>(&value), sizeof(T));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

namespace property_text {

// Only these two exact spellings give true; "True", " 1" and "yes" all give false.
void FromText(const std::string& text, bool& value) { value = text == "1" || text == "true"; }

void FromText(const std::string& text, int& value)
{
    CNumberLocale numbers;
    // Base 0 lets the prefix choose the notation: "0x10" is 16 and "010" is octal 8. Text without
    // a number gives 0, and values beyond int are clamped to its limits.
    const long long v = std::strtoll(text.c_str(), nullptr, 0);
    if (v > INT_MAX)
        value = INT_MAX;
    else if (v < INT_MIN)
        value = INT_MIN;
    else
        value = static_cast<int>(v);
}

void FromText(const std::string& text, unsigned int& value)
{
    CNumberLocale numbers;
    bool read = false;
    value = ParseUnsigned32(text.c_str(), 0, read);
}

void FromText(const std::string& text, float& value)
{
    CNumberLocale numbers;
    value = std::strtof(text.c_str(), nullptr);
}

void FromText(const std::string& text, std::string& value) { value = text; }

void FromText(const std::string& text, std::wstring& value) { converter::convert(text, value); }

void FromText(const std::string& text, cVector3d& value)
{
    float v[3] = {0.f, 0.f, 0.f};
    ReadFloats(text, v, 3);
    value = cVector3d(v[0], v[1], v[2]);
}

void FromText(const std::string& text, cMatrix4x4& value)
{
    // The text holds four rows of three numbers, the last row being the translation, and the
    // fourth column is fixed at 0, 0, 0, 1. Missing numbers become 0, so an empty text does not
    // give the identity.
    float v[12] = {};
    ReadFloats(text, v, 12);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col)
            value.m[4 * row + col] = v[3 * row + col];
        value.m[4 * row + 3] = row == 3 ? 1.f : 0.f;
    }
}

void FromText(const std::string& text, sColor& value)
{
    // A space selects the form with four decimal numbers in the order alpha, red, green, blue.
    // Components that cannot be read stay 1.
    if (text.find(' ') != std::string::npos) {
        float argb[4] = {1.f, 1.f, 1.f, 1.f};
        ReadFloats(text, argb, 4);
        value = sColor(argb[1], argb[2], argb[3], argb[0]);
        return;
    }
    bool read = false;
    // Without a space the text is hexadecimal AARRGGBB: "FF800000" gives alpha 1 and red 128 / 255
    // = 0.502. Six digits leave alpha at 0, and unreadable text gives opaque white.
    uint32_t packed = ParseUnsigned32(text.c_str(), 16, read);
    if (!read)
        packed = 0xFFFFFFFFu;
    value = sColor(static_cast<float>((packed >> 16) & 0xFF) / 255.f, static_cast<float>((packed >> 8) & 0xFF) / 255.f,
                   static_cast<float>(packed & 0xFF) / 255.f, static_cast<float>((packed >> 24) & 0xFF) / 255.f);
}

void ToText(bool value, std::string& text) { text = value ? "true" : "false"; }

void ToText(int value, std::string& text)
{
    CNumberLocale numbers;
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    text = buffer;
}

// Large values are written as negative numbers, 4294967295 as "-1" for instance. ParseUnsigned32
// negates modulo 2^32, so they read back unchanged.
void ToText(unsigned int value, std::string& text) { ToText(static_cast<int>(value), text); }

void ToText(float value, std::string& text) { WriteFloats(&value, 1, text); }

void ToText(const std::string& value, std::string& text) { text = value; }

void ToText(const std::wstring& value, std::string& text) { converter::convert(value, text); }

void ToText(const cVector3d& value, std::string& text)
{
    const float v[3] = {value.x, value.y, value.z};
    WriteFloats(v, 3, text);
}

void ToText(const cMatrix4x4& value, std::string& text)
{
    float v[12];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            v[3 * row + col] = value.m[4 * row + col];
    WriteFloats(v, 12, text);
}

void ToText(const sColor& value, std::string& text)
{
    const float argb[4] = {value.a, value.r, value.g, value.b};
    WriteFloats(argb, 4, text);
}

bool FromBytes(const void* data, unsigned long size, bool& value)
{
    unsigned char byte = 0;
    // Goes through a byte because a bool may hold only 0 or 1; any other non-zero byte counts as
    // true.
    if (!CopyIn(data, size, byte))
        return false;
    value = byte != 0;
    return true;
}
bool FromBytes(const void* data, unsigned long size, int& value) { return CopyIn(data, size, value); }
bool FromBytes(const void* data, unsigned long size, unsigned int& value) { return CopyIn(data, size, value); }
bool FromBytes(const void* data, unsigned long size, float& value) { return CopyIn(data, size, value); }
// Strings have no raw byte form, so both directions refuse them whatever memory is passed.
bool FromBytes(const void*, unsigned long, std::string&) { return false; }
bool FromBytes(const void*, unsigned long, std::wstring&) { return false; }
bool FromBytes(const void* data, unsigned long size, cVector3d& value) { return CopyIn(data, size, value); }
bool FromBytes(const void* data, unsigned long size, cMatrix4x4& value) { return CopyIn(data, size, value); }
bool FromBytes(const void* data, unsigned long size, sColor& value) { return CopyIn(data, size, value); }

bool ToBytes(bool value, void* data, unsigned long size) { return CopyOut(value, data, size); }
bool ToBytes(int value, void* data, unsigned long size) { return CopyOut(value, data, size); }
bool ToBytes(unsigned int value, void* data, unsigned long size) { return CopyOut(value, data, size); }
bool ToBytes(float value, void* data, unsigned long size) { return CopyOut(value, data, size); }
bool ToBytes(const std::string&, void*, unsigned long) { return false; }
bool ToBytes(const std::wstring&, void*, unsigned long) { return false; }
bool ToBytes(const cVector3d& value, void* data, unsigned long size) { return CopyOut(value, data, size); }
bool ToBytes(const cMatrix4x4& value, void* data, unsigned long size) { return CopyOut(value, data, size); }
bool ToBytes(const sColor& value, void* data, unsigned long size) { return CopyOut(value, data, size); }

}  // namespace property_text

// ---------------------------------------------------------------------------
// Holders and the collection
// ---------------------------------------------------------------------------

PropertyValue::~PropertyValue() = default;

PropertyCollection::PropertyCollection() = default;
PropertyCollection::~PropertyCollection() = default;

int PropertyCollection::getNameId(const std::string& name) { return cWordDictionary::GetId(name); }

void PropertyCollection::Set(const std::string& name, const std::string& text) { Set(getNameId(name), text); }

void PropertyCollection::Set(int id, const std::string& text)
{
    // An unknown id gets a slot here, and an empty slot receives a plain store, so setting a value
    // needs no earlier registration.
    ValuePtr& entry = m_values[id];
    if (!entry)
        entry = std::make_shared<PropertyValueStore>();
    // Keep the holder alive even if its Set reaches back into this table.
    const ValuePtr holder = entry;
    holder->Set(text);
}

bool PropertyCollection::Get(const std::string& name, std::string& text) const
{
    return Get(getNameId(name), text);
}

bool PropertyCollection::Get(int id, std::string& text) const
{
    const ValueMap::const_iterator it = m_values.find(id);
    // A slot can exist without a holder, for instance after Entry. It counts as having no value,
    // and text is left as it was.
    if (it == m_values.end() || !it->second)
        return false;
    const ValuePtr holder = it->second;
    holder->Get(text);
    return true;
}

void PropertyCollection::Register(int id, const ValuePtr& holder)
{
    // The shared copy keeps the old holder alive until its text has been handed over. For a new id
    // the lookup creates an empty slot and there is nothing to take over.
    const ValuePtr previous = m_values[id];
    if (previous && holder) {
        std::string text;
        // The value travels as text, so old and new holder may be of different types, within the
        // precision of the text form.
        previous->Get(text);
        holder->Set(text);
    }
    // Looked up again: the takeover may have added entries to the table.
    m_values[id] = holder;
}

// Answers true for an empty slot as well, although Get fails on it.
bool PropertyCollection::HasEntry(int id) const { return m_values.find(id) != m_values.end(); }

PropertyValue* PropertyCollection::GetValue(int id) const
{
    // The table keeps ownership. The raw pointer stays valid only while some shared pointer still
    // holds the object, so replacing or removing the entry can end its life.
    const ValueMap::const_iterator it = m_values.find(id);
    return it == m_values.end() ? nullptr : it->second.get();
}

// Creates an empty slot when the id is new. The reference must not be used after the entry has
// been removed.
PropertyCollection::ValuePtr& PropertyCollection::Entry(int id) { return m_values[id]; }

bool PropertyCollection::Remove(int id) { return m_values.erase(id) != 0; }

// Drops only the table's own shares; a holder also owned elsewhere lives on.
void PropertyCollection::Clear() { m_values.clear(); }

#pragma once
// Byte streams and the binary stream form.
//
// Every byte of file, pack and memory data moves through cStream. Three kinds
// exist: cMemoryStream (a growable buffer), cFileStream (a file) and
// cFragmentStream (a read-only window on another stream).
//
// Binary stream form (StreamConverter::Read / Write, cStream::get / put):
//   32-bit integer   4 bytes little-endian (int32_t, uint32_t)
//   float            4 bytes IEEE-754 single precision little-endian
//   bool             1 byte, 1 / 0; any non-zero byte reads as true
//   8/16-bit integer 1 / 2 bytes little-endian
//   std::string      u32 length, then the bytes (no terminator)
//   std::wstring     u32 count, then one 16-bit LE unit per character (its low 16 bits)
//   vector / list    u32 count, then the elements in order
//   map              u32 count, then key, value for each entry in key order
//   pair             first, then second
//   enumeration      as a 32-bit integer
// A record gets its form by an explicit specialisation of
// StreamConverter::Read<T> / StreamConverter::Write<T> (or of cStream::get<T> /
// cStream::put<T>), writing its fields in declared order.
//
// There is deliberately no form for long / unsigned long / 64-bit integers:
// fields must use fixed-width 32-bit types so the form does not depend on the
// width of long.
//
// Reading rules:
//   - a 4-byte (or 2-byte) value the stream cannot deliver in full reads as 0,
//     a bool that cannot be read is false;
//   - lengths and counts are bounded by the bytes the stream still holds, so
//     damaged input never allocates more than the stream could fill nor reads
//     past its end (a bounded length is logged as an error);
//   - a map is cleared first, a repeated key keeps the later value;
//   - a vector of built-in kinds is resized to its (bounded) count and read
//     in place; vectors and lists of records grow as records are read and
//     stop where the stream ends, so memory follows the data, not the count.
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "file.h"  // cFileHandle, enOpenFileMode, enSeekOffset

class cStream;

namespace StreamConverter {
// The binary stream form of one value. The primary templates handle the
// built-in kinds listed above; records specialise them explicitly.
template <class T> void Read(cStream* stream, T& value);
template <class T> void Write(cStream* stream, const T& value);
}  // namespace StreamConverter

class cStream {
public:
    // Count meaning "the whole source" for copyFrom.
    static constexpr unsigned long COPY_ALL = 0xFFFFFFFFul;

    virtual bool is_eos() const = 0;
    virtual unsigned long size() const = 0;
    // A new array (free with delete[]) holding the whole data; rewinds and
    // reads the stream, which ends positioned after its data. Null only when
    // memory cannot be had.
    virtual unsigned char* memory_ptr();
    // Offset of this stream's data in the stream it comes from (0 but for windows).
    virtual unsigned long start_position();
    virtual ~cStream() { }
    virtual void resize(unsigned long size) = 0;
    virtual unsigned long read(void* data, unsigned long count) = 0;
    virtual unsigned long write(void const* data, unsigned long count) = 0;
    // Moves the position; answers the new position. seek(0, SEEK_OFFSET_CURRENT)
    // tells the position (but may clear a window's end flag: prefer tell()).
    virtual int seek(int offset, enSeekOffset origin) = 0;
    // Copies count bytes (COPY_ALL: the whole source from its start, otherwise
    // at most what lies after the source's position) to this stream's position.
    virtual void copyFrom(cStream* source, unsigned long count);
    // The current position, without side effects.
    virtual unsigned long tell();

    // Bytes between the position and the end (0 when the position is beyond it).
    unsigned long remaining();

    template <class T> void put(const T& value) { StreamConverter::Write(this, value); }
    template <class T> void get(T& value) { StreamConverter::Read(this, value); }
    template <class T> T get()
    {
        T value{};
        get(value);
        return value;
    }
};

class cMemoryStream : public cStream {
public:
    cMemoryStream();
    explicit cMemoryStream(cStream* source);
    cMemoryStream(const cMemoryStream& other);
    cMemoryStream& operator=(const cMemoryStream& other);
    cMemoryStream& operator=(cStream* source);
    ~cMemoryStream() override;

    bool is_eos() const override { return m_position == m_size; }
    unsigned long size() const override { return m_size; }
    void resize(unsigned long size) override;
    unsigned long read(void* data, unsigned long count) override;
    unsigned long write(void const* data, unsigned long count) override;
    int seek(int offset, enSeekOffset origin) override;
    void copyFrom(cStream* source, unsigned long count) override;
    unsigned long tell() override { return m_position; }
    // Sets the capacity to exactly size bytes (0 frees the buffer), keeping the
    // common prefix; the data size and the position are lowered to fit.
    virtual void reserve(unsigned long size, bool unused = false);

    unsigned long capacity() const { return m_capacity; }
    // The buffer (null while there is none) and the byte at the position. They
    // stay valid while the capacity does not change.
    unsigned char* data() { return m_buffer; }
    const unsigned char* data() const { return m_buffer; }
    unsigned char* data_at_position() { return m_buffer ? m_buffer + m_position : nullptr; }
    const unsigned char* data_at_position() const
    {
        return m_buffer ? m_buffer + m_position : nullptr;
    }

private:
    bool Reallocate(uint32_t capacity);
    void Clear();

    uint32_t m_position = 0;
    unsigned char* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
};

class cFileStream : public cStream {
public:
    cFileStream(const std::string& path, enOpenFileMode mode, unsigned long access,
        unsigned long share = 0);

    bool is_valid() const { return m_file.IsValid(); }

    bool is_eos() const override;
    unsigned long size() const override;
    void resize(unsigned long size) override;
    unsigned long read(void* data, unsigned long count) override;
    unsigned long write(void const* data, unsigned long count) override;
    // Usual file meaning (from the end: file size + offset); the offset is
    // signed, so relative seeks may go backwards. A seek before the start
    // leaves the position where it was.
    int seek(int offset, enSeekOffset origin) override;
    unsigned long tell() override;

private:
    cFileHandle m_file;
};

class cFragmentStream : public cStream {
public:
    cFragmentStream(cStream* source, unsigned long start, unsigned long size);

    bool is_eos() const override { return m_eos; }
    unsigned long size() const override { return m_size; }
    unsigned long start_position() override { return m_start; }
    void resize(unsigned long) override { }
    unsigned long read(void* data, unsigned long count) override;
    unsigned long write(void const*, unsigned long) override { return 0; }
    int seek(int offset, enSeekOffset origin) override;
    unsigned long tell() override { return m_position; }

protected:
    unsigned long m_start;
    unsigned long m_position;
    unsigned long m_size;
    bool m_eos;
    cStream* m_source;  // not owned
};

// ---------------------------------------------------------------------------
// Binary stream form: implementation details.
namespace StreamConverter {
namespace detail {

// Logs a length or count of damaged input that had to be bounded.
void ReportBoundedLength(const char* what, uint32_t stored, uint32_t bounded);

// Codec<T> gives the form of one kind of value: Read, Write and kMinSize, the
// fewest stream bytes one value takes (it bounds element counts). The primary
// template is empty: types without a codec need a Read/Write specialisation.
template <class T, class = void> struct Codec {
};

template <class T, class = void> struct HasCodec : std::false_type {
};
template <class T> struct HasCodec<T, std::void_t<decltype(&Codec<T>::Read)>> : std::true_type {
};

template <class T, unsigned N> struct IntCodec {
    static constexpr uint32_t kMinSize = N;
    static void Read(cStream* s, T& v)
    {
        unsigned char b[N];
        if (s->read(b, N) != N) {
            v = 0;
            return;
        }
        typedef typename std::make_unsigned<T>::type U;
        U u = 0;
        for (unsigned i = 0; i < N; ++i)
            u = static_cast<U>(u | (static_cast<U>(b[i]) << (8 * i)));
        v = static_cast<T>(u);
    }
    static void Write(cStream* s, const T& v)
    {
        typedef typename std::make_unsigned<T>::type U;
        U u = static_cast<U>(v);
        unsigned char b[N];
        for (unsigned i = 0; i < N; ++i)
            b[i] = static_cast<unsigned char>(u >> (8 * i));
        s->write(b, N);
    }
};

template <> struct Codec<int8_t> : IntCodec<int8_t, 1> {
};
template <> struct Codec<uint8_t> : IntCodec<uint8_t, 1> {
};
template <> struct Codec<char> : IntCodec<char, 1> {
};
template <> struct Codec<int16_t> : IntCodec<int16_t, 2> {
};
template <> struct Codec<uint16_t> : IntCodec<uint16_t, 2> {
};
template <> struct Codec<int32_t> : IntCodec<int32_t, 4> {
};
template <> struct Codec<uint32_t> : IntCodec<uint32_t, 4> {
};

template <> struct Codec<bool> {
    static constexpr uint32_t kMinSize = 1;
    static void Read(cStream* s, bool& v)
    {
        unsigned char b = 0;
        v = s->read(&b, 1) == 1 && b != 0;
    }
    static void Write(cStream* s, const bool& v)
    {
        unsigned char b = v ? 1 : 0;
        s->write(&b, 1);
    }
};

template <> struct Codec<float> {
    static_assert(sizeof(float) == 4, "float must be IEEE-754 single precision");
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, float& v)
    {
        uint32_t u = 0;
        IntCodec<uint32_t, 4>::Read(s, u);
        std::memcpy(&v, &u, 4);
    }
    static void Write(cStream* s, const float& v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        IntCodec<uint32_t, 4>::Write(s, u);
    }
};

// Enumerations travel as 32-bit integers.
template <class T> struct Codec<T, std::enable_if_t<std::is_enum<T>::value>> {
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, T& v)
    {
        int32_t i = 0;
        IntCodec<int32_t, 4>::Read(s, i);
        v = static_cast<T>(i);
    }
    static void Write(cStream* s, const T& v)
    {
        IntCodec<int32_t, 4>::Write(s, static_cast<int32_t>(v));
    }
};

// Count of a container or string, bounded by the bytes left in the stream
// when each element takes at least elementSize bytes.
uint32_t ReadCount(cStream* s, uint32_t elementSize, const char* what);

template <> struct Codec<std::string> {
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, std::string& v);
    static void Write(cStream* s, const std::string& v);
};

template <> struct Codec<std::wstring> {
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, std::wstring& v);
    static void Write(cStream* s, const std::wstring& v);
};

// Minimal size of an element type: from its Codec when it has one, otherwise
// 1 (records with their own Read/Write specialisation).
template <class T, bool = HasCodec<T>::value> struct MinSize {
    static constexpr uint32_t value = 1;
};
template <class T> struct MinSize<T, true> {
    static constexpr uint32_t value = Codec<T>::kMinSize;
};

void WriteCount(cStream* s, size_t count, const char* what);

// Reads up to n records (elements whose smallest serialised size is not
// known here) through readOne, stopping once the stream holds no more bytes:
// so a damaged count makes no more records than the data really holds.
void ReportRecordsCut(const char* what, uint32_t stored, uint32_t read);
template <class ReadOne> void ReadRecords(cStream* s, uint32_t n, const char* what, ReadOne readOne)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (s->remaining() == 0) {
            ReportRecordsCut(what, n, i);
            return;
        }
        readOne();
    }
}

template <class E, class A> struct Codec<std::vector<E, A>> {
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, std::vector<E, A>& v)
    {
        uint32_t n = ReadCount(s, MinSize<E>::value, "vector");
        v.clear();
        if constexpr (std::is_same<E, bool>::value) {
            v.resize(n);
            for (uint32_t i = 0; i < n; ++i)
                v[i] = s->template get<bool>();
        } else if constexpr (HasCodec<E>::value) {
            // The count is bounded by the element's exact smallest size.
            v.resize(n);
            for (auto& e : v)
                s->get(e);
        } else {
            // Records grow the vector as they are read: sized by the count,
            // a record much larger in memory than its smallest form would
            // let a few damaged bytes ask for a huge block.
            ReadRecords(s, n, "vector", [&] {
                v.emplace_back();
                s->get(v.back());
            });
        }
    }
    static void Write(cStream* s, const std::vector<E, A>& v)
    {
        WriteCount(s, v.size(), "vector");
        for (const auto& e : v)
            s->put(e);
    }
};

template <class E, class A> struct Codec<std::list<E, A>> {
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, std::list<E, A>& v)
    {
        uint32_t n = ReadCount(s, MinSize<E>::value, "list");
        v.clear();
        ReadRecords(s, n, "list", [&] {
            v.emplace_back();
            s->get(v.back());
        });
    }
    static void Write(cStream* s, const std::list<E, A>& v)
    {
        WriteCount(s, v.size(), "list");
        for (const auto& e : v)
            s->put(e);
    }
};

template <class K, class V> struct Codec<std::pair<K, V>> {
    static constexpr uint32_t kMinSize = MinSize<K>::value + MinSize<V>::value;
    static void Read(cStream* s, std::pair<K, V>& v)
    {
        s->get(v.first);
        s->get(v.second);
    }
    static void Write(cStream* s, const std::pair<K, V>& v)
    {
        s->put(v.first);
        s->put(v.second);
    }
};

template <class K, class V, class C, class A> struct Codec<std::map<K, V, C, A>> {
    static constexpr uint32_t kMinSize = 4;
    static void Read(cStream* s, std::map<K, V, C, A>& v)
    {
        v.clear();
        uint32_t n = ReadCount(s, MinSize<K>::value + MinSize<V>::value, "map");
        for (uint32_t i = 0; i < n; ++i) {
            K key{};
            V value{};
            s->get(key);
            s->get(value);
            v[std::move(key)] = std::move(value);
        }
    }
    static void Write(cStream* s, const std::map<K, V, C, A>& v)
    {
        WriteCount(s, v.size(), "map");
        for (const auto& e : v) {
            s->put(e.first);
            s->put(e.second);
        }
    }
};

}  // namespace detail

template <class T> void Read(cStream* stream, T& value)
{
    static_assert(detail::HasCodec<T>::value,
        "no binary stream form for this type: use int32_t/uint32_t/float/bool, or "
        "specialise StreamConverter::Read/Write for the record");
    detail::Codec<T>::Read(stream, value);
}
template <class T> void Write(cStream* stream, const T& value)
{
    static_assert(detail::HasCodec<T>::value,
        "no binary stream form for this type: use int32_t/uint32_t/float/bool, or "
        "specialise StreamConverter::Read/Write for the record");
    detail::Codec<T>::Write(stream, value);
}

}  // namespace StreamConverter

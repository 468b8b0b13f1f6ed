// Byte streams (memory, file, window) and the binary stream form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "stream.h"
#include "stream_text.h"

namespace {

// Exercises the memory, window and file streams through the calls they share, then the binary form
// that put and get lay on top of them. Stream tests set a position, act, and compare the returned
// position, tell() and the content. The form carries no names or tags, only values in sequence, so
// a reader must ask for the same types in the same order as the writer. Records join in through
// StreamConverter specializations, which have to be declared before the tests that use them. The
// last tests feed cut or altered bytes and check that positions, sizes and memory stay bounded by
// the data present.
std::string Numbers(size_t count)
{
    std::string out(count, '\0');
    // A step of 7 shares no factor with 256, so the first 256 bytes all differ and a read from a
    // wrong offset shows up: byte 29 is 204, byte 30 is 211.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>(i * 7 + 1);
    return out;
}

// GoogleTest builds a new fixture for each TEST_F, so tests do not share m_scratch. The fixture
// outlives the test body, so streams that are locals of a test are destroyed before the directory
// object.
class TempDir : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test builds file names
    // on an empty directory path.
    void SetUp() override { ASSERT_FALSE(m_scratch.path().empty()); }
    std::string Path(const std::string& name) const { return m_scratch.Abs(name); }

    ScratchDir m_scratch{"streams"};
};

}  // namespace

// ---------------------------------------------------------------------------
// Memory stream

TEST(MemoryStream, SeekIsClampedAndEndSeekLandsOnTheLastByte)
{
    struct Case {
        int start;
        int offset;
        enSeekOffset origin;
        int expected;
    };
    // Ten bytes give positions 0 to 10, where 10 is after the last byte. An end seek goes to size
    // - 1 + offset and is then clamped: 9 + 5 = 14 becomes 10, and 9 - 20 = -11 becomes 0.
    // Relative rows count from the start column: 6 - 9 = -3 becomes 0.
    const Case cases[] = {
        {0, 0, SEEK_OFFSET_END, 9},  // on the last byte, not after it
        {0, 5, SEEK_OFFSET_END, 10},
        {0, -20, SEEK_OFFSET_END, 0},
        {0, -3, SEEK_OFFSET_BEGIN, 0},
        {0, 20, SEEK_OFFSET_BEGIN, 10},
        {0, 4, SEEK_OFFSET_BEGIN, 4},
        {6, -2, SEEK_OFFSET_CURRENT, 4},
        {6, -9, SEEK_OFFSET_CURRENT, 0},
        {6, 9, SEEK_OFFSET_CURRENT, 10},
        {6, 5, static_cast<enSeekOffset>(7), 6},  // unknown origin keeps the position
    };
    for (const Case& c : cases) {
        // A new stream for each row keeps a row independent of the position the previous one left.
        cMemoryStream s = StreamOf(Numbers(10));
        s.seek(c.start, SEEK_OFFSET_BEGIN);
        EXPECT_EQ(s.seek(c.offset, c.origin), c.expected)
            << "start " << c.start << " offset " << c.offset << " origin " << c.origin;
        EXPECT_EQ(s.tell(), static_cast<unsigned long>(c.expected));
    }
    // With no last byte to land on, size - 1 is -1 and the clamp brings it to 0.
    cMemoryStream empty;
    EXPECT_EQ(empty.seek(0, SEEK_OFFSET_END), 0);
}

TEST(MemoryStream, WriteGrowsResizeGrowsByHalfAndReserveCuts)
{
    cMemoryStream s = StreamOf("abcd");
    s.seek(2, SEEK_OFFSET_BEGIN);
    // Two of the four bytes overwrite "cd" and the other two extend the stream, so the size goes
    // from 4 to 6 and the position ends there.
    EXPECT_EQ(s.write("WXYZ", 4), 4u);
    EXPECT_EQ(StreamText(s), "abWXYZ");
    EXPECT_TRUE(s.is_eos());

    // Rewriting inside keeps the bytes beyond.
    s.seek(1, SEEK_OFFSET_BEGIN);
    s.write("-", 1);
    EXPECT_EQ(StreamText(s), "a-WXYZ");

    cMemoryStream g;
    g.reserve(10);
    EXPECT_EQ(g.capacity(), 10u);
    // 11 does not fit in 10, and half again as much is 15, which is enough. The next step asks for
    // 40, more than the 22 that half again of 15 would give, so the capacity becomes 40 itself.
    g.resize(11);
    EXPECT_EQ(g.capacity(), 15u);
    EXPECT_EQ(g.size(), 11u);
    g.resize(40);  // more than half again: exactly what is needed
    EXPECT_EQ(g.capacity(), 40u);
    g.seek(30, SEEK_OFFSET_BEGIN);
    g.resize(3);  // never shrinks the buffer, lowers the position
    EXPECT_EQ(g.capacity(), 40u);
    EXPECT_EQ(g.tell(), 3u);

    cMemoryStream r = StreamOf("0123456789");
    r.seek(8, SEEK_OFFSET_BEGIN);
    // Unlike resize, reserve also makes the buffer smaller. Asking for less than the size drops
    // bytes 4 to 9 and pulls the position back from 8 to 4, so it stays within the data.
    r.reserve(4);
    EXPECT_EQ(StreamText(r), "0123");
    EXPECT_EQ(r.capacity(), 4u);
    EXPECT_EQ(r.tell(), 4u);
    // Zero gives the buffer up altogether: data() turns null, and a later read must answer 0 bytes
    // instead of touching it.
    r.reserve(0);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.capacity(), 0u);
    EXPECT_EQ(r.data(), nullptr);
    char c;
    EXPECT_EQ(r.read(&c, 1), 0u);
}

TEST(MemoryStream, CopiesAndConversionFromAnotherStream)
{
    cMemoryStream a = StreamOf("hello");
    a.seek(3, SEEK_OFFSET_BEGIN);
    // The copy constructor takes over the position as well as the bytes, but into a buffer of its
    // own, so changing or destroying one stream leaves the other intact.
    cMemoryStream b(a);
    EXPECT_EQ(StreamText(b), "hello");
    EXPECT_EQ(b.tell(), 3u);
    EXPECT_NE(b.data(), a.data());
    b = cMemoryStream();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.data(), nullptr);

    // From a stream: the whole content whatever the source's position; the
    // source ends after its data.
    cMemoryStream src = StreamOf("window");
    src.seek(4, SEEK_OFFSET_BEGIN);
    // Construction from a stream pointer differs from the copy constructor above: the new stream
    // starts at position 0, and the source is really read, which moves its position.
    cMemoryStream c(static_cast<cStream*>(&src));
    EXPECT_EQ(StreamText(c), "window");
    EXPECT_EQ(c.tell(), 0u);
    EXPECT_TRUE(src.is_eos());
    cMemoryStream empty;
    // Assigning an empty source drops the six bytes held so far and leaves a null buffer, not an
    // allocated one of size zero.
    c = static_cast<cStream*>(&empty);
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(c.data(), nullptr);

    // The caller owns the returned array and must release it with delete[]. The text is built with
    // an explicit length of 6, so the check does not depend on a terminating zero.
    unsigned char* copy = src.memory_ptr();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), 6), "window");
    EXPECT_NE(copy, src.data());
    EXPECT_TRUE(src.is_eos());
    delete[] copy;
}

TEST(MemoryStream, CopyFromTakesAllOrWhatFollowsTheSourcePosition)
{
    cMemoryStream src = StreamOf("0123456789");

    src.seek(7, SEEK_OFFSET_BEGIN);
    cMemoryStream all = StreamOf("ab");
    all.seek(1, SEEK_OFFSET_BEGIN);
    // COPY_ALL ignores that the source stands at 7, while the target is written from its own
    // position: "b" at 1 is overwritten, and 1 + 10 bytes leave it at 11.
    all.copyFrom(&src, cStream::COPY_ALL);
    EXPECT_EQ(StreamText(all), "a0123456789");
    EXPECT_EQ(all.tell(), 11u);

    src.seek(7, SEEK_OFFSET_BEGIN);
    cMemoryStream part = StreamOf("abcdef");
    // The three bytes replace "abc" and leave "def" in place, because a copy overwrites at the
    // target's position and does not cut what lies behind.
    part.copyFrom(&src, 100);  // only 3 bytes follow the position
    EXPECT_EQ(StreamText(part), "789def");
    EXPECT_EQ(part.tell(), 3u);

    src.seek(2, SEEK_OFFSET_BEGIN);
    // Both positions matter here: source bytes 2 and 3 go to target position 3, where the previous
    // copy ended, so "de" becomes "23".
    part.copyFrom(&src, 2);
    EXPECT_EQ(StreamText(part), "78923f");
    // A count of 0 copies nothing; it is not another way of saying COPY_ALL.
    part.copyFrom(&src, 0);
    EXPECT_EQ(StreamText(part), "78923f");
}

// ---------------------------------------------------------------------------
// Window on another stream

TEST(FragmentStream, ReadsItsWindowAndReportsTheEnd)
{
    cMemoryStream src = StreamOf("0123456789");
    // Covers source bytes 3 to 6. Positions of the window run from 0 to 4 and are relative to its
    // start, not to the source.
    cFragmentStream w(&src, 3, 4);
    EXPECT_EQ(w.size(), 4u);
    EXPECT_EQ(w.start_position(), 3u);

    char buf[16] = {};
    // The window reports its end after a read that got less than it asked for, not merely because
    // the position reached the size. A seek clears that state again.
    EXPECT_EQ(w.read(buf, 10), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_TRUE(w.is_eos());
    EXPECT_EQ(w.seek(0, SEEK_OFFSET_BEGIN), 0);
    EXPECT_FALSE(w.is_eos());

    EXPECT_EQ(w.read(buf, 4), 4u);  // exactly what is left: not the end yet
    EXPECT_FALSE(w.is_eos());
    EXPECT_EQ(w.read(buf, 1), 0u);
    EXPECT_TRUE(w.is_eos());

    struct Case {
        int offset;
        enSeekOffset origin;
        int expected;
    };
    // The rows share one window, so their order matters: a relative row starts where the row
    // before it stopped. End seeks use size - 1 + offset as in memory, 4 - 1 + 0 = 3; then 4 - 9
    // clamps to 0, and 0 + 2 gives 2.
    const Case seeks[] = {
        {0, SEEK_OFFSET_END, 3}, {1, SEEK_OFFSET_END, 4},   {-9, SEEK_OFFSET_CURRENT, 0},
        {2, SEEK_OFFSET_CURRENT, 2}, {9, SEEK_OFFSET_BEGIN, 4},
    };
    for (const Case& c : seeks)
        EXPECT_EQ(w.seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;

    // Reads go through the source's position, wherever the source was left.
    w.seek(1, SEEK_OFFSET_BEGIN);
    src.seek(0, SEEK_OFFSET_BEGIN);
    // Window position 1 is source position 3 + 1 = 4, hence "45". If the read did not place the
    // source first, it would return "01" from where the source was just left.
    EXPECT_EQ(w.read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "45");

    // The window is read-only with a fixed size: write reports 0 bytes, resize has no effect, and
    // the source keeps its content.
    EXPECT_EQ(w.write("zz", 2), 0u);
    w.resize(100);
    EXPECT_EQ(w.size(), 4u);
    EXPECT_EQ(StreamText(src), "0123456789");

    // A window reaching past its source ends where the source does.
    cFragmentStream beyond(&src, 8, 5);
    EXPECT_EQ(beyond.read(buf, 5), 2u);
    EXPECT_TRUE(beyond.is_eos());
}

// ---------------------------------------------------------------------------
// File stream

TEST_F(TempDir, FileStreamSeeksBackwardsAndCopiesInChunks)
{
    const std::string data = Numbers(100);
    cFileStream f(Path("seek.bin"), FILE_CREATE_ALWAYS, FILE_ACCESS_READ_WRITE);
    ASSERT_TRUE(f.is_valid());
    EXPECT_EQ(f.write(data.data(), data.size()), 100u);
    EXPECT_EQ(f.size(), 100u);

    struct Case {
        int offset;
        enSeekOffset origin;
        int expected;
    };
    // Applied in sequence to one file, so each relative row depends on the row above. Files differ
    // from memory streams in two ways: the end seek counts from 100 and not from the last byte,
    // and a target below zero (100 - 500) is refused, where memory would clamp it to 0.
    const Case seeks[] = {
        {50, SEEK_OFFSET_BEGIN, 50},
        {-20, SEEK_OFFSET_CURRENT, 30},  // a negative relative seek goes back
        {-5, SEEK_OFFSET_END, 95},       // from the end: size + offset
        {0, SEEK_OFFSET_END, 100},
        {-500, SEEK_OFFSET_CURRENT, 100},  // before the start: stays
        {120, SEEK_OFFSET_BEGIN, 120},     // beyond the end is allowed for files
    };
    for (const Case& c : seeks)
        EXPECT_EQ(f.seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;

    // Brings the position back from 120, beyond the data, to 100 - 70 = 30; the read then proves
    // that the reported position is the real one.
    f.seek(-70, SEEK_OFFSET_END);
    char b = 0;
    EXPECT_EQ(f.read(&b, 1), 1u);
    EXPECT_EQ(b, data[30]);

    // The generic copy goes through a bounded buffer; more than one chunk.
    const size_t big = 3 * 1048576 + 17;
    std::string payload(big, '\0');
    for (size_t i = 0; i < big; ++i)
        payload[i] = static_cast<char>((i * 131) >> 3);
    cMemoryStream src = StreamOf(payload);
    // Leaves the source off its start on purpose: COPY_ALL must still deliver all 3145745 bytes,
    // not 5 fewer.
    src.seek(5, SEEK_OFFSET_BEGIN);
    cFileStream out(Path("copy.bin"), FILE_CREATE_ALWAYS, FILE_ACCESS_READ_WRITE);
    // A count of 0 must not create any content, even with a full source.
    out.copyFrom(&src, 0);
    EXPECT_EQ(out.size(), 0u);
    out.copyFrom(&src, cStream::COPY_ALL);
    EXPECT_EQ(out.size(), big);
    out.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream back(static_cast<cStream*>(&out));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 3 MiB each, as
    // EXPECT_EQ would.
    EXPECT_TRUE(StreamText(back) == payload);

    // A window on a file, copied into memory.
    cFragmentStream w(&out, 10, 6);
    cMemoryStream m;
    // Stacks three kinds of stream: the memory stream pulls from the window, which reads from the
    // file. The result must be file bytes 10 to 15, whatever position the file was left at.
    m.copyFrom(&w, cStream::COPY_ALL);
    EXPECT_EQ(StreamText(m), payload.substr(10, 6));
}

TEST_F(TempDir, FileStreamThatFailedToOpenIsEmptyAndEnded)
{
    // Opening reports failure through is_valid() and not by an exception. Each later call must
    // then have a harmless answer: size, counts and positions are 0, and the end is reached at
    // once.
    cFileStream f(Path("missing"), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    EXPECT_FALSE(f.is_valid());
    char b[4];
    EXPECT_EQ(f.size(), 0u);
    EXPECT_TRUE(f.is_eos());
    EXPECT_EQ(f.read(b, 4), 0u);
    EXPECT_EQ(f.write("abcd", 4), 0u);
    EXPECT_EQ(f.seek(3, SEEK_OFFSET_BEGIN), 0);
    std::string s = "kept";
    // The length prefix cannot be read and counts as 0, so the string is emptied instead of
    // keeping its old text.
    f.get(s);
    EXPECT_EQ(s, "");
}

// ---------------------------------------------------------------------------
// Binary stream form

namespace {

struct sSample {
    int32_t id = 0;
    std::string name;
    std::vector<float> weights;
    // Floats are compared exactly, which suits a form that stores their four bytes unchanged.
    bool operator==(const sSample& o) const
    {
        return id == o.id && name == o.name && weights == o.weights;
    }
};

}  // namespace

// Stands outside the unnamed namespace because a member template may be specialized only in a
// namespace that encloses its class. Containers of sSample, such as the vector and map fields of
// sEverything, are written through it too.
template <> void StreamConverter::Write<sSample>(cStream* s, const sSample& v)
{
    s->put(v.id);
    s->put(v.name);
    s->put(v.weights);
}

// Must mirror the order in Write, since nothing in the bytes tells an id from a length. All three
// fields are assigned even when the data runs out, so old values in v do not survive.
template <> void StreamConverter::Read<sSample>(cStream* s, sSample& v)
{
    s->get(v.id);
    s->get(v.name);
    s->get(v.weights);
}

namespace {

// The negative value checks that the sign survives: -7 is stored as F9 FF FF FF.
enum eKind { kKindA = 1, kKindB = -7 };
// Although the underlying type has one byte, the form gives an enumeration four: 200 is stored as
// C8 00 00 00.
enum class eMode : uint8_t { Off, On = 200 };

// A new field here takes part in the tests only once it is also listed in EachField, given a value
// in SampleEverything and compared in ExpectSame.
struct sEverything {
    eKind kind = kKindA;
    eMode mode = eMode::Off;
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    bool b = false;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    std::string text;
    std::wstring wide;
    std::vector<int32_t> ints;
    std::vector<bool> flags;
    std::list<std::string> names;
    std::map<std::string, std::vector<float>> table;
    std::map<uint32_t, sSample> samples;
    std::vector<sSample> records;
    std::vector<std::vector<std::wstring>> nested;
};

// Hands every field of `e`, in the order of the binary form, to `each`; one
// list serves writing and reading, so both walk the same order.
template <class Everything, class Each> void EachField(Everything& e, Each each)
{
    each(e.kind);
    each(e.mode);
    each(e.i);
    each(e.u);
    each(e.f);
    each(e.b);
    each(e.i16);
    each(e.u8);
    each(e.text);
    each(e.wide);
    each(e.ints);
    each(e.flags);
    each(e.names);
    each(e.table);
    each(e.samples);
    each(e.records);
    each(e.nested);
}

void WriteEverything(cStream& s, const sEverything& e)
{
    // Everything is deduced as a const type here, so the fields arrive const and the lambda takes
    // them by const reference. The put overload is chosen anew for each field's type.
    EachField(e, [&s](const auto& field) { s.put(field); });
}

void ReadEverything(cStream& s, sEverything& e)
{
    // The reference must be non-const, and auto without & would fill a copy and leave e unchanged.
    EachField(e, [&s](auto& field) { s.get(field); });
}

// Picks values that a careless form would damage: negative numbers, a set top bit, zero bytes
// inside text, empty strings and empty containers between filled ones.
sEverything SampleEverything()
{
    sEverything e;
    e.kind = kKindB;
    e.mode = eMode::On;
    e.i = -123456789;
    e.u = 0xDEADBEEF;
    // Equals -5/32, which a float holds exactly.
    e.f = -0.15625f;
    e.b = true;
    e.i16 = -2;
    e.u8 = 200;
    // The length has to be given: built from the literal alone, the string would stop at the zero
    // after "with". 4 + 1 + 4 makes 9.
    e.text = std::string("with\0zero", 9);
    // Each character fits in 16 bits, the width the form stores, so the text can come back
    // unchanged; U+FFFF is the largest such value.
    e.wide = L"caf\u00e9 \u20ac\uffff";
    e.ints = {1, -1, 0x7FFFFFFF};
    e.flags = {true, false, true};
    e.names = {"a", "", "ccc"};
    // The keys are listed out of order, but the map sorts them, so they are written as "one",
    // "three", "two".
    e.table = {{"one", {1.0f}}, {"two", {}}, {"three", {0.5f, 2.5f}}};
    e.samples = {{7, {7, "seven", {7.0f}}}, {1, {1, "one", {}}}};
    e.records = {{1, "x", {0.25f}}, {2, "", {}}};
    e.nested = {{L"a", L""}, {}, {L"\u0416"}};
    return e;
}

void ExpectSame(const sEverything& a, const sEverything& b)
{
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.text, b.text);
    EXPECT_TRUE(a.wide == b.wide);
    EXPECT_EQ(a.ints, b.ints);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.table, b.table);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.records, b.records);
    EXPECT_TRUE(a.nested == b.nested);
}

// T decides the form, not the argument as written: Encode<std::string>("ab") converts the literal
// first and so writes a string. The stream is new for each call, so the result holds nothing but
// the bytes of v.
template <class T> std::string Encode(const T& v)
{
    cMemoryStream s;
    s.put(v);
    return StreamText(s);
}

}  // namespace

TEST(BinaryForm, BytesOfEachKind)
{
    using std::string;
    struct Case {
        const char* what;
        string bytes;
        string expected;
    };
    // Numbers go lowest byte first; strings, vectors and maps start with a four-byte count.
    // Expected strings carry explicit lengths because they contain zeros, and literals are split
    // after an escape since "\x00a" would read the a as another hex digit. A record has no padding
    // or header: 4 for the id, 4 + 1 for the name and 4 + 4 for the weights make 17.
    const Case cases[] = {
        {"uint32", Encode<uint32_t>(0x01020304u), string("\x04\x03\x02\x01", 4)},
        {"int32", Encode<int32_t>(-2), string("\xFE\xFF\xFF\xFF", 4)},
        {"float", Encode<float>(1.0f), string("\x00\x00\x80\x3F", 4)},
        {"bool", Encode<bool>(true) + Encode<bool>(false), string("\x01\x00", 2)},
        {"enumeration", Encode(kKindB) + Encode(eMode::On),
         string("\xF9\xFF\xFF\xFF\xC8\x00\x00\x00", 8)},
        {"int16", Encode<int16_t>(0x1234), string("\x34\x12", 2)},
        {"string", Encode<string>("ab"), string("\x02\x00\x00\x00" "ab", 6)},
        {"empty string", Encode<string>(""), string(4, '\0')},
        {"wide", Encode<std::wstring>(L"\u00e9\U0001F600"),
         string("\x02\x00\x00\x00\xE9\x00\x00\xF6", 8)},  // low 16 bits of each character
        {"vector", Encode(std::vector<uint32_t>{5, 6}),
         string("\x02\x00\x00\x00\x05\x00\x00\x00\x06\x00\x00\x00", 12)},
        {"map in key order", Encode(std::map<string, bool>{{"b", false}, {"a", true}}),
         string("\x02\x00\x00\x00"
                "\x01\x00\x00\x00" "a" "\x01"
                "\x01\x00\x00\x00" "b" "\x00",
                16)},
        {"record", Encode(sSample{3, "r", {2.0f}}),
         string("\x03\x00\x00\x00" "\x01\x00\x00\x00" "r" "\x01\x00\x00\x00" "\x00\x00\x00\x40",
                17)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST_F(TempDir, BinaryFormRoundTripsThroughEveryStreamKind)
{
    const sEverything original = SampleEverything();

    cMemoryStream m;
    WriteEverything(m, original);
    const std::string bytes = StreamText(m);
    // Writing leaves the position at the end, so without this step every field would read as zero
    // or empty.
    m.seek(0, SEEK_OFFSET_BEGIN);
    sEverything fromMemory;
    ReadEverything(m, fromMemory);
    ExpectSame(fromMemory, original);
    EXPECT_TRUE(m.is_eos());

    {
        // The enclosing block ends the writing stream's life before the same file is opened for
        // reading.
        cFileStream f(Path("form.bin"), FILE_CREATE_ALWAYS, FILE_ACCESS_WRITE);
        WriteEverything(f, original);
    }
    cFileStream f(Path("form.bin"), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    EXPECT_EQ(f.size(), bytes.size());
    sEverything fromFile;
    ReadEverything(f, fromFile);
    ExpectSame(fromFile, original);

    // Behind a prefix, read through a window.
    cMemoryStream padded = StreamOf("PREFIX" + bytes + "SUFFIX");
    cFragmentStream w(&padded, 6, bytes.size());
    sEverything fromWindow;
    ReadEverything(w, fromWindow);
    ExpectSame(fromWindow, original);
    // Exactly the window's bytes were read and no read fell short, so the end is not reported yet,
    // unlike the memory stream above. Having taken nothing from the suffix shows in tell()
    // instead.
    EXPECT_FALSE(w.is_eos());
    EXPECT_EQ(w.tell(), bytes.size());
}

TEST(BinaryForm, ShortValuesReadAsZero)
{
    // A value with 0 to 3 of its 4 bytes present must come out as 0, not as a number pieced
    // together from what is there, such as 0x7F7F.
    for (size_t have = 0; have < 4; ++have) {
        cMemoryStream s = StreamOf(std::string(have, '\x7F'));
        EXPECT_EQ(s.get<uint32_t>(), 0u) << have << " bytes";
        s.seek(0, SEEK_OFFSET_BEGIN);
        EXPECT_EQ(s.get<float>(), 0.0f) << have << " bytes";
        s.seek(0, SEEK_OFFSET_BEGIN);
        // Starts filled so that the check also proves that an unreadable count empties the map.
        std::map<int32_t, int32_t> m = {{1, 2}};
        s.get(m);
        EXPECT_TRUE(m.empty()) << have << " bytes";
    }
    cMemoryStream none;
    // Starts as true, since false would pass even if get left it untouched.
    bool b = true;
    none.get(b);
    EXPECT_FALSE(b);
    cMemoryStream odd = StreamOf(std::string("\x7F", 1));
    EXPECT_TRUE(odd.get<bool>());  // any non-zero byte is true

    // A last 16-bit unit cut short reads as 0 and still counts.
    cMemoryStream wide = StreamOf(std::string("\x02\x00\x00\x00\x41\x00\x42", 7));
    std::wstring w;
    wide.get(w);
    EXPECT_TRUE(w == std::wstring(L"A") + L'\0');

    // A repeated map key keeps the later value.
    cMemoryStream dup = StreamOf(std::string("\x02\x00\x00\x00"
                                             "\x01\x00\x00\x00" "\x0A\x00\x00\x00"
                                             "\x01\x00\x00\x00" "\x0B\x00\x00\x00",
                                             20));
    std::map<uint32_t, uint32_t> m;
    // The count of 2 is used up by the pairs 1 to 10 and 1 to 11, yet one entry remains, so the
    // map's size can be lower than the stored count.
    dup.get(m);
    EXPECT_EQ(m, (std::map<uint32_t, uint32_t>{{1, 11}}));
}

TEST(BinaryForm, LengthsBeyondTheDataAreBoundedByIt)
{
    const std::string huge("\xFF\xFF\xFF\xFF", 4);
    {
        // The count claims 4294967295 bytes while three follow. The string takes those three and
        // replaces "old".
        cMemoryStream s = StreamOf(huge + "abc");
        std::string v = "old";
        s.get(v);
        EXPECT_EQ(v, "abc");
        EXPECT_TRUE(s.is_eos());
    }
    {
        // Declared 5, 3 present: only what the stream holds.
        cMemoryStream s = StreamOf(std::string("\x05\x00\x00\x00" "xyz", 7));
        EXPECT_EQ(s.get<std::string>(), "xyz");
    }
    {
        // Eight bytes behind the count hold 8 / 4 = 2 whole elements, and that is where the vector
        // must stop.
        cMemoryStream s = StreamOf(huge + std::string(8, '\x01'));
        std::vector<uint32_t> v;
        s.get(v);
        EXPECT_EQ(v, (std::vector<uint32_t>{0x01010101u, 0x01010101u}));
    }
    {
        // Five bytes are two full 16-bit units and half of a third; the cut unit still counts,
        // hence 3.
        cMemoryStream s = StreamOf(huge + std::string(5, 'w'));
        std::wstring v;
        s.get(v);
        EXPECT_EQ(v.size(), 3u);
    }
    {
        // Twelve bytes of FF: the outer count takes four, and each inner container needs four of
        // the remaining eight for its own count, so there can be at most two. The list and record
        // reads below start over on the same bytes.
        cMemoryStream s = StreamOf(huge + huge + huge);
        std::vector<std::vector<std::string>> v;
        s.get(v);
        EXPECT_LE(v.size(), 2u);
        std::list<std::map<std::string, std::string>> l;
        s.seek(0, SEEK_OFFSET_BEGIN);
        s.get(l);
        EXPECT_LE(l.size(), 2u);
        std::vector<sSample> r;
        s.seek(0, SEEK_OFFSET_BEGIN);
        s.get(r);
        // Looser than for the nested containers: one record for each of the eight bytes behind the
        // count.
        EXPECT_LE(r.size(), 8u);
    }
}

namespace {

// A record far larger in memory than the bytes of damaged input: 256 words
// read one by one, so a record takes 1 KiB of data and 1 KiB of memory.
struct sBlock {
    uint32_t words[256] = {};
};

// An allocator that adds up what its containers ask for.
std::size_t g_allocated = 0;
// The counter is global because containers copy their allocator and rebind it to other types,
// which would scatter a member's total. Freed memory is not subtracted, so every buffer a vector
// outgrows still counts.
template <class T> struct CountingAllocator {
    using value_type = T;
    CountingAllocator() = default;
    // Needed by std::list, which allocates nodes rather than plain T and converts the allocator to
    // the node type.
    template <class U> CountingAllocator(const CountingAllocator<U>&) { }
    T* allocate(std::size_t n)
    {
        g_allocated += n * sizeof(T);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    // All instances are interchangeable, as the memory comes from std::allocator; a container may
    // release what another instance allocated.
    template <class U> bool operator==(const CountingAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const CountingAllocator<U>&) const { return false; }
};

}  // namespace

template <> void StreamConverter::Read<sBlock>(cStream* s, sBlock& v)
{
    // Once the data has run out, each further get stores 0, so a cut record ends in zeros and not
    // in leftovers.
    for (uint32_t& w : v.words)
        s->get(w);
}

TEST(BinaryForm, RecordContainersTakeMemoryInProportionToTheData)
{
    // A count of 0xFFFFFFFF in front of 64 records' worth of bytes: the
    // containers must hold the 64 records (the last cut short) and ask for
    // memory in proportion to the 64 KiB, not to the count.
    const size_t dataBytes = 64 * sizeof(sBlock) + 100;
    const std::string input = std::string("\xFF\xFF\xFF\xFF", 4) + std::string(dataBytes, '\x01');
    // 65536 + 100 bytes make 64 full records and a cut one, 65 in all. The limit is 4 * 65640 =
    // 262560 bytes. It leaves room for a vector that doubles: capacities 1, 2, 4 up to 128 add up
    // to 255 records, or 261120 bytes.
    const auto bounded = [&](const char* kind, size_t records) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(records, 65u);
        EXPECT_LE(g_allocated, 4 * input.size());
    };
    {
        cMemoryStream s = StreamOf(input);
        // The total runs on across containers, so it is reset before each one.
        g_allocated = 0;
        std::vector<sBlock, CountingAllocator<sBlock>> v;
        s.get(v);
        bounded("vector", v.size());
        EXPECT_EQ(v.front().words[0], 0x01010101u);
        // The 100 spare bytes fill words 0 to 24 of the last record.
        EXPECT_EQ(v.back().words[255], 0u);  // the cut record reads zeros where the data ends
    }
    {
        cMemoryStream s = StreamOf(input);
        g_allocated = 0;
        std::list<sBlock, CountingAllocator<sBlock>> l;
        s.get(l);
        bounded("list", l.size());
    }
}

TEST(BinaryForm, DamagedInputNeverOverReadsOrExplodes)
{
    // Every cut and a set of corruptions of a valid record: reading must stay
    // inside the data and allocate no more than it could fill.
    cMemoryStream m;
    WriteEverything(m, SampleEverything());
    const std::string good = StreamText(m);
    // Includes cut == good.size(), the undamaged record, so the loop also covers the uncut case.
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        std::string bytes = good.substr(0, cut);
        cMemoryStream s = StreamOf(bytes);
        sEverything e;
        ReadEverything(s, e);
        EXPECT_LE(s.tell(), bytes.size());
        // The same over a window of a larger stream: it must not read past it.
        cMemoryStream outer = StreamOf(bytes + std::string(64, '\xFF'));
        cFragmentStream w(&outer, 0, bytes.size());
        sEverything e2;
        ReadEverything(w, e2);
        EXPECT_LE(w.tell(), bytes.size());
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // Changes the byte at `at` and the one three further on. Where a four-byte count starts
        // there, its lowest and highest bytes change together: a count of 3 becomes 0xFF0000FF,
        // far more than the data could fill.
        for (unsigned char v : {0x00, 0x7F, 0xFF}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(v);
            if (at + 3 < bytes.size())
                bytes[at + 3] = static_cast<char>(v);
            cMemoryStream s = StreamOf(bytes);
            sEverything e;
            ReadEverything(s, e);
            // Adds up element counts, not bytes. A damaged count taken at face value could reach
            // billions, while the limit is twice the input's length.
            size_t total = e.text.size() + e.wide.size() + e.ints.size() + e.names.size() +
                           e.table.size() + e.records.size() + e.nested.size();
            EXPECT_LE(total, 2 * bytes.size()) << "byte " << at << " = " << int(v);
        }
    }
}

// The container index of a movie: frames of laced blocks with their exact
// bytes, block times, key marks and per-track order, track headers, the
// parser's reads of an engine stream, and damaged files refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mkv_segment.h"
#include "stderr_capture.h"
#include "support_movies.h"
#include "webm_muxer.h"
#include "webm_stream.h"

namespace {

// Each byte is 7 more than the one before, modulo 256. As 7 is odd the pattern repeats only after
// 256 bytes, so a frame read a few bytes off its place does not compare equal.
std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(seed + i * 7);
    return out;
}

sMuxTrack VideoTrack(double frameRate = 25.0)
{
    sMuxTrack t;
    t.type = sMuxTrack::VIDEO;
    t.codec = "V_VP8";
    t.width = 64;
    t.height = 48;
    t.frameRate = frameRate;
    return t;
}

sMuxTrack AudioTrack()
{
    sMuxTrack t;
    t.type = sMuxTrack::AUDIO;
    t.codec = "A_VORBIS";
    t.samplingRate = 22050;
    t.channels = 1;
    t.codecPrivate = {2, 30, 60};
    // Keeps the three bytes set above and fills the rest with 0xAB. No test here decodes them;
    // they are compared as stored.
    t.codecPrivate.resize(3000, 0xAB);
    return t;
}

// A file opened and loaded as the stream opens it.
struct sParsed {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // segment goes before the reader it was created on, and the reader before its stream.
    std::unique_ptr<cMemoryStream> source;
    MkvReader reader;
    std::unique_ptr<mkv::Segment> segment;
    long long created = 0;
    // Stays 0 when no segment was created, so a test must look at `created` as well before it
    // takes 0 for success.
    long loaded = 0;

    explicit sParsed(const std::vector<uint8_t>& bytes) : source(testmovie::Stream(bytes))
    {
        reader.Open(source.get());
        mkv::Segment* s = nullptr;
        created = mkv::Segment::CreateInstance(&reader, 0, s);
        // Takes ownership of the new segment; `s` is still null when creation failed, and then
        // Load is skipped.
        segment.reset(s);
        if (segment)
            loaded = segment->Load();
    }
    // Counts from 0, while the numbers AddTrack returns count from 1. Needs a segment, so tests
    // check `created` or `loaded` first.
    const mkv::Track* Track(unsigned long i) const { return segment->GetTracks()->GetTrackByIndex(i); }
    std::vector<uint8_t> Read(const mkv::Block::Frame& f)
    {
        std::vector<uint8_t> out(size_t(f.len));
        EXPECT_EQ(f.Read(&reader, out.data()), 0);
        return out;
    }
};

TEST(MkvSegment, LacedFramesReadBackWithTheirOwnBytes)
{
    struct sCase {
        const char* name;
        eLacing lacing;
        std::vector<size_t> sizes;
        bool inGroup;
    };
    // Xiph lacing writes a length as bytes that are summed up to the first one below 255: 300 is
    // 255, 45, then 255 is 255, 0 and 510 is 255, 255, 0. EBML lacing writes the first length and
    // then differences: 1000, -980, +4980, -1. Neither stores the last frame's length, which is
    // what remains of the block. Fixed lacing stores no lengths, so its frames must be equally
    // long.
    const sCase cases[] = {
        {"one frame", eLacing::NONE, {700}, false},
        {"xiph, lengths of 255 and more", eLacing::XIPH, {300, 5, 255, 510, 40}, false},
        {"xiph, a frame of 0 bytes", eLacing::XIPH, {10, 0, 10}, false},
        {"ebml, growing and shrinking", eLacing::EBML, {1000, 20, 5000, 4999, 1}, false},
        {"fixed", eLacing::FIXED, {96, 96, 96, 96}, false},
        {"xiph inside a block group", eLacing::XIPH, {17, 300}, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        cWebmMuxer mux;
        const int track = mux.AddTrack(AudioTrack());
        sMuxBlock block;
        block.track = track;
        block.lacing = c.lacing;
        block.inBlockGroup = c.inGroup;
        // The seeds 1, 32, 63 and so on give each frame its own content, so frames of equal length
        // that were swapped would show.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            block.frames.push_back(Bytes(c.sizes[i], uint8_t(i * 31 + 1)));
        mux.AddBlock(block);
        mux.AddFrame(track, 20000000, true, Bytes(9, 99));  // a block after it

        sParsed p(mux.Finish());
        ASSERT_EQ(p.created, 0);
        ASSERT_EQ(p.loaded, 0);
        const mkv::Track* t = p.Track(0);
        const mkv::BlockEntry* e = t->GetFirst();
        ASSERT_FALSE(e->EOS());
        const mkv::Block* b = e->GetBlock();
        ASSERT_EQ(b->GetFrameCount(), int(c.sizes.size()));
        long long previousEnd = 0;
        for (int i = 0; i < b->GetFrameCount(); ++i) {
            const mkv::Block::Frame& f = b->GetFrame(i);
            EXPECT_EQ(f.len, long(c.sizes[size_t(i)])) << "frame " << i;
            EXPECT_EQ(p.Read(f), block.frames[size_t(i)]) << "frame " << i;
            // The first frame starts behind the block's lacing header, whose length is not known
            // here, so the check begins with the second.
            if (i > 0) {
                EXPECT_EQ(f.pos, previousEnd) << "laced frames lie back to back";
            }
            previousEnd = f.pos + f.len;
        }
        const mkv::BlockEntry* next = t->GetNext(e);
        ASSERT_FALSE(next->EOS());
        // Finding this block intact shows that the parser left the laced block exactly at its end.
        EXPECT_EQ(p.Read(next->GetBlock()->GetFrame(0)), Bytes(9, 99));
    }
}

TEST(MkvSegment, BlocksKeepTheirTracksTimesAndKeyMarks)
{
    cWebmMuxer mux;
    const int video = mux.AddTrack(VideoTrack());
    const int audio = mux.AddTrack(AudioTrack());
    struct sBlock {
        int track;
        int64_t ns;
        bool key;
        bool group;
    };
    // In file order (the muxer sorts by time; clusters start at video keys
    // and when a block lies more than 30 s after the cluster's start).
    const sBlock blocks[] = {
        {video, 0, true, false},
        {audio, 10000000, true, false},
        {video, 40000000, false, false},
        {video, 80000000, false, true},
        {video, 120000000, true, true},
        {audio, 130400000, true, false},   // 130.4 ms rounds to 130 ms
        {video, 31000000000, false, false}, // a new cluster: 31 s after the last start
        {video, 31040000000, true, false},
    };
    for (const sBlock& b : blocks) {
        sMuxBlock m;
        m.track = b.track;
        m.timeNs = b.ns;
        m.key = b.key;
        m.inBlockGroup = b.group;
        m.frames.push_back(Bytes(5, uint8_t(b.ns / 1000000)));
        mux.AddBlock(m);
    }
    sParsed p(mux.Finish());
    ASSERT_EQ(p.loaded, 0);
    ASSERT_EQ(p.segment->GetTracks()->GetTracksCount(), 2u);
    // One tick is a million nanoseconds, or 1 ms, which is why the 130.4 ms block comes back as
    // 130 ms.
    EXPECT_EQ(p.segment->GetTimeCodeScale(), 1000000);

    // Indexed by track number, 1 and 2; slot 0 stays empty.
    std::vector<long long> times[3];
    std::vector<bool> keys[3];
    for (int n : {video, audio}) {
        const mkv::Track* t = p.Track(unsigned(n - 1));
        EXPECT_EQ(t->GetNumber(), n);
        const mkv::BlockEntry* e = t->GetFirst();
        for (; !e->EOS(); e = t->GetNext(e)) {
            EXPECT_EQ(e->GetBlock()->GetTrackNumber(), n);
            // A block stores its time relative to its cluster, so the entry's cluster is needed to
            // get the absolute time in nanoseconds.
            times[n].push_back(e->GetBlock()->GetTime(e->GetCluster()));
            keys[n].push_back(e->GetBlock()->IsKey());
        }
        EXPECT_TRUE(t->GetNext(e)->EOS()) << "the end stays the end";
    }
    EXPECT_EQ(times[video], (std::vector<long long>{0, 40000000, 80000000, 120000000, 31000000000, 31040000000}));
    // A simple block carries its key mark as a flag, while a block group shows it by the absence
    // of a reference to another block. The first four video blocks try both values in both forms.
    EXPECT_EQ(keys[video], (std::vector<bool>{true, false, false, true, false, true}));
    EXPECT_EQ(times[audio], (std::vector<long long>{10000000, 130000000}));

    // Another track's entry leads nowhere in this one.
    EXPECT_TRUE(p.Track(0)->GetNext(p.Track(1)->GetFirst())->EOS());
    EXPECT_TRUE(p.Track(0)->GetNext(nullptr)->EOS());
}

TEST(MkvSegment, TrackHeadersAreRead)
{
    cWebmMuxer mux;
    mux.AddTrack(VideoTrack(29.97));
    mux.AddTrack(VideoTrack(0.0));  // no FrameRate element
    mux.AddTrack(AudioTrack());
    sMuxTrack subtitles;
    subtitles.type = sMuxTrack::SUBTITLE;
    subtitles.codec = "S_TEXT/UTF8";
    mux.AddTrack(subtitles);
    sParsed p(mux.Finish());
    ASSERT_EQ(p.loaded, 0);
    ASSERT_EQ(p.segment->GetTracks()->GetTracksCount(), 4u);
    // An index equal to the count gives null, not a read past the list.
    EXPECT_EQ(p.segment->GetTracks()->GetTrackByIndex(4), nullptr);

    // The cast relies on the order of the AddTrack calls above; the type is checked on the next
    // line.
    const auto* v = static_cast<const mkv::VideoTrack*>(p.Track(0));
    EXPECT_EQ(v->GetType(), mkv::Track::kVideo);
    EXPECT_STREQ(v->GetCodecId(), "V_VP8");
    EXPECT_EQ(v->GetWidth(), 64);
    EXPECT_EQ(v->GetHeight(), 48);
    EXPECT_DOUBLE_EQ(v->GetFrameRate(), 29.97);
    EXPECT_EQ(static_cast<const mkv::VideoTrack*>(p.Track(1))->GetFrameRate(), 0.0);
    EXPECT_TRUE(v->GetFirst()->EOS()) << "a track without blocks";

    const auto* a = static_cast<const mkv::AudioTrack*>(p.Track(2));
    EXPECT_EQ(a->GetType(), mkv::Track::kAudio);
    EXPECT_DOUBLE_EQ(a->GetSamplingRate(), 22050.0);
    EXPECT_EQ(a->GetChannels(), 1);
    size_t size = 0;
    const unsigned char* cp = a->GetCodecPrivate(size);
    ASSERT_EQ(size, 3000u);
    EXPECT_EQ(std::vector<uint8_t>(cp, cp + size), AudioTrack().codecPrivate);
    EXPECT_EQ(p.Track(3)->GetType(), 0x11);
    // `size` still holds 3000 from the sound track, so the check after this one shows that the
    // call sets it to 0 when there is no private data.
    EXPECT_EQ(p.Track(3)->GetCodecPrivate(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(MkvSegment, WhatFollowsTheSegmentIsNotRead)
{
    cWebmMuxer mux;
    const int track = mux.AddTrack(VideoTrack());
    mux.AddFrame(track, 0, true, Bytes(50, 1));
    std::vector<uint8_t> file = mux.Finish();
    // Copied before the file grows, because a vector must not insert a range of itself: its
    // iterators would be invalid once it reallocates.
    const std::vector<uint8_t> one = file;
    const std::vector<uint8_t> junk(100, 0x00);
    file.insert(file.end(), junk.begin(), junk.end());  // not even an element
    file.insert(file.end(), one.begin(), one.end());    // another whole file
    sParsed p(file);
    ASSERT_EQ(p.created, 0);
    ASSERT_EQ(p.loaded, 0);
    ASSERT_EQ(p.segment->GetTracks()->GetTracksCount(), 1u);
    const mkv::Track* t = p.Track(0);
    EXPECT_FALSE(t->GetFirst()->EOS());
    // The file put behind holds a block of its own, so a parser that read on would find a second
    // entry here.
    EXPECT_TRUE(t->GetNext(t->GetFirst())->EOS());
}

// Six pictures 40 ms apart, with keys at 0 and 120 ms, each followed by a sound block of two
// frames. The tests below damage or cut this file, so it holds several clusters and laced blocks
// while staying short.
std::vector<uint8_t> SmallMovie()
{
    cWebmMuxer mux;
    const int video = mux.AddTrack(VideoTrack());
    const int audio = mux.AddTrack(AudioTrack());
    for (int i = 0; i < 6; ++i) {
        mux.AddFrame(video, i * 40000000ll, i % 3 == 0, Bytes(40 + i, uint8_t(i)));
        sMuxBlock b;
        b.track = audio;
        // The extra nanosecond sorts the sound behind the picture of the same moment, and is lost
        // when times are rounded to milliseconds.
        b.timeNs = i * 40000000ll + 1;
        b.frames = {Bytes(300, 3), Bytes(7, 4)};
        mux.AddBlock(b);
    }
    return mux.Finish();
}

// The file with its segment's size field rewritten as an 8-byte size (0:
// the segment's real size).
std::vector<uint8_t> WithSegmentSize(const std::vector<uint8_t>& file, uint64_t size)
{
    const uint8_t id[] = {0x18, 0x53, 0x80, 0x67};
    // Position of the size field, right behind the four bytes of the segment's id. The file must
    // contain that id.
    const size_t at = size_t(std::search(file.begin(), file.end(), id, id + 4) - file.begin()) + 4;
    // The zero bits before the first 1 in the leading byte tell how long an EBML size is: 0x80 set
    // means 1 byte, 0x40 as the highest bit means 2, and 0x01 means 8.
    size_t length = 1;
    while (length < 8 && !(file[at] & (0x80 >> (length - 1))))
        ++length;
    if (size == 0)
        size = file.size() - at - length;
    std::vector<uint8_t> out(file.begin(), file.begin() + long(at));
    // The marker of an 8-byte size, which leaves seven bytes for the value, highest first. A size
    // of 2^40 becomes 01 00 01 00 00 00 00 00.
    out.push_back(0x01);
    for (int i = 6; i >= 0; --i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), file.begin() + long(at + length), file.end());
    return out;
}

TEST(MkvSegment, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = SmallMovie();
    std::vector<uint8_t> notWebm = good;
    const std::string docType = "webm";
    auto it = std::search(notWebm.begin(), notWebm.end(), docType.begin(), docType.end());
    ASSERT_NE(it, notWebm.end());
    // Four letters replace four, so the sizes around them stay right and the document type is all
    // that differs.
    std::copy_n("xyzw", 4, it);
    cWebmMuxer headersOnly;  // a segment with its information but no track list

    // A damaged element inside the segment: the first cluster claims more
    // than the segment holds.
    std::vector<uint8_t> badCluster = good;
    const uint8_t clusterId[] = {0x1F, 0x43, 0xB6, 0x75};
    const size_t cluster = size_t(std::search(good.begin(), good.end(), clusterId, clusterId + 4) - good.begin());
    ASSERT_LT(cluster, good.size());
    // The highest 1 of 0x08 is its fifth bit, which makes the size 5 bytes long. With 0xFF behind
    // it the value is at least 0xFF000000, about 4.3 thousand million bytes.
    badCluster[cluster + 4] = 0x08;  // a 5-byte size, most of it 0xFF
    badCluster[cluster + 5] = 0xFF;

    struct sCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const sCase cases[] = {
        {"the good file", good, true},
        {"the good file, its segment's size rewritten", WithSegmentSize(good, 0), true},
        {"empty", {}, false},
        {"not EBML", std::vector<uint8_t>(200, 0x42), false},
        {"another document type", notWebm, false},
        {"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), false},
        {"the last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
        {"a segment claiming 2^40 bytes", WithSegmentSize(good, uint64_t(1) << 40), false},
        {"a cluster claiming more than the segment", badCluster, false},
        {"no track list", headersOnly.Finish(), false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        StderrCapture quiet;
        sParsed p(c.bytes);
        // Both answers are needed: for the empty input `loaded` is still 0, and alone it would
        // pass for success.
        EXPECT_EQ(p.created == 0 && p.loaded == 0, c.loads);
        EXPECT_EQ(p.segment != nullptr, p.created == 0);
        // When creation succeeds but Load refuses the file, the track list must be empty, so that
        // no half-read tracks can be used.
        if (p.segment && !c.loads) {
            EXPECT_EQ(p.segment->GetTracks()->GetTracksCount(), 0u);
        }
    }
}

TEST(MkvSegment, EveryPrefixOfAFileIsRefusedOrReadWithinItself)
{
    // A segment of unknown size runs to the end of the file, so the parser
    // walks into every cut.
    const std::vector<uint8_t> good = WithSegmentSize(SmallMovie(), 0x00FFFFFFFFFFFFFFull);
    int loaded = 0;
    StderrCapture quiet;
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> prefix(good.begin(), good.begin() + long(n));
        // A copy of exactly n bytes, so the stream ends at the cut and the parser cannot see what
        // followed.
        sParsed p(prefix);
        if (!p.segment || p.loaded != 0)
            continue;
        ++loaded;
        // Whatever loads may only point into the bytes that are there.
        for (unsigned long i = 0; i < p.segment->GetTracks()->GetTracksCount(); ++i) {
            const mkv::Track* t = p.Track(i);
            for (const mkv::BlockEntry* e = t->GetFirst(); !e->EOS(); e = t->GetNext(e))
                for (int f = 0; f < e->GetBlock()->GetFrameCount(); ++f)
                    EXPECT_LE(e->GetBlock()->GetFrame(f).pos + e->GetBlock()->GetFrame(f).len, (long long)n);
        }
    }
    // Without this the test would also pass if every prefix were refused and no position had been
    // compared.
    EXPECT_GT(loaded, 0) << "prefixes that end between clusters load";
}

TEST(MkvSegment, ReaderReadsWholeRangesOfTheStreamOnly)
{
    std::vector<uint8_t> bytes(100);
    // Each byte equals its position, so the first byte read tells where the read began.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    auto source = testmovie::Stream(bytes);
    MkvReader reader;
    long long total = -5, available = -5;
    EXPECT_EQ(reader.Length(&total, &available), -1) << "no stream yet";
    unsigned char buffer[16] = {};
    EXPECT_EQ(reader.Read(0, 1, buffer), -1);

    reader.Open(source.get());
    EXPECT_EQ(reader.Length(&total, &available), 0);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(available, 100);
    EXPECT_EQ(reader.Length(nullptr, nullptr), 0);
    struct sCase {
        long long position;
        long length;
        int answer;
    };
    // 90 + 10 ends exactly at the end and is read; 95 + 10 is refused whole, with no partial read.
    // A length of 0 is accepted at 50 but not at 100, since the position itself must lie inside
    // the stream. 2^40 has its low 32 bits all zero: cut to 32 bits it would be position 0 and
    // wrongly succeed.
    const sCase cases[] = {
        {0, 10, 0}, {90, 10, 0}, {95, 10, -1}, {100, 1, -1}, {100, 0, -1},
        {50, 0, 0}, {-1, 1, -1}, {0, -1, -1}, {1ll << 40, 1, -1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << ", " << c.length);
        // Refilled for each case with 0xEE, or 238, a value the stream's bytes 0 to 99 never have,
        // so an untouched buffer can be told from a read one.
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        EXPECT_EQ(reader.Read(c.position, c.length, buffer), c.answer);
        if (c.answer == 0 && c.length > 0) {
            EXPECT_EQ(buffer[0], uint8_t(c.position));
        }
        if (c.length == 0) {
            EXPECT_EQ(buffer[0], 0xEE) << "nothing touched";
        }
    }
    reader.Close();
    // A closed reader answers as it did before Open.
    EXPECT_EQ(reader.Length(&total, nullptr), -1);
}

}  // namespace

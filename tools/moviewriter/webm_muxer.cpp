/*
 * Builds a complete WebM file in memory as nested EBML elements, each an id, a size and a body.
 * Tracks and blocks are just stored as they are added; Finish then writes the header, segment
 * info, track entries and clusters. Because an element's size precedes its body, inner elements
 * are completed before the outer ones that hold them. Blocks name their track by the 1-based
 * number AddTrack returns, and their times become ticks of m_scale nanoseconds.
 */
#include "webm_muxer.h"

#include <algorithm>
#include <cstring>

namespace {

// Matroska element ids.
enum : uint32_t {
    kEbml = 0x1A45DFA3,
    kEbmlVersion = 0x4286,
    kEbmlReadVersion = 0x42F7,
    kEbmlMaxIdLength = 0x42F2,
    kEbmlMaxSizeLength = 0x42F3,
    kDocType = 0x4282,
    kDocTypeVersion = 0x4287,
    kDocTypeReadVersion = 0x4285,
    kSegment = 0x18538067,
    kInfo = 0x1549A966,
    kTimecodeScale = 0x2AD7B1,
    kDuration = 0x4489,
    kMuxingApp = 0x4D80,
    kWritingApp = 0x5741,
    kTracks = 0x1654AE6B,
    kTrackEntry = 0xAE,
    kTrackNumber = 0xD7,
    kTrackUid = 0x73C5,
    kTrackType = 0x83,
    kFlagLacing = 0x9C,
    kDefaultDuration = 0x23E383,
    kCodecId = 0x86,
    kCodecPrivate = 0x63A2,
    kVideo = 0xE0,
    kPixelWidth = 0xB0,
    kPixelHeight = 0xBA,
    kFrameRate = 0x2383E3,
    kAudio = 0xE1,
    kSamplingFrequency = 0xB5,
    kChannels = 0x9F,
    kCluster = 0x1F43B675,
    kTimecode = 0xE7,
    kSimpleBlock = 0xA3,
    kBlockGroup = 0xA0,
    kBlock = 0xA1,
    kReferenceBlock = 0xFB,
};

// Longest time from a cluster's start to a block in it, 30 s. With a scale of 1000000 ns per tick
// this is 30000 ticks, below the 32767 that the signed 16-bit block time can hold.
constexpr int64_t kClusterSpanNs = 30000000000ll;

// Rounds to the nearest tick, with halves going away from zero. Division truncates toward zero, so
// a negative time is negated first: at scale 1000000, 1500000 ns gives 2 and -1500000 ns gives -2.
int64_t Ticks(int64_t ns, int64_t scale)
{
    return ns >= 0 ? (ns + scale / 2) / scale : -((-ns + scale / 2) / scale);
}

// A signed difference in EBML lacing: value + bias as an unsigned number of
// the smallest length that holds it.
void PutSignedVint(std::vector<uint8_t>& out, int64_t value)
{
    for (int length = 1; length <= 8; ++length) {
        // With length 1 the bias is 63, so -63 to 63 fit and -1 is written as 62 | 0x80 = 0xBE. A
        // value of 64 needs length 2 with bias 8191, giving 0x603F.
        const int64_t bias = (int64_t(1) << (7 * length - 1)) - 1;
        if (value >= -bias && value <= bias) {
            const uint64_t coded = uint64_t(value + bias) | (uint64_t(1) << (7 * length));
            for (int i = length - 1; i >= 0; --i)
                out.push_back(uint8_t(coded >> (8 * i)));
            return;
        }
    }
}

// Lays out track number, big-endian time relative to the cluster, flags, lacing table and frame
// bytes. The key flag is set only in simple blocks; for a block group the caller expresses it by a
// reference element.
std::vector<uint8_t> BlockBody(const sMuxBlock& block, int16_t relative, bool simple)
{
    std::vector<uint8_t> body;
    ebml::PutSize(body, uint64_t(block.track));  // track number as a vint
    body.push_back(uint8_t(uint16_t(relative) >> 8));
    body.push_back(uint8_t(uint16_t(relative) & 0xFF));
    const size_t count = block.frames.size();
    eLacing lacing = block.lacing;
    // Several frames cannot be told apart without lacing, so they fall back to Xiph; a single
    // frame needs none, whatever was asked for.
    if (count > 1 && lacing == eLacing::NONE)
        lacing = eLacing::XIPH;
    if (count <= 1)
        lacing = eLacing::NONE;
    uint8_t flags = 0;
    if (simple && block.key)
        flags |= 0x80;
    switch (lacing) {
    case eLacing::XIPH: flags |= 0x02; break;
    case eLacing::FIXED: flags |= 0x04; break;
    case eLacing::EBML: flags |= 0x06; break;
    case eLacing::NONE: break;
    }
    body.push_back(flags);
    if (lacing != eLacing::NONE) {
        // The count is stored minus one in a byte, so a laced block holds at most 256 frames. The
        // last frame's size is left out, as a reader gets it from what remains of the block. Fixed
        // lacing writes no sizes and therefore needs frames of equal length.
        body.push_back(uint8_t(count - 1));
        if (lacing == eLacing::XIPH) {
            for (size_t i = 0; i + 1 < count; ++i)
                ebml::PutXiphSize(body, block.frames[i].size());
        } else if (lacing == eLacing::EBML) {
            ebml::PutSize(body, block.frames[0].size());
            for (size_t i = 1; i + 1 < count; ++i)
                PutSignedVint(body, int64_t(block.frames[i].size()) - int64_t(block.frames[i - 1].size()));
        }
    }
    for (const auto& frame : block.frames)
        ebml::Append(body, frame);
    return body;
}

}  // namespace

namespace ebml {

void PutId(std::vector<uint8_t>& out, uint32_t id)
{
    int bytes = 4;
    while (bytes > 1 && (id >> (8 * (bytes - 1))) == 0)
        --bytes;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(id >> (8 * i)));
}

// Puts a marker bit above 7 * length value bits, using the fewest bytes that fit. 126 is written
// as FE, but 127 would be all ones in one byte and so becomes 40 7F.
void PutSize(std::vector<uint8_t>& out, uint64_t size)
{
    int length = 1;
    // All ones is reserved for "unknown size".
    while (length < 8 && size >= (uint64_t(1) << (7 * length)) - 1)
        ++length;
    const uint64_t coded = size | (uint64_t(1) << (7 * length));
    for (int i = length - 1; i >= 0; --i)
        out.push_back(uint8_t(coded >> (8 * i)));
}

// The size is the sum of its bytes, ended by the first one below 255. 600 becomes 255 255 90, and
// 255 needs a closing zero: 255 0.
void PutXiphSize(std::vector<uint8_t>& out, size_t size)
{
    for (; size >= 255; size -= 255)
        out.push_back(255);
    out.push_back(uint8_t(size));
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

std::vector<uint8_t> Element(uint32_t id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    PutId(out, id);
    PutSize(out, body.size());
    Append(out, body);
    return out;
}

std::vector<uint8_t> UInt(uint32_t id, uint64_t value)
{
    std::vector<uint8_t> body;
    int bytes = 8;
    while (bytes > 1 && (value >> (8 * (bytes - 1))) == 0)
        --bytes;
    for (int i = bytes - 1; i >= 0; --i)
        body.push_back(uint8_t(value >> (8 * i)));
    return Element(id, body);
}

std::vector<uint8_t> Float(uint32_t id, double value)
{
    // The double's bits are copied into an integer so that the shifts write them big-endian
    // whatever the host's byte order.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint8_t> body;
    for (int i = 7; i >= 0; --i)
        body.push_back(uint8_t(bits >> (8 * i)));
    return Element(id, body);
}

std::vector<uint8_t> String(uint32_t id, const std::string& value)
{
    return Element(id, std::vector<uint8_t>(value.begin(), value.end()));
}

}  // namespace ebml

int cWebmMuxer::AddTrack(const sMuxTrack& track)
{
    m_tracks.push_back(track);
    return int(m_tracks.size());
}

void cWebmMuxer::AddFrame(int track, int64_t timeNs, bool key, const std::vector<uint8_t>& frame)
{
    sMuxBlock block;
    block.track = track;
    block.timeNs = timeNs;
    block.key = key;
    block.frames.push_back(frame);
    AddBlock(block);
}

void cWebmMuxer::AddBlock(const sMuxBlock& block) { m_blocks.push_back(block); }

std::vector<uint8_t> cWebmMuxer::Finish() const
{
    using namespace ebml;
    std::vector<uint8_t> file;

    std::vector<uint8_t> header;
    Append(header, UInt(kEbmlVersion, 1));
    Append(header, UInt(kEbmlReadVersion, 1));
    Append(header, UInt(kEbmlMaxIdLength, 4));
    Append(header, UInt(kEbmlMaxSizeLength, 8));
    Append(header, String(kDocType, "webm"));
    Append(header, UInt(kDocTypeVersion, 2));
    Append(header, UInt(kDocTypeReadVersion, 2));
    Append(file, Element(kEbml, header));

    std::vector<uint8_t> segment;
    std::vector<uint8_t> info;
    Append(info, UInt(kTimecodeScale, uint64_t(m_scale)));
    // m_duration is in seconds and is stored in ticks: 2.5 s at a scale of 1000000 gives 2500.
    // Without a positive duration the element is omitted.
    if (m_duration > 0)
        Append(info, Float(kDuration, m_duration * 1e9 / double(m_scale)));
    Append(info, String(kMuxingApp, "moviewriter"));
    Append(info, String(kWritingApp, "moviewriter"));
    Append(segment, Element(kInfo, info));

    std::vector<uint8_t> tracks;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        const sMuxTrack& t = m_tracks[i];
        std::vector<uint8_t> entry;
        Append(entry, UInt(kTrackNumber, i + 1));
        Append(entry, UInt(kTrackUid, 0x1000 + i));
        Append(entry, UInt(kTrackType, uint64_t(t.type)));
        Append(entry, UInt(kFlagLacing, 1));
        if (t.defaultDuration)
            Append(entry, UInt(kDefaultDuration, t.defaultDuration));
        Append(entry, String(kCodecId, t.codec));
        if (!t.codecPrivate.empty())
            Append(entry, Element(kCodecPrivate, t.codecPrivate));
        if (t.type == sMuxTrack::VIDEO) {
            std::vector<uint8_t> video;
            Append(video, UInt(kPixelWidth, uint64_t(t.width)));
            Append(video, UInt(kPixelHeight, uint64_t(t.height)));
            if (t.frameRate > 0)
                Append(video, Float(kFrameRate, t.frameRate));
            Append(entry, Element(kVideo, video));
        } else if (t.type == sMuxTrack::AUDIO) {
            std::vector<uint8_t> audio;
            Append(audio, Float(kSamplingFrequency, t.samplingRate));
            Append(audio, UInt(kChannels, uint64_t(t.channels)));
            Append(entry, Element(kAudio, audio));
        }
        Append(tracks, Element(kTrackEntry, entry));
    }
    Append(segment, Element(kTracks, tracks));

    std::vector<const sMuxBlock*> order;
    for (const auto& b : m_blocks)
        order.push_back(&b);
    // Blocks may be added track by track; sorting pointers interleaves them by time without
    // copying frames. The stable sort keeps blocks of equal time in the order they were added.
    std::stable_sort(order.begin(), order.end(),
        [](const sMuxBlock* a, const sMuxBlock* b) { return a->timeNs < b->timeNs; });

    std::vector<uint8_t> cluster;
    int64_t clusterStart = 0;
    bool open = false;
    auto close = [&]() {
        if (open)
            Append(segment, Element(kCluster, cluster));
        cluster.clear();
        open = false;
    };
    for (const sMuxBlock* b : order) {
        const int64_t ticks = Ticks(b->timeNs, m_scale);
        // A video key frame starts a new cluster, which gives players a point to begin decoding
        // from. The range test must precede the lookup, since the track number is used as an
        // index.
        const bool videoKey = b->key && b->track >= 1 && size_t(b->track) <= m_tracks.size() &&
                              m_tracks[size_t(b->track - 1)].type == sMuxTrack::VIDEO;
        // Since blocks are sorted, a tick before the cluster start occurs only with negative
        // times, where the start is clamped to 0: a block at -5 gets start 0 and relative time -5.
        if (!open || videoKey || ticks - clusterStart > std::max<int64_t>(1, kClusterSpanNs / m_scale) || ticks < clusterStart) {
            close();
            clusterStart = std::max<int64_t>(0, ticks);
            Append(cluster, UInt(kTimecode, uint64_t(clusterStart)));
            open = true;
        }
        const int16_t relative = int16_t(ticks - clusterStart);
        if (b->inBlockGroup) {
            std::vector<uint8_t> group = Element(kBlock, BlockBody(*b, relative, false));
            // A Block has no key flag; a group without a reference is what marks a key frame.
            if (!b->key)
                Append(group, Element(kReferenceBlock, {0xFF}));  // -1: refers to an earlier frame
            Append(cluster, Element(kBlockGroup, group));
        } else {
            Append(cluster, Element(kSimpleBlock, BlockBody(*b, relative, true)));
        }
    }
    close();

    Append(file, Element(kSegment, segment));
    return file;
}

/*
 * Indexes a WebM or Matroska file in one pass, so that its blocks and frames can be stepped
 * through from memory and the frame bytes read later by offset. CreateInstance runs libwebm's
 * parser over a buffered reader, and the callbacks record tracks, clusters and blocks in the
 * Segment, a frame being just a file offset and a length. Load must follow: it builds the Track
 * objects from the records and hands the blocks out to them. A file found damaged during the walk
 * still yields a Segment, but Load refuses it.
 */
#include "mkv_segment.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cstring>

#include "log.h"

namespace mkv {

namespace {

// Top-level elements of the segment the decoders never look at.
bool IsSkipped(webm::Id id)
{
    switch (id) {
    case webm::Id::kSeekHead:
    case webm::Id::kCues:
    case webm::Id::kTags:
    case webm::Id::kChapters:
        return true;
    default:
        return false;
    }
}

// webm::Reader over an IMkvReader: a position, an end (the file's, then the
// segment's) and a read-ahead window, so the parser's small header reads do
// not each go to the source.
class cParserReader : public webm::Reader {
public:
    // The source is borrowed and must outlive the reader; position and end are absolute file
    // offsets.
    cParserReader(IMkvReader* source, uint64_t position, uint64_t end) : m_source(source), m_position(position), m_end(end) {}

    // Copies out of the window and refills it as needed, so one call may span several windows.
    // When the source fails, the bytes copied so far are still reported; a call that got none
    // answers end of file.
    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* got) override
    {
        *got = 0;
        while (*got < count && m_position < m_end) {
            // An empty window always passes one of these tests, so the first read and the read
            // after a failed fill both go to the source.
            if (m_position < m_windowStart || m_position >= m_windowStart + m_window.size()) {
                if (!Fill())
                    break;
            }
            const uint64_t offset = m_position - m_windowStart;
            const uint64_t n = std::min<uint64_t>(count - *got, m_window.size() - offset);
            std::memcpy(buffer + *got, m_window.data() + offset, size_t(n));
            *got += n;
            m_position += n;
        }
        return Answer(count, *got);
    }

    // Only moves the position. The window stays as it is, and the next Read checks whether it
    // still covers the new place.
    webm::Status Skip(std::uint64_t count, std::uint64_t* skipped) override
    {
        *skipped = std::min<uint64_t>(count, m_end > m_position ? m_end - m_position : 0);
        m_position += *skipped;
        return Answer(count, *skipped);
    }

    std::uint64_t Position() const override { return m_position; }

    uint64_t End() const { return m_end; }
    // The end can only come down. A read that starts at the lowered end reports end of file, which
    // is how the parser is stopped after the first segment.
    void LimitEnd(uint64_t end) { m_end = std::min(m_end, end); }

private:
    // Full, partial or nothing: 8 bytes wanted and 3 done is partial, 0 done is end of file. The
    // equality test comes first so that a request for 0 bytes counts as completed.
    static webm::Status Answer(uint64_t wanted, uint64_t done)
    {
        if (done == wanted)
            return webm::Status(webm::Status::kOkCompleted);
        return webm::Status(done > 0 ? webm::Status::kOkPartial : webm::Status::kEndOfFile);
    }

    // Called with m_position below m_end, so the subtraction cannot wrap. The last window is
    // shorter: a range of 100000 bytes is read as 65536 and then 34464.
    bool Fill()
    {
        constexpr uint64_t kWindow = 64 * 1024;
        const uint64_t n = std::min(kWindow, m_end - m_position);
        m_window.resize(size_t(n));
        m_windowStart = m_position;
        if (n == 0 || m_source->Read((long long)m_position, long(n), m_window.data()) < 0) {
            // The window was already resized for the read; without the clear, Read would hand out
            // bytes the source never delivered.
            m_window.clear();
            return false;
        }
        return true;
    }

    IMkvReader* m_source;
    uint64_t m_position;
    uint64_t m_end;
    // File offset of the first byte in m_window.
    uint64_t m_windowStart = 0;
    std::vector<uint8_t> m_window;
};

}  // namespace

// Collects the index while libwebm's parser walks the file.
class cSegmentParser : public webm::Callback {
public:
    // The reader must be the one the parser is fed from, because OnSegmentBegin lowers its end and
    // OnFrame's bounds depend on it.
    cSegmentParser(Segment& segment, cParserReader& reader) : m_segment(segment), m_reader(reader) {}

    bool SegmentBegun() const { return m_segmentBegun; }

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // An element of unknown size has no end to check and passes.
        if (metadata.size != webm::kUnknownElementSize && metadata.position != webm::kUnknownElementPosition &&
            metadata.header_size != webm::kUnknownHeaderSize) {
            const uint64_t end = metadata.position + metadata.header_size;
            // Ordered so that nothing wraps: the sum is tested for overflow first, and size is
            // known to be no larger than End() before it is subtracted. With the end at 1000, an
            // element at 590 with a 12-byte header and 400 bytes of data is refused, since 602 is
            // more than 600.
            if (end < metadata.position || metadata.size > m_reader.End() || end > m_reader.End() - metadata.size) {
                LOG_ERROR("movie: element 0x%X at %llu claims %llu bytes beyond the end of the file",
                    unsigned(metadata.id), (unsigned long long)metadata.position, (unsigned long long)metadata.size);
                return webm::Status(webm::Status::kInvalidElementSize);
            }
        }
        // Comes after the bounds check, so a skipped element with a false size is refused as well.
        if (IsSkipped(metadata.id))
            *action = webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override
    {
        const std::string& type = ebml.doc_type.value();
        if (type != "webm" && type != "matroska") {
            LOG_ERROR("movie: the file is a \"%s\" document, not WebM", type.c_str());
            return webm::Status(webm::Status::kInvalidElementValue);
        }
        m_ebml = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // The EBML header must have been accepted before the segment, and a second segment stops
        // the parse.
        if (!m_ebml || m_segmentBegun)
            return webm::Status(webm::Status::kInvalidElementId);
        m_segmentBegun = true;
        // Whatever follows the first segment is not read.
        if (metadata.size != webm::kUnknownElementSize)
            m_reader.LimitEnd(metadata.position + metadata.header_size + metadata.size);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        // Nanoseconds per timecode tick. The limit of 2^31, with the same limit on cluster
        // timecodes in OnClusterBegin, keeps their product near 2^62, inside a signed 64-bit time.
        const uint64_t scale = info.timecode_scale.value();
        if (scale == 0 || scale > (uint64_t(1) << 31)) {
            LOG_ERROR("movie: timecode scale %llu", (unsigned long long)scale);
            return webm::Status(webm::Status::kInvalidElementValue);
        }
        m_segment.m_timecodeScale = (long long)scale;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        m_segment.m_hasTracks = true;
        Segment::sTrackRecord r;
        r.type = long(entry.track_type.value());
        r.number = (long long)entry.track_number.value();
        r.codecId = entry.codec_id.value();
        r.codecPrivate = entry.codec_private.value();
        if (entry.video.is_present()) {
            const webm::Video& v = entry.video.value();
            // Clamped before the cast, so that a huge unsigned value cannot turn negative.
            r.width = (long long)std::min<uint64_t>(v.pixel_width.value(), 1u << 30);
            r.height = (long long)std::min<uint64_t>(v.pixel_height.value(), 1u << 30);
            // 0 stands for a frame rate the file does not state.
            r.frameRate = v.frame_rate.is_present() ? v.frame_rate.value() : 0.0;
        }
        if (entry.audio.is_present()) {
            const webm::Audio& a = entry.audio.value();
            r.rate = a.sampling_frequency.value();
            r.channels = (long long)std::min<uint64_t>(a.channels.value(), 1u << 16);
        }
        m_segment.m_records.push_back(std::move(r));
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // Blocks keep a pointer to this element, so m_clusters must not move its elements as it
        // grows.
        m_segment.m_clusters.emplace_back();
        Cluster& c = m_segment.m_clusters.back();
        c.m_timecode = (long long)std::min<uint64_t>(cluster.timecode.value(), uint64_t(1) << 31);
        c.m_segment = &m_segment;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
        webm::Action* action) override
    {
        *action = webm::Action::kRead;
        BeginBlock(block, block.is_key_frame);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        EndBlock(true);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // A block in a group carries no key flag of its own. It starts as key, and OnBlockGroupEnd
        // decides once the group's references are known; the block stays open until then.
        BeginBlock(block, true);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        // A block that refers to no other block is a key block.
        EndBlock(group.references.empty());
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override
    {
        if (m_open) {
            if (metadata.size > uint64_t(kMaxFrameBytes)) {
                LOG_ERROR("movie: a frame of %llu bytes at %llu is left out", (unsigned long long)metadata.size,
                    (unsigned long long)metadata.position);
            } else {
                // The reader stands at the frame's first byte (the parser's
                // own position for fixed lacing is off by the lace header).
                Block::Frame f;
                f.pos = (long long)reader->Position();
                f.len = long(metadata.size);
                m_pending.m_block.m_frames.push_back(f);
            }
        }
        // The payload is passed over here; Block::Frame::Read fetches it later from the recorded
        // offset.
        return webm::Callback::Skip(reader, remaining);
    }

private:
    // Starts a fresh pending block, dropping whatever an unfinished one left behind. A block
    // outside any cluster has no time base, so it is not opened and its frames are ignored.
    void BeginBlock(const webm::Block& block, bool key)
    {
        m_pending = BlockEntry();
        m_pending.m_block.m_track = (long long)block.track_number;
        m_pending.m_block.m_relative = block.timecode;
        m_pending.m_block.m_key = key;
        m_pending.m_cluster = m_segment.m_clusters.empty() ? nullptr : &m_segment.m_clusters.back();
        m_open = m_pending.m_cluster != nullptr;
    }

    // Files the pending block in the segment. Both key values must agree: a simple block brings
    // its flag to BeginBlock and true here, a grouped block the reverse. A block left without
    // frames, for instance because its only one was too large, is dropped.
    void EndBlock(bool key)
    {
        if (!m_open)
            return;
        m_open = false;
        m_pending.m_block.m_key = m_pending.m_block.m_key && key;
        if (!m_pending.m_block.m_frames.empty())
            m_segment.m_blocks.push_back(std::move(m_pending));
    }

    Segment& m_segment;
    cParserReader& m_reader;
    BlockEntry m_pending;
    // True between BeginBlock and EndBlock for a block that has a cluster; OnFrame records nothing
    // otherwise.
    bool m_open = false;
    bool m_ebml = false;
    bool m_segmentBegun = false;
};

// ---------------------------------------------------------------------------

long long Cluster::GetTime() const
{
    // Without a segment a tick counts as 1000000 ns, one millisecond.
    return m_timecode * (m_segment ? m_segment->GetTimeCodeScale() : 1000000);
}

long Block::Frame::Read(IMkvReader* reader, unsigned char* buffer) const
{
    // An empty frame may be read without a buffer.
    if (!reader || (len > 0 && !buffer))
        return E_NO_SOURCE;
    return reader->Read(pos, len, buffer) < 0 ? long(E_FILE_FORMAT_INVALID) : 0L;
}

// Nanoseconds. A cluster timecode of 5000, a relative one of 40 and a scale of 1000000 give
// 5040000000, or 5.04 seconds.
long long Block::GetTime(const Cluster* cluster) const
{
    if (!cluster)
        return 0;
    return (cluster->GetTimeCode() + m_relative) * (cluster->m_segment ? cluster->m_segment->GetTimeCodeScale() : 1000000);
}

// Gives null and size 0 when the track has no private data. The pointer belongs to the track.
const unsigned char* Track::GetCodecPrivate(size_t& size) const
{
    size = m_codecPrivate.size();
    return m_codecPrivate.empty() ? nullptr : m_codecPrivate.data();
}

const BlockEntry* Track::GetFirst() const { return m_entries.empty() ? GetEOS() : m_entries.front(); }

// Never returns null: a null entry, the end entry, another track's entry and the last entry all
// lead to the end entry.
const BlockEntry* Track::GetNext(const BlockEntry* current) const
{
    if (!current || current->EOS() || current->m_track != this)
        return GetEOS();
    const size_t next = current->m_index + 1;
    return next < m_entries.size() ? m_entries[next] : GetEOS();
}

// One end entry is shared by all tracks of the segment.
const BlockEntry* Track::GetEOS() const { return &m_segment->m_eos; }

// Returns true when current was changed, with frameInBlock back at 0. The caller counts
// frameInBlock up: in a block of 3 frames, 0 to 2 stay and 3 moves on. The new entry may be the
// end entry, so EOS() must be checked even after true.
bool Track::StepToNextFrame(const BlockEntry*& current, int& frameInBlock) const
{
    if (!current)
        current = GetFirst();
    else if (!current->EOS() && frameInBlock >= current->GetBlock()->GetFrameCount())
        current = GetNext(current);
    else
        return false;
    frameInBlock = 0;
    return true;
}

const Track* Tracks::GetTrackByIndex(unsigned long index) const
{
    return index < m_tracks.size() ? m_tracks[index].get() : nullptr;
}

Segment::~Segment() = default;

// On success the caller owns out; on failure it is null. A return of 0 means only that a segment
// was found, since damage further on is reported by Load.
long long Segment::CreateInstance(IMkvReader* reader, long long position, Segment*& out)
{
    out = nullptr;
    long long total = 0;
    if (!reader || position < 0 || reader->Length(&total, nullptr) < 0)
        return E_NO_SOURCE;
    std::unique_ptr<Segment> segment(new Segment(reader));
    segment->m_eos.m_eos = true;
    // A position beyond the file's length gives an empty range instead of a negative one.
    cParserReader source(reader, uint64_t(position), uint64_t(std::max(total, position)));
    cSegmentParser parser(*segment, source);
    webm::WebmParser webmParser;
    const webm::Status status = webmParser.Feed(&parser, &source);
    if (!parser.SegmentBegun())
        return E_FILE_FORMAT_INVALID;
    if (!status.completed_ok()) {
        LOG_ERROR("movie: the file is damaged at byte %llu (parser status %d)",
            (unsigned long long)source.Position(), int(status.code));
        segment->m_damaged = true;
    }
    out = segment.release();
    return 0;
}

// Repeated calls after a success do nothing. A refused segment is not marked as loaded and is
// refused again each time.
long Segment::Load()
{
    if (m_loaded)
        return 0;
    if (m_damaged || !m_hasTracks)
        return E_FILE_FORMAT_INVALID;
    m_loaded = true;
    for (const sTrackRecord& r : m_records) {
        std::unique_ptr<Track> track;
        if (r.type == Track::kVideo) {
            auto* v = new VideoTrack();
            v->m_width = r.width;
            v->m_height = r.height;
            v->m_frameRate = r.frameRate;
            track.reset(v);
        } else if (r.type == Track::kAudio) {
            auto* a = new AudioTrack();
            a->m_rate = r.rate;
            a->m_channels = r.channels;
            track.reset(a);
        } else {
            track.reset(new Track());
        }
        track->m_segment = this;
        track->m_type = r.type;
        track->m_number = r.number;
        track->m_codecId = r.codecId;
        track->m_codecPrivate = r.codecPrivate;
        m_tracks.m_tracks.push_back(std::move(track));
    }
    // Each block goes to the first track of its number.
    for (BlockEntry& entry : m_blocks) {
        for (auto& track : m_tracks.m_tracks) {
            if (track->m_number == entry.m_block.m_track) {
                entry.m_track = track.get();
                // The place the entry is about to take in m_entries; GetNext steps from it. The
                // track stores pointers into m_blocks, which must not grow after this.
                entry.m_index = track->m_entries.size();
                track->m_entries.push_back(&entry);
                break;
            }
        }
    }
    return 0;
}

}  // namespace mkv

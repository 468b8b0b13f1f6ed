#pragma once
// The Matroska container of a WebM movie as the movie decoders walk it:
// the segment, its tracks, and each track's blocks in file order, each block
// with its time, its key-frame mark and the place and length of every frame
// it holds (lacing resolved).  Frames are read on demand from the reader the
// segment was made with; nothing but this index is kept in memory.
//
//     MkvReader reader;                       // a mkv::IMkvReader (webm_stream.h)
//     reader.Open(stream);
//     mkv::Segment* segment = nullptr;
//     if (mkv::Segment::CreateInstance(&reader, 0, segment) == 0 && segment->Load() >= 0) {
//         const mkv::Track* track = segment->GetTracks()->GetTrackByIndex(0);
//         for (const mkv::BlockEntry* e = track->GetFirst(); !e->EOS(); e = track->GetNext(e)) {
//             const mkv::Block* block = e->GetBlock();
//             long long ns = block->GetTime(e->GetCluster());
//             for (int i = 0; i < block->GetFrameCount(); ++i) {
//                 const mkv::Block::Frame& f = block->GetFrame(i);
//                 std::vector<unsigned char> bytes(f.len);
//                 f.Read(&reader, bytes.data());
//             }
//         }
//     }
//     delete segment;
//
// The file is parsed by libwebm's WebM parser (webm::WebmParser, Debian's
// libwebm-dev) in one pass when the segment is made.  Movies are outside
// input: an element that claims more bytes than its file holds, a parse
// error or a missing track list refuses the file; frames longer than
// kMaxFrameBytes are dropped from the index with a logged error.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace mkv {

// Where the parser reads from: absolute positions in one byte source.
class IMkvReader {
public:
    // Reads `length` bytes at `position` into the buffer: 0, or a negative
    // value when they cannot all be read.
    virtual int Read(long long position, long length, unsigned char* buffer) = 0;
    // The source's size in *total and the bytes present in *available
    // (either may be null); 0, or negative when there is no source.
    virtual int Length(long long* total, long long* available) = 0;
    virtual ~IMkvReader() = default;
};

// Frames longer than this are left out of the index.
constexpr long kMaxFrameBytes = 16 * 1024 * 1024;

// Error answers of CreateInstance and Load.
enum : long { E_FILE_FORMAT_INVALID = -2, E_NO_SOURCE = -1 };

class Segment;

class Cluster {
public:
    // The cluster's timecode in timecode-scale units, and in nanoseconds.
    long long GetTimeCode() const { return m_timecode; }
    long long GetTime() const;

private:
    friend class Segment;
    friend class Block;
    friend class cSegmentParser;
    long long m_timecode = 0;
    const Segment* m_segment = nullptr;
};

class Block {
public:
    struct Frame {
        long long pos = 0;  // absolute position of the frame's first byte
        long len = 0;
        // Reads the frame's bytes (len of them): 0, or negative on a short read.
        long Read(IMkvReader* reader, unsigned char* buffer) const;
    };

    long long GetTrackNumber() const { return m_track; }
    // A SimpleBlock's key flag; a Block in a BlockGroup without references.
    bool IsKey() const { return m_key; }
    // (cluster timecode + the block's relative timecode) x timecode scale,
    // in nanoseconds.
    long long GetTime(const Cluster* cluster) const;
    int GetFrameCount() const { return int(m_frames.size()); }
    // Frame `index` (0 .. GetFrameCount() - 1).
    const Frame& GetFrame(int index) const { return m_frames[size_t(index)]; }

private:
    friend class Segment;
    friend class cSegmentParser;
    long long m_track = 0;
    int16_t m_relative = 0;
    bool m_key = false;
    std::vector<Frame> m_frames;
};

class Track;

class BlockEntry {
public:
    // True for the end-of-stream entry a track answers after its last block.
    bool EOS() const { return m_eos; }
    // Null for the end-of-stream entry.
    const Block* GetBlock() const { return m_eos ? nullptr : &m_block; }
    const Cluster* GetCluster() const { return m_cluster; }

private:
    friend class Segment;
    friend class cSegmentParser;
    friend class Track;
    Block m_block;
    const Cluster* m_cluster = nullptr;
    const Track* m_track = nullptr;
    size_t m_index = 0;  // place in its track's list
    bool m_eos = false;
};

class Track {
public:
    enum Type { kVideo = 1, kAudio = 2 };
    virtual ~Track() = default;

    long GetType() const { return m_type; }
    long long GetNumber() const { return m_number; }
    const char* GetCodecId() const { return m_codecId.c_str(); }
    // The codec private data (null with size 0 when there is none).
    const unsigned char* GetCodecPrivate(size_t& size) const;
    const Segment* GetSegment() const { return m_segment; }

    // The first block entry, or the end-of-stream entry for a track without
    // blocks.
    const BlockEntry* GetFirst() const;
    // The entry after `current` in this track; the end-of-stream entry
    // after the last (and for the end-of-stream entry or another track's).
    const BlockEntry* GetNext(const BlockEntry* current) const;
    const BlockEntry* GetEOS() const;

    // Reading frame by frame: with no current entry, the first one (frame
    // 0); when the current entry's frames are used up, the next one (frame
    // 0); otherwise nothing changes.  Answers whether it moved on.
    bool StepToNextFrame(const BlockEntry*& current, int& frameInBlock) const;

protected:
    friend class Segment;
    const Segment* m_segment = nullptr;
    long m_type = 0;
    long long m_number = 0;
    std::string m_codecId;
    std::vector<unsigned char> m_codecPrivate;
    std::vector<const BlockEntry*> m_entries;
};

class VideoTrack : public Track {
public:
    long long GetWidth() const { return m_width; }
    long long GetHeight() const { return m_height; }
    // The FrameRate element; 0 when the file gives none.
    double GetFrameRate() const { return m_frameRate; }

private:
    friend class Segment;
    long long m_width = 0;
    long long m_height = 0;
    double m_frameRate = 0.0;
};

class AudioTrack : public Track {
public:
    double GetSamplingRate() const { return m_rate; }
    long long GetChannels() const { return m_channels; }

private:
    friend class Segment;
    double m_rate = 8000.0;
    long long m_channels = 1;
};

class Tracks {
public:
    unsigned long GetTracksCount() const { return (unsigned long)m_tracks.size(); }
    // Null past the end.
    const Track* GetTrackByIndex(unsigned long index) const;

private:
    friend class Segment;
    std::vector<std::unique_ptr<Track>> m_tracks;
};

class Segment {
public:
    // Parses the file from `position` (the start of its EBML header).  0 with
    // a new segment in `out` (the caller deletes it); E_NO_SOURCE when the
    // reader has no source, E_FILE_FORMAT_INVALID (out null) when no WebM or
    // Matroska segment begins there.
    static long long CreateInstance(IMkvReader* reader, long long position, Segment*& out);
    ~Segment();

    // Builds the tracks and their block lists: 0, or E_FILE_FORMAT_INVALID
    // when the segment is damaged (a parse error, an element beyond the end
    // of the file, no track list); the segment then has no tracks.
    long Load();

    // Empty until Load succeeds.
    const Tracks* GetTracks() const { return &m_tracks; }
    // Nanoseconds per timecode unit (1000000 unless the file says otherwise).
    long long GetTimeCodeScale() const { return m_timecodeScale; }

    IMkvReader* const m_pReader;

private:
    friend class cSegmentParser;
    friend class Track;
    explicit Segment(IMkvReader* reader) : m_pReader(reader) {}

    // A track entry as parsed, before Load builds its Track.
    struct sTrackRecord {
        long type = 0;
        long long number = 0;
        std::string codecId;
        std::vector<unsigned char> codecPrivate;
        long long width = 0, height = 0;
        double frameRate = 0.0;
        double rate = 8000.0;
        long long channels = 1;
    };
    std::vector<sTrackRecord> m_records;
    std::deque<Cluster> m_clusters;
    std::deque<BlockEntry> m_blocks;
    BlockEntry m_eos;
    Tracks m_tracks;
    long long m_timecodeScale = 1000000;
    bool m_damaged = false;
    bool m_hasTracks = false;
    bool m_loaded = false;
};

}  // namespace mkv

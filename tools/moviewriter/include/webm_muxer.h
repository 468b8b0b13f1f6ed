#pragma once
// A small WebM (Matroska) writer: the EBML header, one segment with its
// information, the track list and clusters of blocks.  The movie writer
// (movie_writer.h) uses it for whole movies; tests use it directly to lay
// out files a particular way (several frames laced into one block, blocks
// inside block groups, a track without a frame rate, two video tracks).
//
//     cWebmMuxer mux;
//     sMuxTrack video;
//     video.type = sMuxTrack::VIDEO;
//     video.codec = "V_VP8";
//     video.width = 320; video.height = 240; video.frameRate = 30;
//     const int track = mux.AddTrack(video);          // track number 1
//     mux.AddFrame(track, 0, true, keyFrameBytes);
//     mux.AddFrame(track, 33333333, false, nextFrameBytes);
//     std::vector<uint8_t> file = mux.Finish();
//
// Times are nanoseconds; the file counts in milliseconds (timecode scale
// 1000000) unless told otherwise, so block times are rounded to the
// millisecond.  Blocks are
// written in time order (stable for equal times); a new cluster starts at
// every video key frame, and when the block would lie more than 30 s after
// the cluster's start.
#include <cstdint>
#include <string>
#include <vector>

struct sMuxTrack {
    enum enType { VIDEO = 1, AUDIO = 2, SUBTITLE = 0x11 };
    enType type = VIDEO;
    std::string codec;                  // "V_VP8", "A_VORBIS"
    std::vector<uint8_t> codecPrivate;  // written when not empty
    // Video: picture size, and the FrameRate element (not written when 0).
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    // Audio: sampling frequency and channels.
    double samplingRate = 0.0;
    int channels = 0;
    // DefaultDuration in nanoseconds (not written when 0).
    uint64_t defaultDuration = 0;
};

// How the frames of one block are stored.
enum class eLacing { NONE, XIPH, EBML, FIXED };

struct sMuxBlock {
    int track = 1;
    int64_t timeNs = 0;
    bool key = true;
    eLacing lacing = eLacing::NONE;  // NONE with more than one frame means XIPH
    bool inBlockGroup = false;       // a Block inside a BlockGroup instead of a SimpleBlock
    std::vector<std::vector<uint8_t>> frames;
};

class cWebmMuxer {
public:
    // Adds a track; answers its number (1, 2, ...).
    int AddTrack(const sMuxTrack& track);
    // One frame in a block of its own.
    void AddFrame(int track, int64_t timeNs, bool key, const std::vector<uint8_t>& frame);
    void AddBlock(const sMuxBlock& block);
    // Duration written into the segment information (seconds; none when 0).
    void SetDuration(double seconds) { m_duration = seconds; }
    // Nanoseconds per timecode unit (default 1000000: milliseconds).
    void SetTimecodeScale(int64_t ns) { m_scale = ns > 0 ? ns : 1000000; }
    // The whole file.
    std::vector<uint8_t> Finish() const;

private:
    std::vector<sMuxTrack> m_tracks;
    std::vector<sMuxBlock> m_blocks;
    double m_duration = 0.0;
    int64_t m_scale = 1000000;
};

// EBML pieces, for tests that build elements by hand.
namespace ebml {
// The bytes of an element id (ids keep their length marker: 0x1A45DFA3).
void PutId(std::vector<uint8_t>& out, uint32_t id);
// An element size as a variable-length integer of the smallest length.
void PutSize(std::vector<uint8_t>& out, uint64_t size);
// A whole element: id, size, body.
std::vector<uint8_t> Element(uint32_t id, const std::vector<uint8_t>& body);
std::vector<uint8_t> UInt(uint32_t id, uint64_t value);
std::vector<uint8_t> Float(uint32_t id, double value);
std::vector<uint8_t> String(uint32_t id, const std::string& value);
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more);
// A length in Xiph lacing: as many 255s as it holds, then the rest.
void PutXiphSize(std::vector<uint8_t>& out, size_t size);
}  // namespace ebml

#pragma once
// The Vorbis sound track of one opened movie, decoded into the one format
// every movie plays in: 16-bit stereo PCM at 44100 Hz.
//
//     WebmVorbisAudioData audio(track, &lock, 8192);   // the stream makes it
//     if (!audio.ready) ...                             // headers did not decode: silent movie
//     int got = audio.read(buffer, bytes, delivered);   // on the sound thread
//
// The track's blocks are read frame by frame through the container, each
// frame given to libvorbis as one packet; the float samples become 16-bit
// integers, an SDL2 audio stream (SDL_AudioStream) brings them to two
// channels, and a resampler that keeps its position from packet to packet
// (cPcmResampler) brings them to 44100 Hz, so packets meet without a gap or
// a click and any rate plays at its speed.  The bytes handed out are what
// the conversion delivers; at the end of the track it is flushed, so the
// last samples come out too.  (SDL's own resampling starts afresh at every
// piece it is given, which clicks at every packet.)
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mkv_segment.h"
#include "pcm_resampler.h"

class cCriticalSection;
struct _SDL_AudioStream;

// State any packet-based movie audio decoder keeps.
class WebmOggStream {
public:
    WebmOggStream(cCriticalSection* lock, int blockSize);
    virtual ~WebmOggStream() = default;
    WebmOggStream(const WebmOggStream&) = delete;
    WebmOggStream& operator=(const WebmOggStream&) = delete;

    cCriticalSection* lock;  // the movie reader's; not owned
    int blockSize;
    bool endOfData = false;  // the track has no more blocks
    ogg_packet packet{};
    bool ready = true;       // false when the headers did not decode
};

// One packet of a Xiph-laced run: where it starts in the data and its length.
struct sLacedPacket {
    size_t offset = 0;
    size_t size = 0;
};
// Splits Xiph-laced packets (the count less one, the lengths of all but the
// last as runs of 255s ended by a byte below 255, then the packets; the last
// runs to the end).  False when the lacing does not fit the data.
bool SplitXiphLacing(const unsigned char* data, size_t size, std::vector<sLacedPacket>& out);

class WebmVorbisAudioData : public WebmOggStream {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kOutputChannels = 2;

    // Decodes the three Vorbis headers from the track's codec private data
    // and opens the converter; `ready` tells whether that worked (a logged
    // error otherwise: the movie then plays silent).
    WebmVorbisAudioData(const mkv::AudioTrack* track, cCriticalSection* lock, int blockSize);
    ~WebmVorbisAudioData() override;

    // The next piece of PCM: the bytes written into the buffer; 0 at the end
    // of the track (endOfData set) or when the decoded piece was larger than
    // `length` and went to the leftover buffer; -1 when a packet gave no
    // samples.
    int get_data(void* buffer, int length);
    // Fills the buffer as far as the track allows; the bytes written.  The
    // read that delivers nothing at the end of the track clears `playing`.
    int read(void* buffer, int length, int delivered);

    // The track's own format (from its identification header).
    int SourceRate() const { return m_info.rate; }
    int SourceChannels() const { return m_info.channels; }

    bool playing = false;

private:
    bool DecodeHeaders(const unsigned char* data, size_t size);
    // Moves what the channel converter holds through the resampler into
    // m_output; `end` flushes both.
    void Convert(bool end);
    // Hands m_output to the buffer when it fits (its byte count), else
    // keeps it as the leftover (0).
    int HandOut(void* buffer, int length);

    vorbis_comment m_comment{};
    vorbis_info m_info{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    bool m_synthesis = false;  // dsp and block were initialised
    std::vector<unsigned char> m_leftover;
    size_t m_leftoverStart = 0;
    _SDL_AudioStream* m_converter = nullptr;  // channels: the track's to 2
    std::unique_ptr<cPcmResampler> m_resampler;  // rate: the track's to 44100
    std::vector<int16_t> m_stereo;  // the converter's output at the track's rate
    std::vector<int16_t> m_output;  // stereo at 44100 Hz, not yet handed out
    bool m_flushed = false;
    const mkv::AudioTrack* m_track = nullptr;
    const mkv::BlockEntry* m_currentBlock = nullptr;
    int m_frameInBlock = 0;
    std::vector<unsigned char> m_packetData;
    std::vector<int16_t> m_samples;
};

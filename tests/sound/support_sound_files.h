#pragma once
// Sound files written by the tests themselves: PCM signals, a RIFF WAVE byte
// writer that can also build broken headers chunk by chunk, and Ogg Vorbis
// through libvorbisenc.  No sound file comes from anywhere else.
#include <cstdint>
#include <string>
#include <vector>

namespace testsound {

// Interleaved 16-bit PCM.
struct Pcm {
    int channels = 1;
    int rate = 22050;
    std::vector<int16_t> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    std::string Bytes() const;  // little-endian, as stored in a WAVE file
};

// A square wave of ±amplitude switching every `halfPeriod` frames (the same
// on every channel): its level is the amplitude, whatever window measures it.
Pcm SquareWave(int frames, int channels, int rate, int16_t amplitude, int halfPeriod = 50);
// Each frame's samples hold the frame index (mod 32768): bytes tell where
// they came from.
Pcm FrameCounter(int frames, int channels, int rate);

// Chunks of a RIFF WAVE file, written in the order they are added.
class WaveWriter {
public:
    // A format chunk of `chunkSize` bytes (16, 18, 20, 40 ...): the PCM
    // fields, then zeros (an 18-byte or larger chunk has the extra-size
    // field 0).
    WaveWriter& Format(int channels, int rate, int bits, uint32_t chunkSize = 16, uint16_t tag = 1);
    WaveWriter& Data(const std::string& pcm);
    WaveWriter& Data(const Pcm& pcm) { return Data(pcm.Bytes()); }
    // Any chunk; an odd size is padded to even, as RIFF asks.
    WaveWriter& Chunk(const std::string& id, const std::string& bytes);
    // Raw bytes between chunks (to put an id off the 4-byte grid).
    WaveWriter& Raw(const std::string& bytes);
    // "RIFF", size, "WAVE", then the chunks.
    std::string Bytes(const std::string& form = "WAVE") const;

private:
    std::string m_chunks;
};

// A plain PCM WAVE file of the signal.
std::string WaveBytes(const Pcm& pcm, int bits = 16);

// Ogg Vorbis of the signal (quality 0.4) as the logical stream `serial`; an
// empty signal gives a stream of headers only.
std::string OggBytes(const Pcm& pcm, int serial = 1234);
// The same whose setup header reads well but whose first codebook no
// decoder can be built from: every codeword length 1, a tree with more
// leaves than room (empty when the encoder stored that book otherwise).
std::string OggWithOverfullCodebook(const Pcm& pcm, int serial = 1234);
// The same stream with every audio packet marked as a header packet (the
// page checksums fixed), so headers and lengths read well and no packet
// decodes.
std::string OggWithUndecodableAudio(const std::string& ogg);

// Sets the checksum of every whole Ogg page in the bytes (after the bytes
// of a page were changed; the fuzz harnesses let their changes reach the
// decoder so).
void SetOggChecksums(std::string& bytes);

// Little-endian words written into a byte string.
void PutU16(std::string& bytes, size_t at, uint16_t value);
void PutU32(std::string& bytes, size_t at, uint32_t value);

}  // namespace testsound

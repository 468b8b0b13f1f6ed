#pragma once
// The codecs of the movie writer: VP8 pictures through libvpx's encoder and
// Vorbis sound through libvorbisenc, with the Xiph lacing that puts the
// three Vorbis headers into one track's codec private data.
//
//     cVp8Encoder video;
//     video.Open(320, 240, 30, 30);            // key frame at least every 30
//     sI420 picture(320, 240);
//     ... fill picture.y, picture.u, picture.v ...
//     std::vector<sEncodedFrame> out;
//     video.Encode(picture, 0, false, out);
//
//     cVorbisEncoder sound;
//     sound.Open(22050, 1, 0.4f);
//     sound.Encode(samples, frames, out);       // float, interleaved
//     sound.Finish(out);
//     std::vector<uint8_t> codecPrivate = XiphLaceHeaders(sound.Headers());
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A planar YCbCr 4:2:0 picture: full-size luma, chroma planes of half the
// size rounded up.
struct sI420 {
    sI420() = default;
    sI420(int width, int height);
    int width = 0;
    int height = 0;
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    std::vector<uint8_t> y, u, v;  // rows packed (stride = width / chroma width)

    void Fill(uint8_t luma, uint8_t cb, uint8_t cr);
    // Writes an RGB colour into the rectangle (BT.601 video range).
    void FillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
};

// BT.601 video-range YCbCr of an RGB colour (rounded).
void RgbToYCbCr(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, uint8_t& cb, uint8_t& cr);

struct sEncodedFrame {
    std::vector<uint8_t> data;
    int64_t timeNs = 0;
    bool key = false;
    int64_t granule = -1;  // Vorbis packets: the sample count at their end, -1 when the encoder gave none
};

class cVp8Encoder {
public:
    cVp8Encoder();
    ~cVp8Encoder();
    cVp8Encoder(const cVp8Encoder&) = delete;
    cVp8Encoder& operator=(const cVp8Encoder&) = delete;

    // A key frame comes at least every `keyInterval` pictures (0: only the
    // first).  `kbps` is the target rate; the default keeps flat areas exact
    // to a level or two.
    bool Open(int width, int height, double fps, int keyInterval, int kbps = 0);
    // Encodes picture number `index` (its time is index / fps); the frames
    // that come out are appended to out (one per picture).
    bool Encode(const sI420& picture, int index, bool forceKey, std::vector<sEncodedFrame>& out);
    const std::string& Error() const { return m_error; }

private:
    struct sImpl;
    std::unique_ptr<sImpl> m_impl;
    double m_fps = 30.0;
    std::string m_error;
};

class cVorbisEncoder {
public:
    cVorbisEncoder();
    ~cVorbisEncoder();
    cVorbisEncoder(const cVorbisEncoder&) = delete;
    cVorbisEncoder& operator=(const cVorbisEncoder&) = delete;

    // `comment` is added as a COMMENT tag when not empty (a long one makes
    // a comment header of 255 bytes or more).
    bool Open(int rate, int channels, float quality = 0.4f, const std::string& comment = "");
    // The three header packets (identification, comment, setup).
    const std::vector<std::vector<uint8_t>>& Headers() const { return m_headers; }
    // Interleaved float samples in -1..1; audio packets that come out are
    // appended, each timed by its first sample.
    void Encode(const float* samples, int frames, std::vector<sEncodedFrame>& out);
    // Ends the stream (the last packets).
    void Finish(std::vector<sEncodedFrame>& out);
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }

private:
    void Drain(std::vector<sEncodedFrame>& out);
    struct sImpl;
    std::unique_ptr<sImpl> m_impl;
    std::vector<std::vector<uint8_t>> m_headers;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_lastGranule = 0;
};

// Packets in Xiph lacing: the count less one, the lengths of all but the
// last (each as a run of 255s and a last byte below 255), then the packets.
std::vector<uint8_t> XiphLaceHeaders(const std::vector<std::vector<uint8_t>>& packets);

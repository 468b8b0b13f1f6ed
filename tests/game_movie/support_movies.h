#pragma once
// Movies for the movie tests, written by the tests themselves with the
// moviewriter library (VP8 through libvpx's encoder, Vorbis through
// libvorbisenc, our own muxer), opened over engine memory streams, and the
// helpers that tell which picture a frame request wrote.
//
//     auto movie = testmovie::Open(testmovie::Movie(testmovie::Video(64, 64, 30, 90)));
//     testmovie::cFrameTarget target(64, 64);
//     movie->stream->Play();
//     movie->stream->Update(0.0f);
//     movie->stream->GetCurrentFrame(target.data);
//     int index = target.TakeIndex(64, 64);     // the frame number drawn into it, -1 for none
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "stream.h"
#include "texture.h"
#include "thread.h"
#include "webm_stream.h"
#include "webm_video_texture_data.h"

namespace testmovie {

// A video-only plan drawing DrawFrameIndex pictures.
sMoviePlan Video(int width, int height, double fps, int frames, int keyInterval = 30);
// Adds a sine sound track of `seconds` to a plan.
sMoviePlan WithSine(sMoviePlan plan, int rate, int channels, double seconds, double hz = 1000.0,
    float amplitude = 0.5f);

// The movie's bytes (a failure is reported to the running test).
std::vector<uint8_t> Movie(const sMoviePlan& plan);

// A memory stream holding the bytes.
std::unique_ptr<cMemoryStream> Stream(const std::vector<uint8_t>& bytes);

// One movie opened as a playback opens it: its source and a WebmStream.
struct sOpenMovie {
    std::unique_ptr<cMemoryStream> source;
    cCriticalSection lock;
    std::unique_ptr<WebmStream> stream;
};
std::unique_ptr<sOpenMovie> Open(const std::vector<uint8_t>& bytes);

// A frame target on a texture of that size (no GL name without a device:
// the CPU copy is all the writers need), mode 3.
struct cFrameTarget {
    cFrameTarget(int width, int height);
    std::unique_ptr<cTexture> texture;
    WebmVideoTextureData data;

    // When the last request wrote a picture (the target is locked): the
    // frame number its DrawFrameIndex cells give, read from the converted
    // RGB; then the lock is finalised.  -1 when nothing was written.
    int TakeIndex(int pictureWidth, int pictureHeight);
};

// The DrawFrameIndex number in BGRA texels (green channel above 128 = 1).
int ReadFrameIndex(const unsigned char* bgra, int pitch, int width, int height);

// Everything the stream's sound gives, read `chunk` bytes at a time, as
// 16-bit samples (stereo interleaved).
std::vector<int16_t> ReadAllPcm(WebmStream& stream, int chunk);

}  // namespace testmovie

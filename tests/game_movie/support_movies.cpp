/*
 * Makes small movies in memory, opens them and finds out which picture or sound came back. Video
 * and WithSine fill a plan, Movie turns it into file bytes, and Open sets a WebmStream on a memory
 * stream of those bytes. What the stream delivers is then read with TakeIndex, which gets the
 * frame number out of a locked target, or with ReadAllPcm, which drains the sound.
 */
#include "support_movies.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testmovie {

sMoviePlan Video(int width, int height, double fps, int frames, int keyInterval)
{
    sMoviePlan plan;
    plan.width = width;
    plan.height = height;
    plan.fps = fps;
    plan.frames = frames;
    plan.keyInterval = keyInterval;
    return plan;
}

sMoviePlan WithSine(sMoviePlan plan, int rate, int channels, double seconds, double hz, float amplitude)
{
    plan.audioRate = rate;
    plan.audioChannels = channels;
    plan.audio = SineWave(hz, amplitude, rate, channels, int(seconds * rate));
    return plan;
}

std::vector<uint8_t> Movie(const sMoviePlan& plan)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteMovie(plan, bytes, &error)) << error;
    return bytes;
}

std::unique_ptr<cMemoryStream> Stream(const std::vector<uint8_t>& bytes)
{
    auto stream = std::make_unique<cMemoryStream>();
    if (!bytes.empty())
        stream->write(bytes.data(), (unsigned long)bytes.size());
    // Writing leaves the position behind the last byte, so it goes back for the first reader.
    stream->seek(0, SEEK_OFFSET_BEGIN);
    return stream;
}

std::unique_ptr<sOpenMovie> Open(const std::vector<uint8_t>& bytes)
{
    auto movie = std::make_unique<sOpenMovie>();
    movie->source = Stream(bytes);
    // The stream gets plain pointers to the source and the lock. Both are members declared before
    // it, so they are destroyed after it.
    movie->stream = std::make_unique<WebmStream>(movie->source.get(), &movie->lock);
    return movie;
}

cFrameTarget::cFrameTarget(int width, int height)
    : texture(new cTexture(width, height, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_DYNAMIC))
{
    data.SetTexture(texture.get());
    data.mode = WebmVideoTextureData::MODE_PLAIN;
}

int cFrameTarget::TakeIndex(int pictureWidth, int pictureHeight)
{
    if (!data.IsLocked())
        return -1;
    const sVideoLock& lock = data.Lock();
    const int index = ReadFrameIndex(lock.pixels, lock.pitch, pictureWidth, pictureHeight);
    data.FinalizeLock();
    return index;
}

int ReadFrameIndex(const unsigned char* bgra, int pitch, int width, int height)
{
    if (!bgra)
        return -1;
    const int cellW = width / 4, cellH = height / 2;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // The middle of the bit's cell, four cells in a row and two rows. In a 64 x 64 picture a
        // cell is 16 x 32, so bit 5 is read at x = 24, y = 48.
        const int x = (bit % 4) * cellW + cellW / 2, y = (bit / 4) * cellH + cellH / 2;
        if (bgra[size_t(y) * pitch + size_t(x) * 4 + 1] > 128)
            index |= 1 << bit;
    }
    return index;
}

std::vector<int16_t> ReadAllPcm(WebmStream& stream, int chunk)
{
    std::vector<int16_t> out;
    std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
    int delivered = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
        const int got = stream.Read(buffer.data(), chunk, delivered);
        if (got <= 0)
            break;
        delivered += got;
        const size_t at = out.size();
        out.resize(at + size_t(got) / 2);
        // Whole samples only: an odd last byte is dropped, since 7 bytes make room for 3 samples
        // and 6 bytes are copied.
        std::memcpy(out.data() + at, buffer.data(), size_t(got) / 2 * 2);
    }
    return out;
}

}  // namespace testmovie

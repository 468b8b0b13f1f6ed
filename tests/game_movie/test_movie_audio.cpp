// Movie sound: the Xiph lacing of the Vorbis headers (with lengths of 255
// and more, and damaged), Vorbis decoding and conversion to stereo 44.1 kHz
// from other rates and channel counts without gaps at packet boundaries and
// at the right speed, reads of any size, the end of the track, and damaged
// headers that leave a movie silent while its picture plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcm_resampler.h"
#include "stderr_capture.h"
#include "support_movies.h"
#include "webm_video_data.h"
#include "webm_vorbis_audio_data.h"

namespace {

using testmovie::cFrameTarget;

TEST(MovieAudio, XiphLacingIsSplitWithinItsData)
{
    // Puts the given bytes first and pads with 0x5A up to the total size, so each case spells out
    // just its count and lengths.
    auto data = [](std::vector<uint8_t> head, size_t total) {
        head.resize(total, 0x5A);
        return head;
    };
    struct sCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        std::vector<std::pair<size_t, size_t>> packets;  // offset, size
    };
    // The first byte is the number of packets less one, then come the lengths of all but the last
    // packet, which takes the rest. For 2, 30, 60 in 3000 bytes the packets start at 3, at 3 + 30
    // = 33 and at 33 + 60 = 93, leaving 2907 bytes. With 61 instead of 60 in 93 bytes the second
    // packet would end at 94, so the data is refused.
    const sCase cases[] = {
        {"lengths 30 and 60 in 3000 bytes", data({2, 30, 60}, 3000), true, {{3, 30}, {33, 60}, {93, 2907}}},
        {"a second length of 300", data({2, 30, 255, 45}, 1000), true, {{4, 30}, {34, 300}, {334, 666}}},
        {"a first length of exactly 255", data({2, 255, 0, 7}, 400), true, {{4, 255}, {259, 7}, {266, 134}}},
        {"a length of 510", data({2, 255, 255, 0, 1}, 600), true, {{5, 510}, {515, 1}, {516, 84}}},
        {"an empty last packet", data({2, 1, 1}, 5), true, {{3, 1}, {4, 1}, {5, 0}}},
        {"one packet", data({0}, 10), true, {{1, 9}}},
        {"nothing", {}, false, {}},
        {"the count only", {2}, false, {}},
        {"a run of 255s to the end", data({2}, 40), false, {}},  // 0x5A... no: filled below
        {"lengths beyond the data", data({2, 200, 100}, 250), false, {}},
        {"a second length one byte too long", data({2, 30, 61}, 93), false, {}},
        {"the lengths exactly fill the data", data({2, 30, 60}, 93), true, {{3, 30}, {33, 60}, {93, 0}}},
    };
    // A copy, because one case gets its bytes below: the count and then 39 bytes of 255, so that
    // no byte below 255 ever ends the length.
    for (sCase c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a run of 255s to the end")
            c.bytes.assign(40, 255), c.bytes[0] = 2;
        std::vector<sLacedPacket> out;
        EXPECT_EQ(SplitXiphLacing(c.bytes.data(), c.bytes.size(), out), c.ok);
        if (!c.ok)
            continue;
        ASSERT_EQ(out.size(), c.packets.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].offset, c.packets[i].first) << "packet " << i;
            EXPECT_EQ(out[i].size, c.packets[i].second) << "packet " << i;
        }
    }
}

TEST(MovieAudio, TheResamplerKeepsItsPlaceAcrossPieces)
{
    struct sCase {
        int in, out, channels;
    };
    const sCase cases[] = {{48000, 44100, 2}, {32000, 44100, 2}, {22050, 44100, 1}, {44056, 44100, 2}, {44100, 44100, 2},
        {384000, 44100, 1}, {8000, 44100, 2}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
        std::vector<int16_t> input(size_t(c.in) * c.channels);
        // Both channels follow the same sine over the frame number, the second 100 higher, so
        // mixed-up channels would change the output.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = int16_t(12000 * std::sin(0.01 * double(i / size_t(c.channels))) + (i % size_t(c.channels)) * 100);
        std::vector<int16_t> whole, pieces;
        cPcmResampler one(c.in, c.out, c.channels);
        one.Put(input.data(), size_t(c.in), whole);
        one.Flush(whole);
        // One second in: one second out, to the frame.
        EXPECT_EQ(whole.size(), size_t(c.out) * c.channels);
        cPcmResampler many(c.in, c.out, c.channels);
        size_t at = 0;
        // The pieces run 1, 4, 13, 40, 121, 364, 72 and on, never 0 and never above 1021, so the
        // cuts fall at many different places between two output frames.
        for (size_t piece = 1; at < size_t(c.in); piece = piece * 3 % 1021 + 1) {
            const size_t n = std::min(piece, size_t(c.in) - at);
            many.Put(input.data() + at * c.channels, n, pieces);
            at += n;
        }
        many.Flush(pieces);
        EXPECT_EQ(pieces, whole) << "pieces of any size give the same output";
        if (c.in == c.out) {
            EXPECT_EQ(whole, input) << "the same rate changes nothing";
        }
        // Each output frame lies on the curve through its neighbours.
        for (size_t k = 0; k + 1 < whole.size() / size_t(c.channels); k += 97) {
            // Output frame k lies at input position k x in / out: from 48000 to 44100, frame 97
            // lies at 105.58, between input frames 105 and 106. The first channel must lie between
            // those two values, with 2 allowed for rounding. Behind the last input frame that
            // frame serves as its own neighbour.
            const double position = double(k) * c.in / c.out;
            const size_t i = size_t(position);
            const int16_t lo = input[i * c.channels], hi = input[std::min(i + 1, size_t(c.in) - 1) * c.channels];
            EXPECT_GE(whole[k * c.channels], std::min(lo, hi) - 2) << "frame " << k;
            EXPECT_LE(whole[k * c.channels], std::max(lo, hi) + 2) << "frame " << k;
        }
    }
}

TEST(MovieAudio, TheResamplerFlushesWhenItsFramesLieBehindThePosition)
{
    // At 384 kHz to 44.1 kHz one output frame spans almost nine input
    // frames: after three frames the next position lies past all of them.
    cPcmResampler resampler(384000, 44100, 2);
    const int16_t frames[] = {100, -100, 200, -200, 300, -300};
    std::vector<int16_t> out;
    resampler.Put(frames, 3, out);
    resampler.Flush(out);
    // Output frame 0 lies exactly on the first input frame. The next would lie at 384000 / 44100 =
    // 8.71, while the input ends at frame 2.
    EXPECT_EQ(out, (std::vector<int16_t>{100, -100}));
    resampler.Flush(out);  // nothing held: nothing more
    EXPECT_EQ(out.size(), 2u);
}

// What a stretch of stereo PCM sounds like.
struct sSound {
    size_t frames = 0;
    bool channelsEqual = true;
    double hz = 0.0;        // from the upward zero crossings of the left channel
    int maxStep = 0;        // the largest jump between neighbouring samples
    double minWindowRms = 0.0, maxWindowRms = 0.0;  // over 10 ms windows
};

// Skips `edge` frames at each end (the sine starts and stops abruptly).
sSound Listen(const std::vector<int16_t>& pcm, size_t edge = 441)
{
    sSound s;
    s.frames = pcm.size() / 2;
    // With fewer than 1764 frames at the default edge, the pitch and levels stay 0, so a caller's
    // checks on them fail and do not pass on too little sound.
    if (s.frames < 4 * edge)
        return s;
    int crossings = 0;
    size_t first = 0, last = 0;
    // Above any level 16-bit samples can reach, so the first window replaces it.
    s.minWindowRms = 1e9;
    for (size_t i = edge; i + edge < s.frames; ++i) {
        const int l = pcm[2 * i], r = pcm[2 * i + 1];
        s.channelsEqual = s.channelsEqual && l == r;
        const int previous = pcm[2 * (i - 1)];
        s.maxStep = std::max(s.maxStep, std::abs(l - previous));
        if (previous < 0 && l >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 11 crossings whose first and last lie 441 frames apart
    // give 10 x 44100 / 441 = 1000 Hz. Fewer than two give 0, which also avoids a division by
    // zero.
    s.hz = crossings > 1 ? (crossings - 1) * 44100.0 / double(last - first) : 0.0;
    // 441 frames are 10 ms, ten whole periods of a 1 kHz sine, so the level of a window does not
    // depend on where in the wave it starts.
    for (size_t w = edge; w + 441 + edge < s.frames; w += 441) {
        double sum = 0;
        for (size_t i = w; i < w + 441; ++i)
            sum += double(pcm[2 * i]) * pcm[2 * i];
        const double rms = std::sqrt(sum / 441);
        s.minWindowRms = std::min(s.minWindowRms, rms);
        s.maxWindowRms = std::max(s.maxWindowRms, rms);
    }
    return s;
}

// Writes, opens and drains a movie in one go. The default chunk is one second of output: 44100
// frames x 2 channels x 2 bytes = 176400.
std::vector<int16_t> SoundOf(const sMoviePlan& plan, int chunk = 176400)
{
    auto movie = testmovie::Open(testmovie::Movie(plan));
    EXPECT_NE(movie->stream->GetAudio(), nullptr);
    return testmovie::ReadAllPcm(*movie->stream, chunk);
}

TEST(MovieAudio, EveryRateAndChannelCountPlaysAsStereo44100AtItsOwnSpeedWithoutGaps)
{
    // A 1 kHz sine at half scale: neighbouring samples at 44.1 kHz differ by
    // at most 2 pi 1000 / 44100 x 16384 = 2334; its RMS is 11585.
    struct sCase {
        int rate;
        int channels;
    };
    const sCase cases[] = {{22050, 1}, {22050, 2}, {32000, 1}, {44100, 2}, {48000, 1}, {48000, 2}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
        const std::vector<int16_t> pcm = SoundOf(testmovie::WithSine(sMoviePlan(), c.rate, c.channels, 2.0));
        const sSound s = Listen(pcm);
        EXPECT_NEAR(double(s.frames), 2.0 * 44100, 2048) << "two seconds of sound";
        EXPECT_TRUE(s.channelsEqual);
        EXPECT_NEAR(s.hz, 1000.0, 2.0) << "pitch and speed kept";
        // The bound is 3034, 30 % above the steepest step of the pure sine, which leaves room for
        // the loss of the Vorbis coding.
        EXPECT_LT(s.maxStep, 2334 * 13 / 10) << "no jump at a packet boundary";
        // A silence of 3 ms inside a 10 ms window would lower its level to the square root of 0.7,
        // about 0.84 of the full one, and fail here.
        EXPECT_GT(s.minWindowRms, 11585 * 0.85) << "no gap";
        EXPECT_LT(s.maxWindowRms, 11585 * 1.15);
    }
}

// One mono sample at 22050 Hz becomes two frames at 44100 Hz, each of two channels with 2 bytes: 2
// x 2 x 2 = 8.
TEST(MovieAudio, MonoAt22050GivesEightBytesASample)
{
    auto movie = testmovie::Open(testmovie::Movie(testmovie::WithSine(sMoviePlan(), 22050, 1, 1.0)));
    WebmVorbisAudioData* audio = movie->stream->GetAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->SourceRate(), 22050);
    EXPECT_EQ(audio->SourceChannels(), 1);
    const std::vector<int16_t> pcm = testmovie::ReadAllPcm(*movie->stream, 65536);
    // 22050 source samples (the last Vorbis block rounds up a little).
    EXPECT_NEAR(double(pcm.size() * 2) / 8.0, 22050.0, 1024.0);
}

TEST(MovieAudio, ReadsOfAnySizeDeliverTheSameSound)
{
    const sMoviePlan plan = testmovie::WithSine(sMoviePlan(), 22050, 1, 1.0);
    const std::vector<int16_t> whole = SoundOf(plan, 176400);
    // Makes sure that the comparisons below do not just find two empty or very short results
    // equal; one second is about 88200 samples.
    ASSERT_GT(whole.size(), 40000u);
    // 4098 is no multiple of the 4 bytes of a stereo frame, so each such read ends between a left
    // and a right sample and the next one has to go on from there.
    for (int chunk : {1000, 4096, 4098, 65536}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(SoundOf(plan, chunk), whole);
    }
}

TEST(MovieAudio, LacedSoundBlocksPlayLikeSinglePackets)
{
    const sMoviePlan single = testmovie::WithSine(sMoviePlan(), 22050, 2, 1.0);
    const std::vector<int16_t> expected = SoundOf(single);
    for (eLacing lacing : {eLacing::XIPH, eLacing::EBML}) {
        SCOPED_TRACE(int(lacing));
        sMoviePlan laced = single;
        // Five packets share a block and so a single block time, yet the output must match the
        // unlaced movie sample for sample.
        laced.packetsPerBlock = 5;
        laced.lacing = lacing;
        EXPECT_EQ(SoundOf(laced), expected);
    }
}

TEST(MovieAudio, TheEndOfTheTrackIsReportedByTheReadThatDeliversNothing)
{
    auto movie = testmovie::Open(testmovie::Movie(testmovie::WithSine(sMoviePlan(), 44100, 2, 0.5)));
    WebmVorbisAudioData* audio = movie->stream->GetAudio();
    ASSERT_NE(audio, nullptr);
    audio->playing = true;  // as when the sound device is open
    std::vector<unsigned char> buffer(40000);
    int got = 0, reads = 0;
    // Counts the full reads and stops at the first short one. Half a second is about 88200 bytes,
    // so two reads of 40000 are full and the third brings the rest.
    while ((got = movie->stream->Read(buffer.data(), int(buffer.size()), 0)) == int(buffer.size()))
        ++reads;
    EXPECT_GT(reads, 0);
    EXPECT_GT(got, 0) << "the last read that delivers is short";
    EXPECT_TRUE(audio->playing) << "and leaves the sound playing";
    EXPECT_TRUE(audio->endOfData);
    EXPECT_EQ(movie->stream->Read(buffer.data(), int(buffer.size()), 0), 0);
    EXPECT_FALSE(audio->playing) << "the next, empty read ends it";
    // Reading on after the end stays harmless: again 0 bytes.
    EXPECT_EQ(movie->stream->Read(buffer.data(), int(buffer.size()), 0), 0);

    // Stop ends the sound at once.
    auto other = testmovie::Open(testmovie::Movie(testmovie::WithSine(sMoviePlan(), 44100, 2, 0.5)));
    other->stream->GetAudio()->playing = true;
    other->stream->Stop();
    EXPECT_FALSE(other->stream->GetAudio()->playing);
}

TEST(MovieAudio, ACommentHeaderOf255BytesOrMoreIsRead)
{
    sMoviePlan plan = testmovie::WithSine(sMoviePlan(), 22050, 1, 1.0);
    plan.comment = std::string(400, 'c');
    sEncodedMovie encoded;
    ASSERT_TRUE(EncodeMovie(plan, encoded, nullptr));
    // Checks that the comment did push the header to 255 bytes or more, where its length needs a
    // second lacing byte. Otherwise the test would pass without trying that.
    ASSERT_GE(encoded.vorbisHeaders[1].size(), 255u);
    const sSound s = Listen(SoundOf(plan));
    EXPECT_NEAR(s.hz, 1000.0, 2.0);
    EXPECT_GT(s.minWindowRms, 11585 * 0.85);
}

TEST(MovieAudio, DamagedSoundHeadersLeaveTheMovieSilentWhileThePicturePlays)
{
    sMoviePlan plan = testmovie::WithSine(testmovie::Video(32, 32, 30, 10), 22050, 1, 0.3);
    sEncodedMovie encoded;
    ASSERT_TRUE(EncodeMovie(plan, encoded, nullptr));
    const std::vector<uint8_t> good = XiphLaceHeaders(encoded.vorbisHeaders);
    // A copy of the good headers with a single byte replaced, so each case damages one place.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> out = good;
        out[at] = value;
        return out;
    };
    // Start of the third header: one count byte and two lengths of one byte each, then the first
    // two headers. This holds as long as both are shorter than 255 bytes.
    const size_t setup = 3 + encoded.vorbisHeaders[0].size() + encoded.vorbisHeaders[1].size();
    struct sCase {
        const char* name;
        std::vector<uint8_t> codecPrivate;
        const char* codec;
        const char* logged;
    };
    // The expected message tells which step refuses the track: splitting the headers, starting the
    // Vorbis decoder, or the check of the codec name. Offset 3 is the packet type that opens the
    // identification header, and setup + 1 is the first letter of the "vorbis" mark behind the
    // setup header's type byte.
    const sCase cases[] = {
        {"no codec private data", {}, "A_VORBIS", "does not hold three laced headers"},
        {"two packets announced", changed(0, 1), "A_VORBIS", "does not hold three laced headers"},
        {"cut inside the lengths", std::vector<uint8_t>(good.begin(), good.begin() + 2), "A_VORBIS",
            "does not hold three laced headers"},
        {"lengths beyond the data", changed(1, 254), "A_VORBIS", "webm vorbis init error"},
        {"a damaged identification header", changed(3, 9), "A_VORBIS", "webm vorbis init error"},
        {"a damaged setup header", changed(setup + 1, 'X'), "A_VORBIS", "webm vorbis init error"},
        {"another codec", good, "A_OPUS", "is not Vorbis"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        cWebmMuxer mux;
        MuxMovie(plan, encoded, mux);
        // The same streams, the sound track's header replaced.
        cWebmMuxer damaged;
        const int v = damaged.AddTrack(VideoTrackOf(plan));
        sMuxTrack a = AudioTrackOf(plan, encoded);
        a.codecPrivate = c.codecPrivate;
        a.codec = c.codec;
        const int n = damaged.AddTrack(a);
        for (const sEncodedFrame& f : encoded.video)
            damaged.AddFrame(v, f.timeNs, f.key, f.data);
        for (const sEncodedFrame& f : encoded.audio)
            damaged.AddFrame(n, f.timeNs, true, f.data);
        // Set up before the movie is opened, so that what is logged while the sound headers are
        // read is caught.
        StderrCapture log;
        auto movie = testmovie::Open(damaged.Finish());
        EXPECT_EQ(movie->stream->GetAudio(), nullptr);
        unsigned char pcm[4096];
        EXPECT_EQ(movie->stream->Read(pcm, sizeof pcm, 0), 0);
        ASSERT_NE(movie->stream->GetVideo(), nullptr);
        cFrameTarget target(32, 32);
        movie->stream->Play();
        // Play without an Update leaves the movie at its start, so the picture written must be
        // frame 0.
        EXPECT_EQ(movie->stream->GetCurrentFrame(target.data), 1);
        EXPECT_EQ(target.TakeIndex(32, 32), 0);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    }
}

}  // namespace

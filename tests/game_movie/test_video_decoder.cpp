// The VP8 decoder of a movie's video track on movies the tests write:
// pacing against the clock (at most one frame a request), the jump to a key
// frame when far behind, looping, the end of a movie, the frame rate with and
// without the track's FrameRate element, and tracks or frames the codec
// cannot take.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "stderr_capture.h"
#include "support_movies.h"
#include "webm_movie_manager.h"
#include "webm_video_data.h"

namespace {

using testmovie::cFrameTarget;

// A movie of DrawFrameIndex pictures opened for playback, its decoder
// driven with a clock of the test's own.
struct sPlayback {
    explicit sPlayback(const sMoviePlan& plan) : movie(testmovie::Open(testmovie::Movie(plan))), target(plan.width, plan.height), width(plan.width), height(plan.height)
    {
        video = movie->stream->GetVideo();
        EXPECT_NE(video, nullptr);
        if (video)
            video->Restart();
    }
    // The decoder's answer at that clock and the picture it wrote (-1: none).
    std::pair<int, int> At(double time)
    {
        clock = time;
        const int answer = video->GetCurrentFrame(clock, target.data);
        return {answer, target.TakeIndex(width, height)};
    }
    std::unique_ptr<testmovie::sOpenMovie> movie;
    cFrameTarget target;
    int width, height;
    WebmVideoData* video = nullptr;
    double clock = 0.0;
};

// Asks a restarted decoder for frames 0 .. count - 1 at their times (30 a
// second; each is due): the picture each wrote into a 64 x 64 target (-1:
// none).
std::vector<int> PlayAtThirty(WebmVideoData* video, int count)
{
    video->Restart();
    cFrameTarget target(64, 64);
    std::vector<int> shown;
    for (int frame = 0; frame < count; ++frame) {
        double clock = frame / 30.0;
        EXPECT_EQ(video->GetCurrentFrame(clock, target.data), 1) << "frame " << frame;
        shown.push_back(target.TakeIndex(64, 64));
    }
    return shown;
}

TEST(VideoDecoder, FramesArePacedAgainstTheClockOneAtATime)
{
    sPlayback p(testmovie::Video(64, 64, 30, 90));
    ASSERT_NE(p.video, nullptr);
    EXPECT_FLOAT_EQ(p.video->GetFrameRate(), 30.0f);
    struct sStep {
        double clock;
        int answer;
        int picture;
    };
    const sStep steps[] = {
        {0.0, 1, 0},         // frame 0 is due at once
        {0.0, 0, -1},        // frame 1 is not due before 1/30 s
        {0.02, 0, -1},
        {1.0 / 30, 1, 1},
        {0.2, 1, 2},         // six frames due: one a request, in order
        {0.2, 1, 3},
        {0.2, 1, 4},
        {0.2, 1, 5},
        {0.2, 1, 6},
        {0.2, 0, -1},        // caught up
    };
    for (const sStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "clock " << s.clock);
        const auto got = p.At(s.clock);
        EXPECT_EQ(got.first, s.answer);
        EXPECT_EQ(got.second, s.picture);
    }
    // At 1.0 s with 30 pictures shown, the 31st (frame 30) is due; with 31
    // shown nothing is.
    for (int frame = 7; frame < 30; ++frame)
        ASSERT_EQ(p.At(frame / 30.0).second, frame);
    EXPECT_EQ(p.At(1.0), std::make_pair(1, 30));
    EXPECT_EQ(p.At(1.0), std::make_pair(0, -1));
    EXPECT_TRUE(p.video->is_playing());
}

TEST(VideoDecoder, FarBehindTheClockTheDecoderJumpsToTheNextKeyFrame)
{
    // Key frames at 0, 1, 2 ... 6 s.
    sPlayback p(testmovie::Video(64, 64, 30, 200, 30));
    ASSERT_NE(p.video, nullptr);
    for (int frame = 0; frame <= 15; ++frame)
        ASSERT_EQ(p.At(frame / 30.0).second, frame);
    // 5.0 s is 150 frames: more than ten ahead of 16 shown.  Each request
    // jumps to the next key frame at or before the clock, until the picture
    // of 5.0 s is shown; then reading goes on frame by frame (the key frame
    // at 6 s is not due).
    for (int frame : {30, 60, 90, 120, 150})
        EXPECT_EQ(p.At(5.0), std::make_pair(1, frame));
    EXPECT_EQ(p.At(5.0), std::make_pair(0, -1));
    EXPECT_EQ(p.At(151.5 / 30), std::make_pair(1, 151));
    EXPECT_EQ(p.At(152.5 / 30), std::make_pair(1, 152));
    // Ten behind or fewer: no jump.
    sPlayback q(testmovie::Video(64, 64, 30, 200, 30));
    for (int frame = 0; frame <= 15; ++frame)
        ASSERT_EQ(q.At(frame / 30.0).second, frame);
    for (int frame = 16; frame <= 20; ++frame)
        EXPECT_EQ(q.At(26 / 30.0).second, frame);
}

TEST(VideoDecoder, ALoopingMovieWrapsAndPutsTheClockBack)
{
    auto movie = testmovie::Open(testmovie::Movie(testmovie::Video(64, 64, 30, 10)));
    WebmStream& stream = *movie->stream;
    ASSERT_NE(stream.GetVideo(), nullptr);
    cFrameTarget target(64, 64);
    stream.SetLoop(true);
    stream.Play();
    std::vector<int> shown;
    for (int step = 0; step < 25; ++step) {
        if (stream.GetCurrentFrame(target.data))
            shown.push_back(target.TakeIndex(64, 64));
        if (shown.size() == 11) {
            EXPECT_DOUBLE_EQ(stream.GetClock(), 0.0) << "the wrap puts the clock back";
        }
        stream.Update(1.0f / 30);
    }
    std::vector<int> expected;
    for (int i = 0; i < 25; ++i)
        expected.push_back(i % 10);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(stream.GetVideo()->is_playing()) << "a looping movie never ends by itself";

    // Play starts again from the first frame, the clock at 0.
    stream.Update(0.5f);
    stream.Play();
    EXPECT_DOUBLE_EQ(stream.GetClock(), 0.0);
    ASSERT_EQ(stream.GetCurrentFrame(target.data), 1);
    EXPECT_EQ(target.TakeIndex(64, 64), 0);
}

TEST(VideoDecoder, AMovieThatEndsKeepsItsLastPicture)
{
    sPlayback p(testmovie::Video(64, 64, 30, 10));
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ(p.At(frame / 30.0).second, frame);
    EXPECT_TRUE(p.video->is_playing());
    // Due but nothing left: the request is answered, no picture reaches the
    // target, and the decoder has ended.
    EXPECT_EQ(p.At(11 / 30.0), std::make_pair(1, -1));
    EXPECT_FALSE(p.video->is_playing());
    EXPECT_EQ(p.At(1.0), std::make_pair(1, -1));
    EXPECT_EQ(p.At(2.0), std::make_pair(1, -1));

    p.video->Restart();
    EXPECT_TRUE(p.video->is_playing());
    EXPECT_EQ(p.At(0.0), std::make_pair(1, 0));
    p.video->stop();
    EXPECT_FALSE(p.video->is_playing());
}

TEST(VideoDecoder, TheFrameRateComesFromTheTrackOrFromItsFirstFrames)
{
    struct sCase {
        const char* name;
        double fps;
        int frames;
        bool element;
        float expected;
    };
    const sCase cases[] = {
        {"FrameRate element", 25.0, 10, true, 25.0f},
        {"61 frames spanning 2 s", 30.0, 90, false, 30.0f},
        {"61 frames spanning 2.5 s", 24.0, 90, false, 24.0f},
        {"fewer frames than sampled", 10.0, 12, false, 10.0f},
        {"one frame: no span to measure", 30.0, 1, false, 30.0f},
        {"one frame at 12 fps", 12.0, 1, false, 30.0f},
        {"an absurd FrameRate element", 1e12, 10, true, 30.0f},  // estimated instead
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        sMoviePlan plan = testmovie::Video(32, 32, c.fps, c.frames);
        plan.frameRateElement = c.element;
        sPlayback p(plan);
        ASSERT_NE(p.video, nullptr);
        EXPECT_NEAR(p.video->GetFrameRate(), c.expected, 1e-3);
        EXPECT_EQ(p.At(0.0), std::make_pair(1, 0)) << "the first picture plays";
    }
}

TEST(VideoDecoder, AbsurdTimesDoNotOverflowTheFrameCount)
{
    // Key blocks far apart in time: the jump to the second puts the count
    // of pictures shown at its highest.
    sEncodedMovie encoded;
    const sMoviePlan plan = testmovie::Video(32, 32, 30, 3, 1);
    ASSERT_TRUE(EncodeMovie(plan, encoded, nullptr));
    cWebmMuxer mux;
    mux.SetTimecodeScale(1000000000);  // timecodes in seconds
    const int track = mux.AddTrack(VideoTrackOf(plan));
    mux.AddFrame(track, 0, true, encoded.video[0].data);
    mux.AddFrame(track, 2000000000000000000ll, true, encoded.video[1].data);  // 2e9 s: 6e10 frames
    mux.AddFrame(track, 2000000001000000000ll, true, encoded.video[2].data);
    sPlayback p(testmovie::Video(32, 32, 30, 3));
    p.movie = testmovie::Open(mux.Finish());
    p.video = p.movie->stream->GetVideo();
    ASSERT_NE(p.video, nullptr);
    p.video->Restart();
    EXPECT_EQ(p.At(0.0), std::make_pair(1, 0));
    EXPECT_EQ(p.At(3e9), std::make_pair(1, 1));
    EXPECT_EQ(p.At(1e300), std::make_pair(1, 2));
    EXPECT_EQ(p.At(1e300), std::make_pair(1, -1));
}

TEST(VideoDecoder, TwoVideoTracksPlayTheLast)
{
    sEncodedMovie small, large;
    ASSERT_TRUE(EncodeMovie(testmovie::Video(32, 32, 30, 5), small, nullptr));
    ASSERT_TRUE(EncodeMovie(testmovie::Video(64, 48, 30, 5), large, nullptr));
    cWebmMuxer mux;
    MuxMovie(testmovie::Video(32, 32, 30, 5), small, mux);
    MuxMovie(testmovie::Video(64, 48, 30, 5), large, mux);
    auto movie = testmovie::Open(mux.Finish());
    ASSERT_NE(movie->stream->GetVideo(), nullptr);
    EXPECT_EQ(movie->stream->GetVideo()->GetWidth(), 64);
    EXPECT_EQ(movie->stream->GetVideo()->GetHeight(), 48);
}

TEST(VideoDecoder, TracksTheCodecCannotTakeGiveAMovieWithoutPicture)
{
    sEncodedMovie encoded;
    const sMoviePlan plan = testmovie::Video(32, 32, 30, 3);
    ASSERT_TRUE(EncodeMovie(plan, encoded, nullptr));
    struct sCase {
        const char* name;
        const char* codec;
        int width, height;
        const char* logged;
    };
    const sCase cases[] = {
        {"another codec", "V_VP9", 32, 32, "is not VP8"},
        {"no width", "V_VP8", 0, 32, "cannot be shown"},
        {"wider than any texture", "V_VP8", 9000, 32, "cannot be shown"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        cWebmMuxer mux;
        sMuxTrack track = VideoTrackOf(plan);
        track.codec = c.codec;
        track.width = c.width;
        track.height = c.height;
        const int n = mux.AddTrack(track);
        for (const sEncodedFrame& f : encoded.video)
            mux.AddFrame(n, f.timeNs, f.key, f.data);
        StderrCapture log;
        auto movie = testmovie::Open(mux.Finish());
        EXPECT_EQ(movie->stream->GetVideo(), nullptr);
        cFrameTarget target(32, 32);
        movie->stream->Play();
        EXPECT_EQ(movie->stream->GetCurrentFrame(target.data), 0);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    }
}

TEST(VideoDecoder, AFrameThatDoesNotDecodeIsLoggedAndPlaybackGoesOn)
{
    const sMoviePlan plan = testmovie::Video(64, 64, 30, 20, 10);
    sEncodedMovie encoded;
    ASSERT_TRUE(EncodeMovie(plan, encoded, nullptr));
    ASSERT_TRUE(encoded.video[10].key);
    encoded.video[4].data.assign(3, 0xFF);  // an inter frame that is not VP8
    cWebmMuxer mux;
    MuxMovie(plan, encoded, mux);
    auto movie = testmovie::Open(mux.Finish());
    WebmVideoData* video = movie->stream->GetVideo();
    ASSERT_NE(video, nullptr);
    StderrCapture log;
    const std::vector<int> shown = PlayAtThirty(video, 20);
    EXPECT_NE(log.Text().find("Failed to decode frame"), std::string::npos) << log.Text();
    EXPECT_EQ(shown[3], 3);
    EXPECT_EQ(shown[4], -1) << "no picture for the damaged frame: the texture keeps frame 3";
    for (int frame = 10; frame < 20; ++frame)
        EXPECT_EQ(shown[size_t(frame)], frame) << "from the next key frame on";
}

// A key frame states the size of its picture and the codec makes (and
// clears) buffers of that size before it decodes anything: a key frame
// larger than the track's picture is refused before the codec sees it, with
// the frames after it up to the next key frame the codec takes.  A damaged
// 5 KB movie whose key frames stated 16336 x 16351 cleared 400 MB a frame.
TEST(VideoDecoder, KeyFramesLargerThanTheTrackAreRefusedBeforeTheCodec)
{
    const sMoviePlan plan = testmovie::Video(64, 64, 30, 20, 10);
    sEncodedMovie encoded;
    ASSERT_TRUE(EncodeMovie(plan, encoded, nullptr));
    ASSERT_TRUE(encoded.video[0].key && encoded.video[10].key);
    struct sCase {
        const char* name;
        int trackSide;      // the track's width and height
        int statedSide;     // the size frame 0 states (0: as encoded)
        int firstShown;     // the first frame with a picture (-1: none)
    };
    const sCase cases[] = {
        {"as encoded", 64, 0, 0},
        {"frame 0 states 16000 x 16000", 64, 16000, 10},
        {"every frame larger than the track", 32, 0, -1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        sEncodedMovie movieFrames = encoded;
        std::vector<uint8_t>& key = movieFrames.video[0].data;
        ASSERT_GE(key.size(), 10u);
        ASSERT_EQ(key[3], 0x9d);  // the key frame's start code, then 14-bit sides
        if (c.statedSide > 0) {
            key[6] = uint8_t(c.statedSide & 0xFF);
            key[7] = uint8_t(c.statedSide >> 8);
            key[8] = uint8_t(c.statedSide & 0xFF);
            key[9] = uint8_t(c.statedSide >> 8);
        }
        cWebmMuxer mux;
        sMuxTrack track = VideoTrackOf(plan);
        track.width = c.trackSide;
        track.height = c.trackSide;
        const int n = mux.AddTrack(track);
        for (const sEncodedFrame& f : movieFrames.video)
            mux.AddFrame(n, f.timeNs, f.key, f.data);
        auto movie = testmovie::Open(mux.Finish());
        WebmVideoData* video = movie->stream->GetVideo();
        ASSERT_NE(video, nullptr);
        StderrCapture log;
        const std::vector<int> shown = PlayAtThirty(video, 20);
        int firstShown = -1;
        for (int frame = 0; frame < 20 && firstShown < 0; ++frame)
            if (shown[size_t(frame)] >= 0)
                firstShown = frame;
        EXPECT_EQ(firstShown, c.firstShown);
        if (firstShown >= 0) {
            EXPECT_EQ(shown[size_t(firstShown)], firstShown);
        }
        const bool refused = log.Text().find("a key frame of") != std::string::npos;
        EXPECT_EQ(refused, c.firstShown != 0) << log.Text();
    }
}

}  // namespace

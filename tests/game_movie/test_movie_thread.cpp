// The movie decode manager and its decode thread: the manager without a
// thread, the thread's queue (one entry a decoder, events reset and
// signalled, cancelling a queued decoder and one being decoded, decoders
// taking turns), and a movie decoded on the thread showing the pictures it
// shows on the game thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "resource_manager.h"
#include "support_movies.h"
#include "webm_movie_manager.h"
#include "webm_video_data.h"

namespace {

using testmovie::cFrameTarget;

// A decoder that records its decodes, can be held inside one, and can
// queue itself again as the video decoder does.
class cFakeDecoder final : public MovieDecoderBase {
public:
    cFakeDecoder(char name, std::vector<char>& log, std::mutex& lock) : m_name(name), m_log(log), m_logLock(lock) {}
    ~cFakeDecoder() = default;

    void DecodeNextFrame() override
    {
        entered.store(true);
        if (hold.load())
            release.WaitForEvent(INFINITE);
        {
            std::lock_guard<std::mutex> guard(m_logLock);
            m_log.push_back(m_name);
        }
        ++decodes;
        finished.store(true);
        if (requeue && requeue.load() > 0) {
            --requeue;
            thread->AddToDecode(this);
        }
    }

    std::atomic<int> decodes{0};
    std::atomic<bool> hold{false}, entered{false}, finished{false};
    std::atomic<int> requeue{0};
    WebmMovieThread* thread = nullptr;
    cEvent release{false, false};

private:
    char m_name;
    std::vector<char>& m_log;
    std::mutex& m_logLock;
};

bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 400; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class MovieThreadTest : public ::testing::Test {
protected:
    void SetUp() override { SingletoneManager::process().DeleteAll(); }
    void TearDown() override { SingletoneManager::process().DeleteAll(); }
    std::vector<char> log;
    std::mutex logLock;
};

TEST_F(MovieThreadTest, WithoutAThreadTheManagerOnlySharesItsValues)
{
    WebmMovieManager::Initialize(0, false);
    WebmMovieManager* manager = Singletone<WebmMovieManager>::instance();
    EXPECT_FALSE(manager->HasDecodeThread());
    cFakeDecoder d('a', log, logLock);
    d.FrameEvent().Set();
    manager->AddToDecode(&d);
    manager->CancelDecode(&d);
    EXPECT_EQ(d.FrameEvent().WaitForEvent(0), WAIT_OBJECT_0) << "untouched";
    EXPECT_EQ(d.decodes.load(), 0);
    EXPECT_EQ(WebmMovieManager::m_shader, "movie_shader");
    EXPECT_EQ(WebmMovieManager::remapY[17], 1);
    EXPECT_EQ(WebmMovieManager::remapY[235], 255);
    EXPECT_TRUE(Singletone<cResourceManager>::instance()->IsRegistered("webm"));
    EXPECT_EQ(Singletone<cResourceManager>::instance()->GetTypeByExt("webm"), "webm");
}

TEST_F(MovieThreadTest, TheQueueHoldsADecoderOnceAndCancelsItSafely)
{
    WebmMovieThread thread;
    cFakeDecoder a('a', log, logLock), b('b', log, logLock), c('c', log, logLock);
    // a is held inside its decode, so the queue stands still behind it.
    a.hold = true;
    thread.AddToDecode(&a);
    ASSERT_TRUE(Eventually([&] { return a.entered.load(); }));

    b.FrameEvent().Set();
    thread.AddToDecode(&b);
    EXPECT_EQ(b.FrameEvent().WaitForEvent(0), WAIT_TIMEOUT) << "queuing resets the frame event";
    b.FrameEvent().Set();
    thread.AddToDecode(&b);  // already queued: still once, the event reset again
    EXPECT_EQ(b.FrameEvent().WaitForEvent(0), WAIT_TIMEOUT);
    thread.AddToDecode(&c);
    thread.CancelDecode(&c);  // queued, not decoding: taken out, its waiter released
    EXPECT_EQ(c.FrameEvent().WaitForEvent(0), WAIT_OBJECT_0);

    // Cancelling the decoder being decoded returns only once its decode
    // has ended.
    auto cancel = std::async(std::launch::async, [&] { thread.CancelDecode(&a); });
    EXPECT_EQ(cancel.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(a.finished.load());
    a.release.Set();
    ASSERT_EQ(cancel.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(a.finished.load());

    ASSERT_TRUE(Eventually([&] { return b.decodes.load() == 1; }));
    EXPECT_EQ(b.FrameEvent().WaitForEvent(1000), WAIT_OBJECT_0) << "signalled when its decode is done";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(b.decodes.load(), 1);
    EXPECT_EQ(c.decodes.load(), 0);
    std::lock_guard<std::mutex> guard(logLock);
    EXPECT_EQ(std::string(log.begin(), log.end()), "ab");

    cFakeDecoder idle('i', log, logLock);
    thread.CancelDecode(&idle);  // neither queued nor decoding: only the event
    EXPECT_EQ(idle.FrameEvent().WaitForEvent(0), WAIT_OBJECT_0);
}

TEST_F(MovieThreadTest, DecodersThatQueueThemselvesAgainTakeTurns)
{
    WebmMovieThread thread;
    cFakeDecoder a('a', log, logLock), b('b', log, logLock);
    a.thread = b.thread = &thread;
    a.hold = true;  // both are queued before the first decode ends
    a.requeue = 3;
    b.requeue = 3;
    thread.AddToDecode(&a);
    ASSERT_TRUE(Eventually([&] { return a.entered.load(); }));
    thread.AddToDecode(&b);
    a.hold = false;
    a.release.Set();
    ASSERT_TRUE(Eventually([&] { return a.decodes.load() == 4 && b.decodes.load() == 4; }));
    thread.CancelDecode(&a);
    thread.CancelDecode(&b);
    std::lock_guard<std::mutex> guard(logLock);
    EXPECT_EQ(std::string(log.begin(), log.end()), "abababab");
}

// Asks until the thread has the due frame ready.
int Request(WebmVideoData& video, double clock, cFrameTarget& target, int width, int height)
{
    for (int i = 0; i < 2000; ++i) {
        double c = clock;
        if (video.GetCurrentFrame(c, target.data))
            return target.TakeIndex(width, height);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no frame at " << clock;
    return -2;
}

TEST_F(MovieThreadTest, AMovieDecodedOnTheThreadShowsTheSamePictures)
{
    WebmMovieManager::Initialize(0, true);
    ASSERT_TRUE(Singletone<WebmMovieManager>::instance()->HasDecodeThread());
    const std::vector<uint8_t> bytes = testmovie::Movie(testmovie::Video(64, 64, 30, 60, 30));
    auto movie = testmovie::Open(bytes);
    WebmStream& stream = *movie->stream;
    WebmVideoData* video = stream.GetVideo();
    ASSERT_NE(video, nullptr);
    cFrameTarget target(64, 64);
    stream.Play();
    std::vector<int> shown;
    for (int frame = 0; frame < 12; ++frame)
        shown.push_back(Request(*video, frame / 30.0, target, 64, 64));
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Far behind: the frame the thread had read ahead comes first, then its
    // next read jumps to the key frame at 1 s.
    EXPECT_EQ(Request(*video, 1.5, target, 64, 64), 12);
    EXPECT_EQ(Request(*video, 1.5, target, 64, 64), 30);

    // Stopped right after a restart, the decoder stays queued: its first
    // frame still arrives for the request waiting for it.
    stream.Play();
    stream.Stop();
    double clock = 0.0;
    EXPECT_EQ(video->GetCurrentFrame(clock, target.data), 1);
    EXPECT_EQ(target.TakeIndex(64, 64), 0);

    // A looping movie wraps on the thread too.
    auto looped = testmovie::Open(testmovie::Movie(testmovie::Video(32, 32, 30, 4)));
    cFrameTarget small(32, 32);
    looped->stream->SetLoop(true);
    looped->stream->Play();
    std::vector<int> loop;
    for (int frame = 0; frame < 9; ++frame) {
        loop.push_back(Request(*looped->stream->GetVideo(), looped->stream->GetClock(), small, 32, 32));
        looped->stream->Update(1.0f / 30);
    }
    EXPECT_EQ(loop, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    // Streams go while their decoders are queued.
    movie.reset();
    looped.reset();
}

// An alpha movie follows its colour movie picture for picture, on the
// thread too: forward (decoding the pictures between, or from a key frame
// between), and back to a picture behind (from the key frame before it),
// while the thread reads ahead.
TEST_F(MovieThreadTest, ADecoderOnTheThreadFollowsPicturesForwardAndBack)
{
    WebmMovieManager::Initialize(0, true);
    auto movie = testmovie::Open(testmovie::Movie(testmovie::Video(64, 64, 30, 60, 25)));
    WebmVideoData* video = movie->stream->GetVideo();
    ASSERT_NE(video, nullptr);
    cFrameTarget target(64, 64);
    movie->stream->Play();
    std::vector<int> shown;
    for (int number : {0, 1, 2, 40, 41, 7, 8, 59}) {
        video->FollowPicture(number, target.data);
        shown.push_back(target.TakeIndex(64, 64));
        EXPECT_EQ(video->ShownPicture(), number);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the thread reads ahead
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 40, 41, 7, 8, 59}));
    // Past its end (a longer colour movie) it stays at its last picture.
    for (int number : {60, 80})
        EXPECT_FALSE(video->FollowPicture(number, target.data)) << number;
    EXPECT_TRUE(video->FollowPicture(30, target.data));
    EXPECT_EQ(target.TakeIndex(64, 64), 30);
    movie.reset();
}

}  // namespace

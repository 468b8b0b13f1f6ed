// Movies as resources: the "webm" type read in place from a pack, the movie
// reader as a sound reader (its format, its playbacks each with a stream of
// their own, the end of the sound), movies without sound or picture, damaged
// movies that load as readers showing nothing, the table of movies by name,
// and the textures a reader makes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "pack_writer.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "support_movies.h"
#include "webm_movie_manager.h"
#include "webm_movie_resource.h"
#include "webm_stream.h"
#include "webm_video_data.h"
#include "webm_vorbis_audio_data.h"

namespace {

using testmovie::cFrameTarget;

// Copies by range, so zero bytes inside a movie survive and an empty vector gives an empty entry.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class MovieResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with new managers, so movies registered from one test's pack are not
        // found in the next. The resource root has to be set before a pack is loaded by its
        // relative name.
        SingletoneManager::process().DeleteAll();
        Manager()->SetResourceRoot(dir.path());
        WebmMovieManager::Initialize(0, false);
    }
    // Runs after the test's own res_ptr locals are gone and before the fixture's scratch folder is
    // destroyed, so the managers go while the folder still exists.
    void TearDown() override { SingletoneManager::process().DeleteAll(); }
    cResourceManager* Manager() { return Singletone<cResourceManager>::instance(); }
    // Takes no reference and so does not load the movie: a registered but unloaded movie comes
    // back as an object without readers, an unknown name as null.
    WebmMovieResourceBase* Movie(const std::string& name) { return Manager()->GetRawPtr<WebmMovieResourceBase>(name); }

    // A pack of the given movies (stored plain, as the packer stores
    // movies) and a small data entry, mounted.
    void MountPack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& movies)
    {
        cPackWriter writer;
        // A failed ASSERT leaves only this helper, not the calling test, which is why the tests
        // check their movie again after mounting.
        for (const auto& m : movies)
            ASSERT_TRUE(writer.AddEntry("webm", m.first, Text(m.second)));
        ASSERT_TRUE(writer.AddEntry("data", "beside", "bytes beside the movies"));
        ASSERT_TRUE(writer.WriteFile(dir.Abs("movies.pak")));
        ASSERT_TRUE(Manager()->LoadFile("movies.pak"));
    }

    ScratchDir dir{"movie_test"};
};

// Sound and picture both last half a second: 15 pictures at 30 a second, and 0.5 s of sine. The
// check on the end of the sound counts on that length.
const sMoviePlan kPlan = testmovie::WithSine(testmovie::Video(64, 48, 30, 15), 22050, 1, 0.5);

TEST_F(MovieResourceTest, AMovieIsASoundResourceReadInPlaceFromItsPack)
{
    const std::vector<uint8_t> bytes = testmovie::Movie(kPlan);
    MountPack({{"intro", bytes}});
    res_ptr<WebmMovieResourceBase> movie("intro");
    ASSERT_FALSE(movie.empty());
    EXPECT_STREQ(movie->GetType(), "webm");
    EXPECT_FALSE(movie->IsArchivingAllowed());
    EXPECT_EQ(Manager()->GetRawPtr<cSoundResource>("intro"), movie.get()) << "also a sound";
    ASSERT_NE(movie->audio(), nullptr);
    EXPECT_EQ(movie->GetReader(), movie->audio()) << "a movie with sound has a sound reader";
    ASSERT_NE(movie->video(), nullptr);
    // One reader object serves both interfaces. The casts bring the two pointers to their common
    // base, since the addresses of the two interfaces need not be equal.
    EXPECT_EQ(static_cast<WebmMovieReader*>(movie->video()), static_cast<WebmMovieReader*>(movie->audio()));

    cSoundFormatReader* reader = movie->GetReader();
    // The format describes the decoded sound, not the track, which was planned with 22050 and one
    // channel. Two channels of 16 bits make a block of 4 bytes, and 44100 x 4 = 176400 bytes a
    // second.
    const sWaveFormat* f = reader->GetFormat();
    EXPECT_EQ(f->formatTag, 1);
    EXPECT_EQ(f->channels, 2);
    EXPECT_EQ(f->samplesPerSec, 44100u);
    EXPECT_EQ(f->avgBytesPerSec, 176400u);
    EXPECT_EQ(f->blockAlign, 4);
    EXPECT_EQ(f->bitsPerSample, 16);
    EXPECT_EQ(f->extraSize, 20);
    EXPECT_TRUE(IsPlayableSoundFormat(*f, "movie"));
    EXPECT_EQ(reader->GetLength(), 0.0f);
    // The size is that of the whole movie file, not of the decoded sound, and the length is given
    // as 0.
    EXPECT_EQ(reader->GetSoundDataSize(), int(bytes.size()));
    sRect size;
    movie->video()->GetSize(size);
    EXPECT_EQ(size.right, 64);
    EXPECT_EQ(size.bottom, 48);

    // A playback reads its sound and its pictures from the pack.
    sSoundFormatData playback;
    // Restart comes first because it gives the playback its stream; Play and Read then work on
    // that stream.
    reader->Restart(playback);
    movie->video()->Play(playback);
    std::vector<unsigned char> pcm(8000);
    // The count is in bytes: 8000 bytes are 2000 stereo samples, and the playback's total grows by
    // the same number.
    EXPECT_EQ(reader->Read(playback, pcm.data(), int(pcm.size())), 8000);
    EXPECT_EQ(playback.total, 8000u);
    cFrameTarget target(64, 48);
    EXPECT_EQ(movie->video()->GetCurrentFrame(playback, target.data), 1);
    // No Update has moved the time, so the picture is still the first one.
    EXPECT_EQ(target.TakeIndex(64, 48), 0);
    res_ptr<cDataResource> beside("beside");
    ASSERT_FALSE(beside.empty()) << "the pack's other entries still read";

    // Unloaded with the last reference; loaded again with the next.
    movie = (WebmMovieResourceBase*)nullptr;
    // The movie stays in the table after its last reference; only its readers are gone.
    EXPECT_EQ(Movie("intro")->audio(), nullptr);
    EXPECT_EQ(Movie("intro")->GetReader(), nullptr);
    res_ptr<WebmMovieResourceBase> again("intro");
    EXPECT_NE(again->audio(), nullptr);
}

TEST_F(MovieResourceTest, EachPlaybackHasAStreamOfItsOwn)
{
    MountPack({{"intro", testmovie::Movie(kPlan)}});
    res_ptr<WebmMovieResourceBase> movie("intro");
    ASSERT_FALSE(movie.empty());
    cSoundFormatReader* reader = movie->audio();
    WebmVideoStreamBase* video = movie->video();
    sSoundFormatData a, b;
    // Before Restart the calls answer with zero, false or no bytes instead of failing.
    EXPECT_EQ(video->GetTime(a), 0.0f) << "no stream before Restart";
    EXPECT_FALSE(video->IsPlaying(a));
    unsigned char pcm[4000];
    EXPECT_EQ(reader->Read(a, pcm, sizeof pcm), 0);

    // The flag is set before Restart, which carries it over into the new stream; b keeps the
    // default and does not loop.
    a.looped = true;
    reader->Restart(a);
    reader->Restart(b);
    EXPECT_TRUE(video->IsLoop(a));
    EXPECT_FALSE(video->IsLoop(b));
    ASSERT_NE(WebmMovieReader::StreamOf(a), WebmMovieReader::StreamOf(b));
    video->Play(a);
    video->Play(b);
    video->Update(a, 0.25f);
    EXPECT_FLOAT_EQ(video->GetTime(a), 0.25f);
    EXPECT_FLOAT_EQ(video->GetTime(b), 0.0f);

    // Reading one playback leaves the other where it was.
    std::vector<unsigned char> first(4000), second(4000);
    // Five reads leave in first the bytes from 16000 to 20000, which must differ from the start,
    // while b's first read must equal that of the fresh playback c.
    for (int i = 0; i < 5; ++i)
        reader->Read(a, first.data(), 4000);
    reader->Read(b, second.data(), 4000);
    std::vector<unsigned char> fromStart(4000);
    sSoundFormatData c;
    reader->Restart(c);
    reader->Read(c, fromStart.data(), 4000);
    EXPECT_EQ(second, fromStart);
    EXPECT_NE(first, fromStart);
    EXPECT_EQ(reader->Read(b, nullptr, 4000), 0) << "no buffer: nothing read";

    // The sound ends (it never loops) and says so in the read state.
    int total = 4000, got = 0;
    // The total starts at 4000 for the block b has already read; the read without a buffer added
    // nothing. The loop ends with the first read that gives no bytes.
    while ((got = reader->Read(b, pcm, sizeof pcm)) > 0)
        total += got;
    EXPECT_TRUE(b.ended);
    EXPECT_EQ(b.total, uint32_t(total));
    // Four bytes make one stereo sample, so about 22050 samples are expected; the margin of 2048
    // is some 46 ms.
    EXPECT_NEAR(total / 4.0, 0.5 * 44100, 2048);

    // A new Restart replaces the stream: reading starts over.
    const WebmStream* old = WebmMovieReader::StreamOf(b);
    reader->Restart(b);
    // The old pointer is only compared and not followed, since the stream it named has been
    // replaced.
    EXPECT_NE(WebmMovieReader::StreamOf(b), old);
    EXPECT_FALSE(b.ended);
    EXPECT_EQ(b.total, 0u);
    EXPECT_EQ(reader->Read(b, pcm, sizeof pcm), int(sizeof pcm));

    // The setting is also written to the playback's own flag, from which the next Restart takes
    // it.
    video->SetLoop(b, true);
    EXPECT_TRUE(b.looped);
    video->Stop(b);
    EXPECT_FALSE(WebmMovieReader::StreamOf(b)->GetVideo()->is_playing());
}

TEST_F(MovieResourceTest, MoviesWithoutSoundOrWithoutPicture)
{
    MountPack({{"silent", testmovie::Movie(testmovie::Video(32, 32, 30, 5))},
        {"voice", testmovie::Movie(testmovie::WithSine(sMoviePlan(), 22050, 1, 0.3))}});
    res_ptr<WebmMovieResourceBase> silent("silent");
    ASSERT_FALSE(silent.empty());
    // A null GetReader tells the sound side there is nothing to play, but audio() still exists, as
    // Restart has to be called through it even for a silent movie.
    EXPECT_EQ(silent->GetReader(), nullptr) << "no player is made for a silent movie";
    ASSERT_NE(silent->audio(), nullptr);
    sSoundFormatData s;
    silent->audio()->Restart(s);
    silent->video()->Play(s);
    unsigned char pcm[1000];
    EXPECT_EQ(silent->audio()->Read(s, pcm, sizeof pcm), 0);
    EXPECT_TRUE(s.ended);
    EXPECT_TRUE(silent->video()->IsPlaying(s)) << "follows the picture";
    silent->video()->Stop(s);
    EXPECT_FALSE(silent->video()->IsPlaying(s));

    res_ptr<WebmMovieResourceBase> voice("voice");
    ASSERT_FALSE(voice.empty());
    EXPECT_NE(voice->GetReader(), nullptr);
    // The rectangle starts filled with ones, so the zeros below show that GetSize wrote them.
    sRect size(1, 1, 1, 1);
    voice->video()->GetSize(size);
    EXPECT_EQ(size.right, 0);
    EXPECT_EQ(size.bottom, 0);
    sSoundFormatData v;
    voice->audio()->Restart(v);
    voice->video()->Play(v);
    cFrameTarget target(32, 32);
    EXPECT_EQ(voice->video()->GetCurrentFrame(v, target.data), 0);
    WebmStream* stream = WebmMovieReader::StreamOf(v);
    ASSERT_NE(stream->GetAudio(), nullptr);
    // No sound player runs here, so the test sets the flag itself. Stop must clear it again, or a
    // movie without pictures would go on counting as playing.
    stream->GetAudio()->playing = true;
    EXPECT_TRUE(voice->video()->IsPlaying(v)) << "follows the sound";
    voice->video()->Stop(v);
    EXPECT_FALSE(voice->video()->IsPlaying(v));
}

TEST_F(MovieResourceTest, ADamagedMovieLoadsAsAReaderThatShowsNothing)
{
    const std::vector<uint8_t> good = testmovie::Movie(kPlan);
    struct sCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // The first three fail while the segment is being created. The last is the output of a muxer
    // that was given nothing, which gets past that step and fails in loading the segment.
    const sCase cases[] = {
        {"garbage", std::vector<uint8_t>(3000, 0x33), "Segment::CreateInstance() failed."},
        {"empty", {}, "Segment::CreateInstance() failed."},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size()) / 3),
            "Segment::CreateInstance() failed."},
        {"no track list", cWebmMuxer().Finish(), "Segment::Load() failed."},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (const sCase& c : cases)
        entries.push_back({c.name, c.bytes});
    MountPack(entries);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts before the res_ptr because the message is written while the movie
        // loads.
        StderrCapture log;
        res_ptr<WebmMovieResourceBase> movie(c.name);
        ASSERT_FALSE(movie.empty());
        EXPECT_EQ(movie->GetReader(), nullptr);
        ASSERT_NE(movie->video(), nullptr);
        sRect size(1, 1, 1, 1);
        movie->video()->GetSize(size);
        EXPECT_EQ(size.right, 0);
        sSoundFormatData data;
        movie->audio()->Restart(data);
        movie->video()->Play(data);
        cFrameTarget target(8, 8);
        EXPECT_EQ(movie->video()->GetCurrentFrame(data, target.data), 0);
        EXPECT_FALSE(movie->video()->IsPlaying(data));
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        // The file lock is free again: another thread reads the pack.
        auto other = std::async(std::launch::async, [] {
            res_ptr<cDataResource> beside("beside");
            return !beside.empty();
        });
        // The wait has a limit and get() has none, so readiness is asserted before the result is
        // fetched.
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(other.get());
    }
}

TEST_F(MovieResourceTest, TheTableOfMoviesKeepsTheLaterOfTwoOfOneName)
{
    // The two files differ in size and sound, so the later checks can tell which of them was
    // loaded.
    dir.Write("a/intro.webm", Text(testmovie::Movie(kPlan)));
    dir.Write("b/intro.webm", Text(testmovie::Movie(testmovie::Video(32, 32, 30, 5))));
    // Both resources live on the stack and are registered by hand, so each has to be unregistered
    // before the test ends, or the table would keep a pointer to a dead object.
    WebmMovieResource first("intro", cResourceLoader(dir.Abs("a/intro.webm"), false));
    WebmMovieResource second("intro", cResourceLoader(dir.Abs("b/intro.webm"), false));
    first.RegisterObject();
    {
        StderrCapture log;
        second.RegisterObject();
        EXPECT_NE(log.Text().find("Duplicated:            webm  \"intro\""), std::string::npos) << log.Text();
    }
    EXPECT_EQ(Movie("intro"), &second);
    // Unregistering must remove an entry only if it is the resource's own; going by name alone
    // would drop the second movie here.
    first.UnregisterObject();
    EXPECT_EQ(Movie("intro"), &second) << "the earlier one's going leaves the later";
    second.UnregisterObject();
    EXPECT_EQ(Movie("intro"), nullptr);

    // A movie in a loose folder loads from its file.
    ASSERT_TRUE(second.Load());
    sRect size;
    second.video()->GetSize(size);
    EXPECT_EQ(size.right, 32);
    EXPECT_EQ(second.GetReader(), nullptr);
    EXPECT_TRUE(second.Unload());
    EXPECT_EQ(second.video(), nullptr);
}

TEST_F(MovieResourceTest, TexturesForTheFramesHaveThePicturesSize)
{
    MountPack({{"intro", testmovie::Movie(kPlan)}});
    res_ptr<WebmMovieResourceBase> movie("intro");
    ASSERT_FALSE(movie.empty());
    StderrCapture quiet;  // no graphics device here
    for (bool alpha : {true, false}) {
        // The caller owns the new texture, hence the unique_ptr.
        std::unique_ptr<cTexture> texture(movie->video()->CreateTexture(alpha));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDesc().format, COLOR_FORMAT_RGBA8) << alpha;
        // The used size is the picture's and the full size is that of the texture: 48 rows lie in
        // a texture 64 high, while the width of 64 fits exactly. Both alpha settings give the same
        // format.
        EXPECT_EQ(texture->GetUsedWidth(), 64);
        EXPECT_EQ(texture->GetUsedHeight(), 48);
        EXPECT_EQ(texture->GetWidth(), 64u);
        EXPECT_EQ(texture->GetHeight(), 64u);
    }
}

}  // namespace

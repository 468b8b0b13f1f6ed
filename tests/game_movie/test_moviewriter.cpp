// The movie writer tool: recipes (and their mistakes, by line), the tool's
// arguments and exit codes, and a written movie as the engine reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gl_view.h"
#include "movie_writer.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "support_movies.h"
#include "webm_video_data.h"
#include "webm_vorbis_audio_data.h"

namespace {

TEST(MovieWriter, RecipeMistakesAreReportedByLine)
{
    struct sCase {
        const char* recipe;
        const char* error;  // empty: accepted
    };
    // The last two cases bracket the length limit: 100000 frames at 0.01 a second are refused,
    // while 9000 frames at 30 a second make exactly 300 seconds and pass, so the limit itself is
    // allowed.
    const sCase cases[] = {
        {"size 32 16\nframes 3\n", ""},
        {"# only sound\nsound 22050 1\ntone 440\n", ""},
        {"size 32 16\nframes 3\npicture solid 10 20 30\nsound 48000 2\nsilence\n", ""},
        {"", "a movie needs a size, a sound or both"},
        {"size 32 16\n", "a movie with pictures needs frames"},
        {"size 32\nframes 3\n", "line 1: size needs a width and a height"},
        {"size 32 16\nframes 3\nfps 0\n", "line 3: fps needs a rate above 0"},
        {"size 32 16\n\nframes 0\n", "line 3: frames needs a count"},
        {"size 32 16\nframes 3\npicture stripes\n", "line 3: unknown picture \"stripes\""},
        {"size 32 16\nframes 3\npicture solid 10 20 300\n", "line 3: picture solid needs red, green and blue"},
        {"size 32 16\nframes 3\nsound 22050 6\n", "line 3: sound needs a rate"},
        {"size 32 16\nframes 3\ntone 440 2\n", "line 3: the tone's amplitude"},
        {"size 32 16\nframes 3\nframe_rate_element maybe\n", "line 3: frame_rate_element is yes or no"},
        {"size 32 16\nframes 3\nloop\n", "line 3: unknown statement \"loop\""},
        // Before, the sound of such a movie (ten million seconds) was made.
        {"size 32 16\nframes 100000\nfps 0.01\nsound 192000 2\ntone 440\n", "a movie lasts at most 300 seconds"},
        {"size 32 16\nframes 9000\nfps 30\n", ""},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.recipe);
        sMoviePlan plan;
        std::string error;
        const bool ok = ParseMovieRecipe(c.recipe, plan, &error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        if (!ok) {
            // The table holds only a part of each message, so a search is used instead of a
            // comparison.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// A PNG file of `w` x `h` pixels, the left half `left`, the right half
// `right` (opaque RGB).
void WriteHalves(const std::string& path, int w, int h, const uint8_t left[3], const uint8_t right[3])
{
    // Rows are packed without padding, four bytes a pixel, so pixel (x, y) starts at (y * w + x) *
    // 4. The ASSERT at the end leaves only this helper when it fails; the calling test runs on.
    sViewImage image;
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = x < w / 2 ? left : right;
            uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    ASSERT_TRUE(WritePngFile(path, image));
}

// Follows one image through the whole tool chain: PNG to I420 planes, recipe to plan, plan to
// movie bytes, and those bytes back through the engine's decoder, where the fade is seen in the
// picture and heard in the sound.
TEST(MovieWriter, AStillImageBecomesThePictureAndFadesInAndOut)
{
    ScratchDir dir("moviewriter");
    const uint8_t red[3] = {230, 40, 30}, blue[3] = {20, 60, 220};
    WriteHalves(dir.Abs("still.png"), 32, 16, red, blue);
    WriteHalves(dir.Abs("small.png"), 8, 8, red, blue);

    sI420 picture;
    std::string error;
    ASSERT_TRUE(ReadPicturePng(dir.Abs("still.png"), picture, &error)) << error;
    ASSERT_EQ(picture.width, 32);
    ASSERT_EQ(picture.height, 16);
    uint8_t y, cb, cr;
    RgbToYCbCr(red[0], red[1], red[2], y, cb, cr);
    // Luma has one byte a pixel in rows of 32: this is row 5, column 3, in the red left half.
    EXPECT_EQ(picture.y[5 * 32 + 3], y);
    // The chroma planes are half as wide and high, in rows of 16. Row 2, column 2 stands for
    // picture columns 4 and 5; column 13 below stands for columns 26 and 27, in the blue half that
    // starts at 16.
    EXPECT_EQ(picture.v[2 * 16 + 2], cr);
    RgbToYCbCr(blue[0], blue[1], blue[2], y, cb, cr);
    EXPECT_EQ(picture.y[5 * 32 + 28], y);
    EXPECT_EQ(picture.u[2 * 16 + 13], cb);

    const std::string recipe = "size 32 16\nfps 10\nframes 20\npicture image " + dir.Abs("still.png") +
                               "\nfade 0.5 0.5\nsound 22050 1\ntone 440 0.5\n";
    sMoviePlan plan;
    ASSERT_TRUE(ParseMovieRecipe(recipe, plan, &error)) << error;
    // Two seconds: up over the first half second, down over the last.
    const struct {
        // With 20 frames at 10 a second and fades of 0.5 s, 0.25 s gives 0.25 / 0.5 = 0.5 and 1.75
        // s gives (2.0 - 1.75) / 0.5 = 0.5. A time past the end stays at 0 and does not go
        // negative.
        double seconds, level;
    } levels[] = {{0.0, 0.0}, {0.25, 0.5}, {0.5, 1.0}, {1.0, 1.0}, {1.75, 0.5}, {2.0, 0.0}, {3.0, 0.0}};
    for (const auto& l : levels)
        EXPECT_NEAR(FadeLevel(plan, l.seconds), l.level, 1e-9) << l.seconds;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteMovie(plan, bytes, &error)) << error;
    auto movie = testmovie::Open(bytes);
    WebmVideoData* video = movie->stream->GetVideo();
    ASSERT_NE(video, nullptr);
    testmovie::cFrameTarget target(32, 16);
    // The red of the left half, in the first picture (faded to a tenth) and
    // in the middle one (full).
    // Each request decodes one more picture up to the one of the clock: the
    // last picture written is that of the frame asked for.
    auto redOf = [&](int frame) {
        // Frame 0 and frame 10 are asked for in separate calls, so each starts again from the
        // first picture.
        video->Restart();
        int value = -1;
        // The clock is set to the middle of the frame, 1.05 s for frame 10, so that rounding
        // cannot tip it into a neighbour.
        double clock = (frame + 0.5) / 10.0;
        for (int i = 0; i < 60; ++i)
            if (video->GetCurrentFrame(clock, target.data) && target.data.IsLocked()) {
                const sVideoLock& lock = target.data.Lock();
                // Row 8, column 4 lies in the red half; the bytes are in BGRA order, so red is at
                // offset 2.
                value = lock.pixels[size_t(8) * lock.pitch + 4 * 4 + 2];
                target.data.FinalizeLock();
            }
        return value;
    };
    const int first = redOf(0), middle = redOf(10);
    // Full red is 230 and a tenth of it 23, so both bounds leave room for what the lossy coding
    // changes.
    EXPECT_GT(middle, 200);
    EXPECT_LT(first, 60);
    const std::vector<int16_t> pcm = testmovie::ReadAllPcm(*movie->stream, 65536);
    ASSERT_GT(pcm.size(), 1000u);
    EXPECT_LT(std::abs(pcm[10]), 2000) << "the sound starts silent";

    // The recipes are std::string here because the image paths are known only at run time.
    const struct {
        std::string recipe;
        const char* error;
    } refused[] = {
        {"size 32 16\nframes 3\npicture image " + dir.Abs("small.png") + "\n", "the image is 8 x 8, the movie 32 x 16"},
        {"size 32 16\nframes 3\npicture image " + dir.Abs("missing.png") + "\n", "line 3: cannot read the image"},
        {"size 32 16\nframes 3\npicture image\n", "line 3: picture image needs a PNG file"},
        {"size 32 16\nframes 3\nfade 1\n", "line 3: fade needs two times"},
    };
    for (const auto& r : refused) {
        sMoviePlan p;
        EXPECT_FALSE(ParseMovieRecipe(r.recipe, p, &error)) << r.recipe;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
}

TEST(MovieWriter, TheToolWritesAMovieTheEngineReads)
{
    ScratchDir dir("moviewriter");
    // The sound has no length of its own in the recipe: 50 frames at 25 a second make it two
    // seconds. Without the frame rate element the reader has to work the rate out.
    dir.Write("intro.recipe",
        "size 96 64   # a small picture\n"
        "fps 25\n"
        "frames 50\n"
        "key_interval 10\n"
        "frame_rate_element no\n"
        "picture index\n"
        "sound 32000 2\n"
        "tone 1000 0.5\n");
    EXPECT_EQ(MovieWriterMain({dir.Abs("intro.recipe"), dir.Abs("intro.webm")}), 0);
    std::ifstream in(dir.Abs("intro.webm"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());

    auto movie = testmovie::Open(bytes);
    WebmVideoData* video = movie->stream->GetVideo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetWidth(), 96);
    EXPECT_EQ(video->GetHeight(), 64);
    EXPECT_NEAR(video->GetFrameRate(), 25.0f, 1e-3) << "estimated from the pictures' times";
    ASSERT_NE(movie->stream->GetAudio(), nullptr);
    EXPECT_EQ(movie->stream->GetAudio()->SourceRate(), 32000);
    EXPECT_EQ(movie->stream->GetAudio()->SourceChannels(), 2);
    const std::vector<int16_t> pcm = testmovie::ReadAllPcm(*movie->stream, 65536);
    // The samples are interleaved stereo, hence the halving; the 32000 Hz source comes out at
    // 44100 Hz, about 88200 sample pairs.
    EXPECT_NEAR(pcm.size() / 2.0, 2.0 * 44100, 2048) << "as long as the pictures";

    testmovie::cFrameTarget target(96, 64);
    video->Restart();
    // Steps of 7 end on 49, the last picture, and land at varying distances from the key frames.
    // The clock only rises, so one restart is enough.
    for (int frame = 0; frame < 50; frame += 7) {
        double clock = (frame + 0.5) / 25.0;
        // Requests until this frame is out (one frame a request).
        int shown = -1;
        for (int i = 0; i < 60 && shown != frame; ++i) {
            if (video->GetCurrentFrame(clock, target.data))
                shown = target.TakeIndex(96, 64);
        }
        // If the frame never comes out within 60 requests, shown holds another number and this
        // check reports it.
        EXPECT_EQ(shown, frame);
    }
}

// A wrong number of arguments exits with 2; a recipe that cannot be read or parsed, or an output
// that cannot be written, exits with 1.
TEST(MovieWriter, WrongArgumentsAndBadRecipesExitWithTheirCodes)
{
    ScratchDir dir("moviewriter");
    dir.Write("bad.recipe", "size 10 10\nframes -1\n");
    // The capture has to exist before the first run, as the messages of all the runs are looked
    // for in its text at the end.
    StderrCapture log;
    EXPECT_EQ(MovieWriterMain({}), 2);
    EXPECT_EQ(MovieWriterMain({"one"}), 2);
    EXPECT_EQ(MovieWriterMain({dir.Abs("missing.recipe"), dir.Abs("out.webm")}), 1);
    EXPECT_EQ(MovieWriterMain({dir.Abs("bad.recipe"), dir.Abs("out.webm")}), 1);
    // This recipe is valid, so the run gets as far as writing and fails only on the folder that
    // does not exist.
    dir.Write("good.recipe", "sound 22050 1\n");
    EXPECT_EQ(MovieWriterMain({dir.Abs("good.recipe"), dir.Abs("no/such/folder/out.webm")}), 1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("usage: moviewriter RECIPE OUTPUT"), std::string::npos);
    EXPECT_NE(text.find("line 2: frames needs a count"), std::string::npos) << text;
    EXPECT_NE(text.find("cannot write"), std::string::npos) << text;
}

}  // namespace

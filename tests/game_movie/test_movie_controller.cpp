// The movie controller on movies the tests write, under OpenGL ES 2 (raw
// luma and chroma for the movie shader) and ES 1.1 (RGB on the CPU), with
// the movie's sound on OpenAL Soft's loopback device: what a load makes (an
// alpha movie, the texture, one sound player), drawing only a played movie,
// restarts, the picture kept abreast of the sound only while the sound
// plays, a looping movie with its sound in every pass, the alpha movie in
// step with the colour movie, and frames uploaded only when written whole.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics_material.h"
#include "sound_device.h"
#include "sound_player.h"
#include "stderr_capture.h"
#include "support_movie_world.h"
#include "support_movies.h"
#include "texture.h"
#include "webm_movie_controller.h"
#include "webm_movie_resource.h"

namespace {

constexpr int kSide = 64;

// A display that records what the controller tells it.
class cRecordingDisplay : public IMovieRenderable {
public:
    void SetMovieFrameSize(int w, int h) override
    {
        width = w;
        height = h;
    }
    void Render(const sColor&) override { ++renders; }
    void GetBoundingBox(cBoundingBox& box) const override { box = cBoundingBox(); }
    void Update(float) override { ++updates; }
    void SetModel(const std::string&) override {}
    cModelController* GetModel() override { return nullptr; }
    const cModelController* GetModel() const override { return nullptr; }
    std::shared_ptr<GraphicsMaterial> GetMovieMaterial() override { return material; }
    void OnControllerAttached(MovieControllerBase*) override { ++attached; }
    void OnControllerDetached(MovieControllerBase*) override { ++detached; }

    std::shared_ptr<GraphicsMaterial> material = std::make_shared<GraphicsMaterial>();
    int width = -1, height = -1, renders = 0, updates = 0, attached = 0, detached = 0;
};

// One shown frame: the DrawFrameIndex numbers of its colour and its alpha.
struct sShown {
    int colour = -1;
    int alpha = -1;
};

class MovieControllerTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override { ASSERT_TRUE(world.Open(GetParam(), 64, 64)); }
    void TearDown() override
    {
        controller.reset();
        world.Close();
    }

    // A kSide x kSide DrawFrameIndex movie, with a 1000 Hz tone of
    // `soundSeconds` when that is above 0.
    static std::vector<uint8_t> MovieBytes(double fps, int frames, double soundSeconds, int keyInterval = 30)
    {
        sMoviePlan plan = testmovie::Video(kSide, kSide, fps, frames, keyInterval);
        if (soundSeconds > 0)
            plan = testmovie::WithSine(plan, 22050, 1, soundSeconds);
        return testmovie::Movie(plan);
    }

    WebmMovieController& Load(const std::string& name)
    {
        controller.reset(new WebmMovieController());
        controller->SetDisplay(&display);
        controller->LoadMovie(name);
        return *controller;
    }

    // The texture as it stands.
    sShown Shown()
    {
        sShown shown;
        cTexture* texture = controller->GetTexture().get();
        if (!texture)
            return shown;
        const std::vector<uint8_t> texels = ReadTexels(*texture);
        const int pitch = int(texture->GetWidth()) * 4;
        shown.colour = FrameIndexOf(texels, pitch, kSide, kSide, 0);
        shown.alpha = FrameIndexOf(texels, pitch, kSide, kSide, 3);
        return shown;
    }

    cMovieWorld world;
    cRecordingDisplay display;
    std::unique_ptr<WebmMovieController> controller;
};

// What LoadMovie makes, movie by movie, and that a second load keeps one
// player for the controller.
TEST_P(MovieControllerTest, ALoadMakesTheTextureTheSoundPlayerAndFindsTheAlphaMovie)
{
    world.AddMovie("cut", MovieBytes(30, 10, 0.5));
    world.AddMovie("cut_alpha", MovieBytes(30, 10, 0));
    world.AddMovie("silent", MovieBytes(30, 10, 0));
    world.AddMovie("wide_alpha", MovieBytes(30, 10, 0));
    {
        sMoviePlan wide = testmovie::Video(kSide * 2, kSide, 30, 10);
        world.AddMovie("wide", testmovie::Movie(testmovie::WithSine(wide, 22050, 1, 0.5)));
    }
    ASSERT_TRUE(world.Mount());

    const struct {
        const char* name;
        bool movie, alpha, player;
        int width;
    } cases[] = {
        {"cut", true, true, true, kSide},
        {"silent", true, false, false, kSide},
        {"wide", true, false, true, kSide * 2},  // its alpha movie has another size: refused
        {"nothing", false, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        display = cRecordingDisplay();
        StderrCapture log;
        WebmMovieController& movie = Load(c.name);
        const std::string text = log.Text();
        EXPECT_EQ(movie.HasMovie(), c.movie);
        EXPECT_EQ(movie.HasAlphaMovie(), c.alpha);
        EXPECT_EQ(movie.GetSoundPlayer() != nullptr, c.player);
        EXPECT_EQ(display.width, c.width);
        EXPECT_EQ(display.attached, 1);
        EXPECT_EQ(std::string(c.name) == "wide", text.find("its alpha movie is 64 x 64") != std::string::npos)
            << text;
        if (!c.movie) {
            EXPECT_EQ(movie.GetTexture(), nullptr);
            EXPECT_FALSE(movie.IsPlaying());
            EXPECT_EQ(movie.GetTime(), 0.0f);
            movie.Play();
            movie.SetLoop(true);
            EXPECT_FALSE(movie.IsLoop());
            movie.Render(sColor(1, 1, 1, 1));
            EXPECT_EQ(display.renders, 0);
            continue;
        }
        ASSERT_NE(movie.GetTexture(), nullptr);
        // The movie texture is what the display's material shows.
        EXPECT_EQ(display.material->m_samplers.at(0).m_texture, movie.GetTexture().get());
        EXPECT_EQ(movie.GetTexture()->GetDesc().format, COLOR_FORMAT_RGBA8);
    }

    // Loading again deletes the first player: one player for the controller.
    Load("cut");
    const size_t before = world.Sound()->GetPlayerCount(false);
    controller->LoadMovie("cut");
    EXPECT_EQ(world.Sound()->GetPlayerCount(false), before);
    controller->Play();
    EXPECT_TRUE(controller->GetSoundPlayer()->is_playing());
}

TEST_P(MovieControllerTest, OnlyAPlayedMovieIsDrawnAndAStoppedOneStillIs)
{
    world.AddMovie("clip", MovieBytes(8, 8, 0));
    world.AddMovie("next", MovieBytes(8, 8, 0));
    ASSERT_TRUE(world.Mount());
    WebmMovieController& movie = Load("clip");
    movie.Render(sColor(1, 1, 1, 1));
    EXPECT_EQ(display.renders, 0) << "never played";
    movie.Update(0.25f);
    EXPECT_EQ(display.updates, 1);
    EXPECT_EQ(movie.GetTime(), 0.0f) << "no playback yet";

    movie.Play();
    EXPECT_TRUE(movie.IsPlaying());
    movie.Render(sColor(1, 1, 1, 1));
    EXPECT_EQ(display.renders, 1);
    EXPECT_EQ(Shown().colour, 0);
    movie.Update(0.25f);
    movie.Render(sColor(1, 1, 1, 1));
    EXPECT_EQ(Shown().colour, 1);

    movie.Stop();
    EXPECT_FALSE(movie.IsPlaying());
    movie.Render(sColor(1, 1, 1, 1));
    EXPECT_EQ(display.renders, 3) << "a stopped movie is still drawn";

    // Another movie (both silent: the controller's own play state) is not
    // drawn before it is played, and never through the first one's playback.
    movie.LoadMovie("next");
    movie.Render(sColor(1, 1, 1, 1));
    EXPECT_EQ(display.renders, 3);
    EXPECT_EQ(movie.GetTime(), 0.0f);
}

// Play starts from the beginning every time; the loop flag set before Play
// survives it, and a looping movie wraps to its first frame.
TEST_P(MovieControllerTest, PlayRestartsFromTheStartAndKeepsTheLoopFlag)
{
    world.AddMovie("clip", MovieBytes(8, 8, 0));
    ASSERT_TRUE(world.Mount());
    WebmMovieController& movie = Load("clip");
    movie.SetLoop(true);
    movie.Play();
    EXPECT_TRUE(movie.IsLoop());
    std::vector<int> shown;
    for (int step = 0; step < 12; ++step) {
        movie.Render(sColor(1, 1, 1, 1));
        shown.push_back(Shown().colour);
        movie.Update(0.125f);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_NEAR(movie.GetTime(), 0.5f, 1e-6f);

    movie.Play();
    EXPECT_EQ(movie.GetTime(), 0.0f);
    EXPECT_TRUE(movie.IsLoop());
    movie.Render(sColor(1, 1, 1, 1));
    EXPECT_EQ(Shown().colour, 0);
}

// The picture's clock is pulled up to the sound's time while the sound
// plays, never back; once the sound has ended it goes on by itself.
TEST_P(MovieControllerTest, ThePictureFollowsTheSoundOnlyWhileTheSoundPlays)
{
    world.AddMovie("long", MovieBytes(30, 90, 3.0));
    world.AddMovie("short_sound", MovieBytes(30, 90, 0.5));
    ASSERT_TRUE(world.Mount());
    const struct {
        const char* movie;
        double heard;      // seconds rendered from the device
        float clock;       // the picture's clock before the frame
        float expected;    // after it
        bool soundPlays;
    } cases[] = {
        {"long", 1.5, 1.2f, 1.5f, true},
        {"long", 1.5, 1.6f, 1.6f, true},
        // The sound played out: the finished player's time (a whole second
        // counted for its last buffer) does not drag the picture along.
        {"short_sound", 0.75, 0.8f, 0.8f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + " clock " + std::to_string(c.clock));
        WebmMovieController& movie = Load(c.movie);
        ASSERT_NE(movie.GetSoundPlayer(), nullptr);
        movie.Play();
        world.Render(c.heard);
        world.Tick(0.2f);
        movie.Update(c.clock);
        movie.Texture();
        EXPECT_NEAR(movie.GetTime(), c.expected, 0.01f);
        EXPECT_EQ(movie.GetSoundPlayer()->is_playing(), c.soundPlays);
    }
}

// A looping movie of one second with one second of sound, over three
// passes: every pass is heard, and every pass shows its frames at the
// sound's pace from its first.
TEST_P(MovieControllerTest, ALoopingMovieWithSoundPlaysEveryPassWithItsSound)
{
    world.AddMovie("loop", MovieBytes(8, 8, 1.0));
    ASSERT_TRUE(world.Mount());
    WebmMovieController& movie = Load("loop");
    movie.SetLoop(true);
    movie.Play();

    constexpr float dt = 0.0625f;
    std::vector<float> heard;
    for (int step = 1; step <= 44; ++step) {
        const std::vector<float> block = world.Render(dt);
        heard.insert(heard.end(), block.begin(), block.end());
        if (step % 3 == 0)
            world.Tick(0.2f);
        movie.Update(dt);
        movie.Render(sColor(1, 1, 1, 1));
        // In the middle of a pass the frame shown is the pass's own.
        const double t = step * dt;
        const double inPass = t - std::floor(t);
        if (inPass > 0.2 && inPass < 0.8) {
            SCOPED_TRACE("at " + std::to_string(t) + " s");
            EXPECT_NEAR(Shown().colour, inPass * 8, 1.01);
            EXPECT_TRUE(movie.GetSoundPlayer()->is_playing());
        }
    }
    EXPECT_TRUE(movie.IsPlaying());
    // Each pass is heard (0.35 is a tone of amplitude 0.5; the master
    // volume is 0.7), from its start to its end.
    const size_t second = size_t(2 * 22050);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass + 1));
        EXPECT_NEAR(RmsOf(heard, pass * second + second / 10, second * 8 / 10), 0.35f * 0.7f, 0.05f);
    }
    EXPECT_GT(RmsOf(heard, 2 * second + second / 10, second / 2), 0.2f) << "the third pass";
}

// The colour picture follows the sound (heard three times faster than the
// game's frames run), the alpha picture follows the colour picture: every
// frame uploaded holds a colour picture and the alpha of the same frame.
TEST_P(MovieControllerTest, TheAlphaMovieStepsWithTheColourMovie)
{
    world.AddMovie("cut", MovieBytes(30, 90, 3.0, 10));
    world.AddMovie("cut_alpha", MovieBytes(30, 90, 0, 10));
    world.AddMovie("plain", MovieBytes(30, 90, 0, 10));
    ASSERT_TRUE(world.Mount());

    WebmMovieController& movie = Load("cut");
    ASSERT_TRUE(movie.HasAlphaMovie());
    movie.Play();
    int last = -1;
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        world.Render(0.05);
        if (step % 4 == 3)
            world.Tick(0.2f);
        movie.Update(1.0f / 60);
        movie.Render(sColor(1, 1, 1, 1));
        const sShown shown = Shown();
        EXPECT_EQ(shown.colour, shown.alpha);
        EXPECT_GE(shown.colour, last);
        last = shown.colour;
    }
    EXPECT_GT(last, 40) << "the picture kept up with the sound";

    // Without an alpha movie every picture is opaque.
    Load("plain");
    controller->Play();
    for (int step = 0; step < 3; ++step) {
        controller->Render(sColor(1, 1, 1, 1));
        controller->Update(1.0f / 30);
        EXPECT_EQ(Shown().alpha, 255);
    }
}

// After a hitch each decoder's catch-up would jump to its own key frames:
// a colour movie with a key frame every 10 pictures and an alpha movie
// with one key frame drifted 41 pictures apart after 1.5 s.  The alpha
// picture is brought to the colour picture's number, whatever its key
// frames, and from a key frame of its own between (one every 7 pictures).
TEST_P(MovieControllerTest, AfterAHitchTheAlphaPictureIsTheColourPictures)
{
    world.AddMovie("cut", MovieBytes(30, 150, 0, 10));
    world.AddMovie("cut_alpha", MovieBytes(30, 150, 0, 1000));
    world.AddMovie("step", MovieBytes(30, 150, 0, 10));
    world.AddMovie("step_alpha", MovieBytes(30, 150, 0, 7));
    ASSERT_TRUE(world.Mount());
    for (const char* name : {"cut", "step"}) {
        SCOPED_TRACE(name);
        WebmMovieController& movie = Load(name);
        ASSERT_TRUE(movie.HasAlphaMovie());
        movie.Play();
        int last = -1;
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            movie.Render(sColor(1, 1, 1, 1));
            const sShown shown = Shown();
            EXPECT_EQ(shown.colour, shown.alpha);
            EXPECT_GE(shown.colour, last);
            last = shown.colour;
            movie.Update(step == 5 ? 1.5f : 1.0f / 30);
        }
        EXPECT_GT(last, 45) << "the colour picture caught up";
    }
}

// A colour frame the codec gives no picture for (a damaged frame) is not
// uploaded with the alpha picture alone: the texture keeps the last whole
// frame, and the two movies stay in step after it.
TEST_P(MovieControllerTest, AFrameWithoutAColourPictureIsNotUploaded)
{
    const sMoviePlan plan = testmovie::Video(kSide, kSide, 8, 12, 5);
    sEncodedMovie encoded;
    std::string error;
    ASSERT_TRUE(EncodeMovie(plan, encoded, &error)) << error;
    ASSERT_TRUE(encoded.video.at(5).key);
    encoded.video.at(4).data = {0xFF, 0xFF};  // the last frame before a key frame
    cWebmMuxer mux;
    MuxMovie(plan, encoded, mux);
    world.AddMovie("torn", mux.Finish());
    world.AddMovie("torn_alpha", testmovie::Movie(plan));
    ASSERT_TRUE(world.Mount());

    WebmMovieController& movie = Load("torn");
    movie.Play();
    std::vector<int> colours;
    for (int step = 0; step < 8; ++step) {
        movie.Render(sColor(1, 1, 1, 1));
        const sShown shown = Shown();
        EXPECT_EQ(shown.colour, shown.alpha) << "step " << step;
        colours.push_back(shown.colour);
        movie.Update(0.125f);
    }
    EXPECT_EQ(colours, (std::vector<int>{0, 1, 2, 3, 3, 5, 6, 7}));
}

INSTANTIATE_TEST_SUITE_P(Api, MovieControllerTest, ::testing::ValuesIn(AllGlApis()),
    GlApiName<testing::TestParamInfo<GlApi>>);

}  // namespace

// A headless "rect_movie_player" scene, as a screen of the game holds one:
// a 16:9 movie of colour bars with a moving box, a grey bottom quarter,
// its sound and its subtitles, played by animation name, drawn frame by
// frame through the scene's render pass (frames written as PNG) under
// OpenGL ES 2 (the movie shader) and ES 1.1, its sound heard through
// OpenAL Soft's loopback device.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "game_object.h"
#include "game_scene.h"
#include "graphics.h"
#include "support_movie_world.h"
#include "support_movies.h"
#include "text_manager.h"
#include "webm_movie_render.h"

namespace {

constexpr int kWidth = 256, kHeight = 192;  // the view: 4 world units a pixel
constexpr double kFps = 30.0;

class MovieSceneTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Open(GetParam(), kWidth, kHeight, true));
        sMoviePlan plan = testmovie::WithSine(testmovie::Video(320, 180, kFps, 60), 22050, 1, 2.0, 440.0);
        plan.draw = [](int index, sI420& picture) {
            DrawColourBars(index, picture);
            picture.FillRect(0, picture.height * 3 / 4, picture.width, picture.height / 4, 128, 128, 128);
        };
        world.AddMovie("intro", testmovie::Movie(plan));
        world.AddFile("intro_subtitles.srt", "1\n00:00:00,300 --> 00:00:01,700\nWELCOME\n\n");
        Singletone<cTextManager>::instance()->add_text("default", "default", "WELCOME", L"WELCOME");
        ASSERT_TRUE(world.Mount());
    }

    // The pixel at world (x, y).
    static sRGBA At(const sViewImage& frame, float x, float y)
    {
        return PixelAt(frame, int((x + 512) / 4), int((384 - y) / 4));
    }

    cMovieWorld world;
};

TEST_P(MovieSceneTest, AMovieScenePlaysItsPictureSoundAndSubtitles)
{
    cGameObject* top = world.LoadScene(
        "<scene><rect_movie_player name=\"movie\" video=\"intro\" shader=\"movie_shader\" subtitle=\"intro_subtitles\""
        " font_id=\"1\" y=\"20\"><animation name=\"movie_loading\"/></rect_movie_player></scene>");
    ASSERT_NE(top, nullptr);
    cGameObject* movie = top->children().FindChild("movie");
    ASSERT_NE(movie, nullptr);
    cGameScene* scene = Singletone<cGameScene>::instance();
    cCamera& camera = scene->GetCamera()->GetCamera();
    camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    camera.SetOrthoOffs(-512, -384, 1024, 768, 1.f, 2000.f);
    movie->animation().Play("movie_loading");
    ASSERT_TRUE(movie->GetRender()->is_animation_playing());

    cGraphics* g = world.Device().Device();
    const float dt = float(1.0 / kFps);
    std::vector<float> heard;
    const sRGBA yellow{255, 255, 0, 255}, cyan{0, 255, 255, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const sRGBA white{255, 255, 255, 255}, black{0, 0, 0, 255}, grey{128, 128, 128, 255};
    for (int frameNumber = 0; frameNumber < 75; ++frameNumber) {
        const double t = frameNumber * dt;
        scene->Update(frameNumber ? dt : 0.0f);
        g->BeginScene();
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFFFF00FFu, 1.0f, 0);
        scene->Render();
        sViewImage frame;
        ASSERT_TRUE(world.Device().ReadFrame(frame));
        if (frameNumber % 15 == 0)
            world.Device().SaveFrame("movie_scene_" + std::to_string(frameNumber) + "_" + GlApiName(GetParam()) + ".png");
        g->EndScene();

        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        if (frameNumber < 60) {
            // Letterboxed: the 16:9 picture fills y -288..288, black above
            // and below; bars across its upper part, its bottom quarter grey.
            EXPECT_TRUE(ColorIs(At(frame, 0, 340), black));
            EXPECT_TRUE(ColorIs(At(frame, 0, -340), black));
            EXPECT_TRUE(ColorIs(At(frame, -320, 200), yellow, 24));
            EXPECT_TRUE(ColorIs(At(frame, -192, 200), cyan, 24));
            EXPECT_TRUE(ColorIs(At(frame, 192, 200), red, 24));
            EXPECT_TRUE(ColorIs(At(frame, 320, 200), blue, 24));
            EXPECT_TRUE(ColorIs(At(frame, -400, -220), grey, 12));
            // The box moves 2 picture pixels a frame: it covers x = -285 at
            // about frame 30.
            if (frameNumber == 0) {
                EXPECT_TRUE(ColorIs(At(frame, -285, 0), yellow, 24));
            }
            if (frameNumber == 30) {
                EXPECT_TRUE(ColorIs(At(frame, -285, 0), white, 24));
            }
            // The subtitle line, 20 units above the picture's bottom, from
            // 0.3 s to 1.7 s: in full from 0.8 s to 1.2 s, faded before and
            // after.
            if (t > 0.85 && t < 1.15) {
                EXPECT_TRUE(ColorIs(At(frame, 0, -258), white, 8)) << "at " << t << " s";
            } else if (t < 0.25 || t > 1.75) {
                EXPECT_TRUE(ColorIs(At(frame, 0, -258), grey, 12)) << "at " << t << " s";
            }
        }
        const std::vector<float> block = world.Render(dt);
        heard.insert(heard.end(), block.begin(), block.end());
        if (frameNumber % 6 == 5)
            world.Tick(0.2f);
    }
    EXPECT_FALSE(movie->GetRender()->is_animation_playing()) << "the movie and its sound have ended";
    // Its sound: a 440 Hz tone of amplitude 0.5 at the master volume 0.7
    // for two seconds, then silence.
    const size_t second = 2 * 22050;
    EXPECT_NEAR(RmsOf(heard, second / 5, second * 3 / 2), 0.35f * 0.7f, 0.04f);
    EXPECT_LT(RmsOf(heard, second * 21 / 10), 1e-3f);
    int crossings = 0;
    for (size_t i = second / 2; i + 2 < second * 3 / 2; i += 2)
        crossings += (heard[i] < 0) != (heard[i + 2] < 0);
    EXPECT_NEAR(crossings, 880, 10) << "a 440 Hz tone";
}

INSTANTIATE_TEST_SUITE_P(Api, MovieSceneTest, ::testing::ValuesIn(AllGlApis()),
    GlApiName<testing::TestParamInfo<GlApi>>);

}  // namespace

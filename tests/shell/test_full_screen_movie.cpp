// The full-screen movie's states and subtitles: playing to its end, skipped,
// paused and resumed in place, the fades of the game under it, the playing
// flag the game polls, subtitle timing from subtitle files (comma and
// point, CR LF and LF, several lines), and the skip button's tap from the
// window and from an input script through the app delegate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "full_screen_movie.h"
#include "platform.h"
#include "platform_linux.h"
#include "resource_loader.h"
#include "srt_resource.h"
#include "stream.h"
#include "text_manager.h"

namespace {

cResourceLoader MemoryLoader(const std::string& bytes)
{
    cMemoryStream* data = new cMemoryStream();
    data->write(bytes.data(), bytes.size());
    data->seek(0, SEEK_OFFSET_BEGIN);
    return cResourceLoader(data, "");
}

std::vector<cSrtResource::sSubtitle> Parse(const std::string& bytes)
{
    cSrtResource srt("movie", MemoryLoader(bytes));
    EXPECT_TRUE(srt.Load());
    return srt.GetSubtitles();
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::string Crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class FullScreenMovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        cTextManager* texts = Singletone<cTextManager>::instance();
        texts->add_text("default", "default", "intro_1", L"Once upon a time");
        texts->add_text("default", "default", "intro_2a\nintro_2b", L"two lines");
    }
    void TearDown() override
    {
        SetFullScreenMoviePlayer(nullptr);
        SingletoneManager::process().DeleteAll();
    }
};

const char kSubtitles[] =
    "1\n"
    "00:00:01,000 --> 00:00:04,000\n"
    "intro_1\n"
    "\n"
    "2\n"
    "00:00:05.500 --> 00:00:07,250\n"
    "intro_2a\n"
    "intro_2b\n";

}  // namespace

TEST_F(FullScreenMovieTest, SubtitlesShowBetweenTheirTimesInEveryLineEndAndSeparator)
{
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        TitleController titles;
        titles.SetItems(Parse(crlf ? Crlf(kSubtitles) : kSubtitles));
        ASSERT_EQ(titles.GetItems().size(), 2u);
        titles.start(100.0);
        const struct {
            double at;
            const char* text;
        } cases[] = {
            {0.5, ""},   {1.0, ""},          {1.001, "Once upon a time"}, {3.999, "Once upon a time"},
            {4.0, ""},   {5.49, ""},         {5.51, "two lines"},         {7.2, "two lines"},
            {7.3, ""},
        };
        for (const auto& c : cases) {
            titles.update(100.0 + c.at);
            EXPECT_EQ(Narrow(titles.GetText()), c.text) << "at " << c.at;
        }
    }
}

TEST_F(FullScreenMovieTest, PausedSubtitlesGoOnWhereTheyStopped)
{
    TitleController titles;
    titles.SetItems(Parse(kSubtitles));
    titles.start(0.0);
    titles.update(2.0);
    titles.pauseSubtitles(true, 2.0);
    titles.update(50.0);  // paused: nothing moves
    EXPECT_FLOAT_EQ(titles.GetTime(), 2.f);
    titles.pauseSubtitles(false, 60.0);
    titles.update(63.6);
    EXPECT_NEAR(titles.GetTime(), 5.6f, 1e-4);
    EXPECT_EQ(Narrow(titles.GetText()), "two lines");
}

// The player without its decoder: the movie "plays" while the probe says so.
TEST_F(FullScreenMovieTest, AMoviePlaysToItsEndBehindTheFadesAndClearsThePlayingFlag)
{
    cFullScreenMovie movie(nullptr);
    movie.SetDrawing(false);
    bool playing = true;
    movie.SetPlayingProbe([&] { return playing; });
    EXPECT_FALSE(IsMovieEnableOnDevice());
    SetFullScreenMoviePlayer(&movie);
    EXPECT_TRUE(IsMovieEnableOnDevice());

    PlayMovieWithName("appear");
    EXPECT_FALSE(IsMoviePlaying());
    PlayMovieWithName("intro");
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ(movie.GetState(), cFullScreenMovie::CREATED);
    movie.Titles().SetItems(Parse(kSubtitles));
    PlayMovieWithName("credits");  // one at a time
    EXPECT_EQ(movie.GetName(), "intro");

    movie.Step(10.0);
    EXPECT_EQ(movie.GetState(), cFullScreenMovie::PLAYING);
    EXPECT_FLOAT_EQ(movie.GetGameAlpha(), 1.f);
    movie.Step(10.25);
    EXPECT_NEAR(movie.GetGameAlpha(), 0.5f, 1e-5);
    for (double t = 10.3; t < 12.0; t += 0.05)
        movie.Step(t);
    EXPECT_FLOAT_EQ(movie.GetGameAlpha(), 0.f);
    EXPECT_EQ(Narrow(movie.GetSubtitleText()), "Once upon a time");

    playing = false;  // the movie's own end
    movie.Step(12.0);
    EXPECT_EQ(movie.GetState(), cFullScreenMovie::FINISHED);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_TRUE(movie.IsUp());  // the game fades back in
    EXPECT_EQ(Narrow(movie.GetSubtitleText()), "");
    movie.Step(12.25);
    EXPECT_NEAR(movie.GetGameAlpha(), 0.5f, 1e-5);
    movie.Step(12.5);
    EXPECT_FALSE(movie.IsUp());
    EXPECT_FLOAT_EQ(movie.GetGameAlpha(), 1.f);
}

TEST_F(FullScreenMovieTest, TheSkipButtonEndsTheMovieAndAPauseKeepsItsPlace)
{
    cFullScreenMovie movie(nullptr);
    movie.SetDrawing(false);
    movie.SetPlayingProbe([] { return true; });
    SetFullScreenMoviePlayer(&movie);
    PlayMovieWithName("intro");
    movie.Titles().SetItems(Parse(kSubtitles));
    movie.Step(0.0);
    for (double t = 0.05; t <= 1.51; t += 0.05)
        movie.Step(t);
    EXPECT_EQ(Narrow(movie.GetSubtitleText()), "Once upon a time");

    // The application goes inactive for a minute: frames stop, the movie
    // and its subtitles go on from where they were.
    movie.pauseSubtitles(true);
    movie.pauseSubtitles(false);
    movie.Step(61.5);
    for (double t = 61.55; t <= 64.0; t += 0.05)
        movie.Step(t);
    EXPECT_EQ(Narrow(movie.GetSubtitleText()), "");  // 4 s of the movie have passed
    for (double t = 64.05; t <= 66.0; t += 0.05)
        movie.Step(t);
    EXPECT_EQ(Narrow(movie.GetSubtitleText()), "two lines");

    float x, y, w, h;
    movie.GetSkipRect(x, y, w, h);
    movie.OnTap(x - 1.f, y + h / 2.f);  // beside the button
    movie.Step(66.05);
    EXPECT_EQ(movie.GetState(), cFullScreenMovie::PLAYING);
    movie.OnTap(x + w / 2.f, y + h / 2.f);
    movie.Step(66.1);
    EXPECT_EQ(movie.GetState(), cFullScreenMovie::FINISHED);
    EXPECT_FALSE(IsMoviePlaying());

    // A movie that is not there plays nothing.
    cFullScreenMovie real(nullptr);
    SetFullScreenMoviePlayer(&real);
    PlayMovieWithName("no_such_movie");
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_FALSE(real.IsUp());
}

// ---------------------------------------------------------------------------
// With the engine's decoding, drawn over a frame of the headless device
// ---------------------------------------------------------------------------

#include <GLES2/gl2.h>

#include "frame_timer.h"
#include "gl_view.h"

#include "graphics.h"
#include "graphics_text.h"
#include "movie_writer.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "shader_resource.h"
#include "support_device.h"
#include "texture_resource.h"
#include "webm_movie_manager.h"

namespace {

class ManualClock : public cFrameClock {
public:
    double Now() override { return now; }
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override {}
    double now = 0.0;
};

std::string ShaderFolder()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/../../data/shaders";
}

// A second of plain green, 32 x 24 pixels, at 30 frames a second.
bool WriteGreenMovie(ScratchDir& dir, const std::string& name)
{
    sMoviePlan plan;
    plan.width = 32;
    plan.height = 24;
    plan.fps = 30.0;
    plan.frames = 30;
    plan.draw = [](int, sI420& picture) { picture.Fill(145, 54, 34); };
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WriteMovie(plan, bytes, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return true;
}

}  // namespace

TEST(FullScreenMovieDrawing, AGreenMovieCoversTheGameThenEndsByItself)
{
    SingletoneManager::process().DeleteAll();
    cTestDevice device;
    ASSERT_TRUE(device.Open(64, 48, GlApi::Gles2));
    ScratchDir dir("full_screen_movie");
    ASSERT_TRUE(WriteGreenMovie(dir, "intro.webm"));
    sViewImage black;
    black.width = black.height = 1;
    black.rgba = {0, 0, 0, 255};
    ASSERT_TRUE(WritePngFile(dir.Abs("black.png"), black));

    cResourceManager* resources = Singletone<cResourceManager>::instance();
    RegisterGraphicsResourceTypes(resources);
    cShaderResource::Register();
    resources->RegisterExtension("glsl", "glsl");
    WebmMovieManager::Initialize(0, false);
    ASSERT_TRUE(resources->LoadFile(ShaderFolder()));
    ASSERT_TRUE(resources->LoadFile(dir.path()));

    ManualClock clock;
    cFullScreenMovie movie(nullptr, &clock);
    SetFullScreenMoviePlayer(&movie);
    PlayMovieWithName("intro");
    ASSERT_TRUE(IsMoviePlaying());

    cGraphics* g = device.Device();
    SetPresentCapture(true);
    // One frame of the game (blue) presented at `t`, with the movie drawn
    // over it as the frame is presented.
    auto frame = [&](double t) {
        clock.now = t;
        g->BeginScene();
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);
        g->EndScene();
        sViewImage image;
        EXPECT_TRUE(GetLastPresentedFrame(image));
        return image.Pixel(32, 24);
    };
    frame(0.0);
    uint32_t covered = 0;
    for (double t = 0.05; t < 0.7; t += 0.05) {
        covered = frame(t);
        EXPECT_EQ(movie.GetState(), cFullScreenMovie::PLAYING) << t;
    }
    const uint32_t gr = (covered >> 8) & 0xFF, b = (covered >> 16) & 0xFF;
    EXPECT_GT(gr, 150u) << std::hex << covered;  // the movie's green
    EXPECT_LT(b, 60u) << std::hex << covered;
    double t = 0.7;
    for (; t < 3.0 && IsMoviePlaying(); t += 0.05)
        frame(t);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_GT(t, 0.9);  // a second of movie, and the decoder's last frame
    EXPECT_LT(t, 2.5);
    // The game fades back in under the black layer alone: the ended movie's
    // picture is not drawn again.
    for (double end = t + 0.6; t < end; t += 0.05) {
        const uint32_t fading = frame(t);
        EXPECT_LT((fading >> 8) & 0xFF, 40u) << std::hex << fading << " at " << t;
    }
    EXPECT_FALSE(movie.IsUp());
    EXPECT_EQ(frame(t) & 0xFFFFFFu, 0xFF0000u);  // the game's blue again
    SetPresentCapture(false);
    SetFullScreenMoviePlayer(nullptr);
}

// The overlay's own pictures over a playing movie: the skip picture in the
// skip area at the top right, the subtitle's lines on a dark strip at the
// bottom, centred; both gone once the movie has ended.
TEST(FullScreenMovieDrawing, TheSkipPictureAndTheSubtitleShowOverTheMovie)
{
    SingletoneManager::process().DeleteAll();
    cTestDevice device;
    ASSERT_TRUE(device.Open(320, 240, GlApi::Gles2));
    ScratchDir dir("full_screen_movie_overlay");
    ASSERT_TRUE(WriteGreenMovie(dir, "intro.webm"));
    dir.Write("intro.srt", "1\r\n00:00:00,000 --> 00:00:05,000\r\nintro_line\r\n\r\n");
    sViewImage black, red;
    black.width = black.height = red.width = red.height = 1;
    black.rgba = {0, 0, 0, 255};
    red.rgba = {255, 0, 0, 255};
    ASSERT_TRUE(WritePngFile(dir.Abs("black.png"), black));
    ASSERT_TRUE(WritePngFile(dir.Abs("skip.png"), red));

    cResourceManager* resources = Singletone<cResourceManager>::instance();
    RegisterGraphicsResourceTypes(resources);
    cShaderResource::Register();
    cSrtResource::Register();
    resources->RegisterExtension("glsl", "glsl");
    WebmMovieManager::Initialize(0, false);
    ASSERT_TRUE(resources->LoadFile(ShaderFolder()));
    ASSERT_TRUE(resources->LoadFile(dir.path()));
    const char* data = std::getenv("ENGINE_TEST_DATA");
    ASSERT_TRUE(resources->LoadFile(std::string(data ? data : "tests/data") + "/fonts"));
    Singletone<cTextManager>::instance()->add_text("default", "default", "intro_line", L"WWWW WWWW");
    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    text->ResetFonts();
    ASSERT_EQ(text->AddFont(0, "test_sans"), 0);

    ManualClock clock;
    cFullScreenMovie movie(nullptr, &clock);
    SetFullScreenMoviePlayer(&movie);
    PlayMovieWithName("intro");
    ASSERT_TRUE(IsMoviePlaying());

    cGraphics* g = device.Device();
    SetPresentCapture(true);
    sViewImage image;
    auto frame = [&](double t) {
        clock.now = t;
        g->BeginScene();
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);
        g->EndScene();
        EXPECT_TRUE(GetLastPresentedFrame(image));
    };
    for (double t = 0.0; t < 0.6; t += 0.05)
        frame(t);
    ASSERT_EQ(movie.GetState(), cFullScreenMovie::PLAYING);
    ASSERT_EQ(Narrow(movie.GetSubtitleText()), "WWWW WWWW");
    ASSERT_TRUE(WritePngFile(dir.Abs("overlay.png"), image));
    if (const char* keep = std::getenv("MOVIE_OVERLAY_PNG"))
        WritePngFile(keep, image);

    auto red_of = [](uint32_t p) { return p & 0xFF; };
    auto green_of = [](uint32_t p) { return (p >> 8) & 0xFF; };
    auto blue_of = [](uint32_t p) { return (p >> 16) & 0xFF; };
    float sx, sy, sw, sh;
    movie.GetSkipRect(sx, sy, sw, sh);
    const struct {
        const char* where;
        int x, y;
        bool skip;
    } probes[] = {
        {"skip area, middle", int(sx + sw / 2), int(sy + sh / 2), true},
        {"skip area, near its corner", int(sx + sw - 3), int(sy + 2), true},
        {"left of the skip area", int(sx - 4), int(sy + sh / 2), false},
        {"below the skip area", int(sx + sw / 2), int(sy + sh + 4), false},
        {"the middle of the movie", 160, 110, false},
    };
    for (const auto& p : probes) {
        const uint32_t px = image.Pixel(p.x, p.y);
        SCOPED_TRACE(::testing::Message() << p.where << " " << std::hex << px);
        if (p.skip) {
            EXPECT_GT(red_of(px), 200u);
            EXPECT_LT(green_of(px), 60u);
        } else {
            EXPECT_GT(green_of(px), 150u);  // the movie's green
            EXPECT_LT(red_of(px), 100u);
        }
    }

    // The bottom rows: white glyphs in the middle third on a strip darker
    // than the movie, no glyph towards the sides.
    auto bright = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t px = image.Pixel(x, y);
                n += red_of(px) > 200 && green_of(px) > 200 && blue_of(px) > 200;
            }
        return n;
    };
    EXPECT_GT(bright(107, 213, 200, 240), 20);
    EXPECT_EQ(bright(0, 60, 200, 240), 0);
    EXPECT_EQ(bright(260, 320, 200, 240), 0);
    EXPECT_EQ(bright(0, 320, 0, 180), 0);
    const uint32_t strip = image.Pixel(4, 238), movieGreen = image.Pixel(4, 120);
    EXPECT_LT(green_of(strip) + 40, green_of(movieGreen)) << std::hex << strip << " " << movieGreen;
    EXPECT_GT(green_of(strip), 20u) << std::hex << strip;  // half black, not black

    double t = 0.6;
    for (; t < 3.0 && IsMoviePlaying(); t += 0.05)
        frame(t);
    frame(t);
    EXPECT_EQ(bright(0, 320, 0, 240), 0);
    EXPECT_LT(red_of(image.Pixel(int(sx + sw / 2), int(sy + sh / 2))), 200u);
    SetPresentCapture(false);
    SetFullScreenMoviePlayer(nullptr);
}

// ---------------------------------------------------------------------------
// The skip tap through the app delegate
// ---------------------------------------------------------------------------

#include <SDL.h>

#include "app_delegate.h"
#include "app_settings.h"

namespace {

int EndAtOnce(const sApplicationData&) { return 0; }

SDL_Event MouseUp(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

}  // namespace

// A window of half the drawable's size: the window's points are scaled to
// the view's pixels for the skip button as for the game's touches.
TEST(FullScreenMovieSkip, TheSkipTapIsPlacedInViewPixelsAsTheGamesTouchesAre)
{
    SingletoneManager::process().DeleteAll();
    cAppSettings::Shared().Reset();
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    {
        sRunOptions options;
        options.headless = true;
        eaglAppDelegate delegate(options);
        ASSERT_TRUE(delegate.DidFinishLaunching(&EndAtOnce));
        delegate.glview().SetContentScale(2.f, 2.f);
        cFullScreenMovie* movie = delegate.Movie();
        ASSERT_NE(movie, nullptr);
        movie->SetDrawing(false);
        movie->SetPlayingProbe([] { return true; });
        ASSERT_TRUE(movie->Show("intro"));
        movie->Step(0.0);
        ASSERT_EQ(movie->GetState(), cFullScreenMovie::PLAYING);
        ASSERT_TRUE(delegate.IsNativeScreenUp());
        float x, y, w, h;
        movie->GetSkipRect(x, y, w, h);
        ASSERT_GT(w, 4.f);
        // A point left of the button, then its middle, in window points.
        delegate.HandleEvent(MouseUp(int(x - 2.f) / 2, int(y + h / 2.f) / 2));
        movie->Step(0.05);
        EXPECT_EQ(movie->GetState(), cFullScreenMovie::PLAYING);
        delegate.HandleEvent(MouseUp(int(x + w / 2.f) / 2, int(y + h / 2.f) / 2));
        movie->Step(0.1);
        EXPECT_EQ(movie->GetState(), cFullScreenMovie::FINISHED);
        delegate.RunLoop();
    }
    SetFullScreenMoviePlayer(nullptr);
    SingletoneManager::process().DeleteAll();
    cAppSettings::Shared().Reset();
}

// ---------------------------------------------------------------------------
// The input script's taps take the window's road to the movie
// ---------------------------------------------------------------------------

#include "input.h"
#include "iphone_application.h"

namespace {

// The game under the movie: at its first frame it shows the intro, which
// plays until it is skipped; it notes the first frame that finds the movie
// ended and the last frame at which it had a touch of its own.
class MovieGame : public cGameBaseApp {
public:
    bool IsGraphicsReady() override { return true; }
    bool Update(float dt) override
    {
        cInput* input = Singletone<cInput>::instance();
        input->Update(dt);
        if (input->GetTouchCount() > 0)
            lastTouchFrame = frame;
        if (frame == 0) {
            cFullScreenMovie* movie = eaglAppDelegate::Current()->Movie();
            movie->SetDrawing(false);
            movie->SetPlayingProbe([] { return true; });
            PlayMovieWithName("intro");
            movie->GetSkipRect(skip[0], skip[1], skip[2], skip[3]);
        } else if (endedAt < 0 && !IsMoviePlaying()) {
            endedAt = frame;
        }
        ++frame;
        return true;
    }
    void Render() override
    {
        BeginDraw();
        EndDraw();
    }
    void Save() override {}
    void GameDidBecomeActive() override {}
    void GameWillGoBackground() override {}

    long frame = 0;
    long endedAt = -1;
    long lastTouchFrame = -1;
    float skip[4] = {};
};

MovieGame* g_movieGame = nullptr;

int MovieGameEntry(const sApplicationData&)
{
    InitializeEAGL();
    SetCADisplayLinkInterval(1);
    return Singletone<ciPhoneApplication>::instance()->Run(g_movieGame);
}

}  // namespace

// A 1024 x 768 view: the skip button spans x 870 to 1024 and y 0 to 92.
// The movie comes up at the first frame; a scripted tap is pressed at its
// frame and released at the next, where the movie takes it as a mouse's
// release: on the button the movie ends with that frame, beside it the
// movie goes on, and the game under it gets neither.  A touch the game had
// before the movie came up ends as the movie takes the script's next event.
TEST(FullScreenMovieSkip, AScriptsTapTakesTheWindowsRoadToTheSkipButton)
{
    struct Case {
        const char* name;
        const char* script;
        float x, y;        // the tap's point, for the check of the layout
        bool onButton;
        long endedAt;      // the first frame that finds the movie ended; -1 never
        long lastTouchFrame;
    };
    const Case cases[] = {
        {"on the button", "@5 tap 947 46\n", 947.f, 46.f, true, 7, -1},
        {"beside the button", "@5 tap 860 46\n", 860.f, 46.f, false, -1, -1},
        {"a touch from before the movie", "@0 down 100 300\n@4 move 120 300\n@6 up 947 46\n", 947.f, 46.f, true, 7,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingletoneManager::process().DeleteAll();
        cAppSettings::Shared().Reset();
        ScratchDir dir("movie_script");
        dir.Write("run.txt", c.script);
        MovieGame game;
        g_movieGame = &game;
        sRunOptions options;
        options.headless = true;
        options.step = 1.0 / 60.0;
        options.frames = 16;
        options.inputFile = dir.Abs("run.txt");
        int status = -1;
        {
            eaglAppDelegate delegate(options);
            ASSERT_TRUE(delegate.DidFinishLaunching(&MovieGameEntry));
            status = delegate.RunLoop();
        }
        g_movieGame = nullptr;
        SetFullScreenMoviePlayer(nullptr);
        FullScreenMovieStopped();  // a movie left playing at the run's end
        EXPECT_EQ(status, 0);
        const bool inside = c.x >= game.skip[0] && c.x <= game.skip[0] + game.skip[2] && c.y >= game.skip[1] &&
                            c.y <= game.skip[1] + game.skip[3];
        EXPECT_EQ(inside, c.onButton) << game.skip[0] << " " << game.skip[1] << " " << game.skip[2];
        EXPECT_EQ(game.endedAt, c.endedAt);
        EXPECT_EQ(game.lastTouchFrame, c.lastTouchFrame);
    }
    SingletoneManager::process().DeleteAll();
    cAppSettings::Shared().Reset();
}

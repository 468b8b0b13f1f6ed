// The movie scene objects and their render component, loaded from scene
// files: the start-up's registrations and teardown order, the "mp4" type,
// the two object types, playing by "movie_" animation names, the fallback
// to the platform's full-screen player (a recording stand-in), the
// properties on the movie material, and a movie shown on a model.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "game_object.h"
#include "game_scene.h"
#include "game_webm_movie_player.h"
#include "graphics.h"
#include "graphics_material.h"
#include "platform.h"
#include "platform_linux.h"
#include "render_states.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "stderr_capture.h"
#include "support_models.h"
#include "support_movie_world.h"
#include "support_movies.h"
#include "webm_movie_controller.h"
#include "webm_movie_manager.h"

namespace {

// The platform's full-screen player as a recording stand-in.
class cRecordingPlayer : public iFullScreenMoviePlayer {
public:
    // Records the name before answering, so shown also holds the requests the platform turns down.
    // The answer is hasFile, which lets one player act out a movie the platform has and one it
    // lacks.
    bool Show(const std::string& name) override
    {
        shown.push_back(name);
        return hasFile;
    }
    std::vector<std::string> shown;
    bool hasFile = true;
};

// The draw callback ignores its first argument, so each picture gets the same colour and a test
// may check a pixel without knowing which picture is on show. The colour is captured by value
// because the plan keeps the callback after this call's parameters would be out of reach.
std::vector<uint8_t> SolidMovie(uint8_t r, uint8_t g, uint8_t b)
{
    sMoviePlan plan = testmovie::Video(64, 48, 10, 10);
    plan.draw = [r, g, b](int, sI420& picture) { picture.FillRect(0, 0, picture.width, picture.height, r, g, b); };
    return testmovie::Movie(plan);
}

class MovieRenderTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        // The movies and files are only added here. Each test calls Mount itself, so it can add
        // more of its own before that.
        ASSERT_TRUE(world.Open(GetParam(), 64, 64, false));
        world.AddMovie("clip", testmovie::Movie(testmovie::Video(64, 64, 10, 10)));
        world.AddFile("trailer.mp4", "not read: the platform's player plays these");
    }
    void TearDown() override
    {
        // The player goes first: tests install one that lives on their stack, and a failed ASSERT
        // leaves the test before its own reset. FullScreenMovieStopped then clears the playing
        // state, which lies outside the fixture and would reach the next test. Objects are deleted
        // before the models they show, and both before the world closes.
        SetFullScreenMoviePlayer(nullptr);
        FullScreenMovieStopped();
        world.DeleteObjects();
        models.reset();
        world.Close();
    }

    // The named object of a scene of one object.
    cGameObject* Object(const std::string& xml, const std::string& name)
    {
        // The result is null when the scene does not load or has no child of that name, so callers
        // assert on it. An object from an earlier call stays usable after a later one, which the
        // test of the two object types relies on.
        cGameObject* top = world.LoadScene("<scene>" + xml + "</scene>");
        return top ? top->children().FindChild(name) : nullptr;
    }
    static WebmMovieRender& Render(cGameObject* object)
    {
        // The cast is unchecked: it holds only for the two movie object types, and the object must
        // not be null.
        return *static_cast<WebmMovieRender*>(object->GetRender());
    }
    static GraphicsMaterial& MovieMaterial(cGameObject* object)
    {
        // This is the live material of the object's display and not a copy, so a test can keep the
        // reference and watch properties change it.
        return *Render(object).controller().GetDisplay()->GetMovieMaterial();
    }

    cMovieWorld world;
    std::unique_ptr<cTestModelResources> models;  // outlive the objects showing them
};

TEST_P(MovieRenderTest, StartUpRegistersTheMovieTypesAndHasTheSceneGoRightBeforeTheManager)
{
    ASSERT_TRUE(world.Mount());
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    for (const char* type : {"webm", "mp4"}) {
        EXPECT_TRUE(resources->IsRegistered(type)) << type;
        EXPECT_EQ(resources->GetTypeByExt(type), type);
    }
    cSceneObjectCreator& factory = Singletone<cGameScene>::instance()->GetObjectFactory();
    EXPECT_TRUE(factory.IsRegistered("movie_player"));
    EXPECT_TRUE(factory.IsRegistered("rect_movie_player"));
    EXPECT_FALSE(Singletone<WebmMovieManager>::instance()->HasDecodeThread());
    // The rows fit (luma - 16) x 255 / 219, cut down to an integer: 128 gives 130.4 and so 130,
    // 234 gives 253.8 and so 253, 235 gives exactly 255. Below 16 and above 235 the ends are held
    // at 0 and 255.
    const int rows[][2] = {{0, 0}, {16, 0}, {17, 1}, {128, 130}, {234, 253}, {235, 255}, {255, 255}};
    for (const auto& row : rows)
        EXPECT_EQ(WebmMovieManager::remapY[row[0]], row[1]) << "luma " << row[0];

    // The "mp4" type: a resource of its own that opens its file and reads
    // nothing; the pack builder stores it as it is.
    res_ptr<MpegMovieResource> trailer("trailer");
    ASSERT_TRUE(trailer);
    EXPECT_STREQ(trailer->GetType(), "mp4");
    EXPECT_FALSE(trailer->IsArchivingAllowed());
    ASSERT_TRUE(trailer->GetLoader().GetStream());
    // A seek by 0 from the current place only reports the position; 0 means that loading opened
    // the file and left it unread.
    EXPECT_EQ(trailer->GetLoader().GetStream()->seek(0, SEEK_OFFSET_CURRENT), 0);
    // Names are looked up by type, so asking for the same name as plain data finds nothing.
    EXPECT_FALSE(res_ptr<cDataResource>("trailer"));
}

// The teardown: the scene (made first here, so it would die last) and the
// movie manager go together, after what was made after them and before
// what was made between.
TEST(MovieStartUpTest, TheSceneIsTornDownImmediatelyBeforeTheMovieManager)
{
    // Singletons left by an earlier test would keep their old places in the teardown order, so the
    // test begins with none.
    SingletoneManager::process().DeleteAll();
    struct sSeen {
        bool scene = false, manager = false;
    };
    // Static, since a local class cannot reach the automatic variables of its function, and the
    // destructors that fill these run inside DeleteAll.
    static sSeen between, after;
    struct cBetween : Singletone<cBetween> {
        ~cBetween() override
        {
            // Looks at the ready flags instead of calling instance(), so that observing the
            // teardown does not itself ask for the singletons.
            between = {Singletone<cGameScene>::m_bReady.load(), Singletone<WebmMovieManager>::m_bReady.load()};
        }
    };
    struct cAfter : Singletone<cAfter> {
        ~cAfter() override
        {
            after = {Singletone<cGameScene>::m_bReady.load(), Singletone<WebmMovieManager>::m_bReady.load()};
        }
    };
    Singletone<cGameScene>::instance();
    Singletone<cBetween>::instance();
    // Made in the order scene, cBetween, manager, cAfter. Plain reverse order would destroy the
    // scene after cBetween, which would then still see it ready. Initialize is the only movie call
    // here, so it has to be what moves the scene next to the manager.
    WebmMovieManager::Initialize(0, false);
    Singletone<cAfter>::instance();
    SingletoneManager::process().DeleteAll();
    EXPECT_TRUE(after.scene && after.manager) << "the newest goes first";
    EXPECT_FALSE(between.scene || between.manager) << "scene and manager went right after it";
}

TEST_P(MovieRenderTest, BothObjectTypesComeFromTheirKeys)
{
    ASSERT_TRUE(world.Mount());
    cGameObject* rect = Object("<rect_movie_player name=\"r\"/>", "r");
    cGameObject* model = Object("<movie_player name=\"m\"/>", "m");
    ASSERT_NE(rect, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(rect->GetType(), "rect_movie_player");
    EXPECT_STREQ(model->GetType(), "movie_player");
    RectMovieDisplay& display = static_cast<GameRectangularWebmMoviePlayer*>(rect)->display();
    // Without any size in the scene file the box is 1024 x 768 centred on the origin: half of each
    // gives 512 and 384.
    EXPECT_EQ(display.GetOutputBox().min.x, -512);
    EXPECT_EQ(display.GetOutputBox().min.y, -384);
    EXPECT_EQ(display.GetOutputBox().max.x, 512);
    EXPECT_EQ(display.GetOutputBox().max.y, 384);
    EXPECT_EQ(display.GetOutputBox().min.z, 0);
    // No "video" was given, so there is no picture to take a frame size from; the output box does
    // not depend on it.
    EXPECT_EQ(display.GetFrameWidth(), 0);
    EXPECT_EQ(display.GetFrameHeight(), 0);
    EXPECT_EQ(Render(rect).controller().GetDisplay(), &display);
    EXPECT_EQ(Render(rect).model(), nullptr);
    EXPECT_NE(Render(model).model(), nullptr) << "the model display's (empty) instance";
}

TEST_P(MovieRenderTest, OnlyTheObjectsMovieAnimationsPlayTheMovie)
{
    ASSERT_TRUE(world.Mount());
    cGameObject* movie = Object(
        "<rect_movie_player name=\"m\" video=\"clip\"><animation name=\"movie_wait\"/><animation name=\"appear\"/>"
        "</rect_movie_player>",
        "m");
    ASSERT_NE(movie, nullptr);
    WebmMovieRender& render = Render(movie);
    EXPECT_EQ(render.movie_name(), "clip");
    // The string starts with a known text because GetVariable must leave it alone; an empty start
    // could not be told from a property read as empty.
    std::string text = "unchanged";
    movie->properties().GetVariable("video", text);
    EXPECT_EQ(text, "unchanged") << "the movie properties are write-only";

    // The capture covers the refused calls as well as the accepted one, so the exact comparison at
    // the end also shows that refusals write nothing.
    StderrCapture log;
    // Two different reasons to refuse: "appear" belongs to the object but lacks the "movie_"
    // prefix, while "movie_other" has the prefix but is not among the object's animations.
    movie->animation().Play("appear");
    render.play("movie_other");
    EXPECT_FALSE(render.is_animation_playing());
    EXPECT_EQ(render.animation_name(), "");
    // The loop flag is set only through the name of a movie animation; the same call with
    // "movie_wait" further down takes effect.
    render.set_loop("appear", true);
    EXPECT_FALSE(render.is_looped());

    movie->animation().Play("movie_wait");
    EXPECT_TRUE(render.is_animation_playing());
    EXPECT_TRUE(render.is_animation_playing("movie_wait"));
    EXPECT_TRUE(render.is_selected_animation("movie_wait"));
    EXPECT_FALSE(render.is_animation_playing("appear"));
    EXPECT_EQ(render.animation_name(), "movie_wait");
    render.set_loop("movie_wait", true);
    EXPECT_TRUE(render.is_looped());
    render.stop();
    EXPECT_FALSE(render.is_animation_playing());
    EXPECT_EQ(log.Text(), "PLAYING VIDEO movie_wait\n");
}

// No WebM movie under the name: the platform plays it when the device has
// a player, the messages tell so; otherwise nothing plays and nothing is
// written.
TEST_P(MovieRenderTest, AMovieWeCannotPlayGoesToThePlatformsPlayer)
{
    world.AddFile("intro.mp4", "a full-screen movie");
    ASSERT_TRUE(world.Mount());
    // The log and the playing state are separate columns because the messages tell of the attempt
    // and not of its success: with hasFile false both lines are still written and the name is
    // still passed on, yet nothing plays.
    const struct {
        const char* what;
        const char* video;  // null: no "video" property
        bool player, hasFile;
        const char* log;
        bool shown, playing;
    } cases[] = {
        {"the platform plays it", "intro", true, true, "PLAY VIDEO movie_wait\nPLAYING VIDEO movie_wait\n", true, true},
        {"the platform has no such file", "intro", true, false,
            "PLAY VIDEO movie_wait\nPLAYING VIDEO movie_wait\n", true, false},
        {"no full-screen player", "intro", false, true, "", false, false},
        {"no movie name", nullptr, true, true, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cRecordingPlayer player;
        player.hasFile = c.hasFile;
        // A null player is how the device says it has no full-screen player; the render component
        // then makes no attempt at all.
        SetFullScreenMoviePlayer(c.player ? &player : nullptr);
        const std::string video = c.video ? std::string(" video=\"") + c.video + "\"" : std::string();
        cGameObject* movie =
            Object("<rect_movie_player name=\"m\"" + video + "><animation name=\"movie_wait\"/></rect_movie_player>", "m");
        ASSERT_NE(movie, nullptr);
        WebmMovieRender& render = Render(movie);
        StderrCapture log;
        render.play("movie_wait");
        EXPECT_EQ(log.Text(), c.log);
        EXPECT_EQ(player.shown, c.shown ? std::vector<std::string>{"intro"} : std::vector<std::string>{});
        // An empty expected log doubles as the sign that no attempt was made, in which case the
        // animation name has to stay empty too.
        EXPECT_EQ(render.animation_name(), c.log[0] ? "movie_wait" : "");
        EXPECT_EQ(render.is_animation_playing(), c.playing);
        FullScreenMovieStopped();  // the platform's screen has gone
        EXPECT_FALSE(render.is_animation_playing());
        // The player dies at the end of this pass, so the platform must let go of it first.
        SetFullScreenMoviePlayer(nullptr);
    }
}

TEST(FullScreenMovieTest, ThePlatformIgnoresPhaseNamesAndASecondMovie)
{
    cRecordingPlayer player;
    EXPECT_FALSE(IsMovieEnableOnDevice()) << "no player until the shell installs one";
    // With no player installed the call is dropped, and it must not leave the playing state set.
    PlayMovieWithName("intro");
    EXPECT_FALSE(IsMoviePlaying());
    SetFullScreenMoviePlayer(&player);
    EXPECT_TRUE(IsMovieEnableOnDevice());
    for (const char* phase : {"appear", "working", "disappear"})
        PlayMovieWithName(phase);
    EXPECT_TRUE(player.shown.empty());
    EXPECT_FALSE(IsMoviePlaying());
    PlayMovieWithName("intro");
    PlayMovieWithName("credits");  // while the first plays
    EXPECT_EQ(player.shown, std::vector<std::string>{"intro"});
    EXPECT_TRUE(IsMoviePlaying());
    FullScreenMovieStopped();
    // Nothing plays once the first movie stops, so "credits" was dropped and not queued behind it.
    EXPECT_FALSE(IsMoviePlaying());
    SetFullScreenMoviePlayer(nullptr);
}

// The material settings act on the movie material only; with shaders on,
// any "shader" gives the movie shader (the frames are written for it).
TEST_P(MovieRenderTest, ThePropertiesSetTheMovieMaterial)
{
    ASSERT_TRUE(world.Mount());
    const struct {
        const char* property;
        const char* value;
        int filter;   // -1: the one before
        int blendDst; // 0: the one before
    } cases[] = {
        {"filter", "linear", SAMPLE_FILTER_LINEAR, 0},
        {"filter", "anisotropic", SAMPLE_FILTER_ANISOTROPIC, 0},
        {"filter", "true", SAMPLE_FILTER_LINEAR, 0},
        {"filter", "false", -1, 0},
        {"intensive", "1", -1, render_state_values::kOne},
        {"intensive", "0", -1, render_state_values::kOneMinusSrcAlpha},
        {"intensive", "true", -1, render_state_values::kOne},
    };
    // The rows below all work on this one object, so "the one before" means what the previous row
    // left: "false" has to keep the linear filter set by "true". Starting from "point" makes the
    // first row a real change.
    cGameObject* movie = Object("<rect_movie_player name=\"m\" filter=\"point\"/>", "m");
    ASSERT_NE(movie, nullptr);
    GraphicsMaterial& material = MovieMaterial(movie);
    // The background is checked after each row. It expects a linear filter even though the object
    // was loaded with "point", so the scene file's setting must not reach it either.
    const GraphicsMaterial& background = *static_cast<GameRectangularWebmMoviePlayer*>(movie)->display().GetBackgroundMaterial();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + c.value);
        const int filterBefore = material.m_samplers.at(0).m_samplerState->filter;
        const int dstBefore = material.m_blendState->colorDst;
        movie->properties().SetVariable(c.property, c.value);
        EXPECT_EQ(material.m_samplers.at(0).m_samplerState->filter, c.filter < 0 ? filterBefore : c.filter);
        // 0 can stand for "unchanged" only while no row expects a blend factor whose value is 0.
        EXPECT_EQ(material.m_blendState->colorDst, c.blendDst ? c.blendDst : dstBefore);
        EXPECT_TRUE(material.m_blendState->enabled);
        EXPECT_EQ(background.m_samplers.at(0).m_samplerState->filter, SAMPLE_FILTER_LINEAR) << "the background keeps its own";
        EXPECT_EQ(background.m_blendState->colorDst, render_state_values::kOneMinusSrcAlpha);
    }
    movie->properties().SetVariable("shader", "color");
    if (GetParam() == GlApi::Gles2) {
        ASSERT_TRUE(material.m_shader);
        EXPECT_EQ(material.m_shader->GetName(), "movie_shader");
        ASSERT_TRUE(background.m_shader);
        EXPECT_EQ(background.m_shader->GetName(), "default");
    } else {
        EXPECT_FALSE(material.m_shader) << "no shader resources on the fixed pipeline";
    }
}

// A movie on a model: the object's model (given before its video) shows the
// movie across its first material, is its picking shape and gives its box.
TEST_P(MovieRenderTest, AMoviePlayerShowsTheMovieOnItsModel)
{
    world.AddMovie("red", SolidMovie(255, 0, 0));
    ASSERT_TRUE(world.Mount());
    models.reset(new cTestModelResources());
    // The model's own texture is white, so a quad that failed to take the movie would show white
    // and not pass for the red movie.
    models->AddTexture("tex_white", 255, 255, 255);
    sGSceneSource source;
    // The quad spans -16 to 16 both ways at depth 0 and has one material, the one the movie takes
    // over. The object names it as "tv.screen", the scene and then the model.
    source.models.push_back(model_test::QuadModel("screen", -16, -16, 16, 16, 0, {"tex_white"}));
    ASSERT_TRUE(models->AddScene("tv", source));

    cGameObject* tv = Object(
        "<movie_player name=\"tv\" model=\"tv.screen\" video=\"red\"><animation name=\"movie_on\"/></movie_player>", "tv");
    ASSERT_NE(tv, nullptr);
    WebmMovieRender& render = Render(tv);
    ASSERT_NE(render.model(), nullptr);
    ASSERT_NE(render.model()->model(), nullptr);
    EXPECT_EQ(tv->geometry().collision().model(), render.model());
    EXPECT_EQ(tv->geometry().GetLocalBBox().min.x, -16);
    EXPECT_EQ(tv->geometry().GetLocalBBox().max.y, 16);
    // The material samples the very texture the controller holds, so frames put there reach the
    // model without another step.
    EXPECT_EQ(MovieMaterial(tv).m_samplers.at(0).m_texture, render.controller().GetTexture().get());

    cGameScene* scene = Singletone<cGameScene>::instance();
    cCamera& camera = scene->GetCamera()->GetCamera();
    camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    // A window of 64 x 64 units on a 64 x 64 frame makes one unit one pixel. The quad thus covers
    // pixels 16 to 47 each way: 32, 32 is on it and 4, 4 is beside it. Its distance of 1800 lies
    // within the depth range of 1 to 2000.
    camera.SetOrthoOffs(-32, -32, 64, 64, 1.f, 2000.f);
    tv->animation().Play("movie_on");
    // The update comes between Play and Render, so that the movie has run for a moment before the
    // scene is drawn.
    scene->Update(0.1f);
    cGraphics* g = world.Device().Device();
    g->BeginScene();
    // The clear colour has alpha in its top byte and blue in its lowest, so this is opaque blue,
    // the colour expected beside the quad.
    g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF0000FFu, 1.0f, 0);
    scene->Render();
    sViewImage frame;
    ASSERT_TRUE(world.Device().ReadFrame(frame));
    world.Device().SaveFrame("movie_on_model_" + GlApiName(GetParam()) + ".png");
    g->EndScene();
    // The movie's red has been through lossy coding and the integer colour conversion, hence the
    // tolerance of 12; the cleared background went through neither.
    EXPECT_TRUE(ColorIs(PixelAt(frame, 32, 32), sRGBA{255, 0, 0, 255}, 12)) << "the movie on the quad";
    EXPECT_TRUE(ColorIs(PixelAt(frame, 4, 4), sRGBA{0, 0, 255, 255})) << "beside it";
}

// Runs each MovieRenderTest once per graphics API; GlApiName puts the API into the test's name.
INSTANTIATE_TEST_SUITE_P(Api, MovieRenderTest, ::testing::ValuesIn(AllGlApis()),
    GlApiName<testing::TestParamInfo<GlApi>>);

}  // namespace

// The road from start to the main menu on the shipped packs: the start-up,
// the loading screen, the intro movie (asked of the platform's player) and
// the main menu working, with no error logged on the way.  The last frame
// is written to main_menu.png in the folder the test was started in.  The
// start button of a new player opens the difficulty choice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "gl_view.h"
#include "levels.h"
#include "main_menu.h"
#include "platform.h"
#include "platform_linux.h"
#include "render_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "support_game_main.h"

namespace {

// Plays every movie the game asks for for a few frames.
class cFramePlayer : public iFullScreenMoviePlayer {
public:
    bool Show(const std::string& name) override
    {
        asked.push_back(name);
        framesLeft = 5;
        return true;
    }
    void Frame()
    {
        if (framesLeft > 0 && --framesLeft == 0)
            FullScreenMovieStopped();
    }
    std::vector<std::string> asked;
    int framesLeft = 0;
};

class RoadTest : public GameWindowTest {
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr)
            folder = cwd;  // the start-up moves to the resource folder
        SetFullScreenMoviePlayer(&player);
    }
    void TearDown() override
    {
        SetFullScreenMoviePlayer(nullptr);
        GameWindowTest::TearDown();
    }

    std::string folder = ".";
    cFramePlayer player;
};

TEST_F(RoadTest, FromStartThroughLoadingAndTheIntroToTheMainMenuWithoutErrors)
{
    ASSERT_TRUE(view);
    StderrCapture log;
    StartGameServices(sApplicationData());
    // The level list read the colour weights by the chips' names when the
    // first profile was selected: the first stage has no white chips.
    const TimedLevelDesc* first = Singletone<Levels>::instance()->FindTimedById(1);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->probabilities.size(), 7u);
    EXPECT_FLOAT_EQ(first->probabilities[CHIP_WHITE], 0.f);
    EXPECT_FLOAT_EQ(first->probabilities[CHIP_RED], 1.f);
    bool working = false;
    {
        cGame game;
        ASSERT_TRUE(StartGameFlow(game, {}));
        GameManager* flow = Singletone<GameManager>::instance();
        const float step = 1.f / 30.f;
        for (int frame = 0; frame < 3000 && !working; ++frame) {
            game.Update(step);
            game.Render();
            player.Frame();
            MainMenu* menu = flow->GetMainMenuSlot().GetBuiltForm();  // the loading thread builds it
            working = menu != nullptr && menu->GetState() == FORM_STATE_WORKING;
            // The loading thread works beside the frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (working) {
            // A second of the working menu, then a frame read back before
            // it is presented.
            for (int i = 0; i < 30; ++i) {
                game.Update(step);
                game.Render();
            }
            game.Update(step);
            cRenderManager* render = Singletone<cRenderManager>::instance();
            render->Begin();
            render->Render();
            sViewImage image;
            EXPECT_TRUE(ReadViewFrameBuffer(image));
            render->End();
            EXPECT_TRUE(WritePngFile(folder + "/main_menu.png", image));

            // "Play" of a new player asks for the difficulty first.
            MainMenu* menu = flow->GetMainMenuSlot().m_pForm;
            menu->OnStart(nullptr);
            for (int i = 0; i < 90; ++i) {
                game.Update(step);
                game.Render();
            }
            auto* difficulty = dynamic_cast<cGameForm*>(menu->children().FindChildRec("difficultytWindow"));
            ASSERT_NE(difficulty, nullptr);
            EXPECT_EQ(difficulty->GetState(), FORM_STATE_WORKING);
            EXPECT_FALSE(menu->IsSwitchingToStages());
        }
    }
    const std::string text = log.Text();
    EXPECT_TRUE(working) << text;
    EXPECT_EQ(player.asked, std::vector<std::string>{"retina_intro"});
    EXPECT_EQ(CountOf(text, "Error"), 0) << text;
    EXPECT_EQ(CountOf(text, "missing"), 0) << text;
    EXPECT_EQ(CountOf(text, "not found"), 0) << text;
    // Every singleton of the road is made during the start-up.
    EXPECT_EQ(CountOf(text, "singleton creation after app initialization"), 0) << text;
    // Every part of the start-up and of the flow has its creator.
    EXPECT_EQ(CountOf(text, "has no creator for"), 0) << text;
    EXPECT_EQ(CountOf(text, "has no step for"), 0) << text;
}

}  // namespace

// The roads on the shipped packs, with no error logged on the way: from the
// start to the main menu (the start-up, the loading screen, the intro movie
// asked of the platform's player, the main menu working; the start button
// of a new player opens the difficulty choice), and the developer's
// "-match3" start through a timed level to its results and on to the next
// play, a puzzle left in play taken up again on the same board, and a
// timed level left for the main menu offered again by its start button
// (taken up on the same board, or started afresh; no frame of those
// switches is empty, and the answered box goes with the menu).  Their frames are written
// to main_menu.png, match3_level.png, match3_results.png, puzzle_left.png,
// puzzle_resumed.png, continue_box.png and continue_resumed.png in the
// folder the test was started in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board.h"
#include "chip.h"
#include "continue_match3_form.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "gl_view.h"
#include "levels.h"
#include "match_hints.h"
#include "main_menu.h"
#include "platform.h"
#include "platform_linux.h"
#include "profile.h"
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

// The share of pixels in the rectangle (every other one) whose red, green
// and blue pass `test`.
template <class F>
double Share(const sViewImage& image, int x0, int y0, int x1, int y1, F test)
{
    int passed = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const uint32_t p = image.Pixel(x, y);
            passed += test(static_cast<int>(p & 0xffu), static_cast<int>((p >> 8) & 0xffu),
                           static_cast<int>((p >> 16) & 0xffu))
                          ? 1
                          : 0;
            ++all;
        }
    return all > 0 ? static_cast<double>(passed) / all : 0.0;
}

// The share of the screen's top band, above every window, that is (nearly)
// black: 1 for a frame with nothing drawn, or hardly anything.
double DarkShare(const sViewImage& image)
{
    return Share(image, 0, 0, image.width, 200, [](int r, int g, int b) { return r <= 24 && g <= 24 && b <= 24; });
}

// The share of the rectangle in the orange of a button's face (the loading
// screen and the menu behind a box are green and blue there).
double OrangeShare(const sViewImage& image, int x0, int y0, int x1, int y1)
{
    return Share(image, x0, y0, x1, y1, [](int r, int g, int b) { return r > g + 30 && g > b + 30; });
}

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

    // A frame of the game, updated, drawn and read back before it is
    // presented.
    static sViewImage Frame(cGame& game)
    {
        game.Update(1.f / 30.f);
        cRenderManager* render = Singletone<cRenderManager>::instance();
        render->Begin();
        render->Render();
        sViewImage image;
        EXPECT_TRUE(ReadViewFrameBuffer(image));
        render->End();
        return image;
    }
    // The same, written under the test's folder.
    sViewImage Snapshot(cGame& game, const std::string& png)
    {
        const sViewImage image = Frame(game);
        EXPECT_TRUE(WritePngFile(folder + "/" + png, image));
        return image;
    }
    // The frames of a switch away from the screen `leaving`, drawn and read
    // back until `arrived` holds (false after `limit` frames): none is
    // empty, and from the frame in which the leaving screen goes, the
    // continue box (when given) is neither shown nor drawn (the face of its
    // "yes" at (-185, -100)).
    template <class F>
    bool SwitchFrames(cGame& game, cGameObject* leaving, const cGameForm* box, F arrived, int limit)
    {
        cGameObject::cLifeGuard stays(leaving);
        bool gone = false;
        for (int frame = 0; frame < limit; ++frame) {
            const sViewImage image = Frame(game);
            player.Frame();
            EXPECT_LT(DarkShare(image), 0.5) << "frame " << frame << " of the switch draws nothing";
            if (!stays && box != nullptr) {
                EXPECT_FALSE(box->IsVisible()) << "frame " << frame << " of the switch shows the box";
                if (!gone) {
                    EXPECT_LT(OrangeShare(image, 312, 474, 342, 494), 0.2) << "the frame of the switch draws the box";
                }
            }
            gone = gone || !stays;
            if (arrived())
                return gone;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The game's services started for a player who has seen every tutorial,
    // so that nothing holds a level (null without a player).
    Profile* StartSeasonedPlayer()
    {
        StartGameServices(sApplicationData());
        if (Profile::m_active != nullptr)
            for (const char* id : {"tutor_match3", "tutor_match4", "tutor_match5", "tutor_bonus", "tutor_totem",
                                   "tutor_crystal", "tutor_time", "tutor_hint", "tutor_shuffle", "tutor_puzzle"})
                Profile::m_active->SetHelpShown(id, true);
        return Profile::m_active;
    }
    // The flow's board once it works and a level is in play; null before.
    static cBoard* PlayingBoard()
    {
        cBoard* board = dynamic_cast<cBoard*>(Singletone<GameManager>::instance()->GetBoard());
        return board != nullptr && board->GetState() == FORM_STATE_WORKING && board->m_state == BS_PLAYING ? board
                                                                                                             : nullptr;
    }
    // Frames (updated and drawn) until the condition holds; false after
    // `limit` frames.
    template <class F>
    bool FramesUntil(cGame& game, F condition, int limit)
    {
        for (int frame = 0; frame < limit; ++frame) {
            game.Update(1.f / 30.f);
            game.Render();
            player.Frame();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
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

TEST_F(RoadTest, FromMatch3ThroughATimedLevelToItsResultsAndTheNextPlayWithoutErrors)
{
    ASSERT_TRUE(view);
    StderrCapture log;
    Profile* seasoned = StartSeasonedPlayer();
    ASSERT_NE(seasoned, nullptr);
    Profile& player = *seasoned;
    {
        cGame game;
        ASSERT_TRUE(StartGameFlow(game, {"-match3"}));
        GameManager* flow = Singletone<GameManager>::instance();
        cBoard* board = nullptr;
        ASSERT_TRUE(FramesUntil(
            game,
            [&] { return (board = PlayingBoard()) != nullptr; },
            3000))
            << log.Text();
        EXPECT_EQ(player.GetLevel().m_mode, Match3Level::MODE_TIMED);
        ASSERT_TRUE(FramesUntil(game, [&] { return board->GetGameField().IsIdle(); }, 300));
        Snapshot(game, "match3_level.png");

        // Two seconds before the end (the developer's touch on the clock).
        player.GetLevel().m_elapsedTime = 58.f;
        ASSERT_TRUE(FramesUntil(game, [&] { return board->m_state == BS_RESULTS; }, 900));
        TimedStatsForm* results = board->GetTimedStatsSlot().m_pForm;
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(FramesUntil(game, [&] { return results->GetAnimState() == TimedStatsForm::asDone; }, 900));
        Snapshot(game, "match3_results.png");

        // "Next": the same board plays the level again.
        ASSERT_EQ(results->GetState(), FORM_STATE_WORKING);
        results->OnOk(nullptr);
        ASSERT_TRUE(FramesUntil(game, [&] { return board->m_state == BS_PLAYING; }, 600));
        EXPECT_EQ(flow->GetBoard(), board);
        EXPECT_LT(player.GetLevel().m_elapsedTime, 5.f);
        EXPECT_EQ(player.GetLevel().m_mode, Match3Level::MODE_TIMED);
    }
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Error"), 0) << text;
    EXPECT_EQ(CountOf(text, "missing"), 0) << text;
    EXPECT_EQ(CountOf(text, "not found"), 0) << text;
    EXPECT_EQ(CountOf(text, "has no creator for"), 0) << text;
}

// The chips of the field, cell by cell: colour and crystal ('-' for none).
std::string FieldChips(cBoard& board)
{
    std::string out;
    for (const sCell& cell : board.GetGameField().GetCells()) {
        const cChip* chip = cell.m_chip;
        out += chip == nullptr ? '-' : static_cast<char>('a' + chip->GetColor() + (chip->HasCrystal() ? 16 : 0));
    }
    return out;
}

// The share of pixels in the rectangle whose colour differs by more than a
// quarter in some channel.
double DifferingShare(const sViewImage& a, const sViewImage& b, int x0, int y0, int x1, int y1)
{
    int differing = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            bool differs = false;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xffu) - static_cast<int>((q >> shift) & 0xffu);
                differs = differs || d > 64 || d < -64;
            }
            differing += differs ? 1 : 0;
            ++all;
        }
    return all > 0 ? static_cast<double>(differing) / all : 1.0;
}

TEST_F(RoadTest, APuzzleLeftInPlayIsTakenUpAgainOnTheSameBoard)
{
    ASSERT_TRUE(view);
    StderrCapture log;
    Profile* seasoned = StartSeasonedPlayer();
    ASSERT_NE(seasoned, nullptr);
    Profile& player = *seasoned;
    {
        cGame game;
        ASSERT_TRUE(StartGameFlow(game, {"-puzzle", "1"}));
        GameManager* flow = Singletone<GameManager>::instance();
        cBoard* board = nullptr;
        const auto inPlay = [&] { return (board = PlayingBoard()) != nullptr && board->GetGameField().IsIdle(); };
        ASSERT_TRUE(FramesUntil(game, inPlay, 3000)) << log.Text();
        ASSERT_EQ(player.GetLevel().m_mode, Match3Level::MODE_PUZZLE);

        // One move of the round, so that the board is no longer the round's
        // layout, then the rest of the field's settling.
        std::vector<sMatchHint> moves;
        cMatchHelper(&board->GetGameField()).findHints(moves);
        ASSERT_FALSE(moves.empty());
        board->GetGameField().Swap(*moves.front().cell, *moves.front().target);
        int rest = 0;
        ASSERT_TRUE(FramesUntil(game, [&] { return (rest = inPlay() ? rest + 1 : 0) == 30; }, 600));
        ASSERT_EQ(player.GetLevel().m_movesMade, 1);
        const std::string chips = FieldChips(*board);
        const int score = player.GetLevel().m_score;
        const sViewImage left = Snapshot(game, "puzzle_left.png");

        // Left: the board saves the round as it stands and goes.
        {
            cGameObject::cLifeGuard alive(board);
            board->Stop();
            ASSERT_TRUE(FramesUntil(game, [&] { return !alive || board->GetState() == FORM_STATE_STOPPED; }, 600));
        }
        ASSERT_NE(player.GetLevel().m_board.size(), 0u);

        // Taken up again: a new board on the saved field.
        flow->OnContinueMatch3(nullptr);
        ASSERT_TRUE(FramesUntil(game, [&] { return (rest = inPlay() ? rest + 1 : 0) == 30; }, 3000)) << log.Text();
        EXPECT_EQ(FieldChips(*board), chips);
        EXPECT_EQ(player.GetLevel().m_score, score);
        EXPECT_EQ(player.GetLevel().m_movesMade, 1);
        const sViewImage resumed = Snapshot(game, "puzzle_resumed.png");
        // The field's picture (the cells' square) as it was; the glints and
        // the sand may move.
        EXPECT_LT(DifferingShare(left, resumed, 272, 80, 912, 720), 0.03);
    }
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Error"), 0) << text;
    EXPECT_EQ(CountOf(text, "has no creator for"), 0) << text;
}

// The flow's main menu once it works; null before.
MainMenu* WorkingMenu()
{
    MainMenu* menu = Singletone<GameManager>::instance()->GetMainMenuSlot().GetBuiltForm();
    return menu != nullptr && menu->GetState() == FORM_STATE_WORKING ? menu : nullptr;
}

bool Showing(const cGameForm* form)
{
    return form != nullptr && (form->GetState() == FORM_STATE_APPEAR || form->GetState() == FORM_STATE_WORKING);
}

TEST_F(RoadTest, ATimedLevelLeftForTheMainMenuIsOfferedAgainByItsStart)
{
    ASSERT_TRUE(view);
    StderrCapture log;
    Profile* seasoned = StartSeasonedPlayer();
    ASSERT_NE(seasoned, nullptr);
    Profile& player = *seasoned;
    // A player past the first start's windows: start leads to the map.
    player.SetVariable("global.difficultyLevelChoosed", "true");
    player.SetVariable("global.helpWindowShowed", "true");
    {
        cGame game;
        ASSERT_TRUE(StartGameFlow(game, {"-match3"}));
        GameManager* flow = Singletone<GameManager>::instance();
        cBoard* board = nullptr;
        int rest = 0;
        const auto inPlay = [&] { return (board = PlayingBoard()) != nullptr && board->GetGameField().IsIdle(); };
        const auto settled = [&] { return (rest = inPlay() ? rest + 1 : 0) == 30; };
        ASSERT_TRUE(FramesUntil(game, inPlay, 3000)) << log.Text();
        std::vector<sMatchHint> moves;
        cMatchHelper(&board->GetGameField()).findHints(moves);
        ASSERT_FALSE(moves.empty());
        board->GetGameField().Swap(*moves.front().cell, *moves.front().target);
        ASSERT_TRUE(FramesUntil(game, settled, 600));
        Match3Level& level = player.GetLevel();
        ASSERT_EQ(level.m_movesMade, 1);
        const std::string chips = FieldChips(*board);
        const int score = level.m_score;
        const std::vector<int32_t> crystals = level.m_collectedColors;
        const int number = level.m_levelNumber;
        ASSERT_GT(score, 0);

        // The pause window's way to the main menu: the board saves the level.
        const auto toMenuAndStart = [&](const char* png) -> cGameForm* {
            cGameObject* leaving = flow->GetBoard();
            flow->OnRunMM(nullptr);
            if (!SwitchFrames(game, leaving, nullptr, [] { return WorkingMenu() != nullptr; }, 3000))
                return nullptr;
            WorkingMenu()->OnStart(nullptr);
            cGameForm* box = flow->GetContinueBox();
            if (!FramesUntil(game, [&] { return box != nullptr && box->GetState() == FORM_STATE_WORKING; }, 300))
                return nullptr;
            Snapshot(game, png);
            return box;
        };
        ContinueMatch3Form* box = dynamic_cast<ContinueMatch3Form*>(toMenuAndStart("continue_box.png"));
        ASSERT_NE(box, nullptr) << "the start button did not offer the level";
        EXPECT_TRUE(level.IsLeftInPlay());
        const float elapsed = level.m_elapsedTime;
        EXPECT_GT(elapsed, 0.f);
        EXPECT_FALSE(WorkingMenu()->IsSwitchingToStages());

        // Yes: the board takes the level up where it was left; the box goes
        // with the menu.
        MainMenu* menu = WorkingMenu();
        box->OnYes(nullptr);
        ASSERT_TRUE(SwitchFrames(game, menu, box, inPlay, 3000)) << log.Text();
        rest = 0;
        ASSERT_TRUE(FramesUntil(game, settled, 3000)) << log.Text();
        EXPECT_FALSE(Showing(box));
        EXPECT_EQ(flow->GetMainMenuSlot().GetBuiltForm(), nullptr);
        EXPECT_EQ(FieldChips(*board), chips);
        EXPECT_EQ(level.m_levelNumber, number);
        EXPECT_EQ(level.m_score, score);
        EXPECT_EQ(level.m_movesMade, 1);
        EXPECT_EQ(level.m_collectedColors, crystals);
        EXPECT_GE(level.m_elapsedTime, elapsed);
        Snapshot(game, "continue_resumed.png");

        // Left again, then No: a fresh level of the reached one, in the store.
        ASSERT_EQ(toMenuAndStart("continue_box_again.png"), box);
        menu = WorkingMenu();
        box->OnNo(nullptr);
        EXPECT_EQ(level.m_board.size(), 0u);
        EXPECT_EQ(level.m_score, 0);
        EXPECT_EQ(level.m_movesMade, 0);
        EXPECT_EQ(level.m_levelNumber, player.GetCurrentLevel());
        ASSERT_TRUE(SwitchFrames(
            game, menu, box,
            [&] { return flow->GetSlot(FLOW_STORE).GetBuiltForm() != nullptr && flow->GetPendingTarget() == GameManager::RUN_NONE; },
            3000));
        EXPECT_EQ(flow->GetMainMenuSlot().GetBuiltForm(), nullptr);
        EXPECT_FALSE(level.IsLeftInPlay());
    }
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Error"), 0) << text;
    EXPECT_EQ(CountOf(text, "A level left in play is offered"), 2) << text;
}

}  // namespace

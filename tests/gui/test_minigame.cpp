// The slot-machine mini game: symbols and patterns, reels starting 0.2 s
// and told to stop 0.1 s apart, each coming to rest on a symbol boundary,
// a win paying one star, a loss asking to play again.
#include <cmath>
#include <limits>

#include "game_message_box.h"
#include "game_scene.h"
#include "minigame.h"
#include "screen_tools.h"
#include "support_story.h"

namespace {

constexpr float kStep = 1.f / 60.f;
constexpr float kWinTime = 0.4f;     // "win_<n>"
constexpr float kStarTime = 0.3f;    // "win_star_<n>"
constexpr float kResultTime = 0.5f;  // "win" and "fail"

std::string Motion(const std::string& name, float length, bool loop = false)
{
    return "<add_motion name=\"" + name + "\" first=\"0\" last=\"1\" length=\"" + std::to_string(length) + "\"" +
           (loop ? " loop=\"1\"" : "") + "/>";
}

// Six reels of seven symbols, a banner with the form's names, the button.
std::string MinigameScene()
{
    std::string reels;
    for (int n = 1; n <= 6; ++n) {
        reels += "<object name=\"spinner_" + std::to_string(n) + "\" motion=\"story.move\">" +
                 Motion("spin_stop", 0.1f);
        for (int s = 0; s < 7; ++s)
            reels += "<object name=\"symbol_" + std::to_string(s) + "\" motion=\"story.move\">" +
                     Motion("spin", 1.f, true) + "</object>";
        reels += "</object>";
    }
    std::string banner = Motion("win", kResultTime) + Motion("fail", kResultTime) + Motion("reset", 0.1f) +
                         Motion("spin_lizard", 0.5f);
    for (int n = 1; n <= 5; ++n)
        banner += Motion("win_" + std::to_string(n), kWinTime) + Motion("win_star_" + std::to_string(n), kStarTime);
    return "<minigame>" + reels + "<object name=\"banner\" motion=\"story.move\">" + banner +
           "</object><button name=\"button\"/><object name=\"button_text\"/></minigame>";
}

class MinigameTest : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        AddFile("minigame.rscene", MinigameScene());
        AddFile("mb_yn.rscene",
                "<mb_yn><object name=\"window_profile_small\"><object name=\"text_title\"/>"
                "<object name=\"text_window\"/><button name=\"yes\"/><button name=\"no\"/></object></mb_yn>");
        Start();
        game = new Minigame("", Singletone<cGameScene>::instance()->GetCamera());
        game->Run();
        Frame(kStep);
    }
    void Press() { game->children().FindChildRec("button")->CallAction("on_click"); }
    const Minigame::sSpinner& Reel(int i) const { return game->GetSpinners()[i]; }
    // Starts the reels and tells them to stop, each so that it rests on
    // the symbol asked for.
    void PlayFor(const std::vector<int>& symbols)
    {
        Press();
        while (game->GetStartIndex() < 6)
            Frame(kStep);
        Press();
        for (int guard = 0; guard < 600 && game->GetGameState() == 2; ++guard) {
            // The reels not told yet stand half a symbol short of the end of
            // the one asked for after this frame's turn.
            for (int i = game->GetStopIndex(); i < 6; ++i)
                SetNameProgress(Reel(i).object, "spin", (symbols[i] - 0.5f) / 7.f - kStep / 3.f);
            Frame(kStep);
        }
    }
    // Frames until the game reaches a state (at most `seconds`).
    void FramesUntil(int state, float seconds = 3.f)
    {
        for (float t = 0.f; t < seconds && game->GetGameState() != state; t += kStep)
            Frame(kStep);
    }

    Minigame* game = nullptr;
};

TEST(MinigameRules, SymbolsByProgress)
{
    const struct {
        float progress;
        int symbol;
    } cases[] = {{0.f, 0}, {0.01f, 1}, {1.f / 7, 1}, {0.15f, 2}, {0.5f, 4}, {6.f / 7, 6}, {0.95f, 0}, {1.f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Minigame::SymbolAt(c.progress), c.symbol) << c.progress;
}

TEST(MinigameRules, WinningPatterns)
{
    const struct {
        std::vector<int> values;
        int win;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5}, 0},           // six different symbols
        {{1, 1, 2, 3, 4, 5}, 1},           // one pair
        {{2, 2, 2, 3, 4, 5}, 2},           // three of a kind
        {{1, 1, 2, 2, 3, 4}, 3},           // two pairs
        {{1, 1, 2, 2, 3, 3}, 4},           // three pairs
        {{1, 1, 1, 2, 2, 3}, -1},          // three and a pair
        {{5, 5, 5, 5, 6, 0}, -1},          // four of a kind
        {{4, 4, 4, 6, 6, 6}, -1},          // two triples
        {{3, 1, 4}, 0},                    // fewer reels: all different
        {{0, 1, 2, 3, 4, 5, 6}, 0},        // seven reels, every symbol
        {{0, 1, 2, 3, 4, 5, 6, 0}, 1},     // more reels than counters: seven are read
        {{0, 1, 2, 3, 4, 5, 6, 0, 1}, 3},
        {{}, -1},                          // no reels, nothing won
    };
    for (const auto& c : cases)
        EXPECT_EQ(Minigame::Evaluate(c.values), c.win) << ::testing::PrintToString(c.values);
}

TEST_F(MinigameTest, ReelsStart0_2sApartAndPressesWaitForTheLast)
{
    ASSERT_EQ(game->GetSpinners().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(IsPlayingName(Reel(i).object, "spin")) << i;  // at rest at random places
    Press();
    EXPECT_EQ(game->GetGameState(), 1);
    std::vector<float> starts;
    for (float t = kStep; t < 2.f && starts.size() < 6; t += kStep) {
        Frame(kStep);
        for (std::size_t i = starts.size(); i < 6 && IsPlayingName(Reel(i).object, "spin"); ++i)
            starts.push_back(t);
        if (starts.size() < 6) {
            Press();  // ignored while reels are still starting
            EXPECT_EQ(game->GetGameState(), 1);
        }
    }
    ASSERT_EQ(starts.size(), 6u);
    EXPECT_FLOAT_EQ(starts[0], kStep);
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 0.2f, 1.5f * kStep) << i;
    Press();  // the press after the last start begins the stopping
    EXPECT_EQ(game->GetGameState(), 2);
}

TEST_F(MinigameTest, ReelsStop0_1sApartOnTheBoundaryOfTheirSymbol)
{
    Press();
    while (game->GetStartIndex() < 6)
        Frame(kStep);
    Press();
    std::vector<float> requests(6, -1.f);
    std::vector<float> rests(6, -1.f);
    for (float t = kStep; t < 3.f && game->GetGameState() == 2; t += kStep) {
        Frame(kStep);
        for (int i = 0; i < 6; ++i) {
            if (requests[i] < 0.f && Reel(i).stopRequested) {
                requests[i] = t;
                // The symbol it stops at is the one it shows when told.
                EXPECT_EQ(Reel(i).value, Minigame::SymbolAt(NameProgress(Reel(i).object, "spin"))) << i;
            }
            if (requests[i] >= 0.f && rests[i] < 0.f && !Reel(i).stopRequested)
                rests[i] = t;
        }
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(requests[i], 0.f);
        ASSERT_GE(rests[i], 0.f);
        if (i > 0) {
            EXPECT_NEAR(requests[i] - requests[i - 1], 0.1f, 1.5f * kStep);
        }
        // A reel runs on for at most one symbol (1 s a turn).
        EXPECT_LE(rests[i] - requests[i], 1.f / 7.f + kStep);
        EXPECT_FALSE(IsPlayingName(Reel(i).object, "spin"));
        EXPECT_NEAR(NameProgress(Reel(i).object, "spin"), Reel(i).value / 7.f, 1e-5f);
    }
}

TEST_F(MinigameTest, AReelToldToStopAt0_95WrapsToRest)
{
    PlayFor({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(Reel(0).value, 0);
    EXPECT_NEAR(NameProgress(Reel(0).object, "spin"), 0.f, 1e-5f);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(Reel(i).value, i);
}

TEST_F(MinigameTest, AWinPaysOneStarAndClosesTheGame)
{
    Player().SetFreeStars(4);
    Player().SetNewStars(2);
    PlayFor({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(game->GetWin(), 0);
    EXPECT_EQ(game->GetGameState(), 3);
    FramesUntil(4);
    EXPECT_EQ(game->GetGameState(), 4);  // "win_1" played, "win_star_1" plays
    FramesUntil(6);
    Frame(kStep);
    EXPECT_EQ(Player().GetFreeStars(), 5);
    EXPECT_EQ(Player().GetStoreState().value, 3);
    EXPECT_EQ(Player().GetVariableInt("global.bonusStar_earned"), 1);
    EXPECT_NE(game->GetState(), FORM_STATE_WORKING);  // closed by itself
    Frames(1.f);
    EXPECT_EQ(Player().GetFreeStars(), 5);  // once per game
}

TEST_F(MinigameTest, AWinPaysNoStarPastTheLargestCount)
{
    const int top = std::numeric_limits<int>::max();
    const struct {
        int free, shown;          // before the win
        int freeAfter, shownAfter;
    } cases[] = {{top, 2, top, 2}, {4, top, 5, top}, {top - 1, 0, top, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        Player().SetFreeStars(c.free);
        Player().SetNewStars(c.shown);
        PlayFor({1, 2, 3, 4, 5, 6});
        FramesUntil(6);
        Frame(kStep);
        EXPECT_EQ(Player().GetFreeStars(), c.freeAfter);
        EXPECT_EQ(Player().GetStoreState().value, c.shownAfter);
        game->Run();  // a new game
        Frame(kStep);
    }
}

TEST_F(MinigameTest, ALossAsksToPlayAgainInTheSameForm)
{
    Player().SetFreeStars(4);
    PlayFor({5, 5, 5, 5, 6, 0});
    EXPECT_EQ(game->GetWin(), -1);
    EXPECT_EQ(game->GetGameState(), 5);
    FramesUntil(6);
    Frame(kStep);
    cGameMessageBoxYesNo* question =
        dynamic_cast<cGameMessageBoxYesNo*>(Singletone<cGameScene>::instance()->GetModalTop());
    ASSERT_NE(question, nullptr);
    question->OnYes(nullptr);
    EXPECT_EQ(game->GetGameState(), 0);
    EXPECT_EQ(game->GetState(), FORM_STATE_WORKING);
    Frames(0.5f);

    // The next game wins: one star, and the question is not asked.
    PlayFor({0, 1, 2, 3, 4, 6});
    FramesUntil(6);
    Frame(kStep);
    EXPECT_EQ(Player().GetFreeStars(), 5);
    EXPECT_EQ(Player().GetStoreState().value, 1);
}

TEST_F(MinigameTest, NoOrTheButtonAfterTheGameCloseIt)
{
    PlayFor({5, 5, 5, 5, 6, 0});
    FramesUntil(6);
    Frame(kStep);
    cGameMessageBoxYesNo* question =
        dynamic_cast<cGameMessageBoxYesNo*>(Singletone<cGameScene>::instance()->GetModalTop());
    ASSERT_NE(question, nullptr);
    question->OnNo(nullptr);
    EXPECT_NE(game->GetState(), FORM_STATE_WORKING);
    EXPECT_EQ(Player().GetFreeStars(), 0);

    game->Run();  // a new game in the same form
    Frame(kStep);
    EXPECT_EQ(game->GetGameState(), 0);
    PlayFor({5, 5, 5, 5, 6, 0});
    FramesUntil(6);
    Press();
    EXPECT_NE(game->GetState(), FORM_STATE_WORKING);
}

}  // namespace

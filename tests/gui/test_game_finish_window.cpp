// The end-of-game window: the final sum and its labels (millions with one
// decimal, cut), the rank on the ladder of the tuning parameters with the
// bar's stop, what it keeps in the profile, and its sequence of score
// panel, bar and rank title with the close button working only at its end.
#include <gtest/gtest.h>

#include <string>

#include "game_finish_window.h"
#include "object_text.h"
#include "screen_tools.h"
#include "support_screens.h"

namespace {

class GameFinishWindowTest : public ScreensTest {
protected:
    GameFinishWindow* Make()
    {
        return Hang(new GameFinishWindow("game_finish", nullptr));
    }
    static std::wstring Text(cGameObject* root, const std::string& name)
    {
        return GetObjectText(root->children().FindChildRec(name));
    }
    // Until the window's sequence has ended (false after a minute).
    bool SequenceEnds(GameFinishWindow* w)
    {
        return FramesUntil([&] { return w->GetStep() == 4; }, 1800);
    }
};

TEST_F(GameFinishWindowTest, MillionsShowOneDecimalCutNotRounded)
{
    const struct {
        int64_t points;
        const char* shown;
    } cases[] = {
        {2500000, "2.5 M"}, {3000000, "3 M"}, {2700000, "2.7 M"}, {2790000, "2.7 M"},
        {999999, "0.9 M"},  {0, "0 M"},       {99999, "0 M"},     {12345678, "12.3 M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameFinishWindow::Millions(c.points), c.shown) << c.points;
}

TEST_F(GameFinishWindowTest, TheRankIsTheNumberOfThresholdsPassed)
{
    // The shipped ladder: 1, 2, 4, 6, 9, 12, 16 and 20 million.
    const struct {
        int64_t total;
        int rank;
        float bar;
    } cases[] = {
        {0, 0, 0.f},
        {500000, 0, 0.0625f},              // half way to the first rank
        {1000000, 1, 0.125f},              // a threshold reached counts
        {3000000, 2, (2 + 0.5f) * 0.125f},
        {19999999, 7, (7 + 3999999.f / 4000000.f) * 0.125f},
        {20000000, 8, 1.f},
        {90000000, 8, 1.f},
    };
    for (const auto& c : cases) {
        float bar = -1.f;
        EXPECT_EQ(GameFinishWindow::RankOf(c.total, &bar), c.rank) << c.total;
        EXPECT_NEAR(bar, c.bar, 1e-5f) << c.total;
    }
}

TEST_F(GameFinishWindowTest, TheWindowSumsUpTheGameAndKeepsRankAndTotal)
{
    profile->SetScore(1234567);
    profile->SetFreeStars(5);
    GameFinishWindow* w = Make();
    w->Run();
    // 5 stars of 20 000 points, the diamond's 2 500 000.
    const int64_t total = 1234567 + 100000 + 2500000;
    EXPECT_EQ(Text(w, "res_score"), L"1 234 567");
    EXPECT_EQ(Text(w, "res_stars"), L"0.1 M");
    EXPECT_EQ(Text(w, "res_diamond"), L"2.5 M");
    EXPECT_EQ(Text(w, "stars_factor"), L"20 K");
    EXPECT_EQ(Text(w, "stars_number"), L"5");
    EXPECT_EQ(Text(w, "res_total_score"), L"3 834 567");
    const wchar_t* thresholds[] = {L"1M", L"2M", L"4M", L"6M", L"9M", L"12M", L"16M", L"20M"};
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Text(w, Numbered("text_rang", n)), thresholds[n - 1]) << n;
    EXPECT_EQ(w->GetRank(), 2);
    EXPECT_EQ(profile->GetVariableInt("global.playerRank"), 2);
    EXPECT_EQ(profile->GetVariable("global.playerScore"), std::to_string(total));
    EXPECT_EQ(w->GetStep(), 0);  // the sequence waits for the working state
}

TEST_F(GameFinishWindowTest, TheSequenceEndsOnTheRankAndOnlyThenTheWindowCloses)
{
    profile->SetScore(6500000);  // with the diamond 9 000 000: rank 5 exactly
    GameFinishWindow* w = Make();
    w->Run();
    cGameObject* center = w->children().FindChildRec("center");
    ASSERT_TRUE(FramesUntil([&] { return w->GetStep() == 1; }));
    EXPECT_TRUE(IsPlayingName(w, "show_score"));
    EXPECT_FALSE(center->IsEnabled());
    ASSERT_TRUE(FramesUntil([&] { return w->GetStep() == 2; }));
    EXPECT_TRUE(IsPlayingName(w, "progress"));
    Tap(At(center));  // the button does not work yet
    EXPECT_EQ(w->GetState(), FORM_STATE_WORKING);
    ASSERT_TRUE(FramesUntil([&] { return w->GetStep() == 3; }));
    // The bar rests where the player stands.
    EXPECT_FALSE(IsPlayingName(w, "progress"));
    EXPECT_NEAR(NameProgress(w, "progress"), w->GetProgressTarget(), 0.02f);
    EXPECT_NEAR(w->GetProgressTarget(), 5 * 0.125f, 1e-5f);
    EXPECT_EQ(Text(w, "res_rank"), LocalText("player_rank_5"));
    EXPECT_TRUE(IsPlayingName(w, "show_rank"));
    ASSERT_TRUE(SequenceEnds(w));
    Frames(1);
    EXPECT_TRUE(center->IsEnabled());
    sViewImage frame;
    Draw(frame, "game_finish.png");
    // The bar's fill reaches past the fifth rank and stops before the sixth.
    cGameObject* fill = w->children().FindChildRec("fill");
    const float barY = At(fill).y;
    const float barLeft = At(fill).x;
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, barLeft + 600 * 0.6f, barY), ScreenPixel(frame, barLeft + 20, barY), 30));
    EXPECT_FALSE(RgbNear(ScreenPixel(frame, barLeft + 600 * 0.7f, barY), ScreenPixel(frame, barLeft + 20, barY), 30));

    Tap(At(center));
    EXPECT_GE(w->GetState(), FORM_STATE_DISAPPEAR);
}

TEST_F(GameFinishWindowTest, BelowTheFirstRankNoTitleComesButTheWindowStillCloses)
{
    profile->SetScore(-2000000);  // below the diamond's worth: a total under a million
    GameFinishWindow* w = Make();
    w->Run();
    EXPECT_EQ(w->GetRank(), 0);
    EXPECT_NEAR(w->GetProgressTarget(), 0.5f * 0.125f, 1e-5f);
    ASSERT_TRUE(SequenceEnds(w));
    EXPECT_EQ(Text(w, "res_rank"), L"");
    Frames(1);
    EXPECT_TRUE(w->children().FindChildRec("center")->IsEnabled());
}

}  // namespace

// A seeded game on the running board with all its parts: moves the move
// finder offers are played until the sand box fills (from nine tenths, to
// keep the game short) and the next match starts the score frenzy, which
// runs until its sand has drained; then a layout without a move shuffles.
// Frames are drawn along the way (frenzy_demo_*.png under the test output
// folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chip_mixer.h"
#include "match_hints.h"
#include "sand.h"
#include "support_move.h"

namespace {

class FrenzyDemoTest : public MoveLoopTest {
protected:
    static constexpr int kDrawEvery = 45;

    void SetUp() override
    {
        MoveLoopTest::SetUp();
        if (HasFatalFailure())
            return;
        UseBoardParts();
        // The tutorials have been seen.
        for (const char* id : {"tutor_match3", "tutor_crystal", "tutor_time", "tutor_match4", "tutor_bonus", "tutor_totem"})
            profile->SetHelpShown(id, true);
    }
    cSandObject& Box() { return *board->GetSand()->GetSandObject(); }
    void Draw(const char* what)
    {
        char name[80];
        std::snprintf(name, sizeof(name), "frenzy_demo_%03d_%s.png", ++drawn, what);
        sViewImage image;
        GameBundleTest::Draw(image, name);
    }
    void Frame(const char* what = "play")
    {
        Frames(1);
        if (++frames % kDrawEvery == 0)
            Draw(what);
    }
    bool PlayToRest(const char* what)
    {
        for (int i = 0; i < 600; ++i) {
            Frame(what);
            if (Field().IsIdle())
                return true;
        }
        return false;
    }
    // One move of those the board's move finder sees.
    bool PlayMove(const char* what)
    {
        std::vector<sMatchHint> moves;
        cMatchHelper(&Field()).findHints(moves);
        if (moves.empty())
            return false;
        const sMatchHint& m = moves[static_cast<std::size_t>(std::rand()) % moves.size()];
        Field().Swap(*m.cell, *m.target);
        return PlayToRest(what);
    }

    int frames = 0;
    int drawn = 0;
};

TEST_F(FrenzyDemoTest, TheSandFillsAFrenzyRunsThenALayoutWithoutMovesShuffles)
{
    std::srand(20240538);
    profile->GetLevel().m_crystalsTarget = 12;
    board->GetCrystalReceiver().Reset();
    board->CacheData();
    ASSERT_TRUE(PlayToRest("fill")) << "the empty field fills";
    for (float& h : Box().Heights())
        h = 0.9f;

    // Moves until the box is full and a match starts the frenzy.
    int moves = 0;
    while (Box().GetState() < cSandObject::STARTING && moves < 80) {
        ASSERT_TRUE(PlayMove(Box().GetState() == cSandObject::FULL ? "full" : "filling")) << Letters();
        ++moves;
    }
    ASSERT_GE(Box().GetState(), cSandObject::STARTING) << "after " << moves << " moves, fill " << Box().GetFill();
    Draw("frenzy_start");
    // The frenzy works while its sand drains; moves go on meanwhile.
    for (int i = 0; i < 60 && !board->GetSand()->IsScoreFrenzy(); ++i)
        Frame("frenzy_start");
    ASSERT_TRUE(board->GetSand()->IsScoreFrenzy());
    Draw("frenzy");
    const int score = profile->GetLevel().m_score;
    while (board->GetSand()->IsScoreFrenzy() && moves < 200) {
        ASSERT_TRUE(PlayMove("frenzy")) << Letters();
        ++moves;
    }
    EXPECT_GT(profile->GetLevel().m_score, score);
    for (int i = 0; i < 300 && board->GetSand()->IsScoreFrenzy(); ++i)
        Frame("frenzy");
    EXPECT_EQ(Box().GetState(), cSandObject::FILLING);
    EXPECT_GT(board->GetCrystalReceiver().GetCollectedCrystals(), 0);

    // A layout without a move: the board's level flow shuffles it.
    ASSERT_TRUE(Layout(RowsWithoutMoves()));
    Frames(2);
    std::vector<sMatchHint> found;
    cMatchHelper(&Field()).findHints(found);
    ASSERT_TRUE(found.empty());
    Draw("no_moves");
    ASSERT_TRUE(Field().Shuffle());
    int mixing = 0;
    while (Field().GetChipMixer().IsMixing() && mixing < 400) {
        Frames(1);
        if (++mixing % 8 == 0)
            Draw("shuffle");
    }
    EXPECT_FALSE(Field().GetChipMixer().IsMixing());
    ASSERT_TRUE(PlayToRest("shuffled"));
    Draw("shuffled");
    EXPECT_FALSE(HasLine()) << Letters();
}

}  // namespace

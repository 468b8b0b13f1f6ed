// The sand box and the score frenzy: deposits trickling in (left and right
// of the box, between two columns, overflowing into the nearest columns
// with room), the leak from the left, the flow to the left and the
// settling (at most 21 passes), the frenzy's states with the words the
// board hears, the time-out of a full box, the frenzy forced or held, the
// double frenzy's charge, puzzle levels, and a form without sand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sand.h"
#include "stderr_capture.h"
#include "support_board.h"

namespace {

std::vector<std::string>& Words()
{
    static std::vector<std::string> words;
    return words;
}

void Hear(const std::string& word) { Words().push_back(word); }

class SandTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (HasFatalFailure())
            return;
        Words().clear();
        // A sand of the test's own that tells the test what it says; the
        // board's rests.
        board->GetSand()->GetSandObject()->SetVisible(false);
        sand.reset(new cSand(board, MakeCallback(&Hear), nullptr));
        ASSERT_NE(sand->GetSandObject(), nullptr);
    }
    void TearDown() override
    {
        sand.reset();
        BoardTest::TearDown();
    }

    cSandObject& Box() { return *sand->GetSandObject(); }
    // The x where a fractional column c lies in the box's parent's space.
    float ColumnX(float c)
    {
        const cSandObject& s = Box();
        const float left = sand->GetBox()->geometry().GetLocalMatrix().GetTranslation().x - s.GetWidth() / 2.f;
        return left + s.GetWidth() * c / float(s.GetColumnCount() - 1);
    }
    // Fills the box to the top; the next update sees it full.
    void Fill()
    {
        std::fill(Box().Heights().begin(), Box().Heights().end(), 1.f);
        Frames(1);
    }
    static std::string Heights(const std::vector<float>& h)
    {
        std::string out;
        char text[16];
        for (float v : h) {
            std::snprintf(text, sizeof(text), "%s%.2f", out.empty() ? "" : " ", v);
            out += text;
        }
        return out;
    }

    std::unique_ptr<cSand> sand;
};

TEST_F(SandTest, TheBoxTakesItsSizeAndColumnsFromTheForm)
{
    EXPECT_EQ(sand->GetBox()->GetName(), "sand");
    EXPECT_EQ(Box().GetParent(), sand->GetBox());
    EXPECT_FLOAT_EQ(Box().GetWidth(), 640.f);
    EXPECT_FLOAT_EQ(Box().GetHeight(), 640.f);
    EXPECT_EQ(Box().GetColumnCount(), 30u);
    EXPECT_GT(Box().m_maxDiff, 0.f);
    EXPECT_GT(Box().m_leakSpeed, 0.f);
    EXPECT_NE(Box().GetPatch(), nullptr);
    EXPECT_NE(Box().GetPlacement(), nullptr);
    // The frenzy's pictures stand at the sand's depths.
    EXPECT_FLOAT_EQ(board->children().FindChildRec("score_frenzy_back")->geometry().GetLocalMatrix().m[14], -200.f);
    EXPECT_FLOAT_EQ(board->children().FindChildRec("score_frenzy_front")->geometry().GetLocalMatrix().m[14], -250.f);
}

TEST_F(SandTest, DepositsFillTheirColumnsAndOverflowSideways)
{
    const struct {
        const char* name;
        std::vector<float> before;
        float column;  // where the sand lands
        float mass;
        const char* after;
    } cases[] = {
        {"left of the box", {0, 0, 0, 0, 0}, -1.f, 0.1f, "0.50 0.00 0.00 0.00 0.00"},
        {"right of the box", {0, 0, 0, 0, 0}, 6.f, 0.1f, "0.00 0.00 0.00 0.00 0.50"},
        {"between two columns", {0, 0, 0, 0, 0}, 1.25f, 0.1f, "0.00 0.38 0.12 0.00 0.00"},
        {"the left one fills first", {0, 0.9f, 0, 0, 0}, 1.25f, 0.1f, "0.00 1.00 0.40 0.00 0.00"},
        {"half to each side", {0.2f, 1, 1, 1, 0.6f}, 2.f, 0.08f, "0.40 1.00 1.00 1.00 0.80"},
        {"the rest to the side with room", {0.95f, 1, 1, 1, 0.5f}, 2.f, 0.08f, "1.00 1.00 1.00 1.00 0.85"},
        {"the side with less room fills", {0.5f, 1, 1, 1, 1, 0.8f, 0.2f}, 2.5f, 0.1f,
         "1.00 1.00 1.00 1.00 1.00 1.00 0.20"},
        {"on further out", {0.5f, 1, 1, 1, 1, 0.8f, 0.2f}, 2.5f, 0.12f, "1.00 1.00 1.00 1.00 1.00 1.00 0.34"},
        {"no more than the box holds", {1, 1, 1, 1, 0.9f}, 2.f, 0.1f, "1.00 1.00 1.00 1.00 1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box().SetColumnCount(unsigned(c.before.size()));
        Box().Heights() = c.before;
        Box().UpdateAddMass(0.f);  // the fill as it stands
        Box().AddMass(ColumnX(c.column), c.mass);
        Box().UpdateAddMass(c.mass / 0.05f);
        EXPECT_EQ(Heights(Box().GetHeights()), c.after);
        EXPECT_TRUE(Box().GetPending().empty());
    }
}

TEST_F(SandTest, SandTricklesInAtATwentiethOfTheBoxASecond)
{
    Box().AddMass(ColumnX(3.f), 0.01f);
    ASSERT_EQ(Box().GetPending().size(), 1u);
    Box().UpdateAddMass(0.1f);
    EXPECT_NEAR(Box().GetFill(), 0.005f, 1e-5f);
    EXPECT_NEAR(Box().GetPending().front().mass, 0.005f, 1e-5f);
    Box().UpdateAddMass(0.1f);
    EXPECT_NEAR(Box().GetFill(), 0.01f, 1e-5f);
    EXPECT_TRUE(Box().GetPending().empty());
    EXPECT_NEAR(Box().GetHeights()[3], 0.3f, 1e-4f);
}

TEST_F(SandTest, TheSandLeaksFromTheLeftFlowsLeftAndSettles)
{
    const struct {
        const char* name;
        std::vector<float> before;
        float leak;  // columns of sand
        float flow;
        float maxDiff;
        const char* after;
    } cases[] = {
        {"the leak empties from the left", {0.3f, 0.5f, 0.2f}, 0.6f, 0, 1, "0.00 0.20 0.20"},
        {"a leak above the fill empties the box", {0.3f, 0.5f, 0.2f}, 5.f, 0, 1, "0.00 0.00 0.00"},
        {"the flow goes left", {0, 0.4f, 0.8f}, 0, 0.5f, 1, "0.20 0.60 0.40"},
        {"a full column takes no more", {1, 0.4f, 0}, 0, 0.5f, 1, "1.00 0.40 0.00"},
        {"a steep pair settles about its mean", {0.9f, 0.1f}, 0, 0, 0.2f, "0.60 0.40"},
        {"a gentle pair stays", {0.5f, 0.4f}, 0, 0, 0.2f, "0.50 0.40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> h = c.before;
        cSandObject::Simulate(h, c.leak, c.flow, c.maxDiff);
        EXPECT_EQ(Heights(h), c.after);
    }
    // A spike on 60 columns takes many passes: the settling stops at 21.
    std::vector<float> spike(60, 0.f);
    spike[30] = 1.f;
    EXPECT_EQ(cSandObject::Simulate(spike, 0.f, 0.f, 0.01f), cSandObject::kSettlePasses);
    std::vector<float> flat(60, 0.5f);
    EXPECT_EQ(cSandObject::Simulate(flat, 0.f, 0.f, 0.01f), 1);
}

TEST_F(SandTest, AFullBoxStartsTheFrenzyAtTheNextMatchAndDrainsInItsTime)
{
    // Filling: a match does nothing.
    sand->ScoreFrenzy(false);
    EXPECT_EQ(Box().GetState(), cSandObject::FILLING);
    Fill();
    EXPECT_EQ(Box().GetState(), cSandObject::FULL);
    EXPECT_FLOAT_EQ(Box().GetFullTimer(), 2.f);
    // Sand landing on a full box is not taken.
    Box().AddMass(0.f, 0.05f);
    EXPECT_TRUE(Box().GetPending().empty());

    sand->ScoreFrenzy(false);
    EXPECT_EQ(Box().GetState(), cSandObject::STARTING);
    EXPECT_EQ(Words(), std::vector<std::string>{"score_frenzy_is_on"});
    EXPECT_FALSE(sand->IsScoreFrenzy());
    // The frenzy works once the start has played (the back glow's 1.4 s).
    Frames(40);
    EXPECT_FALSE(sand->IsScoreFrenzy());
    Frames(5);
    ASSERT_TRUE(sand->IsScoreFrenzy());
    // 8 s at the upgrade's level 0: the sand drains from the right, a
    // full-height rectangle cut at the fill.
    EXPECT_FLOAT_EQ(Box().GetDrainRate(), 1.f / 8.f);
    Frames(120);
    EXPECT_NEAR(Box().GetFill(), 0.5f, 0.02f);
    const std::vector<float>& h = Box().GetHeights();
    EXPECT_FLOAT_EQ(h[13], 1.f);
    EXPECT_FLOAT_EQ(h[16], 0.f);
    const float patchX = Box().GetPatch()->geometry().GetLocalMatrix().GetTranslation().x;
    EXPECT_NEAR(patchX, -320.f + 640.f * (Box().GetFill() - 1.f / 30.f), 0.01f);
    Frames(125);
    EXPECT_EQ(Box().GetState(), cSandObject::FILLING);
    EXPECT_EQ(Words(), (std::vector<std::string>{"score_frenzy_is_on", "score_frenzy_is_off"}));
    EXPECT_FLOAT_EQ(Box().GetFill(), 0.f);
}

TEST_F(SandTest, AFullBoxWithoutAMatchDropsBackJustBelowFull)
{
    Fill();
    Frames(59);
    EXPECT_EQ(Box().GetState(), cSandObject::FULL);
    Frames(2);
    EXPECT_EQ(Box().GetState(), cSandObject::FILLING);
    EXPECT_FLOAT_EQ(Box().GetHeights().back(), 0.999f);
    EXPECT_TRUE(Words().empty());
}

TEST_F(SandTest, TheFrenzyForcedHeldAndCleared)
{
    // The yellow totem starts it whatever the sand holds; again changes
    // nothing while it starts or works.
    sand->ScoreFrenzy(true);
    EXPECT_EQ(Box().GetState(), cSandObject::STARTING);
    sand->ScoreFrenzy(true);
    Frames(45);
    ASSERT_EQ(Box().GetState(), cSandObject::WORKING);
    sand->ScoreFrenzy(true);
    EXPECT_EQ(Words(), std::vector<std::string>{"score_frenzy_is_on"});
    // Time is up: the frenzy neither ends nor starts again.
    sand->SetScoreFrenzyDisabled(true);
    Frames(270);
    EXPECT_FLOAT_EQ(Box().GetFill(), 0.f);
    EXPECT_TRUE(sand->IsScoreFrenzy());
    EXPECT_EQ(Words().size(), 1u);
    // Clearing ends it without a word and allows it again.
    sand->Clear();
    EXPECT_FALSE(sand->IsScoreFrenzy());
    EXPECT_FALSE(Box().IsFrenzyDisabled());
    EXPECT_EQ(Words().size(), 1u);
    sand->ScoreFrenzy(true);
    EXPECT_EQ(Box().GetState(), cSandObject::STARTING);
}

TEST_F(SandTest, SandDuringTheFrenzyChargesTheDoubleFrenzy)
{
    sand->ScoreFrenzy(true);
    Frames(45);
    ASSERT_TRUE(sand->IsScoreFrenzy());
    cGameObject* placement = Box().GetPlacement();
    // Each grain charges by its mass times the stage's speed (6 at stage 1);
    // the charge bar runs up to the charge and no further.
    for (int i = 0; i < 5; ++i)
        sand->AddMass(0.f, 0.01f);
    EXPECT_TRUE(Box().GetPending().empty());
    EXPECT_NEAR(Box().GetDoubleCharge(), 0.3f, 1e-5f);
    Frames(45);
    EXPECT_NEAR(placement->motion().progress("double_score_frenzy_progress"), 0.3f, 0.02f);
    sand->ScoreFrenzy(false);
    EXPECT_EQ(Words().size(), 1u);
    for (int i = 0; i < 12; ++i)
        sand->AddMass(0.f, 0.01f);
    Frames(75);
    EXPECT_GE(placement->motion().progress("double_score_frenzy_progress"), 1.f);
    // The next match pays the double frenzy out and starts the charge anew.
    sand->ScoreFrenzy(false);
    EXPECT_EQ(Words(), (std::vector<std::string>{"score_frenzy_is_on", "double_score_frenzy"}));
    EXPECT_FLOAT_EQ(Box().GetDoubleCharge(), 0.f);
    EXPECT_TRUE(placement->children().FindChildRec("double_badge")->motion().IsPlaying("double_score_frenzy"));
}

TEST_F(SandTest, NoSandInPuzzleLevels)
{
    profile->GetLevel().m_mode = Match3Level::MODE_PUZZLE;
    Box().AddMass(ColumnX(2.f), 0.1f);
    EXPECT_TRUE(Box().GetPending().empty());
    profile->GetLevel().m_mode = Match3Level::MODE_CLASSIC;
    Box().AddMass(ColumnX(2.f), 0.1f);
    EXPECT_EQ(Box().GetPending().size(), 1u);
}

TEST_F(SandTest, AFormWithoutSandRunsWithoutSandAndFrenzy)
{
    cGameObject* form = new cGameObject("bare_form", nullptr);
    StderrCapture log;
    {
        cSand bare(form, MakeCallback(&Hear), nullptr);
        EXPECT_EQ(bare.GetSandObject(), nullptr);
        bare.AddMass(0.f, 0.5f);
        bare.ScoreFrenzy(true);
        bare.SetScoreFrenzyDisabled(true);
        bare.Clear();
        EXPECT_FALSE(bare.IsScoreFrenzy());
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Error"), std::string::npos) << text;
    EXPECT_NE(text.find("bare_form"), std::string::npos) << text;
    EXPECT_TRUE(Words().empty());
    cGameObject::Delete(form);
}

}  // namespace

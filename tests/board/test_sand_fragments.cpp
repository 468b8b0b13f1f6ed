// The sand a chip pours: the pieces' fade heights and their feeding (one in
// five, counted over the simulator), the blast of the named settings and
// the pieces of an unknown name, the grain each piece turns into where it
// starts to fade, grains that fade in while their piece fades out, land on
// the sand line and add 0.01 to the box once, then flatten and fade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sand.h"
#include "sand_fragments.h"
#include "support_board.h"

namespace {

class SandFragmentsTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (HasFatalFailure())
            return;
        presand = board->GetBackFragments()->GetSimulator<cFragmentPreSandSimultor>("presand");
        grains = presand->GetSand();
        // The board's sand keeps what lands (its update does not run).
        board->GetSand()->GetSandObject()->SetVisible(false);
    }
    // A piece without a model at a point.
    void Attach(const cVector3d& at)
    {
        sFragment piece;
        piece.position = at;
        presand->AttachFragment(piece);
    }
    // The mass waiting to enter the board's sand.
    float Landed()
    {
        float sum = 0.f;
        for (const cSandObject::sAddMass& m : board->GetSand()->GetSandObject()->GetPending())
            sum += m.mass;
        return sum;
    }
    void Step(int frames, float dt = 1.f / 30.f)
    {
        for (int i = 0; i < frames; ++i) {
            presand->Update(dt);
            grains->Update(dt);
        }
    }
    float Floor() const { return presand->GetFloorHeight(); }

    cFragmentPreSandSimultor* presand = nullptr;
    cFragmentSandSimultor* grains = nullptr;
};

TEST_F(SandFragmentsTest, TheBoardSetsUpBothSimulatorsOnItsSandLine)
{
    // What chips pour goes to the pieces (here through the fixture's
    // recorder).
    EXPECT_EQ(parts.next.sand, presand);
    ASSERT_NE(grains, nullptr);
    EXPECT_FLOAT_EQ(Floor(), -330.f);
    EXPECT_FLOAT_EQ(grains->GetFloorHeight(), -330.f);
    EXPECT_FLOAT_EQ(presand->GetGravity().y, -2.f * world_scale::g_MetersToPixels);
    // One grain, whose texture draws the animator.
    ASSERT_NE(grains->FindCache(cFragmentSandSimultor::kGrainSet), nullptr);
    EXPECT_EQ(grains->FindCache(cFragmentSandSimultor::kGrainSet)->size(), 1u);
    EXPECT_TRUE(grains->GetMaterial());
    // The colours' pieces come with the level's data.
    board->CacheData();
    for (int colour = CHIP_RED; colour <= CHIP_WHITE; ++colour) {
        const std::vector<sFragment>* set = presand->FindCache(SandFragmentSet(eChipColor(colour)));
        ASSERT_NE(set, nullptr) << colour;
        EXPECT_EQ(set->size(), 10u) << colour;
    }
}

TEST_F(SandFragmentsTest, PiecesFadeAboveTheSandLineAndOneInFiveFeedsIt)
{
    // Twelve pieces at heights from the line up; then six more.
    for (int i = 0; i < 12; ++i)
        Attach(cVector3d(float(i) * 10.f, Floor() + float(i) * 20.f, 0.f));
    presand->ApplySettings("red_explode/sand1", cVector3d());
    presand->m_attachStart = 12;
    for (int i = 0; i < 6; ++i)
        Attach(cVector3d(0.f, 0.f, 0.f));
    presand->ApplySettings("red_explode/sand1", cVector3d());
    presand->m_attachStart = 0;
    const std::vector<sFragmentPreSandParam>& p = presand->Pieces();
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(p[i].feedsSand, i % 5 == 0) << i;
    // Gone at 0.3 of its height above the line, fading over the half metre
    // above that (or from its start when that is nearer).
    const float halfMetre = 0.5f * world_scale::g_MetersToPixels;
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(11), std::size_t(12)}) {
        const float start = p[i].startHeight;
        const float target = Floor() + (start - Floor()) * 0.3f;
        EXPECT_FLOAT_EQ(p[i].targetHeight, target) << i;
        EXPECT_FLOAT_EQ(p[i].stopHeight, target + std::min(std::fabs(target - start), halfMetre)) << i;
    }
    EXPECT_FLOAT_EQ(p[12].startHeight, 0.f);
}

TEST_F(SandFragmentsTest, APieceOfAnUnknownExplosionFallsAndTurnsIntoSandAllTheSame)
{
    Attach(cVector3d(100.f, 200.f, 0.f));
    const cVector3d velocity = presand->Pieces()[0].velocity;
    presand->ApplySettings("no_such_explosion", cVector3d(100.f, 190.f, 0.f));
    const sFragmentPreSandParam& p = presand->Pieces()[0];
    EXPECT_FLOAT_EQ(p.velocity.x, velocity.x) << "no blast";
    EXPECT_FLOAT_EQ(p.weight, 1.f);
    EXPECT_FLOAT_EQ(p.startHeight, 200.f);
    EXPECT_TRUE(p.feedsSand);
    Step(150);
    EXPECT_TRUE(p.converted);
    EXPECT_FALSE(std::isnan(p.colour.a));
    EXPECT_LT(p.colour.a, 0.0001f);
    EXPECT_EQ(grains->Size(), 1u);
}

TEST_F(SandFragmentsTest, AKnownExplosionBlastsThePiecesOut)
{
    Attach(cVector3d(10.f, 0.f, 0.f));
    Attach(cVector3d(-10.f, 0.f, 0.f));
    presand->ApplySettings("red_explode/sand1", cVector3d());
    // The centre lies 0.3 m below: both fly up and apart.
    const std::vector<sFragmentPreSandParam>& p = presand->Pieces();
    EXPECT_GT(p[0].velocity.y, 0.f);
    EXPECT_GT(p[0].velocity.x, 0.f);
    EXPECT_LT(p[1].velocity.x, 0.f);
    EXPECT_FLOAT_EQ(p[0].velocity.z, 0.f);
}

TEST_F(SandFragmentsTest, GrainsLandOnTheLineFeedTheSandOnceThenFlatten)
{
    board->CacheData();
    presand->Burst("red_explode", cVector3d(80.f, 0.f, 0.f), "red_explode/sand1", cVector3d(80.f, 0.f, 0.f));
    ASSERT_EQ(presand->Size(), 10u);
    // Every piece turns into a grain that reaches the line within 8 s.
    Step(240);
    EXPECT_EQ(grains->Size(), 10u);
    int fed = 0;
    for (const sFragmentSandParam& g : grains->Pieces()) {
        EXPECT_LE(g.position.y, Floor());
        EXPECT_TRUE(g.massAdded);
        EXPECT_LT(g.scaleY, 1.f);
    }
    for (const cSandObject::sAddMass& m : board->GetSand()->GetSandObject()->GetPending()) {
        EXPECT_FLOAT_EQ(m.mass, 0.01f);
        ++fed;
    }
    EXPECT_EQ(fed, 2) << "pieces 0 and 5";
    EXPECT_NEAR(Landed(), 0.02f, 1e-6f);
    // A landed grain no longer feeds; it fades within a second and its y
    // scale may pass 0 before.
    Step(40);
    EXPECT_NEAR(Landed(), 0.02f, 1e-6f);
    for (const sFragmentSandParam& g : grains->Pieces())
        EXPECT_LT(g.colour.a, 0.0001f);
}

TEST_F(SandFragmentsTest, AGrainCrossFadesWithItsPiece)
{
    Attach(cVector3d(0.f, 100.f, 0.f));
    presand->ApplySettings("red_explode/sand1", cVector3d(0.f, 100.f, 0.f));
    const sFragmentPreSandParam& p = presand->Pieces()[0];
    while (!p.converted)
        presand->Update(1.f / 240.f);
    ASSERT_EQ(grains->Size(), 1u);
    const sFragmentSandParam& g = grains->Pieces()[0];
    EXPECT_FLOAT_EQ(g.fadeInFrom, g.position.y);
    EXPECT_FLOAT_EQ(g.fadeInTo - g.fadeInFrom, p.targetHeight - p.stopHeight);
    EXPECT_FLOAT_EQ(g.angularVelocity, 0.f);
    EXPECT_GE(g.scaleX, 0.25f);
    EXPECT_LE(g.scaleX, 1.f);
    EXPECT_FALSE(g.massAdded) << "the first piece feeds the sand";
    // Where the piece starts to fade the grain is invisible; as the piece
    // fades out the grain fades in.
    Step(1, 1.f / 240.f);
    EXPECT_LT(g.colour.a, 0.1f);
    for (int i = 0; i < 400 && p.colour.a > 0.5f; ++i)
        Step(1, 1.f / 240.f);
    EXPECT_GT(g.colour.a, 0.2f);
    for (int i = 0; i < 2000 && g.position.y > g.fadeInTo; ++i)
        Step(1, 1.f / 240.f);
    EXPECT_LT(p.colour.a, 0.0001f);
    EXPECT_GT(g.colour.a, 0.9f) << "it keeps its last alpha below the fade";
}

TEST_F(SandFragmentsTest, APieceOnTheSandLineTurnsAtOnceAndItsGrainLandsThere)
{
    Attach(cVector3d(0.f, Floor(), 0.f));
    presand->ApplySettings("red_explode/sand1", cVector3d(0.f, Floor() + 30.f, 0.f));
    const sFragmentPreSandParam& p = presand->Pieces()[0];
    EXPECT_FLOAT_EQ(p.targetHeight, p.startHeight);
    EXPECT_FLOAT_EQ(p.stopHeight, p.startHeight);
    Step(1);
    EXPECT_TRUE(p.converted);
    EXPECT_FLOAT_EQ(p.colour.a, 0.f) << "stop and target coincide";
    ASSERT_EQ(grains->Size(), 1u);
    EXPECT_TRUE(grains->Pieces()[0].massAdded);
    EXPECT_NEAR(Landed(), 0.01f, 1e-6f);
}

}  // namespace

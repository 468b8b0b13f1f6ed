// The chip mixer: its settings file, the two phases of a chip's flight
// (the spiral in, the approach to the new cell: radius, the shorter
// counter-clockwise turn, the least speeds), a radius that stays above 0,
// a shuffle that lands every chip on its new cell, one that cannot land
// and ends at its timer, and a mix asked for while one runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chip_mixer.h"
#include "chip_mixer_settings.h"
#include "stream.h"
#include "support_board.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

constexpr float kPi = 3.14159265f;

class ChipMixerTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (HasFatalFailure())
            return;
        mixer.Init(&Field());
        // The shipped flight unless a case sets its own.
        ReadShipped();
    }
    void TearDown() override
    {
        mixer.Reset();
        BoardTest::TearDown();
    }

    static void ReadShipped()
    {
        res_ptr<cXmlResource> xml(cChipMixerSettings::kResourceName);
        ASSERT_FALSE(xml.empty());
        Singletone<cChipMixerSettings>::instance()->Load(xml->root());
    }
    // Reads the settings from a text.
    static bool Read(const std::string& text)
    {
        cMemoryStream stream;
        stream.write(text.data(), text.size());
        stream.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile doc;
        if (!doc.Load(&stream))
            return false;
        Singletone<cChipMixerSettings>::instance()->Load(doc.root());
        return true;
    }
    // Every setting at once.
    static void Settings(float time, float angular, float radius, float degree, float minRadiusSpeed, float setUpAngular,
                         float setUpRadius)
    {
        char text[600];
        std::snprintf(text, sizeof(text),
                      "<chip_mix_settings><AttractionTime value=\"%g\"/><AttractionAngularFactor value=\"%g\"/>"
                      "<AttractionRadiusFactor value=\"%g\"/><AttractionCurveDegree value=\"%g\"/>"
                      "<setUpMinAngularSpeed value=\"0\"/><setUpMinRadiusSpeed value=\"%g\"/>"
                      "<setUpAngularFactor value=\"%g\"/><setUpRadiusFactor value=\"%g\"/></chip_mix_settings>",
                      time, angular, radius, degree, minRadiusSpeed, setUpAngular, setUpRadius);
        ASSERT_TRUE(Read(text));
    }
    // A lone simulator with one piece.
    sFragmentChipMixerParam& Piece(cFragmentChipMixerSimultor& sim, float r, float theta, float R, float phi)
    {
        sim.AttachFragment(sFragment());
        sFragmentChipMixerParam& p = sim.Pieces().back();
        p.radius = r;
        p.polarAngle = theta;
        p.targetRadius = R;
        p.targetPolarAngle = phi;
        return p;
    }
    // Fills the grid, each cell with a colour of its own pattern.
    void FillGrid()
    {
        for (int y = 0; y < Field().GetHeight(); ++y)
            for (int x = 0; x < Field().GetWidth(); ++x)
                PutChip(x, y, eChipColor((x + 2 * y) % 6));
    }
    // The deal that reverses the cells' order.
    std::vector<int> Reversed()
    {
        const int n = int(Field().GetCells().size());
        std::vector<int> sources(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            sources[static_cast<std::size_t>(i)] = n - 1 - i;
        return sources;
    }
    void ExpectLanded(const std::vector<cChip*>& before)
    {
        const std::vector<sCell>& cells = Field().GetCells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const sCell& cell = cells[i];
            EXPECT_FALSE(cell.m_locked) << i;
            ASSERT_EQ(cell.m_chip, before[cells.size() - 1 - i]) << i;
            EXPECT_EQ(cell.m_chip->GetCell(), &cell);
            const cVector3d at = cell.m_chip->geometry().GetLocalMatrix().GetTranslation();
            EXPECT_NEAR(at.x, cell.m_center.x, 1.f) << i;
            EXPECT_NEAR(at.y, cell.m_center.y, 1.f) << i;
            EXPECT_TRUE(cell.m_chip->GetPhysActor()->GetBody()->IsEnabled()) << i;
        }
    }

    cChipMixer mixer;
};

TEST_F(ChipMixerTest, TheSettingsFileSetsWhatItNames)
{
    Settings(7, 7, 7, 7, 7, 7, 7);
    ASSERT_TRUE(Read("<chip_mix_settings><AttractionTime value=\"0.5\"/><setUpRadiusFactor value=\"3\"/>"
                     "<AttractionCurveDegree/><setUpAngularFactor value=\"fast\"/></chip_mix_settings>"));
    const cChipMixerSettings* s = Singletone<cChipMixerSettings>::instance();
    EXPECT_FLOAT_EQ(s->m_attractionTime.value(), 0.5f);
    EXPECT_FLOAT_EQ(s->m_setUpRadiusFactor.value(), 3.f);
    EXPECT_FLOAT_EQ(s->m_attractionCurveDegree.value(), 0.f) << "no value";
    EXPECT_FLOAT_EQ(s->m_setUpAngularFactor.value(), 0.f) << "not a number";
    EXPECT_FLOAT_EQ(s->m_attractionAngularFactor.value(), 7.f) << "not named: kept";
    EXPECT_FLOAT_EQ(s->m_setUpMinRadiusSpeed.value(), 7.f);
    // The shipped file names all eight.
    ReadShipped();
    EXPECT_GT(s->m_attractionTime.value(), 0.f);
    EXPECT_GT(s->m_setUpRadiusFactor.value(), 0.f);
    EXPECT_GT(s->m_setUpMinAngularSpeed.value(), 0.f);
}

TEST_F(ChipMixerTest, FirstTheChipsSpiralInThenTheyGoOutAndRoundToTheirCells)
{
    const float m = world_scale::g_MetersToPixels;
    {
        // Without factors nothing moves while the attraction lasts; then the
        // radius grows at the least speed and the angle turns at 0.01 a
        // second.
        Settings(1, 0, 0, 0, 2, 0, 0);
        cFragmentChipMixerSimultor sim;
        sFragmentChipMixerParam& p = Piece(sim, 100.f, 0.f, 400.f, 1.f);
        for (int i = 0; i < 29; ++i)
            sim.Update(1.f / 30.f);
        EXPECT_FLOAT_EQ(p.radius, 100.f);
        EXPECT_FLOAT_EQ(p.polarAngle, 0.f);
        sim.Update(1.f / 30.f);
        sim.Update(1.f);
        EXPECT_NEAR(p.radius, 100.f + 2.f * m * (1.f + 1.f / 30.f), 0.01f);
        EXPECT_NEAR(p.polarAngle, 0.01f * (1.f + 1.f / 30.f), 1e-5f);
        EXPECT_NEAR(p.position.x, p.radius * std::cos(p.polarAngle), 0.01f);
        // A nearer target is taken at once.
        sFragmentChipMixerParam& q = Piece(sim, 300.f, 0.f, 50.f, 0.f);
        sim.Update(1.f / 30.f);
        EXPECT_FLOAT_EQ(q.radius, 50.f);
    }
    {
        // The spiral in: faster along the axes than along the diagonals, and
        // the turn speeds up over the phase.
        Settings(1, 1, 1, 4, 0, 0, 0);
        cFragmentChipMixerSimultor sim;
        sFragmentChipMixerParam& axis = Piece(sim, 200.f, 0.f, 0.f, 0.f);
        sFragmentChipMixerParam& diagonal = Piece(sim, 200.f, kPi / 4.f, 0.f, 0.f);
        sim.Update(0.1f);
        EXPECT_NEAR(axis.radius, 200.f - 0.1f * 200.f, 0.01f);
        EXPECT_NEAR(diagonal.radius, 200.f - 0.1f * 200.f * 0.25f, 0.05f);
        EXPECT_NEAR(axis.polarAngle, 0.1f * 0.1f * m / 200.f, 1e-5f);
    }
}

TEST_F(ChipMixerTest, AChipTurnsTheShortWayCounterClockwise)
{
    Settings(0, 0, 0, 0, 0, 1, 0);
    cFragmentChipMixerSimultor sim;
    const float deg = kPi / 180.f;
    sFragmentChipMixerParam& p = Piece(sim, 100.f, 350.f * deg, 100.f, 10.f * deg);
    float last = p.polarAngle;
    float turned = 0.f;
    for (int i = 0; i < 3000 && p.colour.a > 0.f; ++i) {
        sim.Update(1.f / 30.f);
        const float step = std::fmod(p.polarAngle - last + 4.f * kPi, 2.f * kPi);
        EXPECT_LT(step, kPi / 2.f) << "forwards only";
        turned += step;
        last = p.polarAngle;
    }
    EXPECT_NEAR(turned, 20.f * deg, 1e-4f);
    EXPECT_NEAR(std::fmod(p.polarAngle, 2.f * kPi), 10.f * deg, 1e-4f);
    EXPECT_FLOAT_EQ(p.colour.a, 0.f) << "landed";
}

TEST_F(ChipMixerTest, TheRadiusStaysAboveNothingWhenTheSpiralOvershoots)
{
    // dt x "AttractionRadiusFactor" above 1 would take the radius to 0 (or
    // below) and the turn divides by it.
    Settings(5, 3, 40, 1, 1, 1, 1);
    cFragmentChipMixerSimultor sim;
    sFragmentChipMixerParam& p = Piece(sim, 150.f, 0.3f, 150.f, 0.3f);
    for (int i = 0; i < 10; ++i) {
        sim.Update(1.f / 30.f);
        EXPECT_GE(p.radius, cFragmentChipMixerSimultor::kMinRadius);
        EXPECT_TRUE(std::isfinite(p.polarAngle));
        EXPECT_TRUE(std::isfinite(p.position.x));
    }
}

TEST_F(ChipMixerTest, AShuffleLandsEveryChipOnItsNewCell)
{
    FillGrid();
    std::vector<cChip*> before;
    for (const sCell& cell : Field().GetCells())
        before.push_back(cell.m_chip);
    mixer.MixTo(Reversed());
    ASSERT_TRUE(mixer.IsMixing());
    EXPECT_FLOAT_EQ(mixer.GetTimer(), cChipMixer::kMixTime);
    // Every cell locked, every chip in the air without its body, one piece
    // each turning about the middle of the grid.
    for (const sCell& cell : Field().GetCells()) {
        EXPECT_TRUE(cell.m_locked);
        EXPECT_FALSE(cell.m_chip->GetPhysActor()->GetBody()->IsEnabled());
    }
    EXPECT_EQ(mixer.GetSimulator()->Size(), Field().GetCells().size());
    ASSERT_EQ(mixer.GetSimulator()->m_bodies.size(), 1u);
    EXPECT_EQ(mixer.GetSimulator()->m_bodies[0], mixer.GetCenter());
    const cVector3d middle = (CellCenter(3, 3) + CellCenter(4, 4)) * 0.5f;
    EXPECT_EQ(mixer.GetCenter(), middle);
    // A second mix asked for meanwhile changes nothing.
    std::vector<int> identity(Field().GetCells().size());
    for (std::size_t i = 0; i < identity.size(); ++i)
        identity[i] = int(i);
    mixer.MixTo(identity);
    EXPECT_EQ(Field().GetCells()[0].m_chip, before.back());

    float mixed = 0.f;
    while (mixer.IsMixing() && mixed < 12.f) {
        Frames(1);
        mixer.Update(1.f / 30.f);
        mixed += 1.f / 30.f;
    }
    EXPECT_FALSE(mixer.IsMixing());
    EXPECT_LT(mixed, 6.f) << "the shipped flight lands well before its timer";
    ExpectLanded(before);
}

TEST_F(ChipMixerTest, AShuffleThatCannotLandEndsAtItsTimer)
{
    // No least speed and no factors: no chip ever reaches its cell.
    Settings(0.5f, 2, 1, 2, 0, 0, 0);
    FillGrid();
    std::vector<cChip*> before;
    for (const sCell& cell : Field().GetCells())
        before.push_back(cell.m_chip);
    mixer.MixTo(Reversed());
    for (int i = 0; i < 299; ++i) {
        Frames(1);
        mixer.Update(1.f / 30.f);
    }
    EXPECT_TRUE(mixer.IsMixing());
    Frames(2);
    mixer.Update(1.f / 30.f);
    mixer.Update(1.f / 30.f);
    EXPECT_FALSE(mixer.IsMixing());
    EXPECT_EQ(mixer.GetSimulator()->Size(), 0u);
    ExpectLanded(before);
}

TEST_F(ChipMixerTest, AResetEndsAMixAtOnce)
{
    FillGrid();
    mixer.MixTo(Reversed());
    mixer.Reset();
    EXPECT_FALSE(mixer.IsMixing());
    EXPECT_EQ(mixer.GetSimulator()->Size(), 0u);
    // The cells keep their chips and locks as they are.
    EXPECT_TRUE(Field().GetCells()[0].m_locked);
    EXPECT_NE(Field().GetCells()[0].m_chip, nullptr);
}

}  // namespace

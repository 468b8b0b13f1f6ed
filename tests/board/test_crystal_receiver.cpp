// The crystal receiver: the multiplier a crystal count gives (with the
// special bonus and the "level_time" upgrade), flights landing at the bar's
// start, the queue that feeds the bar one crystal at a time between shelf
// moves, the slide and the compress at the cap of 50, the multiplier that
// counts only once its bar has reached the marker, saved crystals loaded
// back, a level without crystals to collect, puzzle levels and timed ones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "crystal_receiver.h"
#include "game_core_hooks.h"
#include "levels.h"
#include "support_board.h"

namespace {

std::vector<std::pair<std::string, int>>& Trophies()
{
    static std::vector<std::pair<std::string, int>> trophies;
    return trophies;
}

void RecordTrophy(const std::string& id, int value) { Trophies().emplace_back(id, value); }

class CrystalReceiverTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (HasFatalFailure())
            return;
        Trophies().clear();
        GetGameCoreHooks().check_win_trophy_greater = &RecordTrophy;
        StartLevel(Match3Level::MODE_CLASSIC, 10);
    }

    cCrystalReceiver& Receiver() { return board->GetCrystalReceiver(); }
    // A level of that mode and crystal target starts on the receiver.
    void StartLevel(int mode, int target)
    {
        profile->GetLevel().m_mode = mode;
        profile->GetLevel().m_crystalsTarget = target;
        Receiver().Reset();
    }
    // The special bonus "score_multiplier" at a level on the panel.
    void SetMultiplierBonus(int level)
    {
        SpecialBonusPanel::Slot& slot = board->GetSpecialBonusPanel().m_slots.at(0);
        slot.m_type = SpecialBonusType::SCORE_MULTIPLIER;
        slot.m_level = level;
    }
    // Lands crystals one after another and lets each settle.
    void Land(int count)
    {
        for (int i = 0; i < count; ++i) {
            Receiver().AddCrystal(CHIP_BLUE);
            Frames(20);
        }
    }
    static cVector3d At(const cGameObject* o) { return o->geometry().GetLocalMatrix().GetTranslation(); }
    int VisibleMarkers()
    {
        int n = 0;
        for (const cGameObject* m : Receiver().GetMarkers())
            n += m->IsVisible() ? 1 : 0;
        return n;
    }
    // Where a crystal count stands on the bar (y; the bar is upright).
    float BarY(int count, int cap)
    {
        const cCrystalReceiver& r = Receiver();
        return r.GetBarStart().y + (r.GetBarEnd().y - r.GetBarStart().y) * (count - 0.5f) / (cap - 0.5f);
    }
};

TEST_F(CrystalReceiverTest, TheBarsObjectsAndItsMarkersComeFromTheLevelForm)
{
    const cCrystalReceiver& r = Receiver();
    EXPECT_NE(r.GetMultiplierBar(), nullptr);
    EXPECT_LT(r.GetBarStart().y, r.GetBarEnd().y);
    EXPECT_EQ(r.GetBarStart().x, r.GetBarEnd().x);
    // One marker and one badge for every step the tuning defines (2 to 13).
    EXPECT_EQ(r.GetMarkers().size(), 12u);
    EXPECT_EQ(r.GetBadges().size(), 12u);
    // The multipliers up to the level's highest (4 without upgrades) are
    // shown, at their counts: 2, 3 and 5 crystals of 10.
    EXPECT_EQ(r.GetMaxCrystalMultiplier(), 4);
    EXPECT_EQ(VisibleMarkers(), 3);
    const int counts[] = {2, 3, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(At(r.GetMarkers()[i]).y, BarY(counts[i], 10), 0.01f) << i;
        EXPECT_NEAR(At(r.GetMarkers()[i]).z, r.GetBarStart().z - 50.f, 0.01f);
        EXPECT_NEAR(At(r.GetBadges()[i]).y, BarY(counts[i], 10), 0.01f);
        EXPECT_FLOAT_EQ(At(r.GetBadges()[i]).z, -810.f);
    }
}

TEST_F(CrystalReceiverTest, TheMultiplierOfACount)
{
    // need(2..7) = 2, 3, 5, 8, 12, 17; the highest multiplier is
    // "level_time/mult_l" of the upgrade's level (4 5 6 7 8) plus the
    // special bonus's level L; each level of L adds 1 to every step.
    const struct {
        int bonus;       // L
        int levelTime;   // stars of the "level_time" upgrade
        int count;
        int multiplier;
    } cases[] = {
        {0, 0, 0, 1},  {0, 0, 1, 1},  {0, 0, 2, 2},  {0, 0, 3, 3},  {0, 0, 4, 3},  {0, 0, 5, 4},
        {0, 0, 100, 4},                   // the highest multiplier of the level
        {0, 6, 12, 6}, {0, 6, 100, 8},    // level 4: up to 8
        {2, 0, 0, 3},  {2, 0, 2, 4},  {2, 0, 3, 5},  {2, 0, 100, 6},
    };
    for (const auto& c : cases) {
        SetMultiplierBonus(c.bonus);
        SetBonusStars("level_time", c.levelTime);
        EXPECT_EQ(Receiver().GetCrystalMultiplier(c.count), c.multiplier)
            << "L " << c.bonus << ", level_time stars " << c.levelTime << ", " << c.count << " crystals";
    }
}

TEST_F(CrystalReceiverTest, WithTheSpecialBonusTheBarStartsHigherAndShowsTheMarkersAbove)
{
    SetMultiplierBonus(2);
    StartLevel(Match3Level::MODE_CLASSIC, 10);
    EXPECT_EQ(Receiver().GetMultiplier(), 3);
    EXPECT_EQ(Receiver().GetCurrentMultiplier(), 3);
    // Multipliers 4 to 6 (the highest is 4 + 2): the first at the count of
    // step 2.
    EXPECT_EQ(VisibleMarkers(), 3);
    EXPECT_FALSE(Receiver().GetMarkers()[1]->IsVisible());
    EXPECT_TRUE(Receiver().GetMarkers()[2]->IsVisible());
    EXPECT_NEAR(At(Receiver().GetMarkers()[2]).y, BarY(2, 10), 0.01f);
}

TEST_F(CrystalReceiverTest, AFlightLandsAtTheBarsStart)
{
    const cMatrix4x4 from(CellCenter(3, 3));
    Receiver().AnimateCrystal(CHIP_RED, from);
    // The crystal and its trail fly under the board.
    Frames(1);
    ASSERT_TRUE(Receiver().GetArrived().empty());
    for (int i = 0; i < 120 && Receiver().GetArrived().empty(); ++i)
        Frames(1);
    ASSERT_EQ(Receiver().GetArrived().size(), 1u);
    const cGameObject* crystal = Receiver().GetArrived().front();
    EXPECT_EQ(crystal->GetName(), "crystal");
    const cVector3d at = At(crystal);
    EXPECT_FLOAT_EQ(at.x, Receiver().GetBarStart().x);
    EXPECT_FLOAT_EQ(at.y, Receiver().GetBarStart().y);
    // The newest crystal waits there; nothing is on the bar yet.
    Frames(30);
    EXPECT_EQ(Receiver().GetArrived().size(), 1u);
    EXPECT_TRUE(Receiver().GetShelf().empty());
    EXPECT_EQ(Receiver().GetCollectedCrystals(), 1);
}

TEST_F(CrystalReceiverTest, CrystalsJoinTheBarOneAtATimeBetweenSlides)
{
    cCrystalReceiver& r = Receiver();
    r.AddCrystal(CHIP_RED);
    Frames(1);
    EXPECT_EQ(r.GetArrived().size(), 1u);
    EXPECT_TRUE(r.GetShelf().empty());
    // The second lands: the first joins the bar and slides along it.
    r.AddCrystal(CHIP_GREEN);
    Frames(1);
    ASSERT_EQ(r.GetShelf().size(), 1u);
    EXPECT_EQ(r.GetArrived().size(), 1u);
    EXPECT_TRUE(r.IsAnimationPlaying());
    // The third waits while the slide runs (0.5 s).
    r.AddCrystal(CHIP_BLUE);
    Frames(12);
    EXPECT_EQ(r.GetShelf().size(), 1u);
    EXPECT_EQ(r.GetArrived().size(), 2u);
    // Then the second joins, and the row slides on by one place.
    Frames(40);
    ASSERT_EQ(r.GetShelf().size(), 2u);
    EXPECT_FALSE(r.IsAnimationPlaying());
    const float step = (r.GetBarEnd().y - r.GetBarStart().y) / 9.5f;
    EXPECT_NEAR(At(r.GetShelf()[0]).y, r.GetBarStart().y + 2.f * step, 0.5f);
    EXPECT_NEAR(At(r.GetShelf()[1]).y, r.GetBarStart().y + step, 0.5f);
    EXPECT_EQ(r.GetCollectedCrystals(), 3);
    EXPECT_FALSE(r.IsFinished());
}

TEST_F(CrystalReceiverTest, AtFiftyTheBarSpreadsItsCrystalsEvenly)
{
    StartLevel(Match3Level::MODE_CLASSIC, 50);
    cCrystalReceiver& r = Receiver();
    for (int i = 0; i < 51; ++i) {
        r.AddCrystal(CHIP_RED);
        Frames(17);
    }
    ASSERT_EQ(r.GetShelf().size(), 50u);
    // The bar is full: no crystal is made for it any more.
    r.AddCrystal(CHIP_RED);
    EXPECT_EQ(r.GetArrived().size(), 1u);
    // From the end (the oldest) back towards the start.
    const float span = r.GetBarEnd().y - r.GetBarStart().y;
    for (std::size_t i : {std::size_t(0), std::size_t(10), std::size_t(49)})
        EXPECT_NEAR(At(r.GetShelf()[i]).y, r.GetBarStart().y + (1.f - float(i) / 50.f) * span, 0.5f) << i;
    EXPECT_TRUE(r.IsFinished());
}

TEST_F(CrystalReceiverTest, BeyondFiftyTheBarKeepsAShareOfTheCrystals)
{
    StartLevel(Match3Level::MODE_CLASSIC, 80);
    cCrystalReceiver& r = Receiver();
    for (int i = 0; i < 80; ++i) {
        r.AddCrystal(r.CreateCrystal(CHIP_RED));
        Frames(17);
        // A crystal joins only while the bar's share has not passed the
        // share collected.
        EXPECT_LE(float(r.GetShelf().size()) - 1.f, 50.f * float(r.GetProcessed() - 1) / 80.f) << i;
    }
    // The last one waits at the bar's start.
    EXPECT_EQ(r.GetShelf().size(), 49u);
    EXPECT_EQ(r.GetProcessed(), 79);
    EXPECT_EQ(r.GetCollectedCrystals(), 80);
    EXPECT_TRUE(r.IsFinished());
}

TEST_F(CrystalReceiverTest, TheMultiplierCountsOnceItsBarHasReachedTheMarker)
{
    cCrystalReceiver& r = Receiver();
    EXPECT_EQ(r.GetCurrentMultiplier(), 1);
    Land(1);
    r.AddCrystal(CHIP_RED);
    Frames(2);
    // The bar holds one crystal, the next waits: 2 crystals give x2, the
    // bar starts rising, but the scorer still applies 1.
    EXPECT_EQ(r.GetMultiplier(), 2);
    EXPECT_EQ(r.GetMultiplierState(), 1);
    EXPECT_EQ(r.GetCurrentMultiplier(), 1);
    EXPECT_TRUE(Trophies().empty());
    // The marker of 2 stands at (2 - 0.5) / 9.5 of the bar; the bar rises in
    // 1.5 s from start to end.
    Frames(int(1.5f * 1.5f / 9.5f * 30.f) - 3);
    EXPECT_EQ(r.GetCurrentMultiplier(), 1);
    Frames(4);
    EXPECT_EQ(r.GetMultiplierState(), 2);
    EXPECT_EQ(r.GetCurrentMultiplier(), 2);
    EXPECT_NEAR(r.GetMultiplierBar()->motion().progress("progress_multiply"), 1.5f / 9.5f, 0.001f);
    EXPECT_FALSE(r.GetMultiplierBar()->motion().IsPlaying("progress_multiply"));
    EXPECT_TRUE(r.GetBadges()[0]->motion().IsPlaying("show_multiplier"));
    EXPECT_TRUE(board->GetShake().m_playing);
    EXPECT_EQ(Trophies(), (std::vector<std::pair<std::string, int>>{{"multiplier_per_level", 2}}));
    // The badge plays where it stands on the bar.
    Frames(30);
    EXPECT_NEAR(At(r.GetBadges()[0]).y, BarY(2, 10), 0.01f);
}

TEST_F(CrystalReceiverTest, SavedCrystalsComeBackOnTheBar)
{
    cCrystalReceiver& r = Receiver();
    r.LoadCrystals({CHIP_RED, CHIP_GREEN, CHIP_BLUE, CHIP_ORANGE, CHIP_WHITE});
    EXPECT_EQ(r.GetShelf().size(), 4u);
    EXPECT_EQ(r.GetArrived().size(), 1u);
    EXPECT_EQ(r.GetProcessed(), 4);
    EXPECT_EQ(r.GetCollectedCrystals(), 5);
    const float span = r.GetBarEnd().y - r.GetBarStart().y;
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(At(r.GetShelf()[k]).y, r.GetBarStart().y + span * float(k) / 10.f, 0.01f) << k;
    EXPECT_FALSE(r.IsAnimationPlaying());
}

TEST_F(CrystalReceiverTest, ALevelWithoutCrystalsToCollectDropsWhatLands)
{
    StartLevel(Match3Level::MODE_CLASSIC, 0);
    cCrystalReceiver& r = Receiver();
    EXPECT_EQ(r.GetTotalCrystals(), 0);
    EXPECT_TRUE(r.IsFinished());
    // AddCrystal(colour) makes none while the bar has no room; landed ones
    // (a flight's) are dropped without dividing by the total.
    r.AddCrystal(CHIP_RED);
    EXPECT_TRUE(r.GetArrived().empty());
    for (int i = 0; i < 3; ++i)
        r.AddCrystal(r.CreateCrystal(CHIP_RED));
    Frames(3);
    EXPECT_TRUE(r.GetShelf().empty());
    EXPECT_EQ(r.GetArrived().size(), 1u);
    EXPECT_EQ(r.GetProcessed(), 2);
    EXPECT_EQ(r.GetCurrentMultiplier(), 1);
    EXPECT_TRUE(r.IsFinished());
}

TEST_F(CrystalReceiverTest, ACrystalWithoutAPictureCountsAsCollected)
{
    cCrystalReceiver& r = Receiver();
    // No colour: no crystal object flies, only the trail; it still counts.
    r.AnimateCrystal(CHIP_EMPTY, cMatrix4x4(CellCenter(0, 0)));
    for (int i = 0; i < 120 && r.GetCollectedCrystals() == 0; ++i)
        Frames(1);
    EXPECT_EQ(r.GetCollectedCrystals(), 1);
    EXPECT_TRUE(r.GetArrived().empty());
    EXPECT_EQ(r.GetProcessed(), 1);
}

TEST_F(CrystalReceiverTest, APuzzleLevelShowsNoMarkersAndSlidesFaster)
{
    StartLevel(Match3Level::MODE_PUZZLE, 10);
    cCrystalReceiver& r = Receiver();
    const int state = r.GetMultiplierState();
    EXPECT_EQ(VisibleMarkers(), 0);
    Land(1);
    r.AddCrystal(CHIP_RED);
    Frames(8);
    EXPECT_EQ(r.GetMultiplier(), 1);
    EXPECT_EQ(r.GetMultiplierState(), state);
    // 0.2 s and the slide is over.
    EXPECT_FALSE(r.IsAnimationPlaying());
    EXPECT_EQ(r.GetShelf().size(), 1u);
}

TEST_F(CrystalReceiverTest, ATimedLevelAsksForTheCrystalsOfItsHighestMultiplier)
{
    StartLevel(Match3Level::MODE_TIMED, 0);
    // The highest multiplier 4 needs 5 crystals: the bar has 5 places.
    EXPECT_EQ(Receiver().GetTotalCrystals(), 5);
    Land(5);
    Frames(60);
    EXPECT_TRUE(Receiver().IsFinished());
    EXPECT_EQ(Receiver().GetShelf().size(), 4u);
    EXPECT_EQ(Receiver().GetCurrentMultiplier(), 4);
}

}  // namespace

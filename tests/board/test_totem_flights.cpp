// The totems whose effects fly to cells: the blue comets with their short
// crosses, the green leaf balls and new crystals, the purple bonuses and
// the white totem's new colour; how many fly by level and activation,
// which chips they take, what they leave on the field, and the cells they
// give back whatever happens to their chips or the effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "blue_totem.h"
#include "bonus.h"
#include "chip_desc.h"
#include "chip_mixer_alg.h"
#include "green_totem.h"
#include "linear_explosion.h"
#include "math_lib.h"
#include "matcher.h"
#include "purple_totem.h"
#include "scene_resource.h"
#include "support_totem.h"
#include "white_totem.h"

namespace {

// Shared by the tests of all four flying totems. The members are public because the last test's
// table holds lambdas that reach them through a FlightTotemTest pointer, which protected access
// would refuse inside the class a TEST_F derives from it.
class FlightTotemTest : public TotemTest {
public:
    using TotemTest::ChipCount;
    using TotemTest::Field;
    // The chips of the cells before a firing, in cell order.
    std::vector<cChip*> m_before;

    // The totem prepared and fired `activation` times: the effects of the
    // earlier firings are stopped at once, those of the last one live.
    void Fire(eChipColor colour, int activation)
    {
        // Prepare is called once, so all the activations belong to one preparation. With
        // `activation` 2 the loop fires and stops one set of effects, and the last Activate leaves
        // the second set running; with 1 the loop is skipped.
        cTotem* totem = Totem(colour);
        totem->Hide(false);
        totem->Prepare();
        for (int a = 1; a < activation; ++a) {
            totem->Activate();
            StopEffects();
        }
        totem->Activate();
    }
    void StopEffects()
    {
        // Takes the head of the list afresh each time instead of walking it, since stopping an
        // effect changes the list. The loop ends only because DoStop takes the effect off the live
        // list.
        while (cGameEffect* e = Field().GetLiveEffects().First())
            e->DoStop();
    }
    // Frames until the flights of the effects of a type have all left
    // (their spawn delay passed), at most two seconds.
    template <class T>
    void UntilSpawned()
    {
        // Returns as soon as no live effect of the type has a delay left, which is also at once
        // when there is none. Running out of the 60 frames is not reported, so callers check the
        // number of flights or targets themselves.
        for (int i = 0; i < 60; ++i) {
            bool waiting = false;
            for (T* e : LiveEffects<T>())
                waiting = waiting || e->GetSpawnDelay() > 0.f;
            if (!waiting)
                return;
            Frames(1);
        }
    }
    // The cells the flights of the live effects of a type aim at.
    template <class T>
    std::vector<sCell*> Targets()
    {
        // One entry for each flight, not for each cell: two flights to one chip give the same cell
        // twice, which the test of two comets on one chip relies on. The entries keep the order of
        // the effects' flight lists.
        std::vector<sCell*> cells;
        for (T* e : LiveEffects<T>())
            for (const sGreenEffectFlying& f : e->GetFlights())
                cells.push_back(f.cell);
        return cells;
    }
    // A chip on every cell; the first five of row 0 are never picked for a
    // new colour or crystal: a crystal chip, a blocked chip, one with a
    // bonus, steel, a chip on a locked cell.
    void FillWithUnfitChips()
    {
        // The unfit chips take indexes 0 to 4 in cell order (row * 8 + column), so a test can tell
        // a wrong target by its index alone. The lock on (4, 0) is set by hand and no effect gives
        // it back: a test has to clear it before it expects no locked cells.
        FillField();
        Field().GetCell(0, 0)->Reset();
        PutChip(0, 0, CHIP_RED, true);
        Field().GetCell(1, 0)->m_chip->SetBlocked(true);
        Field().GetCell(2, 0)->m_chip->CreateBonus("recording_bonus", 1);
        Field().GetCell(3, 0)->Reset();
        PutChip(3, 0, CHIP_STEEL);
        Field().GetCell(4, 0)->m_locked = true;
    }
    // Every chip off the field, back to its pool.
    void ClearChips()
    {
        for (sCell& cell : Field().GetCells())
            if (cChip* chip = cell.m_chip) {
                // The cell lets go of the chip first, so that no cell points at a chip already
                // returned. A chip with a manager goes back to that pool; one without is deleted.
                cell.m_chip = nullptr;
                if (cBaseKeyObjectManager* pool = chip->GetManager())
                    pool->Destroy(chip);
                else
                    cGameObject::Delete(chip);
            }
    }
    // Empty cells are skipped before the predicate runs, so `which` is never handed a null chip.
    int CountChips(const std::function<bool(const cChip*)>& which)
    {
        int n = 0;
        for (const sCell& cell : Field().GetCells())
            n += cell.m_chip != nullptr && which(cell.m_chip) ? 1 : 0;
        return n;
    }
};

// --- The blue totem ---------------------------------------------------------------------

TEST_F(FlightTotemTest, BlueCometsAndTheirCrossesGrowWithTheLevel)
{
    // The second firing matters only at level 3, where the arm grows from 2 to 3 cells; level 4
    // has that arm from its first firing.
    struct Case {
        int level;
        int activation;
        int comets;
        int arm;
    } cases[] = {{1, 1, 1, 1}, {2, 1, 1, 2}, {3, 1, 2, 2}, {3, 2, 2, 3}, {4, 1, 2, 3}, {4, 2, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.activation));
        FillField();
        SetTotemLevels({{CHIP_BLUE, c.level}});
        Fire(CHIP_BLUE, c.activation);
        std::vector<cBlueTotemEffect*> effects = LiveEffects<cBlueTotemEffect>();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]->m_cometCount, c.comets);
        EXPECT_EQ(effects[0]->m_crossLength, c.arm);
        UntilSpawned<cBlueTotemEffect>();
        // The flights are counted only after the spawn delay has passed, and the targets are read
        // while the comets are still in the air, when their cells must be locked.
        ASSERT_EQ(effects[0]->GetFlights().size(), static_cast<std::size_t>(c.comets));
        EXPECT_TRUE(effects[0]->IsGameFieldUpdateBlocked());
        for (sCell* cell : Targets<cBlueTotemEffect>())
            EXPECT_TRUE(cell->m_locked);
        // Where a comet lands a cross of four arms of the length fires.
        std::size_t crosses = 0;
        // Crosses come and go while the effects play, so they are looked for on every frame. The
        // loop ends early once nothing is live, and RunEffects below finishes whatever remains.
        for (int i = 0; i < 120 && Field().GetLiveEffects().First() != nullptr; ++i) {
            for (cLinearExplosionEffect* cross : LiveEffects<cLinearExplosionEffect>()) {
                ASSERT_EQ(cross->GetLines().size(), 4u);
                for (const auto& line : cross->GetLines()) {
                    // An arm runs along a row or a column, so one of the two differences is 0 and
                    // the sum is its length: from column 3 to column 5 of one row gives 2. The
                    // check is an upper bound because an arm that meets the edge of the grid is
                    // shorter.
                    const int d = std::abs(line.end->m_column - line.start->m_column) +
                                  std::abs(line.end->m_row - line.start->m_row);
                    EXPECT_LE(d, c.arm);
                }
            }
            // Keeps the largest number of crosses seen in a single frame, not their total. Two
            // comets that land at different times may never show two crosses together, hence the
            // expectation of at least one.
            crosses = std::max(crosses, LiveEffects<cLinearExplosionEffect>().size());
            Frames(1);
        }
        EXPECT_GE(crosses, 1u);
        ASSERT_TRUE(RunEffects());
        EXPECT_EQ(LockedCells(), 0);
        Totem(CHIP_BLUE)->Hide(false);
    }
}

// With one chip hit twice, the second comet finds its cell already empty; it must still fire its
// cross and must not leave the cell locked.
TEST_F(FlightTotemTest, TwoBlueCometsOnOneChipExplodeItOnceAndBothCrossesFire)
{
    // Two chips in far corners (the arms are clipped to the grid); seeds
    // until both comets of a level 4 totem pick the same one.
    std::vector<sCell*> targets;
    // Each try starts from the same state: effects of the previous try stopped, locks cleared,
    // both chips put anew. If no seed from 1 to 63 brings the comets together, the assertion after
    // the loop fails.
    for (unsigned int seed = 1; seed < 64; ++seed) {
        StopEffects();
        for (sCell& cell : Field().GetCells())
            cell.m_locked = false;
        ClearChips();
        PutChip(0, 7, CHIP_RED);
        PutChip(7, 0, CHIP_GREEN);
        SetTotemLevels({{CHIP_BLUE, 4}});
        // Seeded right before the firing, so that the pick of targets depends on the seed and not
        // on the numbers used to set up the field.
        math_lib::seed(seed);
        Fire(CHIP_BLUE, 1);
        UntilSpawned<cBlueTotemEffect>();
        targets = Targets<cBlueTotemEffect>();
        ASSERT_EQ(targets.size(), 2u);
        if (targets[0] == targets[1])
            break;
    }
    ASSERT_EQ(targets[0], targets[1]);
    sCell* hit = targets[0];
    int fired = 0;
    // A cross stays live for several frames, so it is counted only when its pointer first enters
    // the set. Without this, `fired` would count frames and not crosses.
    std::set<cLinearExplosionEffect*> seen;
    for (int i = 0; i < 150 && Field().GetLiveEffects().First() != nullptr; ++i) {
        for (cLinearExplosionEffect* cross : LiveEffects<cLinearExplosionEffect>())
            if (seen.insert(cross).second) {
                ++fired;
                for (const auto& line : cross->GetLines()) {
                    // Both chips stand in corners, so two of the four arms would point off the
                    // grid; their end cells must still be within the 8 by 8 field.
                    EXPECT_TRUE(line.end->m_column >= 0 && line.end->m_column < 8);
                    EXPECT_TRUE(line.end->m_row >= 0 && line.end->m_row < 8);
                }
            }
        Frames(1);
    }
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(hit->m_chip, nullptr);
    // The other chip is out of reach: with the level 4 arm of 3, a cross at (0, 7) gets no further
    // than column 3 and row 4, while the other chip is at (7, 0).
    EXPECT_EQ(ChipCount(), 1);
    EXPECT_EQ(LockedCells(), 0);
}

// A comet is bound to its cell, not to the chip in it: the cross fires and the lock is released
// even if a match takes the chip during the flight.
TEST_F(FlightTotemTest, ABlueTargetExplodedMeanwhileStillFiresItsCross)
{
    FillField();
    SetTotemLevels({{CHIP_BLUE, 1}});
    Fire(CHIP_BLUE, 1);
    UntilSpawned<cBlueTotemEffect>();
    std::vector<sCell*> targets = Targets<cBlueTotemEffect>();
    ASSERT_EQ(targets.size(), 1u);
    // The chip leaves its cell at once, as the next assertion checks, so the comet is certain to
    // land on an empty cell.
    targets[0]->m_chip->Explode("match3", false);
    ASSERT_EQ(targets[0]->m_chip, nullptr);
    bool crossed = false;
    for (int i = 0; i < 120 && Field().GetLiveEffects().First() != nullptr; ++i) {
        crossed = crossed || !LiveEffects<cLinearExplosionEffect>().empty();
        Frames(1);
    }
    EXPECT_TRUE(crossed);
    EXPECT_FALSE(targets[0]->m_locked);
}

// --- The green totem --------------------------------------------------------------------

TEST_F(FlightTotemTest, GreenLeafBallsBurstTheCrystalChipsAndBlockedOnesOnASecondFiringFromLevel3)
{
    // Four crystal chips and the blocked crystal chip make 5 targets in every case. The four
    // blocked chips without a crystal on row 2 join only when `blocked` is set, which makes 9.
    struct Case {
        int level;
        int activation;
        bool blocked;  // blocked chips get a ball too
    } cases[] = {{1, 1, false}, {3, 1, false}, {3, 2, true}, {4, 1, false}, {4, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.activation));
        SetTotemLevels({{CHIP_GREEN, c.level}});
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        // Crystals on row 0, blocks on row 2, a blocked crystal at (7, 4),
        // a locked crystal at (6, 6).
        for (int x = 0; x < 4; ++x) {
            PutChip(x, 0, CHIP_RED, true);
            PutChip(x, 2, CHIP_BLUE)->SetBlocked(true);
        }
        // Has both a crystal and a block. It gets a ball even when blocked chips are not included,
        // and the ball takes the block alone, so this chip needs another hit to burst.
        PutChip(7, 4, CHIP_WHITE, true)->SetBlocked(true);
        PutChip(6, 6, CHIP_ORANGE, true);
        Field().GetCell(6, 6)->m_locked = true;
        Fire(CHIP_GREEN, c.activation);
        UntilSpawned<cGreenTotemDestructionEffect>();
        std::vector<cGreenTotemDestructionEffect*> balls = LiveEffects<cGreenTotemDestructionEffect>();
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls[0]->m_includeBlocked, c.blocked);
        std::vector<sCell*> targets = Targets<cGreenTotemDestructionEffect>();
        EXPECT_EQ(targets.size(), c.blocked ? 9u : 5u) << "four crystals and the blocked crystal, then the blocks";
        EXPECT_EQ(std::count(targets.begin(), targets.end(), Field().GetCell(6, 6)), 0) << "locked";
        // Read before any ball lands. The rise is 4 and not 5, because the blocked crystal chip is
        // hit but gives nothing yet.
        const std::size_t collected = profile->GetLevel().m_collectedColors.size();
        for (cGreenTotemAddCrystalsEffect* add : LiveEffects<cGreenTotemAddCrystalsEffect>())
            add->DoStop();  // only the balls here
        ASSERT_TRUE(RunEffects());
        // This lock was set by the test, not by a flight. It is cleared here so that the count of
        // locked cells below shows only what the effects failed to give back.
        Field().GetCell(6, 6)->m_locked = false;
        // The crystal chips burst and gave their crystals; a blocked chip
        // only lost its block (the blocked crystal keeps its crystal).
        EXPECT_EQ(profile->GetLevel().m_collectedColors.size(), collected + 4);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Field().GetCell(x, 0)->m_chip, nullptr);
            ASSERT_NE(Field().GetCell(x, 2)->m_chip, nullptr);
            // The blocks on row 2 are gone exactly when the firing included blocked chips;
            // otherwise all four are still in place.
            EXPECT_EQ(Field().GetCell(x, 2)->m_chip->IsBlocked(), !c.blocked);
        }
        ASSERT_NE(Field().GetCell(7, 4)->m_chip, nullptr);
        EXPECT_FALSE(Field().GetCell(7, 4)->m_chip->IsBlocked());
        EXPECT_TRUE(Field().GetCell(7, 4)->m_chip->HasCrystal());
        EXPECT_EQ(LockedCells(), 0);
        Totem(CHIP_GREEN)->Hide(false);
    }
}

// A new crystal must not change the colour, so the colours of all 64 cells are noted in cell order
// and compared after the effect.
TEST_F(FlightTotemTest, GreenCrystalsTurnPlainChipsIntoCrystalChipsOfTheirColour)
{
    FillWithUnfitChips();
    std::vector<eChipColor> colours;
    for (const sCell& cell : Field().GetCells())
        colours.push_back(cell.m_chip->GetColor());

    SetTotemLevels({{CHIP_GREEN, 4}});
    Fire(CHIP_GREEN, 1);  // "green_totem/l4_a1_add": 3
    for (cGreenTotemDestructionEffect* balls : LiveEffects<cGreenTotemDestructionEffect>())
        balls->DoStop();  // only the crystals here
    UntilSpawned<cGreenTotemAddCrystalsEffect>();
    std::vector<sCell*> targets = Targets<cGreenTotemAddCrystalsEffect>();
    ASSERT_EQ(targets.size(), 3u);
    for (sCell* cell : targets) {
        EXPECT_TRUE(cell->m_locked);
        // The index of a cell is column + row * 8: the last unfit chip at (4, 0) has 4, and the
        // first one allowed, at (5, 0), has 5.
        EXPECT_GT(cell->m_column + cell->m_row * 8, 4) << "not one of the five";
    }
    // Taken after the field is laid out, so the crystal chip put at (0, 0) is already past and
    // only the three new ones make the difference.
    const int onBoard = profile->GetLevel().m_crystalsOnBoard;
    ASSERT_TRUE(RunEffects());
    Field().GetCell(4, 0)->m_locked = false;
    EXPECT_EQ(profile->GetLevel().m_crystalsOnBoard, onBoard + 3);
    std::size_t i = 0;
    for (const sCell& cell : Field().GetCells()) {
        ASSERT_NE(cell.m_chip, nullptr);
        EXPECT_EQ(cell.m_chip->GetColor(), colours[i++]) << "every chip keeps its colour";
        const bool target = std::count(targets.begin(), targets.end(), &cell) != 0;
        if (target) {
            EXPECT_TRUE(cell.m_chip->HasCrystal());
            // The chip must point back to its cell and stand at its centre, or it would be drawn
            // or matched somewhere other than where the field holds it.
            EXPECT_EQ(cell.m_chip->GetCell(), &cell);
            EXPECT_FLOAT_EQ(cell.m_chip->geometry().GetLocalMatrix().GetTranslation().x, cell.m_center.x);
        }
    }
    // Three new crystals and the one placed at (0, 0).
    EXPECT_EQ(CountChips([](const cChip* c) { return c->HasCrystal(); }), 4);
    EXPECT_EQ(LockedCells(), 0);
}

// Covers two ways for a flight to miss its usual end: no ball object to show, and no chip left at
// the target. In both, the effect must still release the cell.
TEST_F(FlightTotemTest, GreenFlightsWhoseChipIsGoneOrWithoutABallLeaveNoCellLocked)
{
    FillField();
    for (int x = 0; x < 3; ++x) {
        Field().GetCell(x, 0)->Reset();
        PutChip(x, 0, CHIP_RED, true);
    }
    SetTotemLevels({{CHIP_GREEN, 2}});
    {
        // No leaf ball: the chips still burst half a second after landing.
        cHiddenResource<cSceneResource> hidden("green_totem_effect");
        // The scene stays hidden until both effects have sent their flights, since the two may
        // have different delays. It is back when the block ends, while the flights are in the air.
        Fire(CHIP_GREEN, 1);
        UntilSpawned<cGreenTotemDestructionEffect>();
        UntilSpawned<cGreenTotemAddCrystalsEffect>();
    }
    // A chip of each effect explodes while its flight is in the air.
    Field().GetCell(0, 0)->m_chip->Explode("match3", false);
    std::vector<sCell*> added = Targets<cGreenTotemAddCrystalsEffect>();
    ASSERT_FALSE(added.empty());
    added[0]->m_chip->Explode("match3", false);
    ASSERT_TRUE(RunEffects());
    // These two crystal chips were left alone, so they show that the burst does not depend on the
    // ball's scene; the chip at (0, 0) was exploded by the test.
    EXPECT_EQ(Field().GetCell(1, 0)->m_chip, nullptr);
    EXPECT_EQ(Field().GetCell(2, 0)->m_chip, nullptr);
    EXPECT_EQ(added[0]->m_chip, nullptr);
    EXPECT_EQ(LockedCells(), 0);
}

// --- The purple totem --------------------------------------------------------------------

class PurpleTotemTest : public FlightTotemTest {
protected:
    // Whether a bonus kind is one a match of five brings.
    bool FiveMatchKind(const cBonus* bonus)
    {
        // Asks the profile for the kinds of a match of five and compares by type name, so the test
        // follows the profile's list and names no kind itself. The bonus must not be null; callers
        // check that first.
        std::vector<std::string> five;
        profile->GetBonuses(five, false, 5);
        return std::find(five.begin(), five.end(), bonus->GetType()) != five.end();
    }
};

TEST_F(PurpleTotemTest, CoresBringFourMatchBonusesFirstThenFiveMatchOnesByLevelAndActivation)
{
    // From level 2 up there are two bonuses. What grows after that is their kind: one of the two
    // becomes a five-match bonus at the second firing of level 3 and from the first firing of
    // level 4.
    struct Case {
        int level;
        int activation;
        int four;
        int five;
    } cases[] = {{1, 1, 1, 0}, {2, 1, 2, 0}, {2, 2, 2, 0}, {3, 1, 2, 0}, {3, 2, 1, 1}, {4, 1, 1, 1}, {4, 2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.activation));
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        FillField();
        // Never targeted: a bonus, a block, steel, a locked cell.
        cChip* withBonus = Field().GetCell(0, 0)->m_chip;
        // The pointer is kept so that the count at the end can leave out this bonus, which the
        // totem did not bring.
        withBonus->CreateBonus("recording_bonus", 1);
        Field().GetCell(1, 0)->m_chip->SetBlocked(true);
        Field().GetCell(2, 0)->Reset();
        PutChip(2, 0, CHIP_STEEL);
        Field().GetCell(3, 0)->m_locked = true;
        SetTotemLevels({{CHIP_PURPLE, c.level}});
        Fire(CHIP_PURPLE, c.activation);
        UntilSpawned<cPurpleTotemEffect>();
        std::vector<cPurpleTotemEffect*> effects = LiveEffects<cPurpleTotemEffect>();
        ASSERT_EQ(effects.size(), 1u);
        std::vector<sCell*> targets = Targets<cPurpleTotemEffect>();
        ASSERT_EQ(targets.size(), static_cast<std::size_t>(c.four + c.five));
        EXPECT_EQ(std::set<sCell*>(targets.begin(), targets.end()).size(), targets.size()) << "no chip twice";
        for (const sGreenEffectFlying& f : effects[0]->GetFlights()) {
            // The four chips that may not be targeted have indexes 0 to 3, so a valid target
            // starts at 4.
            EXPECT_GE(f.cell->m_row * 8 + f.cell->m_column, 4);
            EXPECT_TRUE(f.cell->m_locked);
            // With equal flight times a core sent later cannot overtake an earlier one, however
            // near its target is. That is why targets[0] can be taken as the first to land below.
            EXPECT_FLOAT_EQ(f.flightTime, cPurpleTotemEffect::kFlightTime) << "however far";
        }
        EXPECT_TRUE(effects[0]->IsGameFieldUpdateBlocked());
        // The first core to land takes a four-match kind.
        for (int i = 0; i < 60 && targets[0]->m_chip->GetBonus() == nullptr; ++i)
            Frames(1);
        // The wait above also ends when its 60 frames run out, so the bonus is checked before
        // FiveMatchKind reads it.
        ASSERT_NE(targets[0]->m_chip->GetBonus(), nullptr);
        EXPECT_FALSE(FiveMatchKind(targets[0]->m_chip->GetBonus()));
        ASSERT_TRUE(RunEffects());
        Field().GetCell(3, 0)->m_locked = false;
        int four = 0, five = 0;
        // Sorts each bonus the cores brought into one of the two counters. The chip that had its
        // bonus from the start is skipped, and so are blocked chips.
        for (const sCell& cell : Field().GetCells())
            if (cell.m_chip != nullptr && cell.m_chip != withBonus && !cell.m_chip->IsBlocked() &&
                cell.m_chip->GetBonus() != nullptr)
                ++(FiveMatchKind(cell.m_chip->GetBonus()) ? five : four);
        EXPECT_EQ(four, c.four);
        EXPECT_EQ(five, c.five);
        EXPECT_EQ(LockedCells(), 0);
        Totem(CHIP_PURPLE)->Hide(false);
    }
}

// The field starts with only the chips put here, so the number of chips that can take a bonus is
// known exactly.
TEST_F(PurpleTotemTest, FewerChipsThanBonusesAndATargetGoneBeforeItsCoreLands)
{
    SetTotemLevels({{CHIP_PURPLE, 4}});
    // One plain chip for two bonuses: one core, with a four-match kind.
    PutChip(3, 3, CHIP_RED);
    PutChip(4, 4, CHIP_STEEL);
    Fire(CHIP_PURPLE, 1);
    UntilSpawned<cPurpleTotemEffect>();
    // Level 4 would bring one four-match and one five-match bonus. The steel chip is no target, so
    // a single core flies, and the four-match bonus comes first.
    ASSERT_EQ(Targets<cPurpleTotemEffect>().size(), 1u);
    ASSERT_TRUE(RunEffects());
    ASSERT_NE(Field().GetCell(3, 3)->m_chip->GetBonus(), nullptr);
    EXPECT_FALSE(FiveMatchKind(Field().GetCell(3, 3)->m_chip->GetBonus()));
    Totem(CHIP_PURPLE)->Hide(false);

    // Two plain chips, one exploded while its core flies: its cell is free
    // again and empty, the other chip gets its bonus.
    for (sCell& cell : Field().GetCells())
        cell.Reset();
    PutChip(1, 1, CHIP_RED);
    PutChip(6, 6, CHIP_GREEN);
    Fire(CHIP_PURPLE, 1);
    UntilSpawned<cPurpleTotemEffect>();
    std::vector<sCell*> targets = Targets<cPurpleTotemEffect>();
    ASSERT_EQ(targets.size(), 2u);
    // Either of the two chips may be the first target, so the checks go through `targets` and not
    // through fixed cells.
    targets[0]->m_chip->Explode("match3", false);
    ASSERT_TRUE(RunEffects());
    EXPECT_EQ(targets[0]->m_chip, nullptr);
    ASSERT_NE(targets[1]->m_chip, nullptr);
    EXPECT_NE(targets[1]->m_chip->GetBonus(), nullptr);
    EXPECT_EQ(LockedCells(), 0);
}

// --- The white totem ----------------------------------------------------------------------

TEST_F(FlightTotemTest, WhiteTurnsPlainChipsOfOtherColoursIntoTheDrawnOne)
{
    FillWithUnfitChips();
    std::vector<cChip*> before;
    for (const sCell& cell : Field().GetCells())
        before.push_back(cell.m_chip);

    SetTotemLevels({{CHIP_WHITE, 4}});
    Fire(CHIP_WHITE, 2);  // "white_totem/l4_a2": 8
    UntilSpawned<cWhiteTotemEffect>();
    std::vector<cWhiteTotemEffect*> effects = LiveEffects<cWhiteTotemEffect>();
    ASSERT_EQ(effects.size(), 1u);
    // The colour is drawn by the effect, so the test reads it after the spawn and checks the chips
    // against it; CHIP_EMPTY would mean that none was chosen.
    const eChipColor colour = effects[0]->m_color;
    ASSERT_NE(colour, CHIP_EMPTY);
    std::vector<sCell*> targets = Targets<cWhiteTotemEffect>();
    ASSERT_EQ(targets.size(), 8u);
    EXPECT_NE(effects[0]->GetGlow(), nullptr);
    EXPECT_TRUE(effects[0]->IsGameFieldUpdateBlocked());
    ASSERT_TRUE(RunEffects());
    Field().GetCell(4, 0)->m_locked = false;

    std::size_t i = 0;
    for (const sCell& cell : Field().GetCells()) {
        const bool target = std::count(targets.begin(), targets.end(), &cell) != 0;
        // Compares chip pointers in both directions: a targeted cell must hold a different chip
        // object, since the totem replaces the chip and does not repaint it, and every other cell
        // must hold the very same one.
        EXPECT_EQ(cell.m_chip != before[i], target) << i;
        if (target) {
            EXPECT_NE(before[i]->GetColor(), colour) << "a chip of another colour";
            EXPECT_EQ(cell.m_chip->GetColor(), colour);
            EXPECT_FALSE(cell.m_chip->HasCrystal());
            EXPECT_EQ(cell.m_chip->GetBonus(), nullptr);
            const cVector3d at = cell.m_chip->geometry().GetLocalMatrix().GetTranslation();
            EXPECT_FLOAT_EQ(at.x, cell.m_center.x);
            EXPECT_FLOAT_EQ(at.y, cell.m_center.y);
        }
        // A target must come after the five unfit chips, so its index is at least 5. For other
        // cells the bound is 0, which always holds.
        EXPECT_GE(cell.m_row * 8 + cell.m_column, target ? 5 : 0);
        ++i;
    }
}

TEST_F(FlightTotemTest, WhiteTakesTheNextColourWhenNoChipCouldTakeTheFirst)
{
    // Every plain chip is of one colour, so a draw of that colour finds
    // nothing to turn and the draw goes on to the next.
    SetTotemLevels({{CHIP_WHITE, 1}});
    // The test makes the effect's first draw itself, with the same seed, and fills the field with
    // that colour. The effect then has to reject its first draw, whichever colour the seed gives.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::srand(seed);
        cRandomChipEnumerator draw;
        draw.Init(false);
        cChipType first;
        draw.FirstColor(first);
        ASSERT_NE(first.m_color, CHIP_EMPTY);
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        for (sCell& cell : Field().GetCells())
            PutChip(cell.m_column, cell.m_row, first.m_color);
        // Built by hand and not through the totem, so that the seed can be set between loading and
        // spawning.
        cWhiteTotemEffect* effect = new cWhiteTotemEffect(board);
        effect->m_chipCount = 3;
        effect->Load(cVector3d(), 0.f);
        // Seeded again as late as possible: if filling the field or loading used random numbers
        // after this, the effect's first draw could differ from `first`.
        std::srand(seed);
        // Spawned before it is started, so that the colour and the flights can be checked before
        // anything lands.
        effect->Spawn();
        EXPECT_NE(effect->m_color, first.m_color) << seed;
        EXPECT_EQ(effect->GetFlights().size(), 3u) << seed;
        effect->DoStart(board);
        ASSERT_TRUE(RunEffects());
        // The whole field was of one colour, so the chips of any other colour are exactly the
        // three that were turned.
        EXPECT_EQ(CountChips([&](const cChip* c) { return c->GetColor() != first.m_color; }), 3) << seed;
    }
}

// A count of zero or below means no flights. The effect must then end by itself within two frames
// and take no glow from the pool.
TEST_F(FlightTotemTest, WhiteWithNothingToTurnStartsNoGlow)
{
    FillField();
    auto& glows = Pool<cGameEffectAnimationKey>();
    struct Case {
        int count;
    } cases[] = {{0}, {-2}};
    for (const Case& c : cases) {
        cWhiteTotemEffect* effect = new cWhiteTotemEffect(board);
        effect->m_chipCount = c.count;
        effect->Load(cVector3d(), 0.f);
        // Read after Load, so that only what starting the effect takes from the pool could show as
        // a difference.
        const std::size_t inUse = glows.GetInUseCount();
        effect->DoStart(board);
        Frames(2);
        EXPECT_TRUE(LiveEffects<cWhiteTotemEffect>().empty()) << c.count;
        EXPECT_EQ(glows.GetInUseCount(), inUse) << c.count;
    }
}

// --- Effects that stop early, and totems without their objects --------------------------------

TEST_F(FlightTotemTest, AnEffectStoppedWhileItsFlightsAreInTheAirFreesItsCells)
{
    for (eChipColor colour : {CHIP_BLUE, CHIP_GREEN, CHIP_PURPLE}) {
        SCOPED_TRACE(colour);
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        FillField();
        // Crystal chips for the green leaf balls to aim at; the blue and purple totems do not need
        // them.
        for (int x = 0; x < 4; ++x) {
            Field().GetCell(x, 3)->Reset();
            PutChip(x, 3, CHIP_RED, true);
        }
        SetTotemLevels({{colour, 4}});
        Fire(colour, 1);
        // Waits for the first locked cell, the sign that a flight has left, so that the stop comes
        // while it is in the air. The assertion below fails if none leaves within 60 frames.
        for (int i = 0; i < 60 && LockedCells() == 0; ++i)
            Frames(1);
        ASSERT_GT(LockedCells(), 0);
        StopEffects();
        EXPECT_EQ(LockedCells(), 0);
        // Lets time pass after the stop, so that a flight still acting on its own would have the
        // chance to lock a cell or explode a chip. All 64 chips of the 8 by 8 field must remain.
        Frames(90);
        EXPECT_EQ(LockedCells(), 0);
        EXPECT_EQ(ChipCount(), 64) << "the flights landing later touch nothing";
        Totem(colour)->Hide(false);
    }
}

// Without its start objects the green totem sends no effects, unlike the blue, purple and white
// ones, which fall back to the panel. The activation still counts in the level, and the log says
// what is missing.
TEST_F(FlightTotemTest, WithoutItsStartObjectsTheGreenTotemCountsAndSendsNothing)
{
    FillField();
    SetTotemLevels({{CHIP_GREEN, 2}});
    {
        // Only the loading runs with the scene hidden. The totem keeps the state it was loaded in,
        // so the firing below still lacks the objects although the scene is back.
        cHiddenResource<cSceneResource> hidden("green_totem_anim_level2");
        Totem(CHIP_GREEN)->Load(2);
    }
    const int before = profile->GetLevel().m_totemsActivated;
    // Must exist before the firing, as the message is written during it.
    StderrCapture log;
    Fire(CHIP_GREEN, 1);
    EXPECT_NE(log.Text().find("the green totem has no \"totem_activate\""), std::string::npos);
    EXPECT_EQ(profile->GetLevel().m_totemsActivated, before + 1);
    EXPECT_EQ(Field().GetLiveEffects().First(), nullptr);
}

TEST_F(FlightTotemTest, WithoutTheirStartObjectsBluePurpleAndWhiteLeaveFromThePanel)
{
    FillField();
    SetTotemLevels({{CHIP_BLUE, 1}, {CHIP_PURPLE, 1}, {CHIP_WHITE, 1}});
    for (eChipColor colour : {CHIP_BLUE, CHIP_PURPLE, CHIP_WHITE}) {
        SCOPED_TRACE(colour);
        {
            cHiddenResource<cSceneResource> hidden(Singletone<cChipDesc>::instance()->GetName(colour) +
                                                   "_totem_anim_level1");
            // Loaded again after SetTotemLevels, this time with the scene hidden, so that the
            // totem is left without its start objects.
            Totem(colour)->Load(1);
        }
        Fire(colour, 1);
        // Asking for cGreenTotemEffect finds the blue, purple and white effects too, so one check
        // serves all three colours.
        std::vector<cGreenTotemEffect*> effects = LiveEffects<cGreenTotemEffect>();
        ASSERT_EQ(effects.size(), 1u);
        const cVector3d panel = Totems().GetTotemPanel()->geometry().GetCurrentWorld().GetTranslation();
        EXPECT_FLOAT_EQ(effects[0]->GetStart().x, panel.x);
        EXPECT_FLOAT_EQ(effects[0]->GetStart().y, panel.y);
        // With no start animation to wait for, the flights leave with no delay.
        EXPECT_LE(effects[0]->GetSpawnDelay(), 0.f);
        ASSERT_TRUE(RunEffects());
        EXPECT_EQ(LockedCells(), 0);
    }
}

// The scene is only the visible object of a flight. Without it the flight keeps its trail and must
// still reach its cell, do its work and release the lock.
TEST_F(FlightTotemTest, WithoutTheirEffectScenesOnlyTheTrailsFlyAndStillDoTheirWork)
{
    struct Case {
        eChipColor colour;
        const char* scene;
        // Each totem leaves a different trace: blue leaves holes, purple leaves bonuses, white
        // leaves other chip objects. The lambdas capture nothing and get the fixture as an
        // argument, which is why the chips from before the firing are kept in a member.
        std::function<int(FlightTotemTest*)> changed;  // chips the firing changed
    } cases[] = {
        {CHIP_BLUE, "blue_totem_effect", [](FlightTotemTest* t) { return 64 - t->ChipCount(); }},
        {CHIP_PURPLE, "purple_totem_effect",
         [](FlightTotemTest* t) { return t->CountChips([](const cChip* c) { return c->GetBonus() != nullptr; }); }},
        {CHIP_WHITE, "white_totem_effect", [](FlightTotemTest* t) {
             int n = 0;
             for (std::size_t i = 0; i < t->Field().GetCells().size(); ++i)
                 n += t->Field().GetCells()[i].m_chip != t->m_before[i] ? 1 : 0;
             return n;
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        FillField();
        m_before.clear();
        for (const sCell& cell : Field().GetCells())
            m_before.push_back(cell.m_chip);
        SetTotemLevels({{c.colour, 1}});
        // Stays hidden to the end of the pass, so the scene is missing at the landing as well as
        // at the firing.
        cHiddenResource<cSceneResource> hidden(c.scene);
        Fire(c.colour, 1);
        UntilSpawned<cGreenTotemEffect>();
        std::vector<cGreenTotemEffect*> effects = LiveEffects<cGreenTotemEffect>();
        ASSERT_EQ(effects.size(), 1u);
        ASSERT_FALSE(effects[0]->GetFlights().empty());
        for (const sGreenEffectFlying& f : effects[0]->GetFlights()) {
            // No object but an emitter: the flight consists of its trail alone.
            EXPECT_EQ(f.object, nullptr);
            EXPECT_NE(f.emitter, nullptr);
        }
        ASSERT_TRUE(RunEffects());
        EXPECT_GT(c.changed(this), 0);
        EXPECT_EQ(LockedCells(), 0);
        Totem(c.colour)->Hide(false);
    }
}

}  // namespace

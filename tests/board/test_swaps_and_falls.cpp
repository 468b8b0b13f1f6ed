// Selection and swaps, falls and refill: taps and drags into swaps, a swap
// that matches against one that goes back, the swap's and the fall's
// motion (1.2 times faster during the score frenzy), gravity per column
// above the first locked cell, new chips dropping in from above with
// crystals as the level allows, the explosion push, the combo closing at
// rest and the trophy of an empty field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chip.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "input.h"
#include "levels.h"
#include "match3_level.h"
#include "phys_engine2d.h"
#include "selection_frame.h"
#include "support_move.h"
#include "xml_parameters.h"

namespace {

// The tests move chips on the board's field frame by frame and compare their places, speeds and
// cell states with values worked out beside them. A test lays out letters, starts motion through
// touches, Swap, MoveDown or an animator of its own, and then lets time pass with Frames or
// RunUntilIdle before it looks at the end state. Expected speeds are read through Param from the
// shared XML parameters, so tuning a number there changes both sides of the comparison. The field,
// the profile's level and the recorded calls in others are shared within a test, so loops over
// several cases put them back before the next round.
float Param(const char* key) { return Singletone<XmlParameters>::instance()->GetFloat(key); }

// A full field without a line: the swaps below make none unless a case
// says so.
const std::vector<std::string> kNoLines = {"RGBORGBO", "GBORGBOR", "BORGBORG", "ORGBORGB",
                                           "RGBOrGBO", "GBORGBOR", "BORGBORG", "ORGBORGB"};

// Starts each test from a full grid without a line, so a swap finds no match and returns by
// itself. That lets a table of cases run on one field, with the starting letters as the check that
// nothing was left changed.
class SwapTest : public MoveLoopTest {
protected:
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        // Without refill an exploded line leaves holes, and no random chips can drop in and form
        // lines a case did not ask for.
        Field().m_refillEnabled = false;
        ASSERT_TRUE(Layout(kNoLines));
        Frames(1, 0.f);
    }
    // The offsets are fractions of a cell's width on both axes. Positive dy points up the screen,
    // towards lower row numbers, so Off(2, 3, 0.1f, -0.4f) lies below the centre of (2, 3), on the
    // side of (2, 4).
    cVector3d Off(int x, int y, float dx, float dy)
    {
        const float w = Field().GetStep().x;
        return CellCenter(x, y) + cVector3d(dx * w, dy * w, 0.f);
    }
    // "a>b" of the running swap, "" without one.
    std::string Running()
    {
        if (Field().GetSwappers().empty())
            return "";
        // The first swapper in the list is the one described, with the cell the swap began from on
        // the left: "2,3>3,3" means the chip at column 2, row 3 was swapped to the right.
        const CellSwapper* s = Field().GetSwappers().front();
        return std::to_string(s->m_first->m_column) + "," + std::to_string(s->m_first->m_row) + ">" +
               std::to_string(s->m_second->m_column) + "," + std::to_string(s->m_second->m_row);
    }
    // The letters of the layout the cases start from.
    std::string Start()
    {
        std::string out;
        for (const std::string& row : kNoLines)
            out += row + "\n";
        return out;
    }
    // An empty string stands for no selection, so one comparison covers both a selected cell and a
    // cleared one.
    std::string Selected()
    {
        const sCell* c = Field().GetSelectedCell();
        return c == nullptr ? "" : std::to_string(c->m_column) + "," + std::to_string(c->m_row);
    }
};

// Drives the field with touches alone. The two drags of 0.31 and 0.29 cells enclose the threshold
// from both sides, and the diagonal release at (0.1, -0.4) shows that the longer part decides the
// direction: down, to (2, 4).
TEST_F(SwapTest, TapsAndDragsStartSwapsWithTheSelectedChipsNeighbour)
{
    struct Case {
        const char* what;
        std::vector<std::pair<char, cVector3d>> touches;  // 'p'ress, 'h'old, 'r'elease
        std::string swap;
        std::string selected;
    };
    // In the blocked cases the chip concerned is the lower-case r of the layout, at column 4, row
    // 4. The drag from (4, 3) goes 0.45 cells down, which is past the threshold, so it is the
    // blocked neighbour that prevents the swap.
    const std::vector<Case> cases = {
        {"a tap selects", {{'p', Off(2, 3, 0, 0)}, {'r', Off(2, 3, 0, 0)}}, "", "2,3"},
        {"a tap on the right neighbour swaps",
         {{'p', Off(2, 3, 0, 0)}, {'r', Off(2, 3, 0, 0)}, {'p', Off(3, 3, 0, 0)}, {'r', Off(3, 3, 0, 0)}},
         "2,3>3,3", ""},
        {"a tap two cells away selects that chip",
         {{'p', Off(2, 3, 0, 0)}, {'r', Off(2, 3, 0, 0)}, {'p', Off(4, 3, 0, 0)}, {'r', Off(4, 3, 0, 0)}}, "",
         "4,3"},
        {"a drag of 0.31 cells to the left swaps while the finger is down",
         {{'p', Off(2, 3, 0, 0)}, {'h', Off(2, 3, -0.31f, 0)}}, "2,3>1,3", ""},
        {"a drag of 0.29 cells does nothing", {{'p', Off(2, 3, 0, 0)}, {'h', Off(2, 3, -0.29f, 0)}}, "", "2,3"},
        {"a drag released past the threshold swaps", {{'p', Off(2, 3, 0, 0)}, {'r', Off(2, 3, 0.1f, -0.4f)}},
         "2,3>2,4", ""},
        {"a drag off the grid does nothing", {{'p', Off(7, 3, 0, 0)}, {'h', Off(7, 3, 0.45f, 0)}}, "", "7,3"},
        {"a drag onto a blocked chip does nothing", {{'p', Off(4, 3, 0, 0)}, {'h', Off(4, 3, 0, -0.45f)}}, "",
         "4,3"},
        {"a blocked chip is not selected", {{'p', Off(4, 4, 0, 0)}, {'r', Off(4, 4, 0, 0)}}, "", ""},
        {"a tap beside the grid clears the selection",
         {{'p', Off(2, 3, 0, 0)}, {'r', Off(2, 3, 0, 0)}, {'p', Off(0, 0, -2.f, 0)}, {'r', Off(0, 0, -2.f, 0)}}, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& t : c.touches) {
            if (t.first == 'p')
                Press(t.second);
            else if (t.first == 'h')
                Hold(t.second);
            else
                Release(t.second);
        }
        // Read straight after the last touch, while a started swap is still in the field's list;
        // after RunUntilIdle it would be gone. A started swap also clears the selection, which is
        // why those cases expect an empty one.
        EXPECT_EQ(Running(), c.swap);
        EXPECT_EQ(Selected(), c.selected);
        // Whatever started comes back (no line anywhere) and the next case
        // starts from nothing.
        Field().SelectCell(nullptr);
        // The swap has to finish its way back first, since its two cells stay locked and exchanged
        // until then and the next case would touch a field in motion.
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(Letters(), Start());
    }
}

TEST_F(SwapTest, ADragAsFarAcrossAsUpIsVertical)
{
    // The touch ray set by hand, so that both parts of the drag are equal.
    Press(CellCenter(2, 3));
    ASSERT_EQ(Selected(), "2,3");
    const cVector3d press = Field().GetPressPoint();
    // 0.4 of a cell is past the drag threshold on both axes, so either direction could start a
    // swap and the tie alone is tested: right would give "2,3>3,3", up gives "2,3>2,2".
    const float d = 0.4f * Field().GetStep().x;
    // The ray starts at the shifted point and runs straight along z, so it meets the field at
    // exactly equal x and y distances from the press point.
    m_scene->SetCursorRay(cRay(press + cVector3d(d, d, 0.f), cVector3d(0.f, 0.f, 2000.f)));
    Singletone<cInput>::instance()->Update(0.f);  // held now
    Field().DoProcessInput();
    EXPECT_EQ(Running(), "2,3>2,2") << "up a row";
}

// Follows one swap there and back. The test repeats the swapper's motion in its own progress and
// speed, then uses the recorded frames of the way there as the measure for the way back.
TEST_F(SwapTest, ASwapWithoutALineGoesBackFasterAndIsNoMove)
{
    const int moves = profile->GetLevel().m_movesMade;
    sCell& a = *Field().GetCell(2, 3);
    sCell& b = *Field().GetCell(3, 3);
    cChip* first = a.m_chip;
    cChip* second = b.m_chip;
    Field().Swap(a, b);
    ASSERT_EQ(Field().GetSwappers().size(), 1u);
    CellSwapper* s = Field().GetSwappers().front();
    // Both cells are locked for the whole swap, so falls and further swaps leave them alone until
    // the chips are home; the end of the test checks that the locks and the swapper pointer are
    // released.
    EXPECT_TRUE(a.m_locked && b.m_locked);
    EXPECT_EQ(a.m_swapper, s);
    const float dt = 1.f / 60.f;
    const float v0 = Param("match3/chip_swapper/v0"), acc = Param("match3/chip_swapper/a");
    ASSERT_GT(v0, 0.f);
    // Faster up to half way, slower after it, never below the start speed.
    float progress = 0.f, speed = v0;
    int frames = 0;
    std::vector<float> there;
    while (progress < 1.f) {
        Frames(1, dt);
        ++frames;
        there.push_back(s->m_progress);
        // Progress moves with the old speed before the speed changes; the other order would be off
        // from the first frame. With a start speed of 2 and an acceleration of 10, say, the first
        // frame gives 0.0333 and speed 2.1667, the second 0.0694.
        progress += dt * speed;
        speed = progress < 0.5f ? speed + dt * acc : std::max(v0, speed - dt * acc);
        // The frame that reaches 1 is left out, because in it the swapper has already exchanged
        // the chips and turned round, and its progress no longer belongs to the way there.
        if (progress < 1.f) {
            EXPECT_NEAR(s->m_progress, progress, 1e-4f) << frames;
            // The two chips pass each other 10 units apart in depth.
            const cVector3d at = first->geometry().GetLocalMatrix().GetTranslation();
            EXPECT_NEAR(at.x, a.m_center.x + progress * (b.m_center.x - a.m_center.x), 0.01f);
            EXPECT_FLOAT_EQ(at.z, a.m_center.z - 10.f);
            EXPECT_FLOAT_EQ(second->geometry().GetLocalMatrix().GetTranslation().z, a.m_center.z + 10.f);
        }
    }
    // No line: on its way back, faster.
    EXPECT_EQ(Field().GetSwappers().size(), 1u);
    EXPECT_TRUE(s->m_ended);
    EXPECT_FLOAT_EQ(s->m_acceleration, acc * Param("match3/chip_swapper/revert_speed_up"));
    EXPECT_EQ(a.m_chip, second) << "the chips were exchanged before going back";
    int back = 0;
    // The limit of 120 frames, two seconds, ends the loop should the swap never leave the list.
    while (!Field().GetSwappers().empty() && back < 120) {
        Frames(1, dt);
        // The list is checked first because s may be read only while its swapper is still there.
        // The same frame numbers of both ways are compared, leaving out the first two, and the
        // index must stay inside the recorded frames.
        if (!Field().GetSwappers().empty() && s->m_moving && back >= 2 && back < static_cast<int>(there.size())) {
            EXPECT_GT(s->m_progress, there[static_cast<std::size_t>(back)]) << "faster back, frame " << back;
        }
        ++back;
    }
    EXPECT_LE(back, frames);
    EXPECT_EQ(a.m_chip, first);
    EXPECT_EQ(b.m_chip, second);
    EXPECT_FALSE(a.m_locked || b.m_locked);
    EXPECT_EQ(a.m_swapper, nullptr);
    // A swap that goes back must leave no trace in the profile: the move count is unchanged and no
    // snapshot of the board is asked for.
    EXPECT_EQ(profile->GetLevel().m_movesMade, moves);
    EXPECT_FALSE(board->m_snapshotPending);
    EXPECT_EQ(Letters(), Start());
}

// The row G B O R O O R B becomes G B R O O O R B, a line in columns 3 to 5. The rows above are
// empty and refill is off, so this is the one line that can explode.
TEST_F(SwapTest, ASwapThatMakesALineIsAMove)
{
    // The orange at (2, 3) swapped with the red at (3, 3) completes O O O.
    ASSERT_TRUE(Layout({"", "", "", "GBOROORB"}));
    sCell& a = *Field().GetCell(2, 3);
    sCell& b = *Field().GetCell(3, 3);
    cChip* orange = a.m_chip;
    Field().Swap(a, b);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(profile->GetLevel().m_movesMade, 1);
    EXPECT_TRUE(board->m_snapshotPending);
    EXPECT_EQ(others.totems, std::vector<std::string>{std::to_string(CHIP_ORANGE)});
    // The chip went back to its pool with the explosion, so the pointer serves here just as a key
    // to look up and is not followed.
    EXPECT_FALSE(Pool<cChipKey>().IsInUse(orange)) << "the orange line exploded";
    EXPECT_TRUE(Field().GetSwappers().empty());
}

TEST_F(SwapTest, SwapsAndFallsRunFasterDuringTheScoreFrenzy)
{
    struct Case {
        bool frenzy;
        float factor;
    } cases[] = {{false, 1.f}, {true, 1.2f}};
    // Fall parameters are given in metres, while the animator works in the field's units, hence
    // this factor on speed, acceleration and top speed.
    const float g = world_scale::g_MetersToPixels;
    for (const Case& c : cases) {
        others.frenzy = c.frenzy;
        Field().Swap(*Field().GetCell(0, 0), *Field().GetCell(1, 0));
        const CellSwapper* s = Field().GetSwappers().back();
        EXPECT_FLOAT_EQ(s->m_frenzy, c.frenzy);
        EXPECT_FLOAT_EQ(s->m_baseSpeed, Param("match3/chip_swapper/v0") * c.factor);
        EXPECT_FLOAT_EQ(s->m_acceleration, Param("match3/chip_swapper/a") * c.factor);
        ASSERT_TRUE(RunUntilIdle());

        cChipAnimator fall;
        cChip* chip = Field().GetCell(5, 5)->m_chip;
        const cVector3d target = chip->geometry().GetLocalMatrix().GetTranslation();
        // This form of Set takes a target point in place of a cell. The animator is the test's own
        // and not in the field's list, so the loop below has to update it by hand until it ends.
        fall.Set(chip, target, target + cVector3d(0.f, 300.f, 0.f), c.frenzy);
        EXPECT_FLOAT_EQ(fall.m_speed, Param("match3/fallAnim/v0") * g * c.factor);
        EXPECT_FLOAT_EQ(fall.m_acceleration, Param("match3/fallAnim/a") * g * c.factor);
        EXPECT_FLOAT_EQ(fall.m_topSpeed, Param("match3/fallAnim/vmax") * g * c.factor);
        while (fall.m_active)
            fall.Update(1.f / 60.f);
        // Puts the chip back on its exact resting place with physics on, so that the second case
        // starts from the same field as the first.
        chip->geometry().SetLocalMatrix(cMatrix4x4(target));
        chip->EnablePhysics(true);
    }
}

// --- Falls ------------------------------------------------------------------------------

class FallTest : public MoveLoopTest {};

// Moves one chip down column 0 with an animator updated by hand, against a repeated calculation.
// The target cell is locked and owns the chip from Set on, long before the chip arrives.
TEST_F(FallTest, AFallSpeedsUpToItsTopSpeedAndLandsJustAboveItsCell)
{
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"R"}));
    sCell& cell = *Field().GetCell(0, 7);
    cChip* chip = Field().GetCell(0, 0)->m_chip;
    // The old cell has to let go of the chip first, otherwise two cells would hold it once Set
    // gives it to the target.
    Field().GetCell(0, 0)->m_chip = nullptr;
    cChipAnimator fall;
    const cVector3d start = CellCenter(0, 0);
    fall.Set(chip, &cell, start, false);
    EXPECT_TRUE(cell.m_locked);
    EXPECT_EQ(cell.m_chip, chip);
    EXPECT_EQ(chip->GetCell(), &cell);
    const float g = world_scale::g_MetersToPixels;
    const float dt = 1.f / 60.f;
    float speed = Param("match3/fallAnim/v0") * g, y = start.y;
    const float top = Param("match3/fallAnim/vmax") * g, acc = Param("match3/fallAnim/a") * g;
    // The chip comes to rest a tenth of a metre above the cell's centre, about 3 units at roughly
    // 30 units to the metre.
    const float end = cell.m_center.y + 0.1f * g;
    for (int frame = 0; frame < 200 && fall.m_active; ++frame) {
        fall.Update(dt);
        // Here the speed grows before the step is taken, the reverse of the swap's order, and is
        // capped at the top speed. At 60 with an acceleration of 600, say, the first frame already
        // moves at 70.
        speed = std::min(speed + dt * acc, top);
        y -= dt * speed;
        if (y > end) {
            EXPECT_NEAR(chip->geometry().GetLocalMatrix().GetTranslation().y, y, 0.05f) << frame;
            EXPECT_TRUE(fall.m_active);
        }
    }
    EXPECT_FALSE(fall.m_active);
    EXPECT_EQ(fall.m_chip, nullptr);
    EXPECT_FALSE(cell.m_locked);
    EXPECT_FLOAT_EQ(chip->geometry().GetLocalMatrix().GetTranslation().y, end);
}

TEST_F(FallTest, AFallEndsWhenItsChipIsDestroyedOnTheWay)
{
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"G"}));
    sCell& from = *Field().GetCell(0, 0);
    sCell& to = *Field().GetCell(0, 7);
    cChip* chip = from.m_chip;
    from.m_chip = nullptr;
    cChipAnimator fall;
    fall.Set(chip, &to, from.m_center, false);
    fall.Update(1.f / 60.f);
    to.Clear();  // an effect destroys it: back to its pool
    // Taken after the chip went back to its pool, so that any movement by the next update would
    // show. A pooled chip may be handed out again, so a fall must not go on moving it.
    const cMatrix4x4 kept = chip->geometry().GetLocalMatrix();
    fall.Update(1.f / 60.f);
    EXPECT_FALSE(fall.m_active);
    EXPECT_EQ(fall.m_chip, nullptr);
    EXPECT_EQ(chip->geometry().GetLocalMatrix().GetTranslation().y, kept.GetTranslation().y)
        << "the pooled chip is left alone";
}

TEST_F(FallTest, ChipsAboveTheFirstLockedCellFallIntoTheHolesBelowThem)
{
    Field().m_refillEnabled = false;
    // Column 0: three chips over two holes over three chips.  Column 1: a
    // hole under a locked cell waits; the chips above the lock fall into
    // the hole above it.
    ASSERT_TRUE(Layout({"RB", "GR", "BG", ".O", ".B", "O.", "GR", "PG"}));
    Field().GetCell(1, 5)->m_locked = true;
    Field().GetCell(1, 3)->Reset();
    Field().MoveDown(0, 0);
    struct Fall {
        int fromY, toY;
    };
    std::vector<std::string> falls;
    for (const cChipAnimator* a : Field().GetChipAnimators())
        falls.push_back(std::to_string(a->m_cell->m_column) + "," + std::to_string(a->m_cell->m_row));
    // Each column is worked from the bottom up. In column 0 the chips of rows 2, 1 and 0 go to
    // rows 4, 3 and 2; in column 1, with the lock at row 5 and the hole at row 3, they go to 3, 2
    // and 1.
    EXPECT_EQ(falls, (std::vector<std::string>{"0,4", "0,3", "0,2", "1,3", "1,2", "1,1"}));
    EXPECT_EQ(Field().GetCell(0, 0)->m_chip, nullptr);
    EXPECT_EQ(Field().GetCell(0, 1)->m_chip, nullptr);
    EXPECT_EQ(Field().GetCell(1, 0)->m_chip, nullptr);
    EXPECT_EQ(Field().GetCell(1, 6)->m_chip->GetColor(), CHIP_RED) << "below the lock nothing moves";
    Field().GetCell(1, 5)->m_locked = false;
    ASSERT_TRUE(RunUntilIdle());
    // With the lock gone, column 1 drops one more row and its top chip, blue, reaches row 2 beside
    // column 0's red. Each row takes nine characters, eight letters and the line break, so 27
    // cover the top three rows.
    EXPECT_EQ(Letters().substr(0, 3 * 9), std::string("........\n........\nRB......\n"));
}

TEST_F(FallTest, NewChipsDropInFromAboveTheLowestFirstWithTheirCrystals)
{
    profile->GetLevel().m_mode = Match3Level::MODE_TIMED;
    profile->GetLevel().m_crystalsTarget = 0;
    ASSERT_TRUE(Layout({"........", "........", "RGBORGBO", "GBORGBOR", "BORGBORG", "ORGBORGB", "RGBORGBO",
                        "GBORGBOR"}));
    const int maxCrystals = 3;
    Field().MoveDown(maxCrystals, 0);
    // Two empty rows of eight columns make 16 falls; the chips already lying on the floor get
    // none.
    ASSERT_EQ(Field().GetChipAnimators().size(), 16u);
    EXPECT_EQ(Field().m_refills, 1);
    // In each column the chip for row 1 (rank 1) starts lowest; the gap
    // grows with the rank.
    for (int x = 0; x < 8; ++x) {
        float y0 = 0.f, y1 = 0.f;
        for (const cChipAnimator* a : Field().GetChipAnimators())
            if (a->m_cell->m_column == x)
                (a->m_cell->m_row == 0 ? y0 : y1) = a->m_position.y;
        // Read before any frame has passed, so these are the starting heights: both above the top
        // row, and the chip for row 0 above the one for row 1, so that they do not cross on the
        // way down.
        EXPECT_GT(y1, CellCenter(x, 0).y) << x;
        EXPECT_GT(y0, y1) << x;
    }
    int crystals = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            crystals += Field().GetCell(x, y)->m_chip->HasCrystal() ? 1 : 0;
    // The level's counter must agree with the crystals really on chips, since it is what the limit
    // on new crystals is compared with.
    EXPECT_EQ(crystals, profile->GetLevel().m_crystalsOnBoard);
    EXPECT_LE(crystals, maxCrystals);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_FALSE(HasLine());

    // No crystal while the field holds its most, nor once the target is
    // collected.
    struct Case {
        const char* what;
        int onBoard, max, target, collected;
    } cases[] = {{"the field holds its most", 4, 4, 0, 0}, {"the target of 5 is collected", 0, 4, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match3Level& level = profile->GetLevel();
        level.m_crystalsOnBoard = c.onBoard;
        level.m_crystalsTarget = c.target;
        level.m_collectedColors.assign(static_cast<std::size_t>(c.collected), CHIP_RED);
        // The draw is random, so one refill without crystals would prove little. Ten seeds with
        // eight new chips each give 80 draws per case, and the fixed seeds make a failure
        // repeatable.
        for (int seed = 1; seed <= 10; ++seed) {
            std::srand(static_cast<unsigned>(seed));
            for (int x = 0; x < 8; ++x)
                Field().GetCell(x, 0)->Reset();
            Field().MoveDown(c.max, 0);
            for (int x = 0; x < 8; ++x)
                EXPECT_FALSE(Field().GetCell(x, 0)->m_chip->HasCrystal());
            ASSERT_TRUE(RunUntilIdle());
        }
    }
}

TEST_F(FallTest, TheCrystalCountHoldsOnlyTheCrystalsOnChips)
{
    // A level whose every refill brings one steel chip (the draw places at
    // most one while the field holds none); the crystal drawn for it is
    // no crystal and is not counted.
    Match3Level& level = profile->GetLevel();
    level.m_mode = Match3Level::MODE_TIMED;
    level.m_levelNumber = 48;
    level.m_crystalsTarget = 0;
    TimedLevelDesc* desc = const_cast<TimedLevelDesc*>(Singletone<Levels>::instance()->FindTimedById(48));
    ASSERT_NE(desc, nullptr);
    // The level descriptions are shared by the whole program. The destructor puts the two changed
    // values back even when an ASSERT leaves the test early, so other tests do not meet the
    // altered level.
    struct sRestore {
        TimedLevelDesc* desc;
        float steel, blocked;
        ~sRestore()
        {
            desc->steel = steel;
            desc->blocked = blocked;
        }
    } restore{desc, desc->steel, desc->blocked};
    desc->steel = 1.f;
    desc->blocked = 0.f;
    ASSERT_TRUE(Layout({"........", "........", "RGBORGBO", "GBORGBOR", "BORGBORG", "ORGBORGB", "RGBORGBO",
                        "GBORGBOR"}));
    int steel = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(static_cast<unsigned>(seed));
        // Emptying the two rows also removes the steel chip of the round before, so each round
        // again begins with a field that holds none.
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 2; ++y)
                Field().GetCell(x, y)->Reset();
        level.m_crystalsOnBoard = 0;
        // 64 is the number of cells in the grid, so the limit on crystals cannot be what keeps one
        // away.
        Field().MoveDown(64, 0);
        int crystals = 0;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 2; ++y) {
                const cChip* chip = Field().GetCell(x, y)->m_chip;
                ASSERT_NE(chip, nullptr);
                crystals += chip->HasCrystal() ? 1 : 0;
                steel += chip->GetColor() == CHIP_STEEL ? 1 : 0;
            }
        EXPECT_EQ(level.m_crystalsOnBoard, crystals);
        ASSERT_TRUE(RunUntilIdle());
    }
    EXPECT_EQ(steel, 20) << "one steel chip a refill";
}

TEST_F(FallTest, TheExplosionPushesChipsAwayWithinItsRadiusButNotTheNearest)
{
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"RGB", "GBR", "BRG"}));
    const float m = world_scale::g_PixelsToMeters;
    // Explosions and bodies are measured in metres, while cell centres are in the field's units
    // and need converting.
    const cVector3d centre(CellCenter(1, 1).x * m, CellCenter(1, 1).y * m, 0.f);
    // Centre on (1, 1) itself: its own chip stays; (0, 1) and (2, 1) are
    // one cell (80 px, 2.7 m) away, within 3 m; (2, 2) is 3.8 m away.
    Field().AddExplosion(centre, 3.f, 10.f);
    struct Case {
        int x, y;
        bool pushed;
    } cases[] = {{1, 1, false}, {0, 1, true}, {2, 1, true}, {1, 0, true}, {2, 2, false}};
    for (const Case& c : cases) {
        b2Body* body = Field().GetCell(c.x, c.y)->m_chip->GetPhysActor()->GetBody();
        ASSERT_NE(body, nullptr);
        const b2Vec2 v = body->GetLinearVelocity();
        EXPECT_EQ(v.LengthSquared() > 0.f, c.pushed) << c.x << "," << c.y;
        if (c.pushed) {
            const b2Vec2 d = body->GetPosition() - b2Vec2(centre.x, centre.y);
            // The product of the velocity and the direction from the centre is positive when the
            // chip moves outwards; a pull towards the centre would make it negative.
            EXPECT_GT(v.x * d.x + v.y * d.y, 0.f) << "away from the centre";
        }
    }
    // Exactly 0.5 m away is too near.
    cChip* chip = Field().GetCell(0, 0)->m_chip;
    b2Body* body = chip->GetPhysActor()->GetBody();
    // The chip starts at rest so that any speed left at the end could come from the second
    // explosion alone. Its body is then set at (2, 2), half a metre from the centre at (1.5, 2).
    body->SetLinearVelocity(b2Vec2(0.f, 0.f));
    body->SetTransform(b2Vec2(2.f, 2.f), 0.f);
    Field().AddExplosion(cVector3d(1.5f, 2.f, 0.f), 3.f, 10.f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().LengthSquared(), 0.f);
}

TEST_F(FallTest, TheFieldsTutorialsComeWhenTheirTimeHas)
{
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"", "", "", "ORGBORGB", "RGBORGBO", "GBORGBOR", "BORGBORG", "ORGBORGB"}));
    Frames(1, 1.f / 60.f);
    EXPECT_FALSE(others.helps.empty()) << "the first move's tutorial is asked for";
    EXPECT_EQ(others.helps.front(), "tutor_match3");

    // The crystal tutorial's refill: a green crystal chip in row 2 over blue
    // and orange.
    profile->SetHelpShown("tutor_match3", true);
    Field().m_refillEnabled = true;
    // The limit passed here is 4, yet all eight columns get a crystal: the tutorial's refill is
    // fixed and not held to the limit.
    Field().MoveDown(4, 0);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(At(x, 2), 'G') << x;
        EXPECT_TRUE(Field().GetCell(x, 2)->m_chip->HasCrystal()) << x;
        EXPECT_EQ(At(x, 1), 'B') << x;
        EXPECT_EQ(At(x, 0), 'O') << x;
        EXPECT_FALSE(Field().GetCell(x, 0)->m_chip->HasCrystal()) << x;
    }
    EXPECT_EQ(profile->GetLevel().m_crystalsOnBoard, 8);
    // Once the falls are over the crystal's help points at one.
    Field().m_refillEnabled = false;
    for (int i = 0; i < 120 && !help->IsHelpShown("tutor_crystal"); ++i)
        Frames(1, 1.f / 60.f);
    EXPECT_TRUE(help->IsHelpShown("tutor_crystal"));
    EXPECT_TRUE(help->IsHelpVisible());

    // The clock's help, after two seconds without a touch.
    help->Stop();
    profile->SetHelpShown("tutor_crystal", true);
    Field().m_idleTime = 0.f;
    // 50 frames of a thirtieth are 1.67 seconds, short of the two needed; the 15 after them bring
    // it to 2.17. The idle time was set to zero just before, so both counts start here.
    Frames(50, 1.f / 30.f);
    EXPECT_FALSE(help->IsHelpShown("tutor_time"));
    Frames(15, 1.f / 30.f);
    EXPECT_TRUE(help->IsHelpShown("tutor_time"));
}

// --- The combo and the empty field ---------------------------------------------------------

TEST_F(FallTest, TheComboCountsTheMatchesOfAMoveAndClosesAtRest)
{
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"RRR.....", "........", "GGG....."}));
    // A score other than zero keeps the last check from passing on starting values alone: at rest
    // the combo's start score must have caught up with the level's score.
    profile->GetLevel().m_score = 500;
    Frames(1, 1.f / 60.f);
    // The red and the green line both stand in the layout, so a single frame finds two matches and
    // counts them into one combo.
    EXPECT_EQ(Field().m_comboLength, 2);
    ASSERT_NE(GameSeams().board.combo_length, nullptr);
    EXPECT_EQ(GameSeams().board.combo_length(board), 2) << "the debug overlay's combo length";
    ASSERT_TRUE(RunUntilIdle());
    Frames(1, 1.f / 60.f);
    EXPECT_EQ(Field().m_comboLength, 0);
    EXPECT_EQ(GameSeams().board.combo_length(board), 0);
    EXPECT_EQ(Field().m_comboStartScore, profile->GetLevel().m_score);
}

// RecordTrophy is a free function and cannot reach a test's local list, so it goes through this
// pointer, which must be set before the hook can be called.
std::vector<std::string>* g_trophies = nullptr;
void RecordTrophy(const std::string& id, int level) { g_trophies->push_back(id + ":" + std::to_string(level)); }

TEST_F(FallTest, AnEmptyFieldWinsItsTrophyInEveryUpdate)
{
    std::vector<std::string> trophies;
    g_trophies = &trophies;
    GetGameCoreHooks().win_trophy = &RecordTrophy;
    Field().m_refillEnabled = false;
    Frames(3, 1.f / 60.f);
    // Three frames give three entries, so the trophy is reported in each update while the field is
    // empty. Whoever receives the call has to cope with repeats.
    EXPECT_EQ(trophies, (std::vector<std::string>{"all_chips_destructed:1", "all_chips_destructed:1",
                                                  "all_chips_destructed:1"}));
    ASSERT_TRUE(Layout({"R"}));
    Frames(2, 1.f / 60.f);
    // A single chip is enough to stop the reports: two more frames leave the count at three.
    EXPECT_EQ(trophies.size(), 3u);
    g_trophies = nullptr;
}

}  // namespace

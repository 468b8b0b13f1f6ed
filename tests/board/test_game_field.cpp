// The grid of the level form: its layout from "grid_start" in both sizes,
// cell lookup, the cells with chips, a cell's chip moving, leaving and
// being reset, the two touch tests and the field's reset in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_color.h"
#include "scene_resource.h"
#include "support_board.h"

namespace {

class GameFieldTest : public BoardTest {};

// On a phone: 7 x 7 cells, the geometric touch test.
class SmallGameFieldTest : public BoardTest {
protected:
    int TargetPlatform() const override { return 1; }
};

TEST_F(GameFieldTest, TheGridIsLaidOutFromGridStart)
{
    cGameField& field = Field();
    ASSERT_EQ(field.GetWidth(), 8);
    ASSERT_EQ(field.GetHeight(), 8);
    EXPECT_EQ(field.GetBoard(), board);
    // "grid_start" sits on the top-left cell; its box is one 80 x 80 cell;
    // the grid lies at the field's depth.
    const cVector3d step = field.GetStep();
    EXPECT_FLOAT_EQ(step.x, 80.f);
    EXPECT_FLOAT_EQ(step.y, 80.f);
    struct Case {
        int x, y;
        float cx, cy;
    } cases[] = {{0, 0, -200.f, 264.f}, {7, 0, 360.f, 264.f}, {0, 7, -200.f, -296.f}, {7, 7, 360.f, -296.f}};
    for (const Case& c : cases) {
        const sCell* cell = field.GetCell(c.x, c.y);
        ASSERT_NE(cell, nullptr) << c.x << ", " << c.y;
        EXPECT_EQ(cell->m_column, c.x);
        EXPECT_EQ(cell->m_row, c.y);
        EXPECT_FLOAT_EQ(cell->m_center.x, c.cx);
        EXPECT_FLOAT_EQ(cell->m_center.y, c.cy);
        EXPECT_FLOAT_EQ(cell->m_center.z, -300.f);
        EXPECT_FLOAT_EQ(cell->m_size.x, 80.f);
        EXPECT_EQ(cell, &field.GetCells()[static_cast<std::size_t>(c.x + c.y * 8)]);
    }
    // Half a row above the middle of the grid: between (3, 3) and (4, 3).
    const cVector3d centre = field.GetCenterOfTheField();
    EXPECT_FLOAT_EQ(centre.x, 80.f);
    EXPECT_FLOAT_EQ(centre.y, 24.f);
}

TEST_F(GameFieldTest, GetCellAnswersNullOutsideTheGrid)
{
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{7, 7, true}, {0, 0, true}, {-1, 3, false}, {3, -1, false}, {8, 0, false}, {0, 8, false},
                 {7, 8, false}, {-2147483647 - 1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Field().GetCell(c.x, c.y) != nullptr, c.inside) << c.x << ", " << c.y;
}

TEST_F(SmallGameFieldTest, ASmallScreenHasSevenBySevenCells)
{
    cGameField& field = Field();
    EXPECT_EQ(field.GetWidth(), 7);
    EXPECT_EQ(field.GetCells().size(), 49u);
    EXPECT_NE(field.GetCell(6, 6), nullptr);
    EXPECT_EQ(field.GetCell(7, 0), nullptr);
    EXPECT_EQ(field.GetCell(0, 7), nullptr);
    // Between (3, 2) and (3, 3).
    const cVector3d centre = field.GetCenterOfTheField();
    EXPECT_FLOAT_EQ(centre.x, -200.f + 3 * 80.f);
    EXPECT_FLOAT_EQ(centre.y, 264.f - 2.5f * 80.f);
}

TEST_F(GameFieldTest, CellsWithChipsLeaveOutLockedCellsAndOnRequestSteel)
{
    PutChip(0, 0, CHIP_RED);
    PutChip(1, 0, CHIP_STEEL);
    PutChip(2, 0, CHIP_BLUE);
    PutChip(5, 7, CHIP_GREEN);
    Field().GetCell(2, 0)->m_locked = true;

    struct Case {
        bool skipSteel;
        std::vector<std::pair<int, int>> cells;
    } cases[] = {{false, {{0, 0}, {1, 0}, {5, 7}}}, {true, {{0, 0}, {5, 7}}}};
    for (const Case& c : cases) {
        sCell before;
        std::vector<sCell*> out{&before};
        Field().GetCellsWithChips(out, c.skipSteel);
        ASSERT_EQ(out.size(), c.cells.size() + 1) << c.skipSteel;
        EXPECT_EQ(out[0], &before);  // appended behind what was there
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(out[i + 1], Field().GetCell(c.cells[i].first, c.cells[i].second)) << i;
    }
}

TEST_F(GameFieldTest, SwapChipMovesTheChipOntoTheOtherCell)
{
    cChip* chip = PutChip(2, 2, CHIP_ORANGE);
    sCell& from = *Field().GetCell(2, 2);
    sCell& to = *Field().GetCell(3, 2);
    from.m_locked = true;
    from.SwapChip(to);
    EXPECT_EQ(from.m_chip, nullptr);
    EXPECT_EQ(to.m_chip, chip);
    EXPECT_EQ(chip->GetCell(), &to);
    const cVector3d at = chip->geometry().GetLocalMatrix().GetTranslation();
    EXPECT_FLOAT_EQ(at.x, to.m_center.x);
    EXPECT_FLOAT_EQ(at.y, to.m_center.y);
    EXPECT_TRUE(chip->geometry().IsMatrixChanged());
    EXPECT_TRUE(from.m_locked);  // nothing else of either cell changes
}

TEST_F(GameFieldTest, AChipLeavesItsCellCollectingOnlyOnClear)
{
    // Clear collects the crystal into the level's record; Reset does not.
    // Both give the chip back to its pool and free the cell.
    struct Case {
        bool clear;
        std::size_t collected;
    } cases[] = {{true, 1u}, {false, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clear ? "Clear" : "Reset");
        profile->GetLevel().m_collectedColors.clear();
        cChip* chip = PutChip(4, 4, CHIP_PURPLE, true);
        ASSERT_TRUE(chip->HasCrystal());
        sCell& cell = *Field().GetCell(4, 4);
        cell.m_locked = true;
        cell.m_swapper = reinterpret_cast<CellSwapper*>(&cell);
        if (c.clear)
            cell.Clear();
        else
            cell.Reset();
        EXPECT_EQ(cell.m_chip, nullptr);
        EXPECT_FALSE(cell.m_locked);
        EXPECT_EQ(cell.m_swapper, nullptr);
        EXPECT_EQ(chip->GetCell(), nullptr);
        EXPECT_FALSE(chip->IsVisible());
        EXPECT_TRUE(Pool<cChipKey>().IsFree(chip));
        ASSERT_EQ(profile->GetLevel().m_collectedColors.size(), c.collected);
        if (c.collected != 0) {
            EXPECT_EQ(profile->GetLevel().m_collectedColors[0], CHIP_PURPLE);
        }
    }
    // An empty cell only loses its lock and swapper.
    sCell& empty = *Field().GetCell(0, 0);
    empty.m_locked = true;
    empty.Clear();
    EXPECT_FALSE(empty.m_locked);
}

TEST_F(GameFieldTest, ATouchHitsACellOnlyThroughItsChipsModel)
{
    res_ptr<cSceneResource> scene("main_scene");
    ASSERT_FALSE(scene.empty());
    // A chip whose model is one cell's box.
    cChip* chip = PutChip(3, 5, CHIP_RED);
    chip->LoadObject(scene->get_by_name("main_scene/grid_start", nullptr));
    ASSERT_NE(chip->GetModel(), nullptr);
    Frames(1);

    const cVector3d centre = CellCenter(3, 5);
    struct Case {
        const char* what;
        cVector3d at;
        int x, y;
        bool hit;
    } cases[] = {
        {"on the chip", centre, 3, 5, true},
        {"near the chip's edge", centre + cVector3d(38.f, -38.f, 0.f), 3, 5, true},
        {"next to the chip", centre + cVector3d(42.f, 0.f, 0.f), 3, 5, false},
        {"on an empty cell", CellCenter(4, 5), 4, 5, false},
    };
    for (const Case& c : cases) {
        Press(c.at);
        EXPECT_EQ(Field().GetCell(c.x, c.y)->IsInsideCell(), c.hit) << c.what;
        Release(c.at);
    }
}

TEST_F(SmallGameFieldTest, OnASmallScreenATouchHitsWithinHalfACell)
{
    // Geometric: strictly less than half a cell from the centre; the cell
    // need not hold a chip.
    const cVector3d centre = CellCenter(2, 2);
    struct Case {
        float dx, dy;
        bool hit;
    } cases[] = {{0.f, 0.f, true}, {39.f, -39.f, true}, {40.f, 0.f, false}, {0.f, -40.f, false}, {-41.f, 0.f, false}};
    for (const Case& c : cases) {
        const cVector3d at = centre + cVector3d(c.dx, c.dy, 0.f);
        m_scene->SetCursorRay(cRay(cVector3d(at.x, at.y, -1800.f), cVector3d(0.f, 0.f, 2000.f)));
        EXPECT_EQ(Field().GetCell(2, 2)->IsInsideCell(), c.hit) << c.dx << ", " << c.dy;
    }
}

TEST_F(GameFieldTest, ResetEmptiesTheCellsBeforeItStopsTheEffectsAndClearsTheCountsLast)
{
    cGameField& field = Field();
    const std::size_t prepared = Pool<cChipKey>().GetFreeCount();  // the board's own cache
    PutChip(1, 1, CHIP_RED, true);
    PutChip(2, 1, CHIP_BLUE);
    field.GetCell(6, 6)->m_locked = true;
    field.m_refillEnabled = false;
    field.m_comboStartScore = 700;
    field.m_comboLength = 6;  // a combo still open
    field.m_idleTime = 4.f;
    profile->GetLevel().m_crystalsOnBoard = 3;

    // Two live effects; the first one's stop looks at the field.
    cRecordingEffect* first = new cRecordingEffect(board);
    cRecordingEffect* second = new cRecordingEffect(board);
    first->DoStart(board);
    second->DoStart(board);
    bool emptyAtStop = false, refillAtStop = false;
    int comboScoreAtStop = -1;
    float idleAtStop = -1.f;
    first->onStop = [&] {
        std::vector<sCell*> cells;
        field.GetCellsWithChips(cells, false);
        emptyAtStop = cells.empty() && !field.GetCell(6, 6)->m_locked;
        refillAtStop = field.m_refillEnabled;
        comboScoreAtStop = field.m_comboStartScore;
        idleAtStop = field.m_idleTime;
        // An effect's stop may put a crystal on the board: the reset clears
        // the count afterwards.
        ++profile->GetLevel().m_crystalsOnBoard;
    };
    ASSERT_EQ(field.GetLiveEffects().Count(), 2u);

    field.Reset();
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(second->stops, 1);
    EXPECT_TRUE(field.GetLiveEffects().Empty());
    EXPECT_TRUE(emptyAtStop);
    EXPECT_TRUE(refillAtStop);
    EXPECT_EQ(comboScoreAtStop, 0);
    EXPECT_FLOAT_EQ(idleAtStop, 4.f);
    EXPECT_EQ(profile->GetLevel().m_crystalsOnBoard, 0);
    EXPECT_FLOAT_EQ(field.m_idleTime, 0.f);
    // The open combo is dropped, not closed: the next level's first rest
    // neither shows nor counts it.
    EXPECT_EQ(field.m_comboLength, 0);
    field.ResetComboLength();
    EXPECT_EQ(profile->GetStat().m_longestCombo, 0);
    EXPECT_TRUE(field.GetLiveEffects().Empty()) << "no combo picture";
    EXPECT_EQ(Pool<cChipKey>().GetFreeCount(), prepared);
    EXPECT_EQ(Pool<cChipKey>().GetInUseCount(), 0u);
    // Nothing collected by a reset.
    EXPECT_TRUE(profile->GetLevel().m_collectedColors.empty());
    Frames(1);  // the stopped effects go
}

}  // namespace

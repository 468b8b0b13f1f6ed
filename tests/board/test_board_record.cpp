// The board state record on the field: an empty field's size, a field
// saved and loaded back into a reset one, the worked example as a 7 x 7
// field writes it, an 8 x 8 record on a 7 x 7 field, a version-0 record,
// entries off the grid, a damaged record that changes nothing, and the
// level files of the bundle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_record.h"
#include "bonus_factory.h"
#include "resource.h"
#include "stream.h"
#include "support_board.h"

namespace {

std::vector<uint8_t> Bytes(cMemoryStream& stream)
{
    // Copies the whole buffer from its start whatever the read position, so a stream that has just
    // been loaded from can still be compared in full.
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.size());
}

cMemoryStream Stream(const std::vector<uint8_t>& bytes)
{
    cMemoryStream stream;
    // An empty vector's data() may be null, so nothing is written and the stream stays empty.
    if (!bytes.empty())
        stream.write(bytes.data(), bytes.size());
    // Not at its beginning: the reader seeks there itself.
    return stream;
}

std::vector<uint8_t> Encode(const sBoardRecord& record)
{
    cMemoryStream stream;
    WriteBoardRecord(record, stream);
    return Bytes(stream);
}

// A record of the cells of an 8 x 8 grid, every one a chip of the colour
// (column + row) % 7, with a few extras.
sBoardRecord FullRecord(int side)
{
    sBoardRecord record;
    // Cells go in row by row, so the cell (x, y) has index y * side + x, and the tests below pick
    // entries by that index. With side 8, index 9 is (1, 1) and its colour is (1 + 1) % 7 = 2.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            record.cells.push_back(sBoardRecordCell::Chip(x, y, (x + y) % 7));
    return record;
}

// Turns the field into bytes and back, so that a whole board state can be compared with one
// EXPECT_EQ. Save() does not alter the field, which lets a test take it before and after a load.
class BoardRecordTest : public BoardTest {
protected:
    std::vector<uint8_t> Save()
    {
        cMemoryStream stream;
        Field().SaveBinary(&stream);
        return Bytes(stream);
    }
    bool Load(const std::vector<uint8_t>& bytes)
    {
        // The stream is a local copy of the bytes, so one vector can be loaded any number of
        // times.
        cMemoryStream stream = Stream(bytes);
        return Field().LoadBinary(&stream);
    }
    // Dereferences without a check: x and y must lie on the grid.
    sCell& Cell(int x, int y) { return *Field().GetCell(x, y); }
};

class SmallBoardRecordTest : public BoardRecordTest {
protected:
    // Platform 1 gives the field 7 x 7 cells; the first test on this fixture asserts the width
    // before it relies on it.
    int TargetPlatform() const override { return 1; }
};

TEST_F(BoardRecordTest, AnEmptyFieldIsSevenHundredSeventySixBytesAndAnEmptyStreamChangesNothing)
{
    const std::vector<uint8_t> empty = Save();
    // A header of 8 bytes (version, then cell count) and 64 empty cells of 12 bytes each: 8 + 64 *
    // 12 = 776.
    ASSERT_EQ(empty.size(), 776u);
    // Numbers are stored low byte first, so for small values the first byte of each header field
    // is enough to compare.
    EXPECT_EQ(empty[0], cGameField::VERSION);
    EXPECT_EQ(empty[4], 64u);
    // The last cell: (7, 7), empty.
    const uint8_t last[12] = {7, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    // The last entry starts at 776 - 12 = 764. An empty cell ends after its colour field, which
    // holds 0xFFFF; the two flag bytes and the bonus name follow only for a chip.
    EXPECT_EQ(std::memcmp(&empty[764], last, 12), 0);

    // With a chip on the board, a load that cleared the field would show up in the second Save().
    PutChip(2, 3, CHIP_RED);
    const std::vector<uint8_t> before = Save();
    StderrCapture log;
    EXPECT_TRUE(Load({}));
    EXPECT_EQ(Save(), before);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(BoardRecordTest, AFieldComesBackAsItWasSaved)
{
    PutChip(0, 0, CHIP_RED);
    PutChip(1, 0, CHIP_BLUE, true);
    PutChip(2, 0, CHIP_GREEN)->SetBlocked(true);
    PutChip(3, 0, CHIP_STEEL);
    PutChip(4, 0, CHIP_WHITE)->CreateBonus("recording_bonus", 3);
    PutChip(5, 5, CHIP_PURPLE, true)->CreateBonus("recording_bonus", 1);
    PutChip(7, 7, CHIP_YELLOW);
    const std::vector<uint8_t> saved = Save();
    // The blocked chip's entry names no bonus.
    sBoardRecord record;
    // Read without the field, to see what the bytes themselves say. Index 2 is the cell (2, 0) and
    // index 4 is (4, 0), as the entries run along the first row.
    ASSERT_TRUE(ReadBoardRecord(saved.data(), static_cast<uint32_t>(saved.size()), record, nullptr));
    EXPECT_TRUE(record.cells[2].blocked);
    EXPECT_TRUE(record.cells[2].bonus.empty());
    EXPECT_EQ(record.cells[2].bonusLevel, 0);
    EXPECT_EQ(record.cells[4].bonus, "recording_bonus");
    EXPECT_EQ(record.cells[4].bonusLevel, 3);

    // Emptied first, so that whatever is found afterwards came from the record and not from the
    // chips placed above.
    Field().Reset();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Save(), saved);

    struct Case {
        int x, y;
        eChipColor colour;
        bool crystal, blocked;
        const char* bonus;
        int level;
    } cases[] = {
        {0, 0, CHIP_RED, false, false, nullptr, 0},   {1, 0, CHIP_BLUE, true, false, nullptr, 0},
        {2, 0, CHIP_GREEN, false, true, nullptr, 0},  {3, 0, CHIP_STEEL, false, false, nullptr, 0},
        {4, 0, CHIP_WHITE, false, false, "recording_bonus", 3},
        {5, 5, CHIP_PURPLE, true, false, "recording_bonus", 1},
        {7, 7, CHIP_YELLOW, false, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        const sCell& cell = Cell(c.x, c.y);
        ASSERT_NE(cell.m_chip, nullptr) << c.x << " " << c.y;
        const cChip* chip = cell.m_chip;
        EXPECT_EQ(chip->GetColor(), c.colour);
        EXPECT_EQ(chip->HasCrystal(), c.crystal);
        EXPECT_EQ(chip->IsBlocked(), c.blocked);
        EXPECT_EQ(chip->GetCell(), &cell);
        EXPECT_EQ(chip->geometry().GetLocalMatrix().GetTranslation(), cell.m_center);
        // A blocked chip does have a bonus object on the field although its entry names none,
        // hence the second half of the condition.
        ASSERT_EQ(chip->GetBonus() != nullptr, c.bonus != nullptr || c.blocked);
        if (c.bonus != nullptr) {
            EXPECT_EQ(chip->GetBonus()->GetName(), c.bonus);
            EXPECT_EQ(chip->GetBonus()->GetLevel(), c.level);
        }
    }
    EXPECT_EQ(Cell(6, 6).m_chip, nullptr);

    // A kind the factory does not know leaves its chip without a bonus.
    record.cells[0].bonus = "no_such_bonus";
    record.cells[0].bonusLevel = 2;
    // The unknown kind does not make the load fail: the call still returns true and the chip is
    // placed.
    ASSERT_TRUE(Load(Encode(record)));
    ASSERT_NE(Cell(0, 0).m_chip, nullptr);
    EXPECT_EQ(Cell(0, 0).m_chip->GetBonus(), nullptr);
}

TEST_F(BoardRecordTest, ARecordReplacesOnlyTheCellsItNamesAndSkipsThoseOffTheGrid)
{
    PutChip(0, 0, CHIP_RED);
    PutChip(6, 6, CHIP_GREEN, true);
    sBoardRecord record;
    // Two entries off the grid, one past its end and one negative, come first, so the test also
    // shows that the entries after them are still applied. The empty entry for (0, 0) takes the
    // red chip away.
    record.cells = {sBoardRecordCell::Chip(9, 9, CHIP_WHITE), sBoardRecordCell::Chip(-1, 0, CHIP_WHITE),
                    sBoardRecordCell::Empty(0, 0), sBoardRecordCell::Chip(3, 4, CHIP_ORANGE)};
    record.cells.back().crystal = true;
    ASSERT_TRUE(Load(Encode(record)));
    EXPECT_EQ(Cell(0, 0).m_chip, nullptr);
    ASSERT_NE(Cell(3, 4).m_chip, nullptr);
    EXPECT_EQ(Cell(3, 4).m_chip->GetColor(), CHIP_ORANGE);
    EXPECT_TRUE(Cell(3, 4).m_chip->HasCrystal());
    // Not named: kept.
    ASSERT_NE(Cell(6, 6).m_chip, nullptr);
    EXPECT_EQ(Cell(6, 6).m_chip->GetColor(), CHIP_GREEN);

    // Version 0: no level field; its bonuses are level 1.
    sBoardRecord old;
    old.version = 0;
    old.cells = {sBoardRecordCell::Chip(2, 2, CHIP_BLUE)};
    old.cells[0].bonus = "recording_bonus";
    const std::vector<uint8_t> bytes = Encode(old);
    // Header 8, coordinates and colour 12, two flag bytes, name length 4 and the 15 letters of
    // "recording_bonus": 41 bytes, with nothing after the name.
    EXPECT_EQ(bytes.size(), 8u + 12u + 2u + 4u + 15u);
    ASSERT_TRUE(Load(bytes));
    ASSERT_NE(Cell(2, 2).m_chip, nullptr);
    ASSERT_NE(Cell(2, 2).m_chip->GetBonus(), nullptr);
    EXPECT_EQ(Cell(2, 2).m_chip->GetBonus()->GetLevel(), 1);
}

TEST_F(SmallBoardRecordTest, AnEightByEightRecordPlacesWhatFitsOnSevenBySeven)
{
    ASSERT_EQ(Field().GetWidth(), 7);
    // Column 7 and row 7 do not exist here, so 64 - 49 = 15 entries are skipped.
    ASSERT_TRUE(Load(Encode(FullRecord(8))));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            ASSERT_NE(Cell(x, y).m_chip, nullptr) << x << " " << y;
            EXPECT_EQ(Cell(x, y).m_chip->GetColor(), static_cast<eChipColor>((x + y) % 7)) << x << " " << y;
        }
    // Written back, the field has its own 49 cells.
    EXPECT_EQ(Save(), Encode(FullRecord(7)));
}

TEST_F(SmallBoardRecordTest, TheExampleRecordIsWhatTheFieldWrites)
{
    PutChip(0, 0, CHIP_BLUE, true)->CreateBonus("hint_bonus", 2);
    res_ptr<cDataResource> example("record_example");
    ASSERT_FALSE(example.empty());
    EXPECT_EQ(Save(), Bytes(example->GetStream()));
}

TEST_F(BoardRecordTest, TheLevelFilesOfTheBundleLoadAndWriteBackAsTheyAre)
{
    const std::vector<std::string> names = SourceNames("levels", ".level");
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        // Written back from this 8 x 8 field it would have 64 cells instead of 49, and the byte
        // comparison below would fail.
        if (name == "record_example")
            continue;  // a 7 x 7 board (above)
        res_ptr<cDataResource> level(name);
        ASSERT_FALSE(level.empty()) << name;
        Field().Reset();
        StderrCapture log;
        ASSERT_TRUE(Field().LoadBinary(&level->GetStream())) << name;
        EXPECT_EQ(log.Text().find("Error"), std::string::npos) << name << ": " << log.Text();
        // A byte-for-byte match also requires the files to list every cell in the order in which
        // the field writes them.
        EXPECT_EQ(Save(), Bytes(level->GetStream())) << name;
    }

    // One chip of each offered kind at level 2, a blocked chip and a
    // crystal.
    res_ptr<cDataResource> bonuses("bonus_chips");
    Field().Reset();
    ASSERT_TRUE(Field().LoadBinary(&bonuses->GetStream()));
    const struct {
        int x, y;
        const char* kind;
    } kinds[] = {{0, 0, "color_discard_bonus"}, {5, 1, "score_multiplier_bonus"}, {3, 2, "linear_explosion_bonus"},
                 {1, 5, "time_adder_bonus"},    {2, 6, "hint_bonus"},             {6, 7, "dynamite_bonus"}};
    for (const auto& k : kinds) {
        const cChip* chip = Cell(k.x, k.y).m_chip;
        ASSERT_NE(chip, nullptr);
        ASSERT_NE(chip->GetBonus(), nullptr) << k.kind;
        EXPECT_EQ(chip->GetBonus()->GetName(), k.kind);
        EXPECT_EQ(chip->GetBonus()->GetLevel(), 2);
    }
    EXPECT_TRUE(Cell(0, 7).m_chip->IsBlocked());
    EXPECT_TRUE(Cell(7, 0).m_chip->HasCrystal());

    res_ptr<cDataResource> blocked("blocked_row");
    Field().Reset();
    ASSERT_TRUE(Field().LoadBinary(&blocked->GetStream()));
    // The row y = 4 is blocked from end to end and no other cell is. Each of the 64 cells must
    // hold a chip, as the pointer is used unchecked.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Cell(x, y).m_chip->IsBlocked(), y == 4) << x << " " << y;
}

TEST_F(BoardRecordTest, ADamagedRecordChangesNoCellAndIsLogged)
{
    // 64 chips, and with the empty entry added below 65 entries. The bonus and the blocked flag
    // make the cuts fall inside a name, a level and the flags as well.
    sBoardRecord good = FullRecord(8);
    good.cells[5].bonus = "recording_bonus";
    good.cells[5].bonusLevel = 2;
    good.cells[9].blocked = true;
    good.cells.push_back(sBoardRecordCell::Empty(9, 9));
    const std::vector<uint8_t> bytes = Encode(good);

    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Cut at every length: a record that ends early reads as nothing.
    for (std::size_t n = 1; n < bytes.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)});
    // Overwrites four bytes of a copy, leaving the good record intact for the next case. The value
    // is copied in the machine's own byte order, which has to be low byte first to match the
    // record.
    const auto patched = [&](const char* what, std::size_t at, int32_t value) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(&b[at], &value, 4);
        cases.push_back({what, b});
    };
    patched("version 2", 0, 2);
    patched("version -1", 0, -1);
    patched("a huge count", 4, 0x7fffffff);
    patched("a negative count", 4, -1);
    // The record holds 65 entries, so a count of 66 sends the reader past the end for the last
    // one.
    patched("one cell more than the record holds", 4, 66);
    // The first entry starts after the 8-byte header, and its colour after x and y, four bytes
    // each: offset 16.
    const std::size_t firstColour = 8 + 8;
    patched("colour 8", firstColour, 8);
    patched("colour -1", firstColour, -1);
    patched("colour 0xfffe", firstColour, 0xfffe);
    // Past the four bytes of colour and the two flags lies the length of the first chip's bonus
    // name: offset 22.
    const std::size_t firstName = firstColour + 4 + 2;
    patched("a name longer than the record", firstName, 1000000);
    patched("a name of negative length", firstName, -5);
    // A name that fits, but leaves no room for its level.
    patched("a name over the level", firstName, static_cast<int32_t>(bytes.size() - firstName - 4 - 2));

    // (0, 0) stays empty while the record's first entry puts a chip there, so applying even one
    // entry before the damage is found would change Save().
    PutChip(1, 1, CHIP_RED);
    PutChip(2, 2, CHIP_GREEN)->SetBlocked(true);
    const std::vector<uint8_t> before = Save();
    for (const Case& c : cases) {
        // A new capture for each case, so the message has to come from this very load.
        StderrCapture log;
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_NE(log.Text().find("Error: the board record is damaged"), std::string::npos) << c.what;
        // Stops at the first change, since all later cases compare with the same snapshot.
        ASSERT_EQ(Save(), before) << c.what;
    }
    // The whole record reads.
    EXPECT_TRUE(Load(bytes));
    // Shows that the undamaged bytes do change this field, so the equalities above mean something.
    EXPECT_NE(Save(), before);
}

}  // namespace

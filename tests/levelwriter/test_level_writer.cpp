// The level writer: a description becomes the board record byte for byte
// (the worked example of the format), what each statement puts into the
// record, the mistakes it refuses by line, and the tool's command line.
// The record read back by the board's own reader is the one written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board_record.h"
#include "level_writer.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"

namespace {

// Only cell (0, 0) holds a chip, because crystal and bonus marks are refused on an empty cell. The
// seven row lines have to match the grid statement, so change both together. The byte table in the
// first test is tied to this text.
const char kExample[] =
    "grid 7\n"
    "row b . . . . . .\n"
    "row . . . . . . .\nrow . . . . . . .\nrow . . . . . . .\n"
    "row . . . . . . .\nrow . . . . . . .\nrow . . . . . . .\n"
    "crystal 0 0\n"
    "bonus 0 0 hint_bonus 2   # the hint bonus at level 2\n";

// Uses EXPECT_TRUE because the ASSERT_ macros return without a value and cannot be used in a
// function that returns one. A refused description fails the test, but the caller still goes on
// with whatever the vector holds.
std::vector<uint8_t> Compile(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileLevelDescription(text, bytes, &error)) << error << "\n" << text;
    return bytes;
}

// Stops at the parsed record, so a test can look at cells without going through the byte form. As
// in Compile, a refusal is reported but does not stop the caller.
sBoardRecord Parse(const std::string& text)
{
    sBoardRecord record;
    std::string error;
    EXPECT_TRUE(ParseLevelDescription(text, record, &error)) << error << "\n" << text;
    return record;
}

std::string Rows(int side, const std::string& row)
{
    std::string text;
    for (int y = 0; y < side; ++y)
        text += "row " + row + "\n";
    return text;
}

TEST(LevelWriterTest, TheExampleBoardIsWrittenByteForByte)
{
    const std::vector<uint8_t> bytes = Compile(kExample);
    // Numbers are stored low byte first. A cell opens with four bytes of column and four of row.
    // An empty cell adds four more, 12 in all; the first cell has 18 bytes up to and including the
    // name length 0x0A, then 10 letters and 4 bytes of level, 32 in all.
    const std::vector<uint8_t> head = {
        0x01, 0, 0, 0, 0x31, 0, 0, 0,                                    // version 1, 49 cells
        0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x00, 0x01, 0x0A, 0, 0, 0,  // (0, 0) blue, crystal
        'h', 'i', 'n', 't', '_', 'b', 'o', 'n', 'u', 's', 0x02, 0, 0, 0,   // "hint_bonus", level 2
        0x01, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0,                     // (1, 0) empty
    };
    // The iterator range below would run past the end of a record shorter than these 52 bytes, so
    // a short one has to end the test here.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    // The rest: 47 more empty cells.
    EXPECT_EQ(bytes.size(), 8u + 32u + 48u * 12u);

    // The board's reader gives back what the description says.
    sBoardRecord back;
    std::string error;
    ASSERT_TRUE(ReadBoardRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), back, &error)) << error;
    EXPECT_EQ(back, Parse(kExample));
    // Guards the indexing below. Cells lie row by row, so with a side of 7 index 48 is row 48 / 7
    // = 6 and column 48 % 7 = 6, the last corner.
    ASSERT_EQ(back.cells.size(), 49u);
    EXPECT_EQ(back.cells[0].bonus, "hint_bonus");
    EXPECT_EQ(back.cells[0].bonusLevel, 2);
    EXPECT_TRUE(back.cells[0].crystal);
    EXPECT_EQ(back.cells[48].column, 6);
    EXPECT_EQ(back.cells[48].row, 6);
}

TEST(LevelWriterTest, EachStatementShapesTheRecord)
{
    // No rows: every cell of the grid is empty, in index order.
    const sBoardRecord blank = Parse("# nothing but a comment\n");
    ASSERT_EQ(blank.cells.size(), 64u);
    for (std::size_t i = 0; i < blank.cells.size(); ++i) {
        EXPECT_TRUE(blank.cells[i].IsEmpty());
        EXPECT_EQ(blank.cells[i].column, static_cast<int>(i % 8));
        EXPECT_EQ(blank.cells[i].row, static_cast<int>(i / 8));
    }
    // Empty text is accepted too and gives the default 8 by 8 grid: 8 header bytes plus 64 empty
    // cells of 12 bytes make 776.
    EXPECT_EQ(Compile("").size(), 776u);

    // Letters and names of the colours, marks, extra entries.
    const sBoardRecord board = Parse("row r g b o y p w s\n"
                                     "row red green blue orange yellow purple white steel\n" +
                                     Rows(6, ". . . . . . . .") +
                                     "blocked 7 1\nbonus 2 0 dynamite_bonus\ncrystal 6 1\n"
                                     "entry 9 9 red\nentry -1 3 .\n");
    // The 64 grid cells come first, and each entry statement appends one more after them, even
    // with coordinates outside the grid. A grid cell's index is row * 8 + column, so "blocked 7 1"
    // lands at 15 and "crystal 6 1" at 14.
    ASSERT_EQ(board.cells.size(), 66u);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(board.cells[static_cast<std::size_t>(c)].colour, c);
        EXPECT_EQ(board.cells[static_cast<std::size_t>(8 + c)].colour, c);
    }
    EXPECT_TRUE(board.cells[15].blocked);
    EXPECT_TRUE(board.cells[15].bonus.empty());
    EXPECT_EQ(board.cells[2].bonus, "dynamite_bonus");
    EXPECT_EQ(board.cells[2].bonusLevel, 1);
    EXPECT_TRUE(board.cells[14].crystal);
    EXPECT_EQ(board.cells[64], sBoardRecordCell::Chip(9, 9, 0));
    EXPECT_EQ(board.cells[65], sBoardRecordCell::Empty(-1, 3));

    // Version 0 keeps no bonus levels: one entry four bytes shorter, read
    // back at level 1.
    const std::string one = "row r . . . . . . .\n" + Rows(7, ". . . . . . . .") + "bonus 0 0 hint_bonus\n";
    // Without a version statement the record is written as version 1, so the two texts differ only
    // in the format they ask for.
    const std::vector<uint8_t> v1 = Compile(one);
    const std::vector<uint8_t> v0 = Compile("version 0\n" + one);
    EXPECT_EQ(v1.size(), v0.size() + 4u);
    EXPECT_EQ(v0[0], 0u);
    sBoardRecord back;
    ASSERT_TRUE(ReadBoardRecord(v0.data(), static_cast<uint32_t>(v0.size()), back, nullptr));
    EXPECT_EQ(back.cells[0].bonus, "hint_bonus");
    EXPECT_EQ(back.cells[0].bonusLevel, 1);
}

TEST(LevelWriterTest, MistakesAreRefusedWithTheirLine)
{
    // A mistake in a statement names that statement's line. Too few rows can only be noticed once
    // the text ends, and the version conflict is caught in either order, at whichever statement
    // comes second.
    struct Case {
        std::string text;
        const char* error;  // the start of the message
    } cases[] = {
        {"grid 9\n", "line 1: grid: \"9\" is not a number from 0 to 8"},
        {"grid 6\n", "line 1: grid: the side is 7 or 8"},
        {"row r\ngrid 7\n", "line 1: a row holds 8 cells, not 1"},
        {"grid 7\nrow r g b o y p w\ngrid 8\n", "line 3: grid comes before the rows"},
        {"version 2\n", "line 1: version: \"2\" is not a number from 0 to 1"},
        {"row r g b o y p w q\n", "line 1: \"q\" is not a colour"},
        {"row r g b o y p w s\n", "line 1: the grid has 8 rows, 1 are given"},
        {Rows(9, "r r r r r r r r"), "line 9: the grid has 8 rows already"},
        {"bonus 0 0\n", "line 1: bonus: column, row, name and an optional level"},
        {"crystal 8 0\n", "line 1: crystal: \"8\" is not a number from 0 to 7"},
        {"crystal 0 0\n", "line 1: cell (0, 0) holds no chip to mark"},
        {Rows(8, "s s s s s s s s") + "crystal 1 1\n", "line 9: a steel chip carries no crystal"},
        {Rows(8, "r r r r r r r r") + "blocked 1 1\nbonus 1 1 hint_bonus\n",
         "line 10: a blocked chip carries no other bonus"},
        {Rows(8, "r r r r r r r r") + "bonus 1 1 hint_bonus\nbonus 1 1 dynamite_bonus\n",
         "line 10: cell (1, 1) carries a bonus already"},
        {"version 0\n" + Rows(8, "r r r r r r r r") + "bonus 1 1 hint_bonus 3\n",
         "line 10: version 0 keeps no bonus levels"},
        {Rows(8, "r r r r r r r r") + "bonus 1 1 hint_bonus 3\nversion 0\n", "line 10: version 0 keeps no bonus"},
        {"entry 1 2\n", "line 1: entry: a column, a row and a colour"},
        {"entry 1 2000000 r\n", "line 1: entry: \"2000000\" is not a whole number"},
        {"tile 0 0\n", "line 1: \"tile\" is not a statement"},
    };
    for (const Case& c : cases) {
        sBoardRecord record;
        // 7 is a version the parser never accepts, so if a refused description wrote its version
        // into the record, the check at the end of the loop would show it.
        record.version = 7;
        std::string error;
        // Created before the parse so that it catches the log line, and anew for each case so that
        // one case's message cannot satisfy the next.
        StderrCapture log;
        EXPECT_FALSE(ParseLevelDescription(c.text, record, &error)) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test; the table
        // may leave out the tail of a message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got \"" << error << "\" for\n" << c.text;
        EXPECT_NE(log.Text().find("level description: " + error), std::string::npos) << c.text;
        EXPECT_EQ(record.version, 7) << "a refused description leaves the record alone";
    }
}

TEST(LevelWriterTest, TheToolWritesTheRecordAndKeepsTheOldFileOnAMistake)
{
    ScratchDir dir("levelwriter");
    ASSERT_FALSE(dir.path().empty());
    dir.Write("example.level", kExample);
    const std::string out = dir.Abs("example.m3_lvl");
    // The exit code is 0 on success, 1 when the description is refused or cannot be read, and 2
    // when the argument count is wrong.
    EXPECT_EQ(LevelWriterMain({dir.Abs("example.level"), out}), 0);
    std::ifstream file(out, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, Compile(kExample));

    dir.Write("bad.level", "grid 5\n");
    {
        // The failing runs name the same output path as the good one, so a tool that opened its
        // output before checking the input would be caught by the comparison below.
        StderrCapture log;
        EXPECT_EQ(LevelWriterMain({dir.Abs("bad.level"), out}), 1);
        EXPECT_EQ(LevelWriterMain({dir.Abs("missing.level"), out}), 1);
        EXPECT_EQ(LevelWriterMain({dir.Abs("example.level")}), 2);
    }
    std::ifstream again(out, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), written);
}

}  // namespace

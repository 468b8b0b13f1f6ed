#pragma once
// The board state record: the binary image of a field's chips, the form of
// every saved board (the level in progress kept in the profile, the undo
// snapshots of puzzle levels) and of the level files ("m3_lvl": the start
// boards of puzzle rounds and tutorials).  This is the plain form, readable
// and writable without a board; cGameField::SaveBinary and LoadBinary
// (game_field.h) turn a field into it and back, and tools/levelwriter makes
// level files from text.
//
// Layout (integers 32-bit little-endian, names without terminator):
//
//     version                 1 (0: an older form without bonus levels)
//     cell count
//     per cell, in any order (the writer: index order, column + row x width)
//       column, row
//       colour                0..6 the chip colours, 7 steel, 0xffff empty;
//                             an empty cell's entry ends here
//       blocked               1 byte, 1 / 0
//       crystal               1 byte, 1 / 0
//       bonus name length, bonus name   (length 0: no bonus)
//       bonus level           version 1 only; version 0 bonuses are level 1
//
// A blocked chip carries its block as a bonus of its own, restored from the
// blocked byte: its entry names no bonus.
//
//     sBoardRecord record;
//     record.cells.push_back(sBoardRecordCell::Chip(0, 0, CHIP_BLUE));
//     WriteBoardRecord(record, stream);
//     ...
//     std::string error;
//     if (!ReadBoardRecord(stream, back, &error)) ...   // damaged: `back` untouched
//
// The reader checks the whole record before it answers: a version other
// than 0 or 1, a count the bytes cannot hold, a colour outside the list, a
// name longer than the bytes left or a record that ends early makes it
// refuse the record as a whole.  Bytes after the last entry are ignored.
#include <cstdint>
#include <string>
#include <vector>

class cStream;

struct sBoardRecordCell {
    static constexpr int32_t kEmpty = 0xffff;
    static constexpr int32_t kLastColour = 7;  // steel

    int32_t column = 0;
    int32_t row = 0;
    int32_t colour = kEmpty;
    bool blocked = false;
    bool crystal = false;
    std::string bonus;       // the kind's name; empty for none
    int32_t bonusLevel = 0;  // 0 without a bonus

    bool IsEmpty() const { return colour == kEmpty; }
    static sBoardRecordCell Empty(int32_t column, int32_t row);
    static sBoardRecordCell Chip(int32_t column, int32_t row, int32_t colour);
    bool operator==(const sBoardRecordCell& other) const;
    bool operator!=(const sBoardRecordCell& other) const { return !(*this == other); }
};

struct sBoardRecord {
    static constexpr int32_t kVersion = 1;
    // The shortest entry (an empty cell) and the header, in bytes.
    static constexpr uint32_t kEmptyEntrySize = 12;
    static constexpr uint32_t kHeaderSize = 8;

    int32_t version = kVersion;
    std::vector<sBoardRecordCell> cells;

    bool operator==(const sBoardRecord& other) const { return version == other.version && cells == other.cells; }
};

// Reads the record from the stream's beginning.  False, with the reason in
// `error` and `out` left as it was, when the stream holds no whole record
// (an empty stream included).
bool ReadBoardRecord(cStream& stream, sBoardRecord& out, std::string* error);
bool ReadBoardRecord(const uint8_t* data, uint32_t size, sBoardRecord& out, std::string* error);
// Writes the record at the stream's position (version 0: without the bonus
// levels).
void WriteBoardRecord(const sBoardRecord& record, cStream& stream);

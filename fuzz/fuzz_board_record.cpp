// The board state record: any bytes read as a saved board or level file.
// The reader takes a record whole or not at all; what it takes it writes
// back in a form it reads again unchanged, and a field (without a board to
// make chips) takes it without straying off its grid.
// Seeds: the level files the level writer makes of data/levels, and a few
// records of its statements.
// fuzz-libs: levelwriter_lib
#include <string>
#include <vector>

#include "board_record.h"
#include "fuzz_support.h"
#include "game_field.h"
#include "level_writer.h"
#include "stream.h"

namespace {

void AddCompiled(cFuzzSeeds& seeds, const std::string& name, const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (CompileLevelDescription(text, bytes, &error))
        seeds.Add(name, bytes);
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    for (const auto& file : FuzzSourceFiles("data/levels", ".level"))
        AddCompiled(seeds, file.first + ".m3_lvl", file.second);
    std::string rows;
    for (int y = 0; y < 8; ++y)
        rows += "row r g b o y p w s\n";
    AddCompiled(seeds, "version0.m3_lvl", "version 0\n" + rows + "bonus 2 2 hint_bonus\nblocked 3 3\nentry 9 9 red\n");
    AddCompiled(seeds, "small.m3_lvl", "grid 7\nrow r . . . . . .\nrow . . . . . . .\nrow . . . . . . .\n"
                                       "row . . . . . . .\nrow . . . . . . .\nrow . . . . . . .\nrow . . . . . . .\n"
                                       "bonus 0 0 dynamite_bonus 4\nentry -1 -1 .\n");
    seeds.Word(std::string("\xff\xff\x00\x00", 4));
    seeds.Word(std::string("\x01\x00\x00\x00", 4));
    seeds.Word("dynamite_bonus");
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    sBoardRecord record;
    std::string error;
    const bool read = ReadBoardRecord(input, record, &error);
    if (read) {
        FuzzCheck(record.version == 0 || record.version == 1, "a version the reader knows");
        for (const sBoardRecordCell& cell : record.cells)
            FuzzCheck(cell.IsEmpty() || (cell.colour >= 0 && cell.colour <= sBoardRecordCell::kLastColour),
                      "a colour of the list");
        cMemoryStream written;
        WriteBoardRecord(record, written);
        sBoardRecord again;
        FuzzCheck(ReadBoardRecord(written, again, nullptr), "what was written reads");
        FuzzCheck(again == record, "what was written reads unchanged");
    }

    static cGameField* field = [] {
        cGameField* f = new cGameField();
        f->InitGrid(cVector3d(0.f, 0.f, 0.f), cVector3d(80.f, 80.f, 0.f));
        return f;
    }();
    input.seek(0, SEEK_OFFSET_BEGIN);
    const bool loaded = field->LoadBinary(&input);
    FuzzCheck(loaded == (read || size == 0), "the field takes what the reader takes");
}

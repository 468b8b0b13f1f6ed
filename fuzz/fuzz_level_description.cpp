// The level writer's descriptions: any text read as a board description.
// What the writer accepts becomes a record the board's reader takes, and
// takes unchanged: a description the tool lets through never becomes a
// level file the game refuses.
// Seeds: the game's level descriptions (data/levels).
// fuzz-libs: levelwriter_lib
#include <string>
#include <vector>

#include "board_record.h"
#include "fuzz_support.h"
#include "level_writer.h"

FUZZ_SEEDS(seeds)
{
    for (const auto& file : FuzzSourceFiles("data/levels", ".level"))
        seeds.Add(file.first, file.second);
    seeds.Add("marks.level", "version 0\ngrid 7\nrow r g b o y p w\nrow s s s s s s s\nrow . . . . . . .\n"
                             "row red green blue orange yellow purple white\nrow . . . . . . .\nrow . . . . . . .\n"
                             "row . . . . . . .\ncrystal 0 0\nblocked 1 0\nbonus 2 0 hint_bonus\nentry 9 -9 steel\n");
    for (const char* word : {"version", "grid", "row", "crystal", "blocked", "bonus", "entry", "steel", "red", "."})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    const std::string text = FuzzText(data, size);
    sBoardRecord parsed;
    std::string error;
    if (!ParseLevelDescription(text, parsed, &error))
        return;
    std::vector<uint8_t> bytes;
    FuzzCheck(CompileLevelDescription(text, bytes, &error), "a description parses the same twice");
    sBoardRecord back;
    FuzzCheck(ReadBoardRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), back, &error),
              "the board reads the record the writer wrote");
    FuzzCheck(back == parsed, "the board reads what the description says");
}

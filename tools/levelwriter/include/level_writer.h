#pragma once
// The level writer: turns a text description of a board (README.md) into
// the board state record the game field reads (board_record.h), the content
// of the game's level files ("m3_lvl").
//
//     sBoardRecord record;
//     std::string error;
//     if (ParseLevelDescription("grid 7\nrow r g b . . . .\nbonus 0 0 hint_bonus 2\n", record, &error)) {
//         cMemoryStream bytes;
//         WriteBoardRecord(record, bytes);
//     }
//
// The cells come in index order (column + row x width), the grid's first,
// then the extra entries in the order they are given.
#include <string>
#include <vector>

#include "board_record.h"

// Reads a description; false with "line N: ..." in error when it does not
// hold together (logged as well).
bool ParseLevelDescription(const std::string& text, sBoardRecord& out, std::string* error);
// The record's bytes (empty when the description does not hold together).
bool CompileLevelDescription(const std::string& text, std::vector<uint8_t>& out, std::string* error);
// The tool's command line: levelwriter DESCRIPTION OUTPUT.
int LevelWriterMain(const std::vector<std::string>& args);

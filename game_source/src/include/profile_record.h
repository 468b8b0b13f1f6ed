#pragma once
// The profile's game record: everything the game keeps for one player, and
// its byte form, which Profile::Save(cStream*) writes last in the payload of
// the player's profile file.
//
// Binary stream form: integers 4 bytes little-endian, the score 8, floats
// IEEE single, bools and chars one byte, a string u32 byte count + bytes, a
// list u32 count + entries; maps and sets in ascending key order.  No magic,
// no version, no length of its own:
//
//     level record             current level
//     32 values                statistics
//     u32 n, n level records   level history
//     i64 score  i32 free stars  i32 crystals  i32 current level  i32 game level
//     u32 n, n chars           story flags
//     u32 n, n x (key, i32 level, i32 stars, name)           buildings
//     u32 n, n x (id, i32 level, i32 value, i32 third)       awards
//     u32 n, n strings         played story sections
//     u32 n, n strings         shown help
//     u32 n, n x (key, u8)     name flags
//     u8                       new-game flag
//     i32, u32 n, n x (bonus, i32 cap)                        store state
//     u32 n, n x (name, value) variables
//     u32 n, n x (i32 id, u8 flag, u32 b, b bytes 0/1, u32 m, m i32)  timed-level medals
//     u32 n, n i32             auto-balance steps by level id
//
// Level record: i32 crystals on the board, u32 n + n i32 collected colours,
// i32 crystals target, shuffles, moves, level number, mode, score, f32
// elapsed time, i32 longest combo, chips, bonuses, totems, u32 size + the
// board stream's bytes.
//
// Statistics: four groups of seven i32 (all-time totals, best combo, best
// level, the current level's counts), each in the order totems, score
// frenzies, bonuses, chips, crystals, blockers, score; then f32 total play
// time, f32 longest level time, i32 best level score, i32 longest combo.
//
// Reading: a value the stream delivers short reads as 0 and a count read
// short as no entries, so a record that ends early loads what it holds.
// What a record covers is replaced whole: a level record without board
// bytes leaves its level without a board, whatever it held before.  A
// count or length that the remaining bytes cannot hold means damage: the
// read fails (logged) and the record read into is left as it was.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_stat.h"
#include "match3_level.h"
#include "stream.h"

// One of the player's city buildings.
struct sBuilding {
    std::string name;  // equal to its key
    int32_t level = 0;
    int32_t stars = 0;  // stars put into the building's bonus
};

// A trophy's progress.  The thresholds come from the tuning parameters when
// a profile is selected and are not saved.
struct sAward {
    int32_t level = 0;  // reached level 0..3
    int32_t value = 0;  // progress value
    int32_t third = 0;  // kept as it was read
    int32_t thresholds[3] = {0, 0, 0};
};

// What the store showed last: a number and the star cap of each bonus.
struct sStoreState {
    int32_t value = 0;
    std::map<std::string, int32_t> caps;
    bool operator==(const sStoreState& o) const { return value == o.value && caps == o.caps; }
    bool operator!=(const sStoreState& o) const { return !(*this == o); }
};

struct sProfileGameRecord {
    Match3Level level;
    sGameStat stat;
    std::vector<Match3Level> levelHistory;
    int64_t score = 0;
    int32_t freeStars = 0;
    int32_t crystals = 0;
    int32_t currentLevel = 1;
    int32_t gameLevel = 0;
    std::set<signed char> storyFlags;
    std::map<std::string, sBuilding> buildings;
    std::map<std::string, sAward> awards;
    std::vector<std::string> playedSections;
    std::set<std::string> shownHelp;
    std::map<std::string, bool> nameFlags;
    bool newGame = false;
    sStoreState storeState;
    std::map<std::string, std::string> variables;
    std::map<int32_t, sTimedLevelSaveData> timedLevels;
    std::vector<int32_t> autoBalance;
};

// Writes the record at the stream's position.
void WriteGameRecord(cStream* stream, const sProfileGameRecord& record);
// Reads a record into a copy of `record` and keeps it only when the read
// succeeds; false (logged) when the bytes are damaged.  An empty stream
// reads nothing and succeeds.
bool ReadGameRecord(cStream* stream, sProfileGameRecord& record);

// The nested records on their own.
void WriteLevelRecord(cStream* stream, const Match3Level& level);
bool ReadLevelRecord(cStream* stream, Match3Level& level);
void WriteStatRecord(cStream* stream, const sGameStat& stat);
void ReadStatRecord(cStream* stream, sGameStat& stat);

// The stream form of the two nested records (stream->put(level)).  A level
// record that fails to read leaves the value as it was.
namespace StreamConverter {
namespace detail {
template <> struct Codec<Match3Level> {
    static constexpr uint32_t kMinSize = 56;
    static void Read(cStream* s, Match3Level& v) { ReadLevelRecord(s, v); }
    static void Write(cStream* s, const Match3Level& v) { WriteLevelRecord(s, v); }
};
template <> struct Codec<sGameStat> {
    static constexpr uint32_t kMinSize = 128;
    static void Read(cStream* s, sGameStat& v) { ReadStatRecord(s, v); }
    static void Write(cStream* s, const sGameStat& v) { WriteStatRecord(s, v); }
};
}  // namespace detail
}  // namespace StreamConverter

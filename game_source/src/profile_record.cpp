/*
 * Writes and reads the binary game record of a profile. The fields have no tags, so each write
 * function and its read function must go through them in exactly the same order. All reading
 * passes through cRecordReader, which remembers the first impossible count and answers 0 from then
 * on, so the code needs to ask for failure only once at the end. ReadLevelRecord and
 * ReadGameRecord fill a copy and hand it over only when the read did not fail.
 */
#include "profile_record.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "log.h"

namespace {

// Fewest bytes one entry of each list takes; a count that the remaining
// bytes cannot hold is damage.
constexpr uint32_t kLevelRecordMin = 56;
// Each minimum is the sum of the fixed parts, with an empty string or list counting 4 bytes for
// its length. A building has key, level, stars and name: 4 * 4 = 16. A timed level has id, flag,
// medal count and won count: 4 + 1 + 4 + 4 = 13. A new field in an entry must be added here too.
constexpr uint32_t kBuildingMin = 16;
constexpr uint32_t kAwardMin = 16;
constexpr uint32_t kStringMin = 4;
constexpr uint32_t kNameFlagMin = 5;
constexpr uint32_t kCapMin = 8;
constexpr uint32_t kVariableMin = 8;
constexpr uint32_t kTimedLevelMin = 13;

// Reads the record's values with its two rules: short values are 0, and a
// count beyond the remaining bytes fails the whole read.  After a failure
// every read answers 0 and reads nothing.
class cRecordReader {
public:
    explicit cRecordReader(cStream* stream) : m_stream(stream) { }

    bool failed() const { return m_failed; }

    // Puts the bytes together lowest first, whatever the byte order of the machine: 2C 01 00 00
    // gives 300.
    uint32_t U32()
    {
        unsigned char b[4] = {0, 0, 0, 0};
        if (!Fill(b, 4))
            return 0;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64()
    {
        unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        if (!Fill(b, 8))
            return 0;
        // The loop starts at the highest byte, so that the byte read first ends up lowest.
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | b[i];
        return static_cast<int64_t>(v);
    }
    float F32()
    {
        // The bits are copied instead of converted, so the float comes back exactly, including
        // values that are not numbers; ReadLevel checks for those.
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    uint8_t U8()
    {
        unsigned char b = 0;
        return Fill(&b, 1) ? b : 0;
    }
    bool Bool() { return U8() != 0; }

    // A list's count; 0 when it reads short.
    uint32_t Count(uint32_t entry_size, const char* what)
    {
        const uint32_t n = U32();
        if (n == 0 || m_failed)
            return 0;
        // The product is formed in 64 bits because a large damaged count would wrap in 32 and seem
        // to fit. Three buildings need 3 * 16 = 48 bytes, so with 40 left the read fails before
        // anything is allocated. The 0 returned makes the caller's loop or resize do nothing.
        if (static_cast<uint64_t>(n) * entry_size > m_stream->remaining())
            return Fail(what, n);
        return n;
    }
    std::string String(const char* what)
    {
        // The length is checked like a count of one-byte entries, so a damaged length cannot ask
        // for a huge string. After a failure the answer is an empty string.
        const uint32_t n = Count(1, what);
        std::string s(n, '\0');
        if (n != 0)
            Fill(&s[0], n);
        return s;
    }
    // `n` bytes into the stream `out` (its old content replaced).
    void Bytes(uint32_t n, cMemoryStream& out)
    {
        std::vector<unsigned char> bytes(n);
        if (n != 0)
            Fill(bytes.data(), n);
        // The size is set first so that no old bytes remain behind shorter content. The last seek
        // leaves the stream at its start for the next reader.
        out.resize(n);
        out.seek(0, SEEK_OFFSET_BEGIN);
        if (n != 0)
            out.write(bytes.data(), n);
        out.seek(0, SEEK_OFFSET_BEGIN);
    }

private:
    // False when the stream delivered less (the value then reads as 0).
    bool Fill(void* out, uint32_t n)
    {
        // A short read is not a failure: the whole value becomes 0, including bytes that did
        // arrive, and m_failed stays false. A record that simply ends early therefore loads with
        // zeros and empty lists for the rest.
        if (m_failed)
            return false;
        if (m_stream->read(out, n) == n)
            return true;
        std::memset(out, 0, n);
        return false;
    }
    uint32_t Fail(const char* what, uint32_t n)
    {
        LOG_ERROR("profile record: %s of %u entries does not fit in the %lu bytes left; the record is damaged",
                  what, n, m_stream->remaining());
        // Once set, this stays set: after a bad count the position in the stream means nothing, so
        // no later value may be read from it.
        m_failed = true;
        return 0;
    }

    cStream* m_stream;
    bool m_failed = false;
};

// Low half first, to match cRecordReader::I64.
void PutI64(cStream* s, int64_t value)
{
    const uint64_t v = static_cast<uint64_t>(value);
    s->put(static_cast<uint32_t>(v & 0xFFFFFFFFu));
    s->put(static_cast<uint32_t>(v >> 32));
}

void PutCount(cStream* s, std::size_t n) { s->put(static_cast<uint32_t>(n)); }

void PutByte(cStream* s, bool value) { s->put(static_cast<uint8_t>(value ? 1 : 0)); }

// Reads one level record.  A clock that is no number, or below 0, never
// ends the level and shows no time: the level is refused (a logged error)
// and starts afresh, without its board and at 0 s; the answer is false.
bool ReadLevel(cRecordReader& in, Match3Level& level)
{
    // The order is that of WriteLevelRecord. After a failed count the clock reads 0 and passes the
    // check at the end, so true does not mean the read succeeded; the callers ask in.failed() for
    // that.
    level.m_crystalsOnBoard = in.I32();
    level.m_collectedColors.resize(in.Count(4, "collected crystals"));
    for (int32_t& colour : level.m_collectedColors)
        colour = in.I32();
    level.m_crystalsTarget = in.I32();
    level.m_shufflesLeft = in.I32();
    level.m_movesMade = in.I32();
    level.m_levelNumber = in.I32();
    level.m_mode = in.I32();
    level.m_score = in.I32();
    level.m_elapsedTime = in.F32();
    level.m_longestCombo = in.I32();
    level.m_chipsDestroyed = in.I32();
    level.m_bonusesCollected = in.I32();
    level.m_totemsActivated = in.I32();
    // The record covers the board: a record without one leaves none.
    in.Bytes(in.Count(1, "board state"), level.m_board);
    // Both tests are needed, since positive infinity would pass the comparison alone.
    if (std::isfinite(level.m_elapsedTime) && level.m_elapsedTime >= 0.f)
        return true;
    LOG_ERROR("profile record: level %d has the elapsed time %g; the level starts afresh", level.m_levelNumber,
              static_cast<double>(level.m_elapsedTime));
    level.m_elapsedTime = 0.f;
    level.m_board = cMemoryStream();
    return false;
}

void ReadStat(cRecordReader& in, sGameStat& stat)
{
    // The four groups follow each other, each in the order of kRecordOrder, which fixes the file
    // layout independently of the enum's values. WriteStatRecord must list the groups in the same
    // order.
    int32_t* groups[4] = {stat.m_total, stat.m_bestCombo, stat.m_bestLevel, stat.m_level};
    for (int32_t* group : groups)
        for (sGameStat::enKind kind : sGameStat::kRecordOrder)
            group[kind] = in.I32();
    stat.m_totalPlayTime = in.F32();
    stat.m_longestLevelTime = in.F32();
    stat.m_bestLevelScore = in.I32();
    stat.m_longestCombo = in.I32();
}

void ReadRecord(cRecordReader& in, sProfileGameRecord& r)
{
    bool sound = ReadLevel(in, r.level);
    ReadStat(in, r.stat);
    r.levelHistory.resize(in.Count(kLevelRecordMin, "level history"));
    // ReadLevel stands before `&& sound` on purpose: the other way round, the first refused level
    // would stop the later ones from being read, and everything behind them would be taken from
    // the wrong place.
    for (Match3Level& level : r.levelHistory)
        sound = ReadLevel(in, level) && sound;
    // The undo steps belong to the level in play: a level that starts
    // afresh, or a step that cannot be gone back to, takes them all along.
    if (!sound)
        r.levelHistory.clear();
    r.score = in.I64();
    r.freeStars = in.I32();
    r.crystals = in.I32();
    r.currentLevel = in.I32();
    r.gameLevel = in.I32();

    r.storyFlags.clear();
    for (uint32_t n = in.Count(1, "story flags"); n != 0; --n)
        r.storyFlags.insert(static_cast<signed char>(in.U8()));

    r.buildings.clear();
    for (uint32_t n = in.Count(kBuildingMin, "buildings"); n != 0; --n) {
        // The key is read in a statement of its own, before the fields that follow it in the
        // stream. A key that occurs twice keeps its last values.
        sBuilding& building = r.buildings[in.String("building key")];
        building.level = in.I32();
        building.stars = in.I32();
        building.name = in.String("building name");
    }

    r.awards.clear();
    for (uint32_t n = in.Count(kAwardMin, "awards"); n != 0; --n) {
        sAward& award = r.awards[in.String("trophy id")];
        // Clears the thresholds as well, which are not in the record; Profile::OnSelect loads them
        // again.
        award = sAward();
        award.level = in.I32();
        award.value = in.I32();
        award.third = in.I32();
    }

    r.playedSections.resize(in.Count(kStringMin, "played sections"));
    for (std::string& section : r.playedSections)
        section = in.String("played section");

    r.shownHelp.clear();
    for (uint32_t n = in.Count(kStringMin, "shown help"); n != 0; --n)
        r.shownHelp.insert(in.String("help id"));

    r.nameFlags.clear();
    for (uint32_t n = in.Count(kNameFlagMin, "name flags"); n != 0; --n) {
        // Key and value are read in two statements because in a single assignment the right side
        // may be evaluated first, which would read the flag before its name. Store caps and
        // variables below are read the same way.
        std::string key = in.String("name flag");
        r.nameFlags[key] = in.Bool();
    }

    r.newGame = in.Bool();
    r.storeState.value = in.I32();
    r.storeState.caps.clear();
    for (uint32_t n = in.Count(kCapMin, "store caps"); n != 0; --n) {
        std::string bonus = in.String("store bonus");
        r.storeState.caps[bonus] = in.I32();
    }

    r.variables.clear();
    for (uint32_t n = in.Count(kVariableMin, "variables"); n != 0; --n) {
        std::string name = in.String("variable name");
        r.variables[name] = in.String("variable value");
    }

    r.timedLevels.clear();
    for (uint32_t n = in.Count(kTimedLevelMin, "timed levels"); n != 0; --n) {
        sTimedLevelSaveData& save = r.timedLevels[in.I32()];
        save.m_flag = in.Bool();
        // Medals take one byte each in the stream, although they are held as bits. The order in
        // which they were won follows as a list of its own, because the bits cannot tell it.
        const uint32_t bits = in.Count(1, "medal bits");
        save.m_medals.resize(bits, false);
        for (uint32_t i = 0; i < bits; ++i)
            save.m_medals[i] = in.U8() != 0;
        save.m_wonOrder.resize(in.Count(4, "won medals"));
        for (int32_t& medal : save.m_wonOrder)
            medal = in.I32();
    }

    r.autoBalance.resize(in.Count(4, "auto-balance steps"));
    for (int32_t& step : r.autoBalance)
        step = in.I32();
}

}  // namespace

// Every field put here has its read in ReadLevel at the same place. If a fixed field is added,
// kLevelRecordMin grows by its size; the present 56 are 14 values of 4 bytes, counting the two
// lengths.
void WriteLevelRecord(cStream* s, const Match3Level& level)
{
    s->put(level.m_crystalsOnBoard);
    PutCount(s, level.m_collectedColors.size());
    for (int32_t colour : level.m_collectedColors)
        s->put(colour);
    s->put(level.m_crystalsTarget);
    s->put(level.m_shufflesLeft);
    s->put(level.m_movesMade);
    s->put(level.m_levelNumber);
    s->put(level.m_mode);
    s->put(level.m_score);
    s->put(level.m_elapsedTime);
    s->put(level.m_longestCombo);
    s->put(level.m_chipsDestroyed);
    s->put(level.m_bonusesCollected);
    s->put(level.m_totemsActivated);
    // The whole board, wherever its position stands.
    const uint32_t size = static_cast<uint32_t>(level.m_board.size());
    s->put(size);
    if (size != 0)
        s->write(level.m_board.data(), size);
}

// False means a damaged count, and `level` is then unchanged. A level refused for its clock still
// gives true: it arrives with 0 s and no board.
bool ReadLevelRecord(cStream* stream, Match3Level& level)
{
    cRecordReader in(stream);
    Match3Level staged = level;
    ReadLevel(in, staged);
    if (in.failed())
        return false;
    level = std::move(staged);
    return true;
}

void WriteStatRecord(cStream* s, const sGameStat& stat)
{
    const int32_t* groups[4] = {stat.m_total, stat.m_bestCombo, stat.m_bestLevel, stat.m_level};
    for (const int32_t* group : groups)
        for (sGameStat::enKind kind : sGameStat::kRecordOrder)
            s->put(group[kind]);
    s->put(stat.m_totalPlayTime);
    s->put(stat.m_longestLevelTime);
    s->put(stat.m_bestLevelScore);
    s->put(stat.m_longestCombo);
}

// Fills `stat` directly without a copy: the statistics hold no counts, so this read cannot fail,
// and a short stream leaves zeros at the end.
void ReadStatRecord(cStream* stream, sGameStat& stat)
{
    cRecordReader in(stream);
    ReadStat(in, stat);
}

// The counterpart of ReadRecord, list by list. Every list starts with its count, even when empty,
// because the reader has no other way to find where the next one begins.
void WriteGameRecord(cStream* s, const sProfileGameRecord& r)
{
    WriteLevelRecord(s, r.level);
    WriteStatRecord(s, r.stat);
    PutCount(s, r.levelHistory.size());
    for (const Match3Level& level : r.levelHistory)
        WriteLevelRecord(s, level);
    PutI64(s, r.score);
    s->put(r.freeStars);
    s->put(r.crystals);
    s->put(r.currentLevel);
    s->put(r.gameLevel);

    PutCount(s, r.storyFlags.size());
    // The cast makes each flag a single byte, as the reader takes it with U8 and turns it back to
    // signed, so -1 survives the trip.
    for (signed char flag : r.storyFlags)
        s->put(static_cast<int8_t>(flag));

    PutCount(s, r.buildings.size());
    for (const auto& entry : r.buildings) {
        s->put(entry.first);
        s->put(entry.second.level);
        s->put(entry.second.stars);
        s->put(entry.second.name);
    }

    PutCount(s, r.awards.size());
    // Thresholds are left out because they come from the parameters, not from the player's
    // progress.
    for (const auto& entry : r.awards) {
        s->put(entry.first);
        s->put(entry.second.level);
        s->put(entry.second.value);
        s->put(entry.second.third);
    }

    PutCount(s, r.playedSections.size());
    for (const std::string& section : r.playedSections)
        s->put(section);

    PutCount(s, r.shownHelp.size());
    for (const std::string& id : r.shownHelp)
        s->put(id);

    PutCount(s, r.nameFlags.size());
    for (const auto& entry : r.nameFlags) {
        s->put(entry.first);
        PutByte(s, entry.second);
    }

    PutByte(s, r.newGame);
    s->put(r.storeState.value);
    PutCount(s, r.storeState.caps.size());
    for (const auto& entry : r.storeState.caps) {
        s->put(entry.first);
        s->put(entry.second);
    }

    PutCount(s, r.variables.size());
    for (const auto& entry : r.variables) {
        s->put(entry.first);
        s->put(entry.second);
    }

    PutCount(s, r.timedLevels.size());
    for (const auto& entry : r.timedLevels) {
        s->put(entry.first);
        PutByte(s, entry.second.m_flag);
        PutCount(s, entry.second.m_medals.size());
        for (bool bit : entry.second.m_medals)
            PutByte(s, bit);
        PutCount(s, entry.second.m_wonOrder.size());
        for (int32_t medal : entry.second.m_wonOrder)
            s->put(medal);
    }

    PutCount(s, r.autoBalance.size());
    for (int32_t step : r.autoBalance)
        s->put(step);
}

bool ReadGameRecord(cStream* stream, sProfileGameRecord& record)
{
    // No stream or an empty one means there is nothing to load, which is no error; the record
    // keeps its values.
    if (stream == nullptr || stream->size() == 0)
        return true;
    cRecordReader in(stream);
    // ReadRecord overwrites its target step by step, so it works on a copy. Damage found in the
    // last list then still leaves the caller's record whole.
    sProfileGameRecord staged = record;
    ReadRecord(in, staged);
    if (in.failed())
        return false;
    record = std::move(staged);
    return true;
}

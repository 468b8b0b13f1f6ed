/*
 * Converts a board between its byte record and sBoardRecord. The stream overload of
 * ReadBoardRecord loads all the bytes and passes them to the byte overload, which checks the
 * header and hands each entry to ReadCell, while a cursor keeps count of the bytes left. A failed
 * read returns false, with a message if the caller wants one, and leaves the caller's record as it
 * was. WriteBoardRecord puts the fields out in the order ReadCell takes them, so a change of
 * layout has to be made in both.
 */
#include "board_record.h"

#include <cstdio>

#include "stream.h"

namespace {

// A cursor over the record's bytes that never reads past them.
class cRecordReader {
public:
    cRecordReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) { }

    uint32_t Left() const { return m_size - m_position; }
    bool Int(int32_t& value)
    {
        if (Left() < 4)
            return false;
        const uint8_t* p = m_data + m_position;
        // Put together byte by byte, lowest first, so the result does not depend on the machine's
        // own byte order: 01 02 00 00 gives 1 + 512 = 513.
        value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        m_position += 4;
        return true;
    }
    bool Byte(bool& value)
    {
        if (Left() < 1)
            return false;
        value = m_data[m_position++] != 0;
        return true;
    }
    bool Text(std::string& value, uint32_t length)
    {
        if (Left() < length)
            return false;
        value.assign(reinterpret_cast<const char*>(m_data + m_position), length);
        m_position += length;
        return true;
    }
    uint32_t Position() const { return m_position; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};

// Returns false so that a caller can report and leave in one statement. Both numbers travel as
// long long, so a format has to use %lld for them.
bool Fail(std::string* error, const char* format, long long a = 0, long long b = 0)
{
    if (error != nullptr) {
        char text[160];
        std::snprintf(text, sizeof(text), format, a, b);
        *error = text;
    }
    return false;
}

bool ReadCell(cRecordReader& in, int32_t version, sBoardRecordCell& cell, std::size_t index, std::string* error)
{
    const auto cut = [&] { return Fail(error, "the record ends in the entry of cell %lld", static_cast<long long>(index)); };
    if (!in.Int(cell.column) || !in.Int(cell.row) || !in.Int(cell.colour))
        return cut();
    // The entry of an empty cell ends after its three integers; flags and bonus keep their
    // defaults.
    if (cell.IsEmpty())
        return true;
    if (cell.colour < 0 || cell.colour > sBoardRecordCell::kLastColour)
        return Fail(error, "entry %lld has the colour %lld", static_cast<long long>(index), cell.colour);
    int32_t length = 0;
    if (!in.Byte(cell.blocked) || !in.Byte(cell.crystal) || !in.Int(length))
        return cut();
    const uint32_t levelSize = version > 0 ? 4 : 0;
    // The order of the tests keeps the unsigned subtraction from wrapping below zero. In version 1
    // the level must still fit behind the text: with 10 bytes left, a length of 7 leaves 3, fewer
    // than the 4 needed, and the entry is refused.
    if (length < 0 || static_cast<uint32_t>(length) > in.Left() || in.Left() - static_cast<uint32_t>(length) < levelSize)
        return Fail(error, "entry %lld names a bonus of %lld bytes, more than the record holds",
                    static_cast<long long>(index), length);
    if (!in.Text(cell.bonus, static_cast<uint32_t>(length)))
        return cut();
    if (version > 0) {
        if (!in.Int(cell.bonusLevel))
            return cut();
    } else {
        // Version 0 stores no level, so a named bonus gets level 1 and a missing one 0.
        cell.bonusLevel = cell.bonus.empty() ? 0 : 1;
    }
    return true;
}

void PutInt(cStream& stream, int32_t value) { stream.put(value); }

}  // namespace

sBoardRecordCell sBoardRecordCell::Empty(int32_t column, int32_t row)
{
    sBoardRecordCell cell;
    cell.column = column;
    cell.row = row;
    return cell;
}

sBoardRecordCell sBoardRecordCell::Chip(int32_t column, int32_t row, int32_t colour)
{
    sBoardRecordCell cell = Empty(column, row);
    cell.colour = colour;
    return cell;
}

bool sBoardRecordCell::operator==(const sBoardRecordCell& other) const
{
    if (column != other.column || row != other.row || colour != other.colour)
        return false;
    // Flags and bonus of an empty cell are not part of the record, so they do not count as a
    // difference.
    if (IsEmpty())
        return true;
    return blocked == other.blocked && crystal == other.crystal && bonus == other.bonus &&
           bonusLevel == other.bonusLevel;
}

bool ReadBoardRecord(const uint8_t* data, uint32_t size, sBoardRecord& out, std::string* error)
{
    cRecordReader in(data, size);
    // Filled on the side and moved into out only after the last entry was read. Bytes behind that
    // entry are ignored.
    sBoardRecord record;
    int32_t count = 0;
    if (!in.Int(record.version) || !in.Int(count))
        return Fail(error, "the record ends in its header (%lld bytes)", size);
    if (record.version != 0 && record.version != 1)
        return Fail(error, "the record's version is %lld (0 or 1 are read)", record.version);
    // Tested before the resize, so that a false count cannot demand a huge allocation. The product
    // is taken in 64 bits because a large count would wrap in 32.
    if (count < 0 || static_cast<uint64_t>(count) * sBoardRecord::kEmptyEntrySize > in.Left())
        return Fail(error, "the record counts %lld cells, more than its %lld bytes can hold", count, size);
    record.cells.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < record.cells.size(); ++i)
        if (!ReadCell(in, record.version, record.cells[i], i, error))
            return false;
    out = std::move(record);
    return true;
}

bool ReadBoardRecord(cStream& stream, sBoardRecord& out, std::string* error)
{
    const unsigned long size = stream.size();
    if (size < sBoardRecord::kHeaderSize)
        return Fail(error, "the record ends in its header (%lld bytes)", static_cast<long long>(size));
    if (size > 0x7fffffffUL)
        return Fail(error, "the record is too long (%lld bytes)", static_cast<long long>(size));
    std::vector<uint8_t> bytes(size);
    stream.seek(0, SEEK_OFFSET_BEGIN);
    const unsigned long got = stream.read(bytes.data(), size);
    // Passes on the bytes really read, not the size asked for, so a short read fails as a record
    // that ends too early.
    return ReadBoardRecord(bytes.data(), static_cast<uint32_t>(got), out, error);
}

// Writes the version as it stands, though reading accepts only 0 and 1. Version 0 loses the bonus
// levels: a bonus of level 3 comes back with level 1.
void WriteBoardRecord(const sBoardRecord& record, cStream& stream)
{
    PutInt(stream, record.version);
    PutInt(stream, static_cast<int32_t>(record.cells.size()));
    for (const sBoardRecordCell& cell : record.cells) {
        PutInt(stream, cell.column);
        PutInt(stream, cell.row);
        PutInt(stream, cell.colour);
        if (cell.IsEmpty())
            continue;
        const uint8_t flags[2] = {static_cast<uint8_t>(cell.blocked ? 1 : 0), static_cast<uint8_t>(cell.crystal ? 1 : 0)};
        stream.write(flags, 2);
        PutInt(stream, static_cast<int32_t>(cell.bonus.size()));
        stream.write(cell.bonus.data(), cell.bonus.size());
        if (record.version > 0)
            PutInt(stream, cell.bonusLevel);
    }
}

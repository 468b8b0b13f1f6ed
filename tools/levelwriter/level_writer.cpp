/*
 * Turns the text of a level description into the bytes of a board record. cLevelDescription
 * dispatches each statement on its first word and only collects rows, marks and extra entries;
 * Finish then lays out the grid, applies the marks to it and appends the entries. Because marks
 * wait until then, one may stand before the row it refers to, while the grid size must be settled
 * before both. CompileLevelDescription parses into a record and serialises it, and the command
 * line tool passes that step to RunDescriptionTool.
 */
#include "level_writer.h"

#include <cerrno>
#include <cstdlib>

#include "stream.h"
#include "text_description.h"

namespace {

// The colours by letter and by name, in colour order (7: steel).
const char* const kColourNames[8] = {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"};
constexpr int32_t kLargestCoordinate = 1000000;

class cLevelDescription : public cTextDescription {
public:
    cLevelDescription(sBoardRecord& out, std::string* error) : cTextDescription("level description", error), m_out(out)
    {
    }

private:
    bool Statement() override
    {
        // The first word selects the handler, and the handlers read their arguments from index 1
        // on.
        const std::string& word = m_words[0];
        if (word == "version")
            return Version();
        if (word == "grid")
            return Grid();
        if (word == "row")
            return Row();
        if (word == "crystal" || word == "blocked" || word == "bonus")
            return Mark();
        if (word == "entry")
            return Entry();
        return Fail("\"%s\" is not a statement", word.c_str());
    }

    bool Finish() override
    {
        // Giving no rows at all is allowed and yields an empty grid; giving only some of them is
        // an error.
        if (!m_rows.empty() && static_cast<int>(m_rows.size()) != m_side)
            return Fail("the grid has %d rows, %d are given", m_side, static_cast<int>(m_rows.size()));
        m_out.version = m_version;
        m_out.cells.clear();
        for (int y = 0; y < m_side; ++y)
            for (int x = 0; x < m_side; ++x) {
                sBoardRecordCell cell = m_rows.empty() ? sBoardRecordCell::Empty(x, y) : m_rows[y][x];
                m_out.cells.push_back(cell);
            }
        for (const sMark& mark : m_marks) {
            // Cells were added row by row, so the index is column + row x side: (3, 2) on a side
            // of 7 is 17. Mark has kept both coordinates below the side.
            sBoardRecordCell& cell = m_out.cells[static_cast<std::size_t>(mark.x + mark.y * m_side)];
            // Parsing has moved past the mark by now, so its own line is put back for the error
            // messages.
            m_line = mark.line;
            if (cell.IsEmpty())
                return Fail("cell (%d, %d) holds no chip to mark", mark.x, mark.y);
            if (mark.what == "crystal") {
                if (cell.colour == sBoardRecordCell::kLastColour)
                    return Fail("a steel chip carries no crystal");
                cell.crystal = true;
            } else if (mark.what == "blocked") {
                cell.blocked = true;
            } else {
                if (!cell.bonus.empty())
                    return Fail("cell (%d, %d) carries a bonus already", mark.x, mark.y);
                cell.bonus = mark.bonus;
                cell.bonusLevel = mark.level;
            }
            // Tested after every mark, so the clash is found whether blocked or bonus came first.
            if (cell.blocked && !cell.bonus.empty())
                return Fail("a blocked chip carries no other bonus");
        }
        // Added after the marks are applied, so a mark can only reach a cell of the grid, even if
        // an entry has the same coordinates.
        m_out.cells.insert(m_out.cells.end(), m_entries.begin(), m_entries.end());
        return true;
    }

    bool Version()
    {
        uint32_t v = 0;
        if (m_words.size() != 2 || !Uint(1, v, 1))
            return m_words.size() != 2 ? Fail("version: one number, 0 or 1") : false;
        // Catches a version statement that follows a bonus with a level; Mark catches the opposite
        // order.
        if (v == 0 && m_anyLevel)
            return Fail("version 0 keeps no bonus levels");
        m_version = static_cast<int32_t>(v);
        return true;
    }

    bool Grid()
    {
        uint32_t side = 0;
        if (m_words.size() != 2 || !Uint(1, side, 8))
            return m_words.size() != 2 ? Fail("grid: one number, 7 or 8") : false;
        if (side != 7 && side != 8)
            return Fail("grid: the side is 7 or 8, not %u", side);
        // Row lengths and mark coordinates are checked against m_side as they are read, so a later
        // change of side would make those checks void. Extra entries are not tied to the grid and
        // may come first.
        if (!m_rows.empty() || !m_marks.empty())
            return Fail("grid comes before the rows and marks");
        m_side = static_cast<int>(side);
        return true;
    }

    bool Row()
    {
        if (static_cast<int>(m_rows.size()) == m_side)
            return Fail("the grid has %d rows already", m_side);
        if (static_cast<int>(m_words.size()) != m_side + 1)
            return Fail("a row holds %d cells, not %d", m_side, static_cast<int>(m_words.size()) - 1);
        // Rows are numbered by arrival, the first being row 0.
        const int y = static_cast<int>(m_rows.size());
        std::vector<sBoardRecordCell> row;
        for (int x = 0; x < m_side; ++x) {
            int32_t colour = 0;
            if (!Colour(static_cast<std::size_t>(x) + 1, colour))
                return false;
            row.push_back(sBoardRecordCell::Chip(x, y, colour));
        }
        m_rows.push_back(row);
        return true;
    }

    // crystal X Y | blocked X Y | bonus X Y NAME [LEVEL]
    bool Mark()
    {
        const bool bonus = m_words[0] == "bonus";
        // The counts include the statement word: "bonus 0 0 hint_bonus 2" has five words, "crystal
        // 3 4" has three.
        const std::size_t least = bonus ? 4 : 3, most = bonus ? 5 : 3;
        if (m_words.size() < least || m_words.size() > most)
            return Fail(bonus ? "bonus: column, row, name and an optional level" : "%s: a column and a row",
                        m_words[0].c_str());
        sMark mark;
        mark.what = m_words[0];
        mark.line = m_line;
        uint32_t x = 0, y = 0;
        const uint32_t last = static_cast<uint32_t>(m_side - 1);
        if (!Uint(1, x, last) || !Uint(2, y, last))
            return false;
        mark.x = static_cast<int>(x);
        mark.y = static_cast<int>(y);
        if (bonus) {
            mark.bonus = m_words[3];
            if (m_words.size() == 5) {
                int32_t level = 0;
                if (!Int(4, level))
                    return false;
                // Level 1 is the default, so writing it out is accepted in version 0 as well.
                if (m_version == 0 && level != 1)
                    return Fail("version 0 keeps no bonus levels");
                mark.level = level;
                m_anyLevel = m_anyLevel || level != 1;
            }
        }
        m_marks.push_back(mark);
        return true;
    }

    // entry X Y COLOUR: one more entry, anywhere.
    bool Entry()
    {
        if (m_words.size() != 4)
            return Fail("entry: a column, a row and a colour");
        sBoardRecordCell cell;
        // The coordinates may lie outside the grid or be negative; only the limit in Int applies
        // to them.
        if (!Int(1, cell.column) || !Int(2, cell.row) || !Colour(3, cell.colour))
            return false;
        m_entries.push_back(cell);
        return true;
    }

    bool Int(std::size_t i, int32_t& v)
    {
        const char* s = m_words[i].c_str();
        char* end = nullptr;
        errno = 0;
        // Base 10 throughout, so "010" is 10.
        const long long n = std::strtoll(s, &end, 10);
        // end == s means that no digits were found, and the terminator test refuses trailing text.
        // The limits are inclusive and keep the cast to 32 bits exact.
        if (end == s || *end != '\0' || errno == ERANGE || n < -kLargestCoordinate || n > kLargestCoordinate)
            return Fail("%s: \"%s\" is not a whole number from %d to %d", m_words[0].c_str(), s, -kLargestCoordinate,
                        kLargestCoordinate);
        v = static_cast<int32_t>(n);
        return true;
    }

    // "." for an empty cell, a colour's first letter or its name.
    bool Colour(std::size_t i, int32_t& colour)
    {
        const std::string& w = m_words[i];
        if (w == ".") {
            colour = sBoardRecordCell::kEmpty;
            return true;
        }
        // The eight names start with different letters, so one letter is enough. Matching is case
        // sensitive. A new colour needs an entry in kColourNames, since the loop indexes it up to
        // kLastColour.
        for (int32_t c = 0; c <= sBoardRecordCell::kLastColour; ++c)
            if (w == kColourNames[c] || (w.size() == 1 && w[0] == kColourNames[c][0])) {
                colour = c;
                return true;
            }
        return Fail("\"%s\" is not a colour (r g b o y p w s, their names, or . for empty)", w.c_str());
    }

    struct sMark {
        std::string what;
        std::string bonus;
        int x = 0;
        int y = 0;
        int32_t level = 1;
        // Kept so that Finish can report a problem at the line of the mark.
        int line = 0;
    };

    sBoardRecord& m_out;
    int32_t m_version = sBoardRecord::kVersion;
    int m_side = 8;
    bool m_anyLevel = false;
    std::vector<std::vector<sBoardRecordCell>> m_rows;
    std::vector<sMark> m_marks;
    std::vector<sBoardRecordCell> m_entries;
};

}  // namespace

bool ParseLevelDescription(const std::string& text, sBoardRecord& out, std::string* error)
{
    // Parsed into a local record, so the caller's record stays as it was when the description
    // fails.
    sBoardRecord record;
    if (!cLevelDescription(record, error).Parse(text))
        return false;
    out = std::move(record);
    return true;
}

bool CompileLevelDescription(const std::string& text, std::vector<uint8_t>& out, std::string* error)
{
    // Cleared before parsing, so bytes from an earlier call do not survive a failure.
    out.clear();
    sBoardRecord record;
    if (!ParseLevelDescription(text, record, error))
        return false;
    cMemoryStream bytes;
    WriteBoardRecord(record, bytes);
    out.assign(bytes.data(), bytes.data() + bytes.size());
    return true;
}

int LevelWriterMain(const std::vector<std::string>& args)
{
    return RunDescriptionTool(args, "levelwriter", ".m3_lvl",
                              [](const std::string& text, const std::string&, std::vector<uint8_t>& out) {
                                  std::string error;
                                  return CompileLevelDescription(text, out, &error);
                              });
}

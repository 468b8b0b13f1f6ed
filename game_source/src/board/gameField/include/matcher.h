#pragma once
// Match finding: a match is a straight run of three or more chips of one
// colour in a column or a row; runs that share a cell (L, T and cross
// shapes) form one match.  The finder, cMatcher, works on any grid through
// a small accessor given as its template argument:
//
//     struct sMyGrid {
//         int GetIndex(int x, int y) const;          // the cell's index
//         cChipType GetType(int index) const;        // its kind; colour 0xffff: empty
//         eChipColor GetColor(int index) const;      // the kind's colour, what runs compare
//         int GetMark(int index) const;              // the finder's scratch mark, 0 or 1
//         void SetMark(int index, int mark);
//         void Prepare();                            // a search begins: every mark 0
//         int GetSizeX() const;
//         int GetSizeY() const;
//     };
//     cMatcher<sMyGrid> matcher(grid);
//     sMatch match;
//     if (matcher.CheckMatch(x, y, &match)) ...      // a line of 3+ through (x, y)
//     std::vector<sMatch> all;                       // kept from one search to the next
//     matcher.GetAllMatches(all);                    // every match, in the room `all` held
//
// Kinds match by colour alone (a blocked chip matches its colour); steel
// (colour 7) never matches and an empty cell ends every run.  The game
// field's accessor and matcher are in game_field_matcher.h, the colour
// draw's in chip_mixer_alg.h.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "chip_color.h"

// A chip's kind as the board passes it around.
struct cChipType {
    cChipType() = default;
    cChipType(eChipColor colour, bool blocked) : m_color(colour), m_blocked(blocked ? 1 : 0) { }

    eChipColor m_color = CHIP_EMPTY;
    uint8_t m_blocked = 0;
};

// One grid position: column, row.  Ordered by column, then row.
struct sMatchCoord {
    int x = 0;
    int y = 0;

    bool operator<(const sMatchCoord& o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator==(const sMatchCoord& o) const { return x == o.x && y == o.y; }
};

// One match: its runs, each in increasing order along its direction.  A
// cell where two runs cross is listed in both.
struct sMatch {
    typedef std::vector<sMatchCoord> tRun;

    // The distinct positions over all runs (a crossing counts once).
    int GetCellsCount() const
    {
        std::size_t total = 0;
        for (const tRun& run : m_runs)
            total += run.size();
        if (m_runs.size() < 2)
            return static_cast<int>(total);
        std::vector<sMatchCoord> cells;
        cells.reserve(total);
        for (const tRun& run : m_runs)
            cells.insert(cells.end(), run.begin(), run.end());
        std::sort(cells.begin(), cells.end());
        return static_cast<int>(std::unique(cells.begin(), cells.end()) - cells.begin());
    }
    bool empty() const { return m_runs.empty(); }

    std::vector<tRun> m_runs;
};

// Walks one column along its rows.
template <class A>
struct sVerticalWalker {
    static constexpr uint16_t kRunFlag = 2;  // a cell's flag of a run along the walk

    int Length() const { return accessor->GetSizeY(); }
    int Index(int position) const { return accessor->GetIndex(column, position); }
    sMatchCoord Coord(int position) const { return sMatchCoord{column, position}; }

    A* accessor;
    int column;
};

// Walks one row along its columns.
template <class A>
struct sHorizontalWalker {
    static constexpr uint16_t kRunFlag = 1;

    int Length() const { return accessor->GetSizeX(); }
    int Index(int position) const { return accessor->GetIndex(position, row); }
    sMatchCoord Coord(int position) const { return sMatchCoord{position, row}; }

    A* accessor;
    int row;
};

template <class A>
class cMatcher {
public:
    cMatcher() = default;
    explicit cMatcher(const A& accessor) : m_accessor(accessor) { }
    // The accessor and its scratch are the matcher's own; a copy starts
    // afresh.

    // Whether a line of three or more runs through (x, y): every mark
    // cleared, then the column through the cell and then its row searched,
    // appending what is found (with the runs crossing it) to `out`; true
    // when `out` then covers more than two distinct cells.
    bool CheckMatch(int x, int y, sMatch* out)
    {
        m_runsWritten = out->m_runs.size();
        return Check(x, y, out);
    }
    bool CheckMatch(int x, int y)
    {
        m_runsWritten = 0;
        return Check(x, y, &m_scratch);
    }

    // The run through position `start` of the walker's line, when it is at
    // least three long and holds a cell besides the start that no earlier
    // run took: appended to `out`, then every newly taken cell of it
    // searched across.
    template <class W>
    void FindSiblingMatch(int start, sMatch* out, W walker)
    {
        m_runsKnown = false;
        m_runsWritten = out->m_runs.size();
        Sibling(start, out, walker);
    }

    // Every match on the grid, each one connected group of runs, in the
    // column-major order of their first cells: `out` holds exactly these
    // afterwards.  The matches and runs it held before lend their storage,
    // so a caller that keeps its vector from one search to the next stops
    // allocating once it has held as many matches as the grid shows.
    //
    // One plain pass over the rows and the columns first finds the straight
    // runs of three or more; a grid without one costs that pass alone.  A
    // match's first cell is the first cell of each run through it, so the
    // searches start only from the runs' first cells, in column-major
    // order, each one not taken by an earlier match; a run that no other
    // crosses is taken whole without a search.
    void GetAllMatches(std::vector<sMatch>& out)
    {
        ClearMarks();
        std::size_t found = 0;
        m_runsKnown = MarkRunCells();
        if (m_runsKnown) {
            std::sort(m_runStarts.begin(), m_runStarts.end());
            for (const sRunStart& start : m_runStarts) {
                const sMatchCoord c = start.first;
                if (m_accessor.GetMark(m_accessor.GetIndex(c.x, c.y)) != 0)
                    continue;
                if (found == out.size())
                    out.emplace_back();
                sMatch& match = out[found];
                m_runsWritten = 0;
                const bool alone = start.flag == sVerticalWalker<A>::kRunFlag
                                       ? TakeLoneRun(sVerticalWalker<A>{&m_accessor, c.x}, c.y, start.length, &match)
                                       : TakeLoneRun(sHorizontalWalker<A>{&m_accessor, c.y}, c.x, start.length, &match);
                if (!alone) {
                    Sibling(c.y, &match, sVerticalWalker<A>{&m_accessor, c.x});
                    if (m_runsWritten == 0)
                        Sibling(c.x, &match, sHorizontalWalker<A>{&m_accessor, c.y});
                }
                if (m_runsWritten != 0) {
                    match.m_runs.resize(m_runsWritten);
                    ++found;
                }
            }
        }
        m_runsKnown = false;
        out.resize(found);
    }

    A& GetAccessor() { return m_accessor; }
    const A& GetAccessor() const { return m_accessor; }

protected:
    A m_accessor;

private:
    bool SameKind(int index, eChipColor kind) const { return m_accessor.GetColor(index) == kind; }

    // FindSiblingMatch into `out`, whose first m_runsWritten runs stand.
    template <class W>
    void Sibling(int start, sMatch* out, W walker)
    {
        if (m_runsKnown && (m_inRun[static_cast<std::size_t>(walker.Index(start))] & W::kRunFlag) == 0)
            return;  // the first pass saw no run this way through the start
        const eChipColor kind = m_accessor.GetColor(walker.Index(start));
        if (kind == CHIP_STEEL || kind == CHIP_EMPTY)
            return;
        bool fresh = false;
        int last = start;
        for (int p = start + 1; p < walker.Length() && SameKind(walker.Index(p), kind); ++p) {
            last = p;
            fresh = fresh || m_accessor.GetMark(walker.Index(p)) == 0;
        }
        int first = start;
        for (int p = start - 1; p >= 0 && SameKind(walker.Index(p), kind); --p) {
            first = p;
            fresh = fresh || m_accessor.GetMark(walker.Index(p)) == 0;
        }
        if (!fresh || last - first + 1 < 3)
            return;
        sMatch::tRun& run = NextRun(out);
        run.reserve(static_cast<std::size_t>(last - first + 1));
        for (int p = first; p <= last; ++p)
            run.push_back(walker.Coord(p));
        for (int p = first; p <= last; ++p) {
            const int index = walker.Index(p);
            const int mark = m_accessor.GetMark(index);
            m_accessor.SetMark(index, 1);
            if (mark == 0)
                Across(walker, p, out);
        }
    }

    // CheckMatch's search from (x, y) into `out`, whose first
    // m_runsWritten runs stand.
    bool Check(int x, int y, sMatch* out)
    {
        ClearMarks();
        m_runsKnown = false;
        if (x >= 0 && y >= 0 && x < m_accessor.GetSizeX() && y < m_accessor.GetSizeY() &&
            m_accessor.GetMark(m_accessor.GetIndex(x, y)) == 0) {
            Sibling(y, out, sVerticalWalker<A>{&m_accessor, x});
            Sibling(x, out, sHorizontalWalker<A>{&m_accessor, y});
        }
        out->m_runs.resize(m_runsWritten);
        return out->GetCellsCount() > 2;
    }

    // A run that no other run crosses is a match by itself: taken whole
    // into `out`, as the search from its first cell would take it.
    template <class W>
    bool TakeLoneRun(const W& line, int first, int length, sMatch* out)
    {
        constexpr uint16_t across = sVerticalWalker<A>::kRunFlag ^ sHorizontalWalker<A>::kRunFlag ^ W::kRunFlag;
        const int end = first + length;
        for (int p = first; p < end; ++p)
            if ((m_inRun[static_cast<std::size_t>(line.Index(p))] & across) != 0)
                return false;
        sMatch::tRun& run = NextRun(out);
        if (run.capacity() < static_cast<std::size_t>(length))
            run.reserve(static_cast<std::size_t>(length));
        for (int p = first; p < end; ++p) {
            run.push_back(line.Coord(p));
            m_accessor.SetMark(line.Index(p), 1);
        }
        return true;
    }

    // The next run of `out` to fill, empty.  Runs past the first
    // m_runsWritten are left from an earlier search and lend their storage.
    sMatch::tRun& NextRun(sMatch* out)
    {
        std::vector<sMatch::tRun>& runs = out->m_runs;
        if (m_runsWritten == runs.size())
            runs.emplace_back();
        sMatch::tRun& run = runs[m_runsWritten++];
        run.clear();
        return run;
    }

    // Flags the cells of every straight run of three or more (steel and
    // empty cells in none) and lists the runs; false when there is none.
    bool MarkRunCells()
    {
        m_runStarts.clear();
        const int w = m_accessor.GetSizeX();
        const int h = m_accessor.GetSizeY();
        FindRunLines(w, h);
        for (int y = 0; y < h; ++y)
            if (m_rowRuns[static_cast<std::size_t>(y)] != 0)
                MarkRuns(sHorizontalWalker<A>{&m_accessor, y});
        for (int x = 0; x < w; ++x)
            if (m_columnRuns[static_cast<std::size_t>(x)] != 0)
                MarkRuns(sVerticalWalker<A>{&m_accessor, x});
        return !m_runStarts.empty();
    }
    // Which rows and columns may hold a run: each cell against the two
    // before it in its row and the two above it in its column.  Three
    // steel or empty cells count here too (MarkRuns leaves them out); the
    // loops run along the rows without a branch on the colours.
    void FindRunLines(int w, int h)
    {
        m_rowRuns.resize(static_cast<std::size_t>(h));
        m_columnRuns.resize(static_cast<std::size_t>(w));
        uint16_t* columns = m_columnRuns.data();
        for (int x = 0; x < w; ++x)
            columns[x] = 0;
        for (int y = 0; y < h; ++y) {
            uint16_t row = 0;
            if (w >= 3) {
                eChipColor b = ColorAt(1, y);
                bool same = ColorAt(0, y) == b;
                for (int x = 2; x < w; ++x) {
                    const eChipColor c = ColorAt(x, y);
                    const bool next = b == c;
                    row |= same & next;
                    same = next;
                    b = c;
                }
            }
            m_rowRuns[static_cast<std::size_t>(y)] = row;
            if (y >= 2)
                for (int x = 0; x < w; ++x) {
                    const eChipColor c = ColorAt(x, y);
                    columns[x] |= (c == ColorAt(x, y - 1)) & (c == ColorAt(x, y - 2));
                }
        }
    }
    eChipColor ColorAt(int x, int y) const { return m_accessor.GetColor(m_accessor.GetIndex(x, y)); }
    static bool Matchable(eChipColor c) { return (c != CHIP_STEEL) & (c != CHIP_EMPTY); }
    // One line's runs, three neighbours at a time.
    template <class W>
    void MarkRuns(const W& line)
    {
        const int length = line.Length();
        if (length < 3)
            return;
        eChipColor a = m_accessor.GetColor(line.Index(0));
        eChipColor b = m_accessor.GetColor(line.Index(1));
        bool running = false;
        for (int p = 2; p < length; ++p) {
            const eChipColor c = m_accessor.GetColor(line.Index(p));
            const bool three = (a == b) & (b == c) & Matchable(a);
            if (three) {
                if (running) {
                    ++m_runStarts.back().length;
                } else {
                    if (m_runStarts.empty())
                        m_inRun.assign(static_cast<std::size_t>(m_accessor.GetSizeX() * m_accessor.GetSizeY()), 0);
                    m_runStarts.push_back(sRunStart{line.Coord(p - 2), 3, W::kRunFlag});
                    m_inRun[static_cast<std::size_t>(line.Index(p - 2))] |= W::kRunFlag;
                    m_inRun[static_cast<std::size_t>(line.Index(p - 1))] |= W::kRunFlag;
                }
                m_inRun[static_cast<std::size_t>(line.Index(p))] |= W::kRunFlag;
            }
            running = three;
            a = b;
            b = c;
        }
    }

    void Across(const sVerticalWalker<A>& w, int row, sMatch* out)
    {
        Sibling(w.column, out, sHorizontalWalker<A>{&m_accessor, row});
    }
    void Across(const sHorizontalWalker<A>& w, int column, sMatch* out)
    {
        Sibling(w.row, out, sVerticalWalker<A>{&m_accessor, column});
    }

    void ClearMarks() { m_accessor.Prepare(); }

    // The single check's match, kept for its room.
    sMatch m_scratch;
    // The runs of the match being searched that this search wrote.
    std::size_t m_runsWritten = 0;
    // GetAllMatches' first pass: each straight run of three or more, and
    // per cell the flags of the runs through it, which the search then
    // trusts while m_runsKnown.  The flags are not of a char type: a store
    // through one may alias anything, so the compiler would reload the
    // grid's size and colours after each.
    struct sRunStart {
        sMatchCoord first;
        int length;
        uint16_t flag;  // the walker's kRunFlag

        bool operator<(const sRunStart& o) const { return first < o.first; }
    };
    std::vector<sRunStart> m_runStarts;
    std::vector<uint16_t> m_inRun;
    bool m_runsKnown = false;
    // Per row and per column: whether it may hold a run.
    std::vector<uint16_t> m_rowRuns;
    std::vector<uint16_t> m_columnRuns;
};

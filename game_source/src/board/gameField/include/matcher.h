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
//     std::vector<sMatch*> all;
//     matcher.GetAllMatches(all);                    // every match; the caller deletes them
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
    int Length() const { return accessor->GetSizeY(); }
    int Index(int position) const { return accessor->GetIndex(column, position); }
    sMatchCoord Coord(int position) const { return sMatchCoord{column, position}; }

    A* accessor;
    int column;
};

// Walks one row along its columns.
template <class A>
struct sHorizontalWalker {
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
        ClearMarks();
        if (x < 0 || y < 0 || x >= m_accessor.GetSizeX() || y >= m_accessor.GetSizeY())
            return out->GetCellsCount() > 2;
        if (m_accessor.GetMark(m_accessor.GetIndex(x, y)) == 0) {
            FindSiblingMatch(y, out, sVerticalWalker<A>{&m_accessor, x});
            FindSiblingMatch(x, out, sHorizontalWalker<A>{&m_accessor, y});
        }
        return out->GetCellsCount() > 2;
    }
    bool CheckMatch(int x, int y)
    {
        m_scratch.m_runs.clear();
        return CheckMatch(x, y, &m_scratch);
    }

    // The run through position `start` of the walker's line, when it is at
    // least three long and holds a cell besides the start that no earlier
    // run took: appended to `out`, then every newly taken cell of it
    // searched across.
    template <class W>
    void FindSiblingMatch(int start, sMatch* out, W walker)
    {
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
        out->m_runs.emplace_back();
        sMatch::tRun& run = out->m_runs.back();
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

    // Every match on the grid, each one connected group of runs, in the
    // column-major order of their first cells.  The caller owns them.
    //
    // A search from a cell that lies in no straight run of three finds
    // nothing and marks nothing, so one plain pass over the rows and the
    // columns first picks the cells a search may start from; a grid
    // without a line costs that pass alone.
    void GetAllMatches(std::vector<sMatch*>& out)
    {
        ClearMarks();
        m_scratch.m_runs.clear();
        const int w = m_accessor.GetSizeX();
        const int h = m_accessor.GetSizeY();
        if (!MarkRunCells(w, h))
            return;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const int index = m_accessor.GetIndex(x, y);
                if (m_inRun[static_cast<std::size_t>(index)] == 0 || m_accessor.GetMark(index) != 0)
                    continue;
                FindSiblingMatch(y, &m_scratch, sVerticalWalker<A>{&m_accessor, x});
                if (m_scratch.empty())
                    FindSiblingMatch(x, &m_scratch, sHorizontalWalker<A>{&m_accessor, y});
                if (!m_scratch.empty()) {
                    out.push_back(new sMatch(std::move(m_scratch)));
                    m_scratch.m_runs.clear();
                }
            }
    }

    A& GetAccessor() { return m_accessor; }
    const A& GetAccessor() const { return m_accessor; }

protected:
    A m_accessor;

private:
    bool SameKind(int index, eChipColor kind) const { return m_accessor.GetColor(index) == kind; }

    // Flags the cells of every straight run of three or more (steel and
    // empty cells in none); false when there is none.
    bool MarkRunCells(int w, int h)
    {
        m_inRun.assign(static_cast<std::size_t>(w * h), 0);
        bool any = false;
        for (int y = 0; y < h; ++y)
            any = MarkRuns(sHorizontalWalker<A>{&m_accessor, y}) || any;
        for (int x = 0; x < w; ++x)
            any = MarkRuns(sVerticalWalker<A>{&m_accessor, x}) || any;
        return any;
    }
    template <class W>
    bool MarkRuns(const W& line)
    {
        bool any = false;
        const int length = line.Length();
        for (int begin = 0; begin < length;) {
            const eChipColor kind = m_accessor.GetColor(line.Index(begin));
            int end = begin + 1;
            if (kind != CHIP_STEEL && kind != CHIP_EMPTY)
                while (end < length && SameKind(line.Index(end), kind))
                    ++end;
            if (end - begin >= 3) {
                any = true;
                for (int p = begin; p < end; ++p)
                    m_inRun[static_cast<std::size_t>(line.Index(p))] = 1;
            }
            begin = end;
        }
        return any;
    }

    void Across(const sVerticalWalker<A>& w, int row, sMatch* out)
    {
        FindSiblingMatch(w.column, out, sHorizontalWalker<A>{&m_accessor, row});
    }
    void Across(const sHorizontalWalker<A>& w, int column, sMatch* out)
    {
        FindSiblingMatch(w.row, out, sVerticalWalker<A>{&m_accessor, column});
    }

    void ClearMarks() { m_accessor.Prepare(); }

    // The single check's match, kept for its room.
    sMatch m_scratch;
    // Per cell: in a straight run of three (GetAllMatches' first pass).
    std::vector<uint8_t> m_inRun;
};

// Match finding: the shapes runs make (rows, columns, L, T, cross, five in
// a row), what ends a run (steel, empty and locked cells), blocked chips
// matching their colour, the order of the matches, and the field's
// matcher: one effect per match, the totem board's colours, the shared id
// of a swap's two matches and the random bonus of a big match.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "match3_effect.h"
#include "match3_level.h"
#include "matcher.h"
#include "support_move.h"

namespace {

// A grid of letters: R G B O Y P W a colour, S steel, '.' empty.
struct sLetterGrid {
    int GetIndex(int x, int y) const { return x + y * GetSizeX(); }
    cChipType GetType(int index) const
    {
        static const std::string kLetters = "RGBOYPWS";
        const char c = rows[static_cast<std::size_t>(index / GetSizeX())][static_cast<std::size_t>(index % GetSizeX())];
        const std::size_t colour = kLetters.find(c);
        return colour == std::string::npos ? cChipType() : cChipType(static_cast<eChipColor>(colour), false);
    }
    eChipColor GetColor(int index) const { return GetType(index).m_color; }
    void Prepare() { marks.assign(marks.size(), 0); }
    int GetMark(int index) const { return marks[static_cast<std::size_t>(index)]; }
    void SetMark(int index, int mark) { marks[static_cast<std::size_t>(index)] = mark; }
    int GetSizeX() const { return static_cast<int>(rows[0].size()); }
    int GetSizeY() const { return static_cast<int>(rows.size()); }

    std::vector<std::string> rows;
    std::vector<int> marks;
};

cMatcher<sLetterGrid> MatcherOf(const std::vector<std::string>& rows)
{
    sLetterGrid grid{rows, std::vector<int>(rows.size() * rows[0].size(), 0)};
    return cMatcher<sLetterGrid>(grid);
}

// "x,y x,y x,y" per run, runs joined by " | ".
std::string Text(const sMatch& match)
{
    std::ostringstream out;
    for (std::size_t r = 0; r < match.m_runs.size(); ++r) {
        if (r != 0)
            out << " | ";
        for (std::size_t i = 0; i < match.m_runs[r].size(); ++i)
            out << (i != 0 ? " " : "") << match.m_runs[r][i].x << "," << match.m_runs[r][i].y;
    }
    return out.str();
}

std::vector<std::string> AllMatches(const std::vector<std::string>& rows, std::vector<int>* counts = nullptr)
{
    cMatcher<sLetterGrid> matcher = MatcherOf(rows);
    std::vector<sMatch> found;
    matcher.GetAllMatches(found);
    std::vector<std::string> out;
    for (const sMatch& m : found) {
        out.push_back(Text(m));
        if (counts != nullptr)
            counts->push_back(m.GetCellsCount());
    }
    return out;
}

TEST(MatchShapesTest, RunsOfThreeOrMoreInRowsAndColumnsAndTheShapesTheyMake)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<std::string> matches;
        std::vector<int> cells;
    } cases[] = {
        {"a column of three under a blue chip", {"..B..", "..R..", "..R..", "..R..", "....."}, {"2,1 2,2 2,3"}, {3}},
        {"a row of three", {".....", ".GGG.", "....."}, {"1,1 2,1 3,1"}, {3}},
        {"two of a colour are no match", {"RR.RR", "B.B.B"}, {}, {}},
        {"a row of five", {"OOOOO"}, {"0,0 1,0 2,0 3,0 4,0"}, {5}},
        {"steel ends a run", {"RRSR.", "SSS.."}, {}, {}},
        {"an empty cell ends a run", {"RR.RR"}, {}, {}},
        {"an L shape: one match, the corner in both runs",
         {"R....", "R....", "RRR.."}, {"0,0 0,1 0,2 | 0,2 1,2 2,2"}, {5}},
        {"a T shape", {"PPP..", ".P...", ".P..."}, {"0,0 1,0 2,0 | 1,0 1,1 1,2"}, {5}},
        {"a cross: its row is met first", {".W.", "WWW", ".W."}, {"0,1 1,1 2,1 | 1,0 1,1 1,2"}, {5}},
        {"two runs side by side are two matches, leftmost first",
         {"...YYY", "B.....", "B.....", "B....."}, {"0,1 0,2 0,3", "3,0 4,0 5,0"}, {3, 3}},
        {"a column of four with a row through its foot",
         {"G...", "G...", "G...", "GGG."}, {"0,0 0,1 0,2 0,3 | 0,3 1,3 2,3"}, {6}},
        {"two colours side by side", {"RRRBBB"}, {"0,0 1,0 2,0", "3,0 4,0 5,0"}, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> cells;
        EXPECT_EQ(AllMatches(c.rows, &cells), c.matches);
        EXPECT_EQ(cells, c.cells);
    }
}

TEST(MatchShapesTest, ACheckFindsTheLineThroughItsCellOnly)
{
    const std::vector<std::string> rows = {"..B..", "..R..", "..R..", "..R..", "GG.GG"};
    cMatcher<sLetterGrid> matcher = MatcherOf(rows);
    struct Case {
        int x, y;
        bool match;
        const char* runs;
    } cases[] = {{2, 3, true, "2,1 2,2 2,3"}, {2, 1, true, "2,1 2,2 2,3"}, {2, 0, false, ""},
                 {0, 4, false, ""},           {2, 4, false, ""}};
    for (const Case& c : cases) {
        sMatch match;
        EXPECT_EQ(matcher.CheckMatch(c.x, c.y, &match), c.match) << c.x << "," << c.y;
        EXPECT_EQ(Text(match), c.runs) << c.x << "," << c.y;
        EXPECT_EQ(matcher.CheckMatch(c.x, c.y), c.match);
    }
    // The check reads the marks afresh each time: the same cell again.
    sMatch again;
    EXPECT_TRUE(matcher.CheckMatch(2, 2, &again));
    EXPECT_EQ(again.GetCellsCount(), 3);
}

// The plain search: from every cell in column-major order that no match
// took yet, its column and then (when that holds none) its row.
std::vector<std::string> PlainSearch(cMatcher<sLetterGrid>& matcher)
{
    sLetterGrid& grid = matcher.GetAccessor();
    grid.Prepare();
    std::vector<std::string> out;
    for (int x = 0; x < grid.GetSizeX(); ++x)
        for (int y = 0; y < grid.GetSizeY(); ++y) {
            if (grid.GetMark(grid.GetIndex(x, y)) != 0)
                continue;
            sMatch match;
            matcher.FindSiblingMatch(y, &match, sVerticalWalker<sLetterGrid>{&grid, x});
            if (match.empty())
                matcher.FindSiblingMatch(x, &match, sHorizontalWalker<sLetterGrid>{&grid, y});
            if (!match.empty())
                out.push_back(Text(match));
        }
    return out;
}

TEST(MatchShapesTest, EveryMatchAsThePlainSearchFindsItOnRandomGrids)
{
    // Two common colours, a rare one, steel and holes: many lines, crossings
    // and blocks.  One matcher and one kept list go through every grid, of
    // every size up to 9 x 9, so that nothing of one search shows in the next.
    std::mt19937 random(11);
    const std::string letters = "RRRGGGBS.";
    cMatcher<sLetterGrid> matcher = MatcherOf({"R"});
    std::vector<sMatch> kept;
    int shapes = 0;
    for (int n = 0; n < 1500; ++n) {
        const int w = 1 + static_cast<int>(random() % 9);
        const int h = 1 + static_cast<int>(random() % 9);
        std::vector<std::string> rows(static_cast<std::size_t>(h));
        for (std::string& row : rows)
            for (int x = 0; x < w; ++x)
                row += letters[random() % letters.size()];
        sLetterGrid& grid = matcher.GetAccessor();
        grid.rows = rows;
        grid.marks.assign(static_cast<std::size_t>(w * h), 0);

        matcher.GetAllMatches(kept);
        std::vector<std::string> found;
        std::vector<std::string> cells(rows.size(), std::string(static_cast<std::size_t>(w), '-'));
        for (const sMatch& m : kept) {
            found.push_back(Text(m));
            shapes += m.m_runs.size() > 1 ? 1 : 0;
            for (const sMatch::tRun& run : m.m_runs)
                for (const sMatchCoord& c : run)
                    cells[static_cast<std::size_t>(c.y)][static_cast<std::size_t>(c.x)] = 'm';
        }
        std::string shown;
        for (const std::string& row : rows)
            shown += row + "/";
        ASSERT_EQ(found, PlainSearch(matcher)) << shown;
        // A check through a cell finds a line exactly where a match lies.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(matcher.CheckMatch(x, y), cells[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'm')
                    << shown << " at " << x << "," << y;
    }
    EXPECT_GT(shapes, 100) << "the grids hold L, T and cross shapes";
}

// --- The field's matcher ---------------------------------------------------------------

class FieldMatcherTest : public MoveLoopTest {
protected:
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        Field().m_refillEnabled = false;
    }
    std::vector<v2::cMatch3*> Effects()
    {
        std::vector<v2::cMatch3*> out;
        for (cGameEffect* e : Field().GetLiveEffects().Items())
            if (v2::cMatch3* m = dynamic_cast<v2::cMatch3*>(e))
                out.push_back(m);
        return out;
    }
};

TEST_F(FieldMatcherTest, LockedCellsAreEmptyAndBlockedChipsMatchTheirColour)
{
    ASSERT_TRUE(Layout({"RRR.....", "GgG.....", "........", "OOO....."}));
    Field().GetCell(1, 3)->m_locked = true;  // the orange row is cut
    cGameFieldMatcher& matcher = Field().GetMatcher();
    EXPECT_TRUE(matcher.CheckMatch(0, 0));
    EXPECT_TRUE(matcher.CheckMatch(1, 1)) << "a blocked chip in a run of its colour";
    EXPECT_FALSE(matcher.CheckMatch(0, 3)) << "no line through a locked cell";
    std::vector<sMatch> all;
    matcher.GetAllMatches(all);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(FieldMatcherTest, TheCascadeCheckStartsOneEffectPerMatchAndCountsIt)
{
    ASSERT_TRUE(Layout({"RRR.....", "........", ".......B", ".......B", ".......B"}));
    profile->GetStat().m_timeSinceLastMatch = 5.f;
    Field().GetMatcher().Match();
    const std::vector<v2::cMatch3*> effects = Effects();
    ASSERT_EQ(effects.size(), 2u);
    for (v2::cMatch3* e : effects) {
        EXPECT_EQ(e->m_tag, 11);
        EXPECT_EQ(e->m_doubleMatchId, 0);
    }
    EXPECT_EQ(Field().m_comboLength, 2);
    EXPECT_FLOAT_EQ(profile->GetStat().m_timeSinceLastMatch, 0.f);
    // The cascade check tells no totem and offers no bonus.
    EXPECT_TRUE(others.totems.empty());
    EXPECT_TRUE(others.randomBonuses.empty());
    // Its cells are claimed: the next check finds nothing.
    Field().GetMatcher().Match();
    EXPECT_EQ(Effects().size(), 2u);
}

TEST_F(FieldMatcherTest, ASwapsTwoMatchesShareAnIdAndReachTheTotemsInOneCall)
{
    // After the swap of (2, 0) and (2, 1): red at (2, 1) completes the
    // lower row, green at (2, 0) the upper one.
    ASSERT_TRUE(Layout({"GGRG....", "RRGR....", "........", "O.......", "O.......", "B......."}));
    sCell& upper = *Field().GetCell(2, 0);
    sCell& lower = *Field().GetCell(2, 1);
    upper.SwapChip(lower);
    const int id = Field().GetMatcher().GetNextDoubleMatchId();
    EXPECT_TRUE(Field().GetMatcher().Match(lower, upper));
    EXPECT_EQ(others.totems, std::vector<std::string>{"0+1"});
    std::vector<v2::cMatch3*> effects = Effects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0]->m_doubleMatchId, id);
    EXPECT_EQ(effects[1]->m_doubleMatchId, id);
    EXPECT_EQ(Field().GetMatcher().GetNextDoubleMatchId(), id + 1);
    // The id wraps from the last one back to 1.
    Field().GetMatcher().SetNextDoubleMatchId(cGameFieldMatcher::kLastDoubleMatchId);
    ASSERT_TRUE(Layout({"........", "........", "........", "........", "........", "........", "WWYW....", "YYWY...."}));
    sCell& a = *Field().GetCell(2, 6);
    sCell& b = *Field().GetCell(2, 7);
    a.SwapChip(b);
    EXPECT_TRUE(Field().GetMatcher().Match(b, a));
    EXPECT_EQ(Effects().back()->m_doubleMatchId, cGameFieldMatcher::kLastDoubleMatchId);
    EXPECT_EQ(Field().GetMatcher().GetNextDoubleMatchId(), 1);
}

TEST_F(FieldMatcherTest, AMatchOfMoreThanThreeCellsOffersARandomBonusOutsidePuzzles)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int mode;
        std::vector<std::string> totems;
        std::vector<int> bonuses;
    } cases[] = {
        {"three", {"RRR....."}, Match3Level::MODE_TIMED, {"0"}, {}},
        {"four", {"RRRR...."}, Match3Level::MODE_TIMED, {"0"}, {4}},
        {"an L of five", {"R.......", "R.......", "RRR....."}, Match3Level::MODE_CLASSIC, {"0"}, {5}},
        {"four in a puzzle", {"RRRR...."}, Match3Level::MODE_PUZZLE, {"0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field().Reset();
        Field().m_refillEnabled = false;
        others = sRecordingParts();
        others.InstallInto(Field().GetParts());
        profile->GetLevel().m_mode = c.mode;
        ASSERT_TRUE(Layout(c.rows));
        EXPECT_NE(Field().GetMatcher().Match(*Field().GetCell(0, 0), true), nullptr);
        EXPECT_EQ(others.totems, c.totems);
        EXPECT_EQ(others.randomBonuses, c.bonuses);
        // Without a line there is nothing to start.
        EXPECT_EQ(Field().GetMatcher().Match(*Field().GetCell(7, 7), true), nullptr);
        Frames(1, 0.f);
    }
}

}  // namespace

// Move hints: the moves the finder lists for small layouts (the four line
// patterns, blocked targets, locked and empty cells, steel, a swap that
// works both ways listed once, a grid without moves), the finder held to a
// plain swap-and-look search over many random grids, the key of a move,
// and the arrows: one hint for 3 seconds or while its move stays, many
// hints for a time with 32 pooled arrows, and a hint asked for while
// arrows are still going away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "match_hints.h"
#include "support_board.h"

namespace {

class MatchHintsTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (HasFatalFailure())
            return;
        hints.Init(&Field());
    }

    // Only these chips on the grid ('.' empty).
    void Layout(const std::vector<std::string>& rows)
    {
        for (sCell& cell : Field().GetCells())
            cell.Reset();
        ASSERT_TRUE(BoardTest::Layout(rows));
    }
    // The moves found, "x,y>x,y" (the chip that moves, then its target),
    // in key order.
    std::vector<std::string> Moves()
    {
        std::vector<sMatchHint> found;
        cMatchHelper(&Field()).findHints(found);
        std::vector<std::string> out;
        for (std::size_t i = 1; i < found.size(); ++i)
            EXPECT_LT(found[i - 1].key, found[i].key) << "in key order, each swap once";
        for (const sMatchHint& h : found)
            out.push_back(std::to_string(h.cell->m_column) + "," + std::to_string(h.cell->m_row) + ">" +
                          std::to_string(h.target->m_column) + "," + std::to_string(h.target->m_row));
        for (const sCell& cell : Field().GetCells())
            EXPECT_EQ(cell.m_hintMask, 0) << "the masks are cleared after a search";
        return out;
    }
    // The same by the rules, on a plain grid of the colours of the unlocked
    // chips: a chip that is neither steel nor blocked moves into a
    // neighbour's cell whose chip is not blocked (neither cell locked), its
    // own cell left empty, and that is a move when it then stands in a line
    // of three of its colour.  A swap is listed once, by the chip left of or
    // above the other when its move works, otherwise by the other.
    std::vector<std::string> PlainMoves()
    {
        const auto colour = [this](int x, int y) {
            const sCell* c = Field().GetCell(x, y);
            return c == nullptr || c->m_locked || c->m_chip == nullptr ? -1 : static_cast<int>(c->m_chip->GetColor());
        };
        const auto moves = [&](int x, int y, int tx, int ty) {
            for (const sCell* c : {Field().GetCell(x, y), Field().GetCell(tx, ty)})
                if (c == nullptr || c->m_locked || c->m_chip == nullptr || c->m_chip->IsBlocked())
                    return false;
            const int c = colour(x, y);
            if (c == CHIP_STEEL)
                return false;
            const auto at = [&](int i, int j) { return i == x && j == y ? -1 : i == tx && j == ty ? c : colour(i, j); };
            for (const std::pair<int, int>& axis : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
                int run = 1;
                for (int k = 1; at(tx + k * axis.first, ty + k * axis.second) == c; ++k)
                    ++run;
                for (int k = 1; at(tx - k * axis.first, ty - k * axis.second) == c; ++k)
                    ++run;
                if (run >= 3)
                    return true;
            }
            return false;
        };
        const auto name = [](int x, int y, int tx, int ty) {
            return std::to_string(x) + "," + std::to_string(y) + ">" + std::to_string(tx) + "," + std::to_string(ty);
        };
        std::vector<std::pair<unsigned, std::string>> found;
        for (int x = 0; x < Field().GetWidth(); ++x)
            for (int y = 0; y < Field().GetHeight(); ++y)
                for (const std::pair<int, int>& to : {std::make_pair(x + 1, y), std::make_pair(x, y + 1)}) {
                    const sCell* b = Field().GetCell(to.first, to.second);
                    if (b == nullptr)
                        continue;
                    const unsigned key = sMatchHint::MakeKey(*Field().GetCell(x, y), *b);
                    if (moves(x, y, to.first, to.second))
                        found.emplace_back(key, name(x, y, to.first, to.second));
                    else if (moves(to.first, to.second, x, y))
                        found.emplace_back(key, name(to.first, to.second, x, y));
                }
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (const auto& f : found)
            out.push_back(f.second);
        return out;
    }
    void NoMoves() { Layout(RowsWithoutMoves()); }
    void Update(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            hints.UpdateHints(1.f / 30.f);
        }
    }
    int Arrows()
    {
        int n = 0;
        for (const cMatchHintManager::sHintEffect& e : hints.GetEffects())
            n += e.arrow != nullptr && e.arrow->IsVisible() ? 1 : 0;
        return n;
    }
    int Live()
    {
        int n = 0;
        for (const cMatchHintManager::sHintEffect& e : hints.GetEffects())
            n += e.disappearing ? 0 : 1;
        return n;
    }

    cMatchHintManager hints;
};

TEST_F(MatchHintsTest, TheMovesOfALayout)
{
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> moves;
        int lock_x = -1, lock_y = -1;  // a cell locked before the search
    } cases[] = {
        {"straight on past the target", {"RGRR"}, {"0,0>1,0"}},
        {"across the target", {".R.", "RGR"}, {"1,0>1,1"}},
        {"two on one side", {"GR", "RG", "R."}, {"1,0>0,0"}},
        {"two on the other side", {"RG", ".R", ".R"}, {"0,0>1,0"}},
        {"upwards", {"B", "B", "G", "B"}, {"0,3>0,2"}},
        {"a blocked target does not move", {"RgRR"}, {}},
        {"a blocked chip completes a line", {"RGrr"}, {"0,0>1,0"}},
        {"onto steel", {"RSRR"}, {"0,0>1,0"}},
        {"steel completes no line", {"SGSS"}, {}},
        {"an empty target", {"R.RR"}, {}},
        {"a locked cell of the line", {"RGRR"}, {}, 3, 0},
        {"a locked target", {"RGRR"}, {}, 1, 0},
        {"both ways: listed once", {"RGRR", "G...", "G..."}, {"0,0>1,0"}},
        {"two moves in key order", {"RGRR", "....", "BBGB"}, {"0,0>1,0", "3,2>2,2"}},
        {"none", {"RGBO", "GBOR"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout(c.rows);
        if (c.lock_x >= 0)
            Field().GetCell(c.lock_x, c.lock_y)->m_locked = true;
        EXPECT_EQ(Moves(), c.moves);
        // A chip's move has a target exactly when one of the four patterns
        // holds for it and the neighbour holds a chip that is not blocked.
        cMatchHelper helper(&Field());
        const cMatchCheck check(&helper);
        for (sCell& cell : Field().GetCells()) {
            if (cell.m_chip == nullptr)
                continue;
            for (eDirection d : {DIRECTION_UP, DIRECTION_DOWN, DIRECTION_RIGHT, DIRECTION_LEFT}) {
                const sCell* target = helper.checkCell(cell, d);
                bool pattern = false;
                for (const cMatchCheck::tPattern* p :
                     {&cMatchHelper::MatchCheckConnectCoords, &cMatchHelper::MatchCheckMoveInCoords,
                      &cMatchHelper::MatchCheckMoveTopCoords, &cMatchHelper::MatchCheckMoveBottomCoords})
                    pattern = pattern || check.willMatch(cell, *p);
                const int dx = d == DIRECTION_RIGHT ? 1 : d == DIRECTION_LEFT ? -1 : 0;
                const int dy = d == DIRECTION_DOWN ? 1 : d == DIRECTION_UP ? -1 : 0;
                const sCell* next = Field().GetCell(cell.m_column + dx, cell.m_row + dy);
                const bool free = next != nullptr && next->m_chip != nullptr && !next->m_chip->IsBlocked();
                EXPECT_EQ(target != nullptr, pattern && free) << cell.m_column << "," << cell.m_row << " " << d;
            }
        }
    }
}

TEST_F(MatchHintsTest, TheMovesOfRandomGridsAreThoseOfAPlainSearch)
{
    // Few colours, so that moves are many; steel, empty and locked cells,
    // blocked chips and chips with other bonuses among them.
    const struct {
        const char* name;
        const char* letters;  // drawn from evenly; 's' a steel chip, 'b' a blocked one
        int empty, locked, bonus;  // in a hundred cells
    } kinds[] = {
        {"three colours", "RGB", 0, 0, 0},
        {"four colours, steel, blocked", "RGBOSbb", 5, 0, 0},
        {"three colours, locked and empty cells, bonuses", "RGBb", 10, 10, 15},
        {"five colours, everything", "RGBOYSb", 8, 8, 10},
    };
    const char* bonuses[] = {"dynamite_bonus", "hint_bonus", "linear_explosion_bonus"};
    int moves = 0;
    int withBonus = 0;
    for (const auto& kind : kinds)
        for (unsigned seed = 1; seed <= 60; ++seed) {
            std::mt19937 random(seed);
            const auto percent = [&random](int p) { return static_cast<int>(random() % 100u) < p; };
            const std::string letters = kind.letters;
            std::vector<std::string> rows;
            for (int y = 0; y < Field().GetHeight(); ++y) {
                std::string row;
                for (int x = 0; x < Field().GetWidth(); ++x) {
                    char c = letters[random() % letters.size()];
                    if (c == 'b')
                        c = static_cast<char>(std::tolower("RGB"[random() % 3u]));
                    row += percent(kind.empty) ? '.' : c;
                }
                rows.push_back(row);
            }
            Layout(rows);
            for (sCell& cell : Field().GetCells()) {
                if (cell.m_chip != nullptr && !cell.m_chip->IsBlocked() && percent(kind.bonus)) {
                    cell.m_chip->CreateBonus(bonuses[random() % 3u], 1);
                    withBonus += cell.m_chip->GetBonus() != nullptr ? 1 : 0;
                }
                cell.m_locked = percent(kind.locked);
            }
            SCOPED_TRACE(std::string(kind.name) + ", seed " + std::to_string(seed) + "\n" + Letters());
            const std::vector<std::string> plain = PlainMoves();
            EXPECT_EQ(Moves(), plain);
            moves += static_cast<int>(plain.size());
            for (sCell& cell : Field().GetCells())
                cell.m_locked = false;
        }
    EXPECT_GT(moves, 1000) << "the grids hold moves";
    EXPECT_GT(withBonus, 100) << "the grids hold bonuses";
}

TEST_F(MatchHintsTest, AMovesKeyIsTheSameBothWays)
{
    Layout({"RG"});
    const sCell& a = *Field().GetCell(0, 0);
    const sCell& b = *Field().GetCell(7, 6);
    EXPECT_EQ(sMatchHint::MakeKey(a, b), sMatchHint::MakeKey(b, a));
    EXPECT_EQ(sMatchHint::MakeKey(a, b), 0u + 256u * (7u * 16u + 6u));
    // Every cell of the grid packs into a byte of its own.
    std::vector<unsigned> bytes;
    for (const sCell& cell : Field().GetCells())
        bytes.push_back(sMatchHint::MakeKey(cell, cell) & 0xffu);
    std::sort(bytes.begin(), bytes.end());
    EXPECT_EQ(std::unique(bytes.begin(), bytes.end()), bytes.end());
    NoMoves();
    EXPECT_TRUE(Moves().empty());
}

TEST_F(MatchHintsTest, OneHintShowsOneArrowWhileItsMoveStaysForThreeSeconds)
{
    Layout({".R.", "RGR"});
    EXPECT_EQ(hints.GetFreeArrows().size(), 32u);
    hints.ShowOneHint();
    Update(1);
    ASSERT_EQ(hints.GetEffects().size(), 1u);
    cGameObject* arrow = hints.GetEffects()[0].arrow;
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->IsVisible());
    EXPECT_EQ(arrow->GetParent(), board->GetEffectRoot());
    // Between the two cells, turned for a move down, over everything.
    const cMatrix4x4& m = arrow->geometry().GetLocalMatrix();
    const cVector3d mid = (CellCenter(1, 0) + CellCenter(1, 1)) * 0.5f;
    EXPECT_FLOAT_EQ(m.m[12], mid.x);
    EXPECT_FLOAT_EQ(m.m[13], mid.y);
    EXPECT_FLOAT_EQ(m.m[14], -1000.f);
    EXPECT_NEAR(m.m[1], 1.f, 1e-5f);
    EXPECT_TRUE(arrow->motion().IsPlaying("hint_appear"));
    // Asking again, or for many, while it shows changes nothing.
    hints.ShowOneHint();
    Update(80);
    EXPECT_EQ(hints.GetEffects().size(), 1u);
    EXPECT_FALSE(hints.GetEffects()[0].disappearing);
    // After 3 s it goes; once gone its arrow is free again.
    Update(12);
    ASSERT_EQ(hints.GetEffects().size(), 1u);
    EXPECT_TRUE(hints.GetEffects()[0].disappearing);
    EXPECT_TRUE(arrow->motion().IsPlaying("hint_disappear"));
    EXPECT_EQ(hints.GetWanted(), 0);
    Update(12);
    EXPECT_TRUE(hints.GetEffects().empty());
    EXPECT_FALSE(arrow->IsVisible());
    EXPECT_EQ(hints.GetFreeArrows().size(), 32u);
}

TEST_F(MatchHintsTest, OneHintGoesWhenItsMoveIsGone)
{
    Layout({".R.", "RGR"});
    hints.ShowOneHint();
    Update(2);
    ASSERT_EQ(Live(), 1);
    Field().GetCell(2, 1)->Reset();
    Update(1);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(hints.GetWanted(), 0);
    EXPECT_FALSE(hints.IsSingle());
}

TEST_F(MatchHintsTest, ManyHintsShowAnArrowForEveryMoveOutOf32)
{
    // Rows of R R G: every G can be swapped in many ways.
    std::vector<std::string> rows(8, "RRGRRGRR");
    Layout(rows);
    const std::size_t moves = Moves().size();
    ASSERT_EQ(moves, 112u) << "every swap of the grid";
    hints.ShowManyHints(5.f);
    Update(1);
    EXPECT_EQ(hints.GetEffects().size(), moves);
    EXPECT_EQ(Arrows(), 32);
    EXPECT_TRUE(hints.GetFreeArrows().empty());
    for (std::size_t i = 1; i < hints.GetEffects().size(); ++i)
        EXPECT_LT(hints.GetEffects()[i - 1].hint.key, hints.GetEffects()[i].hint.key);
    // One hint is not asked for while many show.
    hints.ShowOneHint();
    EXPECT_EQ(hints.GetWanted(), cMatchHintManager::kArrows);
    // The arrows that had appeared go on working.
    Update(10);
    EXPECT_TRUE(hints.GetEffects()[0].arrow->motion().IsPlaying("hint_working"));
    // When the moves are gone, every arrow goes and comes back to the pool.
    NoMoves();
    Update(1);
    EXPECT_EQ(Live(), 0);
    Update(12);
    EXPECT_TRUE(hints.GetEffects().empty());
    EXPECT_EQ(hints.GetFreeArrows().size(), 32u);
}

TEST_F(MatchHintsTest, AHintAskedForWhileArrowsGoShowsOneArrow)
{
    std::vector<std::string> rows(8, "RRGRRGRR");
    Layout(rows);
    hints.ShowManyHints(0.2f);
    Update(8);
    // The time is out: every arrow is going.
    ASSERT_GT(hints.GetEffects().size(), 1u);
    ASSERT_EQ(Live(), 0);
    hints.ShowOneHint();
    for (int i = 0; i < 20; ++i) {
        Update(1);
        EXPECT_EQ(Live(), 1) << i;
    }
    EXPECT_EQ(hints.GetEffects().size(), 1u);
}

TEST_F(MatchHintsTest, AResetHidesEveryArrow)
{
    Layout({"RGRR"});
    hints.ShowManyHints(5.f);
    Update(2);
    ASSERT_EQ(Arrows(), 1);
    hints.Reset();
    EXPECT_TRUE(hints.GetEffects().empty());
    EXPECT_EQ(hints.GetWanted(), 0);
    EXPECT_EQ(hints.GetFreeArrows().size(), 32u);
    for (cGameObject* arrow : hints.GetFreeArrows())
        EXPECT_FALSE(arrow->IsVisible());
}

}  // namespace

// A seeded game of moves on the running board: the empty field fills
// itself, then random valid swaps are played through the touch (a tap on
// one chip, a drag onto its neighbour) until each move's cascades have come
// to rest, with a frame drawn every few frames (move_demo_*.png under the
// test output folder).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chip.h"
#include "match3_level.h"
#include "support_move.h"

namespace {

class MoveDemoTest : public MoveLoopTest {
protected:
    static constexpr int kDrawEvery = 8;

    // The neighbour swaps that would make a line, as (x, y, dx, dy).
    std::vector<std::vector<int>> ValidSwaps()
    {
        std::vector<std::vector<int>> out;
        std::string grid = Letters();
        const int w = Field().GetWidth(), h = Field().GetHeight();
        auto at = [&](const std::string& g, int x, int y) -> char {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return '.';
            const char c = g[static_cast<std::size_t>(y * (w + 1) + x)];
            return c >= 'A' && c <= 'Z' && c != 'S' ? c : '.';
        };
        auto line = [&](const std::string& g, int x, int y) {
            const char c = at(g, x, y);
            if (c == '.')
                return false;
            for (int d = -2; d <= 0; ++d)
                if ((at(g, x + d, y) == c && at(g, x + d + 1, y) == c && at(g, x + d + 2, y) == c) ||
                    (at(g, x, y + d) == c && at(g, x, y + d + 1) == c && at(g, x, y + d + 2) == c))
                    return true;
            return false;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (const auto& d : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
                    const int x2 = x + d.first, y2 = y + d.second;
                    if (at(grid, x, y) == '.' || at(grid, x2, y2) == '.')
                        continue;
                    std::string g = grid;
                    std::swap(g[static_cast<std::size_t>(y * (w + 1) + x)], g[static_cast<std::size_t>(y2 * (w + 1) + x2)]);
                    if (line(g, x, y) || line(g, x2, y2))
                        out.push_back({x, y, d.first, d.second});
                }
        return out;
    }
    void Frame()
    {
        Frames(1, 1.f / 60.f);
        if (++frames % kDrawEvery == 0) {
            char name[64];
            std::snprintf(name, sizeof(name), "move_demo_%03d.png", frames / kDrawEvery);
            sViewImage image;
            Draw(image, name);
        }
    }
    bool PlayToRest()
    {
        for (int i = 0; i < 900; ++i) {
            Frame();
            if (Field().IsIdle())
                return true;
        }
        return false;
    }

    int frames = 0;
};

TEST_F(MoveDemoTest, RandomValidSwapsPlayOutToRest)
{
    std::srand(20240537);
    profile->GetLevel().SetUpTimed(9);
    board->CacheData();
    ASSERT_TRUE(PlayToRest()) << "the empty field fills";
    EXPECT_FALSE(HasLine());
    const int moves = 8;
    for (int move = 0; move < moves; ++move) {
        SCOPED_TRACE(move);
        const std::vector<std::vector<int>> swaps = ValidSwaps();
        ASSERT_FALSE(swaps.empty()) << Letters();
        const std::vector<int>& s = swaps[static_cast<std::size_t>(std::rand()) % swaps.size()];
        // A tap on the chip, then a drag from it onto the neighbour.
        const cVector3d from = CellCenter(s[0], s[1]);
        const cVector3d to = CellCenter(s[0] + s[2], s[1] + s[3]);
        Press(from);
        Frame();
        Release(from);
        Frame();
        if (move == 0) {
            sViewImage selected;
            Draw(selected, "move_demo_selection.png");
            EXPECT_NE(Field().GetSelectedCell(), nullptr);
        }
        Press(from);
        Frame();
        Hold((from + to) * 0.5f);
        ASSERT_FALSE(Field().GetSwappers().empty()) << "the drag swaps";
        Release(to);
        ASSERT_TRUE(PlayToRest());
        EXPECT_FALSE(HasLine()) << Letters();
        EXPECT_EQ(profile->GetLevel().m_movesMade, move + 1);
    }
    EXPECT_GT(profile->GetLevel().m_score, 0);
    std::vector<sCell*> chips;
    Field().GetCellsWithChips(chips, false);
    EXPECT_EQ(chips.size(), 64u) << "refilled after every move";
}

}  // namespace

// The board's searches against the plain code they stand on.
//
//   FindHints/0     the move finder (cMatchHelper::findHints) on a full 8 x 8
//   FindHints/1     field of chips, without a move (0) and with many (1),
//                   beside a plain scan of an int grid that tries each of
//                   the 112 neighbour swaps with a direct three-in-a-row
//                   test.  Goal: ratio within 2.
//   SandSettle/N    one update of the sand's simulation (leak, flow and up
//                   to 21 settling passes) on N columns (30, 60) beside one
//                   plain pass over the same columns.  Goal: ratio within 25.
//
//     scripts/bench board_search
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_compare.h"
#include "chip.h"
#include "game_field.h"
#include "game_scene.h"
#include "match_hints.h"
#include "sand.h"

namespace {

constexpr int kSize = 8;

// The colour of a cell of the two layouts: four colours in diagonal stripes
// (no move at all), or rows of R R G (moves everywhere).
int Colour(int layout, int x, int y) { return layout == 0 ? (x + y) % 4 : (x % 3 == 2 ? 1 : 0); }

// A line of three through (x, y) in the grid.
bool LineAt(const int* g, int x, int y)
{
    const int c = g[x + y * kSize];
    int run = 1;
    for (int i = x - 1; i >= 0 && g[i + y * kSize] == c; --i)
        ++run;
    for (int i = x + 1; i < kSize && g[i + y * kSize] == c; ++i)
        ++run;
    if (run >= 3)
        return true;
    run = 1;
    for (int j = y - 1; j >= 0 && g[x + j * kSize] == c; --j)
        ++run;
    for (int j = y + 1; j < kSize && g[x + j * kSize] == c; ++j)
        ++run;
    return run >= 3;
}

// Every neighbour swap that makes a line, by a swap, a test and a swap back.
int PlainScan(int* g, std::vector<int>& moves)
{
    moves.clear();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int d = 0; d < 2; ++d) {
                const int nx = x + (d == 0 ? 1 : 0);
                const int ny = y + (d == 1 ? 1 : 0);
                if (nx >= kSize || ny >= kSize)
                    continue;
                std::swap(g[x + y * kSize], g[nx + ny * kSize]);
                if (LineAt(g, x, y) || LineAt(g, nx, ny))
                    moves.push_back((x + y * kSize) * 256 + nx + ny * kSize);
                std::swap(g[x + y * kSize], g[nx + ny * kSize]);
            }
    return static_cast<int>(moves.size());
}

void FindHints(benchmark::State& state)
{
    const int layout = static_cast<int>(state.range(0));
    cGameScene* scene = Singletone<cGameScene>::instance();
    cGameObject* parent = new cGameObject("chips", scene->GetCamera());
    cGameField field;
    field.InitGrid(cVector3d(0.f, 0.f, 0.f), cVector3d(80.f, 80.f, 0.f));
    int grid[kSize * kSize];
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            cChip* chip = new cChip("chip", parent);
            chip->LoadObject(static_cast<eChipColor>(Colour(layout, x, y)), false);
            sCell* cell = field.GetCell(x, y);
            cell->m_chip = chip;
            chip->SetCell(cell);
            grid[x + y * kSize] = Colour(layout, x, y);
        }
    cMatchHelper helper(&field);
    std::vector<sMatchHint> hints;
    std::vector<int> moves;
    int found = 0;
    int plain = 0;
    bench::Compare(
        state,
        [&] {
            helper.findHints(hints);
            found = static_cast<int>(hints.size());
        },
        [&] { plain = PlainScan(grid, moves); });
    state.counters["moves"] = found;
    state.counters["plain_moves"] = plain;
    for (sCell& cell : field.GetCells())
        cell.m_chip = nullptr;
    cGameObject::Delete(parent);
}
BENCHMARK(FindHints)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A box part filled, with a fresh heap of sand in the middle: what a
// settling update meets after a match.
std::vector<float> Heap(int n)
{
    std::vector<float> h(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        h[static_cast<std::size_t>(j)] = std::max(0.f, 0.6f - 0.02f * float(j)) + (j == n / 2 ? 0.5f : 0.f);
    return h;
}

// One plain pass over the columns: each pair brought within the step.
void PlainPass(std::vector<float>& h, float maxDiff)
{
    for (std::size_t j = 0; j + 1 < h.size(); ++j) {
        const float d = h[j] - h[j + 1];
        if (d > maxDiff || -d > maxDiff) {
            const float m = 0.5f * (h[j] + h[j + 1]);
            const float s = d > 0.f ? 0.5f * maxDiff : -0.5f * maxDiff;
            h[j] = m + s;
            h[j + 1] = m - s;
        }
    }
}

void SandSettle(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> start = Heap(n);
    std::vector<float> ours = start;
    std::vector<float> peer = start;
    int passes = 0;
    const float maxDiff = 0.04f;
    bench::Compare(
        state,
        [&] {
            ours = start;
            passes = cSandObject::Simulate(ours, 0.004f / 30.f * float(n), 0.5f / 30.f, maxDiff);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            peer = start;
            PlainPass(peer, maxDiff);
            benchmark::DoNotOptimize(peer.data());
        });
    state.counters["passes"] = passes;
}
BENCHMARK(SandSettle)->Arg(30)->Arg(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The move loop against the same work on a plain grid of ints.
//
//   AllMatches/L    the field's matcher finding every match of a full 8 x 8
//                   of pooled chips, at rest (L 0: no line, what the field
//                   checks every frame) and with a few lines (L 1), beside
//                   a plain scan of the rows and columns of an int grid for
//                   runs of three, listing each run.  Both keep their lists
//                   from one search to the next (as the field's cascade
//                   check does) and time a batch of searches at a time, so
//                   that the clock's own cost stays out (ours_ms and
//                   peer_ms are per batch of 32).  Goal: ratio within 2.
//   Refill          the colour draw filling the three empty top rows of
//                   that field without lines, beside a plain draw of random
//                   colours retried while a cell would make a line.
//                   Reported.
//   MoveToRest      one matching swap on the running board, stepped at
//                   1/60 s until the field is idle (the swap, the match
//                   effect, the falls and refill, the cascades), beside the
//                   same swap, clear, gravity and refill on the int grid
//                   until no line is left.  Reported.
//
//     scripts/bench move_loop
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_compare.h"
#include "board.h"
#include "chip.h"
#include "chip_mixer_alg.h"
#include "game_scene.h"
#include "profile.h"
#include "stream.h"
#include "xml.h"
#include "xml_parameters.h"

namespace {

constexpr int kSize = 8;
constexpr int kColours = 6;

// A full layout with a few lines in it (colours 0..5).
std::vector<int> Layout(unsigned seed)
{
    std::srand(seed);
    std::vector<int> grid(kSize * kSize);
    for (int& c : grid)
        c = std::rand() % kColours;
    return grid;
}

// --- The plain side ---------------------------------------------------------------------

struct sRun {
    int x, y, length;
    bool vertical;
};

// Every run of three or more in the rows and the columns.
void PlainRuns(const std::vector<int>& g, std::vector<sRun>& out)
{
    out.clear();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize;) {
            int end = x + 1;
            while (end < kSize && g[y * kSize + end] == g[y * kSize + x] && g[y * kSize + x] >= 0)
                ++end;
            if (end - x >= 3)
                out.push_back({x, y, end - x, false});
            x = end;
        }
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize;) {
            int end = y + 1;
            while (end < kSize && g[end * kSize + x] == g[y * kSize + x] && g[y * kSize + x] >= 0)
                ++end;
            if (end - y >= 3)
                out.push_back({x, y, end - y, true});
            y = end;
        }
}

bool PlainLineAt(const std::vector<int>& g, int x, int y)
{
    const int c = g[y * kSize + x];
    auto at = [&](int cx, int cy) { return cx < 0 || cy < 0 || cx >= kSize || cy >= kSize ? -1 : g[cy * kSize + cx]; };
    for (int d = -2; d <= 0; ++d)
        if ((at(x + d, y) == c && at(x + d + 1, y) == c && at(x + d + 2, y) == c) ||
            (at(x, y + d) == c && at(x, y + d + 1) == c && at(x, y + d + 2) == c))
            return true;
    return false;
}

// Empty cells (-1) take random colours that make no line.
void PlainRefill(std::vector<int>& g)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (g[y * kSize + x] >= 0)
                continue;
            for (int tries = 0; tries < 20; ++tries) {
                g[y * kSize + x] = std::rand() % kColours;
                if (!PlainLineAt(g, x, y))
                    break;
            }
        }
}

// A swap, then clear, fall and refill until no run is left.
int PlainMoveToRest(std::vector<int>& g, int a, int b)
{
    std::swap(g[a], g[b]);
    std::vector<sRun> runs;
    int rounds = 0;
    for (PlainRuns(g, runs); !runs.empty(); PlainRuns(g, runs), ++rounds) {
        for (const sRun& r : runs)
            for (int i = 0; i < r.length; ++i)
                g[(r.y + (r.vertical ? i : 0)) * kSize + r.x + (r.vertical ? 0 : i)] = -1;
        for (int x = 0; x < kSize; ++x) {
            int to = kSize - 1;
            for (int y = kSize - 1; y >= 0; --y)
                if (g[y * kSize + x] >= 0)
                    g[to-- * kSize + x] = g[y * kSize + x];
            for (; to >= 0; --to)
                g[to * kSize + x] = -1;
        }
        PlainRefill(g);
    }
    return rounds;
}

// The first neighbour swap (as cell indices) that makes a line.
bool FirstMatchingSwap(std::vector<int> g, int& a, int& b)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int d : {1, kSize}) {
                const int i = y * kSize + x, j = i + d;
                if ((d == 1 && x + 1 >= kSize) || j >= kSize * kSize)
                    continue;
                std::swap(g[i], g[j]);
                const bool line = PlainLineAt(g, i % kSize, i / kSize) || PlainLineAt(g, j % kSize, j / kSize);
                std::swap(g[i], g[j]);
                if (line) {
                    a = i;
                    b = j;
                    return true;
                }
            }
    return false;
}

// --- Our side: a running board without a scene ------------------------------------------

class cBench {
public:
    cBench()
    {
        XmlParameters* params = Singletone<XmlParameters>::instance();
        cFileStream file(std::string(ENGINE_SOURCE_DIR) + "/data/game/game_params.xml", FILE_OPEN_EXISTING, FILE_ACCESS_READ);
        cXmlFile doc;
        if (file.is_valid() && doc.Load(&file))
            params->Load(doc.root(), "");
        m_profile.reset(new Profile());
        Profile::m_active = m_profile.get();
        m_profile->GetLevel().SetUpTimed(9);
        m_scene = Singletone<cGameScene>::instance();
        m_board = new cBoard("bench_board_without_scene", m_scene->GetCamera());
        m_board->GetGameField().InitGrid(cVector3d(-280.f, 280.f, -300.f), cVector3d(80.f, 80.f, 0.f));
        m_board->SetVisible(true);
        m_board->Run();
        m_scene->Update(0.f);
        // Straight into play, on a level of no mode: the field alone moves
        // (no countdown, no shuffle or hint when it rests).
        m_board->m_state = BS_PLAYING;
        m_profile->GetLevel().m_mode = 3;
    }
    ~cBench()
    {
        cGameObject::Delete(m_board);
        m_scene->Update(0.f);
        Profile::m_active = nullptr;
    }
    cGameField& Field() { return m_board->GetGameField(); }

    void Put(const std::vector<int>& g)
    {
        cGameField& field = Field();
        field.Reset();
        auto& chips = m_board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
        for (int i = 0; i < kSize * kSize; ++i) {
            if (g[i] < 0)
                continue;
            sCell* cell = field.GetCell(i % kSize, i / kSize);
            cChip* chip = chips.Create(cChipKey(m_board, static_cast<eChipColor>(g[i]), false));
            cell->m_chip = chip;
            chip->SetCell(cell);
            chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
            chip->EnablePhysics(true);
        }
    }
    // Frames until the field is idle; answers the frames.
    int ToRest()
    {
        int frames = 0;
        do {
            m_board->GetPhysScene().Update(1.f / 60.f);
            m_scene->Update(1.f / 60.f);
            ++frames;
        } while (!Field().IsIdle() && frames < 2000);
        return frames;
    }

private:
    std::unique_ptr<Profile> m_profile;
    cGameScene* m_scene = nullptr;
    cBoard* m_board = nullptr;
};

cBench& Bench()
{
    static cBench* bench = new cBench();
    return *bench;
}

void AllMatches(benchmark::State& state)
{
    // Arg 0: a field at rest (no line); 1: a few lines.
    std::vector<int> grid = Layout(5);
    if (state.range(0) == 0) {
        for (int& c : grid)
            c = -1;
        PlainRefill(grid);
    }
    cBench& b = Bench();
    b.Put(grid);
    // A search takes some 100 ns, the clock some 20 ns.
    constexpr int kBatch = 32;
    std::vector<sMatch> ours;
    std::vector<sRun> peer;
    bench::Compare(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                b.Field().GetMatcher().GetAllMatches(ours);
                benchmark::DoNotOptimize(ours.data());
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                PlainRuns(grid, peer);
                benchmark::DoNotOptimize(peer.data());
            }
        });
    PlainRuns(grid, peer);
    state.counters["runs"] = static_cast<double>(peer.size());
    state.counters["matches"] = static_cast<double>(ours.size());
}
BENCHMARK(AllMatches)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Refill(benchmark::State& state)
{
    std::vector<int> grid = Layout(7);
    for (int i = 0; i < 3 * kSize; ++i)
        grid[i] = -1;
    // The lower rows without lines, so that both sides only fill.
    PlainRefill(grid);
    for (int i = 0; i < 3 * kSize; ++i)
        grid[i] = -1;
    Bench();
    std::vector<int> plain;
    int attempts = 0;
    bench::Compare(
        state,
        [&] {
            cChipMixerAlg alg;
            alg.Init(kSize, kSize);
            alg.m_refill = true;
            for (int i = 0; i < kSize * kSize; ++i)
                if (grid[i] >= 0)
                    alg.Cell(i % kSize, i / kSize).m_color = static_cast<eChipColor>(grid[i]);
            alg.Run();
            attempts += alg.m_attempts;
            benchmark::DoNotOptimize(alg.m_cells.data());
        },
        [&] {
            plain = grid;
            PlainRefill(plain);
            benchmark::DoNotOptimize(plain.data());
        });
    state.counters["attempts"] = static_cast<double>(attempts) / static_cast<double>(state.iterations());
}
BENCHMARK(Refill)->UseManualTime()->Unit(benchmark::kMicrosecond);

void MoveToRest(benchmark::State& state)
{
    std::vector<int> grid = Layout(11);
    for (int i = 0; i < kSize * kSize; ++i)
        grid[i] = -1;
    PlainRefill(grid);
    int a = 0, c = 0;
    if (!FirstMatchingSwap(grid, a, c)) {
        state.SkipWithError("no matching swap in the layout");
        return;
    }
    cBench& b = Bench();
    int frames = 0, rounds = 0;
    bench::Compare(
        state,
        [&] {
            std::srand(3);
            b.Put(grid);
            b.Field().Swap(*b.Field().GetCell(a % kSize, a / kSize), *b.Field().GetCell(c % kSize, c / kSize));
            frames += b.ToRest();
        },
        [&] {
            std::srand(3);
            std::vector<int> g = grid;
            rounds += PlainMoveToRest(g, a, c);
            benchmark::DoNotOptimize(g.data());
        });
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["cascades"] = static_cast<double>(rounds) / static_cast<double>(state.iterations());
}
BENCHMARK(MoveToRest)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The board's pools and effects against the plain code they stand on.
//
//   PoolRound/N     N pooled objects under 8 keys, all handed out and all
//                   given back again, beside a bare std::multimap (the free
//                   objects) and std::map (the objects in use) doing the same
//                   lookups, erasures and insertions on the same objects.
//                   Goal: ratio within 2.
//   EffectFrame/N   one frame of N live board effects (their clocks, their
//                   delays, their scaled subtrees) beside the update of N
//                   plain scene objects.  Goal: ratio within 1.5.
//
//     scripts/bench board_pools
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "bench_compare.h"
#include "board.h"
#include "game_effect.h"
#include "game_scene.h"
#include "object_manager.h"

namespace {

class cPooled : public cGameObject, public cManagableObject {
public:
    explicit cPooled(cGameObject* parent) : cGameObject("pooled", parent) { }
    void OnAdd() override { ++uses; }
    void OnRemove() override { }
    int uses = 0;

protected:
    ~cPooled() override = default;
};

struct cPooledKey {
    int kind;
    cGameObject* parent;
    cPooled* Create() const { return new cPooled(parent); }
    bool operator<(const cPooledKey& other) const { return kind < other.kind; }
};

const int kKinds = 8;

void PoolRound(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    cGameScene* scene = Singletone<cGameScene>::instance();
    cGameObject* parent = new cGameObject("pool_parent", scene->GetCamera());

    cKeyObjectManager<cPooledKey> pool;
    for (int k = 0; k < kKinds; ++k)
        pool.Cache(cPooledKey{k, parent}, n / kKinds + 1);

    // The peer: the same objects in the two bare maps.
    std::multimap<int, cPooled*> free;
    std::map<cPooled*, int> inUse;
    std::vector<cPooled*> peerObjects;
    for (int i = 0; i < kKinds * (n / kKinds + 1); ++i) {
        cPooled* object = new cPooled(parent);
        peerObjects.push_back(object);
        free.emplace(i % kKinds, object);
    }

    std::vector<cPooled*> out(static_cast<std::size_t>(n));
    std::vector<cPooled*> peerOut(static_cast<std::size_t>(n));
    bench::Compare(
        state,
        [&] {
            for (int i = 0; i < n; ++i)
                out[static_cast<std::size_t>(i)] = pool.Create(cPooledKey{i % kKinds, parent});
            for (cPooled* object : out)
                pool.Destroy(object);
        },
        [&] {
            for (int i = 0; i < n; ++i) {
                auto it = free.lower_bound(i % kKinds);
                cPooled* object = it->second;
                inUse.emplace(object, it->first);
                free.erase(it);
                object->OnAdd();
                peerOut[static_cast<std::size_t>(i)] = object;
            }
            for (cPooled* object : peerOut) {
                object->OnRemove();
                auto it = inUse.find(object);
                free.emplace(it->second, object);
                inUse.erase(it);
            }
        });
    benchmark::DoNotOptimize(out.data());
    state.counters["pooled"] = n;
    for (cPooled* object : peerObjects)
        cGameObject::Delete(object);
    cGameObject::Delete(parent);
}
BENCHMARK(PoolRound)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A live effect with a child, as most board effects have.
class cBenchEffect : public cGameEffect {
public:
    explicit cBenchEffect(cBoard* board) : cGameEffect(board) { new cGameObject("part", this); }
    void OnDelayExpired() override { ++expired; }
    int expired = 0;
};

void EffectFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    cGameScene* scene = Singletone<cGameScene>::instance();
    // A board without a scene: only its field's list of live effects counts.
    cBoard* board = new cBoard("bench_board_without_scene", scene->GetCamera());
    board->SetVisible(true);
    cGameObject* effects = new cGameObject("effects", board);
    cGameObject* plain = new cGameObject("plain", board);
    for (int i = 0; i < n; ++i) {
        cBenchEffect* effect = new cBenchEffect(board);
        effect->m_delay = 1000.f;
        effect->m_speedFactor = 1.f + (i % 3) * 0.5f;
        effect->DoStart(effects);
        cGameObject* object = new cGameObject("object", plain);
        new cGameObject("part", object);
    }
    scene->Update(0.f);  // the effects move under their parent

    bench::Compare(
        state, [&] { effects->Update(1.f / 60.f); }, [&] { plain->Update(1.f / 60.f); });
    state.counters["live"] = static_cast<double>(board->GetGameField().GetLiveEffects().Count());
    cGameObject::Delete(board);
    scene->Update(0.f);
}
BENCHMARK(EffectFrame)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Scene objects with many children under one parent: the cost per child
// must stay flat as the list grows.
//
//   SceneChildren/N    a scene of N children under one object (2,500,
//                      10,000 or 40,000) instantiated from its template,
//                      then every child moved to another parent (first
//                      child first), moved back (last child first), and the
//                      parent deleted with its children.  Counters: the
//                      milliseconds of each step and per_child_us of all.
//   SceneScaling       the same steps at 40,000 and at 10,000 children in
//                      one iteration; each *_ratio is the 40k time over the
//                      10k time (4.0 is linear; the goal is at most 4.4,
//                      *_ratio_goal, for both orders of the moves).
//
//     scripts/bench scene
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "game_object.h"
#include "game_scene.h"
#include "resource_loader.h"
#include "scene_resource.h"
#include "stream.h"
#include "xml.h"

namespace {

// A scene whose root holds n objects, each placed, coloured and sorted.
std::unique_ptr<cSceneResource> Scene(int n)
{
    std::string text = "<scene>";
    char line[256];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line,
                      "<object name=\"item_%d\" local=\"1 0 0 0 1 0 0 0 1 %d %d 0\" color=\"FF8080%02X\" "
                      "sort=\"%d\"/>",
                      i, i % 300, i / 300, i & 0xFF, i % 3);
        text += line;
    }
    text += "</scene>";
    cMemoryStream xml;
    xml.write(text.data(), text.size());
    xml.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    file.Load(&xml);
    cMemoryStream* binary = new cMemoryStream();
    cSceneResource::ConvertXml(file.root(), "many", binary);
    binary->seek(0, SEEK_OFFSET_BEGIN);
    std::unique_ptr<cSceneResource> scene(new cSceneResource("many", cResourceLoader(binary, "")));
    if (!scene->Load() || scene->get() == nullptr)
        scene.reset();
    return scene;
}

cSceneResource* SceneOf(int n)
{
    static std::vector<std::pair<int, std::unique_ptr<cSceneResource>>> scenes;
    for (auto& s : scenes)
        if (s.first == n)
            return s.second.get();
    scenes.emplace_back(n, Scene(n));
    return scenes.back().second.get();
}

struct sTimes {
    double instantiate = 0, moveFrontFirst = 0, moveBackLastFirst = 0, destroy = 0;
    size_t children = 0;
};

// One round of the four steps on a scene of n children.
void Round(int n, sTimes& t)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    cSceneResource* resource = SceneOf(n);
    cGameObject* parent = nullptr;
    t.instantiate += bench::Time([&] { parent = scene->CreateObject(resource->get(), scene->GetCamera()); });
    if (parent == nullptr)
        return;
    t.children = parent->children().size();
    cGameObject* other = new cGameObject("other", scene->GetCamera());
    std::vector<cGameObject*> children = parent->children().GetChildren().Copy();
    t.moveFrontFirst += bench::Time([&] {
        for (cGameObject* c : children)
            c->children().SetOwner(other, false);
    });
    t.moveBackLastFirst += bench::Time([&] {
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            (*it)->children().SetOwner(parent, false);
    });
    cGameObject::Delete(other);
    t.destroy += bench::Time([&] { cGameObject::Delete(parent); });
}

void SceneChildren(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (SceneOf(n) == nullptr) {
        state.SkipWithError("the scene does not load");
        return;
    }
    sTimes t;
    for (auto _ : state) {
        sTimes one;
        Round(n, one);
        state.SetIterationTime(one.instantiate + one.moveFrontFirst + one.moveBackLastFirst + one.destroy);
        t.instantiate += one.instantiate;
        t.moveFrontFirst += one.moveFrontFirst;
        t.moveBackLastFirst += one.moveBackLastFirst;
        t.destroy += one.destroy;
        t.children = one.children;
    }
    if (t.children != size_t(n))
        state.SkipWithError("the scene did not make every child");
    const double k = 1000.0 / double(state.iterations());
    state.counters["instantiate_ms"] = t.instantiate * k;
    state.counters["move_first_ms"] = t.moveFrontFirst * k;
    state.counters["move_last_ms"] = t.moveBackLastFirst * k;
    state.counters["delete_ms"] = t.destroy * k;
    state.counters["per_child_us"] =
        1000.0 * (t.instantiate + t.moveFrontFirst + t.moveBackLastFirst + t.destroy) * k / n;
}

BENCHMARK(SceneChildren)->Arg(2500)->Arg(10000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond);

void SceneScaling(benchmark::State& state)
{
    if (SceneOf(10000) == nullptr || SceneOf(40000) == nullptr) {
        state.SkipWithError("the scene does not load");
        return;
    }
    sTimes small, large;
    bool largeFirst = true;
    for (auto _ : state) {
        sTimes a, b;
        if (largeFirst) {
            Round(40000, a);
            Round(10000, b);
        } else {
            Round(10000, b);
            Round(40000, a);
        }
        largeFirst = !largeFirst;
        state.SetIterationTime(a.instantiate + a.moveFrontFirst + a.moveBackLastFirst + a.destroy + b.instantiate +
                               b.moveFrontFirst + b.moveBackLastFirst + b.destroy);
        large.instantiate += a.instantiate;
        large.moveFrontFirst += a.moveFrontFirst;
        large.moveBackLastFirst += a.moveBackLastFirst;
        large.destroy += a.destroy;
        small.instantiate += b.instantiate;
        small.moveFrontFirst += b.moveFrontFirst;
        small.moveBackLastFirst += b.moveBackLastFirst;
        small.destroy += b.destroy;
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    state.counters["instantiate_ratio"] = ratio(large.instantiate, small.instantiate);
    state.counters["move_first_ratio"] = ratio(large.moveFrontFirst, small.moveFrontFirst);
    state.counters["move_last_ratio"] = ratio(large.moveBackLastFirst, small.moveBackLastFirst);
    state.counters["delete_ratio"] = ratio(large.destroy, small.destroy);
    bench::Goal(state, "move_first_ratio", 4.4);
    bench::Goal(state, "move_last_ratio", 4.4);
}

BENCHMARK(SceneScaling)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

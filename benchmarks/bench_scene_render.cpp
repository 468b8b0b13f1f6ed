// Frame time of the scene's render pass (collect, sort, draw) for trees of
// 1k, 5k and 20k model objects on the headless GL view, against issuing the
// same draws straight through the device with no scene: the difference is
// the pass's own CPU share.  Counters: both times, their ratio (the goal:
// at most 1.2), and per frame the entries, draw calls and the state changes
// the pass makes between entries (cameras applied, lighting switched).
//
//     scripts/bench scene_render
//
// The tree: forms of 100 objects under the default camera, each object a
// small textured quad; sort values, opacity and depth vary so that the sort
// has work and the opaque and transparent groups interleave.
#include <benchmark/benchmark.h>
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_device.h"
#include "camera.h"
#include "game_scene.h"
#include "graphics.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "model_render.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "support_device.h"
#include "texture.h"
#include "texel_texture_resource.h"
#include "texture_resource.h"

namespace {

constexpr int kSize = 256;

class QuadObject : public cGameObject {
public:
    QuadObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
    {
        SetRender(&render);
        render.set_object(this);
    }
    ~QuadObject() override { SetRender(nullptr); }
    cModelRender render;
};

// The device, the shaders, one quad model and the scene, for the whole run.
class World {
public:
    World()
    {
        if (!OpenBenchDevice(m_device, kSize))
            return;
        m_texture.reset(new cTestTextureResource("bench_white", 2, 2, std::vector<uint8_t>(16, 255)));
        m_texture->RegisterObject();

        sSourceModel quad;
        quad.name = "quad";
        quad.layout.texcoord_sets = 1;
        const float corners[4][4] = {{-2, -2, 0, 1}, {2, -2, 1, 1}, {2, 2, 1, 0}, {-2, 2, 0, 0}};
        for (const auto& c : corners) {
            sSourceVertex v;
            v.position = cVector3d(c[0], c[1], 0.f);
            v.uv[0] = cVector2d(c[2], c[3]);
            quad.vertices.push_back(v);
        }
        sSourceMaterial material;
        material.textures.push_back({"bench_white", kTextureAddressClamp, kTextureAddressClamp});
        material.triangles = {0, 3, 2, 2, 1, 0};
        quad.materials.push_back(material);
        sGSceneSource source;
        source.models.push_back(quad);
        std::vector<uint8_t> bytes;
        WriteGScene(source, bytes);
        m_path = "/tmp/bench_scene_render_" + std::to_string(::getpid()) + ".gscene";
        if (FILE* f = std::fopen(m_path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        m_model.reset(new cGSceneResource("bench", cResourceLoader(m_path, false)));
        m_model->RegisterObject();

        m_scene = Singletone<cGameScene>::instance();
        cCamera& camera = m_scene->GetCamera()->GetCamera();
        camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
        camera.SetOrthoOffs(-kSize / 2, -kSize / 2, kSize, kSize, 1.f, 2000.f);
        m_ready = true;
    }
    ~World()
    {
        Build(0);
        if (m_model)
            m_model->UnregisterObject();
        m_model.reset();
        if (m_texture)
            m_texture->UnregisterObject();
        m_texture.reset();
        std::remove(m_path.c_str());
    }

    bool ready() const { return m_ready; }
    cGraphics* device() const { return m_device.Device(); }
    cGameScene* scene() const { return m_scene; }
    const std::vector<QuadObject*>& objects() const { return m_objects; }

    // A tree of `count` objects (the one before goes).
    void Build(int count)
    {
        for (cGameObject* form : m_forms)
            cGameObject::Delete(form);
        m_forms.clear();
        m_objects.clear();
        if (count == 0 || m_scene == nullptr)
            return;
        for (int i = 0; i < count; ++i) {
            if (i % 100 == 0)
                m_forms.push_back(new cGameObject("form", m_scene->GetCamera()));
            QuadObject* o = new QuadObject("quad", m_forms.back());
            o->SetModel("bench.quad");
            o->SetSort(i % 3);
            if (i % 4 == 0)
                o->properties().SetVariable("opaque", "true");
            const float x = float(i % 60) * 4.f - 120.f;
            const float y = float((i / 60) % 60) * 4.f - 120.f;
            o->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, y, float(i % 17))));
            m_objects.push_back(o);
        }
        m_scene->Update(0.f);
    }

private:
    cTestDevice m_device;
    std::unique_ptr<cTestTextureResource> m_texture;
    std::unique_ptr<cGSceneResource> m_model;
    std::string m_path;
    cGameScene* m_scene = nullptr;
    std::vector<cGameObject*> m_forms;
    std::vector<QuadObject*> m_objects;
    bool m_ready = false;
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

// The world with a tree of the benchmark's size, or null (the run is
// marked failed) without a GL view.
World* Prepare(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.ready()) {
        state.SkipWithError("no GL view");
        return nullptr;
    }
    w.Build(int(state.range(0)));
    return &w;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// One frame of the pass: collect, sort, draw, as every frame.
double SceneFrame(World& w)
{
    cGraphics* g = w.device();
    const Clock::time_point start = Clock::now();
    g->BeginScene();
    w.scene()->Render();
    glFinish();
    return Seconds(start, Clock::now());
}

// The same draws in the same order straight through the device: the camera
// once, then each model at its place with its colour and depth writing.
double RawFrame(World& w, const std::vector<QuadObject*>& order)
{
    cGraphics* g = w.device();
    const cCamera& camera = w.scene()->GetCamera()->GetCamera();
    const Clock::time_point start = Clock::now();
    g->BeginScene();
    camera.ApplyCamera();
    for (QuadObject* q : order) {
        g->EnableZWrite(q->properties().HasFlag(cObjectProperty::FLAG_OPAQUE));
        g->SetWorldMatrix(q->geometry().GetWorldMatrix());
        q->render.controller().render(q->geometry().GetWorldColor());
    }
    glFinish();
    return Seconds(start, Clock::now());
}

// Both frames in every iteration, one after the other, so the machine's load
// weighs on both alike.  Counters: the milliseconds of each, their ratio,
// and per frame of the pass its entries, draw calls and state changes.
void SceneAgainstRaw(benchmark::State& state)
{
    World* world = Prepare(state);
    if (world == nullptr)
        return;
    World& w = *world;
    // The order the pass draws in, taken once.
    SceneFrame(w);
    std::vector<QuadObject*> order;
    for (const sRenderData& d : w.scene()->GetRenderPass().GetRenderList())
        if (QuadObject* q = dynamic_cast<QuadObject*>(d.object))
            order.push_back(q);
    double ours = 0., raw = 0.;
    for (auto _ : state) {
        const double a = SceneFrame(w);
        const double b = RawFrame(w, order);
        ours += a;
        raw += b;
        state.SetIterationTime(a + b);
    }
    const double n = double(state.iterations());
    const GameSceneRender::sStats& stats = w.scene()->GetRenderPass().GetStats();
    state.counters["ours_ms"] = 1000. * ours / n;
    state.counters["raw_ms"] = 1000. * raw / n;
    state.counters["ratio"] = raw > 0. ? ours / raw : 0.;
    state.counters["entries"] = double(stats.entries);
    state.counters["state_changes"] = double(stats.camera_changes + stats.light_changes);
    SceneFrame(w);
    state.counters["draws"] = double(w.device()->GetDrawCallCount());
}

BENCHMARK(SceneAgainstRaw)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

// The engine's particle systems per frame, on a headless OpenGL ES 2 device
// (llvmpipe), at 1k, 5k and 16k live particles, next to the plain draw they
// stand on.
//
//   BM_EmitterUpdate/N/T      one emitter-group update of N particles driven
//                             by T particle tracks (0, 4 or 12), no draw
//   BM_EmitterFrame/N/T       the same update plus the group's draw (sort,
//                             vertex fill, one draw call), finished on the GPU
//   BM_PsysFrame/N            an update plus the draw of the older particle
//                             system with N particles
//   BM_PlainQuads/N           the plain draw: N ready-made quads copied into
//                             a vertex buffer and drawn with the same
//                             material state, finished on the GPU
//
// Particles live for the whole run (nothing is emitted while timing), so
// every frame handles the same N.  "per_particle" is the time per particle:
// the goal is that it stays flat as N grows (no quadratic sort and no
// allocation per particle).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "emitter.h"
#include "emitter_data.h"
#include "emitter_group.h"
#include "graphics.h"
#include "index_buffer.h"
#include "particle_draw.h"
#include "particle_system.h"
#include "psys.h"
#include "render_states.h"
#include "shader_resource.h"
#include "support_device.h"
#include "texture.h"
#include "track.h"
#include "vertex_buffer.h"

namespace {

cGraphics* Device() { return Singletone<cGraphics>::sm_pInstance; }

cCamera* g_camera = nullptr;

// A frame begins as the scene's would: the camera applied, alpha blending.
void BeginFrame()
{
    cGraphics* g = Device();
    g->BeginScene();
    g_camera->ApplyCamera();
    BlendStateDesc alpha;
    alpha.enabled = true;
    g->SetBlendState(g->CreateBlendState(alpha));
}

template <int N, int M>
void Add(cEmitterData& data, bool particle, const std::vector<typename tTrackOf<N, M>::ValueType>& values)
{
    auto* t = new tTrackOf<N, M>(false);
    for (size_t i = 0; i < values.size(); ++i) {
        sTrackData<typename tTrackOf<N, M>::ValueType> k;
        // Range kinds read pairs: both entries of a pair share a time.
        k.time = IsRangeKind(N) ? float(i / 2) / 2.f : float(i) / float(values.size());
        k.value = values[i];
        t->m_keys.push_back(k);
    }
    (particle ? data.m_particle_tracks : data.m_emitter_tracks).push_back(t);
    data.m_exists.set(M);
}

// An emitter that keeps its particles for good, with `tracks` particle
// tracks of the three particle kinds.
void Describe(cEmitterData& data, int tracks)
{
    Add<0, TRACK_EMIT>(data, false, {0.f, 0.f});
    Add<0, TRACK_LIFE_TIME>(data, false, {1e6f});
    Add<0, TRACK_SCALE>(data, false, {2.f});
    // A key far ahead makes the emitter's length.
    auto* length = new tTrackOf<0, TRACK_ANGLE>(false);
    length->m_keys = {{0.f, 0.f}, {1e6f, 0.f}};
    data.m_emitter_tracks.push_back(length);
    data.m_exists.set(TRACK_ANGLE);
    typedef std::vector<float> F;
    typedef std::vector<cVector3d> V;
    typedef std::vector<sColor> C;
    const sColor a(1, 0.5f, 0.2f, 1), b(0.2f, 0.4f, 1, 0.5f);
    int n = 0;
    auto more = [&n, tracks] { return n++ < tracks; };
    if (more()) Add<6, TRACK_COLOR>(data, true, C{a, b, a});
    if (more()) Add<7, TRACK_VELOCITY>(data, true, V{{-1, 0, 0}, {1, 2, 0}, {-2, 1, 0}, {2, 3, 0}});
    if (more()) Add<8, TRACK_ANGLE>(data, true, F{0.f, 1.f, 2.f, 3.f});
    if (more()) Add<6, TRACK_SCALE>(data, true, F{1.f, 3.f, 0.f});
    if (more()) Add<7, TRACK_MASS>(data, true, F{0.f, 1.f, 0.5f, 2.f});
    if (more()) Add<6, TRACK_POSITION_Y>(data, true, F{0.f, 5.f, 2.f, 8.f});
    if (more()) Add<8, TRACK_ACCELERATION>(data, true, V{{0, -1, 0}, {0, -3, 0}});
    if (more()) Add<6, TRACK_ANGULAR_VELOCITY>(data, true, F{0.f, 1.f});
    if (more()) Add<7, TRACK_SCALE>(data, true, F{0.f, 1.f, 0.f, 2.f});
    if (more()) Add<6, TRACK_COLOR>(data, true, C{b, a});
    if (more()) Add<7, TRACK_POSITION_X>(data, true, F{-5.f, 5.f});
    if (more()) Add<8, TRACK_VELOCITY_Z>(data, true, F{0.f, 0.1f});
    data.Reset();
}

// A group of one emitter holding n particles spread over the view.
struct sGroupFixture {
    cEmitterGroupData data;
    std::unique_ptr<cEmitterGroup> group;

    sGroupFixture(int n, int tracks)
    {
        data.m_emitters.push_back(new cEmitterData());
        Describe(*data.m_emitters[0], tracks);
        group.reset(new cEmitterGroup(&data));
        group->m_playing = true;
        group->m_position = cVector3d(128, 128, 50);
        cEmitter& e = *group->m_emitters[0];
        e.m_box_flag = 1;
        e.m_box_half_size = cVector3d(120, 120, 40);
        // The box is set by hand: no bounding-box track runs to keep it.
        e.m_own.m_life_time = 1e6f;
        e.m_emit_accumulator = float(n);
        std::srand(1);
        e.Emit(group->m_position);
        group->Update(1.f / 60.f, sColor(1, 1, 1, 1));
    }
};

void Finish() { glFinish(); }

void Report(benchmark::State& state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_particle"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EmitterUpdate(benchmark::State& state)
{
    const int n = int(state.range(0));
    sGroupFixture f(n, int(state.range(1)));
    for (auto _ : state)
        f.group->Update(1.f / 60.f, sColor(1, 1, 1, 1));
    Report(state, n);
}

void BM_EmitterFrame(benchmark::State& state)
{
    const int n = int(state.range(0));
    sGroupFixture f(n, int(state.range(1)));
    for (auto _ : state) {
        BeginFrame();
        f.group->Update(1.f / 60.f, sColor(1, 1, 1, 1));
        f.group->Render();
        Finish();
        Device()->EndScene();
    }
    Report(state, n);
}

void BM_PsysFrame(benchmark::State& state)
{
    const int n = int(state.range(0));
    sParticles d;
    d.m_emit_count = n;
    d.m_period = 0.f;
    d.m_window_length = 1e6f;
    d.m_life_base = 1e6f;
    d.m_speed_base = 0.1f;
    d.m_speed_variance = 0.5f;
    d.m_size_base = 2.f;
    d.m_polar_variance = 1.5f;
    d.m_azimuth_variance = 3.f;
    d.m_color_keys = {{0.f, sColor(1, 0.5f, 0.2f, 1)}, {1.f, sColor(0.2f, 0.4f, 1, 0.5f)}};
    d.m_animations.push_back({"a", 1e6f, true});
    cParticleSystem system(&d);
    system.SetOrigin(cMatrix4x4(cVector3d(128, 128, 50)));
    system.Play("a");
    std::srand(1);
    system.Update(1.f / 60.f);  // one burst of n
    d.m_emit_count = 0;         // then none while timing
    for (auto _ : state) {
        BeginFrame();
        system.Update(1.f / 60.f);
        system.Render();
        Finish();
        Device()->EndScene();
    }
    Report(state, n);
}

void BM_PlainQuads(benchmark::State& state)
{
    const int n = int(state.range(0));
    sGroupFixture f(n, 0);
    std::vector<sParticleVertex> quads;
    for (const sPart& p : f.group->m_emitters[0]->m_particles)
        quads.insert(quads.end(), p.m_vertices, p.m_vertices + 4);
    cVertexBuffer vb(kParticleVertexFvf, nullptr, 0);
    std::shared_ptr<GraphicsMaterial> material = MakeParticleMaterial();
    std::unique_ptr<cTexture> blank;
    SetParticleTexture(*material, res_ptr<cTextureResource>(), blank);
    for (auto _ : state) {
        BeginFrame();
        vb.resize(unsigned(quads.size()));
        std::memcpy(vb.lock(0, vb.size(), LOCK_WRITE), quads.data(), quads.size() * sizeof(sParticleVertex));
        vb.unlock();
        DrawParticleQuads(vb, *material, uint32_t(n));
        Finish();
        Device()->EndScene();
    }
    Report(state, n);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 5000, 16000})
        for (int t : {0, 4, 12})
            b->Args({n, t});
}

BENCHMARK(BM_EmitterUpdate)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
// Frames are timed by the wall clock: llvmpipe rasterises on threads of its own.
BENCHMARK(BM_EmitterFrame)->Apply(Sizes)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PsysFrame)->Arg(1000)->Arg(5000)->Arg(16000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuads)->Arg(1000)->Arg(5000)->Arg(16000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    cTestDevice device;
    if (!device.Open(256, 256, GlApi::Gles2)) {
        std::fprintf(stderr, "bench_particles: %s\n", device.LastError().c_str());
        return 1;
    }
    cShaderResource* shader = new cShaderResource(
        "color", cResourceLoader(std::string(ENGINE_SOURCE_DIR) + "/data/shaders/color.glsl", false));
    shader->RegisterObject();
    cCamera camera;
    camera.SetOrthoOffs(0.f, 0.f, 256.f, 256.f, 1.f, 1000.f);
    camera.ApplyCamera();
    g_camera = &camera;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Device()->SetCurrentCamera(nullptr);
    shader->UnregisterObject();
    delete shader;
    device.Close();
    return 0;
}

// Frames while the statistics client queues its events for an address that
// never answers (a loopback listener that accepts nothing: the first
// request stays under way, every later event waits in the queue), against
// the same frames with statistics off.  A frame is the game's main menu
// (the shipped packs' "mainmenu" scene) updated and drawn on the headless
// view after the services' answers are delivered; 1,000 events are logged
// over the 200 frames of an iteration (five a frame).
//
//   StatisticsQueueing   ours_ms: frames with statistics on; peer_ms: off;
//                        ratio (goal: at most 1.05)
//
//     scripts/bench services
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app_settings.h"
#include "bench_compare.h"
#include "framework_utils.h"
#include "game_object.h"
#include "game_scene.h"
#include "gl_view.h"
#include "graphics.h"
#include "platform.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "sound_device.h"
#include "text_manager.h"
#include "http_client.h"
#include "loopback_server.h"
#include "ombrix_statistics.h"
#include "platform_linux.h"
#include "scratch_dir.h"
#include "service_replies.h"

namespace {

constexpr int kFrames = 200;
constexpr int kEventsPerFrame = 5;

void Frame(cGameScene* scene, bool statistics, int n)
{
    if (statistics)
        for (int e = 0; e < kEventsPerFrame; ++e)
            OmbrixStatistics::logEvent("frame", {{"st1", "bench"}, {"n", std::to_string(n)}});
    DeliverServiceReplies();
    scene->Update(1.f / 60.f);
    cGraphics* g = Singletone<cGraphics>::instance();
    BeginDraw();
    g->BeginScene();
    scene->Render();
    g->EndScene();
    EndDraw();  // presented: the frame's drawing is done
}

// The headless view, the packs and the main menu's scene.
bool SetUpMenu()
{
    sGLViewOptions options;
    options.width = 1024;
    options.height = 768;
    options.hidden = true;
    if (!CreateGLView(options))
        return false;
    Singletone<MessageManager>::instance();
    sVideoMode mode;
    mode.width = 1024;
    mode.height = 768;
    Singletone<cGraphics>::instance()->Initialize(mode);
    cGameScene* scene = Singletone<cGameScene>::instance();
    Singletone<cTextManager>::instance();
    Singletone<cSnd>::instance();
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->SetResourceRoot(GetResourceFilePath());
    resources->LoadFile("data");
    resources->LoadFile(GetCurrentLocalizationFilename(""));
    framework_utils::Initialize("mobile");
    res_ptr<cSceneResource> menu("mainmenu");
    if (!menu || menu->get() == nullptr)
        return false;
    return scene->CreateObject(menu->get(), scene->GetCamera()) != nullptr;
}

void StatisticsQueueing(benchmark::State& state)
{
    ScratchDir dir("bench_services");
    SetUserDirectory(dir.path());
    cAppSettings& settings = cAppSettings::Shared();
    settings.Reset();
    settings.Load(dir.Abs("app_settings.xml"));
    LoopbackServer silent;  // listens, never accepts
    settings.Set("internet", "1");
    settings.Set("statistics.host", silent.Address());
    settings.Set("OmbrixAnalytics.OmbrixStatAppCode", "bench");
    settings.Set("OmbrixAnalytics.OmbrixStatApiKey", "key");
    OmbrixStatistics::Reset();
    OmbrixStatAccessLog::Restart();

    if (!SetUpMenu()) {
        state.SkipWithError("the main menu cannot be drawn");
        return;
    }
    cGameScene* scene = Singletone<cGameScene>::instance();

    double ours = 0.0, peer = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Each side starts from an empty queue (outside the timing).
        cHttpClient::Shared().Stop();
        OmbrixStatAccessLog::Restart();
        settings.Erase("OmbStatEventsQueue");
        OmbrixStatistics::startSession("applicationDidBecomeActive");
        auto on = [&] {
            for (int n = 0; n < kFrames; ++n)
                Frame(scene, true, n);
        };
        auto off = [&] {
            for (int n = 0; n < kFrames; ++n)
                Frame(scene, false, n);
        };
        double a, b;
        if (oursFirst) {
            a = bench::Time(on);
            b = bench::Time(off);
        } else {
            b = bench::Time(off);
            a = bench::Time(on);
        }
        oursFirst = !oursFirst;
        ours += a;
        peer += b;
        state.SetIterationTime(a + b);
    }
    if (OmbrixStatAccessLog::shared()._queue().size() < size_t(kFrames * kEventsPerFrame))
        state.SkipWithError("the events did not queue");
    bench::Report(state, ours, peer);
    // What one event costs the game thread by itself.
    const double events = bench::Time([] {
        for (int n = 0; n < 1000; ++n)
            OmbrixStatistics::logEvent("frame", {{"st1", "bench"}, {"n", std::to_string(n)}});
    });
    state.counters["event_us"] = events * 1000.0;
    cHttpClient::Shared().Stop();
    SingletoneManager::process().DeleteAll();
    DestroyGLView();
    OmbrixStatAccessLog::Restart();
    settings.Reset();
}

BENCHMARK(StatisticsQueueing)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

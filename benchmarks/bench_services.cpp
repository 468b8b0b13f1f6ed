// Frames while the statistics client queues its events for an address that
// never answers (a loopback listener that accepts nothing: the first
// request stays under way, every later event waits in the queue), against
// the same frames with statistics off.  A frame is the game's main menu
// (the shipped packs' "mainmenu" scene) updated and drawn on the headless
// view after the services' answers are delivered; 1,000 events are logged
// over the 200 frames with statistics of an iteration (five a frame).  The
// frames with and without statistics take turns, the order swapped each
// time, so that a busy machine weighs on both alike.
//
//   StatisticsQueueing   ours_ms: 200 frames with statistics on; peer_ms:
//                        200 frames with them off; ratio: of the whole
//                        frames' time, what a player pays, slow frames
//                        included (goal: at most 1.05, ratio_goal);
//                        event_us: one event's cost to the game thread by
//                        itself
//
//     scripts/bench services
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_settings.h"
#include "bench_compare.h"
#include "bench_view.h"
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
    if (!OpenGameView())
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
        // Each iteration starts from an empty queue (outside the timing):
        // the request left under way is abandoned, which stores the queue,
        // and the stored queue goes before the client reads it back.
        OmbrixStatAccessLog::Flush();
        cHttpClient::Shared().Stop();
        settings.Erase("OmbStatEventsQueue");
        OmbrixStatAccessLog::Restart();
        OmbrixStatistics::startSession("applicationDidBecomeActive");
        double a = 0.0, b = 0.0;
        for (int n = 0; n < kFrames; ++n) {
            double on, off;
            if (oursFirst) {
                on = bench::Time([&] { Frame(scene, true, n); });
                off = bench::Time([&] { Frame(scene, false, n); });
            } else {
                off = bench::Time([&] { Frame(scene, false, n); });
                on = bench::Time([&] { Frame(scene, true, n); });
            }
            oursFirst = !oursFirst;
            a += on;
            b += off;
        }
        ours += a;
        peer += b;
        state.SetIterationTime(a + b);
    }
    // The last iteration's events wait behind its opening event.
    if (OmbrixStatAccessLog::shared()._queue().size() != size_t(kFrames * kEventsPerFrame + 1))
        state.SkipWithError("the events did not queue");
    bench::Report(state, ours, peer);
    bench::Goal(state, "ratio", 1.05);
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

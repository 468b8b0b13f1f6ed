// The game's start-up on the shipped packs: from nothing to the first frame
// in which the main menu takes input, against the plain work it stands on
// (the same packs mounted and the menu's scene instantiated under a bare
// scene, no services, no loading screen).  The game time the road spends in
// fixed waits (the loading screen's progress animation, the menu's appear
// phase; logos and the intro are skipped here) is reported apart as
// wait_game_s, since a frame step of 1/30 s runs those frames as fast as
// the machine draws them.  rss_mb is the resident memory at the main menu.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app_settings.h"
#include "bench_compare.h"
#include "framework_utils.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "game_scene.h"
#include "gl_view.h"
#include "graphics.h"
#include "main_menu.h"
#include "platform.h"
#include "platform_linux.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "singleton.h"
#include "sound_device.h"
#include "text_manager.h"

namespace {

double ResidentMegabytes()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return 0.0;
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024.0;
}

struct sRoad {
    int frames = 0;
    double rss = 0.0;
    bool reached = false;
};

// The game's road: start-up, loading screen, main menu working.
sRoad GameToMainMenu()
{
    sRoad road;
    StartGameServices(sApplicationData());
    {
        cGame game;
        StartGameFlow(game, {});
        GameManager* flow = Singletone<GameManager>::instance();
        for (; road.frames < 3000; ++road.frames) {
            game.Update(1.f / 30.f);
            game.Render();
            MainMenu* menu = flow->GetMainMenuSlot().m_pForm;
            if (menu != nullptr && menu->GetState() == FORM_STATE_WORKING) {
                road.reached = true;
                break;
            }
        }
        road.rss = ResidentMegabytes();
    }
    SingletoneManager::process().DeleteAll();
    return road;
}

// The plain work: the packs mounted and the menu's scene made under a bare
// scene, drawn once.
void PlainMainMenu()
{
    Singletone<MessageManager>::instance();
    cGraphics* g = Singletone<cGraphics>::instance();
    sVideoMode mode;
    mode.width = 1024;
    mode.height = 768;
    g->Initialize(mode);
    cGameScene* scene = Singletone<cGameScene>::instance();
    Singletone<cTextManager>::instance();
    Singletone<cSnd>::instance();
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->SetResourceRoot(GetResourceFilePath());
    resources->LoadFile("data");
    resources->LoadFile(GetCurrentLocalizationFilename(""));
    resources->LoadFile("dataAudio");
    framework_utils::Initialize("mobile");
    {
        res_ptr<cSceneResource> menu("mainmenu");
        if (menu && menu->get() != nullptr)
            scene->CreateObject(menu->get(), scene->GetCamera());
        scene->Update(0.f);
        g->BeginScene();
        scene->Render();
        g->EndScene();
    }
    SingletoneManager::process().DeleteAll();
}

void StartUpToMainMenu(benchmark::State& state)
{
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    sGLViewOptions options;
    options.width = 1024;
    options.height = 768;
    options.hidden = true;
    if (!CreateGLView(options)) {
        state.SkipWithError("no GL view");
        return;
    }
    sRoad last;
    bench::Compare(
        state, [&] { last = GameToMainMenu(); }, [&] { PlainMainMenu(); });
    if (!last.reached)
        state.SkipWithError("the main menu was not reached");
    state.counters["wait_game_s"] = last.frames / 30.0;
    state.counters["rss_mb"] = last.rss;
    DestroyGLView();
}
BENCHMARK(StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

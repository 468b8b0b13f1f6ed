// The game's start-up on the shipped packs: from nothing to the first frame
// in which the main menu takes input, against the plain work it stands on:
// the same packs mounted under a bare scene (no services, no loading
// screen), the scenes the game holds at the menu instantiated (the menu's
// shown, the others hidden), and every other texture, font, model, sound
// and XML resource the game holds there loaded.  What the game holds is
// taken from its first run.  The game time the road spends in
// fixed waits (the loading screen's progress animation, the menu's appear
// phase; logos and the intro are skipped here) is reported apart as
// wait_game_s, since a frame step of 1/30 s runs those frames as fast as
// the machine draws them.  Both sides finish their drawing (glFinish) before
// their time ends, so the driver's queued work is paid by the side that
// queued it.  rss_mb is the resident memory at the main menu, taken after
// the finish.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app_settings.h"
#include "bench_compare.h"
#include "bench_view.h"
#include "framework_utils.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "font_resource.h"
#include "game_scene.h"
#include "gscene.h"
#include "gl_view.h"
#include "graphics.h"
#include "main_menu.h"
#include "platform.h"
#include "platform_linux.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "singleton.h"
#include "sound_device.h"
#include "sound_resource.h"
#include "texture_resource.h"
#include "xml_resource.h"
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

// The resources the game holds at its main menu, by class.
struct sHeld {
    std::vector<std::string> scenes, textures, fonts, models, sounds, xml;
    bool taken = false;
};

sHeld g_held;

void TakeHeld()
{
    cResourceManager* r = Singletone<cResourceManager>::instance();
    g_held.scenes = r->LoadedNames<cSceneResource>();
    g_held.textures = r->LoadedNames<cTextureResource>();
    g_held.fonts = r->LoadedNames<cFontResource>();
    g_held.models = r->LoadedNames<cGSceneResource>();
    g_held.sounds = r->LoadedNames<cSoundResource>();
    g_held.xml = r->LoadedNames<cXmlResource>();
    g_held.taken = true;
}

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
        glFinish();
        road.rss = ResidentMegabytes();
        if (road.reached && !g_held.taken)
            TakeHeld();
    }
    SingletoneManager::process().DeleteAll();
    return road;
}

template <class T>
void Hold(const std::vector<std::string>& names, std::vector<res_ptr<T>>& out)
{
    for (const std::string& name : names)
        out.emplace_back(name);
}

// The plain work: the packs mounted, the held scenes made under a bare
// scene and the other held resources loaded; one frame drawn.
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
        std::vector<res_ptr<cSceneResource>> scenes;
        std::vector<res_ptr<cTextureResource>> textures;
        std::vector<res_ptr<cFontResource>> fonts;
        std::vector<res_ptr<cGSceneResource>> models;
        std::vector<res_ptr<cSoundResource>> sounds;
        std::vector<res_ptr<cXmlResource>> xml;
        std::vector<std::string> sceneNames = g_held.scenes;
        if (std::find(sceneNames.begin(), sceneNames.end(), "mainmenu") == sceneNames.end())
            sceneNames.push_back("mainmenu");
        for (const std::string& name : sceneNames) {
            res_ptr<cSceneResource> s(name);
            if (!s || s->get() == nullptr)
                continue;
            if (cGameObject* o = scene->CreateObject(s->get(), scene->GetCamera()))
                o->SetVisible(name == "mainmenu");
            scenes.push_back(s);
        }
        Hold(g_held.textures, textures);
        Hold(g_held.fonts, fonts);
        Hold(g_held.models, models);
        Hold(g_held.sounds, sounds);
        Hold(g_held.xml, xml);
        scene->Update(0.f);
        g->BeginScene();
        scene->Render();
        g->EndScene();
        glFinish();
    }
    SingletoneManager::process().DeleteAll();
}

void StartUpToMainMenu(benchmark::State& state)
{
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    if (!OpenGameView()) {
        state.SkipWithError("no GL view");
        return;
    }
    // What the game holds at the menu, once before both sides are timed.
    sRoad last = GameToMainMenu();
    if (!last.reached) {
        state.SkipWithError("the main menu was not reached");
        DestroyGLView();
        return;
    }
    bench::Compare(
        state, [&] { last = GameToMainMenu(); }, [&] { PlainMainMenu(); });
    if (!last.reached)
        state.SkipWithError("the main menu was not reached");
    bench::Goal(state, "ratio", 1.3);
    state.counters["wait_game_s"] = last.frames / 30.0;
    state.counters["rss_mb"] = last.rss;
    state.counters["held_scenes"] = double(g_held.scenes.size());
    state.counters["held_textures"] = double(g_held.textures.size());
    DestroyGLView();
}
BENCHMARK(StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// Form switches of the game on the shipped packs, behind the preloader, from
// the request until the new screen takes input, against loading the same
// scenes and textures alone (made under the scene and deleted again, no
// form flow, no loader thread) and one frame of them drawn.  Fixed waits
// are skipped and the frames run as fast as the machine draws them, so the
// game time of the screens' appear phases does not count.  Both sides
// finish their drawing (glFinish) inside their time, and the side that
// goes first alternates from one iteration to the next.
//
//   MainMenuToLevelScreen   the main menu -> the first stage's level screen
//                           (backdrop, ring, eight chests and their coins)
//   LevelScreenToMainMenu   back to the main menu with its stage map
//
// The board's switches (level screen -> board -> level screen) join once the
// board's level form is built; until then the flow leaves the board out.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app_settings.h"
#include "bench_compare.h"
#include "bench_view.h"
#include "game.h"
#include "game_main.h"
#include "game_manager.h"
#include "game_scene.h"
#include "graphics.h"
#include "main_menu.h"
#include "profile.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "singleton.h"
#include "texture_resource.h"

namespace {

struct sGame {
    cGame* game = nullptr;
    bool ready = false;
};

sGame& Game()
{
    static sGame g;
    return g;
}

void Frame()
{
    Game().game->Update(1.f / 30.f);
    Game().game->Render();
}

bool Working(const cGameForm* form) { return form != nullptr && form->GetState() == FORM_STATE_WORKING; }

// Frames until the flow has no switch pending and the screen works.
template <class F>
bool FramesUntil(F done)
{
    GameManager* flow = Singletone<GameManager>::instance();
    for (int i = 0; i < 6000; ++i) {
        if (flow->GetPendingTarget() == GameManager::RUN_NONE && done())
            return true;
        Frame();
    }
    return false;
}

bool MenuWorks()
{
    return Working(Singletone<GameManager>::instance()->GetMainMenuSlot().GetBuiltForm());
}

bool LevelScreenWorks()
{
    return Working(Singletone<GameManager>::instance()->GetSlot(FLOW_LEVEL_SCREEN).GetBuiltForm());
}

bool StartGame()
{
    if (Game().ready)
        return true;
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    if (!OpenGameView())
        return false;
    StartGameServices(sApplicationData());
    Game().game = new cGame();
    if (!StartGameFlow(*Game().game, {}))
        return false;
    Game().ready = FramesUntil(MenuWorks);
    if (Profile* p = Profile::m_active) {
        // A player on the first stage with the map's first door opened.
        p->SetVariable("global.animateProgressToStage", "-1");
        p->SetVariable("global.animateProgressToLevel", "0");
        p->SetVariable("global.difficultyLevelChoosed", "true");
        p->SetVariable("global.helpWindowShowed", "true");
    }
    return Game().ready;
}

// The scenes and textures of a screen loaded and made alone, one frame of
// the scene drawn with them and finished.
void LoadAlone(const std::vector<std::string>& scenes, const std::vector<std::string>& textures)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    std::vector<res_ptr<cTextureResource>> held;
    for (const std::string& t : textures)
        held.emplace_back(t);
    std::vector<cGameObject*> made;
    for (const std::string& name : scenes) {
        res_ptr<cSceneResource> resource(name);
        if (resource && resource->get() != nullptr)
            made.push_back(scene->CreateObject(resource->get(), scene->GetCamera()));
    }
    scene->Update(0.f);
    cGraphics* g = Singletone<cGraphics>::instance();
    g->BeginScene();
    scene->Render();
    g->EndScene();
    glFinish();
    for (cGameObject* object : made)
        cGameObject::Delete(object);
}

// The level screen's own scenes: the ring, the backdrop, the chests (each
// column makes its chest from the chest scene) and their coins.
void LevelScreenAlone()
{
    std::vector<std::string> scenes = {"level_screen_form", "back_landscape"};
    for (int i = 0; i < 8; ++i) {
        scenes.push_back("window_timedstat_chests_level_screen");
        scenes.push_back("coins_timedstat_level_screen");
    }
    LoadAlone(scenes, {"match3_back_1"});
}

void MainMenuAlone() { LoadAlone({"mainmenu", "options", "profile_menu", "difficulty_window", "help_window", "achievement_window"}, {}); }

void Switch(benchmark::State& state, GameManager::enRunForm from, bool (*fromWorks)(), GameManager::enRunForm to,
            bool (*toWorks)(), void (*alone)())
{
    if (!StartGame()) {
        state.SkipWithError("the game did not reach its main menu");
        return;
    }
    GameManager* flow = Singletone<GameManager>::instance();
    double ours = 0.0, peer = 0.0;
    bool oursFirst = true;
    // Untimed: back where the switch starts.
    auto back = [&] {
        if (fromWorks())
            return true;
        flow->RunForm(from);
        return FramesUntil(fromWorks);
    };
    for (auto _ : state) {
        if (!back()) {
            state.SkipWithError("the starting screen was not reached");
            return;
        }
        // The peer starts where the switch starts: the starting screen's
        // resources held, the new screen's not yet loaded.
        double b = 0.0;
        if (!oursFirst) {
            b = bench::Time(alone);
            if (!back()) {
                state.SkipWithError("the starting screen was not reached");
                return;
            }
        }
        bool reached = false;
        const double a = bench::Time([&] {
            flow->RunForm(to);
            reached = FramesUntil(toWorks);
            glFinish();
        });
        if (!reached) {
            state.SkipWithError("the screen was not reached");
            return;
        }
        if (oursFirst) {
            // With the starting screen's resources released as the switch
            // released them.
            if (!back()) {
                state.SkipWithError("the starting screen was not reached");
                return;
            }
            b = bench::Time(alone);
        }
        oursFirst = !oursFirst;
        ours += a;
        peer += b;
        state.SetIterationTime(a + b);
    }
    bench::Report(state, ours, peer);
}

void MainMenuToLevelScreen(benchmark::State& state)
{
    Switch(state, GameManager::RUN_MAIN_MENU, &MenuWorks, GameManager::RUN_LEVEL_SCREEN, &LevelScreenWorks,
           &LevelScreenAlone);
}
BENCHMARK(MainMenuToLevelScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void LevelScreenToMainMenu(benchmark::State& state)
{
    Switch(state, GameManager::RUN_LEVEL_SCREEN, &LevelScreenWorks, GameManager::RUN_MAIN_MENU, &MenuWorks,
           &MainMenuAlone);
}
BENCHMARK(LevelScreenToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

// The level form against what it stands on (bench_compare.h's counters):
//
//   BoardEntry       building the level form (its scene, its cache of
//                    sounds, scenes, shaders, particle files and textures,
//                    its pools, its results window) and deleting it, on the
//                    shipped packs in the running game, against a bare
//                    cObjectCache of the same resources with "main_scene"
//                    made beside it.  Goal: ratio within 1.3.  Also
//                    rss_growth: the resident memory after 20 entries
//                    against after the first (goal: within 0.05).
//   BoardSave        the save of a puzzle level with 50 undo snapshots
//                    (the field's record into the level, the profile's
//                    file), against writing the bytes of that file.  Goal:
//                    ratio within 2.
//   BoardFrame/idle, BoardFrame/cascade
//                    the game's frames at 1024 x 768 on llvmpipe with a
//                    level in play, at rest and while a move cascades,
//                    against the same draws made by a plain program
//                    (game_frame_measure.h, which gives the goals).
//
//     scripts/bench board
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_settings.h"
#include "bench_compare.h"
#include "bench_view.h"
#include "board.h"
#include "file.h"
#include "game.h"
#include "game_frame_measure.h"
#include "game_main.h"
#include "game_manager.h"
#include "game_scene.h"
#include "main_menu.h"
#include "magic_emitter_resource.h"
#include "object_cache.h"
#include "profile.h"
#include "profile_manager.h"
#include "scene_resource.h"
#include "shader_resource.h"
#include "sound_resource.h"
#include "texture_resource.h"

namespace {

// --- the running game ------------------------------------------------------------

cGame* g_game = nullptr;

bool StartGame()
{
    if (g_game != nullptr)
        return true;
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    if (!OpenGameView())
        return false;
    StartGameServices(sApplicationData());
    g_game = new cGame();
    if (!StartGameFlow(*g_game, {}))
        return false;
    GameManager* flow = Singletone<GameManager>::instance();
    for (int i = 0; i < 6000; ++i) {
        g_game->Update(1.f / 30.f);
        g_game->Render();
        const cGameForm* menu = flow->GetMainMenuSlot().GetBuiltForm();
        if (flow->GetPendingTarget() == GameManager::RUN_NONE && menu != nullptr &&
            menu->GetState() == FORM_STATE_WORKING)
            return true;
    }
    return false;
}

// The resident memory in megabytes.
double ResidentMb()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0.0;
    long pages = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// --- BoardEntry ------------------------------------------------------------------

void EnterBoard()
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    cBoard* board = new cBoard("main_scene", scene->GetCamera());
    scene->Update(0.f);
    cGameObject::Delete(board);
    scene->Update(0.f);
}

// What the level caches, held by a bare cache, and its scene made beside it.
void CacheAlone()
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    cObjectCache cache;
    for (const char* sound :
         {"solidarityredir", "tnt", "hint", "totemblue2", "bonus_light", "linear_explosion", "bonus_score",
          "bonus_time", "drop", "totemblue1", "totemgreen1", "totemgreen3", "totemorange", "totempurp2", "totempurp1",
          "totemred2", "totemred1", "totemwhite3", "totemwhite2", "totemwhite1", "totemyellow", "warning", "lifelost",
          "scorefrenzy", "gemout", "gembar", "multiplier", "terminator0", "terminator1", "terminator2", "combo2",
          "combo3", "combo4", "combo5", "combo6", "combo7"})
        cache.CacheSound(res_ptr<cSoundResource>(sound));
    for (const char* name :
         {"match_three", "glow", "chiparea", "blue_explode", "green_explode", "red_explode", "purple_explode",
          "orange_explode", "yellow_explode", "white_explode", "green_explode_fog", "green_explode_sand",
          "chip_explode_effect", "red_totem_explosion", "red_totem_comet", "chips", "moving_plane",
          "green_totem_effect", "timed_stat_medal", "dynamite_explosion_shards"})
        cache.CacheScene(res_ptr<cSceneResource>(name));
    cache.CacheShader(res_ptr<cShaderResource>("fake_shadow"));
    for (const char* particles : {"red_totem_comet", "sparks1", "sparks2", "cometpoint", "orange_totem_effect1",
                                  "purple_totem", "white_totem", "blue_totem", "wealth_emitter", "time_adder_effect"})
        cache.CacheMagicParticles(res_ptr<cMagicEmitterResource>(particles));
    for (const char* colour : {"red", "green", "blue", "orange", "yellow", "purple", "white"})
        for (const char* texture : {"crystal_point_", "discard_", "white_totem_"})
            cache.CacheTexture(res_ptr<cTextureResource>(std::string(texture) + colour));
    res_ptr<cSceneResource> level("main_scene");
    cGameObject* made = level && level->get() != nullptr ? scene->CreateObject(level->get(), scene->GetCamera()) : nullptr;
    scene->Update(0.f);
    cGameObject::Delete(made);
    scene->Update(0.f);
}

void BoardEntry(benchmark::State& state)
{
    if (!StartGame()) {
        state.SkipWithError("the game did not reach its main menu");
        return;
    }
    EnterBoard();  // the first entry loads what stays loaded
    const double first = ResidentMb();
    for (int i = 1; i < 20; ++i)
        EnterBoard();
    const double twenty = ResidentMb();
    bench::Compare(state, EnterBoard, CacheAlone);
    bench::Goal(state, "ratio", 1.3);
    state.counters["rss_first_mb"] = first;
    state.counters["rss_twenty_mb"] = twenty;
    state.counters["rss_growth"] = first > 0.0 ? (twenty - first) / first : 0.0;
}
BENCHMARK(BoardEntry)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// --- BoardSave -------------------------------------------------------------------

void BoardSave(benchmark::State& state)
{
    if (!StartGame() || Profile::m_active == nullptr) {
        state.SkipWithError("the game did not reach its main menu with a player");
        return;
    }
    Profile* profile = Profile::m_active;
    cGameScene* scene = Singletone<cGameScene>::instance();
    cBoard* board = new cBoard("main_scene", scene->GetCamera());
    scene->Update(0.f);
    // A puzzle level with a full field and 50 moves taken back to.
    profile->GetLevel().SetUpPuzzle(3);
    board->Run();
    for (int i = 0; i < 200 && board->m_state != BS_PLAYING; ++i)
        scene->Update(1.f / 30.f);
    board->GetGameField().AnimateStartLevel();
    for (int i = 0; i < 120; ++i)
        scene->Update(1.f / 30.f);
    std::vector<Match3Level>& history = profile->GetLevelHistory();
    history.clear();
    board->SaveProfile();
    for (int i = 0; i < 50; ++i)
        history.push_back(profile->GetLevel());
    const std::string path =
        cProfileManager::GetFullFileName(Singletone<cProfileManager>::instance()->GetActiveName());
    board->SaveProfile();
    std::vector<unsigned char> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    if (bytes.empty()) {
        state.SkipWithError("the profile's file was not written");
        return;
    }
    const std::string copy = path + ".bench_copy";
    bench::Compare(
        state, [&] { board->SaveProfile(); },
        [&] { SaveFileReplacing(copy, bytes.data(), bytes.size()); });
    state.counters["file_kb"] = double(bytes.size()) / 1024.0;
    bench::Goal(state, "ratio", 2.0);
    std::remove(copy.c_str());
    history.clear();
    cGameObject::Delete(board);
    scene->Update(0.f);
}
BENCHMARK(BoardSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// --- BoardFrame ------------------------------------------------------------------

// The cell (x, y) of the level's grid in the view's pixels (origin top
// left): the grid's first cell is centred at (-200, 264) of the scene.
std::string Cell(int x, int y)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", 512 - 200 + 80 * x, 384 - 264 + 80 * y);
    return text;
}

// A new player's first level: the field at rest under the match-three
// tutorial, and the tutorial's move (the chip of (5, 4) onto (4, 4)) with
// its explosion, falls and refill; the level plays one of its three pieces
// of music (picked at random; the three alike in rate, bitrate and length),
// the plain side the first.
const std::string kCascade = "@0 wait main_scene/frame_parent 3600\n+240 tap " + Cell(5, 4) + "\n+2 tap " +
                             Cell(4, 4) + "\n+1";
const game_frame::sScene kScenes[] = {
    {"idle", {"-match3"}, "@0 wait main_scene/frame_parent 3600\n+240", 2, "gameplay1"},
    {"cascade", {"-match3"}, kCascade.c_str(), game_frame::kFrames, "gameplay1"},
};
const bool g_registered = game_frame::Register("BoardFrame/", kScenes);

}  // namespace

BENCHMARK_MAIN();

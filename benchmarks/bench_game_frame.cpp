// The game's frame as a player runs it, against a plain SDL2 + OpenGL ES 2
// program drawing the same frames (the measurement and its counters:
// game_frame_measure.h):
//
//   GameFrame/main_menu   the game on its main menu
//
//     scripts/bench game_frame
#include <benchmark/benchmark.h>

#include "game_frame_measure.h"

namespace {

// The measured scenes.  A level frame adds the arguments that open the
// level and the waits that reach its idle or cascading moment.
const game_frame::sScene kScenes[] = {
    {"main_menu", {}, "@0 wait main_menu_back/start 3600\n+60", 2, "music_menu_1"},
};

const bool g_registered = game_frame::Register("GameFrame/", kScenes);

}  // namespace

BENCHMARK_MAIN();

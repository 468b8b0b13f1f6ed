// The scene-drawing fixture of the scene tests, built into these tests as
// well (effects are placed by XML scene files and drawn by the scene).
#include "../game_scene/support_render.cpp"

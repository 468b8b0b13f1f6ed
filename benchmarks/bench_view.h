#pragma once
// The hidden view the game benchmarks draw on: 1024 x 768, as the game's
// window, made by the platform layer (no window shown).
//
//     if (!OpenGameView()) return false;   // no GL here
//     ...
//     DestroyGLView();
#include "gl_view.h"

inline bool OpenGameView()
{
    sGLViewOptions options;
    options.width = 1024;
    options.height = 768;
    options.hidden = true;
    return CreateGLView(options);
}

#pragma once
// What the graphics layer needs from the layers above it.  They are declared
// here and defined higher up (the application shell and the particle
// library); every program that links the graphics library links those too.

// The application's current screen orientation (an enOrientation value:
// 1 and 2 landscape, 4 and 8 portrait).
int GetApplicationOrientation();

// The application's window rectangle: stores (0, 0, w, h) as the window and,
// when `fullscreen`, as the full-screen rectangle; x and y are not used.
// Answers true.
bool SetApplicationWindowPos(int x, int y, int w, int h, bool fullscreen);

// Registers the resource types of the particle library (older particle
// systems "particle" / ".psys", emitter groups "emitter" / ".emitter").
void RegisterParticleResourceTypes();

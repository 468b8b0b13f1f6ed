#pragma once
// The screens' part in the game's start-up: one call, early in the start-up
// (before the step that registers the screens' object types), that installs
// into the form flow's seams (game_seams.h) the creators of the screens and
// windows this library makes (the pause window, the continue box, the stage
// map, the level screen and its backdrop, the main menu's windows, the
// credits), the stage map's and the level screen's operations and the
// screens' object types.  It only assigns; nothing is made until the
// start-up or the form flow calls what it installed.  A static registration
// would be dropped by the linker with an unused object file, so the
// start-up calls this.
//
//     InstallScreenSeams();                 // StartGameServices, with the board's
//     RunStartUpSeam(STARTUP_SCREEN_TYPES); // "tab_control", "options_difficulty"
void InstallScreenSeams();

#pragma once
// The screens' part in the game's start-up: one call, early in the start-up
// (before the step that registers the screens' object types), that
// installs the screens' creators and the stage map's and the level
// screen's operations into the seams of game_seams.h.  It only assigns;
// nothing is made until the start-up or the form flow calls what it
// installed.
//
//     InstallGuiSeams();                          // StartGameServices
//     RunStartUpSeam(STARTUP_SCREEN_TYPES);       // "tab_control", "options_difficulty"
void InstallGuiSeams();

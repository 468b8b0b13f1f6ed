#pragma once
// The screens' part in the game's start-up: one call that installs the
// creators of the shared windows this library makes into the form flow's
// seams (game_seams.h): the pause window and the continue box.  A static
// registration would be dropped by the linker with an unused object file,
// so the start-up calls this.
//
//     InstallScreenSeams();                 // StartGameServices, with the board's
void InstallScreenSeams();

#pragma once
// The board's part in the game's start-up: one call, first in the start-up,
// that installs what the board and its neighbours provide into the seams the
// start-up and the form flow call (game_seams.h) and the hooks of the game
// core (game_core_hooks.h).  It only assigns; nothing is made until the
// start-up or the flow calls what it installed.
//
//     InstallBoardSeams();                  // StartGameServices, first of all
void InstallBoardSeams();

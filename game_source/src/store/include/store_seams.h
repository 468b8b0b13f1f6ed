#pragma once
// The store's part in the game's start-up: one call that installs the
// creator of the star store ("store_form") into the form flow's seams
// (game_seams.h).  A static registration would be dropped by the linker
// with an unused object file, so the start-up calls this.
//
//     InstallStoreSeams();                  // StartGameServices, with the board's
void InstallStoreSeams();

#pragma once
// The game's start-up on the game thread.  GameMain (application_data.h)
// is the whole life of the game: it creates the engine and game services
// in a fixed order, mounts the packs, reads the settings and the tuning,
// selects the player's profile, builds the game object and the form flow,
// applies the developer command line, shows the loading screen and runs the
// application loop.  Its steps are public so that a test can run the
// start-up without the loop:
//
//     if (!StartGameServices(data)) ...     // steps up to the profile and the camera
//     cGame game;                           // the game object (menu music)
//     std::vector<std::string> args = DeveloperArguments(data.argc, data.argv);
//     bool loading = StartGameFlow(game, args);   // flow, command line, loading screen
//     ...frames...
//
// Every step appends its name to StartUpSteps(), the record of what was
// made in which order.
#include <functional>
#include <string>
#include <vector>

#include "application_data.h"

class cGame;

// The application's name (settings, log and window name).
extern const char kApplicationName[];

// The developer options of the process arguments: the arguments the shell
// does not take (run_options.h), without the program's name.
std::vector<std::string> DeveloperArguments(int argc, char** argv);

// The folder the game was started in: the working directory at the first
// call, which the start-up makes before it moves into the resource folder.
const std::string& StartFolder();
// A path of the command line as the shell keeps its own: a relative one is
// made absolute from StartFolder().
std::string FromStartFolder(const std::string& path);

// Mounts the resource packs for a target platform and answers the platform
// tags of "game_config".  `prefix` is the pack prefix, rewritten when a
// tablet falls back to the phone's packs; `mount` mounts one pack.
std::string MountGamePacks(int target_platform, std::string& prefix, bool cheats,
                           const std::function<bool(const std::string&)>& mount);

// The steps before the game object: services, packs, settings, tuning,
// profile, camera, message boxes, text renderer.  Installs the game's
// seams first and answers false, having made nothing, when one of them has
// no creator (CheckGameSeams logs which).
bool StartGameServices(const sApplicationData& data);
// The steps after it: the form flow, the shell's logos, the settings
// singletons, the end of initialisation, the command line and the loading
// screen.  Answers whether a loading screen was made.
bool StartGameFlow(cGame& game, const std::vector<std::string>& args);

// The names of the start-up's steps in the order they ran (cleared by
// StartGameServices).
std::vector<std::string>& StartUpSteps();

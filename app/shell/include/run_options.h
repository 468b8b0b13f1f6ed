#pragma once
// The options of the command line that drive the shell itself.  One table
// (RunOptionTable) serves the shell's parser and the filter that hands the
// game the rest of the command line as its developer arguments, so the game
// gets exactly the arguments the shell does not take.
//
//     --headless           no window on screen: SDL's offscreen driver
//     --frames N           quit after N frames (the game saves on its way out)
//     --step SECONDS       fixed frame step: frame n is timed at n steps
//     --capture DIR        write frames as PNG files DIR/frame_NNNNNN.png
//     --capture-every K    every K-th frame (default 30) while capturing
//     --input FILE         play the timed events of FILE (input_script.h)
//     --user-dir DIR       the documents folder (settings, profiles)
//     --resources DIR      the folder of the resource packs
//     --seed N             seed of the game's random numbers (a run replays)
//     --                   the arguments after it are all the game's
//
//     sRunOptions options;
//     std::string error;
//     if (!ParseRunOptions(argc, argv, options, error)) {
//         fprintf(stderr, "%s\n%s", error.c_str(), RunOptionsUsage().c_str());
//         return 2;
//     }
//     std::vector<std::string> game = GameArguments(argc, argv);
#include <string>
#include <vector>

struct sRunOptions {
    bool headless = false;
    long frames = 0;          // 0: no limit
    double step = 0.0;        // 0: frames timed by the clock
    std::string captureDir;   // empty: no capture
    long captureEvery = 30;
    std::string inputFile;    // empty: no script
    std::string userDir;      // empty: the usual folder
    std::string resourceDir;  // empty: the usual folder
    bool seeded = false;      // --seed given
    unsigned int seed = 0;
};

// One option of the shell.
struct sRunOption {
    enum Value {
        NONE,     // a flag
        COUNT,    // a whole number, at least 1
        STEP,     // seconds above 0, at most 1
        PATH,     // a file or folder; made absolute against the working directory
        SEED,     // a whole number 0 .. 4294967295
    };
    const char* name;       // "--frames"
    Value value;
    const char* valueName;  // "N" in the usage; null for a flag
    const char* help;
};

// Every option of the shell, in the order the usage lists them.
const std::vector<sRunOption>& RunOptionTable();

// Reads the shell's options out of argv (argv[0] is the program); the
// arguments that do not start with "--", and every argument after "--", are
// the game's.  False, with a message in `error`, for an unknown "--" option,
// an option without its value or with a value that is not usable (a number
// out of range, an empty path).  Relative paths are made absolute against
// the working directory at the call.
bool ParseRunOptions(int argc, char** argv, sRunOptions& options, std::string& error);

// The arguments the shell does not take (without the program's name): every
// argument but the shell's options with their values and the "--" that ends
// them.
std::vector<std::string> GameArguments(int argc, char** argv);

// "usage: PROGRAM [options] [game arguments]" and one line per option.
std::string RunOptionsUsage(const char* program = "match3");

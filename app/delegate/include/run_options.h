#pragma once
// The options of the game's command line that drive the shell itself (the
// rest of the command line is the game's developer command line, which the
// game reads from the same arguments and where it skips every "--" option).
//
//     --headless           no window on screen: SDL's offscreen driver
//     --frames N           quit after N frames (the game saves on its way out)
//     --step SECONDS       fixed frame step: frame n is timed at n steps
//     --capture DIR        write frames as PNG files DIR/frame_NNNNNN.png
//     --capture-every K    every K-th frame (default 30) while capturing
//     --input FILE         play the timed events of FILE (input_script.h)
//     --user-dir DIR       the documents folder (settings, profiles)
//     --resources DIR      the folder of the resource packs
//
//     sRunOptions options;
//     std::string error;
//     if (!ParseRunOptions(argc, argv, options, error)) { fputs(error...); return 2; }
#include <string>

struct sRunOptions {
    bool headless = false;
    long frames = 0;          // 0: no limit
    double step = 0.0;        // 0: frames timed by the clock
    std::string captureDir;   // empty: no capture
    long captureEvery = 30;
    std::string inputFile;    // empty: no script
    std::string userDir;      // empty: the usual folder
    std::string resourceDir;  // empty: the usual folder
};

// Reads the shell's options out of argv (argv[0] is the program); other
// arguments are left to the game.  False, with a message in `error`, for an
// option without its value or with a value that is not a number in range
// (frames and capture-every at least 1, the step above 0 and at most 1 s).
bool ParseRunOptions(int argc, char** argv, sRunOptions& options, std::string& error);

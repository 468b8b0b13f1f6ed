/*
 * Splits the command line between the shell and the game. RunOptionTable decides which names exist
 * and whether each takes a value; ParseRunOptions looks an argument up there and has Store convert
 * its value into a field, while GameArguments walks argv again and keeps what the first walk
 * skipped. Both walks must step over values and the ending "--" alike, or an argument would reach
 * both sides or neither.
 */
#include "run_options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char kEndOfOptions[] = "--";

// Accepts only a complete decimal number from low to high: "12x" fails at the leftover "x", an
// overflow through errno. On failure `out` keeps its old value, so a default survives.
bool ReadLong(const char* text, long low, long high, long& out)
{
    if (text == nullptr || *text == '\0' || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool ReadStep(const char* text, double& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The isfinite test catches "nan", which would slip through both range comparisons. 0 fails, 1
    // is still accepted.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 1.0)
        return false;
    out = value;
    return true;
}

// A path as the shell keeps it: absolute, since the engine changes into the
// resource folder during its start-up.
bool ReadPath(const char* text, std::string& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    if (text[0] == '/') {
        out = text;
        return true;
    }
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return false;
    std::string base = cwd;
    // A working directory of "/" already ends in a slash: "out" becomes "/out" there, and
    // "/home/out" under "/home".
    if (base.empty() || base.back() != '/')
        base += '/';
    out = base + text;
    return true;
}

// Compares whole names, so "--frames=5" is not found; the value has to be the next argument.
const sRunOption* FindOption(const char* arg)
{
    for (const sRunOption& option : RunOptionTable())
        if (std::strcmp(arg, option.name) == 0)
            return &option;
    return nullptr;
}

bool IsOptionLike(const char* arg) { return std::strncmp(arg, "--", 2) == 0; }

// Where each option's value goes.
bool Store(const sRunOption& option, const char* value, sRunOptions& options)
{
    // A new table entry that takes a value needs a branch here too; without one it reaches the
    // final return and the parser reports its value as unusable.
    const std::string name = option.name;
    if (name == "--headless") {
        options.headless = true;
        return true;
    }
    if (name == "--frames")
        return ReadLong(value, 1, 1000000000L, options.frames);
    if (name == "--capture-every")
        return ReadLong(value, 1, 1000000000L, options.captureEvery);
    if (name == "--step")
        return ReadStep(value, options.step);
    if (name == "--seed") {
        long seed = 0;
        if (!ReadLong(value, 0, 4294967295L, seed))
            return false;
        options.seed = static_cast<unsigned int>(seed);
        // Tells a given "--seed 0" from no seed at all, as both leave `seed` at 0.
        options.seeded = true;
        return true;
    }
    if (name == "--capture")
        return ReadPath(value, options.captureDir);
    if (name == "--input")
        return ReadPath(value, options.inputFile);
    if (name == "--user-dir")
        return ReadPath(value, options.userDir);
    if (name == "--resources")
        return ReadPath(value, options.resourceDir);
    return false;
}

}  // namespace

const std::vector<sRunOption>& RunOptionTable()
{
    // Built once and kept, so the pointers FindOption returns into it stay valid.
    static const std::vector<sRunOption> table = {
        {"--headless", sRunOption::NONE, nullptr, "no window on screen (SDL's offscreen driver)"},
        {"--frames", sRunOption::COUNT, "N", "quit after N frames (the game saves on its way out)"},
        {"--step", sRunOption::STEP, "SECONDS", "fixed frame step: frame n is timed at n steps (at most 1)"},
        {"--capture", sRunOption::PATH, "DIR", "write frames as PNG files DIR/frame_NNNNNN.png"},
        {"--capture-every", sRunOption::COUNT, "K", "every K-th frame while capturing (default 30)"},
        {"--input", sRunOption::PATH, "FILE", "play the timed events of FILE"},
        {"--user-dir", sRunOption::PATH, "DIR", "the documents folder (settings, profiles)"},
        {"--resources", sRunOption::PATH, "DIR", "the folder of the resource packs"},
        {"--seed", sRunOption::SEED, "N", "seed of the game's random numbers, so a run replays"},
    };
    return table;
}

bool ParseRunOptions(int argc, char** argv, sRunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        if (std::strcmp(arg, kEndOfOptions) == 0)
            break;  // the rest is the game's
        if (!IsOptionLike(arg))
            continue;  // the game's
        const sRunOption* option = FindOption(arg);
        if (option == nullptr) {
            error = std::string("unknown option \"") + arg + "\"";
            return false;
        }
        const char* value = nullptr;
        if (option->value != sRunOption::NONE) {
            // The next argument is the value whatever it looks like: in "--frames --step" the text
            // "--step" is read as the count and refused.
            value = i + 1 < argc ? argv[i + 1] : nullptr;
            if (value == nullptr) {
                error = std::string(option->name) + " needs a value";
                return false;
            }
            ++i;
        }
        if (!Store(*option, value, options)) {
            error = std::string(option->name) + ": unusable value \"" + value + "\"";
            return false;
        }
    }
    return true;
}

// Checks no values, only skips them: "prog --frames 5 -match3 -- --seed 1" yields "-match3",
// "--seed" and "1".
std::vector<std::string> GameArguments(int argc, char** argv)
{
    std::vector<std::string> out;
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        if (!ended) {
            if (std::strcmp(arg, kEndOfOptions) == 0) {
                // Only the first "--" is dropped; a later one goes to the game like any other
                // argument.
                ended = true;
                continue;
            }
            if (const sRunOption* option = FindOption(arg)) {
                if (option->value != sRunOption::NONE)
                    ++i;  // and its value
                continue;
            }
        }
        out.push_back(arg);
    }
    return out;
}

std::string RunOptionsUsage(const char* program)
{
    std::string text = std::string("usage: ") + (program ? program : "match3") +
                       " [options] [game arguments]\noptions:\n";
    auto line = [&text](std::string left, const char* help) {
        left = "  " + left;
        // Pads the left column to 24 characters, so the 12 of "  --headless" gain 12 spaces; text
        // of 24 or more still gets one space before its help.
        left.resize(std::max<size_t>(left.size() + 1, 24), ' ');
        text += left + help + "\n";
    };
    for (const sRunOption& option : RunOptionTable())
        line(option.valueName != nullptr ? std::string(option.name) + " " + option.valueName : option.name,
             option.help);
    line(kEndOfOptions, "the arguments after it are all the game's");
    return text;
}

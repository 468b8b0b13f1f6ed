/*
 * Turns the command line into run options. The parser walks the words once, matches each against a
 * fixed set of options, and hands the word after a valued option either to a strict number reader
 * or straight to a text field. The readers write their result only once the whole text has passed,
 * so a refused number leaves the earlier setting in place.
 */
#include "run_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts a whole decimal number of at least low. With low 1, "12" gives 12, while "0", "12x" and
// a number too large for long are refused.
bool ReadLong(const char* text, long low, long& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low)
        return false;
    out = value;
    return true;
}

bool ReadStep(const char* text, double& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    // strtod reports a range error only through errno and never clears it, so an older error would
    // otherwise refuse a good value.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // NaN compares false with both bounds, so only isfinite keeps it out. The range is above 0 up
    // to and including 1: "0.5" and "1" pass, "0" and "1.5" do not.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 1.0)
        return false;
    out = value;
    return true;
}

}  // namespace

// On false, error names the option, and options read before it stay set. When an option is
// repeated, the last one wins.
bool ParseRunOptions(int argc, char** argv, sRunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
            continue;
        }
        const char* const valued[] = {"--frames", "--step",     "--capture",   "--capture-every",
                                      "--input",  "--user-dir", "--resources"};
        const char* name = nullptr;
        for (const char* v : valued)
            if (std::strcmp(arg, v) == 0)
                name = v;
        if (name == nullptr)
            continue;  // the game's
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            error = std::string(name) + " needs a value";
            return false;
        }
        // Steps over the value so that the next round does not read it as an option.
        ++i;
        bool ok = true;
        if (std::strcmp(name, "--frames") == 0)
            ok = ReadLong(value, 1, options.frames);
        else if (std::strcmp(name, "--capture-every") == 0)
            ok = ReadLong(value, 1, options.captureEvery);
        else if (std::strcmp(name, "--step") == 0)
            ok = ReadStep(value, options.step);
        else if (*value == '\0')
            ok = false;
        else if (std::strcmp(name, "--capture") == 0)
            options.captureDir = value;
        else if (std::strcmp(name, "--input") == 0)
            options.inputFile = value;
        else if (std::strcmp(name, "--user-dir") == 0)
            options.userDir = value;
        else
            options.resourceDir = value;
        if (!ok) {
            error = std::string(name) + ": unusable value \"" + value + "\"";
            return false;
        }
    }
    return true;
}

// The slot pool holds what the device gives, at most 256 slots; a sound
// beyond that stays silent and finishes at its first tick while the others
// play on.  This program's device gives 32 sources: the audio library reads
// its configuration once per process, before the first device opens.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "support_sound.h"

namespace {

const bool g_configured = [] {
    const char* base = std::getenv("TMPDIR");
    static const std::string path = std::string(base && *base ? base : "/tmp") + "/sound_sources_" +
                                    std::to_string(::getpid()) + ".conf";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("[general]\nsources = 32\n", f);
        std::fclose(f);
    }
    setenv("ALSOFT_CONF", path.c_str(), 1);
    std::atexit([] { std::remove(path.c_str()); });
    return true;
}();

class SourceLimitTest : public SoundTest {};

TEST_F(SourceLimitTest, ThePoolRunsOutAtTheDevicesSourceLimit)
{
    ASSERT_TRUE(g_configured);
    CheckPoolRunsOutAt(32);
}

}  // namespace

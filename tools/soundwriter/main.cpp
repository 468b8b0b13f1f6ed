// soundwriter RECIPE OUTPUT.ogg: see README.md.
#include <string>
#include <vector>

#include "sound_writer.h"

int main(int argc, char** argv)
{
    return SoundWriterMain(std::vector<std::string>(argv + 1, argv + argc));
}

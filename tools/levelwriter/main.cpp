// levelwriter DESCRIPTION OUTPUT.m3_lvl: see README.md.
#include <string>
#include <vector>

#include "level_writer.h"

int main(int argc, char** argv)
{
    return LevelWriterMain(std::vector<std::string>(argv + 1, argv + argc));
}

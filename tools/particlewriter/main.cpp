// particlewriter DESCRIPTION OUTPUT: see README.md.
#include <string>
#include <vector>

#include "particle_writer.h"

int main(int argc, char** argv)
{
    return ParticleWriterMain(std::vector<std::string>(argv + 1, argv + argc));
}

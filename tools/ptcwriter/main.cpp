// ptcwriter DESCRIPTION OUTPUT.ptc: see README.md.
#include <string>
#include <vector>

#include "ptc_writer.h"

int main(int argc, char** argv)
{
    return PtcWriterMain(std::vector<std::string>(argv + 1, argv + argc));
}

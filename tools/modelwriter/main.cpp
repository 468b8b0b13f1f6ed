// modelwriter DESCRIPTION OUTPUT.gscene: see README.md.
#include <string>
#include <vector>

#include "gscene_writer.h"

int main(int argc, char** argv)
{
    return ModelWriterMain(std::vector<std::string>(argv + 1, argv + argc));
}

// moviewriter RECIPE OUTPUT: see README.md.
#include <string>
#include <vector>

#include "movie_writer.h"

int main(int argc, char** argv)
{
    return MovieWriterMain(std::vector<std::string>(argv + 1, argv + argc));
}

// fontbaker: bakes a TrueType font into a bitmap font (see README.md).
#include <string>
#include <vector>

#include "font_baker.h"

int main(int argc, char** argv)
{
    return FontBakerMain(std::vector<std::string>(argv + 1, argv + argc));
}

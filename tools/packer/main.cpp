// packer <folder> <pack file>
//
// Builds a resource pack from the files below a folder; mounting the pack
// gives the resources that mounting the folder gives.  Scene files (".rscene",
// XML) are stored in their binary form.  Files a pack cannot stand for are
// listed and nothing is written (exit code 1).
#include <cstdio>
#include <string>
#include <vector>

#include "pack_builder.h"
#include "scene_resource.h"

int main(int argc, char** argv)
{
    cSceneResource::RegisterPackConverter();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string messages;
    const int code = RunPacker(args, messages);
    std::fputs(messages.c_str(), code == 0 ? stdout : stderr);
    return code;
}

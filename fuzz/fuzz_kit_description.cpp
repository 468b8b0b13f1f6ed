// ptcwriter's text descriptions: any text read as a particle-kit
// description.  What the tool accepts it writes as a kit file, and the
// engine's kit must open it and load every emitter it lists.  Descriptions
// that embed files (the tool's own files, named by path) are left out.
// Seeds: the game's effect descriptions (data/particles).
#include <vector>

#include "fuzz_support.h"
#include "magic_kit.h"
#include "ptc_writer.h"

FUZZ_SEEDS(seeds)
{
    for (const auto& file : FuzzSourceFiles("data/particles", ".ptcdesc"))
        seeds.Add(file.first, file.second);
    for (const char* word : {"emitter", "folder", "particles", "texture", "frame", "rate", "life", "size", "speed",
                             "direction", "weight", "color", "alpha", "shape", "duration", "intense", ".."})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    const std::string text = FuzzText(data, size);
    if (text.find("embed") != std::string::npos)
        return;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompilePtcDescription(text, bytes, &error))
        return;
    const int file = Magic_OpenFileInMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    FuzzCheck(file > 0, "the kit opens the file the tool wrote");
    MAGIC_FIND_DATA find;
    for (const char* name = Magic_FindFirst(file, &find, MAGIC_EMITTER); name; name = Magic_FindNext(file, &find)) {
        const int emitter = Magic_LoadEmitter(file, name);
        FuzzCheck(emitter != 0, "every emitter of the file the tool wrote loads");
        Magic_UnloadEmitter(emitter);
    }
    Magic_CloseFile(file);
}

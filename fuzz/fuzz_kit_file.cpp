// libFuzzer harness over the particle kit's file reader: the input is opened
// as a kit file; every entry of its top folder is loaded, its textures
// listed, played, jumped in time and collected for drawing; the input is
// also read straight as a particle-system record and as a folder record.
// Seeds: the game's effects (data/particles, written by the ptcwriter's
// library from their descriptions).
#include <cstdio>

#include "fuzz_support.h"
#include "kit_reader.h"
#include "magic_kit.h"
#include "ptc_writer.h"

FUZZ_SEEDS(seeds)
{
    const std::string folder = FuzzSourcePath("data/particles");
    for (const auto& file : FuzzSourceFiles("data/particles", ".ptcdesc")) {
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string stem = file.first.substr(0, file.first.size() - std::string(".ptcdesc").size());
        if (CompilePtcDescription(file.second, bytes, &error, folder))
            seeds.Add(stem + ".ptc", bytes);
        else
            std::fprintf(stderr, "%s: %s\n", file.first.c_str(), error.c_str());
    }
}

FUZZ_TARGET(data, size)
{
    const int file = Magic_OpenFileInMemory(reinterpret_cast<const char*>(data), size);
    if (file > 0) {
        MAGIC_FIND_DATA find;
        for (const char* name = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER); name;
             name = Magic_FindNext(file, &find)) {
            const int emitter = Magic_LoadEmitter(file, name);
            if (emitter == 0)
                continue;
            for (int t = 0; t < Magic_GetParticlesTypeCount(emitter); ++t) {
                Magic_LockParticlesType(emitter, t);
                MAGIC_TEXTURE texture;
                for (int i = 0; i < Magic_GetTextureCount(); ++i)
                    Magic_GetTexture(i, &texture);
                Magic_UnlockParticlesType();
            }
            const int copy = Magic_DuplicateEmitter(emitter);
            Magic_Restart(copy);
            for (int i = 0; i < 4; ++i)
                Magic_Update(copy, 40);
            Magic_SetPosition(copy, 500);
            MAGIC_RENDERED_LIST list;
            MAGIC_PARTICLE_VERTEXES quad;
            for (Magic_CreateFirstRenderedParticlesList(copy, &list); list.particles_count != 0;
                 Magic_CreateNextRenderedParticlesList(&list)) {
                while (Magic_GetNextParticleVertexes(&quad) == MAGIC_SUCCESS) {
                }
            }
            Magic_RecalcBBox(copy);
            Magic_UnloadEmitter(copy);
            Magic_UnloadEmitter(emitter);
        }
        Magic_CloseFile(file);
    }
    kit::ParticleSystemRecord system;
    kit::ReadRecordAt(data, size, 0, system);
    kit::FolderDataRecord folder;
    kit::ReadRecordAt(data, size, 0, folder);
}

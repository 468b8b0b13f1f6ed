/*
 * Turns descriptions into kit bytes, opens and loads them through the Magic_ calls, then steps an
 * emitter and gathers its quads. The usual path is KitFile, LoadKit, Advance, CollectParticles.
 * Failed expectations are recorded here, but the helpers still return, so callers check the
 * handles.
 */
#include "support_kit.h"

std::vector<uint8_t> KitFile(const std::string& description)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompilePtcDescription(description, bytes, &error)) << error;
    return bytes;
}

std::vector<uint8_t> KitFile(const sPtcSource& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WritePtcFile(source, bytes, &error)) << error;
    return bytes;
}

int OpenKit(const std::vector<uint8_t>& bytes)
{
    return Magic_OpenFileInMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int LoadKit(const std::vector<uint8_t>& bytes, const std::string& entry)
{
    const int file = OpenKit(bytes);
    if (file <= 0)
        return 0;
    std::string name = entry;
    if (name.empty()) {
        MAGIC_FIND_DATA find;
        const char* first = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER);
        name = first ? first : "";
    }
    return Magic_LoadEmitter(file, name.c_str());
}

std::vector<sCollectedList> CollectParticles(int emitter)
{
    std::vector<sCollectedList> out;
    MAGIC_RENDERED_LIST list;
    Magic_CreateFirstRenderedParticlesList(emitter, &list);
    // A list with no particles marks the end. The list is copied into the result before the next
    // call overwrites it.
    while (list.particles_count != 0) {
        sCollectedList collected{list, {}};
        for (int i = 0; i < list.particles_count; ++i) {
            MAGIC_PARTICLE_VERTEXES quad{};
            EXPECT_EQ(Magic_GetNextParticleVertexes(&quad), MAGIC_SUCCESS);
            collected.quads.push_back(quad);
        }
        MAGIC_PARTICLE_VERTEXES extra;
        // One call beyond the count has to fail, which shows that the count was exact.
        EXPECT_EQ(Magic_GetNextParticleVertexes(&extra), MAGIC_ERROR);
        out.push_back(collected);
        Magic_CreateNextRenderedParticlesList(&list);
    }
    return out;
}

bool Advance(int emitter, double total, double step)
{
    bool running = Magic_InInterval(emitter);
    // The small margin keeps rounding from adding a step: 600 ms in steps of 1000/30 stays at 18.
    for (double t = 0; t < total - 1e-9; t += step)
        running = Magic_Update(emitter, step);
    return running;
}

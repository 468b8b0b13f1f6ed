#include "support_particles.h"

#include <cstdio>
#include <string>
#include <vector>

#include "particle_writer.h"

void AddParticleSeeds(cFuzzSeeds& seeds, const std::vector<std::pair<const char*, const char*>>& descriptions,
                      const char* extension)
{
    for (const auto& d : descriptions) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (CompileParticleDescription(d.second, bytes, &error))
            seeds.Add(std::string(d.first) + extension, bytes);
        else
            std::fprintf(stderr, "%s: %s\n", d.first, error.c_str());
    }
}

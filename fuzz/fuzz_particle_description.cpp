// particlewriter's text descriptions: any text read as an emitter group or
// psys description.  What the tool accepts it writes, and the engine must
// read that file: an emitter group loads; a psys file reads back and is
// written again to the same bytes.
// Seeds: descriptions of every kind of group and system (support_particles).
#include <string>
#include <vector>

#include "emitter_data.h"
#include "fuzz_support.h"
#include "particle_writer.h"
#include "psys.h"
#include "support_particles.h"

FUZZ_SEEDS(seeds)
{
    for (const auto* list : {&EmitterGroupDescriptions(), &PsysDescriptions()})
        for (const auto& d : *list)
            seeds.Add(std::string(d.first) + ".txt", std::string(d.second));
    for (const char* word : {"emitter_group", "emitter", "psys", "track", "key", "entry", "texture", "loop",
                             "particle", "curve", "range", "random", "event", "alternative", "animation"})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    const std::string text = FuzzText(data, size);
    sParticleDescription description;
    std::string error;
    if (!ParseParticleDescription(text, description, &error))
        return;
    std::vector<uint8_t> bytes;
    FuzzCheck(CompileParticleDescription(text, bytes, &error), "a description that parses is written");
    cMemoryStream file;
    file.write(bytes.data(), bytes.size());
    file.seek(0, SEEK_OFFSET_BEGIN);
    if (description.kind == sParticleDescription::EMITTER_GROUP) {
        cEmitterGroupData group;
        FuzzCheck(group.Load(&file), "the engine loads the emitter group the tool wrote");
    } else {
        sParticles effect;
        StreamConverter::Read(&file, effect);
        cMemoryStream again;
        StreamConverter::Write(&again, effect);
        FuzzCheck(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.data()),
                  "the engine reads the psys file the tool wrote as it was written");
    }
}

#pragma once
// Support of the particle harnesses: seeds the particle writer compiles
// from text descriptions (tools/particlewriter).
//
//     AddParticleSeeds(seeds, {{"sparks", "emitter_group sparks\n..."}}, ".emitter");
#include <vector>
#include <utility>

#include "fuzz_support.h"

// Descriptions of every kind of emitter group (every parameter,
// alternatives, events, loops) and of psys particle systems, by name.
const std::vector<std::pair<const char*, const char*>>& EmitterGroupDescriptions();
const std::vector<std::pair<const char*, const char*>>& PsysDescriptions();

// One seed "<name><extension>" per description, the file the particle
// writer makes of it (a description it refuses is reported and left out).
void AddParticleSeeds(cFuzzSeeds& seeds, const std::vector<std::pair<const char*, const char*>>& descriptions,
                      const char* extension);

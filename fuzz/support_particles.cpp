/*
 * Supplies particle seeds by compiling text descriptions into the binary form of the particle
 * files. Two functions hand out constant tables of name and text pairs, one for emitter groups and
 * one for psys systems. A caller passes such a table to AddParticleSeeds together with a file
 * extension, and each entry goes through the particle writer into the seed collection. The entries
 * are independent of one another, so one that fails to compile does not hold back the rest.
 */
#include "support_particles.h"

#include <cstdio>
#include <string>
#include <vector>

#include "particle_writer.h"

// The seed's name is the entry's name with the extension behind it: "sparks" with ".emitter"
// becomes "sparks.emitter".
void AddParticleSeeds(cFuzzSeeds& seeds, const std::vector<std::pair<const char*, const char*>>& descriptions,
                      const char* extension)
{
    for (const auto& d : descriptions) {
        // Fresh for each entry, so neither bytes nor an error text carry over from the one before.
        std::vector<uint8_t> bytes;
        std::string error;
        if (CompileParticleDescription(d.second, bytes, &error))
            seeds.Add(std::string(d.first) + extension, bytes);
        else
            std::fprintf(stderr, "%s: %s\n", d.first, error.c_str());
    }
}

const std::vector<std::pair<const char*, const char*>>& EmitterGroupDescriptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each raw string starts right behind its parenthesis, which keeps a blank line from
    // standing before emitter_group.
    static const std::vector<std::pair<const char*, const char*>> descriptions = {
    {"sparks", R"(emitter_group sparks
texture spark
loop
emitter
track emitter emit curve
key 0 120
track emitter bounding_box curve
key 0 40 0 0
track emitter velocity range
key 0 -10 30 0 10 60 0
track emitter scale curve
key 0 14
track emitter life_time curve
key 0 1.5
track particle color particle_curve
key 0 1 0.1 0.1 1
key 1 1 0.6 0.1 0
emitter
track emitter emit event
key 0 30
key 0.5 10
track emitter position curve
key 0 0 40 -5
track particle velocity particle_random
key 0 -40 -40 0 40 -10 0
track particle scale particle_curve
key 0 10
key 1 2
)"},
    {"alternatives", R"(emitter_group fx
texture none
emitter
track emitter scale range
key 0 1 2
key 2.5 1 2
track emitter angle event_range
key 4 0 1
track emitter color event_random
key 0.5 1 0 0 1 0 0 1 0.5
entry 2 0.1 0.2 0.3 0.4
track emitter emit random
key 0 50 200
track particle scale particle_curve alternative
key 0 1
track particle scale particle_range alternative
key 0 1 2
track particle position_z particle_range
key 1 4 5
track particle angular_velocity particle_random
key 0 -3 3
)"},
    {"components", R"(emitter_group parts
emitter
track emitter position_x curve
key 0 -5
key 1 5
track emitter velocity_y random
key 0 -1 1
track emitter acceleration_z event
key 0.25 -9.8
track emitter angular_acceleration curve
key 0 0.5
track emitter mass curve
key 0 2
track emitter life_time event_random
key 0 0.5 2
track particle acceleration particle_curve
key 0 0 -10 0
key 1 0 10 0
track particle velocity_x particle_curve
key 0.5 3
)"},
    };
    return descriptions;
}

const std::vector<std::pair<const char*, const char*>>& PsysDescriptions()
{
    // Adjacent literals join into one text, so each statement needs its own \n: without the one
    // after "size 8 0.3" the text would run on as "size 8 0.3texture puff". The last entry names
    // the animation "idle" twice on purpose of coverage, once with time 0 and loop, once with 2.
    static const std::vector<std::pair<const char*, const char*>> descriptions = {
    {"smoke", "psys\nemit_count 3\nperiod 0.1\nwindow 0 10\nlife 2 0.5\nspeed 1 0.2\nsize 8 0.3\n"
              "texture puff\ncolor 0 1 0.5 0 1\ncolor 1 0.2 0.2 0.2 0\nanimation go 4 loop\nanimation once 1\n"},
    {"fountain", "psys\nemit_count 10\nperiod 0.05\nwindow 0.5 2\nlife 1\nspeed 4\nsize 3\nangle 0.5 1\n"
                 "polar 0.3 0.2\nazimuth 0 6.3\nspin 2 0.5\nspin_time 1\nacceleration 0 -9.8 0\n"
                 "grow 0.2\nshrink 0.5\nanimation burst 3\n"},
    {"directed", "psys\nemit_count 5\nperiod 0.2\nwindow 0 100\nlife 0.5 0.1\nspeed 2\nsize 4\nmode 2\n"
                 "direction 1 0 0\nspread 0.25\ncolor 0.5 0 1 0 0.5\nanimation idle 0 loop\nanimation idle 2\n"},
    };
    return descriptions;
}

// Emitter group files: any bytes read as an emitter group description.  A
// group that loads is written out again (its tracks' key lists in the file
// form), which must read back to the same bytes; the first emitters then
// run a few frames on their own, and the whole group plays (looping and
// not) and draws on the device.
// Seeds: emitter groups the particle writer compiles from descriptions
// (every kind, every parameter, alternatives, events, boxes, loops).
#include <cmath>

#include "emitter.h"
#include "emitter_data.h"
#include "emitter_group.h"
#include "fuzz_support.h"
#include "particle_part.h"
#include "support_particles.h"
#include "track_base.h"

namespace {

const std::vector<std::pair<const char*, const char*>> kDescriptions = {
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

// The group's tracks in the file form: emitters, their two track lists and
// the key lists, then an empty texture name, the name and the loop flag.
cMemoryStream Written(const cEmitterGroupData& group)
{
    cMemoryStream out;
    out.put(static_cast<uint32_t>(group.m_emitters.size()));
    for (const cEmitterData* emitter : group.m_emitters) {
        for (const auto* list : {&emitter->m_emitter_tracks, &emitter->m_particle_tracks}) {
            out.put(static_cast<uint32_t>(list->size()));
            for (cTrackBase* track : *list) {
                out.put(static_cast<uint32_t>(track->m_parameter));
                out.put(static_cast<uint32_t>(track->m_kind));
                out.put(static_cast<uint8_t>(track->m_bAlternative ? 1 : 0));
                track->Save(&out);
            }
        }
    }
    out.put(std::string());
    out.put(group.m_name);
    out.put(static_cast<uint8_t>(group.m_loop ? 1 : 0));
    out.seek(0, SEEK_OFFSET_BEGIN);
    return out;
}

bool SameBytes(const cMemoryStream& a, const cMemoryStream& b)
{
    return a.size() == b.size() && std::equal(a.data(), a.data() + a.size(), b.data());
}

}  // namespace

FUZZ_SEEDS(seeds) { AddParticleSeeds(seeds, kDescriptions, ".emitter"); }

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cEmitterGroupData group;
    if (!group.Load(&input)) {
        FuzzCheck(group.m_emitters.empty(), "a refused file leaves the description empty");
        return;
    }
    cMemoryStream written = Written(group);
    cEmitterGroupData again;
    FuzzCheck(again.Load(&written), "a group written again reads back");
    cMemoryStream twice = Written(again);
    FuzzCheck(SameBytes(Written(group), twice), "a group written again reads back unchanged");

    // The first few emitters alone (all of them play in the group below).
    const sCameraMatrix camera{cMatrix4x4()};
    for (size_t i = 0; i < group.m_emitters.size() && i < 4; ++i) {
        cEmitter emitter(group.m_emitters[i]);
        uint32_t count = 0;
        for (float dt : {0.f, 1.f / 60.f, 0.25f, 1.f, 1.f / 60.f})
            emitter.Update(cVector3d(1.f, 2.f, 3.f), camera, dt, count, group.m_loop, sColor(1.f, 0.5f, 1.f, 1.f));
        FuzzCheck(emitter.m_particles.size() <= kMaxLiveParticles, "an emitter keeps its particles bounded");
    }

    if (!FuzzBeginScene())
        return;
    for (bool loop : {group.m_loop, !group.m_loop}) {
        cEmitterGroup player(&group);
        player.m_loop = loop;
        player.m_playing = true;
        player.m_position = cVector3d(32.f, 32.f, 10.f);
        for (float dt : {0.f, 0.1f, 0.5f, 2.f}) {
            player.Update(dt, sColor(1.f, 1.f, 1.f, 1.f));
            FuzzCheck(player.m_count <= kMaxLiveParticles, "a group keeps its particles bounded");
            if (player.m_playing)
                player.Render();
        }
    }
    FuzzEndScene();
}

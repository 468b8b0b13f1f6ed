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

FUZZ_SEEDS(seeds) { AddParticleSeeds(seeds, EmitterGroupDescriptions(), ".emitter"); }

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

// psys files: any bytes read as a description of the older particle
// system.  The description is written again, which must read back to the
// same bytes; then, on the device, a particle system plays its first two
// animations for a few frames (bursts, growth, colour keys, a moving
// origin), stops and draws.
// Seeds: psys files the particle writer compiles from descriptions.
#include <algorithm>

#include "fuzz_support.h"
#include "particle_system.h"
#include "support_particles.h"
#include "psys.h"

namespace {

const std::vector<std::pair<const char*, const char*>> kDescriptions = {
    {"smoke", "psys\nemit_count 3\nperiod 0.1\nwindow 0 10\nlife 2 0.5\nspeed 1 0.2\nsize 8 0.3\n"
              "texture puff\ncolor 0 1 0.5 0 1\ncolor 1 0.2 0.2 0.2 0\nanimation go 4 loop\nanimation once 1\n"},
    {"fountain", "psys\nemit_count 10\nperiod 0.05\nwindow 0.5 2\nlife 1\nspeed 4\nsize 3\nangle 0.5 1\n"
                 "polar 0.3 0.2\nazimuth 0 6.3\nspin 2 0.5\nspin_time 1\nacceleration 0 -9.8 0\n"
                 "grow 0.2\nshrink 0.5\nanimation burst 3\n"},
    {"directed", "psys\nemit_count 5\nperiod 0.2\nwindow 0 100\nlife 0.5 0.1\nspeed 2\nsize 4\nmode 2\n"
                 "direction 1 0 0\nspread 0.25\ncolor 0.5 0 1 0 0.5\nanimation idle 0 loop\nanimation idle 2\n"},
};

std::string Bytes(const cMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

}  // namespace

FUZZ_SEEDS(seeds) { AddParticleSeeds(seeds, kDescriptions, ".psys"); }

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    sParticles effect;
    StreamConverter::Read(&input, effect);
    cMemoryStream written;
    StreamConverter::Write(&written, effect);
    written.seek(0, SEEK_OFFSET_BEGIN);
    sParticles again;
    StreamConverter::Read(&written, again);
    cMemoryStream twice;
    StreamConverter::Write(&twice, again);
    FuzzCheck(Bytes(written) == Bytes(twice), "a psys description written again reads back unchanged");

    if (!FuzzBeginScene())
        return;
    cParticleSystem system(&effect);
    std::vector<std::string> names;
    for (const sParticlesAnimation& a : effect.m_animations)
        if (std::find(names.begin(), names.end(), a.name) == names.end() && names.size() < 2)
            names.push_back(a.name);
    cMatrix4x4 origin;
    for (const std::string& name : names) {
        system.Play(name);
        for (float dt : {0.f, 0.5f, 2.f}) {
            origin.SetTranslation(origin.GetTranslation() + cVector3d(3.f, 0.f, 0.f));
            system.SetOrigin(origin);
            system.Update(dt);
            system.Render();
        }
        system.Stop();
        system.Update(0.25f);
        system.Render();
    }
    FuzzEndScene();
}

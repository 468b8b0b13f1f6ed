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

std::string Bytes(const cMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

}  // namespace

FUZZ_SEEDS(seeds) { AddParticleSeeds(seeds, PsysDescriptions(), ".psys"); }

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

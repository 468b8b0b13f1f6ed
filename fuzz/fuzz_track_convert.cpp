// Tracks in the older layout: the first two bytes of the input choose the
// kind (mod 9) and parameter (mod 21) of a track, bit 0 of the third makes
// it an alternative; the rest is converted as that track's keys in the older
// layout.  The converted keys are saved as a key list, which must read back
// to the same bytes, and the track then drives an emitter for a few frames.
// Seeds: key lists written by the key list writer, in the older form of each
// value type (float curves, angles in degrees, packed colours, one curve per
// vector component, plain and in (min, max) pairs).
#include <algorithm>
#include <cstdint>

#include "emitter.h"
#include "emitter_data.h"
#include "fuzz_support.h"
#include "particle_part.h"
#include "track_base.h"
#include "track_factory.h"
#include "track_stream.h"

namespace {

std::string Bytes(const cMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

std::string Header(int kind, int parameter, bool alternative)
{
    return std::string{static_cast<char>(kind), static_cast<char>(parameter), static_cast<char>(alternative ? 1 : 0)};
}

std::string FloatCurve(const std::vector<sTrackData<float>>& keys)
{
    cMemoryStream out;
    sKeyList<float>::Save(&out, keys);
    return Bytes(out);
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    const std::vector<sTrackData<float>> ramp = {{0.f, 1.f}, {0.5f, 4.f}, {2.f, -3.f}};
    const std::vector<sTrackData<float>> pairs = {{0.f, 1.f}, {0.f, 2.f}, {1.f, 3.f}, {1.f, 5.f}};
    seeds.Add("scale_curve", Header(TRACK_CURVE, TRACK_SCALE, false) + FloatCurve(ramp));
    seeds.Add("emit_event", Header(TRACK_EVENT, TRACK_EMIT, false) + FloatCurve(ramp));
    seeds.Add("angle_degrees", Header(TRACK_PARTICLE_STABLE, TRACK_ANGLE, true) + FloatCurve(pairs));
    cMemoryStream colours;
    colours.put(uint32_t(2));
    colours.put(0.25f);
    colours.put(uint32_t(0x80FF8000u));
    colours.put(1.f);
    colours.put(uint32_t(0xFF00FF00u));
    seeds.Add("packed_colours", Header(TRACK_PARTICLE_CURVE, TRACK_COLOR, false) + Bytes(colours));
    seeds.Add("velocity_curves",
              Header(TRACK_CURVE, TRACK_VELOCITY, false) + FloatCurve(ramp) + FloatCurve({{0.25f, 2.f}}) + FloatCurve({}));
    seeds.Add("position_pairs",
              Header(TRACK_RANGE_STABLE, TRACK_POSITION, false) + FloatCurve(pairs) + FloatCurve(pairs) + FloatCurve(pairs));
    seeds.Add("box_event_pairs",
              Header(TRACK_EVENT_RANDOM, TRACK_BOUNDING_BOX, false) + FloatCurve(pairs) + FloatCurve({}) + FloatCurve(pairs));
}

FUZZ_TARGET(data, size)
{
    if (size < 3)
        return;
    const int kind = data[0] % TRACK_KIND_COUNT;
    const int parameter = data[1] % TRACK_PARAMETER_COUNT;
    const bool alternative = (data[2] & 1) != 0;
    cTrackBase* track = Singletone<cTrackFactory>::instance()->CreateTrack(kind, parameter, alternative);
    FuzzCheck(track != nullptr, "every kind and parameter has a track class");
    cMemoryStream input = FuzzStream(data + 3, size - 3);
    track->Convert(&input);

    cMemoryStream saved;
    track->Save(&saved);
    saved.seek(0, SEEK_OFFSET_BEGIN);
    cTrackBase* again = Singletone<cTrackFactory>::instance()->CreateTrack(kind, parameter, alternative);
    again->Load(&saved);
    cMemoryStream twice;
    again->Save(&twice);
    FuzzCheck(Bytes(saved) == Bytes(twice), "converted keys saved as a key list read back unchanged");
    delete again;

    cEmitterData description;
    (IsParticleKind(kind) ? description.m_particle_tracks : description.m_emitter_tracks).push_back(track);
    description.m_exists.set(static_cast<size_t>(parameter));
    description.Reset();
    cEmitter emitter(&description);
    const sCameraMatrix camera{cMatrix4x4()};
    uint32_t count = 0;
    for (float dt : {0.f, 1.f / 60.f, 0.5f, 1.f / 60.f, 3.f})
        emitter.Update(cVector3d(), camera, dt, count, true, sColor(1.f, 1.f, 1.f, 1.f));
    FuzzCheck(emitter.m_particles.size() <= kMaxLiveParticles, "an emitter keeps its particles bounded");
}

/*
 * Reads emitter descriptions from a stream and prepares them for the running emitters. Loading a
 * group creates one description per emitter; each reads its two track lists and then derives its
 * length, random slots and alternative lists in Reset. The two track lists own the tracks, while
 * the alternative lists only point into the particle tracks, so both must change together. At run
 * time a record first gets defaults for the parameters without tracks, and then has the driven
 * ones cleared every frame before the tracks run.
 */
#include "emitter_data.h"

#include <algorithm>

#include "log.h"
#include "particle_part.h"
#include "stream.h"
#include "track_factory.h"
#include "track_stream.h"

namespace {

// Fewest bytes one track takes: parameter, kind, flag, key count.
constexpr uint32_t kTrackMinSize = 13;
// Fewest bytes one emitter takes: its two track counts.
constexpr uint32_t kEmitterMinSize = 8;

// Clearing the list after the deletes makes a second call harmless, which matters because Clear
// runs after a failed load and again in the destructor.
void DeleteTracks(std::vector<cTrackBase*>& list)
{
    for (cTrackBase* t : list)
        delete t;
    list.clear();
}

// A u32 length and that many bytes (bounded by what the stream holds).
std::string ReadName(cStream* stream)
{
    std::string s;
    stream->get(s);
    return s;
}

}  // namespace

// --- cEmitterData -----------------------------------------------------------

cEmitterData::~cEmitterData() { Clear(); }

void cEmitterData::Clear()
{
    DeleteTracks(m_emitter_tracks);
    DeleteTracks(m_particle_tracks);
    m_exists.reset();
    // These pointers refer to particle tracks that were just deleted, so they must go as well.
    for (auto& list : m_alternatives)
        list.clear();
    m_max_time = 0.f;
}

bool cEmitterData::Load(cStream* stream)
{
    Clear();
    // The lists lie back to back in the stream, so the particle tracks can only be found once the
    // emitter tracks were read to their end. A failure in either list discards both.
    if (!LoadTracks(stream, m_emitter_tracks) || !LoadTracks(stream, m_particle_tracks)) {
        Clear();
        return false;
    }
    Reset();
    return true;
}

bool cEmitterData::LoadTracks(cStream* stream, std::vector<cTrackBase*>& list)
{
    // A track needs at least 13 bytes (4 + 4 + 1 + 4), so 130 remaining bytes can hold no more
    // than 10 tracks. The bound keeps a damaged count from driving the reserve below.
    const uint32_t count = BoundRecordCount(stream, stream->get<uint32_t>(), kTrackMinSize, "emitter track");
    list.reserve(list.size() + count);
    cTrackFactory* factory = Singletone<cTrackFactory>::instance();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t parameter = stream->get<uint32_t>();
        const uint32_t kind = stream->get<uint32_t>();
        const bool flag = stream->get<uint8_t>() != 0;
        // Both numbers are checked while still unsigned, before the casts to int. The parameter
        // check also protects the bitset, whose set throws on an index out of range.
        cTrackBase* track = parameter < TRACK_PARAMETER_COUNT && kind < TRACK_KIND_COUNT
                                ? factory->CreateTrack(static_cast<int>(kind), static_cast<int>(parameter), flag)
                                : nullptr;
        if (track == nullptr) {
            // The size of its keys is unknown: nothing after it can be read.
            LOG_ERROR("emitter track %u of kind %u and parameter %u: no such track", i, kind, parameter);
            return false;
        }
        m_exists.set(parameter);
        // The list takes ownership before the keys are read, so Clear frees this track if a later
        // one is refused.
        list.push_back(track);
        track->Load(stream);
    }
    return true;
}

// Emitter tracks and particle tracks number their random slots separately, both from 0, and only
// the stable kinds take a slot. If the particle list holds a stable track, another kind and a
// stable track, the stable ones get slots 0 and 1. Only emitter tracks count towards the length.
void cEmitterData::Reset()
{
    m_max_time = 0.f;
    uint32_t slot = 0;
    for (cTrackBase* t : m_emitter_tracks) {
        m_max_time = std::max(m_max_time, t->GetMaxTime());
        if (t->m_kind == TRACK_RANGE_STABLE || t->m_kind == TRACK_EVENT_STABLE)
            t->m_random_slot = slot++;
    }
    for (auto& list : m_alternatives)
        list.clear();
    // A particle keeps its choice of alternative in a byte, 255 meaning
    // none: the alternatives of a parameter past the 255th could never be
    // chosen (and a choice of them wrapped onto the first ones), so they are
    // dropped.
    uint32_t dropped[TRACK_PARAMETER_COUNT] = {};
    std::vector<cTrackBase*> kept;
    kept.reserve(m_particle_tracks.size());
    uint32_t particleSlot = 0;
    for (cTrackBase* t : m_particle_tracks) {
        if (t->m_bAlternative) {
            std::vector<cTrackBase*>& list = m_alternatives[t->m_parameter];
            // With 300 alternatives for one parameter, indexes 0 to 254 are kept and 45 tracks are
            // deleted. A dropped track skips both the slot numbering and the kept list.
            if (list.size() >= kMaxAlternatives) {
                ++dropped[t->m_parameter];
                delete t;
                continue;
            }
            // The index is the track's position in its parameter's list, the same range from which
            // Emit draws a particle's selector.
            t->m_alternative_index = static_cast<uint32_t>(list.size());
            list.push_back(t);
        }
        if (t->m_kind == TRACK_PARTICLE_STABLE)
            t->m_random_slot = particleSlot++;
        kept.push_back(t);
    }
    // After the swap, kept holds the old list, including pointers to deleted tracks. It goes out
    // of scope without deleting anything, so the surviving tracks stay alive.
    m_particle_tracks.swap(kept);
    for (int p = 0; p < TRACK_PARAMETER_COUNT; ++p)
        if (dropped[p] != 0)
            LOG_ERROR("emitter: parameter %d has %u alternative tracks past the %u a particle can choose from; "
                      "they are dropped",
                      p, dropped[p], static_cast<unsigned>(kMaxAlternatives));
    m_max_time = std::max(0.f, m_max_time);
}

// Fields that a track drives are left as they are, so calling this on a record in use does not
// disturb them.
void cEmitterData::SetNonExistsValues(sPart& record) const
{
    if (!Has(TRACK_MASS))
        record.m_mass = 1.f;
    if (!Has(TRACK_SCALE))
        record.m_scale = 100.f;
    if (!Has(TRACK_LIFE_TIME))
        record.m_life_time = 1.f;
    // A vector component keeps its default while neither the vector nor the
    // component has a track.
    struct sVectorParameter {
        int whole;
        int first;
        cVector3d sPart::*field;
    };
    // The loop below reaches Y and Z by adding 1 and 2 to the X parameter, so the three component
    // parameters must stay consecutive in the enumeration.
    static const sVectorParameter kVectors[] = {
        {TRACK_POSITION, TRACK_POSITION_X, &sPart::m_position},
        {TRACK_VELOCITY, TRACK_VELOCITY_X, &sPart::m_velocity},
        {TRACK_ACCELERATION, TRACK_ACCELERATION_X, &sPart::m_acceleration},
    };
    for (const sVectorParameter& p : kVectors) {
        if (Has(p.whole))
            continue;
        cVector3d& v = record.*p.field;
        // With a track for velocity Y alone, X and Z become 0 and Y keeps its value.
        for (int c = 0; c < 3; ++c)
            if (!Has(p.first + c))
                v[c] = 0.f;
    }
    if (!Has(TRACK_ANGLE))
        record.m_angle = 0.f;
    if (!Has(TRACK_ANGULAR_VELOCITY))
        record.m_angular_velocity = 0.f;
    if (!Has(TRACK_ANGULAR_ACCELERATION))
        record.m_angular_acceleration = 0.f;
    if (!Has(TRACK_COLOR))
        record.m_color = sColor(1.f, 1.f, 1.f, 1.f);
}

// Fields without a track are not touched and keep the default from SetNonExistsValues. A track on
// one component clears the whole vector, which agrees with the default of 0 for the other two.
void cEmitterData::ResetValues(sPart& record, float& emitAccumulator, float frameDelta, const sColor& color) const
{
    if (Has(TRACK_POSITION) || Has(TRACK_POSITION_X) || Has(TRACK_POSITION_Y) || Has(TRACK_POSITION_Z))
        record.m_position = cVector3d();
    if (Has(TRACK_VELOCITY) || Has(TRACK_VELOCITY_X) || Has(TRACK_VELOCITY_Y) || Has(TRACK_VELOCITY_Z))
        record.m_velocity = cVector3d();
    if (Has(TRACK_ACCELERATION) || Has(TRACK_ACCELERATION_X) || Has(TRACK_ACCELERATION_Y) ||
        Has(TRACK_ACCELERATION_Z))
        record.m_acceleration = cVector3d();
    if (Has(TRACK_ANGLE))
        record.m_angle = 0.f;
    if (Has(TRACK_ANGULAR_VELOCITY))
        record.m_angular_velocity = 0.f;
    if (Has(TRACK_ANGULAR_ACCELERATION))
        record.m_angular_acceleration = 0.f;
    if (Has(TRACK_MASS))
        record.m_mass = 0.f;
    if (Has(TRACK_SCALE))
        record.m_scale = 0.f;
    if (Has(TRACK_LIFE_TIME))
        record.m_life_time = 0.f;
    if (!Has(TRACK_EMIT))
        emitAccumulator += 100.f * frameDelta;
    // The colour is replaced whether or not a colour track exists, so the caller's colour is what
    // the tracks start from.
    record.m_color = color;
}

// --- cEmitterGroupData ------------------------------------------------------

cEmitterGroupData::~cEmitterGroupData() { Clear(); }

void cEmitterGroupData::Clear()
{
    for (cEmitterData* e : m_emitters)
        delete e;
    m_emitters.clear();
    m_texture = res_ptr<cTextureResource>();
    m_name.clear();
    m_loop = false;
}

bool cEmitterGroupData::Load(cStream* stream)
{
    Clear();
    const uint32_t count = BoundRecordCount(stream, stream->get<uint32_t>(), kEmitterMinSize, "emitter");
    m_emitters.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        cEmitterData* data = new cEmitterData();
        // The emitter is stored before it loads, so the Clear on failure deletes it along with the
        // earlier ones.
        m_emitters.push_back(data);
        if (!data->Load(stream)) {
            LOG_ERROR("emitter group refused: emitter %u holds a track that cannot be read", i);
            Clear();
            return false;
        }
    }
    // The names and the loop flag follow the last emitter with no marker of their own, so they can
    // only be read once every emitter was read completely.
    m_texture = ReadName(stream);
    m_name = ReadName(stream);
    m_loop = stream->get<uint8_t>() != 0;
    return true;
}

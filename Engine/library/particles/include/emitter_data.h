#pragma once
// What an emitter group file holds: cEmitterGroupData (the emitters, the
// group's texture, its name and loop flag) and, per emitter, cEmitterData
// (its emitter tracks and particle tracks, which parameters have tracks, the
// per-parameter lists of alternative particle tracks, the emitter's length).
// Both are read once and only read afterwards by the running emitters.
//
// The file (little-endian, no header):
//     u32 emitter count, then per emitter two track lists (emitter tracks,
//     then particle tracks): u32 track count, then per track u32 parameter,
//     u32 kind, u8 alternative flag and the track's key list;
//     then u32 + bytes texture name, u32 + bytes group name, u8 loop flag.
//
// Damaged input: a count larger than the bytes left could hold is cut down
// (logged); a track of a kind or parameter no track class exists for stops
// the read, since its key size is unknown: the file is refused (logged) and
// the description left empty.  More than 255 alternative tracks for one
// parameter are cut to the first 255 (logged).
//
//     cEmitterGroupData data;
//     if (data.Load(&stream)) ... new cEmitterGroup(&data) ...
#include <bitset>
#include <string>
#include <vector>

#include "resource_manager.h"
#include "texture_resource.h"
#include "track_base.h"

class cStream;
struct sPart;

class cEmitterData {
public:
    // Alternatives one parameter can have (a particle's choice is a byte,
    // 255 standing for none).
    static constexpr size_t kMaxAlternatives = 255;

    cEmitterData() = default;
    ~cEmitterData();
    cEmitterData(const cEmitterData&) = delete;
    cEmitterData& operator=(const cEmitterData&) = delete;

    // Replaces the description by the next emitter record of the stream.
    // False (the description then empty) when a track of an unknown kind or
    // parameter was met.
    bool Load(cStream* stream);
    // Appends one track list of the stream to `list` and marks its
    // parameters; false at a track no class exists for.
    bool LoadTracks(cStream* stream, std::vector<cTrackBase*>& list);
    // Recomputes the length, the random slots, the alternative indexes and
    // lists from the two track lists.  A parameter keeps at most
    // kMaxAlternatives alternative tracks: those past them are deleted
    // (logged).
    void Reset();
    // Gives every parameter of the record that no track drives its default.
    void SetNonExistsValues(sPart& record) const;
    // The per-frame clearing of the emitter's own record: the fields of the
    // parameters that have tracks become 0, the colour the given one, and
    // without an emit track 100 particles a second are added to the
    // accumulator.
    void ResetValues(sPart& record, float& emitAccumulator, float frameDelta, const sColor& color) const;

    bool Has(int parameter) const { return m_exists.test(static_cast<size_t>(parameter)); }

    float m_max_time = 0.f;
    std::vector<cTrackBase*> m_emitter_tracks;   // owned, file order
    std::vector<cTrackBase*> m_particle_tracks;  // owned, file order
    std::bitset<TRACK_PARAMETER_COUNT> m_exists;
    // Per parameter, the flagged particle tracks (not owned).
    std::vector<cTrackBase*> m_alternatives[TRACK_PARAMETER_COUNT];

private:
    void Clear();
};

class cEmitterGroupData {
public:
    cEmitterGroupData() = default;
    ~cEmitterGroupData();
    cEmitterGroupData(const cEmitterGroupData&) = delete;
    cEmitterGroupData& operator=(const cEmitterGroupData&) = delete;

    // Replaces the description by an emitter group file read from the
    // stream's position.  False (logged; the description then empty) for a
    // file that cannot be read past an unknown track.
    bool Load(cStream* stream);

    std::vector<cEmitterData*> m_emitters;  // owned
    res_ptr<cTextureResource> m_texture;
    std::string m_name;  // the animation name the group plays under
    bool m_loop = false;

private:
    void Clear();
};

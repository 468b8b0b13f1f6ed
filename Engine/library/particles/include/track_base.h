#pragma once
// Keyed tracks: what drives every parameter of an engine emitter.
//
// A track belongs to one parameter (enTrackParameter, 0..20: position,
// velocity, colour, emission rate, ...) and one kind (enTrackKind, 0..8: how
// its keys are read and whether it acts on the emitter's own record or on
// each particle).  Its keys are sTrackData records of the parameter's value
// type (float, cVector3d or sColor).  Every pair of kind and parameter is a
// class of its own, cTrack<kind, parameter, key, functor> (track.h), made
// empty by the track factory (track_factory.h) and filled by Load.
//
// This header holds what all tracks share: the numbers, the key record and
// the base cTrackBase with its virtual operations.
//
//     cTrackBase* t = Singletone<cTrackFactory>::instance()->CreateTrack(kind, parameter, flag);
//     t->Load(stream);              // key count and keys
//     t->Calculate(emitter);        // once per emitter update
//     delete t;
#include <cstdint>

#include "math_lib.h"

class cEmitter;
class cStream;

// How a track reads its keys (values are the numbers stored in files).
enum enTrackKind : int {
    TRACK_CURVE = 0,            // emitter, curve at the emitter's time
    TRACK_RANGE_STABLE = 1,     // emitter, range with a stable random number
    TRACK_RANGE_RANDOM = 2,     // emitter, range with a fresh random number each frame
    TRACK_EVENT = 3,            // emitter, curve keys fired once as the time passes them
    TRACK_EVENT_STABLE = 4,     // emitter, range keys fired once, stable random number
    TRACK_EVENT_RANDOM = 5,     // emitter, range keys fired once, fresh random number
    TRACK_PARTICLE_CURVE = 6,   // each particle, curve over its life
    TRACK_PARTICLE_STABLE = 7,  // each particle, range with the particle's stable number
    TRACK_PARTICLE_RANDOM = 8,  // each particle, range with a fresh number per particle
    TRACK_KIND_COUNT = 9,
};

// What a track drives.
enum enTrackParameter : int {
    TRACK_POSITION = 0,
    TRACK_VELOCITY = 1,
    TRACK_ACCELERATION = 2,
    TRACK_ANGLE = 3,
    TRACK_ANGULAR_VELOCITY = 4,
    TRACK_ANGULAR_ACCELERATION = 5,
    TRACK_MASS = 6,
    TRACK_SCALE = 7,
    TRACK_COLOR = 8,
    TRACK_EMIT = 9,
    TRACK_LIFE_TIME = 10,
    TRACK_POSITION_X = 11,
    TRACK_POSITION_Y = 12,
    TRACK_POSITION_Z = 13,
    TRACK_VELOCITY_X = 14,
    TRACK_VELOCITY_Y = 15,
    TRACK_VELOCITY_Z = 16,
    TRACK_ACCELERATION_X = 17,
    TRACK_ACCELERATION_Y = 18,
    TRACK_ACCELERATION_Z = 19,
    TRACK_BOUNDING_BOX = 20,
    TRACK_PARAMETER_COUNT = 21,
};

// Kinds that read keys in pairs (a minimum and a maximum entry at one time).
constexpr bool IsRangeKind(int kind)
{
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7 || kind == 8;
}
// Kinds that act on the particles rather than on the emitter.
constexpr bool IsParticleKind(int kind) { return kind >= 6 && kind <= 8; }
// Kinds whose keys fire once when the emitter's time passes them.
constexpr bool IsEventKind(int kind) { return kind >= 3 && kind <= 5; }

// One key: a time (seconds for the emitter kinds, a fraction of the
// particle's life for the particle kinds) and a value.
template <class T>
struct sTrackData {
    typedef T ValueType;
    float time = 0.f;
    T value{};
};

// Colour keys keep the value first; a new key is opaque white.
template <>
struct sTrackData<sColor> {
    typedef sColor ValueType;
    sColor value{1.f, 1.f, 1.f, 1.f};
    float time = 0.f;
};

class cTrackBase {
public:
    virtual ~cTrackBase() = default;
    // Applies the track's value for the current frame to the emitter's own
    // record or to its particles.
    virtual void Calculate(cEmitter* emitter) const = 0;
    // Replaces the keys by the key list at the stream's position.
    virtual void Load(cStream* stream) = 0;
    // Writes the keys as a key list.
    virtual void Save(cStream* stream) = 0;
    // Replaces the keys by keys read from the older track layout.
    virtual void Convert(cStream* stream) = 0;
    // The largest key time, 0 without keys.
    virtual float GetMaxTime() const = 0;

    // Number of the stable random value kinds 1, 4 and 7 draw on.
    uint32_t m_random_slot = 0;
    // Which particles a particle track acts on: those whose selector for the
    // parameter equals this (255: the parameter has no alternatives).
    uint32_t m_alternative_index = 255;
    int m_parameter = 0;
    int m_kind = 0;
    // One of several alternatives for its parameter, one of which each
    // particle takes.
    bool m_bAlternative = false;

protected:
    cTrackBase(int kind, int parameter, bool alternative)
        : m_parameter(parameter), m_kind(kind), m_bAlternative(alternative)
    {
    }
};

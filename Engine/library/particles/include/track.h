#pragma once
// The track classes: cTrack<kind, parameter, key, functor>, one class for each
// of the 9 x 21 pairs, and what they evaluate with.
//
// Each frame a track computes a value from its keys (the kind says how:
// curve, range between a minimum and a maximum curve, event keys fired once,
// for the emitter or for each particle) and hands it to the parameter's
// functor, which adds it to a field of the emitter's own record or of a
// particle, or replaces it (colour, life time, bounding box).
//
// Kinds and the time x they look up:
//     0 curve at the emitter time t            6 curve at age / life, per particle
//     1 range at t, stable random number       7 range, the particle's stable number
//     2 range at t, fresh number each frame    8 range, fresh number per particle
//     3 first curve key in (t - dt, t]         4, 5: first range pair in (t - dt, t],
//                                                    stable (4) or fresh (5) number
// Range keys come in pairs (minimum entry, then maximum entry, at one time);
// a random r in [0, 1) picks (1 - r) min + r max.
//
// Tracks whose keys cannot be evaluated do nothing: a curve or range track
// without keys, and the unpaired last entry of a range track, which is left
// out.  Interpolated colours are rounded down to multiples of 1/255 (the
// precision of a colour word) where the tables of cTrackCalculator say.
//
//     typedef cTrack<0, TRACK_VELOCITY, sTrackData<cVector3d>, sVelocityFunctor> tVelocityCurve;
//     tVelocityCurve t(false);
//     t.m_keys = {{0.f, {0, 1, 0}}, {1.f, {0, 3, 0}}};
//     t.Calculate(&emitter);   // emitter.m_own.m_velocity += the curve at its time
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "emitter.h"
#include "math_lib.h"
#include "particle_part.h"
#include "particle_vertex.h"
#include "track_base.h"
#include "track_stream.h"

// ---------------------------------------------------------------------------
// Functors: what each parameter does with a value.  Apply<kind>(emitter, v)
// for the emitter kinds, Apply(particle, v) for the particle kinds;
// kParticles is false where a particle has nothing to change.

#define ENGINE_ADD_FUNCTOR(NAME, TYPE, FIELD)                                                                         \
    struct NAME {                                                                                                     \
        typedef TYPE ValueType;                                                                                       \
        static constexpr bool kParticles = true;                                                                      \
        template <int N>                                                                                              \
        static void Apply(cEmitter& e, const TYPE& v)                                                                 \
        {                                                                                                             \
            e.m_own.FIELD += v;                                                                                       \
        }                                                                                                             \
        static void Apply(sPart& p, const TYPE& v) { p.FIELD += v; }                                                  \
    };

ENGINE_ADD_FUNCTOR(sPositionFunctor, cVector3d, m_position)
ENGINE_ADD_FUNCTOR(sVelocityFunctor, cVector3d, m_velocity)
ENGINE_ADD_FUNCTOR(sAccelerationFunctor, cVector3d, m_acceleration)
ENGINE_ADD_FUNCTOR(sAngleFunctor, float, m_angle)
ENGINE_ADD_FUNCTOR(sAngularVelocityFunctor, float, m_angular_velocity)
ENGINE_ADD_FUNCTOR(sAngularAccelerationFunctor, float, m_angular_acceleration)
ENGINE_ADD_FUNCTOR(sMassFunctor, float, m_mass)
ENGINE_ADD_FUNCTOR(sScaleFunctor, float, m_scale)
ENGINE_ADD_FUNCTOR(sPositionXFunctor, float, m_position.x)
ENGINE_ADD_FUNCTOR(sPositionYFunctor, float, m_position.y)
ENGINE_ADD_FUNCTOR(sPositionZFunctor, float, m_position.z)
ENGINE_ADD_FUNCTOR(sVelocityXFunctor, float, m_velocity.x)
ENGINE_ADD_FUNCTOR(sVelocityYFunctor, float, m_velocity.y)
ENGINE_ADD_FUNCTOR(sVelocityZFunctor, float, m_velocity.z)
ENGINE_ADD_FUNCTOR(sAccelerationXFunctor, float, m_acceleration.x)
ENGINE_ADD_FUNCTOR(sAccelerationYFunctor, float, m_acceleration.y)
ENGINE_ADD_FUNCTOR(sAccelerationZFunctor, float, m_acceleration.z)
#undef ENGINE_ADD_FUNCTOR

// Colour replaces (the last colour track evaluated wins).
struct sColorFunctor {
    typedef sColor ValueType;
    static constexpr bool kParticles = true;
    template <int N>
    static void Apply(cEmitter& e, const sColor& v)
    {
        e.m_own.m_color = v;
    }
    static void Apply(sPart& p, const sColor& v) { p.m_color = v; }
};

// Emission: a rate (particles a second) for the continuous kinds, a number
// of particles added once for the event kinds.
struct sEmitFunctor {
    typedef float ValueType;
    static constexpr bool kParticles = false;
    template <int N>
    static void Apply(cEmitter& e, const float& v)
    {
        e.m_emit_accumulator += IsEventKind(N) ? v : v * e.m_frame_delta;
    }
    static void Apply(sPart&, const float&) { }
};

// Life time of new particles: replaces the own record's.
struct sLifeTimeFunctor {
    typedef float ValueType;
    static constexpr bool kParticles = false;
    template <int N>
    static void Apply(cEmitter& e, const float& v)
    {
        e.m_own.m_life_time = v;
    }
    static void Apply(sPart&, const float&) { }
};

// Emission box: particles start at random points of the box of this
// half-size around the emission position.
struct sBoundingBoxFunctor {
    typedef cVector3d ValueType;
    static constexpr bool kParticles = false;
    template <int N>
    static void Apply(cEmitter& e, const cVector3d& v)
    {
        e.m_box_flag = 1;
        e.m_box_half_size = cVector3d(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
    }
    static void Apply(sPart&, const cVector3d&) { }
};

// ---------------------------------------------------------------------------
// Parameter table: value type, functor and older-layout converter.

template <int M>
struct sTrackParameter;

#define ENGINE_TRACK_PARAMETER(M, FUNCTOR, CONVERTER)                                                                 \
    template <>                                                                                                       \
    struct sTrackParameter<M> {                                                                                       \
        typedef FUNCTOR Functor;                                                                                      \
        typedef FUNCTOR::ValueType ValueType;                                                                         \
        typedef CONVERTER Converter;                                                                                  \
    };

ENGINE_TRACK_PARAMETER(0, sPositionFunctor, sConverter3d)
ENGINE_TRACK_PARAMETER(1, sVelocityFunctor, sConverter3d)
ENGINE_TRACK_PARAMETER(2, sAccelerationFunctor, sConverter3d)
ENGINE_TRACK_PARAMETER(3, sAngleFunctor, sConverterAngle)
ENGINE_TRACK_PARAMETER(4, sAngularVelocityFunctor, sConverterAngle)
ENGINE_TRACK_PARAMETER(5, sAngularAccelerationFunctor, sConverterAngle)
ENGINE_TRACK_PARAMETER(6, sMassFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(7, sScaleFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(8, sColorFunctor, sConverterColor)
ENGINE_TRACK_PARAMETER(9, sEmitFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(10, sLifeTimeFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(11, sPositionXFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(12, sPositionYFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(13, sPositionZFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(14, sVelocityXFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(15, sVelocityYFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(16, sVelocityZFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(17, sAccelerationXFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(18, sAccelerationYFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(19, sAccelerationZFunctor, sConverterFloat)
ENGINE_TRACK_PARAMETER(20, sBoundingBoxFunctor, sConverter3d)
#undef ENGINE_TRACK_PARAMETER

// ---------------------------------------------------------------------------
// Evaluation helpers.

namespace track_eval {

// The first of n keys from `first` whose time is greater than x (first + n
// when there is none), by halving; keys at exactly x count as passed.
template <class Key>
const Key* FindFirstAfter(const Key* first, size_t n, float x)
{
    while (n > 0) {
        const size_t h = n / 2;
        if (first[h].time > x) {
            n = h;
        } else {
            first += h + 1;
            n -= h + 1;
        }
    }
    return first;
}

// (1 - f) a + f b.
template <class T>
T Blend(const T& a, const T& b, float f)
{
    return a * (1.f - f) + b * f;
}

// A colour rounded down to the precision of a colour word, channel by
// channel (each in 0..1); other values unchanged.
inline sColor Quantise(const sColor& c)
{
    return sColor(float(ColorChannelByte(c.r)) / 255.f, float(ColorChannelByte(c.g)) / 255.f,
                  float(ColorChannelByte(c.b)) / 255.f, float(ColorChannelByte(c.a)) / 255.f);
}
inline float Quantise(float v) { return v; }
inline cVector3d Quantise(const cVector3d& v) { return v; }

// The curve of n > 0 keys at x: one key everywhere; the first / last key's
// value before / from the last key on; between keys the blend, quantised.
template <class Key>
typename Key::ValueType CurveValue(float x, const Key* keys, size_t n)
{
    if (n == 1)
        return keys[0].value;
    const Key* p = FindFirstAfter(keys, n, x);
    if (p == keys + n)
        return keys[n - 1].value;
    if (p == keys)
        return keys[0].value;
    const Key& k0 = p[-1];
    const float a = (x - k0.time) / (p->time - k0.time);
    return Quantise(Blend(k0.value, p->value, a));
}

// The range of n entries (n even, at least 2) at x with r.
template <class Key>
typename Key::ValueType RangeValue(float x, float r, const Key* e, size_t n)
{
    if (n == 2)
        return Quantise(Blend(e[0].value, e[1].value, r));
    const size_t i = static_cast<size_t>(FindFirstAfter(e, n, x) - e);
    if (i >= n - 1)
        return Quantise(Blend(e[n - 2].value, e[n - 1].value, r));
    if (i <= 1)
        return Quantise(Blend(e[0].value, e[1].value, r));
    const float a = (x - e[i - 1].time) / (e[i].time - e[i - 1].time);
    const auto lower = Quantise(Blend(e[i - 2].value, e[i].value, a));
    const auto upper = Quantise(Blend(e[i - 1].value, e[i + 1].value, a));
    return Quantise(Blend(lower, upper, r));
}

// Entries a track of kind N evaluates: all of them, but only whole pairs for
// the range kinds.
template <int N, class Key>
size_t UsableCount(const std::vector<Key>& keys)
{
    return IsRangeKind(N) ? keys.size() & ~size_t(1) : keys.size();
}

}  // namespace track_eval

// The range value of range keys at x with r (0 without a whole pair; an
// unpaired last entry is left out).
template <class Key>
typename Key::ValueType CalculateTrackValue(float x, float r, const std::vector<Key>& keys)
{
    const size_t n = keys.size() & ~size_t(1);
    if (n == 0)
        return typename Key::ValueType();
    return track_eval::RangeValue(x, r, keys.data(), n);
}

// One kind's whole evaluation for one parameter.
template <int N, int M, class Key, class Functor>
struct cTrackCalculator {
    static void Calculate(cEmitter* emitter, const std::vector<Key>& keys, unsigned long randomSlot,
                          unsigned long alternativeIndex)
    {
        using namespace track_eval;
        cEmitter& e = *emitter;
        const size_t n = UsableCount<N>(keys);
        const Key* k = keys.data();
        if constexpr (N == 0) {
            if (n != 0)
                Functor::template Apply<N>(e, CurveValue(e.m_time, k, n));
        } else if constexpr (N == 1 || N == 2) {
            if (n == 0)
                return;
            const float r = N == 1 ? e.m_own.GetRandom(static_cast<uint32_t>(randomSlot)) : math_lib::frand();
            Functor::template Apply<N>(e, RangeValue(e.m_time, r, k, n));
        } else if constexpr (IsEventKind(N)) {
            float r = 0.f;
            if constexpr (N == 4)
                r = e.m_own.GetRandom(static_cast<uint32_t>(randomSlot));
            else if constexpr (N == 5)
                r = math_lib::frand();
            const Key* end = k + n;
            const Key* lo = FindFirstAfter(k, n, e.m_time - e.m_frame_delta);
            if (lo == end)
                return;
            const Key* hi = FindFirstAfter(lo, static_cast<size_t>(end - lo), e.m_time);
            if (hi == lo)
                return;
            if constexpr (N == 3) {
                Functor::template Apply<N>(e, lo->value);
            } else {
                if (lo + 1 == end)
                    return;
                Functor::template Apply<N>(e, Quantise(Blend(lo->value, lo[1].value, r)));
            }
        } else {
            static_assert(IsParticleKind(N), "kinds are 0..8");
            // Kinds 6 and 7 of a parameter particles do not have change
            // nothing; kind 8 still draws its number per particle.
            if constexpr (!Functor::kParticles && N != 8)
                return;
            if (n == 0)
                return;
            for (sPart& p : e.m_particles) {
                if (!(p.m_life_time > 0.f) || p.m_selectors[M] != alternativeIndex)
                    continue;
                const float x = p.m_age / p.m_life_time;
                if constexpr (N == 6) {
                    Functor::Apply(p, CurveValue(x, k, n));
                } else {
                    const float r = N == 7 ? p.GetRandom(static_cast<uint32_t>(randomSlot)) : math_lib::frand();
                    Functor::Apply(p, RangeValue(x, r, k, n));
                }
            }
        }
    }
};

// ---------------------------------------------------------------------------
// The track class of one pair.

template <int N, int M, class Key, class Functor>
class cTrack : public cTrackBase {
public:
    typedef typename Key::ValueType ValueType;
    static_assert(N >= 0 && N < TRACK_KIND_COUNT, "kinds are 0..8");
    static_assert(std::is_same<Functor, typename sTrackParameter<M>::Functor>::value,
                  "the parameter fixes the functor");
    static_assert(std::is_same<ValueType, typename sTrackParameter<M>::ValueType>::value,
                  "the parameter fixes the value type");

    explicit cTrack(bool alternative) : cTrackBase(N, M, alternative) { }

    void Calculate(cEmitter* emitter) const override
    {
        cTrackCalculator<N, M, Key, Functor>::Calculate(emitter, m_keys, m_random_slot, m_alternative_index);
    }
    void Load(cStream* stream) override { sKeyList<ValueType>::Load(stream, m_keys); }
    void Save(cStream* stream) override { sKeyList<ValueType>::Save(stream, m_keys); }
    void Convert(cStream* stream) override { sTrackParameter<M>::Converter::Convert(stream, m_keys, N); }
    float GetMaxTime() const override
    {
        if (m_keys.empty())
            return 0.f;
        float t = m_keys[0].time;
        for (const Key& k : m_keys)
            if (k.time > t)
                t = k.time;
        return t;
    }

    std::vector<Key> m_keys;
};

// The track class of kind N and parameter M.
template <int N, int M>
using tTrackOf = cTrack<N, M, sTrackData<typename sTrackParameter<M>::ValueType>, typename sTrackParameter<M>::Functor>;

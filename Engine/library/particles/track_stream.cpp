/*
 * Loads and saves the key lists of tracks, and converts keys of the older layout to the same form
 * in memory. Loading starts with a stored count, which is limited by the bytes left before any
 * room is made. The older vector tracks hold three separate float curves; sConverter3d gathers
 * their times and samples each curve there to form whole vector keys.
 */
#include "track_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"
#include "stream.h"
#include "utils.h"

uint32_t BoundRecordCount(cStream* stream, uint32_t count, uint32_t recordSize, const char* what)
{
    const unsigned long remaining = stream->remaining();
    // Rounds up so that a partly stored last record still counts: 20 bytes of 8-byte records give
    // 27 / 8 = 3. A record size of 0 would divide by zero, so it allows one record per byte left.
    const unsigned long fit = recordSize == 0 ? remaining : (remaining + recordSize - 1) / recordSize;
    if (count <= fit)
        return count;
    LOG_ERROR("%s count %u cut to %lu: the data ends sooner", what, count, fit);
    return static_cast<uint32_t>(fit);
}

namespace {

float ReadF32(cStream* s) { return s->get<float>(); }
void WriteF32(cStream* s, float v) { s->put(v); }

uint32_t ReadKeyCount(cStream* s, uint32_t keySize)
{
    return BoundRecordCount(s, s->get<uint32_t>(), keySize, "track key");
}

float FloatFromLE(const unsigned char* b)
{
    const uint32_t u = utils::ReadLE32(b);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void FloatToLE(float f, unsigned char* b)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    utils::WriteLE32(b, u);
}

// Times are sorted with any NaN last, so the ordering stays strict.
bool TimeLess(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

// --- Key lists ----------------------------------------------------------------

void sKeyList<float>::Load(cStream* stream, std::vector<sTrackData<float>>& keys)
{
    keys.resize(ReadKeyCount(stream, kKeySize));
    for (sTrackData<float>& k : keys) {
        k.time = ReadF32(stream);
        k.value = ReadF32(stream);
    }
}

void sKeyList<float>::Save(cStream* stream, const std::vector<sTrackData<float>>& keys)
{
    stream->put(static_cast<uint32_t>(keys.size()));
    for (const sTrackData<float>& k : keys) {
        WriteF32(stream, k.time);
        WriteF32(stream, k.value);
    }
}

void sKeyList<cVector3d>::Load(cStream* stream, std::vector<sTrackData<cVector3d>>& keys)
{
    keys.resize(ReadKeyCount(stream, kKeySize));
    for (sTrackData<cVector3d>& k : keys) {
        k.time = ReadF32(stream);
        // One request for the value: a short read keeps what arrived over
        // the value the key held.
        unsigned char b[12];
        for (int c = 0; c < 3; ++c)
            FloatToLE(k.value[c], b + 4 * c);
        stream->read(b, sizeof(b));
        for (int c = 0; c < 3; ++c)
            k.value[c] = FloatFromLE(b + 4 * c);
    }
}

void sKeyList<cVector3d>::Save(cStream* stream, const std::vector<sTrackData<cVector3d>>& keys)
{
    stream->put(static_cast<uint32_t>(keys.size()));
    for (const sTrackData<cVector3d>& k : keys) {
        WriteF32(stream, k.time);
        unsigned char b[12];
        for (int c = 0; c < 3; ++c)
            FloatToLE(k.value[c], b + 4 * c);
        stream->write(b, sizeof(b));
    }
}

void sKeyList<sColor>::Load(cStream* stream, std::vector<sTrackData<sColor>>& keys)
{
    keys.resize(ReadKeyCount(stream, kKeySize));
    for (sTrackData<sColor>& k : keys) {
        k.time = ReadF32(stream);
        // Alpha comes first in this layout, and Save writes the same order, so the two must change
        // together.
        k.value.a = ReadF32(stream);
        k.value.r = ReadF32(stream);
        k.value.g = ReadF32(stream);
        k.value.b = ReadF32(stream);
    }
}

void sKeyList<sColor>::Save(cStream* stream, const std::vector<sTrackData<sColor>>& keys)
{
    stream->put(static_cast<uint32_t>(keys.size()));
    for (const sTrackData<sColor>& k : keys) {
        WriteF32(stream, k.time);
        WriteF32(stream, k.value.a);
        WriteF32(stream, k.value.r);
        WriteF32(stream, k.value.g);
        WriteF32(stream, k.value.b);
    }
}

// --- Converters of the older layout --------------------------------------------

void sConverterFloat::Convert(cStream* stream, std::vector<sTrackData<float>>& keys, int)
{
    sKeyList<float>::Load(stream, keys);
}

void sConverterAngle::Convert(cStream* stream, std::vector<sTrackData<float>>& keys, int)
{
    // Angles are stored in degrees and kept in radians: 180 becomes about 3.1416.
    sKeyList<float>::Load(stream, keys);
    for (sTrackData<float>& k : keys)
        k.value *= math_lib::DEG_TO_RAD;
}

void sConverterColor::Convert(cStream* stream, std::vector<sTrackData<sColor>>& keys, int)
{
    keys.clear();
    // Each key takes 8 bytes here: a 4-byte time and a colour packed into one 4-byte word.
    const uint32_t count = ReadKeyCount(stream, 8);
    keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        sTrackData<sColor> k;
        k.time = ReadF32(stream);
        const uint32_t w = stream->get<uint32_t>();
        // Maps a byte to 0..1: for the word 0x80FF0000, shift 16 gives 255 / 255 = 1 and shift 24
        // gives 128 / 255, about 0.502.
        auto channel = [w](int shift) { return static_cast<float>(double((w >> shift) & 0xFF) / 255.0); };
        k.value = sColor(channel(16), channel(8), channel(0), channel(24));
        keys.push_back(k);
    }
}

// Interpolates linearly between the keys around t and holds the end values outside them; an empty
// curve gives 0. Keys must be sorted by time. With keys (0, 10) and (2, 20), t = 0.5 gives f =
// 0.25 and the value 12.5.
float sConverter3d::Sample(const std::vector<sTrackData<float>>& curve, float t)
{
    const size_t n = curve.size();
    if (n == 0)
        return 0.f;
    if (n == 1)
        return curve[0].value;
    // Binary search for the first key later than t. For times 0, 1, 1, 2 and t = 1 it ends at
    // index 3, past both equal keys, so in a sorted curve k1 is later than k0 and the division
    // below has no zero divisor.
    size_t lo = 0, count = n;
    while (count > 0) {
        const size_t h = count / 2;
        if (curve[lo + h].time > t) {
            count = h;
        } else {
            lo += h + 1;
            count -= h + 1;
        }
    }
    if (lo == n)
        return curve[n - 1].value;
    if (lo == 0)
        return curve[0].value;
    const sTrackData<float>& k0 = curve[lo - 1];
    const sTrackData<float>& k1 = curve[lo];
    const float f = (t - k0.time) / (k1.time - k0.time);
    return (1.f - f) * k0.value + f * k1.value;
}

// Splits a curve whose keys alternate minimum, maximum. A last key without a partner is dropped:
// five keys give two pairs.
void sConverter3d::CreateMinMax(const std::vector<sTrackData<float>>& source, std::vector<sTrackData<float>>& minimum,
                                std::vector<sTrackData<float>>& maximum)
{
    minimum.clear();
    maximum.clear();
    minimum.reserve(source.size() / 2);
    maximum.reserve(source.size() / 2);
    for (size_t i = 0; i + 1 < source.size(); i += 2) {
        minimum.push_back(source[i]);
        maximum.push_back(source[i + 1]);
    }
}

// Kinds 0 and 6 give one key per merged time; other kinds give two, minimum then maximum, both at
// the same time.
void sConverter3d::Convert(cStream* stream, std::vector<sTrackData<cVector3d>>& keys, int kind)
{
    // Scratch curves kept for the thread's life, so repeated conversions
    // allocate only when a curve outgrows the earlier ones.
    thread_local std::vector<sTrackData<float>> curves[3];
    thread_local std::vector<sTrackData<float>> minimum[3], maximum[3];
    thread_local std::vector<float> times;

    keys.clear();
    // The three curves follow one another in the stream, each with its own count, so they are read
    // in full before any merging.
    for (auto& c : curves)
        sConverterFloat::Convert(stream, c, kind);

    times.clear();
    for (const auto& c : curves)
        for (const auto& k : c)
            times.push_back(k.time);
    std::sort(times.begin(), times.end(), TimeLess);
    size_t kept = 0;
    // Compacts in place, comparing with the last time kept, not the previous one: 0, 0.000004,
    // 0.000008 and 0.000012 leave 0 and 0.000012. The negated test also keeps NaN times, whose
    // comparisons are false.
    for (size_t i = 0; i < times.size(); ++i)
        if (kept == 0 || !(std::fabs(times[i] - times[kept - 1]) < 1e-5f))
            times[kept++] = times[i];
    times.resize(kept);

    if (kind == 0 || kind == 6) {
        keys.reserve(times.size());
        for (float t : times) {
            sTrackData<cVector3d> k;
            k.time = t;
            k.value = cVector3d(Sample(curves[0], t), Sample(curves[1], t), Sample(curves[2], t));
            keys.push_back(k);
        }
        return;
    }
    // The curves are split before sampling, so interpolation runs from minimum to minimum and from
    // maximum to maximum, not between the two halves of a pair.
    for (int c = 0; c < 3; ++c)
        CreateMinMax(curves[c], minimum[c], maximum[c]);
    keys.reserve(2 * times.size());
    for (float t : times) {
        sTrackData<cVector3d> lo, hi;
        lo.time = hi.time = t;
        lo.value = cVector3d(Sample(minimum[0], t), Sample(minimum[1], t), Sample(minimum[2], t));
        hi.value = cVector3d(Sample(maximum[0], t), Sample(maximum[1], t), Sample(maximum[2], t));
        keys.push_back(lo);
        keys.push_back(hi);
    }
}

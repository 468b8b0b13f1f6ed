#pragma once
// The stream form of track keys (the key list) and the converters of the
// older track layout.
//
// Key list: u32 key count, then the keys back to back, little-endian:
//     float key   8 bytes  time, value
//     vector key 16 bytes  time, x, y, z
//     colour key 20 bytes  time, alpha, red, green, blue
// A field the stream cannot deliver in full reads as 0 (a vector value keeps
// the bytes that arrived); a count larger than the keys the remaining bytes
// can begin is cut down to them, with a logged error.
//
// The older layout (Convert): float parameters as a float key list, angles
// as a float key list in degrees, colours as (time, packed 0xAARRGGBB)
// pairs, vectors as three float key lists, one per component, each holding
// (min, max) pairs for every kind but 0 and 6.
//
//     sKeyList<float>::Load(stream, keys);
//     sConverter3d::Convert(stream, vectorKeys, kind);
#include <cstdint>
#include <vector>

#include "math_lib.h"
#include "track_base.h"

class cStream;

// A count read from a stream, cut down to the records whose first byte the
// stream still holds (each record at least `recordSize` bytes).  A cut is
// logged as an error naming `what`.
uint32_t BoundRecordCount(cStream* stream, uint32_t count, uint32_t recordSize, const char* what);

template <class T>
struct sKeyList;

template <>
struct sKeyList<float> {
    static constexpr uint32_t kKeySize = 8;
    static void Load(cStream* stream, std::vector<sTrackData<float>>& keys);
    static void Save(cStream* stream, const std::vector<sTrackData<float>>& keys);
};

template <>
struct sKeyList<cVector3d> {
    static constexpr uint32_t kKeySize = 16;
    static void Load(cStream* stream, std::vector<sTrackData<cVector3d>>& keys);
    static void Save(cStream* stream, const std::vector<sTrackData<cVector3d>>& keys);
};

template <>
struct sKeyList<sColor> {
    static constexpr uint32_t kKeySize = 20;
    static void Load(cStream* stream, std::vector<sTrackData<sColor>>& keys);
    static void Save(cStream* stream, const std::vector<sTrackData<sColor>>& keys);
};

// Converters of the older layout; the kind matters to the vector one only.
struct sConverterFloat {
    static void Convert(cStream* stream, std::vector<sTrackData<float>>& keys, int kind);
};

struct sConverterAngle {
    static void Convert(cStream* stream, std::vector<sTrackData<float>>& keys, int kind);
};

struct sConverterColor {
    static void Convert(cStream* stream, std::vector<sTrackData<sColor>>& keys, int kind);
};

struct sConverter3d {
    // Kinds 0 and 6: one key per distinct time of the three component
    // curves; other kinds: a (min, max) pair of keys per time.  Times closer
    // than 1e-5 to the last time kept merge into it.
    static void Convert(cStream* stream, std::vector<sTrackData<cVector3d>>& keys, int kind);
    // Splits a paired curve: even positions to `minimum`, odd to `maximum`
    // (an unpaired last key is dropped).
    static void CreateMinMax(const std::vector<sTrackData<float>>& source, std::vector<sTrackData<float>>& minimum,
                             std::vector<sTrackData<float>>& maximum);
    // A float curve at time t: one key gives its value everywhere; else the
    // linear blend of the keys around t, the end values outside them; a
    // curve without keys gives 0.
    static float Sample(const std::vector<sTrackData<float>>& curve, float t);
};

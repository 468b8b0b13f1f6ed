#pragma once
// Shared helpers of the particle tests: little-endian byte fixtures,
// emitter descriptions built in code or compiled from the particle writer's
// text, and a camera record facing down +z.
//
//     cBytes file;
//     file.u32(1).u32(0).u32(0);               // one emitter, no tracks
//     cMemoryStream s = StreamOf(file.s);
//
//     cEmitterData data;
//     AddTrack<0, TRACK_SCALE>(data, false, {{0.f, 2.f}});
//     data.Reset();
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emitter_data.h"
#include "particle_part.h"
#include "stream_text.h"
#include "track.h"

// Little-endian fields appended to a byte string.
struct cBytes {
    std::string s;
    cBytes& u8(uint8_t v);
    cBytes& u32(uint32_t v);
    cBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    cBytes& f32(float v);
    cBytes& str(const std::string& text);  // u32 length, then the bytes
    cBytes& raw(const std::string& bytes);
};

// The emitter's own record and particles act in a frame where the camera
// looks down +z with x to the right and y up.
sCameraMatrix FrontCamera();

// Appends a new track of kind N and parameter M with those keys to the
// emitter list (or the particle list) of `data` and marks its parameter;
// the caller runs data.Reset() once all tracks are in.
template <int N, int M>
tTrackOf<N, M>* AddTrack(cEmitterData& data, bool particle,
                         const std::vector<typename tTrackOf<N, M>::ValueType>& values,
                         const std::vector<float>& times, bool alternative = false)
{
    auto* t = new tTrackOf<N, M>(alternative);
    for (size_t i = 0; i < values.size(); ++i) {
        sTrackData<typename tTrackOf<N, M>::ValueType> k;
        k.time = i < times.size() ? times[i] : 0.f;
        k.value = values[i];
        t->m_keys.push_back(k);
    }
    (particle ? data.m_particle_tracks : data.m_emitter_tracks).push_back(t);
    data.m_exists.set(M);
    return t;
}

// The file the particle writer makes of the text (a refused text fails the
// test and gives an empty string).
std::string CompileText(const std::string& text);

// Registers the particle resource types and mounts the folder `mount`
// below `root` as the resource manager's loose files; false when it cannot.
bool MountParticleFolder(const std::string& root, const std::string& mount);

// Stable random numbers: fills the shared table with 0, 0.01, 0.02, ... so a
// record with random offset o reads (o + slot) % 100 / 100.
void SetRampRandomTable();

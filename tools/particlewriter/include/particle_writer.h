#pragma once
// Emitter group files and psys files from text descriptions: the work of the
// particlewriter tool (README.md), usable by programs and tests.
//
//     std::vector<uint8_t> bytes;
//     std::string error;
//     if (CompileParticleDescription(text, bytes, &error)) ... write bytes ...
//
// A description starts with "emitter_group NAME" or "psys"; the rest of the
// format is in README.md.
#include <cstdint>
#include <string>
#include <vector>

#include "psys.h"

class cStream;

// One track as written: its header and its key entries, each a time followed
// by the value's components (1, 3 or 4 floats by parameter; colours r g b a).
struct sTrackText {
    uint32_t parameter = 0;
    uint32_t kind = 0;
    bool alternative = false;
    std::vector<std::vector<float>> entries;
};

struct sEmitterText {
    std::vector<sTrackText> emitterTracks;
    std::vector<sTrackText> particleTracks;
};

struct sEmitterGroupText {
    std::vector<sEmitterText> emitters;
    std::string texture;
    std::string name;
    bool loop = false;
};

struct sParticleDescription {
    enum enKind { EMITTER_GROUP, PSYS } kind = EMITTER_GROUP;
    sEmitterGroupText group;
    sParticles psys;
};

// Float components of a parameter's value (1, 3 or 4; 0 for no parameter).
unsigned ParticleValueSize(uint32_t parameter);

// Parses a description; false with "line N: reason" in *error.
bool ParseParticleDescription(const std::string& text, sParticleDescription& out, std::string* error);
// The key list of one track in the engine's stream form.
void WriteTrackKeys(cStream* stream, const sTrackText& track);
// A whole emitter group file.
void WriteEmitterGroup(cStream* stream, const sEmitterGroupText& group);
// Parses and writes the file the description describes.
bool CompileParticleDescription(const std::string& text, std::vector<uint8_t>& bytes, std::string* error);
// The tool: arguments DESCRIPTION ("-" for standard input) and OUTPUT.
// 0 on success, 1 for a description or file error (logged), 2 for wrong
// arguments.
int ParticleWriterMain(const std::vector<std::string>& args);

#pragma once
// Support of the sound harnesses (fuzz_sound_*.cpp): seed sounds written by
// the sound tests' own writers (tests/sound/support_sound_files), and one
// workout of a reader as the players use it.
//
//     FUZZ_SEEDS(seeds) { AddWaveSeeds(seeds); }
//     FUZZ_TARGET(data, size) { ... if (reader) FuzzReadSound(*reader, true); }
#include <string>

#include "fuzz_support.h"
#include "support_sound_files.h"  // testsound::SetOggChecksums

class cSoundFormatReader;
class cStream;

// WAVE files of the layouts the reader knows: 8 and 16 bits, mono and
// stereo, a chunk before the format chunk, an 18-byte format chunk behind a
// chunk of 4n + 2 bytes (found by walking the chain), data cut short.  Each
// seed's bytes follow `lead` (a harness's own leading bytes), its name
// follows `tag`.
void AddWaveSeeds(cFuzzSeeds& seeds, const std::string& lead = std::string(), const std::string& tag = std::string());
// Ogg Vorbis files: mono and stereo, a few frames, headers only, audio
// packets that do not decode.
void AddOggSeeds(cFuzzSeeds& seeds, const std::string& lead = std::string(), const std::string& tag = std::string());

// Reads the sound as the players do: to its end in blocks, looped across
// the loop point from a few frames before the end, after seeks by frames;
// then decodes it into its cache.  Checks what any accepted sound must keep:
// a playable format, some data, reads that never answer more than asked,
// and with `exact` (WAVE) every byte of the data read once and looped reads
// that deliver all they are asked for.
void FuzzReadSound(cSoundFormatReader& reader, bool exact);

// Hands the bytes to a reader factory (cWaveFormatReader::Create, ...): a
// refused sound must leave the stream where it stood, an accepted one is
// read with FuzzReadSound.
void FuzzReadThrough(cSoundFormatReader* (*factory)(cStream*), const std::string& bytes, bool exact);

// WAVE sounds: any bytes handed to the WAVE reader's factory; an accepted
// sound is read to its end, read looped across its loop point (also from
// beyond its end) and cached.
// Seeds: WAVE files written by the sound tests' chunk writer.
// fuzz-libs: fuzz_sound_support
// fuzz-options: -malloc_limit_mb=256
#include "fuzz_support.h"
#include "support_sound.h"
#include "wave_format_reader.h"

FUZZ_SEEDS(seeds) { AddWaveSeeds(seeds); }

FUZZ_TARGET(data, size) { FuzzReadThrough(&cWaveFormatReader::Create, FuzzText(data, size), true); }

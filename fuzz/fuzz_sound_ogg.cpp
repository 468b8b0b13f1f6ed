// Ogg Vorbis sounds: the input after its first byte is handed to the Ogg
// reader's factory, with the checksums of its pages set first (first byte
// even) or as they are (odd); an accepted sound is decoded to its end, read
// looped across its loop point (also from beyond its end) and cached.
// Seeds: Ogg files the sound tests encode with libvorbisenc, after a 0 byte.
// fuzz-libs: fuzz_sound_support
// fuzz-options: -malloc_limit_mb=256
#include "fuzz_support.h"
#include "ogg_format_reader.h"
#include "support_sound.h"

FUZZ_SEEDS(seeds) { AddOggSeeds(seeds, std::string(1, '\0')); }

FUZZ_TARGET(data, size)
{
    if (size == 0)
        return;
    std::string bytes = FuzzText(data + 1, size - 1);
    if ((data[0] & 1) == 0)
        testsound::SetOggChecksums(bytes);
    FuzzReadThrough(&cOggFormatReader::Create, bytes, false);
}

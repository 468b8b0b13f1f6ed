// Sound resources: the input after its first byte is a sound resource's
// data, stored in place (bit 0 of the first byte clear) or compressed in a
// pack entry (set), with the checksums of its Ogg pages set first (bit 1
// clear) or as they are; the resource is loaded (the factories tried in order, the stream
// handed back between them), its reader worked as the players do, unloaded
// and loaded again, which must make the same reader.
// Seeds: WAVE and Ogg files of the sound tests' writers, after a 0 byte
// (stored) and after a 1 byte (packed).
// fuzz-libs: fuzz_sound_support
// fuzz-options: -malloc_limit_mb=256
#include "archiver.h"
#include "fuzz_support.h"
#include "ogg_format_reader.h"
#include "resource_manager.h"
#include "sound_resource.h"
#include "support_sound.h"
#include "wave_format_reader.h"

FUZZ_SEEDS(seeds)
{
    for (const char* lead : {"\x00", "\x01"}) {
        const std::string tag = lead[0] == 0 ? "stored_" : "packed_";
        AddWaveSeeds(seeds, std::string(lead, 1), tag);
        AddOggSeeds(seeds, std::string(lead, 1), tag);
    }
}

FUZZ_TARGET(data, size)
{
    static const bool registered = [] {
        cSoundResource::Register(Singletone<cResourceManager>::instance());
        return true;
    }();
    (void)registered;
    if (size == 0)
        return;
    std::string content = FuzzText(data + 1, size - 1);
    if ((data[0] & 2) == 0)
        testsound::SetOggChecksums(content);
    cMemoryStream* bytes = new cMemoryStream(FuzzStream(content));
    cResourceLoader loader;
    if ((data[0] & 1) != 0) {
        cMemoryStream* packed = new cMemoryStream();
        Singletone<cArchiver>::instance()->Compress(bytes, packed, "Zlib");
        packed->seek(0, SEEK_OFFSET_BEGIN);
        delete bytes;
        loader = cResourceLoader(packed, "Zlib");
    } else {
        loader = cResourceLoader(bytes, "");
    }
    cSoundResource sound("fuzz", loader);
    const bool loaded = sound.Load();
    FuzzCheck(loaded == (sound.GetReader() != nullptr), "a loaded sound has a reader, a refused one none");
    if (!loaded)
        return;
    cSoundFormatReader* reader = sound.GetReader();
    const bool wave = dynamic_cast<cWaveFormatReader*>(reader) != nullptr;
    const int dataSize = reader->GetSoundDataSize();
    FuzzReadSound(*reader, wave);
    sound.Unload();
    FuzzCheck(sound.GetReader() == nullptr, "an unloaded sound keeps no reader");
    FuzzCheck(sound.Load() && sound.GetReader()->GetSoundDataSize() == dataSize &&
                  (dynamic_cast<cWaveFormatReader*>(sound.GetReader()) != nullptr) == wave,
              "loading again makes the same reader");
}

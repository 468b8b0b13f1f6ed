/*
 * Makes seed sounds in memory and puts a sound reader through the checks an accepted sound must
 * pass. The seed functions build whole WAVE or Ogg files, some of them cut or undecodable, and add
 * them under a common tag and lead. FuzzReadThrough gives bytes to a reader factory and passes an
 * accepted reader to FuzzReadSound. That one reads once to the end, then looped from several
 * places, then through the cache, with a separate playback state for each pass.
 */
#include "support_sound.h"

#include <cmath>
#include <vector>

#include "sound_resource.h"
#include "support_sound_files.h"

using namespace testsound;

void AddWaveSeeds(cFuzzSeeds& seeds, const std::string& lead, const std::string& tag)
{
    // The lead goes before the file's bytes and the tag before its name; the dictionary words
    // below take neither.
    auto add = [&](const char* name, const std::string& bytes) { seeds.Add(tag + name, lead + bytes); };
    const Pcm mono = FrameCounter(300, 1, 22050);
    const Pcm stereo = SquareWave(200, 2, 11025, 8000);
    add("mono16.wav", WaveBytes(mono));
    add("stereo8.wav", WaveBytes(stereo, 8));
    add("list_first.wav", WaveWriter().Chunk("LIST", "INFOabcd").Format(2, 44100, 16).Data(stereo).Bytes());
    // "abcdef" is 6 bytes, 4 * 1 + 2, and the format chunk after it is 18 bytes long.
    add("chain.wav", WaveWriter().Chunk("LIST", "abcdef").Format(1, 22050, 16, 18).Data(mono).Bytes());
    add("odd_chunk.wav", WaveWriter().Format(1, 8000, 8, 20).Chunk("note", "odd").Data(mono.Bytes()).Bytes());
    // Of the 600 data bytes (300 mono frames of 2 bytes) 101 remain behind the 44 header bytes: 50
    // whole frames and half of another.
    add("cut.wav", WaveBytes(mono).substr(0, 44 + 101));
    seeds.Word("RIFF");
    seeds.Word("WAVE");
    seeds.Word("fmt ");
    seeds.Word("data");
    seeds.Word("LIST");
}

void AddOggSeeds(cFuzzSeeds& seeds, const std::string& lead, const std::string& tag)
{
    auto add = [&](const char* name, const std::string& bytes) { seeds.Add(tag + name, lead + bytes); };
    add("mono.ogg", OggBytes(SquareWave(3000, 1, 22050, 8000)));
    add("stereo.ogg", OggBytes(SquareWave(2000, 2, 44100, 12000, 7)));
    add("few_frames.ogg", OggBytes(FrameCounter(5, 1, 8000)));
    add("headers_only.ogg", OggBytes(Pcm{1, 22050, {}}));
    add("undecodable.ogg", OggWithUndecodableAudio(OggBytes(SquareWave(4000, 1, 22050, 8000))));
    seeds.Word("OggS");
    // The three Vorbis header packets start with type 1, 3 and 5 before the word; the v is no hex
    // digit, so the escape ends in front of it.
    seeds.Word("\x01vorbis");
    seeds.Word("\x03vorbis");
    seeds.Word("\x05vorbis");
}

namespace {

// A multiple of 1, 2 and 4, the frame sizes of 8 and 16 bit mono and stereo, so a full block holds
// whole frames.
constexpr int kBlock = 4096;
// Blocks read to the end at most (a damaged Ogg stream may claim far more
// than it decodes, or decode more than it claims).
constexpr int kMostBlocks = 512;

// The buffer must have room for the bytes asked for; both callers size it to kBlock.
int ReadChecked(cSoundFormatReader& reader, sSoundFormatData& at, std::vector<char>& buffer, int bytes)
{
    const int got = reader.Read(at, buffer.data(), bytes);
    FuzzCheck(got >= 0 && got <= bytes, "a read answers at most the bytes asked for");
    return got;
}

}  // namespace

void FuzzReadSound(cSoundFormatReader& reader, bool exact)
{
    const sWaveFormat* format = reader.GetFormat();
    FuzzCheck(format != nullptr && IsPlayableSoundFormat(*format, "fuzzed sound"),
              "an accepted sound has a format the device can play");
    const int size = reader.GetSoundDataSize();
    FuzzCheck(size > 0 && reader.GetPcmCount() > 0, "an accepted sound holds some PCM");
    const float length = reader.GetLength();
    FuzzCheck(std::isfinite(length) && length >= 0.f, "the length is a number of seconds");

    std::vector<char> buffer(kBlock);
    sSoundFormatData once;
    reader.Restart(once);
    long long total = 0;
    // At most 512 * 4096 = 2097152 bytes are read. With exact the data must stay below that, or
    // the loop stops early and the total cannot match.
    for (int i = 0; i < kMostBlocks && !once.ended; ++i) {
        const int got = ReadChecked(reader, once, buffer, kBlock);
        total += got;
        if (got == 0)
            break;
    }
    if (exact) {
        FuzzCheck(total == size && once.ended, "a read to the end delivers the data once");
        FuzzCheck(reader.TellPcm(once) == reader.GetPcmCount(), "the end stands after the last frame");
    }

    // Looped: from a few frames before the end across the loop point, and
    // from a frame beyond the end.
    const int frames = reader.GetPcmCount();
    // With 300 frames the reads start at 298, 0 and 307; with two frames or fewer the first start
    // is 0.
    for (int from : {frames > 2 ? frames - 2 : 0, 0, frames + 7}) {
        sSoundFormatData looped;
        reader.Restart(looped);
        looped.looped = true;
        reader.SeekPcm(looped, from);
        for (int i = 0; i < 3; ++i) {
            const int got = ReadChecked(reader, looped, buffer, kBlock);
            if (exact)
                FuzzCheck(got == kBlock, "a looped read delivers all it is asked for");
            FuzzCheck(!looped.ended, "a looped read never ends");
        }
    }

    reader.cache(false);
    // Without exact a reader may end up uncached, so the cache is looked at only when there is
    // one.
    if (reader.IsCached())
        FuzzCheck(reader.GetCache()->size() <= static_cast<size_t>(size), "the cache holds at most the declared data");
    if (exact) {
        FuzzCheck(reader.IsCached(), "a readable sound can be cached");
        FuzzCheck(reader.GetCache()->size() == static_cast<size_t>(size), "the cache holds the whole data");
    }
}

void FuzzReadThrough(cSoundFormatReader* (*factory)(cStream*), const std::string& bytes, bool exact)
{
    // An accepted stream belongs to the reader and goes with it; a refused one still belongs here
    // and is deleted here.
    cMemoryStream* stream = new cMemoryStream(FuzzStream(bytes));
    cSoundFormatReader* reader = factory(stream);
    if (reader == nullptr) {
        FuzzCheck(stream->tell() == 0, "a refused sound leaves the stream where it stood");
        delete stream;
        return;
    }
    FuzzReadSound(*reader, exact);
    delete reader;
}

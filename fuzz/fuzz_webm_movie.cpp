// Movies: any bytes loaded as a WebM movie (the container parsed, the sound
// headers decoded, the picture's codec opened); a playback then reads its
// sound to the end (bounded) and asks for its pictures frame by frame,
// looping, far ahead of the clock and in every target mode, into a target
// of the picture's size.
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "movie_writer.h"
#include "texture.h"
#include "webm_movie_manager.h"
#include "webm_movie_resource.h"
#include "webm_video_texture_data.h"

FUZZ_SEEDS(seeds)
{
    auto add = [&](const char* name, sMoviePlan plan) {
        std::vector<uint8_t> bytes;
        if (WriteMovie(plan, bytes, nullptr))
            seeds.Add(name, bytes);
    };
    sMoviePlan both;
    both.width = 48;
    both.height = 32;
    both.frames = 12;
    both.keyInterval = 4;
    both.audioRate = 22050;
    both.audio = SineWave(1000.0, 0.5f, 22050, 1, 22050 / 3);
    add("picture_and_sound.webm", both);
    sMoviePlan sound;
    sound.audioRate = 48000;
    sound.audioChannels = 2;
    sound.audio = SineWave(440.0, 0.5f, 48000, 2, 48000 / 4);
    add("sound_48k.webm", sound);
    sMoviePlan laced = both;
    laced.frameRateElement = false;
    laced.blockGroups = true;
    laced.packetsPerBlock = 4;
    laced.lacing = eLacing::EBML;
    add("laced_block_groups.webm", laced);
    seeds.Word("\x1A\x45\xDF\xA3");  // EBML
    seeds.Word("\x18\x53\x80\x67");  // Segment
    seeds.Word("\x1F\x43\xB6\x75");  // Cluster
    seeds.Word("\x63\xA2");          // CodecPrivate
}

FUZZ_TARGET(data, size)
{
    WebmMovieManager::BuildRemapY(WebmMovieManager::remapY);
    cMemoryStream source = FuzzStream(data, size);
    WebmMovieReader reader(&source);

    sSoundFormatData playback;
    reader.Restart(playback);
    reader.SetLoop(playback, (size & 1) != 0);
    reader.Play(playback);
    std::vector<unsigned char> pcm(17640);
    for (int i = 0; i < 64 && reader.Read(playback, pcm.data(), static_cast<int>(pcm.size())) > 0; ++i) {
    }

    sRect picture;
    reader.GetSize(picture);
    std::unique_ptr<cTexture> texture;
    if (picture.right > 0 && picture.bottom > 0 && picture.right <= 1024 && picture.bottom <= 1024)
        texture.reset(reader.CreateTexture(false));
    WebmVideoTextureData target;
    target.SetTexture(texture.get());
    for (int step = 0; step < 48; ++step) {
        target.mode = unsigned(step % 4);
        reader.Update(playback, step == 20 ? 30.0f : 0.04f);
        reader.GetCurrentFrame(playback, target);
        target.FinalizeLock();
        reader.IsPlaying(playback);
    }
    reader.Stop(playback);
}

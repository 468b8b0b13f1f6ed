// libFuzzer harness over the WebM movie reader: the input is loaded as a
// movie (the container parsed, the sound headers decoded, the picture's
// codec opened); a playback then reads its sound to the end (bounded), and
// its pictures are asked for frame by frame, looping, far ahead of the
// clock and back, into a target of the picture's size.
// Seeds: movies written by tools/moviewriter (recipes with sound and
// pictures, sound only, pictures only, several laced packets a block).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "stream.h"
#include "texture.h"
#include "webm_movie_manager.h"
#include "webm_movie_resource.h"
#include "webm_video_texture_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebmMovieManager::BuildRemapY(WebmMovieManager::remapY);
    cMemoryStream source;
    if (size > 0)
        source.write(data, static_cast<unsigned long>(size));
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
        target.mode = step % 4;
        reader.Update(playback, step == 20 ? 30.0f : 0.04f);
        reader.GetCurrentFrame(playback, target);
        target.FinalizeLock();
        reader.IsPlaying(playback);
    }
    reader.Stop(playback);
    return 0;
}

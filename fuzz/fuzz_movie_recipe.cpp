// moviewriter's recipes: any text read as a movie recipe.  A recipe the
// tool accepts holds a plan inside the ranges its reader promises, and a
// short, small one is encoded into a movie the engine's reader takes in
// its size.
// Recipes that show image files (the tool's own files, named by path) are
// left out.
// Seeds: the game's recipes (data/movies, their images shown as bars) and
// every kind of picture and sound.
#include <cmath>
#include <regex>
#include <vector>

#include "fuzz_support.h"
#include "movie_writer.h"
#include "webm_movie_manager.h"
#include "webm_movie_resource.h"

FUZZ_SEEDS(seeds)
{
    for (const auto& file : FuzzSourceFiles("data/movies", ".movie"))
        seeds.Add(file.first, std::regex_replace(file.second, std::regex("picture image [^\n]*"), "picture bars"));
    seeds.Add("tiny.movie", "size 16 16\nfps 10\nframes 3\nkey_interval 2\npicture solid 10 200 30\n"
                            "sound 8000 1\ntone 440 0.5\nquality 0.2\n");
    seeds.Add("index.movie", "size 32 16\nfps 30\nframes 4\nframe_rate_element no\npicture index\nfade 0.05 0.05\n");
    for (const char* word : {"size", "fps", "frames", "key_interval", "frame_rate_element", "picture", "index",
                             "bars", "solid", "fade", "sound", "tone", "silence", "quality", "yes", "no"})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    const std::string text = FuzzText(data, size);
    if (text.find("image") != std::string::npos)
        return;
    sMoviePlan plan;
    std::string error;
    if (!ParseMovieRecipe(text, plan, &error))
        return;
    const bool pictures = plan.width > 0;
    if (pictures) {
        FuzzCheck(plan.width >= 2 && plan.width <= 4096 && plan.height >= 2 && plan.height <= 4096, "a size in range");
        FuzzCheck(plan.fps > 0 && plan.fps <= 240, "a rate in range");
        FuzzCheck(plan.frames >= 1 && plan.frames <= 100000, "a frame count in range");
        FuzzCheck(plan.frames / plan.fps <= kMaxMovieSeconds, "a length in range");
    } else {
        FuzzCheck(plan.height == 0 && plan.audioRate > 0, "a movie without pictures has sound");
    }
    FuzzCheck(plan.keyInterval >= 0, "a key interval of 0 or more");
    const double seconds = pictures ? plan.frames / plan.fps : 1.0;
    if (plan.audioRate > 0)
        FuzzCheck(plan.audio.size() == size_t(std::lround(seconds * plan.audioRate)) * size_t(plan.audioChannels),
                  "the sound lasts as long as the movie");
    for (double t : {0.0, seconds / 2, seconds}) {
        const double level = FadeLevel(plan, t);
        FuzzCheck(level >= 0.0 && level <= 1.0, "fades stay between black and the picture");
    }
    if (plan.width * plan.height > 64 * 64 || plan.frames > 4 || seconds > 1.0 || plan.audioRate > 16000)
        return;
    std::vector<uint8_t> bytes;
    FuzzCheck(WriteMovie(plan, bytes, &error), "a small plan is encoded");
    WebmMovieManager::BuildRemapY(WebmMovieManager::remapY);
    cMemoryStream source = FuzzStream(bytes.data(), bytes.size());
    WebmMovieReader reader(&source);
    sRect picture;
    reader.GetSize(picture);
    FuzzCheck(picture.right - picture.left == plan.width && picture.bottom - picture.top == plan.height,
              "the engine reads the movie the tool wrote in its size");
}

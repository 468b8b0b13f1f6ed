// modelwriter's text descriptions: any text read as a model description.
// What the tool accepts it writes as a gscene file, and the engine's reader
// must take that file: a description the tool lets through never becomes
// a model the game refuses.
// Seeds: the game's model descriptions (data/models).
#include <vector>

#include "fuzz_support.h"
#include "gscene_data.h"
#include "gscene_writer.h"

FUZZ_SEEDS(seeds)
{
    for (const auto& file : FuzzSourceFiles("data/models", ".model"))
        seeds.Add(file.first, file.second);
    seeds.Add("animated.model",
              "model blob\n layout uv\n vertex 0 0 0 0 0\n vertex 1 0 0 1 0\n vertex 0 1 0 0 1\n material\n"
              " triangle 0 1 2\n keytimes 0 1 2\n animation wave 0 2 4 loop\n morph position\n"
              " key 0 0 0 1 0 0 0 1 0\n key 0 1 10 1 1 11 0 2 10\n key 0 2 20 1 2 21 0 3 20\n"
              "model arm\n layout normal\n vertex 0 0 0 0 0 1\n vertex 1 0 0 0 0 1\n vertex 1 1 0 0 0 1\n"
              " material\n triangle 0 1 2\n keytimes 0 1\n bone upper\n frame root -\n"
              " frame elbow root bone upper position 1 0 0\n weight upper 1 0.5\n"
              " track elbow rotation 0 0 0 1 0 0 0.7071 0.7071\n"
              "motion slide\n keytimes 0 1\n position 0 0 0 1 0 0\n"
              "collision outline polygon\n point 0 0 0\n point 1 0 0\n point 1 1 0\n");
    for (const char* word : {"model", "motion", "collision", "layout", "declared", "vertex", "material", "texture",
                             "triangle", "quad", "slice", "keytimes", "animation", "morph", "key", "frames", "bone",
                             "frame", "weight", "track", "rotation", "position", "scale", "loop", "stepped"})
        seeds.Word(word);
}

FUZZ_TARGET(data, size)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileModelDescription(FuzzText(data, size), bytes, &error))
        return;
    cGSceneData scene;
    FuzzCheck(scene.Read(bytes.data(), bytes.size()), "the engine reads the model the tool wrote");
}

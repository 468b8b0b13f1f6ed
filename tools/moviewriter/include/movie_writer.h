#pragma once
// Whole WebM movies: VP8 pictures drawn by a function, Vorbis sound from
// samples, muxed into one file.  The moviewriter tool (README.md) makes
// movies from text recipes with it; tests make the movies they play.
//
//     sMoviePlan plan;
//     plan.width = 64; plan.height = 64; plan.fps = 30; plan.frames = 90;
//     plan.draw = DrawFrameIndex;                  // the default
//     plan.audioRate = 22050; plan.audioChannels = 1;
//     plan.audio = SineWave(1000.0, 0.5f, 22050, 1, 3 * 22050);
//     std::vector<uint8_t> file;
//     std::string error;
//     if (!WriteMovie(plan, file, &error)) ...
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "movie_encoders.h"
#include "webm_muxer.h"

struct sMoviePlan {
    // Video track; none when width or height is 0.
    int width = 0;
    int height = 0;
    double fps = 30.0;
    int frames = 0;
    bool frameRateElement = true;   // write the track's FrameRate
    int keyInterval = 30;           // a key frame every N pictures (0: the first only)
    bool blockGroups = false;       // pictures as Blocks in BlockGroups, not SimpleBlocks
    std::function<void(int index, sI420& picture)> draw;  // null: DrawFrameIndex
    // Seconds over which the pictures and the sound come up from black and
    // silence at the start and go down to them at the end.
    double fadeIn = 0.0;
    double fadeOut = 0.0;

    // Audio track; none when audioRate is 0.
    int audioRate = 0;
    int audioChannels = 1;
    std::vector<float> audio;       // interleaved samples, -1..1
    float quality = 0.4f;
    std::string comment;            // a COMMENT tag in the Vorbis comment header
    int packetsPerBlock = 1;        // Vorbis packets laced into one block
    eLacing lacing = eLacing::XIPH; // how they are laced
};

// The encoded streams of a plan, before muxing (tests rearrange them).
struct sEncodedMovie {
    std::vector<sEncodedFrame> video;
    std::vector<sEncodedFrame> audio;
    std::vector<std::vector<uint8_t>> vorbisHeaders;
};

bool EncodeMovie(const sMoviePlan& plan, sEncodedMovie& out, std::string* error);
// The video and audio track records of a plan, as WriteMovie adds them.
sMuxTrack VideoTrackOf(const sMoviePlan& plan);
sMuxTrack AudioTrackOf(const sMoviePlan& plan, const sEncodedMovie& encoded);
// Adds the encoded streams of a plan to a muxer (video track first).
void MuxMovie(const sMoviePlan& plan, const sEncodedMovie& encoded, cWebmMuxer& mux);
// Encodes and muxes the whole movie.
bool WriteMovie(const sMoviePlan& plan, std::vector<uint8_t>& out, std::string* error);

// The default picture: the frame index in binary, 8 cells in two rows of
// four (bit 0 top left, bit 7 bottom right), white (luma 235) for 1 and
// black (luma 16) for 0, grey chroma.  Survives VP8 at any size from 16 x 8.
void DrawFrameIndex(int index, sI420& picture);
// Colour bars (white, yellow, cyan, green, magenta, red, blue, black) with
// a white box moving one step a frame.
void DrawColourBars(int index, sI420& picture);

// Reads an RGB or RGBA PNG file (alpha is dropped over black) into a
// picture; false with the reason in error when it cannot be read.
bool ReadPicturePng(const std::string& path, sI420& picture, std::string* error);
// The level (0..1) at `seconds` into the movie under the plan's fades.
double FadeLevel(const sMoviePlan& plan, double seconds);

// frames × channels samples of a sine of `hz` at `amplitude`.
std::vector<float> SineWave(double hz, float amplitude, int rate, int channels, int frames);

// Recipes (README.md): "size W H", "fps F", "frames N", "key_interval N",
// "frame_rate_element yes|no", "picture index|bars|solid R G B|image FILE",
// "fade IN OUT", "sound RATE CHANNELS", "tone HZ [AMPLITUDE]", "silence",
// "quality Q".  An image's path is taken from the working directory.  A
// movie lasts at most kMaxMovieSeconds.
constexpr double kMaxMovieSeconds = 300.0;
bool ParseMovieRecipe(const std::string& text, sMoviePlan& out, std::string* error);
// The tool: arguments RECIPE ("-" for standard input) and OUTPUT.  0 on
// success, 1 for a recipe, codec or file error (on standard error), 2 for
// wrong arguments.
int MovieWriterMain(const std::vector<std::string>& args);

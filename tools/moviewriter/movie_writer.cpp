/*
 * Makes a whole WebM movie in memory from a text recipe or a ready plan. The tool's text is parsed
 * into an sMoviePlan, which is encoded into separate picture and sound streams and then muxed, and
 * the finished bytes are written to disk last. The plan drives each of these stages and is not
 * changed after parsing; fades are applied to working copies of the pictures and samples. A
 * failing stage returns false with its reason in the error string, and the stages after it do not
 * run.
 */
#include "movie_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include <png.h>

namespace {

// Callers may pass a null error when they do not want the reason.
void Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

}  // namespace

void DrawFrameIndex(int index, sI420& picture)
{
    // Clears the whole picture first, since the caller reuses one picture and the cells of the
    // last index would stay lit.
    picture.Fill(16, 128, 128);
    // Cells round down and any columns or rows left over stay black: a width of 66 gives cells of
    // 16 and leaves columns 64 and 65.
    const int cellW = picture.width / 4, cellH = picture.height / 2;
    for (int bit = 0; bit < 8; ++bit) {
        if (((index >> bit) & 1) == 0)
            continue;
        // Index 5 has bits 0 and 2 set and lights the first and third cells of the top row. With 8
        // bits the pattern repeats every 256 frames.
        const int x0 = (bit % 4) * cellW, y0 = (bit / 4) * cellH;
        for (int row = y0; row < y0 + cellH; ++row)
            for (int col = x0; col < x0 + cellW; ++col)
                picture.y[size_t(row) * picture.width + col] = 235;
    }
}

void DrawColourBars(int index, sI420& picture)
{
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
        {255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
    // Rounded up so that eight bars cover any width, with FillRect cutting the excess: at width
    // 100 the bars are 13 wide and the last one keeps 9 columns.
    const int barW = (picture.width + 7) / 8;
    for (int i = 0; i < 8; ++i)
        picture.FillRect(i * barW, 0, barW, picture.height, kBars[i][0], kBars[i][1], kBars[i][2]);
    const int box = std::max(2, picture.height / 8);
    // Positions stay below the span so the box does not run off the right edge, and the minimum of
    // 1 keeps the modulo below from dividing by zero. At 64 x 64 the box is 8 wide, the span 56,
    // and the box is back at the left after 28 frames.
    const int span = std::max(1, picture.width - box);
    picture.FillRect((index * 2) % span, (picture.height - box) / 2, box, box, 255, 255, 255);
}

bool ReadPicturePng(const std::string& path, sI420& picture, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        Fail(error, "cannot read the image " + path + ": " + image.message);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer from the format. Asking for
    // RGB makes libpng convert other kinds of PNG and blend alpha over the background given to the
    // read.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_color black{0, 0, 0};
    // A row stride of 0 means tightly packed rows, which the indexing by y * w + x below relies
    // on.
    if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
        Fail(error, "cannot read the image " + path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    const int w = int(image.width), h = int(image.height);
    picture = sI420(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            uint8_t luma, cb, cr;
            RgbToYCbCr(p[0], p[1], p[2], luma, cb, cr);
            picture.y[size_t(y) * w + x] = luma;
        }
    // Chroma from the mean of each 2 x 2 block.
    for (int y = 0; y < picture.chromaHeight(); ++y)
        for (int x = 0; x < picture.chromaWidth(); ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = 2 * x + dx, sy = 2 * y + dy;
                    // At an odd right or bottom edge the block has fewer than four pixels. Only
                    // those inside count in n, so a 3 x 3 image takes its last chroma sample from
                    // one pixel; n is at least 1 because the block's first pixel is always inside.
                    if (sx >= w || sy >= h)
                        continue;
                    const uint8_t* p = &rgb[(size_t(sy) * w + sx) * 3];
                    r += p[0], g += p[1], b += p[2], ++n;
                }
            uint8_t luma, cb, cr;
            RgbToYCbCr(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), luma, cb, cr);
            picture.u[size_t(y) * picture.chromaWidth() + x] = cb;
            picture.v[size_t(y) * picture.chromaWidth() + x] = cr;
        }
    return true;
}

// Takes the lower of the two ramps, so fades that overlap meet at a peak below 1. In a 3 second
// movie with fades of 1 second, the level is 0.5 at 0.5 s, 1 at 1.5 s and 0.25 at 2.75 s.
double FadeLevel(const sMoviePlan& plan, double seconds)
{
    double total = 0.0;
    // The pictures set the length when there are any, so with a fade out, sound that runs on past
    // the last picture is silent there.
    if (plan.width > 0 && plan.fps > 0)
        total = plan.frames / plan.fps;
    else if (plan.audioRate > 0)
        total = double(plan.audio.size()) / std::max(1, plan.audioChannels) / plan.audioRate;
    double level = 1.0;
    if (plan.fadeIn > 0.0)
        level = std::min(level, seconds / plan.fadeIn);
    if (plan.fadeOut > 0.0)
        level = std::min(level, (total - seconds) / plan.fadeOut);
    return std::max(0.0, std::min(1.0, level));
}

std::vector<float> SineWave(double hz, float amplitude, int rate, int channels, int frames)
{
    // A negative frame count gives an empty result, and the loops below then do not run.
    std::vector<float> out(size_t(std::max(0, frames)) * std::max(1, channels));
    const double step = 2.0 * 3.14159265358979323846 * hz / rate;
    // The phase is computed from the sample number instead of being summed up, so long tones do
    // not drift. Each channel gets the same value.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] = float(amplitude * std::sin(step * i));
    return out;
}

bool EncodeMovie(const sMoviePlan& plan, sEncodedMovie& out, std::string* error)
{
    out = sEncodedMovie();
    if (plan.width > 0 && plan.height > 0) {
        cVp8Encoder encoder;
        if (!encoder.Open(plan.width, plan.height, plan.fps, plan.keyInterval)) {
            Fail(error, encoder.Error());
            return false;
        }
        // One picture serves all frames and the fade below changes it in place, so a draw function
        // has to repaint all of it each time; whatever it leaves out carries over from the frame
        // before, already faded.
        sI420 picture(plan.width, plan.height);
        for (int i = 0; i < plan.frames; ++i) {
            if (plan.draw)
                plan.draw(i, picture);
            else
                DrawFrameIndex(i, picture);
            // A picture is shown for its whole frame: its level is that of
            // the frame's middle.
            const double level = FadeLevel(plan, (i + 0.5) / plan.fps);
            // Luma moves towards 16 and chroma towards 128, so level 0 is black and not green. At
            // level 0.5 a luma of 235 becomes 126 and a chroma of 240 becomes 184.
            if (level < 1.0) {
                for (uint8_t& v : picture.y)
                    v = uint8_t(std::lround(16 + (v - 16) * level));
                for (std::vector<uint8_t>* plane : {&picture.u, &picture.v})
                    for (uint8_t& v : *plane)
                        v = uint8_t(std::lround(128 + (v - 128) * level));
            }
            if (!encoder.Encode(picture, i, false, out.video)) {
                Fail(error, encoder.Error());
                return false;
            }
        }
    }
    if (plan.audioRate > 0) {
        cVorbisEncoder encoder;
        if (!encoder.Open(plan.audioRate, plan.audioChannels, plan.quality, plan.comment)) {
            Fail(error, "the Vorbis encoder refuses this rate and channel count");
            return false;
        }
        out.vorbisHeaders = encoder.Headers();
        const int channels = std::max(1, plan.audioChannels);
        const int frames = int(plan.audio.size() / size_t(channels));
        // The plan is const, so the fade works on a copy of the samples.
        std::vector<float> audio = plan.audio;
        if (plan.fadeIn > 0.0 || plan.fadeOut > 0.0)
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    audio[size_t(i) * channels + c] *= float(FadeLevel(plan, double(i) / plan.audioRate));
        // Feeding short slices keeps libvorbis's analysis buffer small. 66150 frames go in as 64
        // slices of 1024 and one of 614.
        constexpr int kSlice = 1024;
        for (int at = 0; at < frames; at += kSlice)
            encoder.Encode(audio.data() + size_t(at) * plan.audioChannels, std::min(kSlice, frames - at),
                out.audio);
        // Brings out the packets still held back; without it the end of the sound would be
        // missing.
        encoder.Finish(out.audio);
    }
    return true;
}

sMuxTrack VideoTrackOf(const sMoviePlan& plan)
{
    sMuxTrack track;
    track.type = sMuxTrack::VIDEO;
    track.codec = "V_VP8";
    track.width = plan.width;
    track.height = plan.height;
    // A rate of 0 tells the muxer to leave the FrameRate element out.
    track.frameRate = plan.frameRateElement ? plan.fps : 0.0;
    return track;
}

sMuxTrack AudioTrackOf(const sMoviePlan& plan, const sEncodedMovie& encoded)
{
    sMuxTrack track;
    track.type = sMuxTrack::AUDIO;
    track.codec = "A_VORBIS";
    track.samplingRate = plan.audioRate;
    track.channels = plan.audioChannels;
    track.codecPrivate = XiphLaceHeaders(encoded.vorbisHeaders);
    return track;
}

// The order of the AddTrack calls sets the track numbers: in an empty muxer the pictures are track
// 1 and the sound track 2, or track 1 when there are no pictures. Blocks can be added stream by
// stream because the muxer sorts them by time.
void MuxMovie(const sMoviePlan& plan, const sEncodedMovie& encoded, cWebmMuxer& mux)
{
    if (plan.width > 0 && plan.height > 0) {
        const int track = mux.AddTrack(VideoTrackOf(plan));
        for (const sEncodedFrame& f : encoded.video) {
            sMuxBlock block;
            block.track = track;
            block.timeNs = f.timeNs;
            block.key = f.key;
            block.inBlockGroup = plan.blockGroups;
            block.frames.push_back(f.data);
            mux.AddBlock(block);
        }
    }
    if (plan.audioRate > 0) {
        const int track = mux.AddTrack(AudioTrackOf(plan, encoded));
        const size_t per = size_t(std::max(1, plan.packetsPerBlock));
        // Ten packets at four to a block make blocks of 4, 4 and 2. A block has a single time,
        // that of its first packet.
        for (size_t i = 0; i < encoded.audio.size(); i += per) {
            sMuxBlock block;
            block.track = track;
            block.timeNs = encoded.audio[i].timeNs;
            block.key = true;
            block.lacing = plan.lacing;
            for (size_t j = i; j < std::min(encoded.audio.size(), i + per); ++j)
                block.frames.push_back(encoded.audio[j].data);
            mux.AddBlock(block);
        }
    }
    // The duration is that of the longer stream, found from the plan and not from the encoded
    // frames.
    double seconds = 0.0;
    if (plan.width > 0 && plan.fps > 0)
        seconds = plan.frames / plan.fps;
    if (plan.audioRate > 0)
        seconds = std::max(seconds, double(plan.audio.size()) / std::max(1, plan.audioChannels) / plan.audioRate);
    mux.SetDuration(seconds);
}

bool WriteMovie(const sMoviePlan& plan, std::vector<uint8_t>& out, std::string* error)
{
    sEncodedMovie encoded;
    // On failure the caller's buffer keeps what it held, as it is assigned only after muxing.
    if (!EncodeMovie(plan, encoded, error))
        return false;
    cWebmMuxer mux;
    MuxMovie(plan, encoded, mux);
    out = mux.Finish();
    return true;
}

// ---------------------------------------------------------------------------
// Recipes

bool ParseMovieRecipe(const std::string& text, sMoviePlan& out, std::string* error)
{
    // Starts from the defaults, so nothing of an earlier plan remains. Statements may come in any
    // order: checks that involve several of them, and the making of the sound, wait until all
    // lines are read. When a statement is repeated, its later values replace the earlier ones.
    // After an error the plan may be partly filled.
    out = sMoviePlan();
    double toneHz = 0.0;
    float toneAmplitude = 0.5f;
    bool silence = false;
    int imageWidth = 0, imageHeight = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Always returns false, so a failing check can report and leave in one statement. For the
    // checks after the loop, the number is that of the last line read.
    auto bad = [&](const std::string& why) {
        Fail(error, "line " + std::to_string(number) + ": " + why);
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        // Blank lines and lines with nothing but a comment have no first word and are skipped,
        // though they still count in the line numbers.
        if (!(words >> key))
            continue;
        if (key == "size") {
            if (!(words >> out.width >> out.height) || out.width < 2 || out.height < 2 || out.width > 4096 ||
                out.height > 4096)
                return bad("size needs a width and a height of 2 to 4096");
        } else if (key == "fps") {
            if (!(words >> out.fps) || !(out.fps > 0 && out.fps <= 240))
                return bad("fps needs a rate above 0 and at most 240");
        } else if (key == "frames") {
            if (!(words >> out.frames) || out.frames < 1 || out.frames > 100000)
                return bad("frames needs a count of 1 to 100000");
        } else if (key == "key_interval") {
            if (!(words >> out.keyInterval) || out.keyInterval < 0)
                return bad("key_interval needs a count of 0 or more");
        } else if (key == "frame_rate_element") {
            std::string v;
            words >> v;
            if (v != "yes" && v != "no")
                return bad("frame_rate_element is yes or no");
            out.frameRateElement = v == "yes";
        } else if (key == "picture") {
            std::string kind;
            words >> kind;
            if (kind == "index") {
                out.draw = DrawFrameIndex;
            } else if (kind == "bars") {
                out.draw = DrawColourBars;
            } else if (kind == "solid") {
                int r = -1, g = -1, b = -1;
                if (!(words >> r >> g >> b) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255)
                    return bad("picture solid needs red, green and blue of 0 to 255");
                out.draw = [r, g, b](int, sI420& p) { p.FillRect(0, 0, p.width, p.height, uint8_t(r), uint8_t(g), uint8_t(b)); };
            } else if (kind == "image") {
                // The path is a single word, so it ends at the first space, and a # in it starts a
                // comment.
                std::string path;
                if (!(words >> path))
                    return bad("picture image needs a PNG file");
                // Shared ownership lets the draw function outlive this call, and copies of the
                // plan use the same pixels.
                auto image = std::make_shared<sI420>();
                std::string why;
                if (!ReadPicturePng(path, *image, &why))
                    return bad(why);
                // The size is kept for a check after the loop, because the size statement may come
                // later than this one.
                imageWidth = image->width;
                imageHeight = image->height;
                // Copies the image for every frame, so a fade alters the copy and the original
                // stays whole for the next one.
                out.draw = [image](int, sI420& p) { p = *image; };
            } else {
                return bad("unknown picture \"" + kind + "\" (index, bars, solid, image)");
            }
        } else if (key == "fade") {
            if (!(words >> out.fadeIn >> out.fadeOut) || !(out.fadeIn >= 0 && out.fadeOut >= 0))
                return bad("fade needs two times of 0 seconds or more");
        } else if (key == "sound") {
            if (!(words >> out.audioRate >> out.audioChannels) || out.audioRate < 8000 || out.audioRate > 192000 ||
                out.audioChannels < 1 || out.audioChannels > 2)
                return bad("sound needs a rate of 8000 to 192000 and 1 or 2 channels");
        } else if (key == "tone") {
            if (!(words >> toneHz) || !(toneHz > 0))
                return bad("tone needs a frequency");
            // The amplitude is optional: when no word follows the frequency, the variable keeps
            // its earlier value, 0.5 at first.
            if (words >> toneAmplitude && !(toneAmplitude >= 0 && toneAmplitude <= 1))
                return bad("the tone's amplitude lies in 0..1");
        } else if (key == "silence") {
            silence = true;
        } else if (key == "quality") {
            if (!(words >> out.quality) || !(out.quality >= -0.1f && out.quality <= 1.0f))
                return bad("quality lies in -0.1..1");
        } else {
            return bad("unknown statement \"" + key + "\"");
        }
    }
    if (out.width == 0 && out.audioRate == 0)
        return bad("a movie needs a size, a sound or both");
    if (out.width > 0 && out.frames == 0)
        return bad("a movie with pictures needs frames");
    // The limit itself is allowed: at 30 fps 9000 frames pass and 9001 do not.
    if (out.width > 0 && out.frames / out.fps > kMaxMovieSeconds)
        return bad("a movie lasts at most " + std::to_string(int(kMaxMovieSeconds)) + " seconds (frames / fps)");
    if (imageWidth > 0 && (imageWidth != out.width || imageHeight != out.height))
        return bad("the image is " + std::to_string(imageWidth) + " x " + std::to_string(imageHeight) +
                   ", the movie " + std::to_string(out.width) + " x " + std::to_string(out.height));
    if (out.audioRate > 0) {
        // Sound lasts as long as the pictures, or one second without them: 90 frames at 30 fps and
        // 22050 Hz make 66150 sample frames.
        const double seconds = out.width > 0 ? out.frames / out.fps : 1.0;
        const int frames = int(std::lround(seconds * out.audioRate));
        // Silence wins over a tone in whichever order they were given, and a sound with neither is
        // silent as well.
        if (toneHz > 0 && !silence)
            out.audio = SineWave(toneHz, toneAmplitude, out.audioRate, out.audioChannels, frames);
        else
            out.audio.assign(size_t(frames) * out.audioChannels, 0.0f);
    }
    return true;
}

int MovieWriterMain(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: moviewriter RECIPE OUTPUT   (RECIPE \"-\" reads standard input)\n";
        return 2;
    }
    std::string text;
    if (args[0] == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(args[0], std::ios::binary);
        if (!in) {
            std::cerr << "moviewriter: cannot read " << args[0] << "\n";
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    sMoviePlan plan;
    std::string error;
    std::vector<uint8_t> bytes;
    // The movie is made only when the recipe parses, and both calls report through the same
    // string.
    if (!ParseMovieRecipe(text, plan, &error) || !WriteMovie(plan, bytes, &error)) {
        std::cerr << "moviewriter: " << args[0] << ": " << error << "\n";
        return 1;
    }
    // Opened once the whole movie is in memory, so a bad recipe or a codec error leaves an
    // existing output file as it was.
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that could not be opened is still in a failed state after the write, so this test
    // covers both cases.
    if (!out) {
        std::cerr << "moviewriter: cannot write " << args[1] << "\n";
        return 1;
    }
    return 0;
}

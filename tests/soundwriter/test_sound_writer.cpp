// The sound writer: note names, recipes and their mistakes by line, what
// the rendered samples hold (lengths, pitches, rests, glides, chords,
// repeats, panning, clipping, the same noise every time), and the Ogg
// Vorbis file as the engine's reader decodes it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ogg_format_reader.h"
#include "scratch_dir.h"
#include "sound_writer.h"
#include "stderr_capture.h"
#include "stream.h"

namespace {

// Parses and renders in one go. A failed parse is a non-fatal expectation that prints the recipe,
// so the caller's own checks still run on whatever plan came out. planOut gets a copy for tests
// that look at the notes or encode the samples.
std::vector<float> Render(const std::string& recipe, sSoundPlan* planOut = nullptr)
{
    sSoundPlan plan;
    std::string error;
    EXPECT_TRUE(ParseSoundRecipe(recipe, plan, &error)) << error << "\n" << recipe;
    if (planOut)
        *planOut = plan;
    return RenderSound(plan);
}

// Sign changes of one channel between two times, and its largest level.
int Crossings(const std::vector<float>& s, int channels, int channel, double from, double to, int rate = 22050)
{
    int n = 0;
    // Starts one frame late because each step compares frame i with frame i - 1, and stops at the
    // buffer's end, so a window past it just counts less. A sine changes sign twice a period: 440
    // Hz over 0.6 s gives 528.
    for (size_t i = size_t(from * rate) + 1; i < size_t(to * rate) && i * channels < s.size(); ++i)
        n += (s[(i - 1) * channels + channel] < 0.f) != (s[i * channels + channel] < 0.f) ? 1 : 0;
    return n;
}
float Peak(const std::vector<float>& s, int channels, int channel, double from, double to, int rate = 22050)
{
    float peak = 0.f;
    for (size_t i = size_t(from * rate); i < size_t(to * rate) && i * channels < s.size(); ++i)
        peak = std::max(peak, std::fabs(s[i * channels + channel]));
    return peak;
}

// Names follow equal temperament from A4 = 440 Hz: C4 is nine semitones lower, 440 * 2^(-9/12) =
// 261.626, and A-1 is five octaves lower, 440 / 32 = 13.75. A plain number is taken as hertz; a
// letter without an octave is refused.
TEST(SoundWriter, NoteNamesAndNumbersGiveTheirFrequencies)
{
    const struct {
        const char* text;
        float hz;  // 0: refused
    } cases[] = {{"A4", 440.f}, {"C4", 261.626f}, {"Bb3", 233.082f}, {"C#5", 554.365f}, {"A-1", 13.75f},
                 {"440", 440.f}, {"62.5", 62.5f}, {"H4", 0}, {"A10", 0}, {"A", 0}, {"Ab", 0}, {"0", 0}, {"", 0}};
    for (const auto& c : cases) {
        // Preset to a value no pitch has, so success reported without a stored frequency fails the
        // check below.
        float hz = -1.f;
        EXPECT_EQ(NoteFrequency(c.text, hz), c.hz > 0) << c.text;
        if (c.hz > 0) {
            EXPECT_NEAR(hz, c.hz, 0.01f) << c.text;
        }
    }
}

TEST(SoundWriter, RecipeMistakesAreReportedByLine)
{
    const struct {
        const char* recipe;
        const char* error;
    } cases[] = {
        {"tempo 60\n", "a sound needs a track"},
        {"instrument a sine\nnotes A4:1\n", "line 2: notes come after a track"},
        {"track bell\n", "line 1: track: no instrument \"bell\""},
        {"instrument a flute\n", "line 1: unknown wave \"flute\""},
        {"instrument a sine\ninstrument a saw\n", "line 2: instrument \"a\" is named twice"},
        {"instrument a sine sustain 2\n", "line 1: sustain: 2 lies outside 0..1"},
        {"instrument a sine wobble 1\n", "line 1: instrument: unknown option \"wobble\""},
        {"instrument a sine\ntrack a\nnotes A4\n", "line 3: notes: \"A4\" is not PITCH:BEATS"},
        {"instrument a sine\ntrack a\nnotes A4:0\n", "line 3: notes: \"A4:0\" is not PITCH:BEATS"},
        {"instrument a sine\ntrack a\nnotes Q4:1\n", "line 3: notes: \"Q4\" names no pitch"},
        {"instrument a sine\ntrack a\nnotes A4>:1\n", "names no pitch"},
        {"instrument a sine\ntrack a\nrepeat 0\n", "line 3: repeat needs a count of 1 or more"},
        {"rate 100\n", "line 1: rate: 100 is below 8000"},
        {"channels 3\n", "line 1: channels: \"3\" is not a number from 0 to 2"},
        {"instrument a sine\ntrack a\nnotes A4:601\n", "longer than 600 seconds"},
        {"volume 1\n", "line 1: \"volume\" is unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        sSoundPlan plan;
        std::string error;
        // Made anew for each case and before its parse, so the text looked for on stderr must come
        // from this recipe.
        StderrCapture log;
        EXPECT_FALSE(ParseSoundRecipe(c.recipe, plan, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(log.Text().find("sound recipe: line"), std::string::npos);
    }
}

TEST(SoundWriter, NotesLastTheirBeatsAndSoundTheirPitches)
{
    // One A4 held a second, released over 0.1 s.
    const std::vector<float> a = Render("tempo 60\ninstrument s sine release 0.1\ntrack s\nnotes A4:1\n");
    // The release comes on top of the beat, not out of it: (1 + 0.1) * 22050 = 24255 samples.
    EXPECT_NEAR(a.size(), 1.1 * 22050, 2);
    EXPECT_NEAR(Crossings(a, 1, 0, 0.2, 0.8), 2 * 440 * 0.6, 4);
    EXPECT_GT(Peak(a, 1, 0, 0.4, 0.6), 0.3f);
    EXPECT_LT(Peak(a, 1, 0, 1.095, 1.1), 0.06f) << "faded out by the end";

    // At 120 beats a minute a beat is half a second; a rest is silent.
    const std::vector<float> rest =
        Render("tempo 120\ninstrument s sine release 0.01\ntrack s\nnotes A4:1 R:1 A4:1\n");
    // The notes run from 0 to 0.5 and from 1 to 1.5 s, plus the last release. The silent window
    // opens at 0.55, after the first note's 10 ms release.
    EXPECT_NEAR(rest.size(), 1.51 * 22050, 2);
    EXPECT_GT(Peak(rest, 1, 0, 0.1, 0.4), 0.3f);
    EXPECT_LT(Peak(rest, 1, 0, 0.55, 0.95), 1e-6f);
    EXPECT_GT(Peak(rest, 1, 0, 1.1, 1.4), 0.3f);

    // A glide of an octave: the second half runs faster than the first.
    const std::vector<float> glide = Render("instrument s sine\ntrack s\nnotes A3>A4:2\n");
    const int firstHalf = Crossings(glide, 1, 0, 0.0, 1.0), secondHalf = Crossings(glide, 1, 0, 1.0, 2.0);
    // The pitch rises evenly in octaves, f(t) = 220 * 2^(t/2), which makes about 263 cycles in the
    // first second, or 526 crossings. A glide linear in hertz would make 275 cycles, 550
    // crossings, and miss the tolerance of 6.
    EXPECT_NEAR(firstHalf, 2 * 220 * (std::sqrt(2.0) - 1) / (0.5 * std::log(2.0)), 6);
    EXPECT_GT(secondHalf, firstHalf * 1.3);

    // Repeats, a fixed length, a track that starts later.
    sSoundPlan plan;
    const std::vector<float> repeated =
        Render("instrument s sine release 0\ntrack s\nnotes A4:0.25 R:0.25\nrepeat 4\n", &plan);
    // Rests are not stored as notes, they only move the time on. One round lasts 0.5 s, so the
    // fourth note starts at 3 * 0.5 = 1.5 s and ends the sound at 1.75 s: the closing rest adds no
    // length.
    EXPECT_EQ(plan.tracks[0].notes.size(), 4u);
    EXPECT_FLOAT_EQ(plan.tracks[0].notes[3].start, 1.5f);
    EXPECT_NEAR(repeated.size(), 1.75 * 22050, 2);
    EXPECT_EQ(Render("length 3\ninstrument s sine\ntrack s\nnotes A4:1\n").size(), size_t(3 * 22050));
    const std::vector<float> late = Render("instrument s sine release 0\ntrack s at 1\nnotes A4:1\n");
    EXPECT_NEAR(late.size(), 2 * 22050, 2);
    EXPECT_LT(Peak(late, 1, 0, 0.0, 0.99), 1e-6f);
}

TEST(SoundWriter, ChordsPanningClippingAndNoise)
{
    // Two pitches of a chord add up; a mix that would clip is scaled down.
    const float one = Peak(Render("instrument s sine gain 0.3\ntrack s\nnotes A4:1\n"), 1, 0, 0.2, 0.8);
    const float two = Peak(Render("instrument s sine gain 0.3\ntrack s\nnotes A4+E5:1\n"), 1, 0, 0.2, 0.8);
    // The two pitches differ, so their crests nearly meet somewhere in the window. The factor 1.5
    // leaves a margin below the full sum and still rules out a chord averaged over its pitches.
    EXPECT_GT(two, one * 1.5f);
    const std::vector<float> loud = Render("gain 4\ninstrument s square gain 4\ntrack s\nnotes A4+C5+E5:1\n");
    // The two bounds hold the peak between 0.9 and 0.98: the mix has to come down to just under
    // full scale, but no further.
    EXPECT_LE(Peak(loud, 1, 0, 0.0, 1.0), 0.98f + 1e-6f);
    EXPECT_GT(Peak(loud, 1, 0, 0.0, 1.0), 0.9f);

    // A track panned hard left is silent on the right.
    const std::vector<float> left = Render("channels 2\ninstrument s sine\ntrack s pan -1\nnotes A4:1\n");
    EXPECT_GT(Peak(left, 2, 0, 0.2, 0.8), 0.3f);
    EXPECT_LT(Peak(left, 2, 1, 0.0, 1.0), 1e-6f);

    // Noise, filtered or not, comes out the same every time.
    const char* noisy = "instrument n noise cutoff 800\ninstrument p pluck\ntrack n\nnotes 1:0.5\ntrack p\nnotes A3:0.5\n";
    const std::vector<float> first = Render(noisy), second = Render(noisy);
    // Compared sample for sample, without tolerance. Noise that carried its generator's state from
    // one rendering to the next would fail here; the peak check below rules out two equal
    // silences.
    EXPECT_EQ(first, second);
    EXPECT_GT(Peak(first, 1, 0, 0.0, 0.5), 0.05f);
}

TEST(SoundWriter, TheOggFileDecodesToTheRenderedSound)
{
    sSoundPlan plan;
    const std::vector<float> samples =
        Render("rate 32000\nchannels 2\ninstrument s triangle release 0.2\ntrack s pan 0.5\nnotes E4:1.3\n", &plan);
    std::vector<uint8_t> ogg;
    std::string error;
    ASSERT_TRUE(WriteOggVorbis(samples, plan.rate, plan.channels, plan.quality, ogg, &error)) << error;
    cMemoryStream* stream = new cMemoryStream();
    stream->write(ogg.data(), ogg.size());
    // Writing leaves the position at the end, and the reader has to start at the first Ogg page.
    stream->seek(0, SEEK_OFFSET_BEGIN);
    std::unique_ptr<cSoundFormatReader> reader(cOggFormatReader::Create(stream));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetFormat()->samplesPerSec, 32000u);
    EXPECT_EQ(reader->GetFormat()->channels, 2u);
    EXPECT_NEAR(reader->GetLength(), 1.5f, 0.002f);
    sSoundFormatData data;
    reader->Restart(data);
    // Room for two seconds of 16-bit stereo, more than the 1.5 s sound (1.3 of note, 0.2 of
    // release). Read takes its size in bytes, hence twice the number of values.
    std::vector<int16_t> pcm(size_t(32000) * 2 * 2);
    const int bytes = reader->Read(data, pcm.data(), int(pcm.size() * 2));
    ASSERT_GT(bytes, 0);
    // The middle of the note, both channels, as loud as rendered.
    const size_t at = size_t(0.6 * 32000) * 2;
    float decoded = 0.f, rendered = 0.f;
    // The start is frame 19200, interleaved index 38400, and the 4000 values from there are 2000
    // frames, 62.5 ms. Peaks are compared instead of samples because Vorbis is lossy.
    for (size_t i = at; i < at + 2 * 2000; ++i) {
        decoded = std::max(decoded, std::fabs(pcm[i] / 32768.f));
        rendered = std::max(rendered, std::fabs(samples[i]));
    }
    EXPECT_NEAR(decoded, rendered, 0.05f);
}

// The exit codes are 0 for a written file, 2 for a wrong argument list and 1 for a recipe that is
// missing or does not parse.
TEST(SoundWriter, TheToolWritesTheFileAndExitsWithItsCodes)
{
    ScratchDir dir("soundwriter");
    dir.Write("click.sound", "tempo 60\ninstrument k pluck release 0.05\ntrack k\nnotes 880:0.05\n");
    dir.Write("bad.sound", "tempo 60\nnotes A4:1\n");
    ASSERT_EQ(SoundWriterMain({dir.Abs("click.sound"), dir.Abs("click.ogg")}), 0);
    std::ifstream in(dir.Abs("click.ogg"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.compare(0, 4, "OggS"), 0);
    // Opened after the successful run, so the text read at the end holds what the three failing
    // runs printed.
    StderrCapture log;
    EXPECT_EQ(SoundWriterMain({dir.Abs("click.sound")}), 2);
    EXPECT_EQ(SoundWriterMain({dir.Abs("missing.sound"), dir.Abs("out.ogg")}), 1);
    EXPECT_EQ(SoundWriterMain({dir.Abs("bad.sound"), dir.Abs("out.ogg")}), 1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("usage: soundwriter"), std::string::npos) << text;
    EXPECT_NE(text.find("line 2: notes come after a track"), std::string::npos) << text;
}

}  // namespace

#pragma once
// The sound writer: synthesises the game's sounds and music from small text
// recipes (README.md) and writes them as Ogg Vorbis files.
//
//     sSoundPlan plan;
//     std::string error;
//     if (ParseSoundRecipe("tempo 60\ninstrument bell sine release 0.2\n"
//                          "track bell\nnotes A4:0.5 R:0.25 E5:0.5\n", plan, &error)) {
//         std::vector<float> samples = RenderSound(plan);   // interleaved, -1..1
//         std::vector<uint8_t> ogg;
//         WriteOggVorbis(samples, plan.rate, plan.channels, plan.quality, ogg, &error);
//     }
//
// A recipe names instruments (a wave with an envelope) and tracks of notes
// played on them; the tracks sound at the same time and are mixed.  Notes
// are counted in beats of the recipe's tempo, so at tempo 60 a beat is one
// second.  Rendering is deterministic: the same recipe always gives the
// same samples (noise comes from a fixed sequence per note).
#include <cstdint>
#include <string>
#include <vector>

enum class eWave { SINE, TRIANGLE, SQUARE, SAW, NOISE, PLUCK };

struct sInstrument {
    std::string name;
    eWave wave = eWave::SINE;
    float attack = 0.005f;   // seconds to full level
    float decay = 0.0f;      // seconds from full level down to the sustain level
    float sustain = 1.0f;    // level held while the note lasts (0..1)
    float release = 0.05f;   // seconds to silence after the note ends
    float gain = 1.0f;
    float cutoff = 0.0f;     // one-pole low-pass in Hz; 0: none
    float vibratoHz = 0.0f;
    float vibratoCents = 0.0f;
};

// One sounding pitch of a note: it glides from `from` to `to` Hz (equal for
// a steady pitch) over the note's length.
struct sPitch {
    float from = 0.0f;
    float to = 0.0f;
};

struct sNote {
    float start = 0.0f;       // beats from the start of the sound
    float length = 0.0f;      // beats held
    std::vector<sPitch> pitches;  // empty: a rest
};

struct sTrack {
    int instrument = 0;       // index into sSoundPlan::instruments
    float gain = 1.0f;
    float pan = 0.0f;         // -1 left .. 1 right (stereo only)
    std::vector<sNote> notes;
};

struct sSoundPlan {
    int rate = 22050;
    int channels = 1;
    float tempo = 60.0f;      // beats a minute
    float gain = 0.8f;        // master gain
    float quality = 0.3f;     // Vorbis quality, -0.1..1
    float length = -1.0f;     // beats; below 0: until the last release has faded
    std::vector<sInstrument> instruments;
    std::vector<sTrack> tracks;
};

// The frequency of a note name ("A4" 440 Hz, "Bb3", "C#5" where no comment
// cuts it; octaves -1..9),
// or of a number of Hz ("440").  False for anything else.
bool NoteFrequency(const std::string& text, float& hz);

// Reads a recipe; false with "line N: ..." in error when it does not hold
// together.
bool ParseSoundRecipe(const std::string& text, sSoundPlan& out, std::string* error);

// The mixed sound: interleaved float samples.  A mix that would clip is
// scaled down to a peak of 0.98.
std::vector<float> RenderSound(const sSoundPlan& plan);

// Encodes interleaved samples as an Ogg Vorbis file.
bool WriteOggVorbis(const std::vector<float>& samples, int rate, int channels, float quality,
                    std::vector<uint8_t>& out, std::string* error);

// soundwriter RECIPE OUTPUT.ogg ("-" reads the recipe from standard input):
// 0 written, 1 the recipe or the encoding failed, 2 wrong arguments.
int SoundWriterMain(const std::vector<std::string>& args);

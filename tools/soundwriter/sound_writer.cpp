/*
 * Turns a text recipe into an Ogg Vorbis file held in memory. The recipe parser fills a sound plan
 * with instruments, tracks and notes timed in beats; the renderer converts beats to seconds,
 * synthesises each track into a mono buffer and mixes the tracks into interleaved samples; the
 * writer encodes those samples and packs them into Ogg pages. Rendering divides by the tempo and
 * indexes instruments without checks of its own, so a plan has to pass parsing first. The
 * statements of a recipe share one cursor, which makes their order matter: an instrument before
 * the track that uses it, and a track before its notes and repeats.
 */
#include "sound_writer.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "log.h"
#include "movie_encoders.h"
#include "text_description.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Longest sound a recipe may ask for, in seconds.
constexpr double kMaxSeconds = 600.0;

// Accepts the text only if all of it is one finite number: "1.5" passes, while "1.5x", "inf" and
// an empty string fail. `v` is left alone on failure.
bool ParseFloat(const std::string& text, float& v)
{
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(d))
        return false;
    v = float(d);
    return true;
}

// Wave names match exactly and in lower case; `wave` is written only when the name is found.
bool ParseWave(const std::string& text, eWave& wave)
{
    static const std::map<std::string, eWave> kWaves = {{"sine", eWave::SINE}, {"triangle", eWave::TRIANGLE},
        {"square", eWave::SQUARE}, {"saw", eWave::SAW}, {"noise", eWave::NOISE}, {"pluck", eWave::PLUCK}};
    const auto it = kWaves.find(text);
    if (it == kWaves.end())
        return false;
    wave = it->second;
    return true;
}

// Writes straight into the caller's plan through a reference, so the plan must outlive this
// object. Settings such as tempo simply overwrite the earlier value, and since notes are stored in
// beats a tempo statement affects the whole sound wherever it stands.
class cSoundRecipe : public cTextDescription {
public:
    cSoundRecipe(sSoundPlan& plan, std::string* error) : cTextDescription("sound recipe", error), m_plan(plan) {}

private:
    // Dispatches on the first word, which must exist. The first argument of Number and Range is a
    // word index, so 1 means the word right after the keyword.
    bool Statement() override
    {
        const std::string& key = m_words[0];
        if (key == "rate")
            return Number(1, 8000, 48000, m_plan.rate);
        if (key == "channels")
            return Number(1, 1, 2, m_plan.channels);
        if (key == "tempo")
            return Range(1, 1.0f, 1000.0f, m_plan.tempo);
        if (key == "gain")
            return Range(1, 0.0f, 4.0f, m_plan.gain);
        if (key == "quality")
            return Range(1, -0.1f, 1.0f, m_plan.quality);
        if (key == "length")
            return Range(1, 0.0f, 100000.0f, m_plan.length);
        if (key == "instrument")
            return Instrument();
        if (key == "track")
            return Track();
        if (key == "notes")
            return Notes();
        if (key == "repeat")
            return Repeat();
        return Fail("\"%s\" is unknown", key.c_str());
    }

    // Checks that need the complete recipe, because tempo and length may still change after the
    // notes are read. At tempo 120 the limit of 600 seconds comes to 1200 beats. Without a length,
    // the furthest cursor position counts, trailing rests included; release tails are not counted
    // here, and RenderSound caps them.
    bool Finish() override
    {
        if (m_plan.tracks.empty())
            return Fail("a sound needs a track");
        const double beats = m_plan.length >= 0.0f ? m_plan.length : m_cursorMax;
        if (beats * 60.0 / m_plan.tempo > kMaxSeconds)
            return Fail("the sound lasts longer than %.0f seconds", kMaxSeconds);
        return true;
    }

    // Both bounds are inclusive, and `out` keeps its old value when the word is refused. The lower
    // bound is tested here, after Uint has been given the upper one.
    bool Number(size_t i, int low, int high, int& out)
    {
        uint32_t v = 0;
        if (!Uint(i, v, uint32_t(high)))
            return false;
        if (int(v) < low)
            return Fail("%s: %u is below %d", m_words[0].c_str(), v, low);
        out = int(v);
        return true;
    }

    // Word i as a number from low to high; `label` names it in the message
    // (the statement's keyword when null).
    bool Range(size_t i, float low, float high, float& out, const char* label = nullptr)
    {
        float v = 0.0f;
        if (!Float(i, v))
            return false;
        if (v < low || v > high)
            return Fail("%s: %g lies outside %g..%g", label ? label : m_words[0].c_str(), v, low, high);
        out = v;
        return true;
    }

    // Reads a name, a wave and then option/value pairs. The instrument joins the plan only after
    // every option has parsed, so a failed statement adds nothing.
    bool Instrument()
    {
        if (m_words.size() < 3)
            return Fail("instrument needs a name and a wave");
        sInstrument in;
        in.name = m_words[1];
        // Names must be unique because tracks look instruments up by name.
        for (const sInstrument& other : m_plan.instruments)
            if (other.name == in.name)
                return Fail("instrument \"%s\" is named twice", in.name.c_str());
        if (!ParseWave(m_words[2], in.wave))
            return Fail("unknown wave \"%s\" (sine, triangle, square, saw, noise, pluck)", m_words[2].c_str());
        for (size_t i = 3; i < m_words.size(); i += 2) {
            const std::string& option = m_words[i];
            float* target = nullptr;
            // Reset for each option: the envelope times use 0 to 60 as they are, and the other
            // options raise or lower the upper bound.
            float low = 0.0f, high = 60.0f;
            if (option == "attack")
                target = &in.attack;
            else if (option == "decay")
                target = &in.decay;
            else if (option == "release")
                target = &in.release;
            else if (option == "sustain")
                target = &in.sustain, high = 1.0f;
            else if (option == "gain")
                target = &in.gain, high = 4.0f;
            else if (option == "cutoff")
                target = &in.cutoff, high = 20000.0f;
            else if (option == "vibrato") {
                if (!Range(i + 1, 0.0f, 50.0f, in.vibratoHz, "vibrato") ||
                    !Range(i + 2, 0.0f, 1200.0f, in.vibratoCents, "vibrato"))
                    return false;
                // Vibrato takes two values, a rate and a depth in cents, so it uses three words;
                // this extra step plus the loop's own 2 lands on the next option.
                ++i;
                continue;
            } else
                return Fail("instrument: unknown option \"%s\"", option.c_str());
            if (!Range(i + 1, low, high, *target, option.c_str()))
                return false;
        }
        m_plan.instruments.push_back(in);
        return true;
    }

    // Starts a new track and makes it the target of the notes and repeat statements that follow,
    // which work on the last track in the plan.
    bool Track()
    {
        if (m_words.size() < 2)
            return Fail("track needs an instrument");
        sTrack track;
        // The track keeps an index rather than a pointer, since the instrument list can reallocate
        // as later instruments are added. Instruments are only appended, so the index stays right;
        // -1 marks "not found" during the search.
        track.instrument = -1;
        for (size_t i = 0; i < m_plan.instruments.size(); ++i)
            if (m_plan.instruments[i].name == m_words[1])
                track.instrument = int(i);
        if (track.instrument < 0)
            return Fail("track: no instrument \"%s\"", m_words[1].c_str());
        // Each track starts again at beat 0, so tracks sound together unless "at" moves the start.
        m_cursor = 0.0f;
        for (size_t i = 2; i < m_words.size(); i += 2) {
            const std::string& option = m_words[i];
            bool ok = false;
            if (option == "gain")
                ok = Range(i + 1, 0.0f, 4.0f, track.gain, "gain");
            else if (option == "pan")
                ok = Range(i + 1, -1.0f, 1.0f, track.pan, "pan");
            else if (option == "at")
                ok = Range(i + 1, 0.0f, 100000.0f, m_cursor, "at");
            else
                return Fail("track: unknown option \"%s\"", option.c_str());
            if (!ok)
                return false;
        }
        m_plan.tracks.push_back(track);
        // Taken after the options so that it includes "at"; Repeat measures its span from here.
        m_trackStart = m_cursor;
        return true;
    }

    // Lays the tokens end to end from the cursor. From beat 0, "C4:1 R:0.5 E4:1" puts C4 at 0 and
    // E4 at 1.5, and leaves the cursor at 2.5.
    bool Notes()
    {
        if (m_plan.tracks.empty())
            return Fail("notes come after a track");
        sTrack& track = m_plan.tracks.back();
        for (size_t i = 1; i < m_words.size(); ++i) {
            const std::string& token = m_words[i];
            const size_t colon = token.rfind(':');
            sNote note;
            if (colon == std::string::npos || !ParseFloat(token.substr(colon + 1), note.length) ||
                !(note.length > 0.0f))
                return Fail("notes: \"%s\" is not PITCH:BEATS", token.c_str());
            const std::string pitches = token.substr(0, colon);
            if (pitches != "R" && !Pitches(pitches, note.pitches))
                return Fail("notes: \"%s\" names no pitch (a note such as C#4, a number of Hz, a glide A3>A4, "
                            "a chord C4+E4, or R)",
                            pitches.c_str());
            note.start = m_cursor;
            m_cursor += note.length;
            m_cursorMax = std::max(m_cursorMax, double(m_cursor));
            // A rest has no pitches: it has already moved the cursor and needs no note of its own.
            if (!note.pitches.empty())
                track.notes.push_back(note);
        }
        return true;
    }

    // Splits a chord at '+' and each part at '>' for a glide. "C4+A3>A4" gives one steady pitch
    // and one that slides. `out` may hold the earlier parts when a later one fails.
    bool Pitches(const std::string& text, std::vector<sPitch>& out)
    {
        size_t begin = 0;
        // The comparison includes the end of the text so that an empty text or a trailing '+'
        // yields an empty part, which NoteFrequency refuses. After the last part `begin` is one
        // past the size and the loop stops.
        while (begin <= text.size()) {
            size_t end = text.find('+', begin);
            if (end == std::string::npos)
                end = text.size();
            const std::string one = text.substr(begin, end - begin);
            const size_t glide = one.find('>');
            sPitch pitch;
            if (glide == std::string::npos) {
                if (!NoteFrequency(one, pitch.from))
                    return false;
                // Equal ends mark a steady pitch; RenderPitch skips the glide calculation for it.
                pitch.to = pitch.from;
            } else if (!NoteFrequency(one.substr(0, glide), pitch.from) ||
                       !NoteFrequency(one.substr(glide + 1), pitch.to)) {
                return false;
            }
            out.push_back(pitch);
            begin = end + 1;
        }
        return !out.empty();
    }

    // The count is the total number of plays, so "repeat 1" changes nothing. With a span of 4
    // beats, "repeat 3" adds copies 4 and 8 beats later and moves the cursor to 12 beats past the
    // track start. It covers everything in the track so far, so two "repeat 2" statements in a row
    // give four plays.
    bool Repeat()
    {
        uint32_t times = 0;
        if (m_plan.tracks.empty())
            return Fail("repeat comes after a track");
        if (!Uint(1, times, 1000))
            return false;
        if (times < 1)
            return Fail("repeat needs a count of 1 or more");
        sTrack& track = m_plan.tracks.back();
        const float span = m_cursor - m_trackStart;
        // A copy is needed because the loop appends to track.notes, which would otherwise grow and
        // reallocate while being read.
        const std::vector<sNote> once = track.notes;
        for (uint32_t t = 1; t < times; ++t)
            for (sNote note : once) {
                note.start += span * float(t);
                track.notes.push_back(note);
            }
        m_cursor = m_trackStart + span * float(times);
        m_cursorMax = std::max(m_cursorMax, double(m_cursor));
        return true;
    }

    sSoundPlan& m_plan;
    // Position in beats where the next note of the current track starts.
    float m_cursor = 0.0f;
    float m_trackStart = 0.0f;
    // Furthest beat reached by any track; unlike the cursor it is not reset when a track starts.
    double m_cursorMax = 0.0;
};

// A fixed pseudo-random sequence in -1..1.
struct sNoise {
    explicit sNoise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    float next()
    {
        // Relies on unsigned 32-bit wraparound. The result is then read as a signed value and
        // scaled by 2^31 into -1..1, so equal seeds give equal sequences.
        state = state * 1664525u + 1013904223u;
        return float(int32_t(state)) / 2147483648.0f;
    }
    uint32_t state;
};

// The envelope level at t seconds of a note held for `hold` seconds.
float Envelope(const sInstrument& in, double t, double hold)
{
    // Level while the note is still held. With attack 0.1, decay 0.1 and sustain 0.5, the level at
    // 0.15 s is halfway through the decay: 0.75. A zero attack or decay never passes its
    // comparison, so neither division sees a zero.
    auto held = [&in](double s) {
        if (s < in.attack)
            return float(s / in.attack);
        s -= in.attack;
        if (s < in.decay)
            return float(1.0 - (1.0 - in.sustain) * s / in.decay);
        return in.sustain;
    };
    if (t < hold)
        return held(t);
    // The release fades from the level actually reached, not from the sustain level, so a note let
    // go during its attack does not jump.
    const float from = held(hold);
    if (in.release <= 0.0f)
        return 0.0f;
    return float(std::max(0.0, from * (1.0 - (t - hold) / in.release)));
}

// Adds one pitch of one note into the mono buffer `voice` from `first`.
void RenderPitch(const sInstrument& in, const sPitch& pitch, double hold, int rate, uint32_t seed,
                 std::vector<float>& voice, size_t first)
{
    // The release sounds after the held time, so it is added to the length; the loop below also
    // stops at the end of `voice`, which cuts a tail or skips a note that starts beyond it.
    const size_t count = size_t(std::ceil((hold + in.release) * rate));
    sNoise noise(seed);
    // Coefficient of a one-pole low-pass filter. A cutoff of 1000 Hz at a rate of 44100 gives
    // about 0.133; a cutoff of 0 gives 1, which passes the wave through unchanged.
    const double lowPass = in.cutoff > 0.0f ? 1.0 - std::exp(-2.0 * kPi * in.cutoff / rate) : 1.0;
    double phase = 0.0, filtered = 0.0;
    std::vector<float> string;
    size_t at = 0;
    if (in.wave == eWave::PLUCK) {
        // The pluck is a loop of noise one period long: 441 Hz at a rate of 44100 needs 100
        // samples. The floor of 20 Hz bounds its size, and the minimum of 2 leaves a neighbour to
        // average with. Only the starting pitch sets the length, so glides and vibrato do not bend
        // a pluck.
        string.resize(std::max<size_t>(2, size_t(std::lround(rate / std::max(20.0f, pitch.from)))));
        for (float& s : string)
            s = noise.next();
    }
    for (size_t i = 0; i < count && first + i < voice.size(); ++i) {
        const double t = double(i) / rate;
        double hz = pitch.from;
        // Glides by ratio, so equal times cover equal musical intervals: from 220 to 880 Hz the
        // halfway point is 440. The end pitch is reached at the end of the hold and kept through
        // the release.
        if (pitch.to != pitch.from && hold > 0.0)
            hz = pitch.from * std::pow(double(pitch.to) / pitch.from, std::min(1.0, t / hold));
        // The depth is in cents, 1200 to the octave, and swings equally above and below the pitch.
        if (in.vibratoHz > 0.0f)
            hz *= std::pow(2.0, in.vibratoCents / 1200.0 * std::sin(2.0 * kPi * in.vibratoHz * t));
        double x = 0.0;
        switch (in.wave) {
            case eWave::SINE: x = std::sin(2.0 * kPi * phase); break;
            case eWave::TRIANGLE: x = 1.0 - 4.0 * std::fabs(phase - 0.5); break;
            case eWave::SQUARE: x = phase < 0.5 ? 0.7 : -0.7; break;
            case eWave::SAW: x = 2.0 * phase - 1.0; break;
            case eWave::NOISE: x = noise.next(); break;
            case eWave::PLUCK: {
                const size_t next = (at + 1) % string.size();
                x = string[at];
                // Averaging each sample with its neighbour dulls the tone on every pass round the
                // loop, and the factor 0.996 makes it die away.
                string[at] = float(0.5 * (string[at] + string[next]) * 0.996);
                at = next;
                break;
            }
        }
        // Adding up phase step by step, instead of computing it from t, keeps the wave continuous
        // while hz changes. Only the fraction is kept, as the triangle, square and saw formulas
        // expect a phase from 0 to 1.
        phase += hz / rate;
        phase -= std::floor(phase);
        filtered += lowPass * (x - filtered);
        voice[first + i] += float(filtered * Envelope(in, t, hold) * in.gain);
    }
}

}  // namespace

// Text starting with a digit is a frequency from 1 to 20000 Hz; otherwise it is a capital letter A
// to G, an optional '#' or 'b', and an octave from -1 to 9.
bool NoteFrequency(const std::string& text, float& hz)
{
    if (text.empty())
        return false;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        return ParseFloat(text, hz) && hz >= 1.0f && hz <= 20000.0f;
    }
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    const char letter = text[0];
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        // May step outside 0..11, which the sum below absorbs: Cb4 comes out as B3, and B#4 as C5.
        semitone += text[i] == '#' ? 1 : -1;
        ++i;
    }
    const std::string octaveText = text.substr(i);
    if (octaveText.empty() || octaveText.size() > 2)
        return false;
    char* end = nullptr;
    const long octave = std::strtol(octaveText.c_str(), &end, 10);
    if (*end != '\0' || octave < -1 || octave > 9)
        return false;
    // MIDI numbering, with C4 at 60. For A4 this is (4 + 1) * 12 + 9 = 69, which the next line
    // maps to 440 Hz; each 12 steps double the frequency.
    const int midi = int(octave + 1) * 12 + semitone;
    hz = float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
    return true;
}

// Clears `out` first, so nothing from an earlier plan survives. After a failure it may hold the
// statements read before the error.
bool ParseSoundRecipe(const std::string& text, sSoundPlan& out, std::string* error)
{
    out = sSoundPlan();
    return cSoundRecipe(out, error).Parse(text);
}

// Returns interleaved samples, frames times channels in number. Equal plans give equal samples,
// because the noise seeds simply count up from 1.
std::vector<float> RenderSound(const sSoundPlan& plan)
{
    const double secondsPerBeat = 60.0 / plan.tempo;
    double seconds = 0.0;
    // A set length is exact and cuts off tails that run past it. Otherwise the sound ends when the
    // last release does; trailing rests add nothing here.
    if (plan.length >= 0.0f) {
        seconds = plan.length * secondsPerBeat;
    } else {
        for (const sTrack& track : plan.tracks)
            for (const sNote& note : track.notes)
                seconds = std::max(seconds, (note.start + note.length) * secondsPerBeat +
                                                plan.instruments[size_t(track.instrument)].release);
    }
    seconds = std::min(seconds, kMaxSeconds);
    const size_t frames = size_t(std::ceil(seconds * plan.rate));
    std::vector<float> mix(frames * size_t(plan.channels), 0.0f);
    uint32_t seed = 1;
    for (const sTrack& track : plan.tracks) {
        const sInstrument& in = plan.instruments[size_t(track.instrument)];
        std::vector<float> voice(frames, 0.0f);
        for (const sNote& note : track.notes) {
            const size_t first = size_t(std::llround(note.start * secondsPerBeat * plan.rate));
            // Each pitch takes a fresh seed, so noise and plucks in a chord differ from one
            // another instead of adding up as identical copies.
            for (const sPitch& pitch : note.pitches)
                RenderPitch(in, pitch, note.length * secondsPerBeat, plan.rate, seed++, voice, first);
        }
        // Panning only turns down the opposite side: 0 leaves both at full level, and 0.5 gives
        // left 0.5 and right 1. Mono output ignores it.
        const float left = std::min(1.0f, 1.0f - track.pan), right = std::min(1.0f, 1.0f + track.pan);
        for (size_t i = 0; i < frames; ++i) {
            const float v = voice[i] * track.gain * plan.gain;
            if (plan.channels == 1) {
                mix[i] += v;
            } else {
                mix[2 * i] += v * left;
                mix[2 * i + 1] += v * right;
            }
        }
    }
    float peak = 0.0f;
    for (float v : mix)
        peak = std::max(peak, std::fabs(v));
    // Scales the whole mix down by one factor so that the loudest sample lands on 0.98, which
    // keeps the balance between tracks. A peak of 1.96 halves everything; a quieter mix is not
    // raised.
    if (peak > 0.98f)
        for (float& v : mix)
            v *= 0.98f / peak;
    return mix;
}

// Replaces the contents of `out` with a complete Ogg stream. `error` may be null.
bool WriteOggVorbis(const std::vector<float>& samples, int rate, int channels, float quality,
                    std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    cVorbisEncoder encoder;
    // The channel test comes first because the frame count below divides by `channels`.
    if (channels < 1 || !encoder.Open(rate, channels, quality)) {
        if (error)
            *error = "the Vorbis encoder refuses this rate, channel count or quality";
        return false;
    }
    std::vector<sEncodedFrame> packets;
    const int frames = int(samples.size() / size_t(channels));
    constexpr int kSlice = 1024;
    // Feeds the encoder in slices, the last one possibly shorter: 2500 frames go in as 1024, 1024
    // and 452. Finish must follow the last slice, and its packets join the same list.
    for (int at = 0; at < frames; at += kSlice)
        encoder.Encode(samples.data() + size_t(at) * channels, std::min(kSlice, frames - at), packets);
    encoder.Finish(packets);

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x50554e44);
    // Without `flush`, libogg hands out a page only once enough data has gathered; with it,
    // whatever is waiting is forced out. The page points into the stream's own memory, so its
    // bytes are copied before the next call.
    auto writePages = [&](bool flush) {
        ogg_page page;
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    int64_t number = 0;
    // libogg copies the packet data on packetin, so `data` need only live through this call.
    // Packet numbers run on from the headers into the sound.
    auto add = [&](std::vector<uint8_t>& data, int64_t granule, bool first, bool last) {
        ogg_packet packet{};
        packet.packet = data.data();
        packet.bytes = long(data.size());
        packet.b_o_s = first ? 1 : 0;
        packet.e_o_s = last ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = number++;
        ogg_stream_packetin(&stream, &packet);
    };
    // The three headers stand on pages of their own before any sound.
    std::vector<std::vector<uint8_t>> headers = encoder.Headers();
    for (size_t i = 0; i < headers.size(); ++i)
        add(headers[i], 0, i == 0, false);
    writePages(true);
    int64_t granule = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        // A negative granule means the packet carries no position, so the last known one is
        // repeated.
        if (packets[i].granule >= 0)
            granule = packets[i].granule;
        add(packets[i].data, granule, false, i + 1 == packets.size());
        writePages(false);
    }
    // Forces out the final partial page that pageout was still holding back; this must happen
    // before the stream is cleared.
    writePages(true);
    ogg_stream_clear(&stream);
    return true;
}

// Supplies the recipe conversion as a callback; returning false from it reports failure. Rendering
// runs only after a successful parse, which guarantees a tempo of at least 1 and valid instrument
// indices.
int SoundWriterMain(const std::vector<std::string>& args)
{
    return RunDescriptionTool(args, "soundwriter", ".ogg",
                              [](const std::string& text, const std::string&, std::vector<uint8_t>& out) {
                                  sSoundPlan plan;
                                  std::string error;
                                  if (!ParseSoundRecipe(text, plan, &error))
                                      return false;
                                  if (!WriteOggVorbis(RenderSound(plan), plan.rate, plan.channels, plan.quality,
                                                      out, &error)) {
                                      LOG_ERROR("soundwriter: %s", error.c_str());
                                      return false;
                                  }
                                  return true;
                              });
}

/*
 * Turns a text description of an emitter group or a psys into the bytes of the matching file.
 * cParser takes one statement at a time and fills an sParticleDescription: the first statement
 * fixes the kind, and later ones go to the handler for that kind. Within a group the order
 * matters, since a track belongs to the last emitter and keys to the last track.
 * CompileParticleDescription then writes the parsed result to a memory stream, and
 * ParticleWriterMain adds reading the input and saving the output.
 */
#include "particle_writer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "file.h"
#include "log.h"
#include "stream.h"
#include "text_description.h"
#include "track_base.h"
#include "utils.h"

namespace {

// The index of a name is the number written to the file, so the order must match the TRACK_
// parameter constants; "color" gives 8.
const char* const kParameterNames[TRACK_PARAMETER_COUNT] = {
    "position",   "velocity",   "acceleration",   "angle",          "angular_velocity", "angular_acceleration",
    "mass",       "scale",      "color",          "emit",           "life_time",        "position_x",
    "position_y", "position_z", "velocity_x",     "velocity_y",     "velocity_z",       "acceleration_x",
    "acceleration_y", "acceleration_z", "bounding_box",
};

const char* const kKindNames[TRACK_KIND_COUNT] = {
    "curve", "range", "random", "event", "event_range", "event_random",
    "particle_curve", "particle_range", "particle_random",
};

// The whole word must be a number: "1.5x" stops at the x and fails, and an empty word fails
// because nothing was read. out is set only on success.
bool ParseFloat(const std::string& word, float& out)
{
    char* end = nullptr;
    const double v = utils::StrToDoubleC(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0')
        return false;
    out = static_cast<float>(v);
    return true;
}

bool ParseU32(const std::string& word, uint32_t& out)
{
    // strtoull accepts a minus sign and wraps the value round instead of failing, so the sign is
    // refused first.
    if (word.empty() || word[0] == '-')
        return false;
    char* end = nullptr;
    // Base 0 also takes hexadecimal and octal: 0x10 is 16 and 010 is 8. A number too large for 64
    // bits comes back as the largest value and fails the range test.
    const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseI32(const std::string& word, int32_t& out)
{
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    // An empty word leaves end at the terminator with value 0, so it needs its own test.
    if (word.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// A name of the table or a number.
bool ParseNamed(const std::string& word, const char* const* names, uint32_t count, uint32_t& out)
{
    for (uint32_t i = 0; i < count; ++i)
        if (word == names[i]) {
            out = i;
            return true;
        }
    // A number is not checked against count here; the caller has to do that.
    return ParseU32(word, out);
}

// Writes into the caller's description as it goes, so a failed parse leaves what came before the
// error. m_started and m_track carry the position in the text from one statement to the next.
class cParser : public cTextDescription {
public:
    cParser(sParticleDescription& out, std::string* error) : cTextDescription("particlewriter", error), m_out(out) { }

private:
    bool Statement() override { return Statement(m_words); }
    bool Finish() override
    {
        if (!m_started)
            return Fail("empty description: it starts with \"emitter_group\" or \"psys\"");
        return true;
    }

    // Goes through "%s" because reasons quote words of the description, where a percent sign would
    // otherwise be read as a format.
    bool Fail(const std::string& reason) { return cTextDescription::Fail("%s", reason.c_str()); }

    // Reads exactly count numbers from word first on and refuses extra words. Values before a bad
    // one are already in out, so callers that need all or nothing pass a local array.
    bool Floats(const std::vector<std::string>& w, size_t first, size_t count, float* out)
    {
        if (w.size() != first + count)
            return Fail("\"" + w[0] + "\" takes " + std::to_string(count) + " number(s)");
        for (size_t i = 0; i < count; ++i)
            if (!ParseFloat(w[first + i], out[i]))
                return Fail("not a number: " + w[first + i]);
        return true;
    }

    // BASE [VARIANCE]
    bool Pair(const std::vector<std::string>& w, float& base, float& variance)
    {
        if (w.size() != 2 && w.size() != 3)
            return Fail("\"" + w[0] + "\" takes a base and an optional variance");
        // A variance left out stays 0, so "life 2" sets base 2 and variance 0, even if an earlier
        // line gave another variance.
        float v[2] = {0.f, 0.f};
        if (!Floats(w, 1, w.size() - 1, v))
            return false;
        base = v[0];
        variance = v[1];
        return true;
    }

    // w must hold at least one word. A second "psys" or "emitter_group" line reaches the handler
    // for the kind and fails there as unknown.
    bool Statement(const std::vector<std::string>& w)
    {
        const std::string& s = w[0];
        if (!m_started) {
            if (s == "emitter_group") {
                if (w.size() > 2)
                    return Fail("\"emitter_group\" takes at most a name");
                m_out.kind = sParticleDescription::EMITTER_GROUP;
                m_out.group.name = w.size() == 2 ? w[1] : std::string();
            } else if (s == "psys") {
                if (w.size() != 1)
                    return Fail("\"psys\" takes nothing");
                m_out.kind = sParticleDescription::PSYS;
            } else {
                return Fail("a description starts with \"emitter_group\" or \"psys\"");
            }
            m_started = true;
            return true;
        }
        return m_out.kind == sParticleDescription::EMITTER_GROUP ? GroupStatement(w) : PsysStatement(w);
    }

    bool GroupStatement(const std::vector<std::string>& w)
    {
        sEmitterGroupText& g = m_out.group;
        const std::string& s = w[0];
        if (s == "texture") {
            if (w.size() != 2)
                return Fail("\"texture\" takes a name");
            g.texture = w[1];
        } else if (s == "loop") {
            if (w.size() != 1)
                return Fail("\"loop\" takes nothing");
            g.loop = true;
        } else if (s == "emitter") {
            if (w.size() != 1)
                return Fail("\"emitter\" takes nothing");
            g.emitters.emplace_back();
            // Makes a key before the new emitter's first track fail instead of landing in the
            // previous emitter's track.
            m_track = nullptr;
        } else if (s == "track") {
            if (g.emitters.empty())
                return Fail("\"track\" before any \"emitter\"");
            if (w.size() < 4 || w.size() > 5 || (w[1] != "emitter" && w[1] != "particle") ||
                (w.size() == 5 && w[4] != "alternative"))
                return Fail("track emitter|particle PARAMETER KIND [alternative]");
            sTrackText t;
            if (!ParseNamed(w[2], kParameterNames, TRACK_PARAMETER_COUNT, t.parameter))
                return Fail("unknown parameter: " + w[2]);
            if (!ParseNamed(w[3], kKindNames, TRACK_KIND_COUNT, t.kind))
                return Fail("unknown kind: " + w[3]);
            t.alternative = w.size() == 5;
            // A number past the tables names no track the engine can read.
            if (t.parameter >= TRACK_PARAMETER_COUNT || t.kind >= TRACK_KIND_COUNT)
                return Fail("no track of parameter " + w[2] + " and kind " + w[3]);
            auto& list = w[1] == "emitter" ? g.emitters.back().emitterTracks : g.emitters.back().particleTracks;
            list.push_back(t);
            // Points into a vector that may move its elements when it grows; the pointer stays
            // usable because each push_back is followed by setting it anew.
            m_track = &list.back();
        } else if (s == "key" || s == "entry") {
            if (m_track == nullptr)
                return Fail("\"" + s + "\" before any \"track\"");
            const unsigned n = ParticleValueSize(m_track->parameter);
            if (n == 0)
                return Fail("a track of parameter " + std::to_string(m_track->parameter) + " has no keys");
            // For kinds where IsRangeKind holds, "key" takes a minimum and a maximum value
            // together, while "entry" adds one entry whatever the kind. With position and such a
            // kind, "key 0 1 2 3 4 5 6" reads 1 + 2 * 3 numbers and stores {0, 1, 2, 3} and {0, 4,
            // 5, 6}.
            const bool pair = s == "key" && IsRangeKind(static_cast<int>(m_track->kind));
            std::vector<float> v(1 + (pair ? 2 * n : n));
            if (!Floats(w, 1, v.size(), v.data()))
                return false;
            if (pair) {
                // The minimum entry, then the maximum entry, at one time.
                m_track->entries.emplace_back(v.begin(), v.begin() + 1 + n);
                std::vector<float> maximum{v[0]};
                maximum.insert(maximum.end(), v.begin() + 1 + n, v.end());
                m_track->entries.push_back(maximum);
            } else {
                m_track->entries.push_back(v);
            }
        } else {
            return Fail("unknown statement: " + s);
        }
        return true;
    }

    // Repeating a statement replaces its earlier value, except that "color" and "animation" add to
    // their lists.
    bool PsysStatement(const std::vector<std::string>& w)
    {
        sParticles& p = m_out.psys;
        const std::string& s = w[0];
        struct sOne {
            const char* name;
            float sParticles::*field;
        };
        // Each row ties a statement to the float it sets through a member pointer, so a further
        // one-number statement needs just a row here.
        static const sOne kOnes[] = {
            {"period", &sParticles::m_period},   {"spin_time", &sParticles::m_spin_time},
            {"spread", &sParticles::m_spread},   {"grow", &sParticles::m_grow_time},
            {"shrink", &sParticles::m_shrink_time},
        };
        struct sTwo {
            const char* name;
            float sParticles::*base;
            float sParticles::*variance;
        };
        static const sTwo kTwos[] = {
            {"window", &sParticles::m_window_start, &sParticles::m_window_length},
            {"life", &sParticles::m_life_base, &sParticles::m_life_variance},
            {"speed", &sParticles::m_speed_base, &sParticles::m_speed_variance},
            {"size", &sParticles::m_size_base, &sParticles::m_size_variance},
            {"angle", &sParticles::m_angle_base, &sParticles::m_angle_variance},
            {"polar", &sParticles::m_polar_base, &sParticles::m_polar_variance},
            {"azimuth", &sParticles::m_azimuth_base, &sParticles::m_azimuth_variance},
        };
        for (const sOne& o : kOnes)
            if (s == o.name)
                return Floats(w, 1, 1, &(p.*o.field));
        for (const sTwo& t : kTwos)
            if (s == t.name)
                return Pair(w, p.*t.base, p.*t.variance);
        if (s == "emit_count" || s == "mode") {
            if (w.size() != 2 || !ParseI32(w[1], s == "mode" ? p.m_mode : p.m_emit_count))
                return Fail("\"" + s + "\" takes an integer");
        } else if (s == "spin") {
            if (w.size() != 2 && w.size() != 3)
                return Fail("\"spin\" takes a count and an optional variance");
            if (!ParseI32(w[1], p.m_spin_count))
                return Fail("the spin count is an integer");
            // Clears the variance of an earlier line: "spin 3" after "spin 2 0.5" ends with 0.
            p.m_spin_variance = 0.f;
            if (w.size() == 3 && !ParseFloat(w[2], p.m_spin_variance))
                return Fail("not a number: " + w[2]);
        } else if (s == "direction" || s == "acceleration") {
            float v[3];
            if (!Floats(w, 1, 3, v))
                return false;
            (s == "direction" ? p.m_direction : p.m_acceleration) = cVector3d(v[0], v[1], v[2]);
        } else if (s == "texture") {
            if (w.size() != 2)
                return Fail("\"texture\" takes a name");
            p.m_texture_name = w[1];
        } else if (s == "color") {
            float v[5];
            if (!Floats(w, 1, 5, v))
                return false;
            sColorAnimation k;
            k.time = v[0];
            k.color = sColor(v[1], v[2], v[3], v[4]);
            p.m_color_keys.push_back(k);
        } else if (s == "animation") {
            if (w.size() != 3 && !(w.size() == 4 && w[3] == "loop"))
                return Fail("animation NAME LENGTH [loop]");
            sParticlesAnimation a;
            a.name = w[1];
            if (!ParseFloat(w[2], a.length))
                return Fail("not a number: " + w[2]);
            a.loop = w.size() == 4;
            p.m_animations.push_back(a);
        } else {
            return Fail("unknown statement: " + s);
        }
        return true;
    }

    sParticleDescription& m_out;
    // Track that receives keys; null until the current emitter has one.
    sTrackText* m_track = nullptr;
    bool m_started = false;
};

// Writes a 32-bit count, then for each track its parameter, kind, one-byte alternative flag and
// keys. The casts fix the field widths, as size_t differs between platforms.
void WriteTrackList(cStream* stream, const std::vector<sTrackText>& tracks)
{
    stream->put(static_cast<uint32_t>(tracks.size()));
    for (const sTrackText& t : tracks) {
        stream->put(t.parameter);
        stream->put(t.kind);
        stream->put(static_cast<uint8_t>(t.alternative ? 1 : 0));
        WriteTrackKeys(stream, t);
    }
}

}  // namespace

unsigned ParticleValueSize(uint32_t parameter)
{
    switch (parameter) {
    case TRACK_POSITION:
    case TRACK_VELOCITY:
    case TRACK_ACCELERATION:
    case TRACK_BOUNDING_BOX:
        return 3;
    case TRACK_COLOR:
        return 4;
    default:
        // The single-axis parameters and the other scalars take one float; a number past the table
        // gives 0, meaning no value.
        return parameter < TRACK_PARAMETER_COUNT ? 1 : 0;
    }
}

bool ParseParticleDescription(const std::string& text, sParticleDescription& out, std::string* error)
{
    // Clears what an earlier call left, since the parser appends emitters, tracks and keys.
    out = sParticleDescription();
    return cParser(out, error).Parse(text);
}

// Each entry comes out as 1 + n floats whatever its length: missing components become 0 and
// surplus ones are dropped, so the entry count alone tells a reader how far the keys reach.
void WriteTrackKeys(cStream* stream, const sTrackText& track)
{
    const unsigned n = ParticleValueSize(track.parameter);
    stream->put(static_cast<uint32_t>(track.entries.size()));
    for (const std::vector<float>& e : track.entries) {
        auto at = [&e](size_t i) { return i < e.size() ? e[i] : 0.f; };
        stream->put(at(0));  // time
        // An entry 0 1 0.5 0.25 0.8 is written as 0 0.8 1 0.5 0.25.
        if (n == 4) {
            // Colour keys are stored alpha, red, green, blue.
            for (size_t i : {4, 1, 2, 3})
                stream->put(at(i));
        } else {
            for (size_t i = 1; i <= n; ++i)
                stream->put(at(i));
        }
    }
}

// The texture, name and loop flag follow the emitters. An emitter without tracks still writes its
// two lists, each as a zero count, so the layout does not shift.
void WriteEmitterGroup(cStream* stream, const sEmitterGroupText& group)
{
    stream->put(static_cast<uint32_t>(group.emitters.size()));
    for (const sEmitterText& e : group.emitters) {
        WriteTrackList(stream, e.emitterTracks);
        WriteTrackList(stream, e.particleTracks);
    }
    stream->put(group.texture);
    stream->put(group.name);
    stream->put(static_cast<uint8_t>(group.loop ? 1 : 0));
}

bool CompileParticleDescription(const std::string& text, std::vector<uint8_t>& bytes, std::string* error)
{
    sParticleDescription d;
    if (!ParseParticleDescription(text, d, error))
        return false;
    cMemoryStream out;
    if (d.kind == sParticleDescription::EMITTER_GROUP)
        WriteEmitterGroup(&out, d.group);
    else
        StreamConverter::Write(&out, d.psys);
    bytes.assign(out.data(), out.data() + out.size());
    return true;
}

int ParticleWriterMain(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: particlewriter DESCRIPTION OUTPUT\n"
                             "  DESCRIPTION: a text description (\"-\" reads standard input)\n"
                             "  OUTPUT: the emitter group (.emitter) or psys (.psys) file to write\n");
        return 2;
    }
    std::string text;
    if (!ReadToolInput("particlewriter", args[0], text))
        return 1;
    std::vector<uint8_t> bytes;
    if (!CompileParticleDescription(text, bytes, nullptr))
        return 1;
    // Reached only after the whole description compiled, so an error in the text leaves an
    // existing output file alone.
    if (!SaveFileReplacing(args[1], bytes.data(), bytes.size())) {
        LOG_ERROR("particlewriter: writing %s failed", args[1].c_str());
        return 1;
    }
    return 0;
}

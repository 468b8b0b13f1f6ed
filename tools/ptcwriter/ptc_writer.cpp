#include "ptc_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "log.h"
#include "text_description.h"
#include "utils.h"

// --- cKitWriter --------------------------------------------------------------

void cKitWriter::Word(uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void cKitWriter::f32(float& v)
{
    uint32_t w;
    std::memcpy(&w, &v, 4);
    Word(w, 4);
}

void cKitWriter::f64(double& v)
{
    uint64_t w;
    std::memcpy(&w, &v, 8);
    Word(w, 8);
}

void cKitWriter::str(std::string& v)
{
    if (v.size() > 255) {
        Fail("text longer than 255 bytes: \"" + v.substr(0, 40) + "...\"");
        return;
    }
    m_out.push_back(static_cast<uint8_t>(v.size()));
    m_out.insert(m_out.end(), v.begin(), v.end());
}

void cKitWriter::raw(std::vector<uint8_t>& bytes, uint64_t size)
{
    if (size != bytes.size()) {
        Fail("a data block does not hold the bytes its record declares");
        return;
    }
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
}

void cKitWriter::zlib(std::vector<uint8_t>& bytes, uint64_t size)
{
    if (size != bytes.size()) {
        Fail("a compressed block does not hold the bytes its record declares");
        return;
    }
    uLongf packed = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(packed);
    if (compress(out.data(), &packed, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) {
        Fail("a block could not be compressed");
        return;
    }
    Word(packed, 4);
    m_out.insert(m_out.end(), out.begin(), out.begin() + static_cast<long>(packed));
}

void cKitWriter::Fail(const std::string& what)
{
    if (m_ok)
        m_error = what;
    m_ok = false;
}

// --- WritePtcFile ------------------------------------------------------------

namespace {

uint32_t RandomIdentifier()
{
    std::random_device device;
    uint32_t id = 0;
    while (id == 0)
        id = device();
    return id;
}

bool Fits(const cKitWriter& w) { return w.Tell() < 0x7FFFFFFFu; }

}  // namespace

bool WritePtcFile(const sPtcSource& source, std::vector<uint8_t>& out, std::string* error, sPtcLayout* layout)
{
    kit::FileHeader header = source.header;
    if (source.randomIdentifier)
        header.identifier = RandomIdentifier();
    cKitWriter w;
    kit::Layout(w, header);  // again below, once the positions are known

    sPtcLayout where;
    kit::TreeEntry root;
    root.isFolder = true;
    root.marked = source.treeMarkers;
    std::function<void(const sPtcEntry&, kit::TreeEntry&)> put = [&](const sPtcEntry& entry, kit::TreeEntry& node) {
        node.isFolder = entry.folder;
        node.marked = source.treeMarkers;
        node.name = entry.name;
        node.position = static_cast<int32_t>(w.Tell());
        where.records.emplace_back(entry.name, node.position);
        if (entry.folder) {
            kit::FolderDataRecord data = entry.folderData;
            kit::Layout(w, data);
            for (const sPtcEntry& child : entry.children) {
                node.children.emplace_back();
                put(child, node.children.back());
            }
        } else {
            kit::ParticleSystemRecord system = entry.system;
            kit::Layout(w, system);
        }
    };
    for (const sPtcEntry& entry : source.entries) {
        root.children.emplace_back();
        put(entry, root.children.back());
    }
    header.treePosition = where.treePosition = static_cast<int32_t>(w.Tell());
    kit::Layout(w, root);
    if (!source.textures.empty()) {
        header.texturePosition = where.texturePosition = static_cast<int32_t>(w.Tell());
        kit::TextureBlock block;
        block.lists.emplace_back();
        block.lists.back().files = source.textures;
        kit::Layout(w, block);
    }
    cKitWriter head;
    kit::Layout(head, header);
    if (w.ok() && head.ok() && Fits(w))
        std::copy(head.bytes().begin(), head.bytes().end(), w.bytes().begin());
    if (!w.ok() || !head.ok() || !Fits(w)) {
        const std::string what = !w.ok() ? w.error() : !head.ok() ? head.error() : "the file would exceed 2 GiB";
        LOG_ERROR("ptcwriter: %s", what.c_str());
        if (error)
            *error = what;
        return false;
    }
    out = std::move(w.bytes());
    if (layout)
        *layout = std::move(where);
    return true;
}

// --- The description ---------------------------------------------------------

namespace {

// Every curve of an emitter's records, to give them the emitter's parameter
// record version.
void ForEachCurve(kit::ParticleSystemRecord& r, const std::function<void(kit::ParamRecord&)>& f)
{
    auto shapes = [&](kit::ShapeList& list) {
        for (kit::ShapeRecord& s : list.shapes)
            f(s.size.param);
    };
    for (kit::ParamRecord& p : r.factors)
        f(p);
    for (kit::ParamInterval& i : r.intervals)
        f(i.param);
    shapes(r.shape);
    for (kit::ParticleTypeRecord& t : r.types) {
        f(t.rate);
        for (kit::MinMax* m : {&t.life, &t.size, &t.speed, &t.weight, &t.spin, &t.angle, &t.direction})
            f(m->interval.param);
        for (kit::ParamInterval* i : {&t.speedLife, &t.weightLife, &t.sizeLife, &t.tail[0], &t.tail[1]})
            f(i->param);
        for (kit::ParamRecord* p : {&t.red, &t.green, &t.blue, &t.alpha, &t.spinLife, &t.spare})
            f(*p);
        shapes(t.shape);
    }
}

class cPtcParser : public cTextDescription {
public:
    cPtcParser(sPtcSource& out, std::string* error, std::string baseDir)
        : cTextDescription("particle description", error), m_out(out), m_baseDir(std::move(baseDir))
    {
    }

private:
    bool Finish() override
    {
        if (!m_folders.empty())
            return Fail("folder \"%s\" is not closed with end", m_folders.back()->name.c_str());
        return FinishEmitter();
    }

    const std::string& Word0() const { return m_words[0]; }

    bool Number(const std::string& word, double& v)
    {
        const char* s = word.c_str();
        char* end = nullptr;
        errno = 0;
        v = utils::StrToDoubleC(s, &end);
        return end != s && *end == '\0' && errno != ERANGE && std::isfinite(v);
    }
    bool Int(size_t i, int64_t& v, int64_t low, int64_t high)
    {
        double d;
        if (i >= m_words.size())
            return Fail("%s: a number is missing", Word0().c_str());
        if (!Number(m_words[i], d) || d != std::floor(d) || d < double(low) || d > double(high))
            return Fail("%s: \"%s\" is not a whole number from %lld to %lld", Word0().c_str(), m_words[i].c_str(),
                        static_cast<long long>(low), static_cast<long long>(high));
        v = static_cast<int64_t>(d);
        return true;
    }
    bool Count(size_t n)
    {
        if (m_words.size() != n + 1)
            return Fail("%s takes %zu value%s", Word0().c_str(), n, n == 1 ? "" : "s");
        return true;
    }
    std::string Rest(size_t from) const
    {
        std::string text;
        for (size_t i = from; i < m_words.size(); ++i)
            text += (i > from ? " " : "") + m_words[i];
        return text;
    }

    // A curve from word i on: one number (a constant) or keys X:Y; stops
    // before "..", a word that is no key, or the end.
    bool CurveAt(size_t& i, std::vector<kit::Key>& keys)
    {
        keys.clear();
        if (i >= m_words.size())
            return Fail("%s: a value is missing", Word0().c_str());
        double constant;
        if (Number(m_words[i], constant)) {
            kit::Key k;
            k.y = static_cast<float>(constant);
            keys.push_back(k);
            ++i;
            return true;
        }
        while (i < m_words.size()) {
            const std::string& w = m_words[i];
            const size_t colon = w.find(':');
            if (colon == std::string::npos)
                break;
            double x, y;
            if (!Number(w.substr(0, colon), x) || !Number(w.substr(colon + 1), y))
                return Fail("%s: \"%s\" is not a key X:Y", Word0().c_str(), w.c_str());
            kit::Key k;
            k.x = static_cast<float>(x);
            k.y = static_cast<float>(y);
            keys.push_back(k);
            ++i;
        }
        if (keys.empty())
            return Fail("%s: \"%s\" is neither a number nor a key X:Y", Word0().c_str(), m_words[i].c_str());
        return true;
    }
    // A value: a curve, or two curves "LOW .. HIGH" it lies between.
    bool ValueAt(size_t& i, kit::ParamInterval& r)
    {
        r = kit::ParamInterval();
        if (!CurveAt(i, r.param.keys))
            return false;
        if (i < m_words.size() && m_words[i] == "..") {
            ++i;
            if (!CurveAt(i, r.second))
                return false;
        }
        return true;
    }
    bool Value(kit::ParamInterval& r)
    {
        size_t i = 1;
        if (!ValueAt(i, r))
            return false;
        return i == m_words.size() || Fail("%s: \"%s\" is not part of a value", Word0().c_str(), m_words[i].c_str());
    }
    bool Curve(kit::ParamRecord& r)
    {
        size_t i = 1;
        r = kit::ParamRecord();
        if (!CurveAt(i, r.keys))
            return false;
        return i == m_words.size() || Fail("%s: \"%s\" is not part of a curve", Word0().c_str(), m_words[i].c_str());
    }
    // Colour keys X:R,G,B (or one R,G,B) into three curves.
    bool Colour(kit::ParticleTypeRecord& t)
    {
        t.red = t.green = t.blue = kit::ParamRecord();
        for (size_t i = 1; i < m_words.size(); ++i) {
            std::string w = m_words[i];
            double x = 0;
            const size_t colon = w.find(':');
            if (colon != std::string::npos) {
                if (!Number(w.substr(0, colon), x))
                    return Fail("color: \"%s\" is not a key X:R,G,B", w.c_str());
                w = w.substr(colon + 1);
            } else if (m_words.size() != 2) {
                return Fail("color: \"%s\" is not a key X:R,G,B", m_words[i].c_str());
            }
            double c[3];
            size_t at = 0;
            for (int k = 0; k < 3; ++k) {
                const size_t comma = k < 2 ? w.find(',', at) : std::string::npos;
                if ((k < 2 && comma == std::string::npos) || !Number(w.substr(at, comma - at), c[k]))
                    return Fail("color: \"%s\" is not a key X:R,G,B", m_words[i].c_str());
                at = comma + 1;
            }
            kit::ParamRecord* curves[3] = {&t.red, &t.green, &t.blue};
            for (int k = 0; k < 3; ++k) {
                kit::Key key;
                key.x = static_cast<float>(x);
                key.y = static_cast<float>(c[k]);
                curves[k]->keys.push_back(key);
            }
        }
        return !t.red.keys.empty() || Fail("color: no keys");
    }

    std::vector<sPtcEntry>& Entries() { return m_folders.empty() ? m_out.entries : m_folders.back()->children; }

    bool NeedEmitter()
    {
        return m_emitter != nullptr || Fail("%s: only inside an emitter", Word0().c_str());
    }
    bool NeedType()
    {
        return m_type != nullptr || Fail("%s: only inside a particle type (particles NAME)", Word0().c_str());
    }

    // The emitter's record versions apply to every curve it holds.
    bool FinishEmitter()
    {
        if (!m_emitter)
            return true;
        const uint32_t version = m_paramVersion;
        ForEachCurve(m_emitter->system, [version](kit::ParamRecord& p) {
            p.version = version;
            p.marked = version != 0;
        });
        m_emitter = nullptr;
        m_type = nullptr;
        return true;
    }

    bool Statement() override
    {
        const std::string& w = Word0();
        if (w == "identifier")
            return Identifier();
        if (w == "version") {
            if (m_words.size() < 2)
                return Fail("version: the version text is missing");
            // A version the kit does not read would make a file nothing opens.
            if (!kit::IsAcceptedVersion(Rest(1)))
                return Fail("version: the kit reads \"1.18 (release)\" to \"1.45 (release)\", not \"%s\"",
                            Rest(1).c_str());
            m_out.header.version = Rest(1);
            return true;
        }
        if (w == "embed")
            return Embed();
        if (w == "emitter" || w == "folder") {
            if (!Count(1) || !FinishEmitter())
                return false;
            std::vector<sPtcEntry>& entries = Entries();
            entries.emplace_back();
            sPtcEntry& e = entries.back();
            e.name = m_words[1];
            e.folder = w == "folder";
            if (e.folder) {
                e.folderData.item.name = e.name;
                m_folders.push_back(&e);
            } else {
                e.system.item.name = e.name;
                e.system.emitterName = e.name;
                m_emitter = &e;
                m_typeVersion = kit::kNewestTypeVersion;
                m_paramVersion = kit::kNewestParamVersion;
            }
            return true;
        }
        if (w == "end") {
            if (!Count(0) || !FinishEmitter())
                return false;
            if (m_folders.empty())
                return Fail("end: no folder is open");
            m_folders.pop_back();
            return true;
        }
        if (w == "name") {
            if (m_words.size() < 2)
                return Fail("name: the name is missing");
            if (m_emitter)
                m_emitter->system.emitterName = Rest(1);
            else if (!m_folders.empty())
                m_folders.back()->folderData.item.name = Rest(1);
            else
                return Fail("name: only inside an emitter or a folder");
            return true;
        }
        if (!m_emitter)
            return Fail("\"%s\": only inside an emitter", w.c_str());
        if (EmitterStatement(w))
            return m_ok;
        if (!NeedType())
            return false;
        return TypeStatement(w);
    }

    bool Identifier()
    {
        if (!Count(1))
            return false;
        if (m_words[1] == "random") {
            m_out.randomIdentifier = true;
            return true;
        }
        int64_t v;
        if (!Int(1, v, 0, 0xFFFFFFFFll))
            return false;
        m_out.randomIdentifier = false;
        m_out.header.identifier = static_cast<uint32_t>(v);
        return true;
    }

    bool Embed()
    {
        if (m_words.size() != 3 && !(m_words.size() == 5 && m_words[3] == "as"))
            return Fail("embed NAME FILE [as REPORTED]");
        const std::string path = m_baseDir.empty() || m_words[2][0] == '/' ? m_words[2] : m_baseDir + "/" + m_words[2];
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return Fail("embed: cannot read %s", path.c_str());
        kit::TextureFile file;
        file.name = m_words[1];
        if (m_words.size() == 5)
            file.reported = m_words[4];
        file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_out.textures.push_back(std::move(file));
        return true;
    }

    // Statements of the emitter itself; false when the word is not one.
    bool EmitterStatement(const std::string& w)
    {
        static const char* const kFactors[kit::kFactorCount] = {
            "emitter-size", "emitter-rate", "emitter-life", "emitter-speed",
            "emitter-weight", "emitter-spin", "emitter-visibility", "emitter-direction"};
        kit::ParticleSystemRecord& s = m_emitter->system;
        m_ok = true;
        for (int f = 0; f < kit::kFactorCount; ++f) {
            if (w == kFactors[f]) {
                m_ok = Curve(s.factors[f]);
                return true;
            }
        }
        if (w == "duration") {
            m_ok = Count(1) && Float(1, s.duration);
        } else if (w == "loop" || w == "random") {
            m_ok = Count(0);
            (w == "loop" ? s.loop : s.random) = true;
        } else if (w == "seed") {
            int64_t v = 0;
            m_ok = Count(1) && Int(1, v, 0, 0xFFFFFFFFll);
            s.seed = static_cast<uint32_t>(v);
        } else if (w == "records") {
            int64_t sv = 0, tv = 0, pv = 0;
            m_ok = Count(3) && Int(1, sv, 0, 1000) && Int(2, tv, 0, 1000) && Int(3, pv, 0, 1000);
            if (m_ok && !s.types.empty())
                m_ok = Fail("records: before the first particle type");
            s.item.version = static_cast<uint32_t>(sv);
            m_typeVersion = static_cast<uint32_t>(tv);
            m_paramVersion = static_cast<uint32_t>(pv);
        } else if (w == "shape") {
            m_ok = Shape(s.shape);
        } else if (w == "particles") {
            m_ok = Count(1);
            if (!m_ok)
                return true;  // no name to read
            s.types.emplace_back();
            m_type = &s.types.back();
            m_type->name = m_words[1];
            m_type->version = m_typeVersion;
        } else {
            return false;
        }
        return true;
    }

    bool Shape(kit::ShapeList& list)
    {
        static const char* const kShapes[] = {"point", "line", "circle", "ellipse", "square", "rectangle"};
        if (m_words.size() < 2)
            return Fail("shape: the kind is missing");
        kit::ShapeRecord shape;
        bool known = false;
        for (uint32_t id = 0; id < 6; ++id) {
            if (m_words[1] == kShapes[id]) {
                shape.id = id;
                known = true;
            }
        }
        if (!known)
            return Fail("shape: \"%s\" is not point, line, circle, ellipse, square or rectangle", m_words[1].c_str());
        size_t i = 2;
        if (shape.id == kit::kShapeRectangle) {
            int64_t width, height;
            if (!Int(2, width, 0, 1 << 20) || !Int(3, height, 0, 1 << 20))
                return false;
            shape.width = static_cast<int32_t>(width);
            shape.height = static_cast<int32_t>(height);
            i = 4;
        } else if (shape.id != kit::kShapePoint && !ValueAt(i, shape.size)) {
            return false;
        }
        for (; i < m_words.size(); ++i) {
            const bool boxed = shape.id >= kit::kShapeCircle;
            if (boxed && m_words[i] == "outline")
                shape.outline = true;
            else if (boxed && m_words[i] == "outward")
                shape.outward = true;
            else
                return Fail("shape: \"%s\" is not part of a %s", m_words[i].c_str(), m_words[1].c_str());
        }
        list.active = shape.id;
        list.shapes.assign(1, shape);
        return true;
    }

    bool TypeStatement(const std::string& w)
    {
        kit::ParticleTypeRecord& t = *m_type;
        struct Ranged {
            const char* word;
            kit::ParamInterval* value;
        };
        const Ranged ranged[] = {
            {"life", &t.life.interval},       {"size", &t.size.interval},
            {"speed", &t.speed.interval},     {"weight", &t.weight.interval},
            {"spin", &t.spin.interval},       {"angle", &t.angle.interval},
            {"direction", &t.direction.interval}, {"speed-life", &t.speedLife},
            {"weight-life", &t.weightLife},   {"size-life", &t.sizeLife},
        };
        for (const Ranged& r : ranged) {
            if (w == r.word)
                return Value(*r.value);
        }
        if (w == "rate")
            return Curve(t.rate);
        if (w == "spin-life")
            return Curve(t.spinLife);
        if (w == "alpha")
            return Curve(t.alpha);
        if (w == "color")
            return Colour(t);
        if (w == "intense" || w == "random-frame" || w == "along-motion" || w == "disabled") {
            if (!Count(0))
                return false;
            if (w == "intense")
                t.intense = true;
            else if (w == "random-frame")
                t.randomFrame = true;
            else if (w == "along-motion")
                t.alongMotion = true;
            else
                t.enabled = false;
            return true;
        }
        if (w == "max") {
            int64_t v;
            if (!Count(1) || !Int(1, v, 0, 0x7FFFFFFF))
                return false;
            t.maxParticles = static_cast<int32_t>(v);
            return true;
        }
        if (w == "texture")
            return Texture(t);
        return Fail("\"%s\" is not a statement of the description", w.c_str());
    }

    // texture NAME [uv L T R B] [frame W H]
    bool Texture(kit::ParticleTypeRecord& t)
    {
        if (m_words.size() < 2)
            return Fail("texture: the name is missing");
        kit::TextureEntry e;
        e.name = m_words[1];
        for (size_t i = 2; i < m_words.size();) {
            if (m_words[i] == "uv") {
                for (int k = 0; k < 4; ++k) {
                    if (!Float(i + 1 + k, e.uv[k]))
                        return false;
                }
                i += 5;
            } else if (m_words[i] == "frame") {
                int64_t width, height;
                if (!Int(i + 1, width, 1, 1 << 16) || !Int(i + 2, height, 1, 1 << 16))
                    return false;
                e.size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
                i += 3;
            } else {
                return Fail("texture: \"%s\" is neither uv nor frame", m_words[i].c_str());
            }
        }
        if (t.version < 3) {
            kit::TextureFile file;
            file.name = e.name;
            t.pictures.files.push_back(file);
        } else {
            t.textures.entries.push_back(e);
        }
        return true;
    }

    sPtcSource& m_out;
    std::string m_baseDir;
    std::vector<sPtcEntry*> m_folders;  // open folders, innermost last
    sPtcEntry* m_emitter = nullptr;
    kit::ParticleTypeRecord* m_type = nullptr;
    uint32_t m_typeVersion = kit::kNewestTypeVersion;
    uint32_t m_paramVersion = kit::kNewestParamVersion;
    bool m_ok = true;
};

}  // namespace

bool ParsePtcDescription(const std::string& text, sPtcSource& out, std::string* error, const std::string& baseDir)
{
    out = sPtcSource();
    return cPtcParser(out, error, baseDir).Parse(text);
}

bool CompilePtcDescription(const std::string& text, std::vector<uint8_t>& out, std::string* error,
                           const std::string& baseDir)
{
    sPtcSource source;
    return ParsePtcDescription(text, source, error, baseDir) && WritePtcFile(source, out, error);
}

int PtcWriterMain(const std::vector<std::string>& args)
{
    return RunDescriptionTool(args, "ptcwriter", ".ptc",
                              [](const std::string& text, const std::string& folder, std::vector<uint8_t>& out) {
                                  return CompilePtcDescription(text, out, nullptr, folder);
                              });
}

#pragma once
// The frames of a running game as OpenGL ES 2 received them, kept in a file
// so that a plain program can draw them again (bench_game_frame): the
// programs (their sources and the attribute and uniform names the game asked
// for), the textures (sizes, formats, filters and texels) and, per
// frame, every clear and every draw with the state it was made in, the
// uniform values of its program, the vertices it read (per attribute,
// tightly packed, vertices 0 to the highest index) and its indices.
//
//     gfs::sScript script;                       // recorder side
//     ... fill ...
//     gfs::Write(script, path);
//
//     gfs::sScript script;                       // player side
//     std::string error;
//     if (!gfs::Read(script, path, error)) ...
//
// The texels go to a second file beside it (PATH.texels), read one texture
// at a time (ReadTexels), so that a player never holds them all.  The files
// are read by the same build that wrote them, on the same machine: the
// fixed-size records are stored as they lie in memory.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace gfs {

constexpr uint32_t kMagic = 0x31524647;  // "GFR1"
constexpr int kUnits = 8;                // texture units recorded

struct sProgram {
    uint32_t id = 0;
    std::string vertex, fragment;
    std::vector<std::pair<std::string, int32_t>> attribs;   // name, location in the game
    std::vector<std::pair<std::string, int32_t>> uniforms;  // name, location in the game
};

struct sTexture {
    uint32_t id = 0;
    uint32_t width = 0, height = 0;
    uint32_t internalFormat = 0, format = 0, type = 0;
    uint32_t minFilter = 0x2702, magFilter = 0x2601;  // GL's defaults
    uint32_t wrapS = 0x2901, wrapT = 0x2901;
    uint32_t compressedSize = 0;  // bytes of level 0 when compressed, else 0
};

// The state a clear or a draw was made in (a plain record).
struct sState {
    uint32_t program = 0;
    uint32_t blend = 0, blendSrcRgb = 1, blendDstRgb = 0, blendSrcAlpha = 1, blendDstAlpha = 0;
    uint32_t blendEqRgb = 0x8006, blendEqAlpha = 0x8006;
    uint32_t depthTest = 0, depthFunc = 0x0201, depthMask = 1;
    uint32_t cull = 0, cullFace = 0x0405, frontFace = 0x0901;
    uint32_t scissor = 0;
    int32_t scissorBox[4] = {0, 0, 0, 0};
    int32_t viewport[4] = {0, 0, 0, 0};
    uint32_t textures[kUnits] = {};
    float clearColor[4] = {0, 0, 0, 0};
    float clearDepth = 1.f;
    int32_t clearStencil = 0;
};

struct sUniform {
    int32_t location = -1;  // in the game's program
    uint32_t kind = 0;      // GL type: GL_FLOAT, GL_FLOAT_VEC2..4, GL_INT, GL_FLOAT_MAT3, GL_FLOAT_MAT4
    uint32_t count = 0;
    std::vector<uint8_t> data;
};

struct sAttrib {
    int32_t location = -1;  // in the game's program
    int32_t size = 0;
    uint32_t type = 0;
    uint32_t normalized = 0;
    uint32_t fromClient = 0;  // read from client memory (not a buffer object)
    std::vector<uint8_t> data;  // vertexCount elements, tightly packed
};

enum : uint32_t { EVENT_CLEAR = 1, EVENT_DRAW = 2 };

struct sEvent {
    uint32_t kind = EVENT_DRAW;
    sState state;
    uint32_t clearMask = 0;
    std::vector<sUniform> uniforms;  // every uniform of the program set so far
    std::vector<sAttrib> attribs;    // every enabled attribute
    uint32_t mode = 0, indexType = 0, indexCount = 0, vertexCount = 0;
    uint32_t indicesFromClient = 0;
    std::vector<uint8_t> indices;
};

struct sFrame {
    std::vector<sEvent> events;
};

struct sScript {
    int32_t width = 0, height = 0;
    std::vector<sProgram> programs;
    std::vector<sTexture> textures;
    // Per texture: level 0 as uploaded (empty: unknown).  Written from
    // here; a script read back holds where they lie in the texel file.
    std::vector<std::vector<uint8_t>> texels;
    std::vector<std::pair<uint64_t, uint64_t>> texelSpans;  // offset, bytes
    std::string texelFile;
    std::vector<sFrame> frames;
};

// --- the file ---------------------------------------------------------------

class cOut {
public:
    void u32(uint32_t v) { raw(&v, 4); }
    void raw(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    void blob(const void* p, size_t n)
    {
        u32(static_cast<uint32_t>(n));
        raw(p, n);
    }
    void str(const std::string& s) { blob(s.data(), s.size()); }
    std::string bytes;
};

class cIn {
public:
    cIn(const std::string& b) : m_p(b.data()), m_end(b.data() + b.size()) {}
    bool ok() const { return m_ok; }
    uint32_t u32()
    {
        uint32_t v = 0;
        raw(&v, 4);
        return v;
    }
    void raw(void* p, size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n) {
            m_ok = false;
            std::memset(p, 0, n);
            m_p = m_end;
            return;
        }
        std::memcpy(p, m_p, n);
        m_p += n;
    }
    template <class T>
    void blob(std::vector<T>& out)
    {
        const uint32_t n = u32();
        if (n > static_cast<size_t>(m_end - m_p)) {
            m_ok = false;
            return;
        }
        out.resize(n / sizeof(T));
        raw(out.data(), out.size() * sizeof(T));
    }
    void str(std::string& s)
    {
        std::vector<char> v;
        blob(v);
        s.assign(v.begin(), v.end());
    }
    // Counts beyond what the rest could hold mark the file damaged.
    uint32_t count(size_t leastBytesEach)
    {
        const uint32_t n = u32();
        if (leastBytesEach > 0 && n > static_cast<size_t>(m_end - m_p) / leastBytesEach) {
            m_ok = false;
            return 0;
        }
        return n;
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

inline void PutNames(cOut& o, const std::vector<std::pair<std::string, int32_t>>& names)
{
    o.u32(static_cast<uint32_t>(names.size()));
    for (const auto& n : names) {
        o.str(n.first);
        o.u32(static_cast<uint32_t>(n.second));
    }
}

inline void GetNames(cIn& in, std::vector<std::pair<std::string, int32_t>>& names)
{
    names.resize(in.count(8));
    for (auto& n : names) {
        in.str(n.first);
        n.second = static_cast<int32_t>(in.u32());
    }
}

inline bool Write(const sScript& s, const std::string& path)
{
    cOut o;
    o.u32(kMagic);
    o.u32(static_cast<uint32_t>(s.width));
    o.u32(static_cast<uint32_t>(s.height));
    o.u32(static_cast<uint32_t>(s.programs.size()));
    for (const sProgram& p : s.programs) {
        o.u32(p.id);
        o.str(p.vertex);
        o.str(p.fragment);
        PutNames(o, p.attribs);
        PutNames(o, p.uniforms);
    }
    o.u32(static_cast<uint32_t>(s.textures.size()));
    std::FILE* texelFile = std::fopen((path + ".texels").c_str(), "wb");
    if (texelFile == nullptr)
        return false;
    uint64_t at = 0;
    bool texelsOk = true;
    for (size_t i = 0; i < s.textures.size(); ++i) {
        o.raw(&s.textures[i], sizeof s.textures[i]);
        const uint64_t bytes = i < s.texels.size() ? s.texels[i].size() : 0;
        o.raw(&at, sizeof at);
        o.raw(&bytes, sizeof bytes);
        if (bytes > 0)
            texelsOk = std::fwrite(s.texels[i].data(), 1, size_t(bytes), texelFile) == bytes && texelsOk;
        at += bytes;
    }
    if (std::fclose(texelFile) != 0 || !texelsOk)
        return false;
    o.u32(static_cast<uint32_t>(s.frames.size()));
    for (const sFrame& f : s.frames) {
        o.u32(static_cast<uint32_t>(f.events.size()));
        for (const sEvent& e : f.events) {
            o.u32(e.kind);
            o.raw(&e.state, sizeof e.state);
            o.u32(e.clearMask);
            o.u32(static_cast<uint32_t>(e.uniforms.size()));
            for (const sUniform& u : e.uniforms) {
                o.u32(static_cast<uint32_t>(u.location));
                o.u32(u.kind);
                o.u32(u.count);
                o.blob(u.data.data(), u.data.size());
            }
            o.u32(static_cast<uint32_t>(e.attribs.size()));
            for (const sAttrib& a : e.attribs) {
                o.u32(static_cast<uint32_t>(a.location));
                o.u32(static_cast<uint32_t>(a.size));
                o.u32(a.type);
                o.u32(a.normalized);
                o.u32(a.fromClient);
                o.blob(a.data.data(), a.data.size());
            }
            o.u32(e.mode);
            o.u32(e.indexType);
            o.u32(e.indexCount);
            o.u32(e.vertexCount);
            o.u32(e.indicesFromClient);
            o.blob(e.indices.data(), e.indices.size());
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(o.bytes.data(), 1, o.bytes.size(), f) == o.bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline bool Read(sScript& s, const std::string& path, std::string& error)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    } else {
        error = "cannot open " + path;
        return false;
    }
    cIn in(bytes);
    if (in.u32() != kMagic) {
        error = path + " is no frame script";
        return false;
    }
    s = sScript();
    s.width = static_cast<int32_t>(in.u32());
    s.height = static_cast<int32_t>(in.u32());
    s.programs.resize(in.count(20));
    for (sProgram& p : s.programs) {
        p.id = in.u32();
        in.str(p.vertex);
        in.str(p.fragment);
        GetNames(in, p.attribs);
        GetNames(in, p.uniforms);
    }
    s.textures.resize(in.count(sizeof(sTexture)));
    s.texelSpans.resize(s.textures.size());
    s.texelFile = path + ".texels";
    for (size_t i = 0; i < s.textures.size(); ++i) {
        in.raw(&s.textures[i], sizeof s.textures[i]);
        in.raw(&s.texelSpans[i].first, sizeof(uint64_t));
        in.raw(&s.texelSpans[i].second, sizeof(uint64_t));
    }
    s.frames.resize(in.count(4));
    for (sFrame& f : s.frames) {
        f.events.resize(in.count(sizeof(sState)));
        for (sEvent& e : f.events) {
            e.kind = in.u32();
            in.raw(&e.state, sizeof e.state);
            e.clearMask = in.u32();
            e.uniforms.resize(in.count(16));
            for (sUniform& u : e.uniforms) {
                u.location = static_cast<int32_t>(in.u32());
                u.kind = in.u32();
                u.count = in.u32();
                in.blob(u.data);
            }
            e.attribs.resize(in.count(24));
            for (sAttrib& a : e.attribs) {
                a.location = static_cast<int32_t>(in.u32());
                a.size = static_cast<int32_t>(in.u32());
                a.type = in.u32();
                a.normalized = in.u32();
                a.fromClient = in.u32();
                in.blob(a.data);
            }
            e.mode = in.u32();
            e.indexType = in.u32();
            e.indexCount = in.u32();
            e.vertexCount = in.u32();
            e.indicesFromClient = in.u32();
            in.blob(e.indices);
        }
    }
    if (!in.ok()) {
        error = path + " is damaged";
        return false;
    }
    return true;
}

// The texels of texture `i` of a script read back (empty when unknown).
inline std::vector<uint8_t> ReadTexels(const sScript& s, size_t i)
{
    std::vector<uint8_t> out;
    if (i >= s.texelSpans.size() || s.texelSpans[i].second == 0)
        return out;
    std::FILE* f = std::fopen(s.texelFile.c_str(), "rb");
    if (f == nullptr)
        return out;
    out.resize(size_t(s.texelSpans[i].second));
    if (std::fseek(f, long(s.texelSpans[i].first), SEEK_SET) != 0 ||
        std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    std::fclose(f);
    return out;
}

}  // namespace gfs

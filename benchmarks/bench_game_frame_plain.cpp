// The plain side of bench_game_frame: a program of SDL2 and OpenGL ES 2
// alone that draws the frames a frame script holds (game_frame_script.h)
// the way the least code would: the same programs, textures of the same
// sizes, formats and filters (texels of its own), the same clears and draws
// in the same states with the same uniform values and vertices.  Every
// stream (an attribute's vertices, a draw's indices) that is the same in
// every recorded frame lies in a buffer object from the start; one that
// changes between the frames is uploaded before each of its draws.  State
// and uniforms are set only when they change.  Each frame ends with
// glFinish and a swap, and frames keep the game's pace: one per refresh of
// a 60 Hz grid at most (the program sleeps until the next).  With MUSIC (an
// Ogg Vorbis file) it plays the scene's music as the game does: looped,
// decoded into three buffers of a second each on one OpenAL source of a
// context mixing at 22050 Hz, a played buffer filled again at the next frame.
//
//     game_frame_plain SCRIPT WARM_FRAMES FRAMES [MUSIC]
//     game_frame_plain SCRIPT --describe     a line per draw of the first
//                                            frame, nothing drawn
//
// After WARM_FRAMES frames it writes "plain: frame_start" on standard
// error, after FRAMES more "plain: frame_stop", then it draws a few frames
// more (while its reader looks at it) and ends.  The frames
// of the script are drawn in turn, the first measured frame being the
// script's first.  With GAME_FRAME_PLAIN_SNAPSHOT=FILE
// the last frame is also written to FILE as a binary PPM picture.
#include <AL/al.h>
#include <AL/alc.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game_frame_script.h"
#include "proc_status.h"

namespace {

// A linked program with its translation tables. The recording names attributes and uniforms by the
// game's locations, while this program's linker may hand out others, so draws look them up here.
// The value cache sits in the program because GL keeps uniform values per program, and they
// survive a switch to another one.
struct sProgram {
    GLuint name = 0;
    std::map<int32_t, GLint> attribs;   // the game's location -> ours
    std::map<int32_t, GLint> uniforms;  // the game's location -> ours
    std::map<GLint, std::vector<uint8_t>> sent;  // our location -> the value set last
};

// Where a stream's bytes are drawn from: the static buffer at an offset, or
// its own bytes uploaded to the stream buffer before the draw.
struct sStream {
    // Picks the buffer: false draws from the static buffer at offset, true has Draw upload the
    // bytes first, and offset stays 0 and unused.
    bool changes = false;
    size_t offset = 0;             // in the static buffer
    // Points into the script's own storage and copies nothing, so the script must outlive the
    // player and its frames must not be altered.
    const std::vector<uint8_t>* bytes = nullptr;
};

// Stands beside one recorded event at the same frame and event index. For a clear it stays empty.
struct sDraw {
    std::vector<sStream> attribs;  // one per attribute of the event
    sStream indices;
};

// Returns the shader's name even when compiling failed. The failure surfaces later, as a program
// with an uncompiled shader cannot link and Prepare then returns false.
GLuint Compile(GLenum kind, const std::string& source)
{
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    // A null length array means the text runs to its terminating zero. GL copies it, so the source
    // is not needed after this call.
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "plain: a shader does not compile: %s\n", log);
    }
    return s;
}

// Replays the recorded frames through GL while mirroring GL's state in its members, so that only
// differences are sent. Prepare has to run first, with the context current; Describe and Frame
// read what it fills in. Any GL call from outside that changes bindings or state would make the
// mirror wrong and let needed calls be skipped.
class cPlayer {
public:
    explicit cPlayer(gfs::sScript& script) : m_script(script) {}

    // Builds the GL objects in three steps: programs with their location tables, textures, then
    // buffers with every stream sorted into static or changing. Returns false only when a program
    // fails to link.
    bool Prepare()
    {
        for (const gfs::sProgram& p : m_script.programs) {
            sProgram& out = m_programs[p.id];
            out.name = glCreateProgram();
            GLuint vs = Compile(GL_VERTEX_SHADER, p.vertex);
            GLuint fs = Compile(GL_FRAGMENT_SHADER, p.fragment);
            glAttachShader(out.name, vs);
            glAttachShader(out.name, fs);
            glLinkProgram(out.name);
            // A shader attached to a program is only marked for deletion here and goes when the
            // program does.
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint linked = GL_FALSE;
            glGetProgramiv(out.name, GL_LINK_STATUS, &linked);
            if (linked != GL_TRUE) {
                std::fprintf(stderr, "plain: a program does not link\n");
                return false;
            }
            // Stores -1 for a name the linked program does not have as active. Draw and SetUniform
            // skip such entries, and the same holds for the uniforms below.
            for (const auto& a : p.attribs)
                out.attribs[a.second] = glGetAttribLocation(out.name, a.first.c_str());
            for (const auto& u : p.uniforms)
                out.uniforms[u.second] = glGetUniformLocation(out.name, u.first.c_str());
        }
        for (size_t i = 0; i < m_script.textures.size(); ++i) {
            const gfs::sTexture& t = m_script.textures[i];
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            // The game's texels when the recording has them, else texels
            // of our own in the same format (a compressed texture becomes
            // RGBA of its size).
            const bool compressed = t.compressedSize != 0;
            const GLenum format = compressed ? GL_RGBA : t.format;
            const GLenum type = compressed ? GL_UNSIGNED_BYTE : t.type;
            // Bytes per texel, used to check the recording's data against the texture's size. A
            // 64x32 RGBA texture of unsigned bytes has 4 per texel and must come to 8192 bytes.
            const size_t texel = type == GL_UNSIGNED_BYTE ? (format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1) : 2;
            std::vector<uint8_t> texels = compressed ? std::vector<uint8_t>() : gfs::ReadTexels(m_script, i);
            // Catches both the empty vector of a compressed texture and recorded data of the wrong
            // length, as glTexImage2D would read past the end of a short one. The filler
            // overwrites every byte with a fixed pattern: byte 1 is 131 >> 3 = 16, and byte 16 is
            // 262, which wraps to 6.
            if (texels.size() != size_t(t.width) * t.height * texel) {
                texels.resize(size_t(t.width) * t.height * texel);
                for (size_t k = 0; k < texels.size(); ++k)
                    texels[k] = uint8_t((k * 131) >> 3);
            }
            // The texels are packed without row padding. With GL's default alignment of 4, an RGB
            // row 3 texels wide would be read as 12 bytes instead of its 9, skewing the picture
            // and overrunning the vector.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, compressed ? GL_RGBA : GLint(t.internalFormat), GLsizei(t.width),
                         GLsizei(t.height), 0, format, type, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(t.minFilter));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(t.magFilter));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(t.wrapS));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(t.wrapT));
            m_textures[t.id] = name;
        }
        // Leaves unit 0 unbound so that the zeros stored next are true for every unit. The other
        // units have not been touched yet.
        glBindTexture(GL_TEXTURE_2D, 0);
        m_boundTexture.assign(gfs::kUnits, 0);

        // Streams: the same in every frame (the event at the same place in
        // each) go to the static buffers once.
        std::vector<uint8_t> vertices, indices;
        // Sized to match the script exactly: m_draws[f][e] belongs to frames[f].events[e]. Frame 0
        // must be handled first, because Place lets later frames copy its entries.
        m_draws.resize(m_script.frames.size());
        for (size_t f = 0; f < m_script.frames.size(); ++f) {
            const std::vector<gfs::sEvent>& events = m_script.frames[f].events;
            m_draws[f].resize(events.size());
            for (size_t e = 0; e < events.size(); ++e) {
                const gfs::sEvent& ev = events[e];
                if (ev.kind != gfs::EVENT_DRAW)
                    continue;
                sDraw& d = m_draws[f][e];
                d.attribs.resize(ev.attribs.size());
                for (size_t a = 0; a < ev.attribs.size(); ++a) {
                    const std::vector<uint8_t>& bytes = ev.attribs[a].data;
                    // A null from the getter, when another frame's event has fewer attributes,
                    // makes Same report a difference, so the stream counts as changing.
                    d.attribs[a] = Place(bytes, Same(f, e, [a](const gfs::sEvent& x) -> const std::vector<uint8_t>* {
                        return a < x.attribs.size() ? &x.attribs[a].data : nullptr;
                    }), f, e, a, vertices, true);
                }
                d.indices = Place(ev.indices, Same(f, e, [](const gfs::sEvent& x) { return &x.indices; }), f, e,
                                  0, indices, false);
                // Index and vertex streams feed the same maximum, so the index stream buffer made
                // from it has room for the indices of each draw.
                m_streamBytes = std::max(m_streamBytes, ev.indices.size());
                for (const gfs::sAttrib& a : ev.attribs)
                    m_streamBytes = std::max(m_streamBytes, a.data.size());
            }
        }
        glGenBuffers(1, &m_staticVertices);
        glBindBuffer(GL_ARRAY_BUFFER, m_staticVertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size()), vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_staticIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_staticIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size()), indices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_streamVertices);
        glBindBuffer(GL_ARRAY_BUFFER, m_streamVertices);
        // Null data only reserves the storage; the contents arrive through glBufferSubData when a
        // draw has changing streams.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_streamBytes), nullptr, GL_STREAM_DRAW);
        glGenBuffers(1, &m_streamIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_streamIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_streamBytes), nullptr, GL_STREAM_DRAW);
        // The two stream buffers were bound last. Recording that keeps the first BindArrayBuffer
        // or BindElementBuffer from skipping a bind it needs.
        m_arrayBuffer = m_streamVertices;
        m_elementBuffer = m_streamIndices;
        return true;
    }

    // A line per draw of the first frame: its program, texture, blending,
    // vertices and indices, and whether its streams change between frames.
    void Describe() const
    {
        // Maps recorded ids to the script's textures, since the listing wants the recorded sizes.
        // An id that is not in the script prints as 0x0.
        std::map<uint32_t, const gfs::sTexture*> textures;
        for (const gfs::sTexture& t : m_script.textures)
            textures[t.id] = &t;
        const std::vector<gfs::sEvent>& events = m_script.frames[0].events;
        for (size_t e = 0; e < events.size(); ++e) {
            const gfs::sEvent& ev = events[e];
            if (ev.kind == gfs::EVENT_CLEAR) {
                std::printf("%3zu clear 0x%x\n", e, ev.clearMask);
                continue;
            }
            // Only the texture on unit 0 is listed, even if the draw has others bound.
            const auto t = textures.find(ev.state.textures[0]);
            std::printf("%3zu draw program %u texture %ux%u blend %u vertices %u indices %u", e, ev.state.program,
                        t != textures.end() ? t->second->width : 0, t != textures.end() ? t->second->height : 0,
                        ev.state.blend, ev.vertexCount, ev.indexCount);
            // The change flags come from Prepare, so this listing needs it to have run although
            // nothing is drawn.
            const sDraw& d = m_draws[0][e];
            for (size_t a = 0; a < ev.attribs.size(); ++a)
                std::printf(" a%d:%s%s", ev.attribs[a].location, ev.attribs[a].fromClient ? "client" : "buffer",
                            d.attribs[a].changes ? "/changes" : "");
            std::printf(" i:%s%s\n", ev.indicesFromClient ? "client" : "buffer", d.indices.changes ? "/changes" : "");
        }
    }

    // Replays one recorded frame in event order; f must be below the number of frames. The state
    // mirror carries over from the frame before, so a repeated frame sends far fewer state calls
    // than the first.
    void Frame(size_t f)
    {
        const std::vector<gfs::sEvent>& events = m_script.frames[f].events;
        for (size_t e = 0; e < events.size(); ++e) {
            const gfs::sEvent& ev = events[e];
            // Comes before the clear as well as the draw, because glClear obeys the scissor box
            // and the depth mask and uses the clear values.
            ApplyState(ev.state, ev.kind == gfs::EVENT_DRAW);
            if (ev.kind == gfs::EVENT_CLEAR) {
                glClear(ev.clearMask);
                continue;
            }
            Draw(ev, m_draws[f][e]);
        }
        // Waits until GL has completed the frame's commands, so their cost falls inside this frame
        // and not into a later one.
        glFinish();
    }

private:
    // Whether the stream is the same in every frame that has an event at
    // that place.
    template <class Get>
    bool Same(size_t f, size_t e, Get get) const
    {
        const std::vector<uint8_t>* mine = get(m_script.frames[f].events[e]);
        // Frame f is compared with itself too, which does no harm. With a script of a single frame
        // every stream therefore counts as unchanging.
        for (const gfs::sFrame& other : m_script.frames) {
            // A frame too short to have event e makes the stream count as changing, so a stream is
            // static only if all frames hold it.
            if (e >= other.events.size())
                return false;
            const std::vector<uint8_t>* theirs = get(other.events[e]);
            if (theirs == nullptr || *theirs != *mine)
                return false;
        }
        return true;
    }

    // Decides where a stream is drawn from and, for an unchanging one, appends its bytes to the
    // static data once, during frame 0. The e and a arguments find that first copy again; a is
    // ignored for indices.
    sStream Place(const std::vector<uint8_t>& bytes, bool same, size_t f, size_t e, size_t a,
                  std::vector<uint8_t>& into, bool vertex)
    {
        sStream s;
        s.bytes = &bytes;
        s.changes = !same;
        if (!same)
            return s;
        // The first frame's copy serves every frame.
        if (f > 0) {
            // Valid because Same was true, so frame 0 holds equal bytes at this place and its
            // entry was filled earlier.
            const sDraw& first = m_draws[0][e];
            return vertex ? first.attribs[a] : first.indices;
        }
        // Starts each stream at a multiple of 4, which suits floats and every index size; GL wants
        // an index offset to be a multiple of the index type's size. After a stream of 10 bytes,
        // two zeros are added and the next begins at 12.
        while (into.size() % 4 != 0)
            into.push_back(0);
        s.offset = into.size();
        into.insert(into.end(), bytes.begin(), bytes.end());
        return s;
    }

    // Compares before calling GL. The mirror may hold 2, which matches neither 0 nor 1, so the
    // first request always reaches GL.
    void Capability(GLenum cap, uint32_t want, uint32_t& have)
    {
        if (want == have)
            return;
        have = want;
        if (want)
            glEnable(cap);
        else
            glDisable(cap);
    }

    // Brings GL to the recorded state by sending what differs from m_state. Each mirrored field is
    // updated together with its GL call, so a value that is passed over for now is not recorded as
    // sent.
    void ApplyState(const gfs::sState& s, bool draw)
    {
        gfs::sState& c = m_state;
        const bool first = !m_stateKnown;
        m_stateKnown = true;
        if (first) {
            c.blend = c.depthTest = c.cull = c.scissor = 2;  // unknown: set the first time
            c.depthMask = 2;
        }
        Capability(GL_SCISSOR_TEST, s.scissor, c.scissor);
        // The box matters only while the scissor test is on. When it is off the mirror keeps the
        // last box sent, so turning the test on again compares with what GL really has.
        if (s.scissor && (first || std::memcmp(s.scissorBox, c.scissorBox, sizeof c.scissorBox) != 0)) {
            std::memcpy(c.scissorBox, s.scissorBox, sizeof c.scissorBox);
            glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
        }
        if (first || std::memcmp(s.viewport, c.viewport, sizeof c.viewport) != 0) {
            std::memcpy(c.viewport, s.viewport, sizeof c.viewport);
            glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
        }
        if (s.depthMask != c.depthMask) {
            c.depthMask = s.depthMask;
            glDepthMask(GLboolean(s.depthMask));
        }
        // A clear needs only its clear values beyond the state set so far. Returning here leaves
        // blending, depth test, culling and textures as the last draw set them, in GL and in the
        // mirror alike.
        if (!draw) {
            if (first || std::memcmp(s.clearColor, c.clearColor, sizeof c.clearColor) != 0) {
                std::memcpy(c.clearColor, s.clearColor, sizeof c.clearColor);
                glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
            }
            if (first || s.clearDepth != c.clearDepth) {
                c.clearDepth = s.clearDepth;
                glClearDepthf(s.clearDepth);
            }
            return;
        }
        Capability(GL_BLEND, s.blend, c.blend);
        // Blend factors and equations have no effect while blending is off, so a change in them
        // waits until a draw blends. Depth function and cull settings below follow the same rule.
        if (s.blend) {
            if (first || s.blendSrcRgb != c.blendSrcRgb || s.blendDstRgb != c.blendDstRgb ||
                s.blendSrcAlpha != c.blendSrcAlpha || s.blendDstAlpha != c.blendDstAlpha) {
                c.blendSrcRgb = s.blendSrcRgb;
                c.blendDstRgb = s.blendDstRgb;
                c.blendSrcAlpha = s.blendSrcAlpha;
                c.blendDstAlpha = s.blendDstAlpha;
                glBlendFuncSeparate(s.blendSrcRgb, s.blendDstRgb, s.blendSrcAlpha, s.blendDstAlpha);
            }
            if (first || s.blendEqRgb != c.blendEqRgb || s.blendEqAlpha != c.blendEqAlpha) {
                c.blendEqRgb = s.blendEqRgb;
                c.blendEqAlpha = s.blendEqAlpha;
                glBlendEquationSeparate(s.blendEqRgb, s.blendEqAlpha);
            }
        }
        Capability(GL_DEPTH_TEST, s.depthTest, c.depthTest);
        if (s.depthTest && (first || s.depthFunc != c.depthFunc)) {
            c.depthFunc = s.depthFunc;
            glDepthFunc(s.depthFunc);
        }
        Capability(GL_CULL_FACE, s.cull, c.cull);
        if (s.cull && (first || s.cullFace != c.cullFace || s.frontFace != c.frontFace)) {
            c.cullFace = s.cullFace;
            c.frontFace = s.frontFace;
            glCullFace(s.cullFace);
            glFrontFace(s.frontFace);
        }
        // Turns recorded texture ids into this program's names. An id with no texture in the
        // script becomes 0, which unbinds the unit.
        for (int u = 0; u < gfs::kUnits; ++u) {
            const auto it = m_textures.find(s.textures[u]);
            const GLuint name = it != m_textures.end() ? it->second : 0;
            if (name != m_boundTexture[size_t(u)]) {
                // glBindTexture acts on the active unit, so the unit is switched first, and only
                // when a bind is really due. The initial 0 in m_activeUnit matches GL's own
                // default.
                if (m_activeUnit != u) {
                    glActiveTexture(GLenum(GL_TEXTURE0 + u));
                    m_activeUnit = u;
                }
                glBindTexture(GL_TEXTURE_2D, name);
                m_boundTexture[size_t(u)] = name;
            }
        }
    }

    // Sends a uniform only if its bytes differ from the last ones sent to this program. The
    // program must already be in use, because the glUniform calls act on the current one.
    void SetUniform(sProgram& p, const gfs::sUniform& u)
    {
        const auto it = p.uniforms.find(u.location);
        if (it == p.uniforms.end() || it->second < 0)
            return;
        const GLint at = it->second;
        // A uniform not sent before gets an empty entry here, which differs from any value that
        // has bytes, so the first value goes through.
        std::vector<uint8_t>& sent = p.sent[at];
        if (sent == u.data)
            return;
        sent = u.data;
        const GLsizei n = GLsizei(u.count);
        const float* f = reinterpret_cast<const float*>(u.data.data());
        // The recorded kind selects the call, and n counts array elements, not floats: two vec4
        // values are n = 2 and read eight floats.
        switch (u.kind) {
        case GL_INT: glUniform1iv(at, n, reinterpret_cast<const GLint*>(u.data.data())); break;
        case GL_FLOAT: glUniform1fv(at, n, f); break;
        case GL_FLOAT_VEC2: glUniform2fv(at, n, f); break;
        case GL_FLOAT_VEC3: glUniform3fv(at, n, f); break;
        case GL_FLOAT_VEC4: glUniform4fv(at, n, f); break;
        case GL_FLOAT_MAT3: glUniformMatrix3fv(at, n, GL_FALSE, f); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(at, n, GL_FALSE, f); break;
        default: break;
        }
    }

    // After Prepare, array buffer binds go through here so that m_arrayBuffer stays true to GL.
    void BindArrayBuffer(GLuint b)
    {
        if (b != m_arrayBuffer) {
            glBindBuffer(GL_ARRAY_BUFFER, b);
            m_arrayBuffer = b;
        }
    }

    void BindElementBuffer(GLuint b)
    {
        if (b != m_elementBuffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b);
            m_elementBuffer = b;
        }
    }

    // Issues one recorded draw: program, uniforms, vertex streams, attribute pointers, enabled
    // arrays, then the draw call. The event and d must come from the same place in the script, as
    // their attributes are matched by index.
    void Draw(const gfs::sEvent& ev, const sDraw& d)
    {
        auto pit = m_programs.find(ev.state.program);
        if (pit == m_programs.end())
            return;
        sProgram& p = pit->second;
        // Must come before the uniforms, which go to whichever program is in use.
        if (m_program != p.name) {
            glUseProgram(p.name);
            m_program = p.name;
        }
        for (const gfs::sUniform& u : ev.uniforms)
            SetUniform(p, u);

        // Attributes: changing streams go to the stream buffer one after the
        // other, the rest point into the static buffer.
        uint32_t enabled = 0;
        size_t streamAt = 0;
        std::vector<uint8_t> packed;
        for (size_t a = 0; a < ev.attribs.size(); ++a) {
            const gfs::sAttrib& attrib = ev.attribs[a];
            const auto lit = p.attribs.find(attrib.location);
            // The attribute was not recorded for this program or is not active in it, so it has no
            // slot to feed and its stream is not uploaded.
            if (lit == p.attribs.end() || lit->second < 0)
                continue;
            const GLuint at = GLuint(lit->second);
            const sStream& s = d.attribs[a];
            size_t offset = s.offset;
            GLuint buffer = m_staticVertices;
            if (s.changes) {
                buffer = m_streamVertices;
                offset = streamAt;
                packed.insert(packed.end(), s.bytes->begin(), s.bytes->end());
                streamAt = packed.size();
            }
            // Gathers one bit per slot in use: slots 0 and 2 give binary 101. The loop further
            // down compares it with the previous draw's bits.
            enabled |= 1u << at;
            m_pending.push_back({at, attrib.size, attrib.type, attrib.normalized, buffer, offset});
        }
        if (!packed.empty()) {
            if (packed.size() > m_streamBytes)
                return;
            // glBufferSubData writes to the bound array buffer, so the stream buffer has to be
            // bound first.
            BindArrayBuffer(m_streamVertices);
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(packed.size()), packed.data());
        }
        for (const sPointer& q : m_pending) {
            sPointer& last = m_pointers[q.at];
            // A pointer into the static buffer is set only when something in it differs from the
            // slot's last one. A pointer into the stream buffer is set for every draw.
            if (!(last == q) || q.buffer == m_streamVertices) {
                // glVertexAttribPointer takes the array buffer bound at the time of the call, and
                // q.offset counts bytes within it, so the bind must come first. The stride of 0
                // means tightly packed values.
                BindArrayBuffer(q.buffer);
                glVertexAttribPointer(q.at, q.size, q.type, GLboolean(q.normalized), 0,
                                      reinterpret_cast<const void*>(q.offset));
                last = q;
            }
        }
        m_pending.clear();
        // Switches on the arrays this draw feeds and switches off those left from the one before,
        // which would otherwise still be read. Sixteen slots are tracked, here and in m_pointers,
        // so locations must stay below 16.
        for (GLuint i = 0; i < 16; ++i) {
            const bool want = (enabled >> i) & 1u;
            if (want != bool((m_enabled >> i) & 1u)) {
                if (want)
                    glEnableVertexAttribArray(i);
                else
                    glDisableVertexAttribArray(i);
            }
        }
        m_enabled = enabled;

        // An index type of 0 marks a draw without indices; indexCount is then the number of
        // vertices to draw.
        if (ev.indexType == 0) {
            glDrawArrays(ev.mode, 0, GLsizei(ev.indexCount));
            return;
        }
        size_t offset = d.indices.offset;
        if (d.indices.changes) {
            BindElementBuffer(m_streamIndices);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ev.indices.size()), ev.indices.data());
            // Each upload starts at the front of the stream buffer, so the indices are read from
            // there.
            offset = 0;
        } else {
            BindElementBuffer(m_staticIndices);
        }
        // With an element buffer bound, GL takes the last argument as a byte offset into it, not
        // as an address.
        glDrawElements(ev.mode, GLsizei(ev.indexCount), ev.indexType, reinterpret_cast<const void*>(offset));
    }

    // The arguments of one glVertexAttribPointer call with the buffer it refers to. A default one
    // has buffer 0, which glGenBuffers never hands out, so it differs from every real pointer and
    // a slot's first use is sent.
    struct sPointer {
        GLuint at = 0;
        int32_t size = 0;
        uint32_t type = 0, normalized = 0;
        GLuint buffer = 0;
        size_t offset = 0;
        bool operator==(const sPointer& o) const
        {
            return at == o.at && size == o.size && type == o.type && normalized == o.normalized &&
                   buffer == o.buffer && offset == o.offset;
        }
    };

    gfs::sScript& m_script;
    // Keyed by the recording's program ids, as m_textures is by its texture ids; the values hold
    // the GL names made here.
    std::map<uint32_t, sProgram> m_programs;
    std::map<uint32_t, GLuint> m_textures;
    std::vector<std::vector<sDraw>> m_draws;
    GLuint m_staticVertices = 0, m_staticIndices = 0, m_streamVertices = 0, m_streamIndices = 0;
    size_t m_streamBytes = 0;
    // The state last sent to GL. It means nothing until m_stateKnown is true.
    gfs::sState m_state;
    bool m_stateKnown = false;
    std::vector<GLuint> m_boundTexture;
    int m_activeUnit = 0;
    GLuint m_program = 0, m_arrayBuffer = 0, m_elementBuffer = 0;
    uint32_t m_enabled = 0;
    // The last pointer set for each attribute slot. GL ties these to the slot and not to the
    // program, so one table serves all programs.
    sPointer m_pointers[16];
    std::vector<sPointer> m_pending;
};

// The scene's music (see the top of the file).
class cMusic {
public:
    // Undoes as much as Open achieved, including after a failure halfway. The order matters: a
    // buffer cannot be deleted while a source still queues it, and the context must stop being
    // current before it goes, then the device.
    ~cMusic()
    {
        if (m_source != 0) {
            alSourceStop(m_source);
            alDeleteSources(1, &m_source);
            alDeleteBuffers(kBuffers, m_buffers);
        }
        if (m_context != nullptr) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_context);
        }
        if (m_device != nullptr)
            alcCloseDevice(m_device);
        if (m_open)
            ov_clear(&m_file);
    }

    // Opens the file and the sound device, fills all three buffers and starts playing. After a
    // false return the destructor still releases what was opened.
    bool Open(const char* path)
    {
        if (ov_fopen(path, &m_file) != 0) {
            std::fprintf(stderr, "plain: cannot read the music %s\n", path);
            return false;
        }
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, -1);
        m_rate = ALsizei(info->rate);
        m_format = info->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        // One second of 16-bit samples: a stereo file at 44100 Hz needs 44100 * 2 * 2 = 176400
        // bytes.
        m_block.resize(size_t(info->rate) * size_t(info->channels) * 2);
        m_device = alcOpenDevice(nullptr);
        const ALCint attributes[] = {ALC_FREQUENCY, 22050, 0};
        m_context = m_device != nullptr ? alcCreateContext(m_device, attributes) : nullptr;
        if (m_context == nullptr || alcMakeContextCurrent(m_context) != ALC_TRUE) {
            std::fprintf(stderr, "plain: no sound device\n");
            return false;
        }
        alGenSources(1, &m_source);
        alGenBuffers(kBuffers, m_buffers);
        for (ALuint buffer : m_buffers)
            Fill(buffer);
        alSourcePlay(m_source);
        return true;
    }

    // Refills and queues again each buffer the source has finished. OpenAL stops a source whose
    // queue runs dry, and only Open starts it, so this has to be called well before the queued
    // sound is used up.
    void Step()
    {
        ALint played = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &played);
        for (; played > 0; --played) {
            ALuint buffer = 0;
            // Takes the oldest finished buffer off the queue. OpenAL refuses new data for a buffer
            // that is still queued, so this comes before Fill.
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            Fill(buffer);
        }
    }

private:
    static constexpr int kBuffers = 3;

    // Decodes until the block is full, since ov_read usually returns far less than asked, then
    // hands it to the buffer and queues that. A file of 0.4 seconds is read two and a half times
    // to fill one second, so the loop has no gap.
    void Fill(ALuint buffer)
    {
        size_t got = 0;
        // Two ends in a row with no data between them mean the file yields no samples, and
        // stopping there avoids an endless loop. Any decoded data sets the count back to 0.
        for (int ends = 0; got < m_block.size() && ends < 2;) {
            int section = 0;
            const long n = ov_read(&m_file, reinterpret_cast<char*>(m_block.data() + got), int(m_block.size() - got),
                                   0, 2, 1, &section);
            // On a decoding error the block is cut short, and whatever was decoded before it is
            // still queued.
            if (n < 0)
                break;
            if (n == 0) {
                ++ends;  // the end: the music starts again
                ov_pcm_seek(&m_file, 0);
                continue;
            }
            ends = 0;
            got += size_t(n);
        }
        // OpenAL copies the data, so m_block is free for the next buffer at once. The size is got,
        // not the block's, to leave out stale bytes after a short read.
        alBufferData(buffer, m_format, m_block.data(), ALsizei(got), m_rate);
        alSourceQueueBuffers(m_source, 1, &buffer);
    }

    OggVorbis_File m_file{};
    bool m_open = false;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    ALuint m_buffers[kBuffers] = {};
    ALenum m_format = 0;
    ALsizei m_rate = 0;
    std::vector<uint8_t> m_block;
};

}  // namespace

// The resident memory (VmRSS) in megabytes.
double ResidentMegabytes()
{
    return ProcStatusMegabytes(getpid(), "VmRSS:");
}

int main(int argc, char** argv)
{
    const bool describe = argc == 3 && std::strcmp(argv[2], "--describe") == 0;
    if (argc < 4 && !describe) {
        std::fprintf(stderr, "usage: %s SCRIPT WARM_FRAMES FRAMES [MUSIC] | %s SCRIPT --describe\n", argv[0],
                     argv[0]);
        return 2;
    }
    gfs::sScript script;
    std::string error;
    // Taken before the script is read, so the difference afterwards is the memory the recording
    // takes.
    const double residentBefore = ResidentMegabytes();
    if (!gfs::Read(script, argv[1], error) || script.frames.empty()) {
        std::fprintf(stderr, "plain: %s\n", error.empty() ? "the script holds no frames" : error.c_str());
        return 1;
    }
    // What holding the recording costs, which a plain program drawing these
    // frames would not pay: its reader takes it off the peak.
    std::fprintf(stderr, "plain: script_mb %.3f\n", std::max(0.0, ResidentMegabytes() - residentBefore));
    // With --describe, argv[2] is the option itself and argv[3] is null, so neither may be parsed
    // as a number.
    const long warm = describe ? 0 : std::atol(argv[2]);
    const long frames = describe ? 0 : std::atol(argv[3]);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain: %s\n", SDL_GetError());
        return 1;
    }
    // The game's view: OpenGL ES 2, RGBA 8888, a 16-bit depth buffer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL applies the GL attributes when it creates the window and context, so they must all be
    // set before this. The window stays hidden while it is drawn to.
    SDL_Window* window = SDL_CreateWindow("plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, script.width,
                                          script.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "plain: no OpenGL ES 2 view: %s\n", SDL_GetError());
        return 1;
    }
    // Prepare makes GL calls, so it can only run now that the context exists and is current.
    cPlayer player(script);
    if (!player.Prepare())
        return 1;
    if (describe) {
        player.Describe();
        return 0;
    }
    // Without a MUSIC argument it is never opened, and its destructor then finds nothing to
    // release.
    cMusic music;
    if (argc > 4 && !music.Open(argv[4]))
        return 1;
    // Frames drawn after the stop mark: 30 at 60 Hz keep the program running for about half a
    // second.
    constexpr long kTail = 30;
    using Clock = std::chrono::steady_clock;
    const Clock::duration refresh = std::chrono::microseconds(16667);
    Clock::time_point next = Clock::now();
    for (long n = 0; n < warm + frames + (describe ? 0 : kTail); ++n) {
        std::this_thread::sleep_until(next);
        // Keeps a 60 Hz grid without catching up in a burst. A frame due at 100 ms that starts at
        // 105 leaves the next at 116.667; one that starts at 140 moves it to 140, so the refreshes
        // missed are dropped and the grid goes on from there.
        next = std::max(next + refresh, Clock::now());
        // With 60 warm and 240 measured frames, this mark is written before frame 60 and the stop
        // mark before frame 300, and the loop ends after frame 329.
        if (n == warm)
            std::fprintf(stderr, "plain: frame_start\n");
        if (n == warm + frames)
            std::fprintf(stderr, "plain: frame_stop\n");
        SDL_Event event;
        // Empties SDL's event queue each frame and ignores what it held, a request to quit
        // included.
        while (SDL_PollEvent(&event)) {
        }
        if (argc > 4)
            music.Step();
        // The measured frames start at the script's first.
        const long count = long(script.frames.size());
        // During the warm frames n - warm is negative and % keeps the sign, hence the added count.
        // With 5 warm frames and a script of 3, n = 0 gives -5 % 3 = -2 and so frame 1, n = 4
        // gives frame 2, and n = 5 starts at frame 0.
        player.Frame(size_t(((n - warm) % count + count) % count));
        SDL_GL_SwapWindow(window);
    }
    if (const char* snapshot = std::getenv("GAME_FRAME_PLAIN_SNAPSHOT")) {
        // RGBA rows are a multiple of 4 bytes long, so GL's default pack alignment adds no padding
        // and this size is exact.
        std::vector<uint8_t> rgba(size_t(script.width) * script.height * 4);
        glReadPixels(0, 0, script.width, script.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (std::FILE* f = std::fopen(snapshot, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", script.width, script.height);
            // GL returns the bottom row first while PPM starts at the top, so the rows are written
            // in reverse. Three of each pixel's four bytes are written, as PPM has no alpha.
            for (int y = script.height - 1; y >= 0; --y)
                for (int x = 0; x < script.width; ++x)
                    std::fwrite(&rgba[(size_t(y) * script.width + x) * 4], 1, 3, f);
            std::fclose(f);
        }
    }
    // The player's destructor makes no GL calls, so the context can go before it. The music does
    // not use SDL and closes when main returns.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The frame recorder of bench_game_frame: a library preloaded into the game
// (LD_PRELOAD) that stands between the game and OpenGL ES 2.  Every call it
// knows is passed on unchanged; it follows the objects the game makes
// (programs, textures, buffers) and the state of each thread's context, and
// when the process receives SIGUSR1 it writes the frames that follow (from
// the next eglSwapBuffers on) to a frame script (game_frame_script.h):
//
//     GAME_FRAME_RECORD=/tmp/menu.gfs      the file
//     GAME_FRAME_RECORD_FRAMES=2           how many frames (default 2)
//
// It writes "frame recorder: wrote N frames to FILE" (or what went wrong) on
// standard error.  Only the calls the engine makes are followed (buffer
// mappings through the functions eglGetProcAddress hands out); a frame
// drawn into a framebuffer object other than the view's is reported.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "game_frame_script.h"

namespace {

// Declares a function-local static pointer called real and fills it on the first call. RTLD_NEXT
// searches the libraries loaded after this one, so it finds the driver's function; a plain lookup
// could find the wrapper itself and recurse without end. It expands to several statements, so it
// must stand at the start of a function body.
#define REAL(name)                                   \
    static decltype(&name) real = nullptr;           \
    if (real == nullptr)                             \
        real = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name))

// --- objects (shared by every context) -----------------------------------------

struct sUniformValue {
    // kind is the GL type constant, count the number of array elements and data their raw bytes. A
    // glUniform4fv of 3 vectors gives GL_FLOAT_VEC4, 3 and 48 bytes.
    uint32_t kind = 0, count = 0;
    std::vector<uint8_t> data;
};

// What is known of one GL program. The sources are copied in from the attached shaders at link
// time, and the name and location pairs gather as the game binds or asks for them.
struct sProgramObject {
    std::vector<GLuint> shaders;
    std::string vertex, fragment;
    std::vector<std::pair<std::string, int32_t>> attribs, uniforms;
    // GL keeps uniform values with the program, and they survive a glUseProgram of another one.
    // They are therefore held here by location and not in the context's state.
    std::map<GLint, sUniformValue> values;
    // Cleared for all programs when the capture begins and set by RecordDraw; Finish writes only
    // the programs that have it set.
    bool used = false;
};

// Everything is keyed by the GL object name. The lock is not recursive and is taken for every
// access to the maps. Where g_captureLock is needed too, it is taken first; taking them the other
// way round could deadlock.
struct sObjects {
    std::mutex lock;
    std::map<GLuint, GLenum> shaderKinds;
    std::map<GLuint, std::string> shaderSources;
    std::map<GLuint, sProgramObject> programs;
    std::map<GLuint, gfs::sTexture> textures;
    std::map<GLuint, std::vector<uint8_t>> texels;  // level 0, tightly packed
    std::map<GLuint, std::vector<uint8_t>> buffers;
};

sObjects& Objects()
{
    static sObjects* o = new sObjects();  // never destroyed: GL calls come during the exit teardown
    return *o;
}

// --- the state of one context (one thread) -------------------------------------

struct sVertexAttrib {
    // The defaults are GL's initial values for a vertex array, so an array that was enabled but
    // never described still reads as GL would see it.
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    // An address in client memory when buffer is 0, otherwise a byte offset into that buffer.
    const void* pointer = nullptr;
    GLuint buffer = 0;
};

// Follows what the thread's GL calls have set, so that a draw or clear can copy it without asking
// the driver.
struct sContext {
    gfs::sState state;
    // Counted from 0, not from GL_TEXTURE0, so it indexes the state's textures directly.
    GLenum activeUnit = 0;
    GLuint arrayBuffer = 0, elementBuffer = 0, framebuffer = 0;
    sVertexAttrib attribs[16];
};

// Kept per thread, which matches GL's own state as long as a thread stays with one context.
thread_local sContext t_context;

// --- capture ------------------------------------------------------------------

std::atomic<bool> g_requested{false};
// Guards the capture flags and g_script, since draws and swaps may come from different threads.
// The wanted frame count is set at load time, before frames are drawn.
std::mutex g_captureLock;
bool g_capturing = false;
// Once set, EndFrame returns at once, so a process records a single time and later signals change
// nothing.
bool g_done = false;
bool g_offscreenReported = false;
int g_framesWanted = 2;
gfs::sScript g_script;

// A signal handler may not take locks or allocate, so it just sets an atomic flag; EndFrame looks
// at it at the next swap.
void OnSignal(int) { g_requested.store(true); }

// Runs when the library is loaded, before the game's main. The handler must be in place before the
// signal is sent, because the default action of SIGUSR1 ends the process. A count that is not a
// number reads as 0 and is raised to 1.
__attribute__((constructor)) void Install()
{
    if (const char* n = std::getenv("GAME_FRAME_RECORD_FRAMES"))
        g_framesWanted = std::max(1, std::atoi(n));
    std::signal(SIGUSR1, OnSignal);
}

// The bytes of one vertex's value without any stride: 3 GL_FLOAT give 12, 2 GL_SHORT give 4 and 4
// GL_UNSIGNED_BYTE give 4.
size_t ElementBytes(GLint size, GLenum type)
{
    size_t one = 4;
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: one = 1; break;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: one = 2; break;
    default: one = 4; break;
    }
    return one * static_cast<size_t>(size);
}

// The bytes of a buffer object or client memory from `at` on, at most `want`.
const uint8_t* Source(GLuint buffer, const void* at, size_t want, std::vector<uint8_t>& scratch)
{
    // Client memory is handed back as it is, without a copy, so the pointer is good only during
    // the GL call being followed, and the caller must not ask for more than that call reads.
    if (buffer == 0)
        return static_cast<const uint8_t*>(at);
    // Takes the objects' lock itself, so the caller must not hold it. The bytes are copied out
    // because another thread may replace the buffer once the lock is released.
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.buffers.find(buffer);
    const size_t offset = reinterpret_cast<size_t>(at);
    // Filled with zeros first, so a buffer that is unknown or too short still gives want bytes.
    // With 100 bytes stored, an offset of 90 and 20 wanted, 10 bytes are copied and 10 stay zero.
    scratch.assign(want, 0);
    if (it != o.buffers.end() && offset < it->second.size())
        std::memcpy(scratch.data(), it->second.data() + offset, std::min(want, it->second.size() - offset));
    return scratch.data();
}

// Says it once per run, not per draw. The flag is guarded by g_captureLock, which both callers
// hold.
void NoteOffscreen()
{
    if (t_context.framebuffer != 0 && !g_offscreenReported) {
        g_offscreenReported = true;
        std::fprintf(stderr, "frame recorder: a frame draws into framebuffer object %u; it is recorded as drawn "
                             "to the view\n", t_context.framebuffer);
    }
}

void RecordClear(GLbitfield mask)
{
    // The frame list is tested along with the flag because the event goes into its last frame,
    // which must exist.
    std::lock_guard<std::mutex> guard(g_captureLock);
    if (!g_capturing || g_script.frames.empty())
        return;
    NoteOffscreen();
    gfs::sEvent e;
    e.kind = gfs::EVENT_CLEAR;
    // The result of a clear depends on the clear values, the masks and the scissor box in force,
    // so the whole state is copied into the event.
    e.state = t_context.state;
    e.clearMask = mask;
    g_script.frames.back().events.push_back(std::move(e));
}

// Copies everything the draw reads (state, indices, vertices, uniforms), so the event stays true
// when the game later rewrites its buffers. A type of 0 stands for a draw without indices.
void RecordDraw(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint first)
{
    std::lock_guard<std::mutex> guard(g_captureLock);
    if (!g_capturing || g_script.frames.empty() || count <= 0)
        return;
    NoteOffscreen();
    sContext& c = t_context;
    gfs::sEvent e;
    e.kind = gfs::EVENT_DRAW;
    e.state = c.state;
    e.mode = mode;
    e.indexCount = static_cast<uint32_t>(count);

    // The indices, and with them the vertices read.
    uint32_t highest = 0;
    // The vertices from 0 on are stored, also those before first. With first 4 and count 6 the
    // highest is 9 and vertexCount 10, so the start can be told as vertexCount less indexCount,
    // which is 4.
    if (type == 0) {
        e.indexType = 0;
        highest = static_cast<uint32_t>(first + count - 1);
        e.vertexCount = highest + 1;
    } else {
        e.indexType = type;
        // What is neither a byte nor a short index is taken as 4 bytes, the size of
        // GL_UNSIGNED_INT.
        const size_t one = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 4;
        std::vector<uint8_t> scratch;
        const uint8_t* p = Source(c.elementBuffer, indices, one * static_cast<size_t>(count), scratch);
        e.indicesFromClient = c.elementBuffer == 0;
        e.indices.assign(p, p + one * static_cast<size_t>(count));
        // The highest index tells how many vertices the draw can reach, which GL is not told for
        // client arrays. Indices 0 1 2 2 1 3 give a highest of 3 and so 4 vertices.
        for (GLsizei i = 0; i < count; ++i) {
            uint32_t v = 0;
            // Copying one, two or four bytes into a zeroed word widens the index on a
            // little-endian machine, and memcpy asks no alignment of the source.
            std::memcpy(&v, p + one * static_cast<size_t>(i), one);
            highest = std::max(highest, v);
        }
        e.vertexCount = highest + 1;
    }
    for (int i = 0; i < 16; ++i) {
        const sVertexAttrib& a = c.attribs[i];
        if (!a.enabled)
            continue;
        gfs::sAttrib out;
        out.location = i;
        out.size = a.size;
        out.type = a.type;
        out.normalized = a.normalized;
        out.fromClient = a.buffer == 0;
        const size_t element = ElementBytes(a.size, a.type);
        // In GL a stride of 0 means that the values follow each other without gaps.
        const size_t stride = a.stride != 0 ? static_cast<size_t>(a.stride) : element;
        std::vector<uint8_t> scratch;
        // The last vertex needs only its own value, not a whole stride. With stride 20, element 12
        // and highest 3 that is 72 bytes, not 80; reading the 8 more could run past the end of a
        // client array.
        const size_t span = stride * highest + element;
        const uint8_t* src = Source(a.buffer, a.pointer, span, scratch);
        // The values are stored packed, without the gaps of the stride: 4 vertices of 12 bytes
        // become 48 bytes, whatever the stride was.
        out.data.resize(element * e.vertexCount);
        for (uint32_t v = 0; v < e.vertexCount; ++v)
            std::memcpy(out.data.data() + element * v, src + stride * v, element);
        e.attribs.push_back(std::move(out));
    }
    {
        sObjects& o = Objects();
        // Taken only now because Source, called in the loop above, locks the same mutex.
        std::lock_guard<std::mutex> objects(o.lock);
        auto it = o.programs.find(c.state.program);
        if (it != o.programs.end()) {
            it->second.used = true;
            // All known values are copied, also those set long before the capture, so the event
            // does not depend on calls that were not recorded.
            for (const auto& v : it->second.values) {
                gfs::sUniform u;
                u.location = v.first;
                u.kind = v.second.kind;
                u.count = v.second.count;
                u.data = v.second.data;
                e.uniforms.push_back(std::move(u));
            }
        }
    }
    g_script.frames.back().events.push_back(std::move(e));
}

// EndFrame calls this once, with g_captureLock held and capturing already switched off. It adds to
// the script what the recorded events refer to and writes it out.
void Finish()
{
    // The programs and textures the frames use.
    sObjects& o = Objects();
    std::lock_guard<std::mutex> objects(o.lock);
    std::vector<uint32_t> textures;
    for (const gfs::sFrame& f : g_script.frames)
        for (const gfs::sEvent& e : f.events)
            for (uint32_t t : e.state.textures)
                if (t != 0)
                    textures.push_back(t);
    // Many events bind the same textures; sorting brings equal names together so that unique
    // leaves one of each.
    std::sort(textures.begin(), textures.end());
    textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
    for (uint32_t t : textures) {
        auto it = o.textures.find(t);
        if (it != o.textures.end()) {
            // The two lists are filled in step, so a texture and its texels share an index. A
            // texture with no texels stored adds an empty entry, which keeps them aligned. The
            // contents are those at the end of the capture.
            g_script.textures.push_back(it->second);
            g_script.texels.push_back(o.texels[t]);
        }
    }
    for (auto& p : o.programs) {
        if (!p.second.used)
            continue;
        gfs::sProgram out;
        out.id = p.first;
        out.vertex = p.second.vertex;
        out.fragment = p.second.fragment;
        out.attribs = p.second.attribs;
        out.uniforms = p.second.uniforms;
        g_script.programs.push_back(std::move(out));
    }
    // The benchmark's Recording searches the child's output for the words "frame recorder: wrote"
    // and takes the recording as failed without them, so that wording must be kept and must come
    // after the write.
    const char* path = std::getenv("GAME_FRAME_RECORD");
    if (path == nullptr || !gfs::Write(g_script, path))
        std::fprintf(stderr, "frame recorder: cannot write the frames (GAME_FRAME_RECORD=%s)\n", path ? path : "");
    else
        std::fprintf(stderr, "frame recorder: wrote %zu frames to %s\n", g_script.frames.size(), path);
}

// A frame ends: capture starts after the request, and stops after the
// frames wanted.
void EndFrame()
{
    // With 2 frames wanted, the first swap after the signal opens frame 1, the second opens frame
    // 2, and the third finds both full and writes them. The game must therefore swap once more
    // than the frames wanted, and the benchmark's script lets it run 30 frames longer.
    std::lock_guard<std::mutex> guard(g_captureLock);
    if (g_done)
        return;
    if (g_capturing) {
        // The size counts the frame that ends with this swap, so reaching the wanted number means
        // the last one is complete.
        if (static_cast<int>(g_script.frames.size()) >= g_framesWanted) {
            g_capturing = false;
            g_done = true;
            Finish();
            return;
        }
        g_script.frames.emplace_back();
        return;
    }
    if (g_requested.load()) {
        g_capturing = true;
        // The size of the recording is the viewport of the swapping thread at this moment.
        g_script.width = t_context.state.viewport[2];
        g_script.height = t_context.state.viewport[3];
        {
            // Programs used from here on are written.
            sObjects& o = Objects();
            std::lock_guard<std::mutex> objects(o.lock);
            for (auto& p : o.programs)
                p.second.used = false;
        }
        // The first frame is opened empty; draws and clears are added to it from now on.
        g_script.frames.emplace_back();
    }
}

void SetUniform(GLint location, uint32_t kind, uint32_t count, const void* data, size_t bytes)
{
    // GL silently ignores location -1, which is what glGetUniformLocation gives for a name the
    // program does not use.
    if (location < 0)
        return;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    // A uniform call acts on the program in use, so the value goes to the one this thread last
    // passed to glUseProgram. A new value replaces the old one entirely.
    sUniformValue& v = o.programs[t_context.state.program].values[location];
    v.kind = kind;
    v.count = count;
    v.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
}

// Converts to the element type of the state's field, which need not be that of the GL arguments.
template <class T, class A>
void Set4(T* to, A a, A b, A c, A d)
{
    to[0] = static_cast<T>(a);
    to[1] = static_cast<T>(b);
    to[2] = static_cast<T>(c);
    to[3] = static_cast<T>(d);
}

}  // namespace

// --- the calls followed --------------------------------------------------------

extern "C" {

GL_APICALL GLuint GL_APIENTRY glCreateShader(GLenum type)
{
    REAL(glCreateShader);
    const GLuint id = real(type);
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    // Kept because glLinkProgram must tell the vertex source from the fragment source.
    o.shaderKinds[id] = type;
    return id;
}

GL_APICALL void GL_APIENTRY glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string,
                                           const GLint* length)
{
    REAL(glShaderSource);
    real(shader, count, string, length);
    std::string text;
    for (GLsizei i = 0; i < count; ++i) {
        // As in GL, a null length array or a negative entry means that the piece ends at its zero
        // byte; otherwise the piece need not be terminated.
        if (length != nullptr && length[i] >= 0)
            text.append(string[i], static_cast<size_t>(length[i]));
        else
            text.append(string[i]);
    }
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    // GL replaces the whole source on each call, and so does this.
    o.shaderSources[shader] = text;
}

GL_APICALL void GL_APIENTRY glAttachShader(GLuint program, GLuint shader)
{
    REAL(glAttachShader);
    real(program, shader);
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    o.programs[program].shaders.push_back(shader);
}

GL_APICALL void GL_APIENTRY glLinkProgram(GLuint program)
{
    REAL(glLinkProgram);
    real(program);
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    sProgramObject& p = o.programs[program];
    // The sources are copied into the program because linking is what fixes them: a later
    // glShaderSource does not alter a linked program. OpenGL ES 2 has two kinds of shader, so what
    // is not a vertex shader is the fragment shader.
    for (GLuint s : p.shaders) {
        const bool vertex = o.shaderKinds[s] == GL_VERTEX_SHADER;
        (vertex ? p.vertex : p.fragment) = o.shaderSources[s];
    }
}

GL_APICALL GLint GL_APIENTRY glGetAttribLocation(GLuint program, const GLchar* name)
{
    REAL(glGetAttribLocation);
    const GLint at = real(program, name);
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    // A negative answer means the program has no such attribute, and nothing is stored.
    if (at >= 0)
        o.programs[program].attribs.emplace_back(name, at);
    return at;
}

GL_APICALL void GL_APIENTRY glBindAttribLocation(GLuint program, GLuint index, const GLchar* name)
{
    REAL(glBindAttribLocation);
    real(program, index, name);
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    // Bound locations go into the same list as queried ones, so a game that chooses its own
    // locations and never asks for them is recorded too.
    o.programs[program].attribs.emplace_back(name, static_cast<int32_t>(index));
}

GL_APICALL GLint GL_APIENTRY glGetUniformLocation(GLuint program, const GLchar* name)
{
    REAL(glGetUniformLocation);
    const GLint at = real(program, name);
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    if (at >= 0)
        o.programs[program].uniforms.emplace_back(name, at);
    return at;
}

GL_APICALL void GL_APIENTRY glUseProgram(GLuint program)
{
    REAL(glUseProgram);
    real(program);
    // SetUniform and RecordDraw both read this to find the program they concern.
    t_context.state.program = program;
}

GL_APICALL void GL_APIENTRY glUniform1i(GLint l, GLint v)
{
    REAL(glUniform1i);
    real(l, v);
    SetUniform(l, GL_INT, 1, &v, sizeof v);
}

GL_APICALL void GL_APIENTRY glUniform1f(GLint l, GLfloat a)
{
    REAL(glUniform1f);
    real(l, a);
    SetUniform(l, GL_FLOAT, 1, &a, sizeof a);
}

GL_APICALL void GL_APIENTRY glUniform2f(GLint l, GLfloat a, GLfloat b)
{
    REAL(glUniform2f);
    real(l, a, b);
    // Gathered into an array so that the stored bytes have the same layout as those of the vector
    // calls.
    const GLfloat v[2] = {a, b};
    SetUniform(l, GL_FLOAT_VEC2, 1, v, sizeof v);
}

GL_APICALL void GL_APIENTRY glUniform3f(GLint l, GLfloat a, GLfloat b, GLfloat c)
{
    REAL(glUniform3f);
    real(l, a, b, c);
    const GLfloat v[3] = {a, b, c};
    SetUniform(l, GL_FLOAT_VEC3, 1, v, sizeof v);
}

GL_APICALL void GL_APIENTRY glUniform4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d)
{
    REAL(glUniform4f);
    real(l, a, b, c, d);
    const GLfloat v[4] = {a, b, c, d};
    SetUniform(l, GL_FLOAT_VEC4, 1, v, sizeof v);
}

GL_APICALL void GL_APIENTRY glUniform2fv(GLint l, GLsizei n, const GLfloat* v)
{
    REAL(glUniform2fv);
    real(l, n, v);
    // n counts vectors, not floats: n of 3 stores 24 bytes.
    SetUniform(l, GL_FLOAT_VEC2, static_cast<uint32_t>(n), v, sizeof(GLfloat) * 2 * static_cast<size_t>(n));
}

GL_APICALL void GL_APIENTRY glUniform4fv(GLint l, GLsizei n, const GLfloat* v)
{
    REAL(glUniform4fv);
    real(l, n, v);
    SetUniform(l, GL_FLOAT_VEC4, static_cast<uint32_t>(n), v, sizeof(GLfloat) * 4 * static_cast<size_t>(n));
}

GL_APICALL void GL_APIENTRY glUniformMatrix3fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    REAL(glUniformMatrix3fv);
    real(l, n, t, v);
    // The transpose flag is not stored, because OpenGL ES 2 accepts only GL_FALSE there. One
    // matrix takes 36 bytes.
    SetUniform(l, GL_FLOAT_MAT3, static_cast<uint32_t>(n), v, sizeof(GLfloat) * 9 * static_cast<size_t>(n));
}

GL_APICALL void GL_APIENTRY glUniformMatrix4fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    REAL(glUniformMatrix4fv);
    real(l, n, t, v);
    SetUniform(l, GL_FLOAT_MAT4, static_cast<uint32_t>(n), v, sizeof(GLfloat) * 16 * static_cast<size_t>(n));
}

GL_APICALL void GL_APIENTRY glActiveTexture(GLenum unit)
{
    REAL(glActiveTexture);
    real(unit);
    t_context.activeUnit = unit - GL_TEXTURE0;
}

GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    REAL(glBindTexture);
    real(target, texture);
    // Only 2D textures on the first kUnits units are followed; the test also keeps the index
    // within the array.
    if (target == GL_TEXTURE_2D && t_context.activeUnit < gfs::kUnits)
        t_context.state.textures[t_context.activeUnit] = texture;
}

namespace {
// The bytes of one texel in client memory. A 100 by 50 GL_RGB image of bytes takes 3 * 5000 =
// 15000. The one-byte default serves GL_ALPHA and GL_LUMINANCE.
size_t TexelBytes(GLenum format, GLenum type)
{
    if (type != GL_UNSIGNED_BYTE)
        return 2;  // the packed 16-bit types
    switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

// The caller must hold the objects' lock. An entry is made on first use, since a texture is known
// here only once a call touches it. With no texture bound, or a unit beyond those followed, it is
// the entry of name 0, which Finish leaves out.
gfs::sTexture& BoundTexture(sObjects& o)
{
    const GLuint id = t_context.activeUnit < gfs::kUnits ? t_context.state.textures[t_context.activeUnit] : 0;
    gfs::sTexture& t = o.textures[id];
    t.id = id;
    return t;
}
}  // namespace

GL_APICALL void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                         GLsizei height, GLint border, GLenum format, GLenum type,
                                         const void* pixels)
{
    REAL(glTexImage2D);
    real(target, level, internalformat, width, height, border, format, type, pixels);
    if (target != GL_TEXTURE_2D || level != 0)
        return;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    gfs::sTexture& t = BoundTexture(o);
    t.width = static_cast<uint32_t>(width);
    t.height = static_cast<uint32_t>(height);
    t.internalFormat = static_cast<uint32_t>(internalformat);
    t.format = format;
    t.type = type;
    // The same texture may have held compressed data before; 0 drops that size.
    t.compressedSize = 0;
    // The texels, as the unpack alignment of 1 the engine uses lays them.
    std::vector<uint8_t>& texels = o.texels[t.id];
    const size_t bytes = TexelBytes(format, type) * size_t(width) * size_t(height);
    // Without pixels GL only reserves the image. The zeros give the copy its full size, which
    // glTexSubImage2D needs before it accepts an update.
    if (pixels != nullptr)
        texels.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + bytes);
    else
        texels.assign(bytes, 0);
}

GL_APICALL void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                            GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    REAL(glTexSubImage2D);
    real(target, level, x, y, width, height, format, type, pixels);
    if (target != GL_TEXTURE_2D || level != 0 || pixels == nullptr)
        return;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    const gfs::sTexture& t = BoundTexture(o);
    std::vector<uint8_t>& texels = o.texels[t.id];
    const size_t texel = TexelBytes(format, type);
    // The copy is updated only when the rectangle lies inside the image and the stored size fits
    // the update's texel size. This also keeps the row copies below within the vector.
    if (x < 0 || y < 0 || uint32_t(x + width) > t.width || uint32_t(y + height) > t.height ||
        texels.size() != texel * t.width * t.height)
        return;
    // The rows come packed at the update's width but go into the full image's width. For x 10, y 2
    // and 4-byte texels in an image 256 wide, the first row lands at byte (2 * 256 + 10) * 4 =
    // 2088.
    for (GLsizei row = 0; row < height; ++row)
        std::memcpy(texels.data() + (size_t(y + row) * t.width + size_t(x)) * texel,
                    static_cast<const uint8_t*>(pixels) + size_t(row) * size_t(width) * texel,
                    size_t(width) * texel);
}

GL_APICALL void GL_APIENTRY glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                                   GLsizei width, GLsizei height, GLint border, GLsizei imageSize,
                                                   const void* data)
{
    REAL(glCompressedTexImage2D);
    real(target, level, internalformat, width, height, border, imageSize, data);
    if (target != GL_TEXTURE_2D || level != 0)
        return;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    gfs::sTexture& t = BoundTexture(o);
    t.width = static_cast<uint32_t>(width);
    t.height = static_cast<uint32_t>(height);
    t.internalFormat = internalformat;
    // The size of the data is kept, not the data itself.
    t.compressedSize = static_cast<uint32_t>(imageSize);
}

GL_APICALL void GL_APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    REAL(glTexParameteri);
    real(target, pname, param);
    if (target != GL_TEXTURE_2D)
        return;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    gfs::sTexture& t = BoundTexture(o);
    const uint32_t v = static_cast<uint32_t>(param);
    // In OpenGL ES 2 filters and wrapping belong to the texture object, so they are stored with it
    // and not with the unit it is bound to.
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER: t.minFilter = v; break;
    case GL_TEXTURE_MAG_FILTER: t.magFilter = v; break;
    case GL_TEXTURE_WRAP_S: t.wrapS = v; break;
    case GL_TEXTURE_WRAP_T: t.wrapT = v; break;
    default: break;
    }
}

GL_APICALL void GL_APIENTRY glBindBuffer(GLenum target, GLuint buffer)
{
    REAL(glBindBuffer);
    real(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        t_context.arrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        t_context.elementBuffer = buffer;
}

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    REAL(glBufferData);
    real(target, size, data, usage);
    // OpenGL ES 2 has two buffer targets, so what is not the array buffer is the element buffer.
    const GLuint id = target == GL_ARRAY_BUFFER ? t_context.arrayBuffer : t_context.elementBuffer;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    std::vector<uint8_t>& b = o.buffers[id];
    // Sized even when no data is given, because the game may fill the buffer later through
    // glBufferSubData or a mapping, and both check against this size.
    b.assign(static_cast<size_t>(size), 0);
    if (data != nullptr && size > 0)
        std::memcpy(b.data(), data, static_cast<size_t>(size));
}

GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    REAL(glBufferSubData);
    real(target, offset, size, data);
    const GLuint id = target == GL_ARRAY_BUFFER ? t_context.arrayBuffer : t_context.elementBuffer;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    std::vector<uint8_t>& b = o.buffers[id];
    // GL rejects a range that leaves the buffer and changes nothing, so the copy is left alone as
    // well.
    if (offset >= 0 && size > 0 && static_cast<size_t>(offset + size) <= b.size())
        std::memcpy(b.data() + offset, data, static_cast<size_t>(size));
}

GL_APICALL void GL_APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                  GLsizei stride, const void* pointer)
{
    REAL(glVertexAttribPointer);
    real(index, size, type, normalized, stride, pointer);
    // The state has 16 slots, and RecordDraw walks the same number.
    if (index >= 16)
        return;
    sVertexAttrib& a = t_context.attribs[index];
    a.size = size;
    a.type = type;
    a.normalized = normalized;
    a.stride = stride;
    a.pointer = pointer;
    // GL ties the array to the buffer bound at this call; binding another one afterwards does not
    // move it. Reading arrayBuffer at draw time instead would pick the wrong data.
    a.buffer = t_context.arrayBuffer;
}

GL_APICALL void GL_APIENTRY glEnableVertexAttribArray(GLuint index)
{
    REAL(glEnableVertexAttribArray);
    real(index);
    if (index < 16)
        t_context.attribs[index].enabled = true;
}

GL_APICALL void GL_APIENTRY glDisableVertexAttribArray(GLuint index)
{
    REAL(glDisableVertexAttribArray);
    real(index);
    if (index < 16)
        t_context.attribs[index].enabled = false;
}

namespace {
// Shared by glEnable and glDisable. Capabilities not listed reach GL but are not recorded.
void Capability(GLenum cap, uint32_t on)
{
    gfs::sState& s = t_context.state;
    switch (cap) {
    case GL_BLEND: s.blend = on; break;
    case GL_DEPTH_TEST: s.depthTest = on; break;
    case GL_CULL_FACE: s.cull = on; break;
    case GL_SCISSOR_TEST: s.scissor = on; break;
    default: break;
    }
}
}  // namespace

GL_APICALL void GL_APIENTRY glEnable(GLenum cap)
{
    REAL(glEnable);
    real(cap);
    Capability(cap, 1);
}

GL_APICALL void GL_APIENTRY glDisable(GLenum cap)
{
    REAL(glDisable);
    real(cap);
    Capability(cap, 0);
}

GL_APICALL void GL_APIENTRY glBlendFunc(GLenum s, GLenum d)
{
    REAL(glBlendFunc);
    real(s, d);
    gfs::sState& st = t_context.state;
    // The short form sets colour and alpha alike, so both pairs are stored and a recorded state
    // needs no mark of which call was used.
    st.blendSrcRgb = st.blendSrcAlpha = s;
    st.blendDstRgb = st.blendDstAlpha = d;
}

GL_APICALL void GL_APIENTRY glBlendFuncSeparate(GLenum sr, GLenum dr, GLenum sa, GLenum da)
{
    REAL(glBlendFuncSeparate);
    real(sr, dr, sa, da);
    gfs::sState& st = t_context.state;
    st.blendSrcRgb = sr;
    st.blendDstRgb = dr;
    st.blendSrcAlpha = sa;
    st.blendDstAlpha = da;
}

// A call that sets one field of the context's state.
#define STATE_FIELD(name, type, field)            \
    GL_APICALL void GL_APIENTRY name(type value)   \
    {                                             \
        REAL(name);                               \
        real(value);                              \
        t_context.state.field = value;            \
    }

GL_APICALL void GL_APIENTRY glBlendEquation(GLenum mode)
{
    REAL(glBlendEquation);
    real(mode);
    t_context.state.blendEqRgb = t_context.state.blendEqAlpha = mode;
}

GL_APICALL void GL_APIENTRY glBlendEquationSeparate(GLenum rgb, GLenum alpha)
{
    REAL(glBlendEquationSeparate);
    real(rgb, alpha);
    t_context.state.blendEqRgb = rgb;
    t_context.state.blendEqAlpha = alpha;
}

STATE_FIELD(glDepthFunc, GLenum, depthFunc)
STATE_FIELD(glDepthMask, GLboolean, depthMask)
STATE_FIELD(glCullFace, GLenum, cullFace)
STATE_FIELD(glFrontFace, GLenum, frontFace)
GL_APICALL void GL_APIENTRY glScissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    REAL(glScissor);
    real(x, y, w, h);
    Set4(t_context.state.scissorBox, x, y, w, h);
}

GL_APICALL void GL_APIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    REAL(glViewport);
    real(x, y, w, h);
    Set4(t_context.state.viewport, x, y, w, h);
}

GL_APICALL void GL_APIENTRY glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    REAL(glClearColor);
    real(r, g, b, a);
    Set4(t_context.state.clearColor, r, g, b, a);
}

STATE_FIELD(glClearDepthf, GLfloat, clearDepth)
STATE_FIELD(glClearStencil, GLint, clearStencil)
GL_APICALL void GL_APIENTRY glBindFramebuffer(GLenum target, GLuint framebuffer)
{
    REAL(glBindFramebuffer);
    real(target, framebuffer);
    // Kept only so that NoteOffscreen can report it; it is not part of the recorded state.
    t_context.framebuffer = framebuffer;
}

GL_APICALL void GL_APIENTRY glClear(GLbitfield mask)
{
    REAL(glClear);
    real(mask);
    RecordClear(mask);
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    REAL(glDrawElements);
    RecordDraw(mode, count, type, indices, 0);
    real(mode, count, type, indices);
}

GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    REAL(glDrawArrays);
    // Type 0 tells RecordDraw that there are no indices and that first counts.
    RecordDraw(mode, count, 0, nullptr, first);
    real(mode, first, count);
}

// Buffers the engine writes through a mapping: the engine takes the
// mapping functions from eglGetProcAddress, which hands out these.
namespace {
// A mapping in progress: the buffer it belongs to, the address GL gave and the range covered. A
// null address means that nothing is mapped.
struct sMapping {
    GLuint buffer = 0;
    uint8_t* at = nullptr;
    size_t offset = 0, length = 0;
};
// One slot per target and thread, so a buffer must be unmapped on the thread that mapped it for
// its bytes to be taken.
thread_local sMapping t_mappings[2];  // array, element array
typedef void*(GL_APIENTRY* MapBufferFn)(GLenum, GLenum);
typedef void*(GL_APIENTRY* MapBufferRangeFn)(GLenum, GLintptr, GLsizeiptr, GLbitfield);
typedef GLboolean(GL_APIENTRY* UnmapBufferFn)(GLenum);
// Filled by eglGetProcAddress before it hands out the wrapper that calls them, so the wrappers can
// call them without a test.
MapBufferFn g_mapBuffer = nullptr;
MapBufferRangeFn g_mapBufferRange = nullptr;
UnmapBufferFn g_unmapBufferOes = nullptr, g_unmapBuffer = nullptr;

sMapping* MappingOf(GLenum target)
{
    return target == GL_ARRAY_BUFFER ? &t_mappings[0] : target == GL_ELEMENT_ARRAY_BUFFER ? &t_mappings[1] : nullptr;
}

void NoteMapping(GLenum target, void* p, size_t offset, size_t length)
{
    sMapping* m = MappingOf(target);
    if (m == nullptr || p == nullptr)
        return;
    // The buffer's name is kept from the time of mapping, so the bytes go to that buffer even if
    // the binding changes before the unmapping.
    m->buffer = target == GL_ARRAY_BUFFER ? t_context.arrayBuffer : t_context.elementBuffer;
    m->at = static_cast<uint8_t*>(p);
    m->offset = offset;
    m->length = length;
    // glMapBufferOES maps the whole buffer and is told no length, so MapBuffer passes 0 and the
    // size comes from the copy that glBufferData made.
    if (length == 0) {
        sObjects& o = Objects();
        std::lock_guard<std::mutex> guard(o.lock);
        m->length = o.buffers[m->buffer].size();
    }
}

// The mapped bytes, copied before the mapping goes.
void TakeMapping(GLenum target)
{
    sMapping* m = MappingOf(target);
    if (m == nullptr || m->at == nullptr)
        return;
    sObjects& o = Objects();
    std::lock_guard<std::mutex> guard(o.lock);
    std::vector<uint8_t>& b = o.buffers[m->buffer];
    // Clearing the slot afterwards makes a second unmapping without a new mapping do nothing.
    if (m->offset + m->length <= b.size())
        std::memcpy(b.data() + m->offset, m->at, m->length);
    *m = sMapping();
}

void* GL_APIENTRY MapBuffer(GLenum target, GLenum access)
{
    void* p = g_mapBuffer(target, access);
    NoteMapping(target, p, 0, 0);
    return p;
}

void* GL_APIENTRY MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    void* p = g_mapBufferRange(target, offset, length, access);
    NoteMapping(target, p, size_t(offset), size_t(length));
    return p;
}

GLboolean GL_APIENTRY UnmapBufferOes(GLenum target)
{
    // Must come before the real call, after which the mapped address is no longer valid.
    TakeMapping(target);
    return g_unmapBufferOes(target);
}

GLboolean GL_APIENTRY UnmapBuffer(GLenum target)
{
    TakeMapping(target);
    return g_unmapBuffer(target);
}
}  // namespace

EGLAPI __eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* name)
{
    REAL(eglGetProcAddress);
    __eglMustCastToProperFunctionPointerType p = real(name);
    // A function the driver lacks stays null, so the game still sees that it is missing and gets
    // no wrapper with nothing behind it.
    if (p == nullptr || name == nullptr)
        return p;
    typedef __eglMustCastToProperFunctionPointerType Fn;
    // For the mapping functions the driver's pointer is kept and the wrapper given in its place.
    // The OES and core names of unmapping have a pointer each, as the game may ask for either.
    if (std::strcmp(name, "glMapBufferOES") == 0) {
        g_mapBuffer = reinterpret_cast<MapBufferFn>(p);
        return reinterpret_cast<Fn>(&MapBuffer);
    }
    if (std::strcmp(name, "glMapBufferRange") == 0) {
        g_mapBufferRange = reinterpret_cast<MapBufferRangeFn>(p);
        return reinterpret_cast<Fn>(&MapBufferRange);
    }
    if (std::strcmp(name, "glUnmapBufferOES") == 0) {
        g_unmapBufferOes = reinterpret_cast<UnmapBufferFn>(p);
        return reinterpret_cast<Fn>(&UnmapBufferOes);
    }
    if (std::strcmp(name, "glUnmapBuffer") == 0) {
        g_unmapBuffer = reinterpret_cast<UnmapBufferFn>(p);
        return reinterpret_cast<Fn>(&UnmapBuffer);
    }
    return p;
}

EGLAPI EGLBoolean EGLAPIENTRY eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    REAL(eglSwapBuffers);
    // Called before the real swap, so what was drawn up to here belongs to the frame that ends. It
    // runs on the thread that swaps, whose viewport EndFrame reads; at the last frame this call
    // also waits for the file to be written.
    EndFrame();
    return real(display, surface);
}

}  // extern "C"

/*
 * Builds GLSL programs from a single source text and feeds their uniforms. cShaderEffectImpl
 * splits the text at a marker, compiles and links the two halves, and caches attribute locations
 * and light variables. cShaderVariable ties a uniform location to its program and makes that
 * program current before writing. cShaderEffect adds matrix, colour and texture-offset uniforms;
 * its BeginEffect sends only values that changed, using a write counter per program to notice
 * uniforms set by someone else. The current program and the selected effect are tracked across
 * effects, so releasing a program also clears what refers to it.
 */
#include "shader_effect.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "graphics.h"
#include "log.h"
#include "stream.h"

namespace {

constexpr int kLightVariables = 3;
// The index of a name is also the texture unit Select assigns to it. Raising kSamplerCount needs
// more names here: missing entries would be null pointers, and Select makes a std::string of each.
const char* const kSamplerNames[cShaderEffectImpl::kSamplerCount] = {"g_Samp0", "g_Samp1", "g_Samp2",
                                                                      "g_Samp3"};

void LockDevice()
{
    Singletone<cGraphics>::instance()->Lock();
}

// GL names can only be deleted while the device (and its contexts) lives;
// after the device's teardown they went with the contexts.
bool DeviceAlive()
{
    // Looks at the static pointer itself instead of calling instance(), so the question can be
    // asked during teardown.
    return Singletone<cGraphics>::sm_pInstance != nullptr && Singletone<cGraphics>::m_bReady;
}

// GL's info log of a shader or program, trimmed of trailing line breaks.
std::string ShaderInfoLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating zero in the length, so 1 already means an empty log.
    if (length <= 1)
        return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, &log[0]);
    // The written count leaves out the terminating zero. A log of "error" plus a line break has
    // length 7 and written 6; it is cut to 6 here and to 5 by the loop below.
    log.resize(written > 0 ? static_cast<size_t>(written) : 0);
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
        log.pop_back();
    return log;
}

std::string ProgramInfoLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, &log[0]);
    log.resize(written > 0 ? static_cast<size_t>(written) : 0);
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
        log.pop_back();
    return log;
}

// The engine's matrices are row-major with row vectors; GL reads column-major
// data.  Handing GL the transposed data makes GLSL's m[c][r] the engine's
// element (r, c), so shaders apply the same transform as `v * m`.
void TransposeInto(const float* src, int n, float* dst)
{
    // src and dst must not overlap. For n = 4 the translation in src[12], src[13], src[14] lands
    // in dst[3], dst[7], dst[11].
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            dst[c * n + r] = src[r * n + c];
}

}  // namespace

// ---------------------------------------------------------------------------
// cShaderVariable

bool cShaderEffectImpl::m_rebindVB = false;

cShaderVariable::cShaderVariable(cShaderEffectImpl* effect, unsigned int program, const std::string& name)
    : m_effect(effect), m_program(program)
{
    // GL answers -1 for a name the linked program does not use, including a uniform the compiler
    // dropped. The location holds for this program only, so variables have to be fetched again
    // after a reload.
    if (m_program != 0)
        m_location = glGetUniformLocation(m_program, name.c_str());
}

// The base is built afresh instead of being copied from the other object; only the link to the
// uniform carries over. Copies write to the same uniform and share its program's write count.
cShaderVariable::cShaderVariable(const cShaderVariable& other)
    : GlesGraphicsObject(), m_effect(other.m_effect), m_program(other.m_program), m_location(other.m_location)
{
}

cShaderVariable& cShaderVariable::operator=(const cShaderVariable& other)
{
    m_effect = other.m_effect;
    m_program = other.m_program;
    m_location = other.m_location;
    return *this;
}

cShaderVariable::~cShaderVariable() = default;

void cShaderVariable::Invalidate()
{
    LOG_MESSAGE("void cShaderVariable::Invalidate()");
}

void cShaderVariable::Validate()
{
    LOG_MESSAGE("void cShaderVariable::Validate()");
}

namespace {

// Write counts by program name: a flat table for the small names GL gives
// out, a map for any other.
// (Plain zero-initialised storage: counted on every uniform write, and
// never destroyed, as GL objects of singletons go during the exit teardown.)
constexpr unsigned int kFlatWriteCounts = 4096;
// One counter per program name below 4096; a name reused by GL simply goes on counting from where
// the old program stopped.
unsigned long g_flatWriteCounts[kFlatWriteCounts];

unsigned long& WriteCount(unsigned int program)
{
    // Returns a reference so that Prepare can increment in place. The map creates a zero counter
    // at first use of a name, and its references stay valid when it grows.
    if (program < kFlatWriteCounts)
        return g_flatWriteCounts[program];
    static std::unordered_map<unsigned int, unsigned long>* other = new std::unordered_map<unsigned int, unsigned long>();
    return (*other)[program];
}

}  // namespace

unsigned long cShaderVariable::WritesTo(unsigned int program) { return WriteCount(program); }

// Gate of all the setters: false means the uniform is absent and GL is left untouched. Otherwise
// the program is made current, because glUniform calls write to the current program and a location
// means nothing in another one. The count goes up so that cShaderEffect::BeginEffect can tell that
// its record of sent values may be stale.
bool cShaderVariable::Prepare() const
{
    if (m_location == -1)
        return false;
    MyGlUseProgram(static_cast<int>(m_program));
    ++WriteCount(m_program);
    return true;
}

void cShaderVariable::SetValue(bool value)
{
    // GLSL bools have no setter of their own in GL; the integer call is accepted for them.
    if (Prepare())
        glUniform1i(m_location, value ? 1 : 0);
}

void cShaderVariable::SetValue(float value)
{
    if (Prepare())
        glUniform1f(m_location, value);
}

void cShaderVariable::SetValue(const cVector2d& value)
{
    if (Prepare())
        glUniform2f(m_location, value.x, value.y);
}

void cShaderVariable::SetValue(const cVector3d& value)
{
    if (Prepare())
        glUniform3f(m_location, value.x, value.y, value.z);
}

void cShaderVariable::SetValue(const cVector4d& value)
{
    if (Prepare())
        glUniform4f(m_location, value.x, value.y, value.z, value.w);
}

void cShaderVariable::SetValue(const sColor& value)
{
    if (Prepare())
        glUniform4f(m_location, value.r, value.g, value.b, value.a);
}

void cShaderVariable::SetValue(const cMatrix3x3& value)
{
    if (!Prepare())
        return;
    // OpenGL ES 2 accepts only GL_FALSE as the transpose argument, so the transposing is done here
    // on the CPU.
    float t[9];
    TransposeInto(value.m, 3, t);
    glUniformMatrix3fv(m_location, 1, GL_FALSE, t);
}

void cShaderVariable::SetValue(const cMatrix4x4& value)
{
    if (!Prepare())
        return;
    float t[16];
    TransposeInto(value.m, 4, t);
    glUniformMatrix4fv(m_location, 1, GL_FALSE, t);
}

void cShaderVariable::SetArray(const cVector2d* values, unsigned long count)
{
    // The arguments are tested before Prepare, so an empty array neither switches programs nor
    // counts as a write.
    if (values == nullptr || count == 0 || !Prepare())
        return;
    // Passing the address of the first x relies on cVector2d being exactly two floats with no
    // padding, so that count elements form one run of 2 * count floats.
    glUniform2fv(m_location, static_cast<GLsizei>(count), &values->x);
}

void cShaderVariable::SetArray(const cVector4d* values, unsigned long count)
{
    if (values == nullptr || count == 0 || !Prepare())
        return;
    glUniform4fv(m_location, static_cast<GLsizei>(count), &values->x);
}

void cShaderVariable::SetTextureId(int unit)
{
    // A sampler uniform takes the number of the texture unit, not the GL name of a texture.
    if (Prepare())
        glUniform1i(m_location, unit);
}

// ---------------------------------------------------------------------------
// cShaderEffectImpl

cShaderEffectImpl::cShaderEffectImpl(cMemoryStream& source)
{
    // -1 is GL's own answer for an absent attribute, so a program that fails to build looks like
    // one without attributes.
    for (int& a : m_attribs)
        a = -1;
    // Loading needs a current GL context, hence the lock first. A failed load leaves m_program at
    // 0: the variables then ignore writes and the attribute lookups give -1.
    LockDevice();
    m_program = LoadProgram(source);
    VariablesInit();
}

cShaderEffectImpl::~cShaderEffectImpl()
{
    ReleaseProgram();
}

// Leaves the effect as if no program had been loaded, ready for destruction or for ReLoad. The
// bookkeeping is cleared even when the device is gone; only the GL calls depend on it.
void cShaderEffectImpl::ReleaseProgram()
{
    // Select compares m_effect with this, so a pointer left behind could make a new effect at the
    // same address look already selected.
    if (m_effect == this)
        m_effect = nullptr;
    if (m_program != 0 && DeviceAlive()) {
        LockDevice();
        if (static_cast<unsigned int>(m_programId) == m_program) {
            // Deleting the program in use would leave it alive until another
            // is made current; forget it so the next use re-selects.
            glUseProgram(0);
            m_programId = 0;
        }
        glDeleteProgram(m_program);
    }
    m_program = 0;
    // A new program may get this one's name, and a new effect this address.
    ForgetBufferBindings();
    for (int& a : m_attribs)
        a = -1;
    // The light variables still carry the old program's name and locations; default ones keep a
    // late write from reaching whatever program gets that name next.
    m_lightPos = cShaderVariable();
    m_lightDif = cShaderVariable();
    m_lightAmbient = cShaderVariable();
}

void cShaderEffectImpl::ReLoad(cMemoryStream& source)
{
    // The old program goes before the new source is compiled, so a source that fails to build
    // leaves the effect without a program.
    ReleaseProgram();
    LockDevice();
    m_program = LoadProgram(source);
    VariablesInit();
    // Sampler units are stored in the program object and the new one starts with all of them at 0,
    // so the next Select has to assign them again.
    m_samplersAssigned = false;
}

// Cuts the text at the first marker: what precedes it is the vertex shader, what follows its line
// the fragment shader. "V", line break, marker, line break, "F" gives "V" with its line break and
// "F". When it returns false the output strings are untouched.
bool cShaderEffectImpl::SplitSource(const char* text, unsigned long size, std::string& vertex,
                                    std::string& fragment)
{
    if (text == nullptr || size == 0)
        return false;
    const size_t markerLength = std::strlen(kFragmentShaderMarker);
    const char* end = text + size;
    const char* found = nullptr;
    // The remaining length is checked before each comparison, so memcmp does not read past the
    // end; a text shorter than the marker skips the loop altogether.
    for (const char* p = text; static_cast<size_t>(end - p) >= markerLength; ++p) {
        if (std::memcmp(p, kFragmentShaderMarker, markerLength) == 0) {
            found = p;
            break;
        }
    }
    if (found == nullptr)
        return false;
    vertex.assign(text, found);
    // Skip the marker and the one character that ends its line.
    const char* fragmentStart = found + markerLength;
    // A marker that ends the text has no character to skip, and the fragment part comes out empty.
    if (fragmentStart < end)
        ++fragmentStart;
    fragment.assign(fragmentStart, end);
    return true;
}

// Takes the whole buffer of the stream, not what follows its read position, so LoadProgram can
// call it twice on one stream and get both halves. Returns 0 after logging; otherwise the caller
// owns the shader object.
unsigned int cShaderEffectImpl::LoadShader(cMemoryStream& source, unsigned int shaderType)
{
    const char* kind = shaderType == GL_VERTEX_SHADER ? "vertex" : "fragment";
    std::string vertex, fragment;
    if (!SplitSource(reinterpret_cast<const char*>(source.data()), source.size(), vertex, fragment)) {
        LOG_ERROR("Shader source has no \"%s\" line: %s shader not built", kFragmentShaderMarker, kind);
        return 0;
    }
    GLuint shader = glCreateShader(shaderType);
    if (shader == 0) {
        LOG_ERROR("glCreateShader failed for the %s shader", kind);
        return 0;
    }
    const std::string& text = shaderType == GL_VERTEX_SHADER ? vertex : fragment;
    const GLchar* str = text.data();
    const GLint length = static_cast<GLint>(text.size());
    // The length is passed explicitly, so GL does not look for a terminating zero.
    glShaderSource(shader, 1, &str, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        const std::string log = ShaderInfoLog(shader);
        LOG_ERROR("The %s shader does not compile: %s", kind, log.empty() ? "(no info log)" : log.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Each failure path deletes what was created before it, so 0 means nothing is left behind in GL.
// On success the caller owns the program.
unsigned int cShaderEffectImpl::LoadProgram(cMemoryStream& source)
{
    GLuint vs = LoadShader(source, GL_VERTEX_SHADER);
    if (vs == 0)
        return 0;
    GLuint fs = LoadShader(source, GL_FRAGMENT_SHADER);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    if (program == 0) {
        LOG_ERROR("glCreateProgram failed");
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The shader objects stay attached to a linked program; deleting them
    // now frees them together with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (linked != GL_TRUE) {
        const std::string log = ProgramInfoLog(program);
        LOG_ERROR("The shader program does not link: %s", log.empty() ? "(no info log)" : log.c_str());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void cShaderEffectImpl::VariablesInit()
{
    // Also run with program 0; the lookups then do not ask GL, and the variables stay without a
    // location.
    m_lightPos = GetVariable("g_vLightPos");
    m_lightDif = GetVariable("g_vLightDif");
    m_lightAmbient = GetVariable("g_vLightAmbient");
    static_assert(kLightVariables == 3, "three light variables");

    for (int& a : m_attribs)
        a = -1;
    if (m_program == 0)
        return;
    m_attribs[ATTRIB_POSITION] = glGetAttribLocation(m_program, "a_position");
    m_attribs[ATTRIB_NORMAL] = glGetAttribLocation(m_program, "a_normal");
    m_attribs[ATTRIB_BINORMAL] = glGetAttribLocation(m_program, "a_binormal");
    m_attribs[ATTRIB_TANGENT] = glGetAttribLocation(m_program, "a_tangent");
    char name[32];
    for (int i = 0; i < kColorSets; ++i) {
        snprintf(name, sizeof(name), "a_color%d", i);
        // The sets are addressed as ATTRIB_COLOR0 + i, so their slots must be consecutive in the
        // enumeration; the same goes for the texture coordinates.
        m_attribs[ATTRIB_COLOR0 + i] = glGetAttribLocation(m_program, name);
    }
    for (int i = 0; i < kTexCoordSets; ++i) {
        snprintf(name, sizeof(name), "a_texCoord%d", i);
        m_attribs[ATTRIB_TEXCOORD0 + i] = glGetAttribLocation(m_program, name);
    }
}

cShaderVariable cShaderEffectImpl::GetVariable(const std::string& name)
{
    return cShaderVariable(this, m_program, name);
}

int cShaderEffectImpl::GetAttribLocation(int slot) const
{
    return slot >= 0 && slot < ATTRIB_COUNT ? m_attribs[slot] : -1;
}

int cShaderEffectImpl::GetColorLocation(int index) const
{
    // Checks the index against the number of colour sets, not the final slot against the table;
    // otherwise a too large index would return the location of some other attribute.
    return index >= 0 && index < kColorSets ? m_attribs[ATTRIB_COLOR0 + index] : -1;
}

int cShaderEffectImpl::GetTexCoordLocation(int index) const
{
    return index >= 0 && index < kTexCoordSets ? m_attribs[ATTRIB_TEXCOORD0 + index] : -1;
}

bool cShaderEffectImpl::BeginEffect()
{
    MyGlUseProgram(static_cast<int>(m_program));
    Select();
    return true;
}

void cShaderEffectImpl::Select()
{
    // Attribute locations may differ from program to program, so a change of effect raises
    // m_rebindVB; selecting the same effect again leaves the flag as it is.
    if (m_effect != this)
        m_rebindVB = true;
    m_effect = this;
    if (!m_samplersAssigned) {
        // GL keeps uniform values in the program, so assigning unit n to sampler n once lasts
        // until ReLoad brings a new program.
        m_samplersAssigned = true;
        for (int n = 0; n < kSamplerCount; ++n)
            GetVariable(kSamplerNames[n]).SetTextureId(n);
    }
}

bool cShaderEffectImpl::EndEffect()
{
    // The program and m_effect stay selected, so beginning the same effect again does not raise
    // m_rebindVB.
    return false;
}

// ---------------------------------------------------------------------------
// cShaderEffect

cShaderEffect::cShaderEffect(cMemoryStream& source) : cShaderEffectImpl(source)
{
    // While the base constructor runs, a call to VariablesInit reaches the base version, virtual
    // or not, so the uniforms of this class are looked up here.
    VariablesInit();
}

cShaderEffect::~cShaderEffect() = default;

void cShaderEffect::ReLoad(cMemoryStream&)
{
}

void cShaderEffect::VariablesInit()
{
    // Emptied first so that a repeated call does not append a second set: index n has to stay the
    // texture unit.
    m_textureOffsets.clear();
    char name[32];
    for (int n = 0; n < kSamplerCount; ++n) {
        snprintf(name, sizeof(name), "g_TextureOffset%d", n);
        m_textureOffsets.push_back(GetVariable(name));
    }
    m_world = GetVariable("g_mWorld");
    m_view = GetVariable("g_mView");
    m_proj = GetVariable("g_mProj");
    m_worldViewProj = GetVariable("g_mWorldViewProj");
    m_viewProj = GetVariable("g_mViewProj");
    m_color = GetVariable("g_cColor");
}

// value and data must describe the same thing: value picks the SetValue overload, data is its
// floats for the comparison. The comparison is bitwise, so 0.0 and -0.0 count as different and a
// NaN equals itself. count must fit sent.values; the largest used here is 16, for a 4x4 matrix.
template <class T>
void cShaderEffect::Send(cShaderVariable& variable, sSent& sent, const T& value, const float* data, int count)
{
    if (!variable.IsValid())
        return;
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    if (sent.valid && std::memcmp(sent.values, data, bytes) == 0)
        return;
    variable.SetValue(value);
    std::memcpy(sent.values, data, bytes);
    sent.valid = true;
}

bool cShaderEffect::BeginEffect()
{
    cGraphics* device = Singletone<cGraphics>::instance();
    const unsigned int program = GetProgram();
    // If the count was 7 after the last BeginEffect and a light variable has been set since, it is
    // now 8, and the values remembered as sent can no longer be relied on.
    if (program != m_sentProgram || cShaderVariable::WritesTo(program) != m_sentWrites) {
        // Another program, or something else set a uniform of this one:
        // send everything.
        m_sentProgram = program;
        for (sSent* sent : {&m_sentColor, &m_sentWorld, &m_sentView, &m_sentProj, &m_sentWorldViewProj,
                            &m_sentViewProj})
            sent->valid = false;
        for (sSent& sent : m_sentOffsets)
            sent.valid = false;
        // With the seen serials at 0, any other serial from the device counts as a change and its
        // group is sent below.
        m_seenWorld = m_seenTransform = m_seenTexture = 0;
    }
    // What the device's change counts say is as it was last time is not
    // even compared.
    const uint64_t textures = device->GetTextureSerial();
    if (textures != m_seenTexture) {
        m_seenTexture = textures;
        for (int n = 0; n < static_cast<int>(m_textureOffsets.size()) && n < kSamplerCount; ++n) {
            if (device->GetTexture(n) != nullptr) {
                const cMatrix3x3 offset(device->GetTextureMatrix(n));
                Send(m_textureOffsets[n], m_sentOffsets[n], offset, offset.m, 9);
            }
        }
    }
    // The colour is compared on every call, as no change count is consulted for it.
    const sColor& color = device->m_constColor;
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    Send(m_color, m_sentColor, color, rgba, 4);
    const uint64_t world = device->GetWorldSerial();
    const uint64_t transform = device->GetTransformSerial();
    // Both comparisons are made before the seen serials are overwritten, because the combined
    // matrix further down needs to know about either change.
    const bool worldChanged = world != m_seenWorld;
    const bool transformChanged = transform != m_seenTransform;
    m_seenWorld = world;
    m_seenTransform = transform;
    if (worldChanged)
        Send(m_world, m_sentWorld, device->GetWorldMatrix(), device->GetWorldMatrix().m, 16);
    if (transformChanged) {
        Send(m_view, m_sentView, device->GetViewMatrix(), device->GetViewMatrix().m, 16);
        // The projection the device draws with (orientation folded in), so
        // that world x view x projection equals g_mWorldViewProj.
        Send(m_proj, m_sentProj, device->GetProjOrientMatrix(), device->GetProjOrientMatrix().m, 16);
    }
    // Depends on the world as well as on view and projection, so either change is enough. Testing
    // IsValid first spares asking the device for a product the program has no use for.
    if ((worldChanged || transformChanged) && m_worldViewProj.IsValid()) {
        const cMatrix4x4& wvp = device->GetWorldViewProjMatrix();
        Send(m_worldViewProj, m_sentWorldViewProj, wvp, wvp.m, 16);
    }
    if (transformChanged && m_viewProj.IsValid()) {
        const cMatrix4x4& vp = device->GetViewProjMatrix();
        Send(m_viewProj, m_sentViewProj, vp, vp.m, 16);
    }
    // Read after the sends above, which raise the count themselves; an earlier reading would make
    // the next call take them for foreign writes and send everything again.
    m_sentWrites = cShaderVariable::WritesTo(program);
    return cShaderEffectImpl::BeginEffect();
}

bool cShaderEffect::EndEffect()
{
    return cShaderEffectImpl::EndEffect();
}

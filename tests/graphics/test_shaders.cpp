// Shader effects and shader variables: splitting shader text files, building
// the game's shader files, refusing bad sources with GL's info log, freeing
// GL objects, uniform uploads, effect selection and the standard uniforms,
// and a coloured quad drawn and read back.  Shader effects exist only under
// OpenGL ES 2.
//
// The shader files come from the game's data folder, found beside the test
// data folder: $ENGINE_TEST_DATA/../../data/shaders.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics.h"
#include "index_buffer.h"
#include "iphone_application.h"
#include "shader_effect.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_device.h"
#include "texture.h"
#include "vertex_buffer.h"

namespace {

// The result ends in a slash, so callers append a bare file name. With the variable unset the path
// is "tests/data/../../data/shaders/", which depends on the working directory.
std::string ShaderDataDir()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/../../data/shaders/";
}

// Adds the whole file to out, byte for byte: binary mode keeps line ends as they are on disk. If
// the file does not open, it returns false before anything is written to out.
bool ReadShaderFile(const std::string& name, cMemoryStream& out)
{
    std::ifstream in(ShaderDataDir() + name, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    out.write(s.data(), s.size());
    return true;
}

// Goes by the string's size rather than a terminating zero, so a source with zero bytes in it
// would arrive whole.
cMemoryStream StreamOf(const std::string& text)
{
    cMemoryStream s;
    s.write(text.data(), text.size());
    return s;
}

// GL shader and program objects alive in the context (both share one name
// space; Mesa hands names out from 1 upwards).
int LiveShaderObjects()
{
    // Asks GL about names 1 to 2047, since ES 2 has no call that lists its objects. A shader
    // deleted while still attached to a live program still counts, and so does a program deleted
    // while in use. Tests compare two counts rather than expect a fixed number.
    int n = 0;
    for (GLuint name = 1; name < 2048; ++name)
        if (glIsShader(name) || glIsProgram(name))
            ++n;
    return n;
}

// The position stands to the left of the matrix, so it is a row vector: x is the dot product with
// column m[0], and m[0][3] meets w = 1 and acts as the x translation. The upload tests below check
// for exactly this layout.
const char* const kFlatVertex =
    "attribute vec3 a_position;\n"
    "uniform mat4 g_mWorldViewProj;\n"
    "void main() { gl_Position = vec4(a_position, 1.0) * g_mWorldViewProj; }\n";
// GLSL ES gives fragment shaders no default precision for floats, so without the precision line
// this source would not compile.
const char* const kFlatFragment =
    "precision mediump float;\n"
    "uniform vec4 g_cColor;\n"
    "void main() { gl_FragColor = g_cColor; }\n";

// Joins the two parts in the form that SplitSource takes apart. The vertex text needs no
// particular ending, because the marker is found in mid-line too.
std::string ShaderText(const std::string& vertex, const std::string& fragment)
{
    return vertex + "//Fragment Shader\n" + fragment;
}

// A device under OpenGL ES 2 in portrait orientation (no screen rotation in
// the projection), so that clip space maps straight onto the frame.
class ShaderTest : public ::testing::Test {
protected:
    // A failed assertion or a skip here makes GoogleTest pass over the test body, so the tests can
    // use m_g without a null check. They start with the device locked.
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(kSize, kSize, GlApi::Gles2)) << m_dev.LastError();
        m_g = m_dev.Device();
        if (!m_g->IsShadersOn())
            GTEST_SKIP() << "the GL view runs without shaders";
        Singletone<ciPhoneApplication>::instance()->SetOrientation(ORIENTATION_PORTRAIT);
        m_g->Lock();
    }

    // The pixel positions probed in the drawing test are worked out for this size; another value
    // would move the quads' edges away from them.
    static constexpr int kSize = 64;
    cTestDevice m_dev;
    // Borrowed from m_dev in SetUp and null until then; the tests never delete it.
    cGraphics* m_g = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Splitting shader text files (no GL needed).

TEST(ShaderSource, SplitsAtTheFirstMarkerAndRefusesFilesWithoutOne)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string vertex;
        std::string fragment;
    };
    // The marker is 17 characters long, and one character after it is dropped, whether LF or CR.
    // The row with zero bytes passes its length because a plain literal would end at the first
    // zero: 3 bytes before the marker, 17 for it, 1 line break and 3 after make 24.
    const Case cases[] = {
        {"plain", "A//Fragment Shader\nB", true, "A", "B"},
        {"marker first", "//Fragment Shader\nB", true, "", "B"},
        {"marker last, no line break", "A//Fragment Shader", true, "A", ""},
        {"CR LF skips only the CR", "A//Fragment Shader\r\nB", true, "A", "\nB"},
        {"second marker stays in the fragment", "A//Fragment Shader\nB//Fragment Shader\nC", true, "A",
         "B//Fragment Shader\nC"},
        {"bytes after a zero are kept", std::string("A\0x//Fragment Shader\nB\0y", 24), true,
         std::string("A\0x", 3), std::string("B\0y", 3)},
        {"no marker", "void main() {}\n", false, "", ""},
        {"marker cut short at the end", "A//Fragment Shade", false, "", ""},
        {"empty", "", false, "", ""},
    };
    for (const Case& c : cases) {
        // A known filler rather than empty strings: on refusal both outputs must come back as they
        // went in, and an output that was merely cleared would otherwise pass unnoticed.
        std::string vertex = "untouched", fragment = "untouched";
        const bool ok = cShaderEffectImpl::SplitSource(c.text.data(), c.text.size(), vertex, fragment);
        EXPECT_EQ(c.ok, ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(c.vertex, vertex) << c.name;
            EXPECT_EQ(c.fragment, fragment) << c.name;
        } else {
            EXPECT_EQ("untouched", vertex) << c.name;
            EXPECT_EQ("untouched", fragment) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Building effects.

TEST_F(ShaderTest, GameShaderFilesBuildWithTheAttributesTheyUse)
{
    // The two flags say whether the linked program should have a colour 0 and a texture coordinate
    // 0 attribute. Location -1 is how GL reports an attribute that the program does not use.
    struct Case {
        const char* file;
        bool color;
        bool texCoord;
    };
    const Case cases[] = {
        {"default.glsl", false, true},
        {"color.glsl", true, true},
        {"flat.glsl", false, false},
        {"vertex_color.glsl", true, false},
    };
    for (const Case& c : cases) {
        cMemoryStream source;
        ASSERT_TRUE(ReadShaderFile(c.file, source)) << c.file << " in " << ShaderDataDir();
        // The capture has to start before the effect is built, as the build messages are written
        // during construction. It lives for one pass of the loop, so each file is judged by its
        // own log.
        StderrCapture log;
        cShaderEffect effect(source);
        const std::string text = log.Text();
        ASSERT_TRUE(effect.IsValid()) << c.file << ": " << text;
        EXPECT_EQ(std::string::npos, text.find("Error")) << c.file << ": " << text;
        EXPECT_NE(-1, effect.GetPositionLocation()) << c.file;
        EXPECT_EQ(c.color, effect.GetColorLocation(0) != -1) << c.file;
        EXPECT_EQ(c.texCoord, effect.GetTexCoordLocation(0) != -1) << c.file;
        EXPECT_EQ(-1, effect.GetColorLocation(1)) << c.file;
        EXPECT_EQ(-1, effect.GetNormalLocation()) << c.file;
        EXPECT_EQ(-1, effect.GetTexCoordLocation(8)) << c.file;  // out of range
        EXPECT_TRUE(effect.GetVariable("g_mWorldViewProj").IsValid()) << c.file;
    }
}

// The cases stop the build at different stages: compiling the vertex part, compiling the fragment
// part, linking two parts that each compile, and splitting the text. Whichever stage fails, what
// was created up to then has to be released.
TEST_F(ShaderTest, BadSourcesAreRefusedWithGlInfoLogAndLeaveNoObjects)
{
    struct Case {
        const char* name;
        std::string text;
        const char* logged;  // expected in the log
    };
    // A trailing space in the expected text has a meaning: it marks the cases where GL's info log
    // must follow on the same line. The missing marker is found before GL is involved, so its text
    // has no such space.
    const Case cases[] = {
        {"vertex syntax error", ShaderText("void main() { gl_Position = vec4(1.0) +; }\n", kFlatFragment),
         "vertex shader does not compile: "},
        {"fragment syntax error", ShaderText(kFlatVertex, "precision mediump float;\nvoid main() { oops }\n"),
         "fragment shader does not compile: "},
        {"varying the vertex shader lacks",
         ShaderText(kFlatVertex,
                    "precision mediump float;\nvarying vec4 v_missing;\n"
                    "void main() { gl_FragColor = v_missing; }\n"),
         "does not link: "},
        {"no marker", std::string(kFlatVertex) + kFlatFragment, "no \"//Fragment Shader\" line"},
    };
    // Counted once, before the first case, so an object leaked by one case also shows up in the
    // cases after it.
    const int before = LiveShaderObjects();
    for (const Case& c : cases) {
        cMemoryStream source = StreamOf(c.text);
        StderrCapture capture;
        cShaderEffect effect(source);
        const std::string log = capture.Text();
        EXPECT_FALSE(effect.IsValid()) << c.name;
        const size_t at = log.find(c.logged);
        ASSERT_NE(std::string::npos, at) << c.name << ": " << log;
        if (std::string(c.logged).back() == ' ') {
            // GL's own diagnosis follows our words on the same line.
            const std::string info = log.substr(at + std::strlen(c.logged),
                                                log.find('\n', at) - at - std::strlen(c.logged));
            // More than three characters are asked for, so an empty log or a stray line end does
            // not pass as a diagnosis. The wording itself differs between drivers and is not
            // compared.
            EXPECT_GT(info.size(), 3u) << c.name << ": " << log;
            EXPECT_EQ(std::string::npos, info.find("(no info log)")) << c.name << ": " << log;
        }
        // A refused effect is inert: no locations, variables that do nothing.
        EXPECT_EQ(-1, effect.GetPositionLocation()) << c.name;
        EXPECT_FALSE(effect.GetVariable("g_cColor").IsValid()) << c.name;
        // The refused effect is still in scope here, so its objects must already have been freed
        // when the build failed, not later by the destructor.
        EXPECT_EQ(before, LiveShaderObjects()) << c.name;
    }
}

// The first half uses cShaderEffectImpl directly because its ReLoad replaces the program, while
// cShaderEffect's ReLoad leaves the program alone. The inner scope ends the effect's life before
// the final count is taken.
TEST_F(ShaderTest, ProgramsAreDeletedWhenAnEffectGoesOrReloads)
{
    const int before = LiveShaderObjects();
    const std::string flat = ShaderText(kFlatVertex, kFlatFragment);
    {
        cMemoryStream source = StreamOf(flat);
        cShaderEffectImpl effect(source);
        ASSERT_TRUE(effect.IsValid());
        // The program, and the shader objects attached to it.
        const int live = LiveShaderObjects();
        // Guards the later comparisons: if the count did not see the effect's objects at all, they
        // would hold without proving anything.
        EXPECT_GT(live, before);
        effect.BeginEffect();  // the program is in use while it is replaced
        EXPECT_TRUE(effect.AreSamplersAssigned());

        cMemoryStream other;
        ASSERT_TRUE(ReadShaderFile("vertex_color.glsl", other));
        effect.ReLoad(other);
        ASSERT_TRUE(effect.IsValid());
        // Sampler units are stored in the program, so a new program starts without them and the
        // effect must assign them again on its next selection.
        EXPECT_FALSE(effect.AreSamplersAssigned());
        EXPECT_NE(-1, effect.GetColorLocation(0));
        // GL keeps a deleted program alive for as long as it is current. The count equals the
        // earlier one only if the old program was really let go; otherwise its objects would come
        // on top of the new ones.
        EXPECT_EQ(live, LiveShaderObjects());
    }
    EXPECT_EQ(before, LiveShaderObjects());
    // BeginEffect had made this effect the current one. Its destructor must clear the shared
    // pointer, or later selections would compare against a dead object.
    EXPECT_EQ(nullptr, GlesGraphicsObject::m_effect);

    // The standard effect keeps its program on ReLoad (a shader resource
    // reloads by building a new effect).
    cMemoryStream source = StreamOf(flat);
    cShaderEffect effect(source);
    const unsigned int program = effect.GetProgram();
    cMemoryStream other = StreamOf(flat);
    effect.ReLoad(other);
    EXPECT_EQ(program, effect.GetProgram());
    EXPECT_TRUE(glIsProgram(program));
}

// ---------------------------------------------------------------------------
// Uniforms.

TEST_F(ShaderTest, VariablesUploadEveryTypeAsTheShaderSeesIt)
{
    // Each uniform takes part in the result, because a linker may drop unused ones and their
    // location would then be -1. Reading u_a2[2] and u_a4[1] keeps the arrays active up to their
    // last element.
    const std::string vertex =
        "attribute vec3 a_position;\n"
        "uniform float u_f; uniform vec2 u_v2; uniform vec3 u_v3; uniform vec4 u_v4; uniform vec4 u_c;\n"
        "uniform mat3 u_m3; uniform mat4 u_m4; uniform bool u_b; uniform vec2 u_a2[3]; uniform vec4 u_a4[2];\n"
        "varying vec4 v;\n"
        "void main() {\n"
        "  v = vec4(u_f) + vec4(u_v2, u_v3.xy) + u_v4 + u_c + vec4(u_m3[0], 1.0) + u_m4[1]\n"
        "      + vec4(u_a2[0], u_a2[2]) + u_a4[1] + (u_b ? vec4(1.0) : vec4(0.0));\n"
        "  gl_Position = vec4(a_position, 1.0) * u_m4;\n"
        "}\n";
    const std::string fragment =
        "precision mediump float;\nvarying vec4 v;\nuniform sampler2D g_Samp2;\n"
        "void main() { gl_FragColor = v + texture2D(g_Samp2, v.xy); }\n";
    cMemoryStream source = StreamOf(ShaderText(vertex, fragment));
    cShaderEffect effect(source);
    ASSERT_TRUE(effect.IsValid());
    const GLuint program = effect.GetProgram();
    // Reads a uniform back from GL itself, not from anything the engine remembers. The buffer has
    // 16 floats because GL writes as many as the type holds, up to 16 for a mat4. The -99 filler
    // shows when nothing was written.
    auto floats = [&](const char* name, int n) {
        std::vector<float> out(16, -99.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), out.data());
        out.resize(n);
        return out;
    };

    // No effect has been begun at this point. GL sets uniforms on the current program, so SetValue
    // has to make the variable's own program current first.
    effect.GetVariable("u_f").SetValue(2.5f);
    EXPECT_EQ(std::vector<float>({2.5f}), floats("u_f", 1));
    effect.GetVariable("u_v2").SetValue(cVector2d(1, 2));
    EXPECT_EQ(std::vector<float>({1, 2}), floats("u_v2", 2));
    effect.GetVariable("u_v3").SetValue(cVector3d(1, 2, 3));
    EXPECT_EQ(std::vector<float>({1, 2, 3}), floats("u_v3", 3));
    effect.GetVariable("u_v4").SetValue(cVector4d(1, 2, 3, 4));
    EXPECT_EQ(std::vector<float>({1, 2, 3, 4}), floats("u_v4", 4));
    effect.GetVariable("u_c").SetValue(sColor(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}), floats("u_c", 4));

    GLint b = -1;
    effect.GetVariable("u_b").SetValue(true);
    glGetUniformiv(program, glGetUniformLocation(program, "u_b"), &b);
    EXPECT_EQ(1, b);

    // The engine's translation row arrives as GLSL m[0][3], m[1][3], m[2][3]
    // (GL hands matrices back column by column: m[c][r] at 4c + r).
    cMatrix4x4 m(cVector3d(7, 8, 9), cVector3d(2, 3, 4));
    m(0, 1) = 5;  // one off-diagonal element: row 0, column 1 -> m[1][0]
    effect.GetVariable("u_m4").SetValue(m);
    // Engine element (row r, column c) is expected at index 4c + r. Translation y is (3, 1), so it
    // lands at 4 + 3 = 7; the 5 at (0, 1) lands at 4. Index 1 must stay 0, which rules out a
    // transposed upload.
    const std::vector<float> m4 = floats("u_m4", 16);
    EXPECT_EQ(7, m4[0 * 4 + 3]);
    EXPECT_EQ(8, m4[1 * 4 + 3]);
    EXPECT_EQ(9, m4[2 * 4 + 3]);
    EXPECT_EQ(5, m4[1 * 4 + 0]);
    EXPECT_EQ(0, m4[0 * 4 + 1]);
    EXPECT_EQ(2, m4[0]);

    cMatrix4x4 t;
    t(3, 0) = 0.5f;  // texture translation u
    t(1, 0) = 0.25f;
    // Narrowing to 3 x 3 moves the translation from row 3 to row 2: t(3, 0) = 0.5 is read at index
    // 0 * 3 + 2 = 2. Element (1, 0) keeps its place, at index 1.
    effect.GetVariable("u_m3").SetValue(cMatrix3x3(t));
    const std::vector<float> m3 = floats("u_m3", 9);
    EXPECT_EQ(0.5f, m3[0 * 3 + 2]);  // m[0][2]: row 2 (translation), column 0
    EXPECT_EQ(0.25f, m3[0 * 3 + 1]);
    EXPECT_EQ(1.0f, m3[2 * 3 + 2]);

    const cVector2d a2[3] = {cVector2d(1, 2), cVector2d(3, 4), cVector2d(5, 6)};
    // The last element is the one read back, since an upload that ignored the count and sent just
    // the first would leave it at zero.
    effect.GetVariable("u_a2").SetArray(a2, 3);
    EXPECT_EQ(std::vector<float>({5, 6}), floats("u_a2[2]", 2));
    const cVector4d a4[2] = {cVector4d(1, 2, 3, 4), cVector4d(5, 6, 7, 8)};
    effect.GetVariable("u_a4").SetArray(a4, 2);
    EXPECT_EQ(std::vector<float>({5, 6, 7, 8}), floats("u_a4[1]", 4));

    effect.Select();  // assigns the samplers on first selection
    GLint unit = -1;
    // Samplers start out at unit 0 after linking, so a 2 here can come only from the assignment,
    // which takes the unit from the digit in the name.
    glGetUniformiv(program, glGetUniformLocation(program, "g_Samp2"), &unit);
    EXPECT_EQ(2, unit);
}

// The absent variable belongs to first while second is in use. GL ignores a set to location -1 by
// itself, so the thing to catch is a needless switch to first's program before the set.
TEST_F(ShaderTest, AbsentUniformsTouchNeitherGlNorTheCurrentProgram)
{
    cMemoryStream a = StreamOf(ShaderText(kFlatVertex, kFlatFragment));
    cMemoryStream b = StreamOf(ShaderText(kFlatVertex, kFlatFragment));
    cShaderEffect first(a), second(b);
    ASSERT_TRUE(first.IsValid() && second.IsValid());

    second.BeginEffect();
    // The engine's own record of the current program. It is checked next to GL's answer below, as
    // the two must not drift apart.
    const int current = GlesGraphicsObject::m_programId;
    ASSERT_EQ(static_cast<int>(second.GetProgram()), current);

    cShaderVariable missing = first.GetVariable("u_nothing");
    cShaderVariable copy = missing;
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(first.GetProgram(), copy.GetProgram());
    copy.SetValue(1.0f);
    copy.SetValue(cMatrix4x4());
    copy.SetTextureId(3);
    cShaderVariable().SetValue(sColor(1, 1, 1, 1));  // a default variable too

    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(current, inUse);
    EXPECT_EQ(current, GlesGraphicsObject::m_programId);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    // A present uniform of the other effect switches programs to set it.
    first.GetVariable("g_cColor").SetValue(sColor(1, 0, 0, 1));
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(static_cast<GLint>(first.GetProgram()), inUse);
}

TEST_F(ShaderTest, SelectionFlagsARebindOnlyWhenTheEffectChanges)
{
    cMemoryStream a = StreamOf(ShaderText(kFlatVertex, kFlatFragment));
    cMemoryStream b = StreamOf(ShaderText(kFlatVertex, kFlatFragment));
    cShaderEffect x(a), y(b);
    // This pointer is static and may carry over from earlier work. Clearing it makes the first
    // selection of x a change whatever ran before.
    GlesGraphicsObject::m_effect = nullptr;

    struct Step {
        cShaderEffectImpl* select;
        bool rebind;
    };
    // The fourth step goes back to an effect that was selected earlier. It must still ask for a
    // rebind, because attribute locations belong to a program and y came in between.
    const Step steps[] = {{&x, true}, {&x, false}, {&y, true}, {&x, true}, {&x, false}};
    int i = 0;
    for (const Step& s : steps) {
        // Reset by hand before each step, so a true value afterwards can only come from this
        // Select call.
        cShaderEffectImpl::m_rebindVB = false;
        s.select->Select();
        EXPECT_EQ(s.rebind, cShaderEffectImpl::m_rebindVB) << "step " << i;
        EXPECT_EQ(s.select, GlesGraphicsObject::m_effect) << "step " << i;
        ++i;
    }
}

TEST_F(ShaderTest, BeginEffectSendsTheDeviceStateAndOnlyTheBoundTextureMatrices)
{
    // Nothing is drawn with this shader; the sums exist to keep all the uniforms active, so that
    // each one has a location to read back.
    const std::string vertex =
        "attribute vec3 a_position;\n"
        "uniform mat3 g_TextureOffset0; uniform mat3 g_TextureOffset1; uniform mat3 g_TextureOffset2;\n"
        "uniform mat3 g_TextureOffset3;\n"
        "uniform mat4 g_mWorld; uniform mat4 g_mView; uniform mat4 g_mProj; uniform mat4 g_mWorldViewProj;\n"
        "uniform mat4 g_mViewProj;\n"
        "varying vec3 v;\n"
        "void main() {\n"
        "  v = g_TextureOffset0[0] + g_TextureOffset1[0] + g_TextureOffset2[0] + g_TextureOffset3[0];\n"
        "  gl_Position = vec4(a_position, 1.0) * g_mWorld * g_mView * g_mProj + \n"
        "      vec4(a_position, 1.0) * g_mWorldViewProj + vec4(a_position, 1.0) * g_mViewProj;\n"
        "}\n";
    const std::string fragment =
        "precision mediump float;\nuniform vec4 g_cColor;\nvarying vec3 v;\n"
        "void main() { gl_FragColor = g_cColor + vec4(v, 0.0); }\n";
    cMemoryStream source = StreamOf(ShaderText(vertex, fragment));
    cShaderEffect effect(source);
    ASSERT_TRUE(effect.IsValid());
    const GLuint program = effect.GetProgram();
    // Returns 16 floats whatever the type is: a mat3 fills the first 9 and a vec4 the first 4, so
    // callers index or shorten the result themselves.
    auto uniform = [&](const char* name) {
        std::vector<float> out(16, 0.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), out.data());
        return out;
    };

    std::unique_ptr<cTexture> white(cTexture::CreateWhite());
    ASSERT_TRUE(white && white->GetTextureId() != 0);
    m_g->BeginScene();
    m_g->SetTexture(0, white.get());
    m_g->SetTexture(2, white.get());
    // Unit 1 gets a matrix too although no texture is bound there. That separates "has a matrix"
    // from "has a texture": only the latter may cause an upload.
    cMatrix4x4 t0, t1, t2;
    t0(3, 0) = 0.25f;
    t1(3, 0) = 0.5f;
    t2(3, 1) = 0.75f;
    m_g->SetTextureMatrix(0, t0);
    m_g->SetTextureMatrix(1, t1);
    m_g->SetTextureMatrix(2, t2);
    // Units 1 and 3 hold no texture: their uniforms keep a marker value.
    const float marker[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    // Raw GL calls, because the marker must arrive without the effect knowing of it. The program
    // has to be current first, as glUniform calls act on the current one.
    glUseProgram(program);
    glUniformMatrix3fv(glGetUniformLocation(program, "g_TextureOffset1"), 1, GL_FALSE, marker);
    glUniformMatrix3fv(glGetUniformLocation(program, "g_TextureOffset3"), 1, GL_FALSE, marker);

    // World, view and projection are all different and none is the identity, so a uniform that
    // received the wrong matrix or product fails the comparison.
    m_g->SetWorldMatrix(cMatrix4x4(cVector3d(1, 2, 3)));
    m_g->SetViewMatrix(cMatrix4x4(cVector3d(0, 0, 10)));
    cMatrix4x4 proj;
    MatrixPerspectiveFovLH(proj, 1.0f, 1.0f, 1.0f, 100.0f);
    m_g->SetProjectionMatrix(proj);
    m_g->m_constColor = sColor(0.1f, 0.2f, 0.3f, 0.4f);

    ASSERT_TRUE(effect.BeginEffect());
    EXPECT_EQ(static_cast<int>(program), GlesGraphicsObject::m_programId);
    EXPECT_EQ(&effect, GlesGraphicsObject::m_effect);

    EXPECT_EQ(0.25f, uniform("g_TextureOffset0")[2]);  // m[0][2]: u translation
    EXPECT_EQ(0.75f, uniform("g_TextureOffset2")[5]);  // m[1][2]: v translation
    // Unit 1 was given 0.5 as its u translation, so a 9 here means that the matrix was held back
    // because the unit has no texture.
    EXPECT_EQ(9.0f, uniform("g_TextureOffset1")[2]);
    EXPECT_EQ(9.0f, uniform("g_TextureOffset3")[2]);
    std::vector<float> colour = uniform("g_cColor");
    colour.resize(4);
    EXPECT_EQ(std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}), colour);

    // Compares against the device's getters, element (r, c) at index 4c + r. This shows that the
    // right matrix was sent, but not that the getter itself is right.
    auto same = [&](const char* name, const cMatrix4x4& expected) {
        const std::vector<float> got = uniform(name);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(expected(r, c), got[c * 4 + r]) << name << " (" << r << ", " << c << ")";
    };
    same("g_mWorld", m_g->GetWorldMatrix());
    same("g_mView", m_g->GetViewMatrix());
    // The projection sent is the one with the screen orientation applied, not the matrix passed to
    // SetProjectionMatrix.
    same("g_mProj", m_g->GetProjOrientMatrix());
    same("g_mWorldViewProj", m_g->GetWorldViewProjMatrix());
    same("g_mViewProj", m_g->GetViewProjMatrix());
    // A value known by hand, independent of the getters: the world matrix moves z by 3, and (3, 2)
    // sits at index 2 * 4 + 3 = 11.
    EXPECT_EQ(3.0f, uniform("g_mWorld")[2 * 4 + 3]);  // translation z in m[2][3]
    EXPECT_FALSE(effect.EndEffect());

    // What changed since is sent again, and so is what another variable of
    // the program set meanwhile; what stayed as sent is not.
    m_g->SetWorldMatrix(cMatrix4x4(cVector3d(4, 5, 6)));
    // Set behind the effect's back (not through a variable).
    const float stray[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    glUniformMatrix4fv(glGetUniformLocation(program, "g_mViewProj"), 1, GL_FALSE, stray);
    ASSERT_TRUE(effect.BeginEffect());
    same("g_mWorld", m_g->GetWorldMatrix());
    same("g_mWorldViewProj", m_g->GetWorldViewProjMatrix());
    EXPECT_EQ(7.0f, uniform("g_mViewProj")[0]);  // unchanged for the effect: not sent
    // A set through a variable makes the effect drop what it remembers having sent. The device
    // colour has not changed, yet the next BeginEffect must send it again, and g_mViewProj with
    // it, which removes the stray 7s.
    effect.GetVariable("g_cColor").SetValue(sColor(1, 1, 1, 1));
    ASSERT_TRUE(effect.BeginEffect());
    colour = uniform("g_cColor");
    colour.resize(4);
    EXPECT_EQ(std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}), colour);
    same("g_mViewProj", m_g->GetViewProjMatrix());

    // The texture is freed when the test returns, so it is taken off both units while it still
    // exists.
    m_g->SetTexture(0, nullptr);
    m_g->SetTexture(2, nullptr);
    m_g->EndScene();
}

// ---------------------------------------------------------------------------
// Drawing.

TEST_F(ShaderTest, ColouredAndTexturedQuadsAreDrawnAndReadBack)
{
    cMemoryStream flatSource, vertexColorSource;
    ASSERT_TRUE(ReadShaderFile("flat.glsl", flatSource));
    ASSERT_TRUE(ReadShaderFile("vertex_color.glsl", vertexColorSource));
    cShaderEffect flat(flatSource), vertexColor(vertexColorSource);
    ASSERT_TRUE(flat.IsValid() && vertexColor.IsValid());

    // The vertex structs must match the FVF flags of their buffers byte for byte: three floats for
    // FVF_XYZ, then four colour bytes in the order r, g, b, a for FVF_DIFFUSE.
    struct sPos {
        float x, y, z;
    };
    struct sColoured {
        float x, y, z;
        uint8_t r, g, b, a;
    };
    // Clockwise quads in clip space (the device culls counter-clockwise faces).
    const sPos centre[4] = {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    // Two quads that meet at x = 0, which is pixel column 32. The seam's corners appear twice
    // because a vertex holds one colour, and sharing them would blend green into blue.
    const sColoured halves[8] = {
        // left half green, right half blue; the constant colour tints them
        {-1, -1, 0.5f, 0, 255, 0, 255}, {-1, 1, 0.5f, 0, 255, 0, 255},
        {0, 1, 0.5f, 0, 255, 0, 255},   {0, -1, 0.5f, 0, 255, 0, 255},
        {0, -1, 0.5f, 0, 0, 255, 255},  {0, 1, 0.5f, 0, 0, 255, 255},
        {1, 1, 0.5f, 0, 0, 255, 255},   {1, -1, 0.5f, 0, 0, 255, 255},
    };
    cVertexBuffer quad(FVF_XYZ, nullptr, 0);
    quad.set(centre, 4);
    cVertexBuffer coloured(FVF_XYZ | FVF_DIFFUSE, nullptr, 0);
    coloured.set(halves, 8);

    // With all three matrices at identity, positions pass through as clip coordinates with w = 1,
    // so pixel positions can be worked out from the vertex data alone.
    auto identity = [&] {
        m_g->SetWorldMatrix(cMatrix4x4());
        m_g->SetViewMatrix(cMatrix4x4());
        m_g->SetProjectionMatrix(cMatrix4x4());
    };

    // Frame 1: a red quad in the middle of a cleared frame.
    m_g->BeginScene();
    identity();
    m_g->m_constColor = sColor(1, 0, 0, 1);
    quad.select();
    m_g->GetQuadIndexBuffer()->select();
    flat.BeginEffect();
    // Four vertices, two triangles. Both buffers and the effect have to be in place before this
    // call, and the frame is read back before EndScene.
    m_g->DrawIndexed(0, 4, 0, 2);
    flat.EndEffect();
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_dev.SaveFrame("shaders_flat_quad.png");
    m_g->EndScene();
    struct Probe {
        int x, y;
        sRGBA expected;
    };
    // Clip x = -0.5 falls on pixel (-0.5 + 1) / 2 * 64 = 16 and 0.5 on 48. So 17 and 46 lie just
    // inside the quad, while 4 and 60 lie outside and show the clear colour, whose alpha is 0 as
    // well.
    const Probe flatProbes[] = {
        {32, 32, {255, 0, 0, 255}}, {17, 17, {255, 0, 0, 255}}, {46, 46, {255, 0, 0, 255}},
        {4, 4, {0, 0, 0, 0}},       {60, 32, {0, 0, 0, 0}},     {32, 60, {0, 0, 0, 0}},
    };
    for (const Probe& p : flatProbes)
        EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.expected))
            << "flat (" << p.x << ", " << p.y << "): " << PixelText(frame, p.x, p.y);

    // Frame 2: vertex colours times a constant colour that halves green.
    m_g->BeginScene();
    identity();
    m_g->m_constColor = sColor(1, 0.5f, 1, 1);
    coloured.select();
    m_g->GetQuadIndexBuffer()->select();
    vertexColor.BeginEffect();
    m_g->DrawIndexed(0, 8, 0, 4);
    vertexColor.EndEffect();
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_dev.SaveFrame("shaders_vertex_colour_quads.png");
    m_g->m_constColor = sColor(1, 1, 1, 1);
    m_g->EndScene();
    // Green is 255 * 0.5 = 127.5, expected as 128; blue is multiplied by 1 and stays 255. Columns
    // 30 and 34 lie close to the seam on either side, and rows 2 and 61 show that the quads reach
    // top and bottom.
    const Probe colourProbes[] = {
        {2, 2, {0, 128, 0, 255}},  {30, 61, {0, 128, 0, 255}}, {34, 2, {0, 0, 255, 255}},
        {61, 61, {0, 0, 255, 255}},
    };
    for (const Probe& p : colourProbes)
        EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.expected))
            << "vertex colour (" << p.x << ", " << p.y << "): " << PixelText(frame, p.x, p.y);

    // Frame 3: the game's textured effect shows a 2 x 2 image upright over
    // the whole frame (texture row 0 at the top, v = 1 at the bottom), its
    // texture matrix moving it by half a texture.
    cMemoryStream defaultSource;
    ASSERT_TRUE(ReadShaderFile("default.glsl", defaultSource));
    cShaderEffect textured(defaultSource);
    ASSERT_TRUE(textured.IsValid());
    const uint8_t texels[16] = {255, 0, 0, 255,   0, 255, 0, 255,     // top: red, green
                                0, 0, 255, 255,   255, 255, 255, 255};  // bottom: blue, white
    cTexture image(2, 2, COLOR_FORMAT_RGBA8, texels, sizeof(texels));
    ASSERT_NE(0u, image.GetTextureId());
    struct sTextured {
        float x, y, z, u, v;
    };
    // v is 0 at clip y = 1 and 1 at y = -1, which puts the first texel row at the top of the
    // frame.
    const sTextured screen[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}};
    cVertexBuffer texturedQuad(FVF_XYZ | FVF_TEX1, nullptr, 0);
    texturedQuad.set(screen, 4);
    struct TexCase {
        float uOffset;
        sRGBA topLeft, topRight, bottomLeft, bottomRight;
    };
    // At pixel 16 u is about 0.26; moved by 0.5 it becomes 0.76, the right column. At pixel 48 it
    // goes from 0.76 to 1.26, which clamping holds at the right edge. A repeating texture would
    // wrap to 0.26 and show the left column instead.
    const TexCase texCases[] = {
        {0.0f, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}},
        // Moved by half: the left half of the frame shows the right column.
        // (The image clamps at its edge, so the right half repeats it.)
        {0.5f, {0, 255, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const TexCase& t : texCases) {
        m_g->BeginScene();
        identity();
        m_g->m_constColor = sColor(1, 1, 1, 1);
        // The texture must be bound before BeginEffect, which sends texture matrices just for
        // units that hold one; otherwise the offset would not reach the shader.
        m_g->SetTexture(0, &image);
        // Nearest filtering keeps each quarter of the frame in one pure texel colour. Linear
        // filtering would mix neighbouring texels of so small an image.
        m_g->SetSamplerState(
            0, m_g->CreateSamplerState(SamplerStateDesc(TADDRESS_CLAMP, TADDRESS_CLAMP, SAMPLE_FILTER_NEAREST)));
        cMatrix4x4 offset;
        offset(3, 0) = t.uOffset;
        m_g->SetTextureMatrix(0, offset);
        texturedQuad.select();
        m_g->GetQuadIndexBuffer()->select();
        textured.BeginEffect();
        m_g->DrawIndexed(0, 4, 0, 2);
        textured.EndEffect();
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        m_dev.SaveFrame(t.uOffset == 0.0f ? "shaders_textured_quad.png" : "shaders_textured_quad_moved.png");
        m_g->SetTexture(0, nullptr);
        m_g->EndScene();
        // One probe in the middle of each quarter, with y counted from the top of the frame, so an
        // image drawn upside down would fail in the unmoved case.
        const Probe probes[] = {{16, 16, t.topLeft}, {48, 16, t.topRight}, {16, 48, t.bottomLeft},
                                {48, 48, t.bottomRight}};
        for (const Probe& p : probes)
            EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.expected))
                << "textured, offset " << t.uOffset << " (" << p.x << ", " << p.y
                << "): " << PixelText(frame, p.x, p.y);
    }
}

#pragma once
// Shader effects and shader variables (OpenGL ES 2 only).
//
// A shader effect is one GLSL program built from one shader text file that
// holds both shaders: the vertex shader is every byte before the first line
// "//Fragment Shader", the fragment shader every byte after the line break
// that ends that line.  A file without the marker line is refused.
//
// cShaderEffectImpl builds the program, looks up the engine's fixed attribute
// names ("a_position", "a_normal", "a_binormal", "a_tangent", "a_color0/1",
// "a_texCoord0..7") and assigns the sampler uniforms "g_Samp0".."g_Samp3" to
// texture units 0 to 3 at its first Select.  cShaderEffect adds the engine's
// standard uniforms, filled from the graphics device at every BeginEffect:
// "g_TextureOffset0".."3" (mat3, the texture matrices of the units that hold a
// texture), "g_cColor" (the device's constant colour), "g_mWorld", "g_mView",
// "g_mProj", "g_mWorldViewProj" and "g_mViewProj".
//
// Matrices are uploaded so that the shader sees the engine's matrix as it is
// (row vectors, translation in the last row): GLSL element m[c][r] is the
// engine's element in row r, column c, and a shader applies a transform as
// `vector * matrix`.
//
// Effects are built on any thread (the constructor makes a GL context current
// through cGraphics::Lock); selecting them and setting uniforms belong to the
// render thread.  A compile or link failure is logged with GL's info log and
// leaves the effect with program 0: its variables have location -1 and every
// setter does nothing.  An effect deletes its GL program when it is destroyed
// or reloaded.
#include <cstdint>
#include <string>
#include <vector>

#include "gles_object.h"
#include "math_lib.h"

class cMemoryStream;
class cShaderEffectImpl;

// The marker line that separates the two shaders of a shader text file.
inline constexpr const char* kFragmentShaderMarker = "//Fragment Shader";

// Handle of one uniform of one effect's program.  A plain value: copying
// copies the effect, the program and the location.  A default-made variable,
// or one for a uniform the program lacks, has location -1 and does nothing.
class cShaderVariable : public GlesGraphicsObject
{
public:
    cShaderVariable() = default;
    cShaderVariable(cShaderEffectImpl* effect, unsigned int program, const std::string& name);
    cShaderVariable(const cShaderVariable& other);
    cShaderVariable& operator=(const cShaderVariable& other);
    ~cShaderVariable() override;

    // Each only writes its own name to the log.
    void Invalidate() override;
    void Validate() override;

    // Setters: nothing when the location is -1; otherwise the variable's
    // program is made current (MyGlUseProgram) and the value uploaded.
    void SetValue(bool value);
    void SetValue(float value);
    void SetValue(const cVector2d& value);
    void SetValue(const cVector3d& value);
    void SetValue(const cVector4d& value);
    void SetValue(const sColor& value);
    void SetValue(const cMatrix3x3& value);
    void SetValue(const cMatrix4x4& value);
    void SetArray(const cVector2d* values, unsigned long count);
    void SetArray(const cVector4d* values, unsigned long count);
    // The texture unit a sampler uniform reads.
    void SetTextureId(int unit);

    bool IsValid() const { return m_location != -1; }
    int GetLocation() const { return m_location; }
    unsigned int GetProgram() const { return m_program; }
    cShaderEffectImpl* GetEffect() const { return m_effect; }

    // How many values were set on the uniforms of `program` so far (through
    // any variable): an effect that remembers what it sent knows it still
    // stands while the count has not moved.
    static unsigned long WritesTo(unsigned int program);

private:
    // Makes the program current; false when there is nothing to set.
    bool Prepare() const;

    cShaderEffectImpl* m_effect = nullptr;  // not owned
    unsigned int m_program = 0;
    int m_location = -1;
};

// A compiled and linked shader program with the engine's attribute locations.
class cShaderEffectImpl : public GlesGraphicsObject
{
public:
    // Attribute slots, in the order of the location fields.
    enum enAttribute
    {
        ATTRIB_POSITION = 0,
        ATTRIB_NORMAL,
        ATTRIB_BINORMAL,
        ATTRIB_TANGENT,
        ATTRIB_COLOR0,
        ATTRIB_COLOR1,
        ATTRIB_TEXCOORD0,
        ATTRIB_COUNT = ATTRIB_TEXCOORD0 + 8
    };
    static constexpr int kTexCoordSets = 8;
    static constexpr int kColorSets = 2;
    static constexpr int kSamplerCount = 4;

    // Builds the program from a shader text file (cGraphics::Lock first).
    explicit cShaderEffectImpl(cMemoryStream& source);
    ~cShaderEffectImpl() override;

    cShaderEffectImpl(const cShaderEffectImpl&) = delete;
    cShaderEffectImpl& operator=(const cShaderEffectImpl&) = delete;

    // Do nothing: effects are not restored after a lost context.
    void Invalidate() override {}
    void Validate() override {}
    // Replaces the program by one built from new source (the old program is
    // deleted) and looks every name up again; the samplers are assigned
    // again at the next Select.
    virtual void ReLoad(cMemoryStream& source);

    // Program name, or 0 when the source was refused or failed to build.
    // Both leave the calling thread's context as they found it apart from the
    // objects they create; a failure is logged with GL's info log.
    static unsigned int LoadProgram(cMemoryStream& source);
    // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER; 0 on failure.
    static unsigned int LoadShader(cMemoryStream& source, unsigned int shaderType);
    // Splits a shader text file at its marker line.  False (nothing written)
    // when the marker is missing.  The fragment source starts after the one
    // character that follows the marker (the line break ending its line).
    static bool SplitSource(const char* text, unsigned long size, std::string& vertex,
                            std::string& fragment);

    // A handle of the named uniform of this effect's program.
    cShaderVariable GetVariable(const std::string& name);

    // Makes the program current, then Select; answers true.
    virtual bool BeginEffect();
    // Makes this the current effect (flagging a vertex-layout re-bind when it
    // changes) and assigns the samplers once.
    void Select();
    // Nothing; answers false.
    virtual bool EndEffect();

    unsigned int GetProgram() const { return m_program; }
    bool IsValid() const { return m_program != 0; }
    bool AreSamplersAssigned() const { return m_samplersAssigned; }

    // Attribute locations (-1 when the program has no such attribute).
    int GetAttribLocation(int slot) const;
    int GetPositionLocation() const { return m_attribs[ATTRIB_POSITION]; }
    int GetNormalLocation() const { return m_attribs[ATTRIB_NORMAL]; }
    int GetBinormalLocation() const { return m_attribs[ATTRIB_BINORMAL]; }
    int GetTangentLocation() const { return m_attribs[ATTRIB_TANGENT]; }
    int GetColorLocation(int index) const;     // 0 or 1
    int GetTexCoordLocation(int index) const;  // 0 to 7

    // Uniforms kept for light code; the effect never sets them.
    cShaderVariable& GetLightPosVariable() { return m_lightPos; }
    cShaderVariable& GetLightDiffuseVariable() { return m_lightDif; }
    cShaderVariable& GetLightAmbientVariable() { return m_lightAmbient; }

    // Set whenever the selected effect changes, so that the next vertex
    // buffer bind re-binds its attributes to the new effect's locations; the
    // vertex-buffer code clears it once it has re-bound.
    static bool m_rebindVB;

protected:
    // Deletes the program (under cGraphics::Lock) and resets every location.
    void ReleaseProgram();

private:
    void VariablesInit();

    unsigned int m_program = 0;
    int m_attribs[ATTRIB_COUNT];
    bool m_samplersAssigned = false;
    cShaderVariable m_lightPos;
    cShaderVariable m_lightDif;
    cShaderVariable m_lightAmbient;
};

// An effect with the engine's standard uniforms.
class cShaderEffect : public cShaderEffectImpl
{
public:
    explicit cShaderEffect(cMemoryStream& source);
    ~cShaderEffect() override;

    // Does nothing for this class (a shader resource reloads by building a
    // new effect).
    void ReLoad(cMemoryStream& source) override;

    // Sets the standard uniforms from the graphics device, then the base
    // BeginEffect.  A value equal to the one this effect sent last is not
    // sent again, unless something else set a uniform of the program since.
    bool BeginEffect() override;
    bool EndEffect() override;

private:
    void VariablesInit();

    // The last value sent to one uniform.
    struct sSent
    {
        bool valid = false;
        float values[16];
    };
    // Sets the variable to the `count` floats unless they were sent last.
    template <class T>
    void Send(cShaderVariable& variable, sSent& sent, const T& value, const float* data, int count);

    sSent m_sentOffsets[kSamplerCount];
    sSent m_sentColor, m_sentWorld, m_sentView, m_sentProj, m_sentWorldViewProj, m_sentViewProj;
    unsigned int m_sentProgram = 0;  // the program they were sent to
    unsigned long m_sentWrites = 0;  // its write count after the last BeginEffect
    // The device's change counts as BeginEffect last saw them (0: never).
    uint64_t m_seenWorld = 0, m_seenTransform = 0, m_seenTexture = 0;

    std::vector<cShaderVariable> m_textureOffsets;  // "g_TextureOffset0".."3"
    cShaderVariable m_world;
    cShaderVariable m_view;
    cShaderVariable m_proj;
    cShaderVariable m_worldViewProj;
    cShaderVariable m_viewProj;
    cShaderVariable m_color;
};

#pragma once
// Post-effect passes.
//
// A pass draws one texture through a shader into another: it makes the
// output render target current (null: the top of the device's render-target
// stack, or the screen), sets the viewport to the output's used size, sets its
// shader's uniforms, binds the input on unit 0 with a clamp-to-edge, linear
// sampler, draws the unit full-screen quad without blending (the pass writes
// its output) and puts the screen viewport back.  The render target stays as
// the pass set it.  A pass without an input logs an error and draws nothing.
//
// Kinds (and the game's shader files they are made with):
//   cDownSample4ShaderAlg     "downsample4": a 4 x 4 box average into a
//                             quarter-size target;
//   cGaussBlurShaderAlg       "gaussblur": five taps along one axis with the
//                             normal weights of sigma 0.8;
//   cTextureBlenderShaderAlg  "textureblender": factor 1 x texture 0 +
//                             factor 2 x texture 1;
//   cPosteffectAlg            any shader, drawn into a cleared target.
//
// The shaders read the quad's texture coordinates (0..1 over the used part of
// the texture, v = 0 at the top of the picture) through "g_TextureOffset0"
// (and "g_TextureOffset1" for the blender's second texture): each pass sets
// the device's texture matrix of the units it binds to the texture's scale,
// so padded textures and render targets (stored bottom row first) are read
// the right way up.  The sample offsets are in the same 0..1 units.  The
// game's shaders never read a texture's padding: taps beyond a picture's
// edge read its edge texels.
//
// Passes need OpenGL ES 2.  A shader name that does not resolve (no shader
// resource of that name, as always under OpenGL ES 1.1) gives a pass whose
// variables do nothing and which draws the plain quad with the input bound.
// Everything here runs on the render thread while the scene is drawn.
#include <string>
#include <vector>

#include "math_lib.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "shader_resource.h"

class cTexture;

class cShaderAlg {
public:
    explicit cShaderAlg(const std::string& shaderName);
    virtual ~cShaderAlg();

    cShaderAlg(const cShaderAlg&) = delete;
    cShaderAlg& operator=(const cShaderAlg&) = delete;

    // The shader's effect around cFullScreenQuad::Draw(false); without a
    // shader only the quad.  Blending is off for the draw (the pass writes
    // its output) and the blend state is put back after it.
    virtual void render();
    // A new render target (format 2, padded to powers of two) suited as the
    // pass's output; the caller owns it.
    virtual cTexture* createCompatibleTexture() const = 0;
    // Runs the pass from `input` into `output` (null: the top of the
    // render-target stack, or the screen).
    virtual void Execute(cTexture* input, cTexture* output) = 0;

    // cGraphics::SetViewport with (0, 0, used width, used height, 0..1) of the
    // target; null: the device's screen viewport.
    void SetViewport(cTexture* target);
    // The target's used size; null: the device's logical screen size.
    cVector2d GetOutputSize(cTexture* target) const;

    // The shader's effect, or null.
    cShaderEffect* GetEffect() const;
    const res_ptr<cShaderResource>& GetShader() const { return m_shader; }

protected:
    // A uniform of the shader's effect (location -1 without one).
    cShaderVariable GetShaderVariable(const std::string& name);
    // Render target made current and its viewport.
    void BeginOutput(cTexture* output);
    // Clamp-to-edge, linear sampler on `unit`, the texture bound there and
    // its texture matrix set to the texture's scale.
    void BindInput(int unit, cTexture* texture);

    res_ptr<cShaderResource> m_shader;
};

// Width and height of a quarter of the screen viewport (each side / 4).
class cDownSample4ShaderAlg : public cShaderAlg {
public:
    explicit cDownSample4ShaderAlg(const std::string& shaderName);
    ~cDownSample4ShaderAlg() override;

    cTexture* createCompatibleTexture() const override;
    void Execute(cTexture* input, cTexture* output) override;

    // The four offsets sent as "g_TextureOffsets" for an input of w x h:
    // (0, 0), (2/w, 0), (0, 2/h), (2/w, 2/h).
    static void GetTextureOffsets(float w, float h, cVector2d offsets[4]);

    cShaderVariable m_textureOffsets;  // "g_TextureOffsets"
};

class cGaussBlurShaderAlg : public cShaderAlg {
public:
    cGaussBlurShaderAlg(const std::string& shaderName, bool horizontal);
    ~cGaussBlurShaderAlg() override;

    cTexture* createCompatibleTexture() const override;
    void Execute(cTexture* input, cTexture* output) override;

    // Five offsets k / width (horizontal) or k / height (vertical) for
    // k = -2..2, and the normal weights of sigma 0.8 at k, normalised to add
    // up to 1 (the same value in all four components).
    static void GetSampleOffsets_GaussBlur(int width, int height, std::vector<cVector2d>& offsets,
                                           std::vector<cVector4d>& weights, bool horizontal);
    // (-0.5 / W, 0.5 / H) for an output of W x H: the half-texel shift of
    // rasterisers whose pixel centres lie on integer coordinates.  The game's
    // blur shader does not apply it (GL's pixel centres lie halfway).
    static cVector2d GetVerticesOffset(const cVector2d& outputSize);

    bool m_horizontal = false;
    cShaderVariable m_verticesOffset;  // "g_VerticesOffset"
    cShaderVariable m_sampleOffsets;   // "g_SampleOffsets"
    cShaderVariable m_sampleWeights;   // "g_SampleWeights"
    std::vector<cVector2d> m_offsets;  // of the last Execute
    std::vector<cVector4d> m_weights;  // of the last Execute
};

// factor 1 x input (unit 0) + factor 2 x the second texture (unit 1).
class cTextureBlenderShaderAlg : public cShaderAlg {
public:
    explicit cTextureBlenderShaderAlg(const std::string& shaderName);
    ~cTextureBlenderShaderAlg() override;

    // A render target of the device's logical screen size.
    cTexture* createCompatibleTexture() const override;
    void Execute(cTexture* input, cTexture* output) override;

    // Half a texel of a texture in the quad's texture coordinates
    // (0.5 / used width, 0.5 / used height); (0, 0) for null.
    static cVector2d GetHalfTexel(const cTexture* texture);

    cTexture* m_secondTexture = nullptr;  // not owned; set by the user
    cShaderVariable m_blendFactor1Var;    // "g_BlendFactor1"
    cShaderVariable m_blendFactor2Var;    // "g_BlendFactor2"
    // "g_HalfTexel0", "g_HalfTexel1": the shader keeps its coordinates half
    // a texel inside each picture, so that a magnified picture (a
    // quarter-size glow over the screen) never filters in the padding of its
    // texture at the edges.
    cShaderVariable m_halfTexel0Var;
    cShaderVariable m_halfTexel1Var;
    float m_blendFactor1 = 0.5f;
    float m_blendFactor2 = 0.5f;
};

// Any shader over the input, into an output cleared to 0 first.  The shader
// may read "g_HalfTexel0": half a texel of the input, as the blender's.
class cPosteffectAlg : public cShaderAlg {
public:
    explicit cPosteffectAlg(const std::string& shaderName);
    ~cPosteffectAlg() override;

    // A render target of the screen viewport's size.
    cTexture* createCompatibleTexture() const override;
    void Execute(cTexture* input, cTexture* output) override;

    cShaderVariable m_halfTexel0Var;  // "g_HalfTexel0"
};

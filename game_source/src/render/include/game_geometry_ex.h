#pragma once
// cGameGeometryEx ("geometryex"): a model object that, when it receives
// light (flag 4, "light_rec"), draws itself once for the directional light
// and once more for each point light and each line light that reaches its
// box, each pass with a bump-lighting shader and that light's values; the
// passes after the first add onto it (source alpha onto one).  The first
// pass lights the model by the light manager's ambient colour plus the
// directional light, so a level whose ambient and directional light add
// up to white shows its pictures as they are where no other light falls.
// Objects that receive no light draw as any geometry.
//
// Properties: "mat_specular" (text "r g b" or "r, g, b": the material's
// specular colour; anything but three numbers gives white) and "lighting_z"
// (a float taken off the object's world z when a point light's height is
// bound).
//
//     <geometryex name="board" model="board.plate" light_rec="true" mat_specular="0.4 0.4 0.4"/>
//
// Under OpenGL ES 1.1 there are no shaders: each pass tints the model by the
// light's colour and strength at the middle of the object's box, through the
// first texture stage (texture times primary colour), so the passes and
// their number are the same on both APIs.
#include <string>

#include "game_geometry.h"
#include "light_manager.h"

class cGameGeometryEx : public cGameGeometry {
public:
    static const char sm_typeKey[];  // "geometryex"
    cGameGeometryEx(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    // Binds the light shaders "m3_bump_point_light_default",
    // "m3_bump_line_light_default", "m3_bump_dir_light_default" and the
    // unlit shader "default".
    void PostLoad() override;
    // Render(true).
    void Render() override;
    // The lit passes when the object receives light and `lit` is set, else
    // one plain draw.
    void Render(bool lit);

    // White, then r, g and b from a text of exactly three numbers
    // (separated by commas and blanks).
    void SetMaterialSpecular(const std::string& text);
    const sColor& GetMaterialSpecular() const { return m_materialSpecular; }
    float GetLightingZ() const { return m_lightingZ; }

    GraphicsEx::cDirLightShader& DirShader() { return m_dirShader; }
    GraphicsEx::cPointLightShader& PointShader() { return m_pointShader; }
    GraphicsEx::cLineLightShader& LineShader() { return m_lineShader; }
    const res_ptr<cShaderResource>& UnlitShader() const { return m_unlitShader; }

    // Registers "geometryex" with the scene's object factory (making the
    // scene first when needed).
    static void RegisterClass();

protected:
    ~cGameGeometryEx() override;

    // Loads the three light wrappers from shader resources of those names.
    void LoadLightShaders(const std::string& point, const std::string& line, const std::string& dir);
    void SetUnlitShader(const std::string& name);

    GraphicsEx::cDirLightShader m_dirShader;
    GraphicsEx::cPointLightShader m_pointShader;
    GraphicsEx::cLineLightShader m_lineShader;
    res_ptr<cShaderResource> m_unlitShader;
    sColor m_materialSpecular{1.f, 1.f, 1.f, 1.f};
    float m_lightingZ = 0.f;

private:
    // One pass: the first with the model's own blending, later ones adding
    // on; `tint` colours the fixed-pipeline pass.
    void DrawPass(bool additive, const sColor& tint);
    void DrawTinted(const sColor& tint);
};

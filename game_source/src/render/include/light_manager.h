#pragma once
// The lights of the bump-lit geometry (game_geometry_ex.h): one directional
// light, point lights and line lights, kept by the light manager, and the
// wrappers of the three bump-lighting shaders that take one light's values.
//
// A point light (or line light) registers itself with the manager while it
// lives; the board owns one point light for its lifetime.  A lit object asks
// the manager for the lights that reach its box and draws one pass for each.
//
//     GraphicsEx::cPointLight light;           // now in every query
//     light.m_position = cVector3d(0, 0, -40);
//     light.SetRadius(150.f);
//     GraphicsEx::sLightList lights;
//     Singletone<GraphicsEx::cLightManager>::instance()->GetLights(box, lights);
//
//     GraphicsEx::cPointLightShader shader;
//     shader.Load(res_ptr<cShaderResource>("m3_bump_point_light_default"));
//     shader.Bind(light, heightOffset);
//
// Colours are r, g, b, a in 0..1.  Attenuation (two numbers a0, a1): a
// light reaches full strength within sqrt(a0) of itself and fades
// quadratically to nothing at sqrt(a0) + 1 / sqrt(a1) (see Attenuation).
// Game thread only.
#include <vector>

#include "math_lib.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "singleton.h"

class cShaderResource;

namespace GraphicsEx {

class cLight {
public:
    cLight() = default;
    virtual ~cLight() = default;

    sColor m_diffuse{1.f, 1.f, 1.f, 1.f};
    sColor m_specular{1.f, 1.f, 1.f, 1.f};
};

class cPointLight : public cLight {
public:
    // White, at the origin, radius 100; registered with the manager (made
    // on first use).
    cPointLight();
    // Leaves the manager's list.
    ~cPointLight() override;
    cPointLight(const cPointLight&) = delete;
    cPointLight& operator=(const cPointLight&) = delete;

    // radius = r; with d = 0.33 r the attenuation is (d * d, 1 / ((r - d)^2)).
    void SetRadius(float r);
    float GetRadius() const { return m_radius; }

    cVector3d m_position;
    cVector2d m_attenuation;
    float m_radius = 0.f;
};

// A light along a segment.  Nothing in the game makes one; it registers
// itself like a point light.
class cLineLight : public cLight {
public:
    // White, start = end = origin, range 100.
    cLineLight();
    ~cLineLight() override;
    cLineLight(const cLineLight&) = delete;
    cLineLight& operator=(const cLineLight&) = delete;

    // range = r, attenuation as a point light of radius r.
    void SetRange(float r);

    cVector3d m_start;
    cVector3d m_end;
    cVector2d m_attenuation;
    float m_range = 0.f;
};

class cDirLight : public cLight {
public:
    sColor m_third{1.f, 1.f, 1.f, 1.f};  // kept, not passed to the shaders
    cVector3d m_direction{0.f, 0.f, 1.f};
};

// What reaches one box.
struct sLightList {
    const cDirLight* m_dir = nullptr;
    std::vector<cPointLight*> m_points;
    std::vector<cLineLight*> m_lines;
};

class cLightManager : public Singletone<cLightManager> {
public:
    // The lights of a box: every point light (no test), the line lights
    // whose box (start and end grown by the range) overlaps it, and the
    // directional light.
    void GetLights(const cBoundingBox& box, sLightList& list) const;

    cDirLight& GetDirLight() { return m_dir; }
    // The light every lit surface gets whatever the lights: the
    // directional pass adds it to the directional light's diffuse colour.
    sColor m_ambient{1.f, 1.f, 1.f, 1.f};
    const std::vector<cPointLight*>& GetPointLights() const { return m_points; }
    const std::vector<cLineLight*>& GetLineLights() const { return m_lines; }

    // Called by the lights themselves.
    void Add(cPointLight* light) { m_points.push_back(light); }
    void Remove(cPointLight* light);
    void Add(cLineLight* light) { m_lines.push_back(light); }
    void Remove(cLineLight* light);

private:
    friend class Singletone<cLightManager>;
    cLightManager() = default;

    std::vector<cPointLight*> m_points;  // not owned
    std::vector<cLineLight*> m_lines;    // not owned
    cDirLight m_dir;
};

// The strength (0..1) of a light with attenuation `a` at distance `d`.
float Attenuation(const cVector2d& a, float d);
// The distance from p to the segment a..b.
float DistanceToSegment(const cVector3d& p, const cVector3d& a, const cVector3d& b);

// What the three light shaders share: the light's colours and the
// material's specular colour.
class cLightShader {
public:
    virtual ~cLightShader() = default;

    // Keeps the resource and, when it has an effect, looks the variables up
    // (the shared ones, then the kind's own); otherwise they stay unbound.
    void Load(const res_ptr<cShaderResource>& shader);
    const res_ptr<cShaderResource>& GetShader() const { return m_shader; }
    // The effect of the resource, or null.
    cShaderEffect* GetEffect() const;

    void SetMaterialSpecular(const sColor& c) { m_materialSpecular.SetValue(c); }

protected:
    virtual void LookUpOwn(cShaderEffectImpl&) {}
    void BindColors(const cLight& light);

    cShaderVariable m_lightDiffuse;
    cShaderVariable m_lightSpecular;
    cShaderVariable m_materialSpecular;
    res_ptr<cShaderResource> m_shader;
};

class cDirLightShader : public cLightShader {
public:
    void Bind(const cDirLight& light);
    // "g_LightAmbient": the manager's ambient colour, lighting every pixel
    // of the pass whichever way it faces.
    void SetAmbient(const sColor& c) { m_ambient.SetValue(c); }

protected:
    void LookUpOwn(cShaderEffectImpl& effect) override;

private:
    cShaderVariable m_dir;
    cShaderVariable m_ambient;
};

class cPointLightShader : public cLightShader {
public:
    // The light's position is bound with `offset` added to its z.
    void Bind(const cPointLight& light, float offset);

protected:
    void LookUpOwn(cShaderEffectImpl& effect) override;

private:
    cShaderVariable m_pos;
    cShaderVariable m_atten;
};

class cLineLightShader : public cLightShader {
public:
    void Bind(const cLineLight& light);

protected:
    void LookUpOwn(cShaderEffectImpl& effect) override;

private:
    cShaderVariable m_start;
    cShaderVariable m_end;
    cShaderVariable m_atten;
};

}  // namespace GraphicsEx

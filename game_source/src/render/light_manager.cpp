/*
 * Keeps the lists of living lights and copies one light's values into shader variables. Lights put
 * themselves on the manager's lists when constructed and take themselves off when destroyed, so
 * the lists hold plain pointers and own nothing. GetLights fills a caller's list from them for one
 * box. A shader wrapper needs Load before Bind, because Load looks up the variables that Bind
 * writes. Two free functions work out a light's strength and its distance from a segment on the
 * CPU.
 */
#include "light_manager.h"

#include <algorithm>
#include <cmath>

#include "shader_resource.h"

namespace GraphicsEx {

namespace {

// The attenuation of a light that reaches `r`: full within d = 0.33 r.
cVector2d AttenuationFor(float r)
{
    const float d = 0.33f * r;
    // For r = 100, d is 33 and the result is (1089, 1 / 4489): full strength up to 33, nothing
    // from 33 + 67 = 100 on. r must not be 0, since r - d is a divisor.
    return cVector2d(d * d, 1.f / ((r - d) * (r - d)));
}

template <class T>
void RemoveFirst(std::vector<T*>& list, T* item)
{
    // An item that is not in the list is ignored, and the order of the others is kept.
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

bool Overlaps(const cBoundingBox& a, const cBoundingBox& b)
{
    // The comparisons are inclusive, so boxes that only touch count as overlapping.
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

}  // namespace

float Attenuation(const cVector2d& a, float d)
{
    // The clamp to 0 matters because squaring loses the sign: without it a point inside the
    // full-strength zone would be dimmed. With a = (1089, 1 / 4489) and d = 66.5, beyond is 33.5
    // and the strength is 1 - 0.25 = 0.75.
    const float beyond = std::max(d - std::sqrt(std::max(a.x, 0.f)), 0.f);
    return std::min(std::max(1.f - beyond * beyond * a.y, 0.f), 1.f);
}

float DistanceToSegment(const cVector3d& p, const cVector3d& a, const cVector3d& b)
{
    const cVector3d ab = b - a;
    const float lengthSq = ab.LengthSq();
    // t is how far along a..b the nearest point lies. A segment of zero length takes t = 0 and so
    // measures to a; the clamp below makes points past an end measure to that end.
    float t = lengthSq > 0.f ? (p - a).Dot(ab) / lengthSq : 0.f;
    t = std::min(std::max(t, 0.f), 1.f);
    return (p - (a + ab * t)).Length();
}

// ---------------------------------------------------------------------------
// Lights

cPointLight::cPointLight()
{
    SetRadius(100.f);
    Singletone<cLightManager>::instance()->Add(this);
}

cPointLight::~cPointLight()
{
    if (Singletone<cLightManager>::m_bReady)
        Singletone<cLightManager>::sm_pInstance->Remove(this);
}

void cPointLight::SetRadius(float r)
{
    // Radius and attenuation change together here; writing m_radius directly would leave the old
    // falloff in place.
    m_radius = r;
    m_attenuation = AttenuationFor(r);
}

cLineLight::cLineLight()
{
    SetRange(100.f);
    Singletone<cLightManager>::instance()->Add(this);
}

cLineLight::~cLineLight()
{
    if (Singletone<cLightManager>::m_bReady)
        Singletone<cLightManager>::sm_pInstance->Remove(this);
}

void cLineLight::SetRange(float r)
{
    m_range = r;
    m_attenuation = AttenuationFor(r);
}

// ---------------------------------------------------------------------------
// Manager

void cLightManager::Remove(cPointLight* light) { RemoveFirst(m_points, light); }
void cLightManager::Remove(cLineLight* light) { RemoveFirst(m_lines, light); }

void cLightManager::GetLights(const cBoundingBox& box, sLightList& list) const
{
    // Assigning and clearing replace what the list held, so a caller can reuse one list for many
    // boxes.
    list.m_points = m_points;
    list.m_lines.clear();
    for (cLineLight* line : m_lines) {
        cBoundingBox reach(line->m_start, line->m_end);
        const cVector3d grow(line->m_range, line->m_range, line->m_range);
        reach.min -= grow;
        reach.max += grow;
        if (Overlaps(reach, box))
            list.m_lines.push_back(line);
    }
    list.m_dir = &m_dir;
}

// ---------------------------------------------------------------------------
// Shader wrappers

void cLightShader::Load(const res_ptr<cShaderResource>& shader)
{
    m_shader = shader;
    // Reset first, so that a resource without an effect does not leave these variables bound to
    // the previous one.
    m_lightDiffuse = cShaderVariable();
    m_lightSpecular = cShaderVariable();
    m_materialSpecular = cShaderVariable();
    cShaderEffect* effect = GetEffect();
    if (effect == nullptr)
        return;
    m_lightDiffuse = effect->GetVariable("g_LightDiffuse");
    m_lightSpecular = effect->GetVariable("g_LightSpecular");
    m_materialSpecular = effect->GetVariable("g_MaterialSpecular");
    LookUpOwn(*effect);
}

cShaderEffect* cLightShader::GetEffect() const { return m_shader ? m_shader->GetEffect() : nullptr; }

void cLightShader::BindColors(const cLight& light)
{
    m_lightDiffuse.SetValue(light.m_diffuse);
    m_lightSpecular.SetValue(light.m_specular);
}

void cDirLightShader::LookUpOwn(cShaderEffectImpl& effect)
{
    m_dir = effect.GetVariable("g_LightDir");
    m_ambient = effect.GetVariable("g_LightAmbient");
}

void cDirLightShader::Bind(const cDirLight& light)
{
    m_dir.SetValue(light.m_direction);
    BindColors(light);
}

void cPointLightShader::LookUpOwn(cShaderEffectImpl& effect)
{
    m_pos = effect.GetVariable("g_LightPos");
    m_atten = effect.GetVariable("g_LightAtten");
}

void cPointLightShader::Bind(const cPointLight& light, float offset)
{
    // The offset goes only into the bound value: a light at z = -40 with offset 5 is bound at -35
    // and stays at -40 itself.
    m_pos.SetValue(cVector3d(light.m_position.x, light.m_position.y, light.m_position.z + offset));
    m_atten.SetValue(light.m_attenuation);
    BindColors(light);
}

void cLineLightShader::LookUpOwn(cShaderEffectImpl& effect)
{
    m_start = effect.GetVariable("g_LightStart");
    m_end = effect.GetVariable("g_LightEnd");
    m_atten = effect.GetVariable("g_LightAtten");
}

void cLineLightShader::Bind(const cLineLight& light)
{
    m_start.SetValue(light.m_start);
    m_end.SetValue(light.m_end);
    m_atten.SetValue(light.m_attenuation);
    BindColors(light);
}

}  // namespace GraphicsEx

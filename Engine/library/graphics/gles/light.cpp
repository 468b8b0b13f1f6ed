// Fixed-pipeline lights and the table of GL light numbers.
#include "light.h"

#include <GLES/gl.h>

#include <algorithm>

#include "graphics.h"
#include "log.h"

cLight* cLight::m_lights_array[cLight::kMaxLights] = {};

namespace
{
// Lights reach GL only under the fixed pipeline.
bool FixedPipeline()
{
    if (!Singletone<cGraphics>::m_bReady || Singletone<cGraphics>::sm_pInstance == nullptr)
        return false;  // no device, no GL
    return !Singletone<cGraphics>::sm_pInstance->IsShadersOn();
}
}  // namespace

cLight::cLight() = default;

cLight::~cLight()
{
    Disable();
}

void cLight::Invalidate()
{
    LOG_MESSAGE("void cLight::Invalidate()");
}

void cLight::Validate()
{
    LOG_MESSAGE("void cLight::Validate()");
}

void cLight::SetDiffuse(const sColor& c)
{
    m_diffuse = c;
    m_diffuseChanged = true;
}

void cLight::SetAmbient(const sColor& c)
{
    m_ambient = c;
    m_ambientChanged = true;
}

void cLight::SetSpecular(const sColor& c)
{
    m_specular = c;
    m_specularChanged = true;
}

void cLight::SetOriginal(const cMatrix4x4& m)
{
    const cVector3d pos(m[12], m[13], m[14]);
    const cVector3d dir(m[8], m[9], m[10]);
    if (pos.x == m_position.x && pos.y == m_position.y && pos.z == m_position.z && dir.x == m_direction.x &&
        dir.y == m_direction.y && dir.z == m_direction.z)
        return;
    m_position = pos;
    m_direction = dir;
    m_positionChanged = true;
}

void cLight::SetAttenuation(float constant, float linear, float quadratic)
{
    m_attenuation0 = constant;
    m_attenuation1 = linear;
    m_attenuation2 = quadratic;
}

void cLight::SetSpotAngles(float inner, float outer)
{
    m_innerAngle = inner;
    m_outerAngle = outer;
}

void cLight::Enable()
{
    // A light without a number (never enabled, or switched off since) takes
    // the lowest free one and then sends everything: the number may have
    // carried another light's values.
    bool fresh = false;
    if (m_number < 0)
    {
        int n = 0;
        while (n < kMaxLights && m_lights_array[n] != nullptr)
            ++n;
        if (n == kMaxLights)
            return;  // all numbers taken: the light stays off
        m_number = n;
        m_lights_array[n] = this;
        fresh = true;
    }

    if (FixedPipeline())
    {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + m_number);
        if (fresh)
        {
            glEnable(light);
            m_ambientChanged = m_diffuseChanged = m_specularChanged = m_positionChanged = true;
        }
        if (m_ambientChanged)
            glLightfv(light, GL_AMBIENT, m_ambient.ptr());
        if (m_diffuseChanged)
            glLightfv(light, GL_DIFFUSE, m_diffuse.ptr());
        if (m_specularChanged)
            glLightfv(light, GL_SPECULAR, m_specular.ptr());
        if (m_positionChanged)
        {
            const GLfloat p[4] = {m_position.x, m_position.y, m_position.z,
                                  m_type == LIGHT_DIRECTIONAL ? 0.0f : 1.0f};
            glLightfv(light, GL_POSITION, p);
        }
        if (fresh && m_type != LIGHT_SPOT)
        {
            // The number may come from a spot light: a plain cone (GL's own
            // default) keeps this light from lighting like one.
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
        if (fresh && m_type != LIGHT_DIRECTIONAL)
        {
            glLightf(light, GL_CONSTANT_ATTENUATION, m_attenuation0);
            glLightf(light, GL_LINEAR_ATTENUATION, m_attenuation1);
            glLightf(light, GL_QUADRATIC_ATTENUATION, m_attenuation2);
            if (m_type == LIGHT_SPOT)
            {
                const GLfloat d[3] = {m_direction.x, m_direction.y, m_direction.z};
                glLightfv(light, GL_SPOT_DIRECTION, d);
                glLightf(light, GL_SPOT_CUTOFF, std::max(m_innerAngle, m_outerAngle));
            }
        }
    }
    m_ambientChanged = m_diffuseChanged = m_specularChanged = m_positionChanged = false;
    m_applied = true;
}

void cLight::Disable()
{
    if (m_number < 0 || m_number >= kMaxLights)
        return;
    if (FixedPipeline())
        glDisable(static_cast<GLenum>(GL_LIGHT0 + m_number));
    if (m_lights_array[m_number] == this)
        m_lights_array[m_number] = nullptr;
    m_number = -1;
}

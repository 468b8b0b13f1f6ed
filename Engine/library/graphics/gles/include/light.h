#pragma once
// Lights of the fixed-function pipeline.
//
// A cLight holds a GL light number (0 to 7) while it is enabled; the static
// table m_lights_array records the owner of each number.  The scene's light
// pass calls Enable every frame for enabled lights and Disable for disabled
// lights that hold a number.  A light switched off and on again takes a
// number again and sends all its parameters to it.  Under OpenGL ES 2 a light
// only books its number (lit shaders take their values from their own
// uniforms); no fixed-pipeline call is made.
#include <cstdint>

#include "gles_graphics_object.h"
#include "math_lib.h"

enum enLightType : int32_t
{
    LIGHT_POINT = 0,
    LIGHT_SPOT = 1,
    LIGHT_DIRECTIONAL = 2,
};

class cLight : public GlesGraphicsObject
{
public:
    static constexpr int kMaxLights = 8;

    cLight();
    ~cLight() override;

    // Log their own names only.
    void Invalidate() override;
    void Validate() override;

    void SetType(enLightType type) { m_type = type; }
    enLightType GetType() const { return m_type; }
    void SetDiffuse(const sColor& c);
    void SetAmbient(const sColor& c);
    void SetSpecular(const sColor& c);
    // Position = the translation row (entries 12-14), direction = row 2
    // (entries 8-10).
    void SetOriginal(const cMatrix4x4& m);
    void SetAttenuation(float constant, float linear, float quadratic);
    void SetSpotAngles(float inner, float outer);
    void SetRange(float range) { m_range = range; }

    void Enable();
    void Disable();

    // -1 when the light holds no number.
    int GetNumber() const { return m_number; }
    bool IsApplied() const { return m_applied; }
    const cVector3d& GetPosition() const { return m_position; }
    const sColor& GetDiffuse() const { return m_diffuse; }
    const sColor& GetAmbient() const { return m_ambient; }
    const sColor& GetSpecular() const { return m_specular; }
    float GetRange() const { return m_range; }
    const cVector3d& GetDirection() const { return m_direction; }

    // The owner of each GL light number (null when free).
    static cLight* m_lights_array[kMaxLights];

private:
    int32_t m_number = -1;
    enLightType m_type = LIGHT_SPOT;
    sColor m_ambient{1.f, 1.f, 1.f, 1.f};
    sColor m_specular{1.f, 1.f, 1.f, 1.f};
    sColor m_diffuse{1.f, 1.f, 1.f, 1.f};
    cVector3d m_position;
    cVector3d m_direction;
    float m_range = 1000.0f;
    float m_falloff = 0.0f;
    float m_attenuation0 = 1.0f;
    float m_attenuation1 = 0.0f;
    float m_attenuation2 = 0.0f;
    float m_innerAngle = 0.0f;
    float m_outerAngle = 0.0f;
    bool m_positionChanged = true;
    bool m_diffuseChanged = true;
    bool m_ambientChanged = true;
    bool m_specularChanged = true;
    bool m_applied = false;
};

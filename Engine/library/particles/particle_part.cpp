/*
 * Moves one particle and builds its camera-facing quad. Update adds the particle's values to those
 * of a second record, `own`, and evaluates the motion directly from the age, so positions do not
 * accumulate error from frame to frame. sCameraMatrix supplies the corner directions, and every
 * constructed particle takes a running number as its random offset.
 */
#include "particle_part.h"

#include <cmath>
#include <cstring>
#include <limits>

float sPart::m_random_static[sPart::kRandomCount];
uint32_t sPart::PART_NUMBER = 0;

sCameraMatrix::sCameraMatrix(const cMatrix4x4& view)
    : right(view(0, 0), view(1, 0), view(2, 0)),
      up(view(0, 1), view(1, 1), view(2, 1)),
      forward(view(0, 2), view(1, 2), view(2, 2)),
      origin(view(0, 3), view(1, 3), view(2, 3))
{
    // Corners reach 1 to each side of the centre, so a quad is scaled by half its size. Their
    // order must match SetQuadTexCoords.
    corner[0] = -right - up;
    corner[1] = up - right;
    corner[2] = right + up;
    corner[3] = right - up;
}

void sPart::InitRandom()
{
    for (float& r : m_random_static)
        r = math_lib::frand();
}

int32_t sPart::NextRandomOffset()
{
    // Numbers run 0, 1, 2 up to 2147483647 and then restart at 0, so the signed result is never
    // negative.
    if (PART_NUMBER > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        PART_NUMBER = 0;
    return static_cast<int32_t>(PART_NUMBER++);
}

sPart::sPart() : m_random_offset(NextRandomOffset())
{
    // 255 in every byte marks parameters without alternatives.
    std::memset(m_selectors, 255, sizeof(m_selectors));
}

sPart::sPart(const cVector3d& origin, float lifeTime)
    : m_origin(origin), m_life_time(lifeTime), m_random_offset(NextRandomOffset())
{
    std::memset(m_selectors, 255, sizeof(m_selectors));
    for (sParticleVertex& v : m_vertices)
        v.color = 0xFFFFFFFFu;
    SetQuadTexCoords(m_vertices);
}

void sPart::Init(const cVector3d& origin, float lifeTime)
{
    m_origin = origin;
    m_life_time = lifeTime;
    m_age = 0.f;
    m_position = m_velocity = m_acceleration = cVector3d();
    m_angle = m_angular_velocity = 0.f;
    m_scale = m_mass = 0.f;
    for (sParticleVertex& v : m_vertices)
        v.color = 0xFFFFFFFFu;
    SetQuadTexCoords(m_vertices);
}

void sPart::Reset()
{
    m_position = m_velocity = m_acceleration = cVector3d();
    m_angle = m_angular_velocity = m_angular_acceleration = 0.f;
    m_scale = m_mass = 0.f;
    m_color = sColor(1.f, 1.f, 1.f, 1.f);
}

bool sPart::Update(const sPart& own, const sCameraMatrix& camera, float dt)
{
    m_age += dt;
    const float t = m_age;
    const sColor c = sColor::Min(m_color, own.m_color);
    const float mass = m_mass + own.m_mass;
    // Mass multiplies acceleration only. Along one axis, velocity 2, acceleration 4 and mass 1
    // give 6 + 18 = 24 at age 3; a total mass of 0 cancels acceleration.
    const cVector3d centre = m_origin + (m_position + own.m_position) + (m_velocity + own.m_velocity) * t +
                             (m_acceleration + own.m_acceleration) * (0.5f * t * t * mass);
    const float angle = (m_angle + own.m_angle) + (m_angular_velocity + own.m_angular_velocity) * t +
                        0.5f * t * t * (m_angular_acceleration + own.m_angular_acceleration);
    const float h = 0.5f * (m_scale + own.m_scale);
    m_depth = (centre - camera.origin).Dot(camera.forward);
    const float ca = std::cos(angle), sa = std::sin(angle);
    const uint32_t word = PackVertexColor(c);
    for (int k = 0; k < 4; ++k) {
        const cVector3d& d = camera.corner[k];
        sParticleVertex& v = m_vertices[k];
        v.x = centre.x + h * (ca * d.x - sa * d.y);
        v.y = centre.y + h * (sa * d.x + ca * d.y);
        v.z = centre.z + h * d.z;
        v.color = word;
    }
    // False once the age reaches the life time; the vertices have been written even then.
    return m_age < m_life_time;
}

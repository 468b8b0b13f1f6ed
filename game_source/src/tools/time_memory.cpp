/*
 * Keeps a bounded history of time stamps and counts the recent ones, beside free helpers for
 * heading angles, segment matrices and signed angles between vectors.
 */
#include "time_memory.h"

#include <algorithm>
#include <cmath>

void sTimeMemory::AddTime(float t)
{
    m_times.push_back(t);
    // Dropping the older half at once keeps the costly front erase rare; the newest stamp stays.
    if (m_times.size() > kLimit)
        m_times.erase(m_times.begin(), m_times.begin() + static_cast<std::ptrdiff_t>(m_times.size() / 2));
}

int sTimeMemory::GetCount(float window) const
{
    if (m_times.empty())
        return 0;
    return GetCount(m_times.back(), window);
}

int sTimeMemory::GetCount(float now, float window) const
{
    int count = 0;
    for (auto it = m_times.rbegin(); it != m_times.rend(); ++it) {
        // Stopping at the first stamp outside the window relies on stamps having been added in
        // ascending order.
        if (!(now - *it <= window))
            break;
        ++count;
    }
    return count;
}

float HeadingAngle(float x, float y)
{
    const float a = std::acos(std::max(-1.f, std::min(1.f, y)));
    return x > 0.f ? -a : a;
}

void ComputeOrientationMatrix(const cVector3d& from, const cVector3d& to, cMatrix4x4& out)
{
    cVector3d d = to - from;
    const float length = d.Length();
    if (length > 0.00001f)
        d /= length;
    out.BuildRotateZ(HeadingAngle(d.x, d.y));
    out.SetRow(1, out.GetRow(1) * length);
    out.SetTranslation(from);
}

float angle(const cVector3d& a, const cVector3d& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const float result = std::acos(std::max(-1.f, std::min(1.f, dot)));
    // The sign follows the cross product's z: x axis to y axis is positive.
    return a.x * b.y - b.x * a.y < 0.f ? -result : result;
}

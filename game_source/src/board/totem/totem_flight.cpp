#include "totem_flight.h"

sSplineAnimatorCalc TotemPath(const cVector3d& from, const cVector3d& to, const cVector3d& side, float speed)
{
    const cVector3d s(from.x, from.y, kTotemFlightDepth);
    const cVector3d e(to.x, to.y, kTotemFlightDepth);
    const cVector3d d(e.x - s.x, e.y - s.y, 0.f);
    const cVector3d offset(side.x, side.y, 0.f);
    sSplineAnimatorCalc path;
    path.from = s;
    path.to = e;
    path.control1 = s + d * 0.33f + offset;
    path.control2 = s + d * 0.66f + offset;
    path.speed = speed;
    path.startTime = 0.f;
    return path;
}

void cFlightTicket::Issue(sFlyObjectDesc& desc)
{
    static unsigned long s_serial = 0;
    m_tag = "totem_flight_" + std::to_string(++s_serial);
    desc.tag = m_tag;
}

bool cFlightTicket::Take(const sFlyObjectDesc& desc)
{
    if (m_tag.empty() || desc.tag != m_tag)
        return false;
    m_tag.clear();
    return true;
}

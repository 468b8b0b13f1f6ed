/*
 * Turns an orientation code (1 and 2 landscape, 4 and 8 portrait) into matrices for drawing to the
 * screen or to a render target. Both UpdateOrientation versions first go through BeginUpdate,
 * which drops repeats and may keep the old orientation, and then build a texture rotation, a scale
 * and their final product of rotation and scale. A shared atomic flag and the shape of the screen
 * viewport decide whether a landscape window goes without its quarter turn.
 */
#include "orientation.h"

#include <atomic>

#include "graphics.h"
#include "platform.h"

namespace {

constexpr float kHalfPi = math_lib::PI / 2.0f;

bool IsLandscape(int o) { return o == 1 || o == 2; }
bool IsPortrait(int o) { return o == 4 || o == 8; }

cMatrix4x4 RotationZ(float angle)
{
    cMatrix4x4 m;
    m.BuildRotateZ(angle);
    return m;
}

std::atomic<bool> g_landscapeWindowsUpright{false};

// Whether the screen is a landscape window that the system shows as it is
// (see SetLandscapeWindowsUpright).
bool IsLandscapeSurface()
{
    // The ready flag is tested before the graphics instance is touched, so an early call simply
    // answers false.
    if (!g_landscapeWindowsUpright.load() || !Singletone<cGraphics>::m_bReady)
        return false;
    const sViewport& vp = Singletone<cGraphics>::sm_pInstance->GetScreenViewport();
    return vp.width > vp.height;
}

}  // namespace

// Takes o by reference: a refused change writes the current orientation back, so the caller builds
// its matrices for the one that was kept.
bool OrientationHandlerBase::BeginUpdate(int& o, bool toRenderTarget)
{
    if (o == m_orientation && toRenderTarget == m_renderTarget)
        return false;
    // Only a switch between the pairs asks for permission; 1 to 2 or 4 to 8 goes straight through.
    const bool crosses = (IsLandscape(o) && IsPortrait(m_orientation)) || (IsPortrait(o) && IsLandscape(m_orientation));
    if (crosses && !CanChangeOrientation())
        o = m_orientation;
    m_orientation = o;
    m_renderTarget = toRenderTarget;
    // Starting from identity covers the codes for which the callers set no rotation.
    m_rotation = cMatrix4x4::Identity;
    return true;
}

void OrientationHandlerBase::UpdateOrientation(int o, bool toRenderTarget)
{
    if (!BeginUpdate(o, toRenderTarget))
        return;
    if (!toRenderTarget) {
        // Newer systems rotate the screen of devices of type 4 themselves.
        float angle = kHalfPi;
        // Only codes 1 and 2 use this angle, so code 8 keeps its half turn here.
        if (GetOsVersion() >= 8.0f && GetPlatformType().GetDeviceType() == 4)
            angle = 0.0f;
        if (IsLandscape(o) && IsLandscapeSurface())
            angle = 0.0f;
        switch (o) {
        case 1: m_rotation = RotationZ(angle); break;
        case 2: m_rotation = RotationZ(-angle); break;
        case 4: m_rotation = RotationZ(0.0f); break;
        case 8: m_rotation = RotationZ(math_lib::PI); break;
        default: break;
        }
    } else {
        if (IsLandscape(o))
            m_rotation = RotationZ(kHalfPi);
        else if (IsPortrait(o))
            m_rotation = RotationZ(0.0f);
    }
    m_textureRotation = RotationZ(IsLandscape(o) ? -kHalfPi : 0.0f);
    m_scale = cMatrix4x4::Identity;
    m_final = m_rotation * m_scale;
}

void OrientationHandler::UpdateOrientation(int o, bool toRenderTarget)
{
    if (!BeginUpdate(o, toRenderTarget))
        return;
    m_textureRotation = cMatrix4x4::Identity;
    if (IsLandscape(o)) {
        // A render target gets the same positive quarter turn for 1 and 2; on the screen the two
        // turn in opposite directions.
        if (!toRenderTarget && IsLandscapeSurface())
            m_rotation = RotationZ(0.0f);
        else
            m_rotation = RotationZ(toRenderTarget || o == 1 ? kHalfPi : -kHalfPi);
        m_textureRotation = RotationZ(-kHalfPi);
    } else if (o == 8 && !toRenderTarget) {
        m_rotation = RotationZ(math_lib::PI);
    }
    m_scale = cMatrix4x4::Identity;
    if (IsPortrait(o) && Singletone<cGraphics>::m_bReady) {
        const sViewport& vp = Singletone<cGraphics>::sm_pInstance->GetScreenViewport();
        // Both sides are divisors below, directly or through k. A 600 x 900 viewport gives k =
        // 1.5: the first row is multiplied by 1.5 and the second divided by it.
        if (vp.width > 0 && vp.height > 0) {
            const float k = static_cast<float>(vp.height) / static_cast<float>(vp.width);
            for (int c = 0; c < 3; ++c) {
                m_scale(0, c) *= k;
                m_scale(1, c) /= k;
            }
        }
    }
    m_final = m_rotation * m_scale;
}

// The new value counts from the next update that BeginUpdate lets through; setting it rebuilds no
// matrix.
void SetLandscapeWindowsUpright(bool upright) { g_landscapeWindowsUpright.store(upright); }

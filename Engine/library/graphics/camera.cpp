#include "camera.h"

#include <algorithm>

#include "graphics.h"
#include "graphics_services.h"
#include "orientation.h"

namespace {

cGraphics* Device()
{
    return Singletone<cGraphics>::instance();
}

// The orientation handler's final matrix (identity without a handler).
cMatrix4x4 OrientationMatrix()
{
    OrientationHandlerBase* handler = Device()->GetOrientationHandler();
    return handler ? handler->GetFinal() : cMatrix4x4();
}

// p x m with w = 1, then divided by the resulting w (a w of 0 leaves the
// point undivided: it lies at infinity and no division can place it).
cVector3d TransformProject(const cVector3d& p, const cMatrix4x4& m)
{
    cVector4d r = cVector4d(p, 1.0f) * m;
    if (r.w != 0.0f)
        return cVector3d(r.x / r.w, r.y / r.w, r.z / r.w);
    return r.xyz();
}

}  // namespace

cCamera::cCamera()
{
    // Cameras are also made before the device (the scene's camera object);
    // they then start with an empty viewport.
    if (Singletone<cGraphics>::m_bReady && Singletone<cGraphics>::sm_pInstance != nullptr)
        m_viewport = Singletone<cGraphics>::sm_pInstance->GetScreenViewport();
}

void cCamera::SetView(const cMatrix4x4& camera)
{
    m_view = camera.GetInverse();
    UpdateFrustum(true);
}

void cCamera::SetProjection(const cMatrix4x4& projection)
{
    m_projection = projection;
}

void cCamera::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    MatrixPerspectiveFovLH(m_projection, fovDegrees * math_lib::DEG_TO_RAD, aspect, zNear, zFar);
    m_view.Inverse();
    UpdateFrustum(true);
    m_far = zFar;
}

void cCamera::SetOrthoOffs(float left, float top, float width, float height, float zNear, float zFar)
{
    MatrixOrthoOffCenterLH(m_projection, left, left + width, top, top + height, zNear, zFar);
    m_view(3, 2) = -m_view(3, 2);
    m_view.Inverse();
    UpdateFrustum(true);
    m_far = zFar;
}

void cCamera::SetClipRect(bool on, const cBoundingBox& box)
{
    m_clip = on;
    m_clipByBox = true;
    m_clipBox = box;
}

void cCamera::SetClipRect(bool on, const sRect& rect)
{
    m_clip = on;
    m_clipByBox = false;
    m_clipRect = rect;
}

cMatrix4x4 cCamera::GetViewProjection() const
{
    return m_view * (m_projection * OrientationMatrix());
}

void cCamera::ComputeClipRectFromBox() const
{
    const cMatrix4x4 m = GetViewProjection();
    const cVector3d a = TransformProject(m_clipBox.min, m);
    const cVector3d b = TransformProject(m_clipBox.max, m);
    const float sx0 = 0.5f * a.x + 0.5f, sx1 = 0.5f * b.x + 0.5f;
    const float sy0 = 0.5f - 0.5f * a.y, sy1 = 0.5f - 0.5f * b.y;
    const sViewport& vp = GlesGraphicsObject::m_viewport;
    const float w = static_cast<float>(vp.width), h = static_cast<float>(vp.height);
    // A box far off the screen (or with no size that is a number) gives
    // sides cut to what an int holds (0 for what is no number).
    m_clipRect.left = math_lib::TruncateToInt32(vp.x + std::min(sx0, sx1) * w);
    m_clipRect.right = math_lib::TruncateToInt32(vp.x + std::max(sx0, sx1) * w);
    m_clipRect.top = math_lib::TruncateToInt32(vp.y + std::min(sy0, sy1) * h);
    m_clipRect.bottom = math_lib::TruncateToInt32(vp.y + std::max(sy0, sy1) * h);
}

void cCamera::ApplyCamera() const
{
    cGraphics* device = Device();
    device->SetViewMatrix(m_view);
    device->SetProjectionMatrix(m_projection);

    device->EnableScissor(m_clip);
    if (m_clip) {
        if (m_clipByBox)
            ComputeClipRectFromBox();
        device->SetScissor(m_clipRect);
    }
    if (m_overrideDepthTest)
        device->EnableZBuffer(m_depthTest);

    RasterizerStateDesc raster;
    if (const RasterizerState* current = device->GetCurrentRasterizerState())
        raster = *current;
    raster.cullFace = m_cullMode;
    device->SetRasterizerState(device->CreateRasterizerState(raster));

    const sViewport& vp = m_ownViewport ? m_viewport : device->GetScreenViewport();
    if (vp != GlesGraphicsObject::m_viewport)
        device->SetViewport(vp);

    device->SetCurrentCamera(const_cast<cCamera*>(this));
}

void cCamera::GetRay(cRay& out, const cVector3d& p, const cMatrix4x4& world) const
{
    cMatrix4x4 inv = world * GetViewProjection();
    inv.Inverse();

    sViewport vp;
    Device()->GetScreenVP(vp);
    const float nx = vp.width > 0 ? 2.0f * (p.x - vp.x) / vp.width - 1.0f : 0.0f;
    const float ny = vp.height > 0 ? 1.0f - 2.0f * (p.y - vp.y) / vp.height : 0.0f;
    const float range = vp.maxZ - vp.minZ;
    const float nearZ = range != 0.0f ? (0.0f - vp.minZ) / range : 0.0f;
    const float farZ = range != 0.0f ? (1.0f - vp.minZ) / range : 1.0f;

    // Dividing by w makes the unprojection exact for perspective cameras too
    // (for orthographic ones w stays 1).
    const cVector3d nearPoint = TransformProject(cVector3d(nx, ny, nearZ), inv);
    const cVector3d farPoint = TransformProject(cVector3d(nx, ny, farZ), inv);
    out.origin = nearPoint;
    out.direction = farPoint - nearPoint;
}

const cFrustum& cCamera::frustum() const
{
    UpdateFrustum(false);
    return m_frustum;
}

void cCamera::UpdateFrustum(bool force) const
{
    OrientationHandlerBase* handler = Device()->GetOrientationHandler();
    if (force) {
        m_frustumOrientation = GetApplicationOrientation();
        m_frustumRenderTarget = handler ? handler->IsRenderTarget() : false;
    } else {
        const int orientation = handler ? handler->GetOrientation() : 0;
        const bool target = handler ? handler->IsRenderTarget() : false;
        if (orientation == m_frustumOrientation && target == m_frustumRenderTarget)
            return;
        // The cached pair follows what the frustum was built for.
        m_frustumOrientation = orientation;
        m_frustumRenderTarget = target;
    }
    m_frustum.BuildFrustum(GetViewProjection());
}

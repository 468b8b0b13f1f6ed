#pragma once
// The engine's camera: view and projection matrices, a viewport, a clip
// rectangle (given directly or computed from a world box) and a cull mode,
// which ApplyCamera makes current on the graphics device; plus the view
// frustum used for culling and GetRay, which turns a screen point into a pick
// ray.
//
// A camera is a plain value owned by its holder.  The device remembers the
// camera applied last (its current camera) as a plain pointer: the holder
// keeps the camera alive while it is current.  Everything here runs on the
// render thread.
//
// Screen points and clip rectangles are in pixels with rows counted from the
// top of the screen.
#include "gles_object.h"  // sViewport
#include "math_lib.h"

class cCamera
{
public:
    // Identity view and projection, the device's stored screen viewport
    // (an empty one while there is no device: a camera never creates the
    // device), clipping off, depth test left alone, back faces culled.
    cCamera();

    // `camera` places the camera in the world (camera to world: its
    // translation is the position, its z axis the view direction); the view
    // matrix becomes its inverse and the frustum is rebuilt.
    void SetView(const cMatrix4x4& camera);
    // Replaces the projection only (the frustum is not rebuilt).
    void SetProjection(const cMatrix4x4& projection);
    // Left-handed perspective projection; the field of view is vertical, in
    // degrees; `aspect` multiplies the horizontal scale (height / width for
    // square pixels).  The stored view matrix is replaced by its inverse, the
    // frustum rebuilt and the far distance recorded.
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar);
    // Orthographic projection of the world rectangle from (left, top) to
    // (left + width, top + height); world y grows upwards on screen, so
    // y = top is the lower screen edge.  The z translation of the stored
    // view matrix is negated, the view matrix replaced by its inverse, the
    // frustum rebuilt and the far distance recorded; a view that is a pure
    // translation along z (the usual 2D camera) is left as it was.
    void SetOrthoOffs(float left, float top, float width, float height, float zNear, float zFar);

    // Clipping by a world box (the rectangle is computed at every
    // ApplyCamera) or by a pixel rectangle.
    void SetClipRect(bool on, const cBoundingBox& box);
    void SetClipRect(bool on, const sRect& rect);

    // Makes the camera current on the device: view, projection, scissor,
    // depth test (when overridden), cull mode, viewport (only when it
    // differs from the applied one), current camera.
    void ApplyCamera() const;

    // The pick ray through a screen point (z is ignored), expressed in the
    // space that `world` maps to the world (identity gives a world ray).  The
    // origin lies on the near plane, origin + direction on the far plane; the
    // direction is not normalised.
    void GetRay(cRay& out, const cVector3d& screenPoint, const cMatrix4x4& world) const;

    // The frustum, rebuilt first when the orientation changed.
    const cFrustum& frustum() const;
    // Rebuilds the frustum; without `force` only when the orientation or the
    // orientation handler's render-target flag differs from the cached pair.
    void UpdateFrustum(bool force) const;

    // view x (projection x orientation matrix): the matrix the frustum is
    // built from and the clip rectangle and pick rays are computed with.
    cMatrix4x4 GetViewProjection() const;

    const cMatrix4x4& GetViewMatrix() const { return m_view; }
    const cMatrix4x4& GetProjectionMatrix() const { return m_projection; }
    float GetFarDistance() const { return m_far; }
    const sRect& GetClipRect() const { return m_clipRect; }

    // --- fields (the owners write the clip, depth and viewport ones directly) ---
    cMatrix4x4 m_view;                    // world to camera
    mutable cFrustum m_frustum;
    mutable int m_frustumOrientation = -1;
    mutable bool m_frustumRenderTarget = false;
    cBoundingBox m_clipBox;
    mutable sRect m_clipRect;
    bool m_clip = false;
    bool m_clipByBox = false;
    bool m_depthTest = true;
    bool m_overrideDepthTest = false;
    float m_far = 0.0f;
    sViewport m_viewport;
    bool m_ownViewport = false;
    int m_cullMode = 1029;                // GL_BACK; 0 = no culling
    cMatrix4x4 m_projection;

private:
    void ComputeClipRectFromBox() const;
};

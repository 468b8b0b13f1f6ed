#pragma once
// Camera objects: how the tree below them is projected and how touches turn
// into pick rays.
//
//   "camera"         cGameCamera: a device camera (cCamera) placed in the
//                    tree.  Its projection is a perspective from "fov"
//                    (degrees, 90 by default), "znear", "zfar" and the aspect
//                    of the first video mode, or with "ortho" the default
//                    camera's projection and clip; its view follows the
//                    object's matrix (times "offset").  During collection it
//                    becomes the current camera of its subtree and, since
//                    loading moves it to the front of its siblings, of its
//                    siblings too.  In the input pass it builds the scene's
//                    cursor ray from the pointer.
//   "camera_ex"      cGameCameraEx: the same with its own "aspect", a view
//                    that follows its world matrix every frame and a
//                    projection post-multiplier; the inner camera of a
//                    camera screen.
//   "camera_screen"  cGameCameraScreen: a window on the screen showing a 3D
//                    sub-scene, either straight into the part of the screen
//                    its box covers ("use_rt" false) or through a texture
//                    shown on a quad (cRenderTargetRender).  Its child named
//                    "camera", when a "camera_ex", is fitted to the box.
//
// The scene's default camera object "camera" (the parent of all forms) is a
// cGameCamera; the game gives it its orthographic projection:
//
//     cCamera& c = scene->GetCamera()->GetCamera();
//     c.SetView(cMatrix4x4(cVector3d(0, 0, -1800)));
//     c.SetOrthoOffs(-w / 2, -h / 2, w, h, 1, 2000);
//
// Properties ("fov", "znear", "zfar", "aspect", "ortho" mark the projection
// for a rebuild at the next update; "zenable" sets the camera's depth test;
// "offset" is twelve numbers) are set from scene files.  Game thread only.
#include <string>
#include <vector>

#include "camera.h"
#include "game_object.h"
#include "render_target_render.h"

class cGameCamera : public cGameObject {
public:
    static const char sm_typeKey[];  // "camera"
    cGameCamera(const std::string& name, cGameObject* parent);

    // The geometry of the tree the camera is loaded in, its view, and the
    // camera moves to the front of its siblings.
    void PostLoad() override;
    // Builds the cursor ray from the pointer (while it takes input).
    void PreProcessInput() override;
    const char* GetType() const override;
    // Becomes the current camera, then collects as every object does.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;
    // Rebuilds a marked projection (and the view), or the view alone while a
    // motion plays on the object.
    void Update(float dt) override;

    // The property setters.
    void SetFOV(const float& fov);
    void SetZNear(const float& znear);
    void SetZFar(const float& zfar);
    void SetAspect(const float& aspect);
    void SetOrtho(const bool& ortho);
    void SetEnableZ(const bool& on);
    // The view from the offset and the object's local (or world) matrix.
    void BuildView();

    cCamera& GetCamera() { return m_camera; }
    const cCamera& GetCamera() const { return m_camera; }
    float GetFOV() const { return m_fov; }
    bool IsProjectionDirty() const { return m_projectionDirty; }
    bool GetTakesInput() const { return m_takesInput; }
    void SetTakesInput(bool on) { m_takesInput = on; }

protected:
    ~cGameCamera() override;

    // The whole camera of the scene's default camera object, copied.
    void CopyDefaultCamera();
    void BuildCursorRay();

    cCamera m_camera;
    cMatrix4x4 m_offset;
    float m_aspect = 1.3333334f;
    float m_fov = 90.f;
    float m_znear = 1.f;
    float m_zfar = 2000.f;
    bool m_useWorldMatrix = false;
    bool m_takesInput = true;
    bool m_projectionDirty = false;
    bool m_ortho = false;
};

class cGameCameraEx : public cGameCamera {
public:
    static const char sm_typeKey[];  // "camera_ex"
    cGameCameraEx(const std::string& name, cGameObject* parent);

    void PreProcessInput() override;
    const char* GetType() const override;
    // Rebuilds a marked projection first, so a change made after the update
    // is drawn in the same frame.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;
    // The object's update, a marked projection, and the view every frame.
    void Update(float dt) override;

    // Perspective from "fov", "aspect", "znear" and "zfar" (or the default
    // camera's with "ortho"), then times the post-multiplier; the frustum
    // stays that of the plain perspective.
    void RebuildProj();
    void SetPostMultiplier(const cMatrix4x4& m) { m_post = m; }

protected:
    ~cGameCameraEx() override;

private:
    cMatrix4x4 m_post;
};

class cGameCameraScreen : public cGameObject {
public:
    static const char sm_typeKey[];  // "camera_screen"
    cGameCameraScreen(const std::string& name, cGameObject* parent);

    // Binds the child "camera" when it is a "camera_ex" (it then takes no
    // input of its own).
    void PostLoad() override;
    const char* GetType() const override;
    // Through the target with "use_rt", else straight onto the screen.
    void Render() override;
    // While it draws: the visible children into its own list; otherwise one
    // entry for itself.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override;
    // The object's update; the tint of the picture.
    void Update(float dt) override;

    // The sub-scene into a target (a pooled one for null) of the size the
    // box's bottom edge covers on screen, then shown.
    void RenderThroughRT(cTexture* texture);
    // The sub-scene straight into the box's rectangle on screen, at the
    // depth of the object.
    void RenderPlain();

    cGameCameraEx* GetInnerCamera() const;
    cRenderTargetRender& GetRenderComponent() { return m_render; }

protected:
    ~cGameCameraScreen() override;

private:
    // False (logged once until it draws again) for an aspect that gives no
    // picture: not a finite number or not above 0.
    bool CheckAspect(float aspect);

    cRenderTargetRender m_render;
    std::vector<sRenderData> m_list;
    int m_targetDepthChange = 0;
    bool m_collecting = false;
    bool m_useRT = true;
    cGameCameraEx* m_inner = nullptr;
    cPictureTint m_tint;
    bool m_aspectLogged = false;
};

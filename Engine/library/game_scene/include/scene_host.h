#pragma once
// iSceneHost: what scene objects ask of the scene that holds the tree (the
// scene singleton): its lock, its modal stack and reparenting queue, the
// cursor ray, the object factory, the graphics path, the geometry of a
// subtree at once, the default camera, the render pass for subtrees drawn
// on their own (render targets, camera screens) and the two switches the
// widgets read (bounding-box mode, ending the input pass after a click).  The scene installs
// itself with cGameObject::SetSceneHost when it is built and removes itself
// when it goes; without a host, objects work on their own: no lock, nothing
// modal, a zero cursor ray, no factory (children of loaded templates are
// skipped), no shaders, nothing drawn, bounding-box mode off and a click
// ending the input pass.
#include <vector>

#include "math_lib.h"
#include "object_creator.h"

class cCamera;
class cGameCamera;
class cGameObject;
struct sRenderData;

typedef cObjectCreator<cGameObject, cGameObject*, cGameObject> cSceneObjectCreator;

class iSceneHost {
public:
    virtual ~iSceneHost();

    // The scene lock (recursive).
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // An object is being destroyed: forget it (modal stack, queued parent
    // changes naming it as the object or as the new parent).
    virtual void OnObjectDeleted(cGameObject* object) = 0;
    // Puts the object on top of the modal stack, or takes it off.
    virtual void SetModal(cGameObject* object, bool modal) = 0;
    // The top of the modal stack, null when nothing is modal.
    virtual cGameObject* GetModalTop() const = 0;
    // The picking ray of the current touch.
    virtual cRay GetCursorRay() const = 0;
    // The scene's object factory (null when there is none).
    virtual const cSceneObjectCreator* GetObjectCreator() const = 0;
    // Whether the graphics device runs its shader path.
    virtual bool IsShadersOn() const = 0;
    // Stores the picking ray of the current touch (cameras build it).
    virtual void SetCursorRay(const cRay& ray) = 0;
    // World matrices, colours and effective flags of the subtree, now.
    virtual void ForceUpdateGeometry(cGameObject* object) = 0;
    // The default camera object "camera" (null when there is none).
    virtual cGameCamera* GetCamera() const = 0;
    // Collects, sorts and draws the subtree of `object` into `list` with
    // `camera` as the camera in effect at its top.
    virtual void Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera) = 0;
    // Takes an object without a parent that was marked for deletion later:
    // the scene deletes it at the start of its next update (nothing names
    // it meanwhile, so nothing else will).
    virtual void DeleteDetached(cGameObject* object) = 0;
    // While on, buttons and menu items outline their touch areas.
    virtual bool IsBoundingBoxMode() const = 0;
    // Whether a button that fired a click ends the input pass of the frame
    // (cGameObject::m_abort_input); the scene keeps it on.
    virtual bool IsAbortAfterClick() const = 0;
};

#pragma once
// cGameScene: the process-wide scene.  It owns the root of the scene tree
// ("root", and below it the camera object "camera" that every form and
// window hangs under), the object factory, the modal stack, the reparenting
// queue and the scene lock, and runs the per-frame passes:
//
//     scene->ProcessInput();   // input pass, under the scene lock
//     scene->Update(dt);       // queue, render pass update, tree update,
//                              // queue again, geometry of changed branches
//     scene->Render();         // the render pass: collect, sort, draw
//
// Another thread never attaches objects to the live tree itself: it builds
// a subtree without parent and queues the attachment with SetParent, which
// the game thread applies (and whose callback it runs) at the start and the
// end of its next Update.
//
// Constructing the scene pins the word ids, registers the scene's object
// types with its factory, the resource type "scene_resource" (extension
// "rscene") and the resource types of texture animations and subtitles, and
// installs the scene as the objects' host (cGameObject::SetSceneHost) and the
// motion controller as the maker of keyed-motion players.  At teardown the
// objects still waiting in the queue are deleted (each once), then the tree.
#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "callback.h"
#include "game_camera.h"
#include "game_object.h"
#include "game_scene_render.h"
#include "light.h"
#include "math_lib.h"
#include "scene_host.h"
#include "singleton.h"

class cCamera;
class cCriticalSection;
struct sObjectTemplate;

// One queued parent change.
struct sReparentingStruct {
    cGameObject* object = nullptr;      // the object to move (none: only the callback runs)
    cGameObject* new_parent = nullptr;  // none: detach
    cCallback<cGameObject*> done;       // called with the object once moved (may be empty)
};

class cGameScene : public Singletone<cGameScene>, public iSceneHost {
public:
    ~cGameScene() override;

    // --- Frame ---------------------------------------------------------------------
    // The input pass: the whole tree in child order, under the scene lock;
    // while something is modal only the top of the modal stack and its
    // subtree run DoProcessInput.
    void ProcessInput();
    // The update pass (see the top of the file).  Update(0) applies queued
    // parent changes and deletions without advancing time.
    void Update(float dt);
    // Draws the tree through the render pass (nothing without a graphics
    // device).
    void Render();
    // A subtree with a list and a camera of its own (render targets, camera
    // screens): GameSceneRender's nested form.
    void Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera) override;
    void SetRotationSupport(bool on);
    bool GetRotationSupport() const { return m_render.GetRotationSupport(); }
    GameSceneRender& GetRenderPass() { return m_render; }
    // The registry of objects without a parent (switched off: it records
    // nothing).
    NullParentObjectsManager& GetNullParentObjects() { return m_nullParents; }

    // --- Reparenting -------------------------------------------------------------
    // Queues a parent change; safe from any thread.  Ignored before the scene
    // is ready and while it is being destroyed.
    void SetParent(cGameObject* object, cGameObject* new_parent, const cCallback<cGameObject*>& done);
    void SetParent(cGameObject* object, cGameObject* new_parent);
    // Applies the queued changes in request order (game thread).
    void ApplyReparent();
    // Number of queued changes (for diagnostics).
    std::size_t GetQueuedParentChanges() const;

    // --- iSceneHost ----------------------------------------------------------------
    void Lock() override;
    void Unlock() override;
    // Drops queued changes that name the object (as object or new parent).
    void OnObjectDeleted(cGameObject* object) override;
    // Puts the object on top of the modal stack (taking it out of its old
    // place first), or takes it off.
    void SetModal(cGameObject* object, bool modal) override;
    cGameObject* GetModalTop() const override;
    cRay GetCursorRay() const override { return m_cursorRay; }
    const cSceneObjectCreator* GetObjectCreator() const override { return &m_factory; }
    // Whether the graphics device runs its shader path (false without one).
    bool IsShadersOn() const override;

    void SetCursorRay(const cRay& ray) override { m_cursorRay = ray; }
    cGameCamera* GetCamera() const override { return m_camera; }

    const std::vector<cGameObject*>& GetModalStack() const { return m_modal; }
    cSceneObjectCreator& GetObjectFactory() { return m_factory; }

    // --- Objects -------------------------------------------------------------------
    // Instantiates a scene template under the parent: the factory makes the
    // top object from the template's type key and name (or `name`), then it
    // loads itself and its subtree.  Null for an unknown top type key.  With
    // no template the first form makes a plain object "empty" and the second
    // answers null.  The top object keeps the flags its constructor gave it.
    cGameObject* CreateObject(const sObjectTemplate* t, cGameObject* parent);
    cGameObject* CreateObject(const sObjectTemplate* t, const std::string& name, cGameObject* parent);
    // World matrices, colours and effective flags of the subtree, now.
    void ForceUpdateGeometry(cGameObject* object) override;
    // The graphics context was lost: hides every visible child of the camera.
    void StartContextRestore();

    cGameObject* GetRoot() { return &m_root; }

    bool IsBoundingBoxMode() const override { return m_boundingBoxMode; }
    void SetBoundingBoxMode(bool on) { m_boundingBoxMode = on; }
    bool IsAbortAfterClick() const override { return m_abortAfterClick; }
    void SetAbortAfterClick(bool on) { m_abortAfterClick = on; }
    // Whether model render components made from now on load their
    // materials' textures together with the model (else at the first draw).
    bool GetModelTexturesWithModels() const { return m_modelTexturesWithModels; }
    void SetModelTexturesWithModels(bool on) { m_modelTexturesWithModels = on; }
    // Whether objects outside the camera's frustum are to be left out of the
    // draw.  The render pass has no per-object frustum test yet: it draws
    // everything it collects, which is what "off" asks.
    bool GetFrustumCulling() const { return m_frustumCulling; }
    void SetFrustumCulling(bool on) { m_frustumCulling = on; }
    // Deleted at the start of the next Update (the root is refused).
    void DeleteDetached(cGameObject* object) override;

    // --- Lights --------------------------------------------------------------------
    // The scene's light list.  Each scene light object owns one entry from
    // its construction to its destruction: AddLight makes the entry (with a
    // light of its own) and answers it, RemoveLight takes it out and
    // destroys its light, which frees the light's hardware slot.  Adding,
    // removing and every walk of the list hold the scene lock (light
    // objects may be built on a loader thread).
    struct sSceneLight {
        cLight light;
        bool seen = false;  // collected in the current frame
    };
    sSceneLight* AddLight();
    void RemoveLight(sSceneLight* entry);
    std::size_t GetLightCount() const { return m_lightCount; }
    // The light passes of a frame (the render pass calls them): the seen
    // marks are cleared before collecting; a light object reached by the
    // collection marks its entry; before drawing, every marked light is
    // switched on (as far as hardware slots last) and every other light
    // that holds a slot off.
    void ClearLights();
    void MarkLightSeen(sSceneLight* entry);
    void EnableLights();

    // True from the end of construction to the start of destruction.
    bool IsReady() const { return m_ready.load(); }

private:
    friend class Singletone<cGameScene>;
    cGameScene();

    // Resets the objects' host once the tree is gone (declared before the
    // root, so it is destroyed after it).
    struct sHostReset {
        cGameScene* scene;
        ~sHostReset();
    };

    // Deletes the detached objects handed over (those given a parent again
    // meanwhile are let go).
    void DeleteDetachedNow();

    GameSceneRender m_render{this};
    NullParentObjectsManager m_nullParents;
    std::unique_ptr<cCriticalSection> m_lock;
    cSceneObjectCreator m_factory;
    std::vector<sReparentingStruct> m_queue;
    // The batches ApplyReparent is working through (entries of deleted
    // objects are cleared there as well).
    std::vector<std::vector<sReparentingStruct>*> m_applying;
    std::vector<cGameObject*> m_modal;
    bool m_modelTexturesWithModels = true;
    bool m_frustumCulling = false;
    std::vector<cGameObject*> m_detached;  // detached objects to delete
    std::list<sSceneLight> m_lights;  // nodes stay put: entries are handed out
    std::size_t m_lightCount = 0;
    std::atomic<bool> m_ready{false};
    cRay m_cursorRay;
    bool m_boundingBoxMode = false;
    bool m_abortAfterClick = true;
    sHostReset m_hostReset{this};
    cRootObject m_root;
    cGameCamera* m_camera = nullptr;
};

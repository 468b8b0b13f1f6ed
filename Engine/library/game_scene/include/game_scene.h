#pragma once
// cGameScene: the process-wide scene.  It owns the root of the scene tree
// ("root", and below it the camera object "camera" that every form and
// window hangs under), the object factory, the modal stack, the reparenting
// queue and the scene lock, and runs the per-frame passes:
//
//     scene->ProcessInput();   // input pass, under the scene lock
//     scene->Update(dt);       // queue, render pass update, tree update,
//                              // queue again, geometry of changed branches
//     scene->Render();         // through the installed render pass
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
#include "math_lib.h"
#include "scene_host.h"
#include "singleton.h"

class cCamera;
class cCriticalSection;
class cLight;
struct sObjectTemplate;

// One queued parent change.
struct sReparentingStruct {
    cGameObject* object = nullptr;      // the object to move (none: only the callback runs)
    cGameObject* new_parent = nullptr;  // none: detach
    cCallback<cGameObject*> done;       // called with the object once moved (may be empty)
};

// What the scene asks of the render pass that collects, sorts and draws the
// tree; the render pipeline installs one with cGameScene::SetRenderPass.
class iSceneRenderPass {
public:
    virtual ~iSceneRenderPass();
    virtual void Update(float dt) = 0;
    virtual void Render(cGameObject* root) = 0;
    virtual void Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera) = 0;
    virtual void SetRotationSupport(bool on) = 0;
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
    // Draws the tree through the render pass (nothing without one).
    void Render();
    void Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera);
    void SetRotationSupport(bool on);
    bool GetRotationSupport() const { return m_rotationSupport; }
    // Installs the render pass (owned; replaces and deletes the one before).
    void SetRenderPass(iSceneRenderPass* pass);
    iSceneRenderPass* GetRenderPass() const { return m_renderPass.get(); }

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

    const std::vector<cGameObject*>& GetModalStack() const { return m_modal; }
    void SetCursorRay(const cRay& ray) { m_cursorRay = ray; }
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
    void ForceUpdateGeometry(cGameObject* object);
    // The graphics context was lost: hides every visible child of the camera.
    void StartContextRestore();

    cGameObject* GetRoot() { return &m_root; }
    cGameCamera* GetCamera() const { return m_camera; }

    bool IsBoundingBoxMode() const { return m_boundingBoxMode; }
    void SetBoundingBoxMode(bool on) { m_boundingBoxMode = on; }

    // --- Lights --------------------------------------------------------------------
    // Each scene light object enters its light when it is made and removes it
    // when it goes (under the scene lock; whoever walks the list holds it).
    struct sSceneLight {
        cLight* light;  // not owned
        bool seen;      // collected in the current frame
    };
    void AddLight(cLight* light);
    void RemoveLight(cLight* light);
    std::list<sSceneLight>& GetLights() { return m_lights; }
    std::size_t GetLightCount() const { return m_lightCount; }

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

    std::unique_ptr<iSceneRenderPass> m_renderPass;
    std::unique_ptr<cCriticalSection> m_lock;
    cSceneObjectCreator m_factory;
    std::vector<sReparentingStruct> m_queue;
    // The batches ApplyReparent is working through (entries of deleted
    // objects are cleared there as well).
    std::vector<std::vector<sReparentingStruct>*> m_applying;
    std::vector<cGameObject*> m_modal;
    std::list<sSceneLight> m_lights;
    std::size_t m_lightCount = 0;
    std::atomic<bool> m_ready{false};
    cRay m_cursorRay;
    bool m_boundingBoxMode = false;
    bool m_rotationSupport = false;
    sHostReset m_hostReset{this};
    cGameObject m_root;
    cGameCamera* m_camera = nullptr;
};

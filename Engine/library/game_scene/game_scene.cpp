/*
 * Runs the object tree frame by frame and defers changes to its structure. Parent changes and
 * detached objects to delete are queued under the scene lock and carried out at fixed points of
 * Update, before the geometry pass. The same lock guards the modal stack and the light list. The
 * constructor registers object types, resources and this scene as the objects' host, and
 * OnObjectDeleted takes a deleted object out of the pending parent changes and deletions so that
 * none of them is left with a dangling pointer.
 */
#include "game_scene.h"

#include <algorithm>
#include <iterator>

#include "game_camera.h"
#include "game_system_text.h"
#include "graphics.h"
#include "light.h"
#include "log.h"
#include "motion_controller.h"
#include "scene_object_types.h"
#include "scene_resource.h"
#include "srt_resource.h"
#include "texture_animation_resource.h"
#include "thread.h"
#include "word_dictionary.h"

namespace {

// The source path the scene's own messages carry.
const char* const kSceneSource = "Engine/library/game_scene/source/cGameScene";

bool DeviceRunsShaders()
{
    // The tests short-circuit, so the instance is only used once it is ready and exists; until
    // then the answer is false.
    return Singletone<cGraphics>::m_bReady && Singletone<cGraphics>::sm_pInstance != nullptr &&
           Singletone<cGraphics>::sm_pInstance->IsShadersOn();
}

}  // namespace

cGameScene::sHostReset::~sHostReset()
{
    // The host is cleared only if it is still this scene, so destroying one scene does not unhook
    // another that has registered since.
    if (cGameObject::GetSceneHost() == scene)
        cGameObject::SetSceneHost(nullptr);
}

cGameScene::cGameScene() : m_lock(new cCriticalSection()), m_factory(false), m_root("root", nullptr)
{
    m_cursorRay = cRay(cVector3d(0.f, 0.f, 0.f), cVector3d(0.f, 0.f, 0.f));

    // Word ids 0 to 12 are fixed: the object and render hooks switch on them.
    cWordDictionary::Get()->PinWords();

    RegisterSceneObjectTypes(m_factory, DeviceRunsShaders());

    cSceneResource::Register();
    cTextureAnimationResource::Register();
    cSrtResource::Register();
    cGameSystemText::Register();

    cGameObjectMotion::SetControllerCreator(&cMotionController::Create);
    cGameObject::SetSceneHost(this);

    m_camera = new cGameCamera("camera", &m_root);
    // Raised last: SetParent and SetModal ignore requests until then, and again once the
    // destructor has lowered the flag.
    m_ready.store(true);
}

cGameScene::~cGameScene()
{
    m_ready.store(false);
    {
        // Objects that waited to be attached go with the scene, each once:
        // every other reference to an object is cleared before it is deleted,
        // and deleting it drops the entries that name its descendants.
        cCriticalSectionLock lock(*m_lock);
        while (!m_queue.empty()) {
            // Copied and popped before the deletion, because deleting an object may change m_queue
            // through OnObjectDeleted.
            sReparentingStruct entry = m_queue.back();
            m_queue.pop_back();
            cGameObject* object = entry.object;
            for (sReparentingStruct& e : m_queue) {
                if (e.object == object)
                    e.object = nullptr;
                if (e.new_parent == object)
                    e.new_parent = nullptr;
            }
            cGameObject::Delete(object);
        }
    }
    // Follows the queue so that objects detached by the deletions above are picked up as well.
    DeleteDetachedNow();
    m_modal.clear();
    m_modal.shrink_to_fit();
    // The root (and with it the whole tree) goes with the members.
}

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

void cGameScene::ProcessInput()
{
    cCriticalSectionLock lock(*m_lock);
    cGameObject::m_abort_input = false;
    // A null on top of the stack counts as no modal object.
    const bool modal = !m_modal.empty() && m_modal.back() != nullptr;
    m_root.ProcessInput(modal);
}

// Parent changes are applied twice: first those requested since the last frame, then those the
// objects requested during m_root.Update, so that the geometry pass at the end already sees the
// new tree.
void cGameScene::Update(float dt)
{
    DeleteDetachedNow();
    ApplyReparent();
    m_render.Update(dt);
    m_root.Update(dt);
    ApplyReparent();
    m_root.update_geometry(false, false);
}

void cGameScene::Render() { m_render.Render(&m_root); }

void cGameScene::Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera)
{
    m_render.Render(object, list, camera);
}

void cGameScene::SetRotationSupport(bool on) { m_render.SetRotationSupport(on); }

// ---------------------------------------------------------------------------
// Reparenting
// ---------------------------------------------------------------------------

void cGameScene::SetParent(cGameObject* object, cGameObject* new_parent, const cCallback<cGameObject*>& done)
{
    // Outside the scene's working life the request is dropped and done is not called. Otherwise it
    // waits for the next ApplyReparent, so the old parent is still in place when this returns.
    if (!m_ready.load())
        return;
    cCriticalSectionLock lock(*m_lock);
    sReparentingStruct entry;
    entry.object = object;
    entry.new_parent = new_parent;
    entry.done = done;
    m_queue.push_back(entry);
}

void cGameScene::SetParent(cGameObject* object, cGameObject* new_parent)
{
    // ApplyReparent invokes the callback without testing it, so calling a default-constructed one
    // has to be harmless.
    SetParent(object, new_parent, cCallback<cGameObject*>());
}

void cGameScene::ApplyReparent()
{
    // Held while the callbacks run, and these may call SetParent again, so the lock must allow the
    // same thread to enter it repeatedly.
    cCriticalSectionLock lock(*m_lock);
    if (m_queue.empty())
        return;
    // The member queue keeps its capacity for the requests made meanwhile.
    std::vector<sReparentingStruct> batch(std::make_move_iterator(m_queue.begin()),
                                          std::make_move_iterator(m_queue.end()));
    // Requests made by the callbacks below land in the emptied queue and wait for the next
    // ApplyReparent instead of extending this batch.
    m_queue.clear();
    // Makes the batch reachable for OnObjectDeleted, as its entries are no longer in m_queue. A
    // list of batches is kept because a callback may lead to a nested ApplyReparent.
    m_applying.push_back(&batch);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // OnObjectDeleted clears entries of objects deleted by an earlier
        // entry's move or callback; a cleared entry does nothing.
        cGameObject* object = batch[i].object;
        if (object != nullptr)
            object->children().SetOwner(batch[i].new_parent, false);
        // A copy, because the callback may delete the object, and OnObjectDeleted would then reset
        // batch[i].done while it is still running.
        const cCallback<cGameObject*> done = batch[i].done;
        done(object);
    }
    m_applying.pop_back();
}

std::size_t cGameScene::GetQueuedParentChanges() const
{
    cCriticalSectionLock lock(*m_lock);
    // Entries that ApplyReparent has already moved into a batch are not counted.
    return m_queue.size();
}

// ---------------------------------------------------------------------------
// Host
// ---------------------------------------------------------------------------

void cGameScene::Lock() { m_lock->Enter(); }

void cGameScene::Unlock() { m_lock->Leave(); }

void cGameScene::DeleteDetached(cGameObject* object)
{
    // The root is a member of the scene and not a separate allocation, so it must never get onto
    // the list.
    if (object == nullptr || object == &m_root)
        return;
    cCriticalSectionLock lock(*m_lock);
    if (std::find(m_detached.begin(), m_detached.end(), object) == m_detached.end())
        m_detached.push_back(object);
}

void cGameScene::DeleteDetachedNow()
{
    // One at a time: deleting one may delete or detach others.
    for (;;) {
        cGameObject* object = nullptr;
        {
            // The lock is taken for the list access alone and released before the object is
            // deleted.
            cCriticalSectionLock lock(*m_lock);
            if (m_detached.empty())
                return;
            object = m_detached.back();
            m_detached.pop_back();
        }
        // An object that has been given a parent since it was listed is kept; deleting it is then
        // up to that parent.
        if (object->GetParent() == nullptr)
            cGameObject::Delete(object);
    }
}

void cGameScene::OnObjectDeleted(cGameObject* object)
{
    if (object == nullptr)
        return;
    cCriticalSectionLock lock(*m_lock);
    m_detached.erase(std::remove(m_detached.begin(), m_detached.end(), object), m_detached.end());
    // An entry also goes when only its new parent is deleted, in which case the object stays where
    // it is.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [object](const sReparentingStruct& e) {
                                     return e.object == object || e.new_parent == object;
                                 }),
                  m_queue.end());
    for (std::vector<sReparentingStruct>* batch : m_applying) {
        // Entries here are blanked and not erased, because ApplyReparent is walking the batch by
        // index and a removal would shift the ones still to come.
        for (sReparentingStruct& e : *batch) {
            if (e.object == object || e.new_parent == object) {
                e.object = nullptr;
                e.new_parent = nullptr;
                e.done = cCallback<cGameObject*>();
            }
        }
    }
}

void cGameScene::SetModal(cGameObject* object, bool modal)
{
    if (!m_ready.load())
        return;
    cCriticalSectionLock lock(*m_lock);
    // Removing the object first keeps it on the stack once and moves it to the top: with A, B on
    // the stack, SetModal(A, true) leaves B, A.
    const auto it = std::find(m_modal.begin(), m_modal.end(), object);
    if (it != m_modal.end())
        m_modal.erase(it);
    if (modal)
        m_modal.push_back(object);
}

cGameObject* cGameScene::GetModalTop() const
{
    cCriticalSectionLock lock(*m_lock);
    return m_modal.empty() ? nullptr : m_modal.back();
}

bool cGameScene::IsShadersOn() const { return DeviceRunsShaders(); }

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------

cGameObject* cGameScene::CreateObject(const sObjectTemplate* t, cGameObject* parent)
{
    // A null template is a valid request here and gives a plain object named "empty".
    if (t == nullptr)
        return new cGameObject("empty", parent);
    const std::unique_ptr<cSceneTemplateView> view = cSceneTemplateView::Of(t);
    if (!view) {
        LOG_ERROR("CreateObject: the template belongs to no loaded scene");
        return nullptr;
    }
    return CreateObject(t, view->GetName(), parent);
}

cGameObject* cGameScene::CreateObject(const sObjectTemplate* t, const std::string& name, cGameObject* parent)
{
    const std::unique_ptr<cSceneTemplateView> view = cSceneTemplateView::Of(t);
    if (!view) {
        if (t != nullptr)
            LOG_ERROR("CreateObject: the template belongs to no loaded scene");
        return nullptr;
    }
    return cGameObject::CreateFromTemplate(*view, name, parent);
}

void cGameScene::ForceUpdateGeometry(cGameObject* object)
{
    if (object != nullptr)
        object->update_geometry(true, true);
}

void cGameScene::StartContextRestore()
{
    MessageManager* log = Singletone<MessageManager>::instance();
    log->PrepareMessage(MessageManager::Message, kSceneSource, __LINE__);
    log->WriteMessage("StartContextRestore");
    if (m_camera == nullptr)
        return;
    // Only the camera's direct children are hidden; what lies below them keeps its own visibility
    // flag.
    const cGameObjectsGroup& forms = m_camera->children();
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (forms[i]->IsVisible())
            forms[i]->SetVisible(false);
}

// ---------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------

cGameScene::sSceneLight* cGameScene::AddLight()
{
    cCriticalSectionLock lock(*m_lock);
    m_lights.emplace_back();
    ++m_lightCount;
    // Callers pass this address back to MarkLightSeen and RemoveLight, so m_lights has to be a
    // container whose elements stay in place while others are added or erased.
    return &m_lights.back();
}

void cGameScene::ClearLights()
{
    cCriticalSectionLock lock(*m_lock);
    // Lowers the marks without switching anything off. Lights marked again through MarkLightSeen
    // before EnableLights stay on; the rest are disabled there.
    for (sSceneLight& entry : m_lights)
        entry.seen = false;
}

void cGameScene::MarkLightSeen(sSceneLight* entry)
{
    if (entry == nullptr)
        return;
    cCriticalSectionLock lock(*m_lock);
    entry->seen = true;
}

void cGameScene::EnableLights()
{
    cCriticalSectionLock lock(*m_lock);
    // Lights going off first free their slots for the ones coming on.
    for (sSceneLight& entry : m_lights)
        if (!entry.seen && entry.light.GetNumber() >= 0)
            entry.light.Disable();
    for (sSceneLight& entry : m_lights)
        if (entry.seen)
            entry.light.Enable();
}

void cGameScene::RemoveLight(sSceneLight* entry)
{
    if (entry == nullptr)
        return;
    cCriticalSectionLock lock(*m_lock);
    for (auto it = m_lights.begin(); it != m_lights.end(); ++it) {
        // Entries are matched by address, so a pointer that is not in the list changes nothing.
        // The erase invalidates the iterator, hence the return straight after it.
        if (&*it == entry) {
            m_lights.erase(it);
            --m_lightCount;
            return;
        }
    }
}

/*
 * Implements the node of the scene tree: its loading from templates, per-frame walks, named
 * actions and deletion. Load sets up the object itself, then creates and loads its children, and
 * calls PostLoad last. Update, PreRender, ManualRender and ProcessInput handle the object first
 * and then go down through m_children. Handlers called on the way may delete objects or change the
 * child list, so these walks hold a cLifeGuard and compare the list's change count after each
 * child. All objects share one scene host pointer, which may be null.
 */
#include "game_object.h"

#include <algorithm>
#include <atomic>

#include "log.h"
#include "motion_controller_interface.h"
#include "object_render.h"
#include "object_template.h"
#include "scene_graphics_bridge.h"
#include "scene_host.h"
#include "scene_resource.h"
#include "word_dictionary.h"

const char cGameObject::sm_typeKey[] = "object";
bool cGameObject::m_abort_input = false;

namespace {

// Not owned here. Methods load it once into a local variable and test that, so a host change in
// between cannot turn a tested pointer into null.
std::atomic<iSceneHost*> g_sceneHost{nullptr};

// The source path the loader's messages carry.
const char* const kLoaderSource = "Engine/library/game_scene/source/cGameObject";

bool IsTrueText(const std::string& text) { return text == "1" || text == "true"; }

// Holds the scene lock while it lives (nothing without a scene).
class cSceneLock {
public:
    cSceneLock() : m_host(g_sceneHost.load())
    {
        if (m_host != nullptr)
            m_host->Lock();
    }
    ~cSceneLock()
    {
        if (m_host != nullptr)
            m_host->Unlock();
    }
    cSceneLock(const cSceneLock&) = delete;
    cSceneLock& operator=(const cSceneLock&) = delete;

private:
    // Kept from the constructor, so Unlock goes to the host that was locked even if SetSceneHost
    // is called meanwhile.
    iSceneHost* m_host;
};

}  // namespace

// ---------------------------------------------------------------------------
// Life guards
// ---------------------------------------------------------------------------

cGameObject::cLifeGuard::cLifeGuard(cGameObject* object) : m_object(object), m_next(nullptr)
{
    // Guards live on the stack and form a linked list that starts in the object. The object's
    // destructor sets m_object to null in each of them, which is how a method learns after a
    // callback that its own object is gone.
    if (m_object != nullptr) {
        m_next = m_object->m_guards;
        m_object->m_guards = this;
    }
}

cGameObject::cLifeGuard::~cLifeGuard()
{
    // The object is already deleted and the head of the list went with it, so there is nothing to
    // unlink from.
    if (m_object == nullptr)
        return;
    // Guards nest, so this one is normally the first; search anyway.
    for (cLifeGuard** link = &m_object->m_guards; *link != nullptr; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

cGameObject::cGameObject(const std::string& name, cGameObject* parent)
    : m_children(this), m_name(name), m_properties(this), m_animation(this), m_motion(this)
{
    if (parent != nullptr)
        m_children.SetOwner(parent, false);
    m_sort = 0;
    m_deleteLater = false;
    // Comes after the owner is set, because the effective visible and enabled states are worked
    // out from the parent.
    update_geometry(true, true);
}

void cGameObject::FireOnDelete()
{
    if (m_deleteFired)
        return;
    // Set before the handler runs, so a handler that deletes this object does not start
    // "on_delete" a second time from the destructor.
    m_deleteFired = true;
    cLifeGuard life(this);
    CallAction(cWordDictionary::WORD_ON_DELETE);
    // Then the listeners, while the whole object (its derived parts too)
    // still stands; a handler that deleted it told them from the destructor.
    if (life)
        TellDeletionListeners();
}

void cGameObject::TellDeletionListeners()
{
    if (m_deletionListeners.empty())
        return;
    std::vector<iDeletionListener*> listeners;
    // The member list is emptied before the first call, so a listener that removes itself does not
    // disturb the loop, and a second call of this method tells nobody twice.
    listeners.swap(m_deletionListeners);
    for (iDeletionListener* listener : listeners)
        listener->OnObjectDeleted(this);
}

// m_destroying makes a nested Delete from within a handler do nothing; the outer call finishes the
// job. If a handler used a plain delete instead, the guard is empty and the object is not deleted
// twice.
void cGameObject::Destroy()
{
    if (m_destroying)
        return;
    m_destroying = true;
    cLifeGuard life(this);
    FireOnDelete();
    if (life)
        delete this;
}

cGameObject::~cGameObject()
{
    m_destroying = true;
    // For an object deleted directly (not through Delete): the handler still
    // sees the base part whole.
    FireOnDelete();
    // FireOnDelete returns early when the handler has already started, without telling the
    // listeners. This call reaches them in that case, and finds an empty list in the others.
    TellDeletionListeners();
    m_children.SetOwner(nullptr, false);
    if (iSceneHost* host = g_sceneHost.load()) {
        host->SetModal(this, false);
        host->OnObjectDeleted(this);
    }
    // The children go while this object is still whole, the last one first.
    m_children.DeleteChildren();
    // Walks of this object still on the stack must not touch it again.
    for (cLifeGuard* g = m_guards; g != nullptr; g = g->m_next)
        g->m_object = nullptr;
    m_guards = nullptr;
}

void cGameObject::Delete() { Destroy(); }

void cGameObject::Delete(cGameObject* object)
{
    if (object != nullptr)
        object->Destroy();
}

// Only marks the object; the parent's Update deletes it when it reaches it. The mark is tested
// before visibility, so a hidden child goes too, but a child of a hidden parent waits until the
// parent is updated again.
void cGameObject::DeleteLater()
{
    cSceneLock lock;
    m_deleteLater = true;
    // Without a parent no update walk reaches the object: the scene deletes it.
    if (GetParent() == nullptr) {
        if (iSceneHost* host = g_sceneHost.load())
            host->DeleteDetached(this);
    }
}

void cGameObject::AddDeletionListener(iDeletionListener* listener)
{
    if (listener != nullptr)
        m_deletionListeners.push_back(listener);
}

void cGameObject::RemoveDeletionListener(iDeletionListener* listener)
{
    // Takes out one entry only: a listener that was added twice is still told once after a single
    // removal.
    const auto it = std::find(m_deletionListeners.begin(), m_deletionListeners.end(), listener);
    if (it != m_deletionListeners.end())
        m_deletionListeners.erase(it);
}

void cGameObject::SetSceneHost(iSceneHost* host) { g_sceneHost.store(host); }

iSceneHost* cGameObject::GetSceneHost() { return g_sceneHost.load(); }

// ---------------------------------------------------------------------------
// Overridable operations
// ---------------------------------------------------------------------------

int cGameObject::OnSetUnregisteredProperty(int id, const std::string& text)
{
    // Returns 1 for a word handled here. Other words go to the render part, and without one the
    // answer is 0.
    switch (id) {
    case cWordDictionary::WORD_SORT: {
        int sort = 0;
        property_text::FromText(text, sort);
        m_sort = sort;
        return 1;
    }
    case cWordDictionary::WORD_VISIBLE:
        m_properties.SetVisible(IsTrueText(text));
        return 1;
    case cWordDictionary::WORD_OPAQUE: {
        const bool opaque = IsTrueText(text);
        // Goes through OnSetOpaque and not straight to the flag, so that the model is told as
        // well.
        OnSetOpaque(opaque);
        return 1;
    }
    case cWordDictionary::WORD_LIGHT_REC:
        m_properties.SetFlag(cObjectProperty::FLAG_LIGHT_REC, IsTrueText(text));
        return 1;
    case cWordDictionary::WORD_COLLISION: {
        cCollisionController& collision = m_geometry.collision();
        collision.SetCollision(text);
        const cBoundingBox& box = collision.bbox();
        // An empty collision box leaves the local bounding box as it was.
        if (!box.IsEmpty())
            m_geometry.SetLocalBBox(box);
        return 1;
    }
    default:
        return m_render != nullptr ? m_render->OnSetUnregisteredProperty(id, text) : 0;
    }
}

int cGameObject::OnGetUnregisteredProperty(int id, std::string& text)
{
    switch (id) {
    case cWordDictionary::WORD_SORT:
        property_text::ToText(m_sort, text);
        return 1;
    case cWordDictionary::WORD_VISIBLE:
        property_text::ToText(m_properties.IsVisible(), text);
        return 1;
    case cWordDictionary::WORD_OPAQUE:
        property_text::ToText(m_properties.HasFlag(cObjectProperty::FLAG_OPAQUE), text);
        return 1;
    case cWordDictionary::WORD_LIGHT_REC:
        property_text::ToText(m_properties.HasFlag(cObjectProperty::FLAG_LIGHT_REC), text);
        return 1;
    default:
        return m_render != nullptr ? m_render->OnGetUnregisteredProperty(id, text) : 0;
    }
}

void cGameObject::PostLoad() { }

void cGameObject::PreProcessInput() { }

// The result is passed to the children as their modal argument, so false lets them handle their
// own input too.
bool cGameObject::DoProcessInput()
{
    CallAction(cWordDictionary::WORD_ON_INPUT);
    return false;
}

void cGameObject::OnEnableUpdate() { }

void cGameObject::SetModel(const std::string& name)
{
    if (m_render != nullptr)
        m_render->SetModel(name);
}

void cGameObject::OnParentChanged() { }

const char* cGameObject::GetType() const { return sm_typeKey; }

void cGameObject::Render()
{
    if (m_render != nullptr)
        m_render->Render();
    if (m_highlight == HighlightTypes::BOUNDING_BOX)
        scene_graphics::DrawBoundingBox(m_geometry.GetLocalBBox(), m_geometry.GetWorldMatrix(), this);
}

void cGameObject::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    PreRender(list, camera, true);
}

// Adds this object and then its visible children to the list, so a parent stands before its
// children. With with_component false, having a render part is no reason to be listed; the
// render-self flag or a highlight still is.
void cGameObject::PreRender(std::vector<sRenderData>& list, const cCamera*& camera, bool with_component)
{
    const float alpha = m_geometry.GetWorldColor().a;
    // An object this transparent drops out together with its whole subtree, unless it is
    // highlighted.
    if (alpha <= 0.0001f && m_highlight == HighlightTypes::NONE)
        return;
    const bool candidate = m_properties.HasFlag(cObjectProperty::FLAG_RENDER_SELF) ||
                           m_highlight != HighlightTypes::NONE || (with_component && m_render != nullptr);
    if (candidate) {
        uint32_t flags = 0;
        // The flag alone is not enough: an object marked opaque but faded to an alpha of 0.5 is
        // listed without the bit.
        if (m_properties.HasFlag(cObjectProperty::FLAG_OPAQUE) && alpha > 0.9999f)
            flags |= sRenderData::OPAQUE_BIT;
        list.push_back(sRenderData(this, camera, flags));
    }
    PreRenderChildren(list, camera);
}

void cGameObject::PreRenderChildren(std::vector<sRenderData>& list, const cCamera*& camera)
{
    cLifeGuard life(this);
    // If a child's PreRender adds or removes children here, the index no longer fits the list. The
    // walk then stops, and the remaining children are left out of this pass.
    const unsigned changes = m_children.GetChangeCount();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        cGameObject* child = m_children[i];
        if (!child->IsVisible())
            continue;
        child->PreRender(list, camera);
        if (!life || m_children.GetChangeCount() != changes)
            return;
    }
}

void cGameObject::Update(float dt)
{
    cLifeGuard life(this);
    if (m_render != nullptr) {
        m_render->Update(dt);
        if (!life)
            return;
    }
    if (iMotionController* controller = m_motion.GetController()) {
        if (controller->IsPlaying()) {
            controller->update(dt);
            if (!life)
                return;
        }
    }
    // Read after the render part and the motion controller have run, so changes they made to the
    // children do not end the walk below.
    const unsigned changes = m_children.GetChangeCount();
    std::size_t i = 0;
    while (i < m_children.size()) {
        cGameObject* child = m_children[i];
        if (child->m_destroying) {
            ++i;  // its deletion is under way further up the stack
            continue;
        }
        if (child->m_deleteLater) {
            // "on_delete" fires while the child is still in the list, so a
            // handler that deletes this object takes the child with it.
            // Then the child is taken out (the later children move up, the
            // index stays) and deleted; only what the handler changed in
            // this list ends the walk.
            cLifeGuard childLife(child);
            // Set before the handler runs: a Delete of the child from inside it then returns at
            // once, and the deletion stays with this loop.
            child->m_destroying = true;
            child->FireOnDelete();
            if (!life)
                return;
            // Read before the child is taken out and deleted, so that it tells only what the
            // handler did.
            const bool handlerChanged = m_children.GetChangeCount() != changes;
            if (childLife) {
                // The index is trusted only if the list is unchanged and the slot still holds this
                // child; otherwise another object could be taken out.
                if (!handlerChanged && m_children[i] == child)
                    m_children.TakeOut(i);
                delete child;
            }
            // The count is compared again because deleting the child also calls the scene host and
            // deletes the child's own children, which may change this list.
            if (handlerChanged || m_children.GetChangeCount() != changes)
                return;
            continue;
        }
        if (child->IsVisible()) {
            child->Update(dt);
            if (!life || m_children.GetChangeCount() != changes)
                return;
        }
        ++i;
    }
}

// Draws the subtree at once, without a render list. It calls the render part directly and not
// Render, so no highlight box is drawn.
void cGameObject::ManualRender()
{
    if (!IsVisible())
        return;
    cLifeGuard life(this);
    if (m_render != nullptr) {
        m_render->Render();
        if (!life)
            return;
    }
    const unsigned changes = m_children.GetChangeCount();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        cGameObject* child = m_children[i];
        if (!child->IsVisible())
            continue;
        child->ManualRender();
        if (!life || m_children.GetChangeCount() != changes)
            return;
    }
}

// With modal set, an object skips its own input unless it is the host's modal top, and passes true
// on to its children. So the walk goes down silently until it meets the modal top, whose
// DoProcessInput result then decides for the objects below it.
void cGameObject::ProcessInput(bool modal)
{
    cLifeGuard life(this);
    PreProcessInput();
    if (!life)
        return;
    bool value = true;
    iSceneHost* host = g_sceneHost.load();
    const bool isModalTop = host != nullptr && host->GetModalTop() == this;
    if (!modal || isModalTop) {
        value = DoProcessInput();
        if (!life)
            return;
    }
    const unsigned changes = m_children.GetChangeCount();
    // m_abort_input is shared by all objects, so a handler that sets it stops the loops on every
    // level of the walk.
    for (std::size_t i = 0; i < m_children.size() && !m_abort_input; ++i) {
        cGameObject* child = m_children[i];
        if (!child->IsVisible() || !child->IsEnabled())
            continue;
        child->ProcessInput(value);
        if (!life || m_children.GetChangeCount() != changes)
            return;
    }
}

// Hidden children are included, unlike in the drawing walks. Only the life of this object is
// checked, and the list size is read again on each round.
void cGameObject::CachObject()
{
    cLifeGuard life(this);
    if (m_render != nullptr) {
        m_render->Cach();
        if (!life)
            return;
    }
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->CachObject();
        if (!life)
            return;
    }
}

void cGameObject::ResetLocalization()
{
    if (m_render != nullptr)
        m_render->ResetLocalization();
}

// ---------------------------------------------------------------------------
// Tree and geometry
// ---------------------------------------------------------------------------

void cGameObject::SetSortOrder(bool to_front)
{
    if (cGameObject* parent = GetParent())
        parent->m_children.SetSortOrder(this, to_front);
}

// The parent's effective state must be up to date before this runs, which is why the object comes
// first and its children after. A child that is visible itself becomes effectively hidden under a
// hidden parent, and the same holds for enabled.
void cGameObject::update_geometry(bool matrix_force, bool colour_force)
{
    m_geometry.update(matrix_force);
    m_geometry.update_color(colour_force);
    const cGameObject* parent = GetParent();
    const bool visible = m_properties.IsVisible() && (parent == nullptr || parent->IsVisibleEffective());
    const bool enabled = m_properties.IsEnabled() && (parent == nullptr || parent->IsEnabledEffective());
    m_properties.SetEffective(visible, enabled);
    // The children get both flags as the two updates above left them.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->update_geometry(matrix_force, colour_force);
}

// Gives the same sort value to this object and to its whole subtree, not only to the children.
void cGameObject::SetChildSort(int sort)
{
    m_sort = sort;
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->SetChildSort(sort);
}

void cGameObject::SetEffect(const res_ptr<cShaderResource>& shader, bool recursive)
{
    if (m_render != nullptr) {
        if (cModelControllerBase* model = m_render->model())
            scene_graphics::ApplyModelEffect(model, shader);
    }
    if (!recursive)
        return;
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->SetEffect(shader, true);
}

void cGameObject::OnSetOpaque(const bool& opaque)
{
    // The flag steers the opaque bit in PreRender, while the model keeps its own setting, so both
    // have to change together.
    m_properties.SetFlag(cObjectProperty::FLAG_OPAQUE, opaque);
    if (m_render != nullptr) {
        if (cModelControllerBase* model = m_render->model())
            scene_graphics::SetModelOpaque(model, opaque);
    }
}

int cGameObject::getNameId(const std::string& name) { return cWordDictionary::GetId(name); }

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void cGameObject::Load(const iObjectTemplate& t)
{
    std::string text;
    if (t.GetModel(text))
        SetModel(text);
    if (m_render != nullptr) {
        for (std::size_t i = 0; i < t.GetAnimationCount(); ++i) {
            std::string name;
            float length = 0.f;
            t.GetAnimation(i, name, length);
            m_render->set_length(name, length);
        }
    }
    m_geometry.SetLocalMatrix(t.GetMatrix());
    m_geometry.SetLocalColor(t.GetColor());
    bool force = true;
    m_geometry.update(force);
    // Set again so that the colour update is forced too, whatever the first call left in the
    // variable.
    force = true;
    m_geometry.update_color(force);

    if (t.GetMotionSet(text)) {
        m_motion.SetMotion(text);
        // The controller may still be null after SetMotion; the template's motions are then left
        // out.
        if (iMotionController* controller = m_motion.GetController())
            if (t.GetMotionCount() != 0)
                t.AddMotions(*controller);
    }
    // Properties come after the matrix, colour and motion, so a property that touches one of them
    // has the last word.
    for (std::size_t i = 0; i < t.GetPropertyCount(); ++i) {
        std::string word;
        std::string value;
        t.GetProperty(i, word, value);
        m_properties.SetVariable(word, value);
    }

    // Children are created and fully loaded first, so PostLoad finds the whole subtree in place,
    // and a child's PostLoad runs before its parent's.
    CreateChildren(t, kLoaderSource);
    PostLoad();
}

void cGameObject::Load(const sObjectTemplate* t)
{
    const std::unique_ptr<cSceneTemplateView> view = cSceneTemplateView::Of(t);
    // The view is held until Load has returned. Without one, the error is logged and the object
    // stays as it was.
    if (!view) {
        LOG_ERROR("Load: the template of \"%s\" belongs to no loaded scene", m_name.c_str());
        return;
    }
    Load(*view);
}

// Returns null after logging when there is no host, no creator or the type key cannot be created.
// The name comes from the caller, not from the template.
cGameObject* cGameObject::CreateFromTemplate(const iObjectTemplate& t, const std::string& name, cGameObject* parent)
{
    iSceneHost* host = g_sceneHost.load();
    const cSceneObjectCreator* creator = host != nullptr ? host->GetObjectCreator() : nullptr;
    const std::string key = t.GetTypeKey();
    cGameObject* object = creator != nullptr ? creator->Create(key, name, parent) : nullptr;
    if (object == nullptr) {
        LOG_ERROR("Create object failed: %s, %s ", name.c_str(), key.c_str());
        return nullptr;
    }
    object->Load(t);
    return object;
}

void cGameObject::CreateChildren(const iObjectTemplate& t, const char* source)
{
    iSceneHost* host = g_sceneHost.load();
    // No host counts as shaders off: children meant for shaders are then skipped together with
    // their subtrees, and those meant for running without shaders are created.
    const bool shaders = host != nullptr && host->IsShadersOn();
    const cSceneObjectCreator* creator = host != nullptr ? host->GetObjectCreator() : nullptr;
    for (std::size_t i = 0; i < t.GetChildCount(); ++i) {
        const std::unique_ptr<iObjectTemplate> child = t.GetChild(i);
        if (!child)
            continue;
        const unsigned condition = child->GetCondition();
        if ((condition == iObjectTemplate::CONDITION_SHADERS && !shaders) ||
            (condition == iObjectTemplate::CONDITION_NO_SHADERS && shaders))
            continue;
        const std::string name = child->GetName();
        const std::string key = child->GetTypeKey();
        cGameObject* object = creator != nullptr ? creator->Create(key, name, this) : nullptr;
        if (object == nullptr) {
            MessageManager* log = Singletone<MessageManager>::instance();
            log->PrepareMessage(MessageManager::Error, source, __LINE__);
            log->WriteMessage("Parent: %s\n", m_name.c_str());
            log->PrepareMessage(MessageManager::Error, source, __LINE__);
            log->WriteMessage("Create object failed: %s, %s \n", name.c_str(), key.c_str());
            // A child that fails costs only its own subtree; its siblings are still created.
            continue;
        }
        // Both states are set before Load, so a property read there can still override them.
        object->m_properties.SetEnable(child->IsEnabled());
        object->m_properties.SetVisible(child->IsVisible());
        object->Load(*child);
    }
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

void cGameObject::SetAction(const std::string& name, const cCallback<cGameObject*>& cb)
{
    SetAction(getNameId(name), cb);
}

// An id holds one callback, so setting it again replaces the earlier one.
void cGameObject::SetAction(int id, const cCallback<cGameObject*>& cb) { Actions()[id] = cb; }

// The map is made on first use, so an object without actions carries only an empty pointer. Code
// that just looks an action up tests m_actions itself and does not create the map.
std::map<int, cCallback<cGameObject*>>& cGameObject::Actions()
{
    if (!m_actions)
        m_actions.reset(new std::map<int, cCallback<cGameObject*>>());
    return *m_actions;
}

void cGameObject::CallAction(const std::string& name) { CallAction(getNameId(name)); }

void cGameObject::CallAction(int id)
{
    if (!m_actions)
        return;
    const auto it = m_actions->find(id);
    if (it != m_actions->end())
        FireAction(it->second);
}

// Creates an empty slot when the name has none yet, which is why HasAction also tests for an empty
// callback. The reference stays valid while other actions are added, as std::map does not move its
// entries.
cCallback<cGameObject*>& cGameObject::ActionSlot(const std::string& name) { return Actions()[getNameId(name)]; }

// Returns false when the handler deleted this object; the caller must not touch it after that. An
// empty slot counts as true.
bool cGameObject::FireAction(const cCallback<cGameObject*>& slot)
{
    if (slot.empty())
        return true;
    cLifeGuard life(this);
    // A copy: the handler may replace the action or delete this object.
    const cCallback<cGameObject*> callback = slot;
    callback(this);
    return static_cast<bool>(life);
}

bool cGameObject::HasAction(const std::string& name) const
{
    if (!m_actions)
        return false;
    const auto it = m_actions->find(getNameId(name));
    return it != m_actions->end() && !it->second.empty();
}

// ---------------------------------------------------------------------------
// Scene
// ---------------------------------------------------------------------------

void cGameObject::SetModal(bool modal)
{
    if (iSceneHost* host = g_sceneHost.load())
        host->SetModal(this, modal);
}

// Gives the cursor ray in this object's local space. Two points are transformed and subtracted, so
// the translation cancels out of the direction. For an object moved by 10 along x, a ray from (12,
// 0, 5) towards (0, 0, -1) has the local origin (2, 0, 5) and end (2, 0, 4), so the direction
// stays (0, 0, -1). It is not normalised: an object scaled by 2 halves its length.
cRay cGameObject::get_ray() const
{
    iSceneHost* host = g_sceneHost.load();
    const cRay ray = host != nullptr ? host->GetCursorRay() : cRay();
    const cMatrix4x4& inverse = m_geometry.inverse();
    const cVector3d origin = ray.origin * inverse;
    const cVector3d end = (ray.origin + ray.direction) * inverse;
    return cRay(origin, end - origin);
}

// Tests this object's own collision first, whatever its visible or enabled state, and then goes
// into children that are both. Each object builds the ray anew in its own space, and the first hit
// ends the search.
bool cGameObject::IsMouseOverChilds() const
{
    if (m_geometry.collision().IsRayIntersect(get_ray()))
        return true;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const cGameObject* child = m_children[i];
        if (child->IsVisible() && child->IsEnabled() && child->IsMouseOverChilds())
            return true;
    }
    return false;
}

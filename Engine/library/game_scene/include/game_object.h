#pragma once
// cGameObject: the node of the scene tree and the base of everything on
// screen.  An object has a name, a parent and an ordered list of owned
// children (cGameObjectsGroup), named actions (callbacks fired by name),
// named properties read and written as text (cObjectProperty), a local and
// world placement with colour and boxes (cGameObjectGeometry), at most one
// render component (not owned: a derived class keeps it as a member and
// points the slot at it), and two fronts for the animations of the
// components and the keyed motions of a subtree.
//
// The scene drives three walks from its root every frame: input
// (ProcessInput), update (Update, then update_geometry) and drawing
// (PreRender collects, Render draws each collected entry).  Each walk over a
// child list stops for the frame as soon as the list changed under it (a
// child added, removed or moved by a handler); a handler may also delete
// objects anywhere, the walking ones included: the walks notice and return
// without touching them.
//
// Deleting: Delete() at once, or DeleteLater(), which the parent's next
// update carries out (the scene's next update for an object without a
// parent), or with its parent.  Either way "on_delete" fires
// first, while the object is whole; then the object leaves its parent, the
// scene forgets it and its children are deleted, the last one first.  The
// destructor is protected, and so is that of every class the factory makes,
// so no plain delete (which would run a derived destructor before the
// handler) and no scene object on the stack can be written; a tree root that
// code keeps by value is a cRootObject, and a std::unique_ptr of scene
// objects takes cGameObjectDeleter.  Code that keeps plain pointers to
// objects it does not own (queues, caches of effects) registers a deletion
// listener on each object and is told when the object goes, on every path,
// whoever deletes it; "on_delete" stays free for the object's owner.
//
//     cGameObject* panel = new cGameObject("panel", form);
//     panel->SetAction("on_input", MakeCallback(this, &cMyForm::OnPanelInput));
//     panel->properties().SetVariable("visible", "false");
//     cGameObject* ok = form->children().FindChildEx("panel/buttons/ok");
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callback.h"
#include "game_object_animation.h"
#include "game_object_geometry.h"
#include "game_object_motion.h"
#include "game_objects_group.h"
#include "math_lib.h"
#include "object_property.h"
#include "resource_manager.h"

class cCamera;
class cGameObject;
class cObjectRender;
class cShaderResource;
class iObjectTemplate;
class iSceneHost;
struct sObjectTemplate;

// One entry of the render list.
struct sRenderData {
    enum : uint32_t { OPAQUE_BIT = 0x80000000u };

    cGameObject* object = nullptr;
    const cCamera* camera = nullptr;
    uint32_t flags = 0;  // sort word; OPAQUE_BIT: drawn with the opaque entries

    sRenderData() = default;
    sRenderData(cGameObject* o, const cCamera* c, uint32_t f) : object(o), camera(c), flags(f) { }
};

struct HighlightTypes {
    enum HighlightTypesEnum : int32_t {
        NONE = 0,
        HIGHLIGHT = 1,     // the model render draws the highlight
        BOUNDING_BOX = 2,  // the object outlines its bounding box
    };
};

class cGameObject : protected ObjectPropertyCustomHandler {
public:
    static const char sm_typeKey[];  // "object"

    // Set while the input pass of this frame hands input to no further
    // object (a button that fired a click sets it; the scene clears it).
    static bool m_abort_input;

    // With a parent, the new object is the parent's last child at once.
    cGameObject(const std::string& name, cGameObject* parent);

    // --- Overridable operations ------------------------------------------------
    // The pinned words "sort", "visible", "opaque", "light_rec" and (set
    // only) "collision"; any other word goes to the render component.
    int OnSetUnregisteredProperty(int id, const std::string& text) override;
    int OnGetUnregisteredProperty(int id, std::string& text) override;
    // Called once after the object and its whole subtree were loaded.
    virtual void PostLoad();
    // Called first in every ProcessInput.
    virtual void PreProcessInput();
    // Fires "on_input" with this object; true would restrict the subtree's
    // input to the modal object again.
    virtual bool DoProcessInput();
    // Called after the enabled flag was set.
    virtual void OnEnableUpdate();
    // Passes the name to the render component.
    virtual void SetModel(const std::string& name);
    // Called at the end of every change of parent.
    virtual void OnParentChanged();
    // The factory type key (the address of the class's sm_typeKey).
    virtual const char* GetType() const;
    // Draws the render component (and the box outline for highlight 2).
    virtual void Render();
    // Collects the drawable objects of the subtree (render component counted).
    virtual void PreRender(std::vector<sRenderData>& list, const cCamera*& camera);
    // The update pass: component, motion, deferred deletions, visible children.
    virtual void Update(float dt);
    // Draws the visible subtree directly, outside the sorted render list.
    virtual void ManualRender();
    // The input pass over the subtree.
    virtual void ProcessInput(bool modal);
    // Has the render components of the subtree build their cached data.
    virtual void CachObject();
    // Texts re-read their localised strings.
    virtual void ResetLocalization();

    // --- Tree --------------------------------------------------------------------
    cGameObjectsGroup& children() { return m_children; }
    const cGameObjectsGroup& children() const { return m_children; }
    cGameObject* GetParent() const { return m_children.GetParent(); }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // Moves the object to the front or back of its parent's list.
    void SetSortOrder(bool to_front);

    // Recomputes world matrices, colours and effective flags of the subtree;
    // without force only where something changed.
    void update_geometry(bool matrix_force, bool colour_force);

    // Fills the object from a scene template and creates its children
    // through the scene's factory (the flags of the object itself stay).
    void Load(const iObjectTemplate& t);
    // The same from an object record of a loaded scene file; a record that
    // belongs to no loaded scene loads nothing (logged).
    void Load(const sObjectTemplate* t);
    // Makes an object of the template's type key through the scene's
    // factory, with the name given, as the parent's last child, and loads it
    // from the template; null (logged) when the factory cannot make the type.
    // The new object keeps the flags its constructor gave it.
    static cGameObject* CreateFromTemplate(const iObjectTemplate& t, const std::string& name, cGameObject* parent);
    // Creates, under this object, the objects of the template's children
    // whose device condition holds, each with the enabled and visible flags
    // of its template and loaded from it; a child the factory cannot make is
    // logged (with `source` as the file of the message) and left out.
    void CreateChildren(const iObjectTemplate& t, const char* source);

    // --- Actions -------------------------------------------------------------------
    // Stores the callback under the word of the name (replacing one before).
    void SetAction(const std::string& name, const cCallback<cGameObject*>& cb);
    void SetAction(int id, const cCallback<cGameObject*>& cb);
    // Calls the stored callback with this object (nothing when none).
    void CallAction(const std::string& name);
    void CallAction(int id);
    bool HasAction(const std::string& name) const;

    // --- Properties and flags ------------------------------------------------------
    cObjectProperty& properties() { return m_properties; }
    const cObjectProperty& properties() const { return m_properties; }
    bool IsVisible() const { return m_properties.IsVisible(); }
    void SetVisible(bool visible) { m_properties.SetVisible(visible); }
    bool IsEnabled() const { return m_properties.IsEnabled(); }
    void SetEnable(bool enabled) { m_properties.SetEnable(enabled); }
    bool IsVisibleEffective() const { return m_properties.IsVisibleEffective(); }
    bool IsEnabledEffective() const { return m_properties.IsEnabledEffective(); }
    uint32_t GetFlags() const { return m_properties.GetFlags(); }
    void SetFlags(uint32_t flags) { m_properties.SetFlags(flags); }
    // The setter behind "opaque": flag 0x10 and the model's materials.
    void OnSetOpaque(const bool& opaque);
    // The word id of a name.
    static int getNameId(const std::string& name);

    int GetSort() const { return m_sort; }
    void SetSort(int sort) { m_sort = sort; }
    // Sets the sort value of the object and of every descendant.
    void SetChildSort(int sort);

    void SetHighlightType(HighlightTypes::HighlightTypesEnum type) { m_highlight = type; }
    HighlightTypes::HighlightTypesEnum GetHighlightType() const { return m_highlight; }

    // --- Parts -------------------------------------------------------------------------
    cGameObjectGeometry& geometry() { return m_geometry; }
    const cGameObjectGeometry& geometry() const { return m_geometry; }
    cObjectRender* GetRender() const { return m_render; }
    void SetRender(cObjectRender* render) { m_render = render; }
    cGameObjectAnimation& animation() { return m_animation; }
    const cGameObjectAnimation& animation() const { return m_animation; }
    cGameObjectMotion& motion() { return m_motion; }
    const cGameObjectMotion& motion() const { return m_motion; }

    // Applies the shader to the model of the render component (and of every
    // descendant's with `recursive`); objects without a model are passed over.
    void SetEffect(const res_ptr<cShaderResource>& shader, bool recursive);

    // --- Scene ---------------------------------------------------------------------------
    // Puts the object on top of the scene's modal stack or takes it off.
    void SetModal(bool modal);
    // The scene's cursor ray in the object's local space (direction not
    // normalised).
    cRay get_ray() const;
    // Whether the cursor ray hits this object's collision shape or that of a
    // visible and enabled descendant.
    bool IsMouseOverChilds() const;

    // The collecting walk; with_component false keeps the own render
    // component out of the candidate test.
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera, bool with_component);
    // The walk's second half: PreRender of every child whose own visible
    // flag is set, in child order (objects that collect their subtree into
    // a list of their own call it alone).
    void PreRenderChildren(std::vector<sRenderData>& list, const cCamera*& camera);

    // --- Deletion ------------------------------------------------------------------------

    // Marks the object; its parent's next update deletes it (the scene's
    // next update when it has no parent).
    void DeleteLater();
    bool IsDeleteLater() const { return m_deleteLater; }
    // Deletes the object now.
    void Delete();
    // Deletes the object now; null does nothing.
    static void Delete(cGameObject* object);

    // Watches one object while a walk calls out of it: false once the object
    // was destroyed (by a handler, say), so the walk can return without
    // touching it.  Guards live on the stack of the thread that walks.
    //
    //     cGameObject::cLifeGuard life(this);
    //     CallAction("on_change");
    //     if (!life) return;
    class cLifeGuard {
    public:
        explicit cLifeGuard(cGameObject* object);
        ~cLifeGuard();
        cLifeGuard(const cLifeGuard&) = delete;
        cLifeGuard& operator=(const cLifeGuard&) = delete;
        explicit operator bool() const { return m_object != nullptr; }
        // The watched object, null once it was destroyed.
        cGameObject* get() const { return m_object; }

    private:
        friend class cGameObject;
        cGameObject* m_object;
        cLifeGuard* m_next;
    };

    // Told when an object it listens to is destroyed, whichever way: Delete,
    // DeleteLater, its parent's deletion, the end of a root kept by value.
    // The call comes after "on_delete" and before the children go, while
    // the object is whole (when "on_delete" itself deleted the object, from
    // its destructor, while its cGameObject part is whole); the object
    // forgets its listeners first, so the listener need not (and must not)
    // remove itself.
    //
    //     object->AddDeletionListener(this);      // once per watch
    //     ...
    //     object->RemoveDeletionListener(this);   // when the watch ends first
    class iDeletionListener {
    public:
        virtual void OnObjectDeleted(cGameObject* object) = 0;

    protected:
        ~iDeletionListener() = default;
    };
    // Registrations count: each Add is undone by one Remove, and a listener
    // added twice is told twice.
    void AddDeletionListener(iDeletionListener* listener);
    void RemoveDeletionListener(iDeletionListener* listener);

    // The scene the tree belongs to (see scene_host.h).
    static void SetSceneHost(iSceneHost* host);
    static iSceneHost* GetSceneHost();

protected:
    // Reached only through Delete(), DeleteLater() and the parent's
    // deletion, which fire "on_delete" before any destructor runs.
    ~cGameObject() override;
    // The entry of the action table for the name, made (empty) when there is
    // none.  Entries never move, so a class may keep the reference: a later
    // SetAction of the name fills the very entry it fires.
    cCallback<cGameObject*>& ActionSlot(const std::string& name);
    // Calls a kept entry with this object (nothing when it is empty); false
    // when the handler destroyed this object.
    bool FireAction(const cCallback<cGameObject*>& slot);

private:
    friend class cGameObjectsGroup;
    friend class cRootObject;

    // Fires "on_delete" unless it fired already, then deletes the object
    // (unless the handler's doing deleted it already).
    void Destroy();
    void FireOnDelete();
    // Tells the deletion listeners (once: they are forgotten first).
    void TellDeletionListeners();
    std::map<int, cCallback<cGameObject*>>& Actions();

    // The child list and the geometry first: a parent change touches only
    // these (and the type), on neighbouring cache lines.
    cGameObjectsGroup m_children;
    cGameObjectGeometry m_geometry;
    std::string m_name;
    HighlightTypes::HighlightTypesEnum m_highlight = HighlightTypes::NONE;
    // Made with the first action bound (most objects have none).
    std::unique_ptr<std::map<int, cCallback<cGameObject*>>> m_actions;
    cObjectProperty m_properties;
    cObjectRender* m_render = nullptr;
    int m_sort = 0;
    cGameObjectAnimation m_animation;
    cGameObjectMotion m_motion;
    bool m_deleteLater = false;
    bool m_destroying = false;
    bool m_deleteFired = false;
    mutable cLifeGuard* m_guards = nullptr;
    std::vector<iDeletionListener*> m_deletionListeners;
};

// A scene object kept by value: the root of a tree that code owns (the
// scene's own root, a test's).  It adds nothing to cGameObject, so it is
// whole while its destructor fires "on_delete".
class cRootObject final : public cGameObject {
public:
    explicit cRootObject(const std::string& name, cGameObject* parent = nullptr) : cGameObject(name, parent) { }
    ~cRootObject() override { FireOnDelete(); }
};

// Deletes a scene object through Delete() (for std::unique_ptr).
struct cGameObjectDeleter {
    void operator()(cGameObject* object) const { cGameObject::Delete(object); }
};

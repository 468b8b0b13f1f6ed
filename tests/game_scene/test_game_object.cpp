// The scene tree: placement, colour and flags down the tree, deletion,
// reparenting, searches, the collecting walk, the input pass, the walks
// that handlers change under their feet, and what reaches the materials of
// the render component's model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "game_object.h"
#include "graphics_material.h"
#include "gscene.h"
#include "game_camera.h"
#include "gscene_writer.h"
#include "model_controller.h"
#include "scratch_dir.h"
#include "shader_resource.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "support_scene.h"
#include "texture_resource.h"

namespace {

// ---------------------------------------------------------------------------
// Placement, colour, effective flags
// ---------------------------------------------------------------------------

TEST(GameObjectGeometryTest, WorldColourIsTheMinimumDownTheTree)
{
    // The root lives on the stack and takes its tree with it, so the children made with new are
    // not deleted by the test.
    cRootObject root("root");
    cGameObject* parent = new cGameObject("parent", &root);
    cGameObject* child = new cGameObject("child", parent);
    parent->geometry().SetLocalColor(sColor(0.2f, 1.f, 1.f, 0.5f));
    child->geometry().SetLocalColor(sColor(1.f, 0.5f, 1.f, 1.f));
    root.update_geometry(false, false);
    // Each channel is the smaller of the two: red 0.2 and alpha 0.5 come from the parent, green
    // 0.5 from the child, and blue is 1 in both.
    EXPECT_EQ(sColor(0.2f, 0.5f, 1.f, 0.5f), child->geometry().GetWorldColor());

    // A change deep in the tree is taken up without force.
    child->geometry().SetLocalColor(sColor(0.1f, 0.1f, 0.1f, 0.1f));
    root.update_geometry(false, false);
    EXPECT_EQ(sColor(0.1f, 0.1f, 0.1f, 0.1f), child->geometry().GetWorldColor());
    parent->geometry().SetLocalColor(sColor(0.f, 0.f, 0.f, 0.f));
    root.update_geometry(false, false);
    EXPECT_EQ(sColor(0.f, 0.f, 0.f, 0.f), child->geometry().GetWorldColor());
}

TEST(GameObjectGeometryTest, WorldMatricesFollowChangedBranchesOnly)
{
    cRootObject root("root");
    cGameObject* parent = new cGameObject("parent", &root);
    cGameObject* child = new cGameObject("child", parent);
    parent->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(10, 0, 0)));
    child->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0, 5, 0), cVector3d(2, 2, 2)));
    root.update_geometry(false, false);
    // The parent has no scale, so the child's offset is added as it stands: (10, 0, 0) + (0, 5,
    // 0). The child's own scale of 2 does not touch its position.
    EXPECT_EQ(cVector3d(10, 5, 0), child->geometry().GetWorldMatrix().GetTranslation());
    // The inverse is that of the world matrix.
    const cVector3d local = cVector3d(12, 9, 0) * child->geometry().inverse();
    EXPECT_NEAR(1.f, local.x, 1e-5);
    EXPECT_NEAR(2.f, local.y, 1e-5);

    // Between a change and the next pass the inverse already sees the move.
    child->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0, 0, 0)));
    const cVector3d moved = cVector3d(12, 9, 0) * child->geometry().inverse();
    EXPECT_NEAR(2.f, moved.x, 1e-5);
    EXPECT_NEAR(9.f, moved.y, 1e-5);
}

TEST(GameObjectGeometryTest, EffectiveFlagsCombineTheAncestors)
{
    cRootObject root("root");
    cGameObject* a = new cGameObject("a", &root);
    cGameObject* b = new cGameObject("b", a);
    cGameObject* c = new cGameObject("c", b);
    a->SetVisible(false);
    b->SetEnable(false);
    // The effective flags are computed in update_geometry, so a handler that reads them right
    // after SetVisible on an ancestor still gets the old answer.
    EXPECT_TRUE(c->IsVisibleEffective());  // follows at the next pass
    root.update_geometry(false, false);
    const struct {
        cGameObject* o;
        bool visible, enabled;
    } expected[] = {{a, false, true}, {b, false, false}, {c, false, false}};
    // The two flags travel separately: a is hidden but still enabled, while b and c are hidden
    // through a and disabled through b.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.o->GetName());
        EXPECT_EQ(e.visible, e.o->IsVisibleEffective());
        EXPECT_EQ(e.enabled, e.o->IsEnabledEffective());
    }
    // The object's own flags are not overwritten by its ancestors', which is why c comes back by
    // itself once a and b are switched on again.
    EXPECT_TRUE(c->IsVisible());
    EXPECT_TRUE(c->IsEnabled());
    a->SetVisible(true);
    b->SetEnable(true);
    root.update_geometry(false, false);
    EXPECT_TRUE(c->IsVisibleEffective());
    EXPECT_TRUE(c->IsEnabledEffective());
}

// ---------------------------------------------------------------------------
// Reparenting
// ---------------------------------------------------------------------------

struct ParentWatch : public cGameObject {
    ParentWatch(const std::string& n, cGameObject* p) : cGameObject(n, p) { }
    void OnParentChanged() override { ++changes; }
    int changes = 0;
};

TEST(ReparentTest, KeepingTheWorldPlacementUnderATurnedAndScaledParent)
{
    cRootObject root("root");
    cGameObject* from = new cGameObject("from", &root);
    cGameObject* to = new cGameObject("to", &root);
    ParentWatch* o = new ParentWatch("o", from);
    from->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(3, -2, 1)));
    // The new parent is rotated and scaled unevenly, so the world placement survives only if the
    // whole matrix is converted; correcting the position alone would not do.
    cMatrix4x4 turned;
    turned.BuildRotateZ(0.7f);
    to->geometry().SetLocalMatrix(turned * cMatrix4x4(cVector3d(5, 6, 7), cVector3d(2, 3, 0.5f)));
    o->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(1, 1, 1)));
    // Brings the world matrices up to date before the move, since the placement to be kept is read
    // from them.
    root.update_geometry(false, false);
    const cMatrix4x4 before = o->geometry().GetWorldMatrix();
    o->changes = 0;

    // With true, the local matrix is rewritten relative to the new parent. The object leaves the
    // old list, joins the new one and is told once.
    o->children().SetOwner(to, true);
    EXPECT_EQ(1, o->changes);
    EXPECT_EQ((std::vector<std::string>{}), ChildNames(from));
    EXPECT_EQ((std::vector<std::string>{"o"}), ChildNames(to));
    root.update_geometry(false, false);
    EXPECT_TRUE(MatrixNear(before, o->geometry().GetWorldMatrix()));
    // The local matrix must differ from the (1, 1, 1) offset it had under the old parent;
    // otherwise the equal world matrix would prove nothing.
    EXPECT_FALSE(MatrixNear(cMatrix4x4(cVector3d(1, 1, 1)), o->geometry().GetLocalMatrix()));

    // Without keeping the world placement the local matrix stays and the
    // object moves with its new parent.
    const cMatrix4x4 local = o->geometry().GetLocalMatrix();
    o->children().SetOwner(from, false);
    root.update_geometry(false, false);
    EXPECT_EQ(local, o->geometry().GetLocalMatrix());
    // A world matrix is the local one times the parent's world matrix, in that order.
    EXPECT_TRUE(MatrixNear(local * from->geometry().GetWorldMatrix(), o->geometry().GetWorldMatrix()));

    // The same parent again changes nothing.
    o->changes = 0;
    // Asking for the current parent must neither notify nor enter the object in the list a second
    // time.
    o->children().SetOwner(from, true);
    EXPECT_EQ(0, o->changes);
    EXPECT_EQ(1u, from->children().size());
}

TEST(ReparentTest, AParentInsideTheOwnSubtreeIsRefused)
{
    cRootObject root("root");
    cGameObject* a = new cGameObject("a", &root);
    cGameObject* b = new cGameObject("b", a);
    StderrCapture capture;
    // Hanging an object below its own descendant, or below itself, would cut a loop off from the
    // root. The request is refused with an error line and both parents stay as they were.
    a->children().SetOwner(b, false);
    a->children().SetOwner(a, false);
    const std::string log = capture.Text();
    EXPECT_NE(std::string::npos, log.find("Error: cannot move \"a\" below \"b\""));
    EXPECT_EQ(&root, a->GetParent());
    EXPECT_EQ(a, b->GetParent());
}

TEST(ReparentTest, ChildrenLeaveTheirListFromAnyPlace)
{
    struct Case {
        const char* what;
        std::vector<int> leaving;  // indices into a..f, in the order they leave
        std::vector<std::string> left;
    };
    // An example for the mixed row: f, a, d and b leave in that order, and c and e stay in their
    // old order.
    const Case cases[] = {
        {"first ones first", {0, 1}, {"c", "d", "e", "f"}},
        {"last ones first", {5, 4}, {"a", "b", "c", "d"}},
        {"from the middle", {2, 3}, {"a", "b", "e", "f"}},
        {"ends and middle mixed", {5, 0, 3, 1}, {"c", "e"}},
        {"all of them", {4, 1, 5, 0, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cRootObject root("root");
        cRootObject other("other");
        std::vector<cGameObject*> children;
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            children.push_back(new cGameObject(name, &root));
        for (int i : c.leaving) {
            // The indices refer to the vector made at the start, which does not shrink, and not to
            // the parent's shifting list. An arrival goes to the end of the new parent's list.
            children[size_t(i)]->children().SetOwner(&other, false);
            EXPECT_FALSE(root.children().Contains(children[size_t(i)]));
            EXPECT_EQ(other.children().IndexOf(children[size_t(i)]), other.children().size() - 1);
        }
        EXPECT_EQ(c.left, ChildNames(&root));
        // After the removals each remaining child must report the position it now has; a position
        // kept from before a removal would be too high for the children behind the gap.
        for (size_t i = 0; i < root.children().size(); ++i)
            EXPECT_EQ(root.children().IndexOf(root.children()[i]), i);
        // An object that is not in the list is answered with npos.
        EXPECT_EQ(root.children().IndexOf(&other), cGameObjectsGroup::npos);
    }
}

TEST(ReparentTest, SortOrderMovesWithinTheParentsList)
{
    cRootObject root("root");
    new cGameObject("a", &root);
    cGameObject* b = new cGameObject("b", &root);
    new cGameObject("c", &root);
    // True moves the object to the front of its parent's list and false to the end; the other
    // children keep their order.
    b->SetSortOrder(true);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), ChildNames(&root));
    b->SetSortOrder(false);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), ChildNames(&root));
    // Gives the sort value to the children of the root, as b shows.
    root.SetChildSort(4);
    EXPECT_EQ(4, b->GetSort());
}

// ---------------------------------------------------------------------------
// Deletion
// ---------------------------------------------------------------------------

struct DeleteLog {
    std::vector<std::string> events;
    void OnDelete(cGameObject* o) { events.push_back(o->GetName() + ":" + std::to_string(o->children().size())); }
    void Watch(cGameObject* o) { o->SetAction("on_delete", MakeCallback(this, &DeleteLog::OnDelete)); }
};

TEST(DeleteTest, OnDeleteFirstThenTheChildrenLastFirst)
{
    TestSceneHost host;
    DeleteLog log;
    cRootObject root("root");
    cGameObject* form = new cGameObject("form", &root);
    cGameObject* a = new cGameObject("a", form);
    cGameObject* b = new cGameObject("b", form);
    new cGameObject("a1", a);
    for (cGameObject* o : {form, a, b, a->children()[0]})
        log.Watch(o);
    // A modal object is known to the scene host as well; deleting it must take it off the host's
    // modal list, checked below.
    form->SetModal(true);
    cGameObject::Delete(form);
    // The form is told while it still has both children. Then b goes before a, being the last
    // child, and a is told with a1 still under it.
    EXPECT_EQ((std::vector<std::string>{"form:2", "b:0", "a:1", "a1:0"}), log.events);
    EXPECT_TRUE(root.children().empty());
    EXPECT_TRUE(host.modal.empty());
    EXPECT_EQ(4u, host.deleted.size());
    // Deleting a null object is allowed and does nothing, so callers need no check of their own.
    cGameObject::Delete(nullptr);
}

TEST(DeleteTest, DeleteLaterIsCarriedOutByTheParentsUpdate)
{
    TestSceneHost host;
    DeleteLog log;
    cRootObject root("root");
    cGameObject* a = new cGameObject("a", &root);
    cGameObject* b = new cGameObject("b", &root);
    new cGameObject("c", &root);
    log.Watch(a);
    log.Watch(b);
    a->DeleteLater();
    b->DeleteLater();
    // Each DeleteLater takes the host's lock once and lets it go again, so two calls count 2 and
    // the depth returns to 0.
    EXPECT_EQ(2, host.lockCount);
    EXPECT_EQ(0, host.lockDepth);
    EXPECT_TRUE(log.events.empty());
    // Deletion does not depend on time passing: an update of 0 seconds carries it out. Both a and
    // b are marked, so the walk must not step over b when a drops out of the list before it.
    root.Update(0.f);
    EXPECT_EQ((std::vector<std::string>{"a:0", "b:0"}), log.events);  // neighbours go in one update
    EXPECT_EQ((std::vector<std::string>{"c"}), ChildNames(&root));

    // Under an invisible parent the object waits until the parent is shown.
    cGameObject* hidden = new cGameObject("hidden", &root);
    cGameObject* marked = new cGameObject("marked", hidden);
    log.Watch(marked);
    // The parent's update carries out the mark, and a hidden parent does not get as far as its
    // children, so three frames change nothing.
    hidden->SetVisible(false);
    marked->DeleteLater();
    for (int frame = 0; frame < 3; ++frame)
        root.Update(0.016f);
    EXPECT_EQ(1u, hidden->children().size());
    hidden->SetVisible(true);
    root.Update(0.016f);
    EXPECT_TRUE(hidden->children().empty());
    EXPECT_EQ("marked:0", log.events.back());

    // Without a parent nothing deletes it.
    cRootObject alone("alone");
    // A parent does the deleting, so on a root the mark merely stays set and the root lives until
    // the end of its scope.
    alone.DeleteLater();
    alone.Update(0.f);
    EXPECT_TRUE(alone.IsDeleteLater());
}

// The handler runs inside the deletion that holder's update started. With "self" the same object
// is deleted again from within; with "parent" the object whose update is running disappears as
// well.
TEST(DeleteTest, AnOnDeleteHandlerMayDeleteItsOwnObjectOrTheParent)
{
    struct Handler {
        std::string what;
        void Run(cGameObject* o)
        {
            if (what == "self")
                o->Delete();
            else if (what == "parent")
                cGameObject::Delete(o->GetParent());
        }
    };
    for (const char* what : {"self", "parent"}) {
        SCOPED_TRACE(what);
        cRootObject root("root");
        cGameObject* holder = new cGameObject("holder", &root);
        cGameObject* o = new cGameObject("o", holder);
        new cGameObject("o1", o);
        Handler h{what};
        o->SetAction("on_delete", MakeCallback(&h, &Handler::Run));
        // The object is gone after the update below in both cases, so its callback to h is not
        // used after h leaves its scope.
        o->DeleteLater();
        root.Update(0.f);  // deletes o from holder's update
        // Holder stays under the root when the object deleted itself and is gone when the handler
        // deleted the parent.
        EXPECT_EQ(what == std::string("parent") ? 0u : 1u, root.children().size());
    }
}

// A derived object whose own handler reads its own member: it must run while
// the object is whole, whichever way the object goes.
class Keeper : public cGameObject {
public:
    Keeper(const std::string& name, cGameObject* parent, std::vector<std::string>* log)
        : cGameObject(name, parent), m_log(log)
    {
        // The callback is bound to the object itself, so it has to run before this class's
        // destructor does; after that the members it reads would be gone.
        SetAction("on_delete", MakeCallback(this, &Keeper::OnDelete));
    }

protected:
    // Protected, so a plain delete from outside does not compile. Writing the state here would
    // show up in the log if a handler ran during destruction.
    ~Keeper() override { m_state = "destroyed"; }

private:
    void OnDelete(cGameObject*) { m_log->push_back(GetName() + " " + m_state); }
    std::vector<std::string>* m_log;
    // Long enough for the string to need memory of its own, so that reading it after destruction
    // would touch released memory instead of a short text that happens to be still in place.
    std::string m_state = "whole, with a text longer than a short string";
};

// No plain delete and no object on the stack can be written: only the paths
// below, each of which fires "on_delete" before any destructor runs.
static_assert(!std::is_destructible<cGameObject>::value, "scene objects are deleted through Delete()");
// A class that declares no destructor access of its own can quietly become deletable again. This
// check, made from outside the class, fails to compile when that happens.
static_assert(!std::is_destructible<Keeper>::value, "so are the classes derived from them");
static_assert(!std::is_destructible<cGameCamera>::value && !std::is_destructible<cGameZClearer>::value &&
                  !std::is_destructible<cGameTargetObject>::value,
              "and the scene's own object types");

TEST(DeleteTest, EveryWayOfDestroyingAnObjectFiresOnDeleteWhileItIsWhole)
{
    const std::string whole = " whole, with a text longer than a short string";
    // Bound to the parent's "on_delete", this deletes the child while the parent's own deletion is
    // under way.
    struct DeleteOther {
        cGameObject* target = nullptr;
        void Run(cGameObject*) { cGameObject::Delete(target); }
    } killer;
    const struct {
        const char* path;
        std::function<void(cRootObject& root, cGameObject* parent, Keeper* keeper)> destroy;
    } cases[] = {
        {"Delete()", [](cRootObject&, cGameObject*, Keeper* k) { k->Delete(); }},
        {"Delete(object)", [](cRootObject&, cGameObject*, Keeper* k) { cGameObject::Delete(k); }},
        {"DeleteLater", [](cRootObject& root, cGameObject*, Keeper* k) { k->DeleteLater(); root.Update(0.f); }},
        {"with its parent", [](cRootObject&, cGameObject* p, Keeper*) { cGameObject::Delete(p); }},
        {"with its parent, later",
         [](cRootObject& root, cGameObject* p, Keeper*) {
             p->DeleteLater();
             root.Update(0.f);
         }},
        {"by the handler of its parent's deletion",
         [&killer](cRootObject&, cGameObject* p, Keeper* k) {
             // The parent then goes on to delete its remaining children and must not come to the
             // keeper a second time.
             killer.target = k;
             p->SetAction("on_delete", MakeCallback(&killer, &DeleteOther::Run));
             cGameObject::Delete(p);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Declared before the root, because a keeper still in the tree when the root goes would
        // write to it.
        std::vector<std::string> log;
        cRootObject root("root");
        cGameObject* parent = new cGameObject("parent", &root);
        Keeper* keeper = new Keeper("keeper", parent, &log);
        c.destroy(root, parent, keeper);
        // Exactly one entry: a second "on_delete" on any of the paths would add a line, and a late
        // one would show the state "destroyed".
        EXPECT_EQ(log, (std::vector<std::string>{"keeper" + whole}));
    }

    // A root kept by value takes its tree with it; an owning handle deletes
    // through Delete().
    std::vector<std::string> log;
    {
        // The inner block ends the root's life while the log still exists, so the entry can be
        // checked below.
        cRootObject root("root");
        new Keeper("in a root", &root, &log);
    }
    {
        // The default deleter would use a plain delete, which the protected destructor forbids;
        // cGameObjectDeleter goes through Delete(), so the handler still runs.
        std::unique_ptr<Keeper, cGameObjectDeleter> owned(new Keeper("owned", nullptr, &log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"in a root" + whole, "owned" + whole}));
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

TEST(FindChildTest, ByNameByPathAndByNumber)
{
    cRootObject root("root");
    cGameObject* a1 = new cGameObject("a", &root);
    // Two children share the name "a", and b hangs below the second one. This tells apart the
    // searches that stop at the first match from those that go on.
    cGameObject* a2 = new cGameObject("a", &root);
    cGameObject* b = new cGameObject("b", a2);
    cGameObject* deep = new cGameObject("deep", b);
    // An object with an empty name can be found like others: the path "" names it, and "/x" names
    // its child, the part before the slash being empty.
    cGameObject* empty = new cGameObject("", &root);
    cGameObject* emptyChild = new cGameObject("x", empty);
    cGameObject* star0 = new cGameObject("star0", a1);
    cGameObject* star1 = new cGameObject("star1", &root);
    // star2 is left out on purpose, so that a numbered search has a gap to stop at.
    new cGameObject("star3", &root);
    cGameObject* item0 = new cGameObject("item0", &root);
    cGameObject* item1 = new cGameObject("item1", &root);
    cGameObject* item2 = new cGameObject("item2", &root);
    (void)item0;

    // Names are compared with their case, so "A" finds nothing; a slash at the end is accepted and
    // "a/" gives the same object as "a".
    const struct {
        const char* path;
        cGameObject* found;
    } paths[] = {
        {"a", a1},        {"a/b", nullptr},  // the first "a" has no "b"; the second is not tried
        {"b", nullptr},   {"", empty},        {"/x", emptyChild}, {"A", nullptr},
        {"a/", a1},       {"missing/b", nullptr},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        EXPECT_EQ(p.found, root.children().FindChildEx(p.path));
    }
    // A path is taken relative to the object whose children are searched, so b is reachable from
    // the second "a" although "a/b" fails from the root.
    EXPECT_EQ(deep, a2->children().FindChildEx("b/deep"));
    EXPECT_EQ(a1, root.children().FindChild("a"));
    // The recursive search does go on: finding nothing below the first "a", it reaches b through
    // the second.
    EXPECT_EQ(b, root.children().FindChildRec("b"));
    EXPECT_EQ(deep, root.children().FindChildRec("deep"));
    EXPECT_EQ(star0, root.children().FindChildRec("star0"));  // the first subtree before later children
    // A search covers the children and what lies below them, not the object it starts from.
    EXPECT_EQ(nullptr, root.children().FindChildRec("root"));

    // Results are appended, so the entry already in the list stays in front. Counting starts at
    // the number given: item1 and item2 are found, item0 lies before the start, and the missing
    // item3 ends it.
    std::vector<cGameObject*> found = {&root};
    root.children().FindChildren(found, "item", 1);
    EXPECT_EQ((std::vector<cGameObject*>{&root, item1, item2}), found);
    found.clear();
    // The search ends at the first number it cannot find. With star0 out of its reach it stops at
    // once, though star1 is a direct child.
    root.children().FindChildren(found, "star", 0);
    EXPECT_TRUE(found.empty());  // star0 is not a direct child
    root.children().FindChildrenRec(found, "star", 0);
    EXPECT_EQ((std::vector<cGameObject*>{star0, star1}), found);  // the gap at 2 ends it
}

TEST(FindChildTest, ByPropertyValue)
{
    cRootObject root("root");
    cGameObject* a = new cGameObject("a", &root);
    cGameObject* a1 = new cGameObject("a1", a);
    cGameObject* b = new cGameObject("b", &root);
    a->properties().SetVariable("group", "red");
    a1->properties().SetVariable("group", "red");
    b->properties().SetVariable("group", "blue");
    root.properties().SetVariable("group", "red");

    std::vector<cGameObject*> found;
    // The root carries the same value but is not among the results, and a parent comes before its
    // children.
    root.children().FindObjectsRec(found, "group", "red");
    EXPECT_EQ((std::vector<cGameObject*>{a, a1}), found);
    // The single search gives the first match, or null when no object carries the value.
    EXPECT_EQ(b, root.children().FindObject("group", "blue"));
    EXPECT_EQ(nullptr, root.children().FindObject("group", "green"));
    found.clear();
    root.children().FindObjectsRec(found, "group-never-set", "");
    EXPECT_EQ((std::vector<cGameObject*>{a, a1, b}), found);
    found.clear();
    // Built-in properties can be searched like those that were set by hand; all three objects
    // below the root are visible.
    root.children().FindObjectsRec(found, "visible", "true");
    EXPECT_EQ(3u, found.size());
}

// ---------------------------------------------------------------------------
// Collecting for drawing
// ---------------------------------------------------------------------------

TEST(PreRenderTest, TransparentBranchesAreLeftOutUnlessHighlighted)
{
    cRootObject root("root");
    RenderedObject* faded = new RenderedObject("faded", &root);
    RenderedObject* below = new RenderedObject("below", faded);
    RenderedObject* solid = new RenderedObject("solid", &root);
    cGameObject* self = new cGameObject("self", &root);
    cGameObject* plain = new cGameObject("plain", &root);
    RenderedObject* hiddenChild = new RenderedObject("hidden", plain);
    // An alpha this small counts as fully transparent. Since world colour is the minimum down the
    // tree, the child "below" becomes transparent with it.
    faded->geometry().SetLocalColor(sColor(1, 1, 1, 0.00005f));
    solid->properties().SetVariable("opaque", "true");
    // FLAG_RENDER_SELF gets an object collected without a render component. FLAG_OPAQUE alone does
    // not mark its entry as opaque: with an alpha of 0.99 it must still be blended, so "self"
    // appears without the star.
    self->SetFlags(self->GetFlags() | cObjectProperty::FLAG_RENDER_SELF | cObjectProperty::FLAG_OPAQUE);
    self->geometry().SetLocalColor(sColor(1, 1, 1, 0.99f));
    hiddenChild->SetVisible(false);
    // The collecting walk goes by the effective flags and world colours, so they have to be
    // computed after the changes above.
    root.update_geometry(false, false);

    // Serves only as a value to recognise: the test compares the pointer in each entry with it and
    // does not read through it.
    const cCamera* camera = reinterpret_cast<const cCamera*>(0x1234);
    auto collect = [&]() {
        std::vector<sRenderData> list;
        root.PreRender(list, camera);
        std::vector<std::string> names;
        for (const sRenderData& e : list) {
            EXPECT_EQ(camera, e.camera);
            // Opaque entries get a star, so one list of names checks the choice of objects, their
            // order and the flag.
            names.push_back(e.object->GetName() + ((e.flags & sRenderData::OPAQUE_BIT) ? "*" : ""));
        }
        return names;
    };
    EXPECT_EQ((std::vector<std::string>{"solid*", "self"}), collect());
    // A highlighted object is collected; its descendants are as transparent
    // as it is and stay out unless highlighted themselves.
    faded->SetHighlightType(HighlightTypes::HIGHLIGHT);
    // "below" is still missing although its parent is now collected: a highlight counts for the
    // object that has it and is not passed down.
    EXPECT_EQ((std::vector<std::string>{"faded", "solid*", "self"}), collect());
    below->SetHighlightType(HighlightTypes::BOUNDING_BOX);
    EXPECT_EQ((std::vector<std::string>{"faded", "below", "solid*", "self"}), collect());

    std::vector<sRenderData> list;
    solid->PreRender(list, camera, false);  // its own component left out
    EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------------------------
// Input pass
// ---------------------------------------------------------------------------

struct InputProbe : public cGameObject {
    InputProbe(const std::string& n, cGameObject* p, std::vector<std::string>* log) : cGameObject(n, p), m_log(log) { }
    void PreProcessInput() override { m_log->push_back("pre " + GetName()); }
    bool DoProcessInput() override
    {
        m_log->push_back("do " + GetName());
        if (abort)
            m_abort_input = true;
        return restrict;
    }
    std::vector<std::string>* m_log;
    bool abort = false;
    bool restrict = false;
};

TEST(ProcessInputTest, AModalObjectTakesTheInputOfTheWholeTree)
{
    TestSceneHost host;
    std::vector<std::string> log;
    InputProbe root("root", nullptr, &log);
    InputProbe* a = new InputProbe("a", &root, &log);
    new InputProbe("a1", a, &log);
    InputProbe* m = new InputProbe("m", &root, &log);
    InputProbe* m1 = new InputProbe("m1", m, &log);
    new InputProbe("m11", m1, &log);
    InputProbe* off = new InputProbe("off", &root, &log);
    // A disabled object gets neither call, so "off" is missing from all the lists below.
    off->SetEnable(false);

    m->SetModal(true);
    // Passing true starts the walk restricted: objects outside the modal one get their "pre" call
    // only, while m and its descendants get both.
    root.ProcessInput(true);
    EXPECT_EQ((std::vector<std::string>{"pre root", "pre a", "pre a1", "pre m", "do m", "pre m1", "do m1",
                                        "pre m11", "do m11"}),
              log);

    // A descendant that answers true restricts its subtree to the modal
    // object again.
    log.clear();
    // m itself is unaffected, and m1 still handles its own input, as its answer comes from that
    // very call; only m11 below it is reduced to "pre".
    m1->restrict = true;
    root.ProcessInput(true);
    EXPECT_EQ((std::vector<std::string>{"pre root", "pre a", "pre a1", "pre m", "do m", "pre m1", "do m1",
                                        "pre m11"}),
              log);

    log.clear();
    m->SetModal(false);
    m1->restrict = false;
    // Unrestricted and with no modal object, each enabled object is prepared and then handled, a
    // parent before its children.
    root.ProcessInput(false);
    EXPECT_EQ((std::vector<std::string>{"pre root", "do root", "pre a", "do a", "pre a1", "do a1", "pre m",
                                        "do m", "pre m1", "do m1", "pre m11", "do m11"}),
              log);
}

TEST(ProcessInputTest, AnAbortEndsThePassForEveryLaterObject)
{
    std::vector<std::string> log;
    InputProbe root("root", nullptr, &log);
    InputProbe* a = new InputProbe("a", &root, &log);
    new InputProbe("a1", a, &log);
    new InputProbe("b", &root, &log);
    a->abort = true;
    // The abort flag is static and shared by all scene objects, so it is cleared before the pass
    // and again at the end, lest it stop a later test's input.
    cGameObject::m_abort_input = false;
    root.ProcessInput(false);
    // The object that aborts has finished its own two calls. Neither its child a1 nor the sibling
    // b is even prepared.
    EXPECT_EQ((std::vector<std::string>{"pre root", "do root", "pre a", "do a"}), log);
    cGameObject::m_abort_input = false;
}

TEST(ProcessInputTest, OnInputFiresFromTheDefaultHandler)
{
    cRootObject root("root");
    cGameObject* child = new cGameObject("child", &root);
    std::vector<std::string> fired;
    struct Rec {
        std::vector<std::string>* out;
        void On(cGameObject* o) { out->push_back(o->GetName()); }
    } rec{&fired};
    // The objects here do not override DoProcessInput, so the base version fires the action, for
    // the parent first and then for the child.
    root.SetAction("on_input", MakeCallback(&rec, &Rec::On));
    child->SetAction("on_input", MakeCallback(&rec, &Rec::On));
    root.ProcessInput(false);
    EXPECT_EQ((std::vector<std::string>{"root", "child"}), fired);
    // An empty callback, or none, does nothing.
    child->SetAction("on_input", cCallback<cGameObject*>());
    child->CallAction("on_input");
    child->CallAction("never-bound");
    EXPECT_EQ(2u, fired.size());
}

// ---------------------------------------------------------------------------
// Picking
// ---------------------------------------------------------------------------

struct BoxShape : public cCollisionInterface {
    cBoundingBox box{cVector3d(-1, -1, -1), cVector3d(1, 1, 1)};
    const cBoundingBox& bbox() const override { return box; }
    bool IsRayIntersect(const cRay&) const override { return true; }
    bool GetIntersection(const cRay&, cVector3d&) const override { return true; }
};

TEST(PickingTest, TheCursorRayIsTakenIntoEachObjectsOwnSpace)
{
    TestSceneHost host;
    cRootObject root("root");
    cGameObject* panel = new cGameObject("panel", &root);
    cGameObject* button = new cGameObject("button", panel);
    // The collision shape is on the button, but the placement is on its parent, so the ray has to
    // be converted through the whole chain of matrices.
    panel->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(10, 0, 0), cVector3d(2, 2, 2)));
    root.update_geometry(false, false);
    BoxShape shape;
    button->geometry().collision().SetCollision(&shape);

    host.ray = cRay(cVector3d(10, 0, -10), cVector3d(0, 0, 20));
    const cRay local = button->get_ray();
    // The panel's offset of 10 and scale of 2 are undone: the origin (10, 0, -10) becomes (0, 0,
    // -5) and the direction's 20 becomes 10. Keeping that length lets a distance along the ray
    // mean the same in both spaces.
    EXPECT_NEAR(0.f, local.origin.x, 1e-5);
    EXPECT_NEAR(-5.f, local.origin.z, 1e-5);
    EXPECT_NEAR(10.f, local.direction.z, 1e-5);  // not normalised
    EXPECT_TRUE(root.IsMouseOverChilds());

    // (14 - 10) / 2 = 2 lies outside the box, which ends at 1.
    host.ray = cRay(cVector3d(14, 0, -10), cVector3d(0, 0, 20));  // x 2 in the button's space
    EXPECT_FALSE(root.IsMouseOverChilds());
    host.ray = cRay(cVector3d(10, 0, -10), cVector3d(0, 0, 20));
    // No geometry pass runs between this and the check, so disabling the object takes effect on
    // picking at once.
    button->SetEnable(false);
    EXPECT_FALSE(root.IsMouseOverChilds());
}

// ---------------------------------------------------------------------------
// Walks that handlers change
// ---------------------------------------------------------------------------

enum class Walk { Update, Input, Collect };
// The changes are seen from the acting child, third from last in its parent's list p0, actor, p2,
// p3: "later" is p2, "earlier" is p0, and "grandparent" is the parent of that list's owner.
enum class Change { AddChild, MoveLaterAway, DeleteLater, DeleteEarlier, DeleteSelf, DeleteParent,
                    DeleteGrandparent, MarkLaterForDeletion };

// Runs `action` once from inside the walk, then goes on as the base does.
struct Actor : public cGameObject {
    Actor(const std::string& n, cGameObject* p) : cGameObject(n, p) { }
    void Update(float dt) override
    {
        // When the action has deleted this object, the base must not be called on it; PreRender
        // below does the same.
        if (Visit(Walk::Update))
            cGameObject::Update(dt);
    }
    bool DoProcessInput() override
    {
        // The result of Visit can be ignored here, because nothing of the object is used after it.
        Visit(Walk::Input);
        return false;
    }
    void PreRender(std::vector<sRenderData>& list, const cCamera*& camera) override
    {
        if (Visit(Walk::Collect))
            cGameObject::PreRender(list, camera, true);
    }
    // False when the action deleted this object.
    bool Visit(Walk w)
    {
        visits->push_back(GetName());
        // The other walks pass through without using up the action, so it fires only in the walk
        // under test.
        if (w != walk || !action)
            return true;
        // Moving the action into a local does two things: it runs once only, and the function
        // object survives when the action deletes the actor that held it as a member.
        std::function<void()> once;
        once.swap(action);
        // The guard lives on the stack and becomes false when the object is deleted, so the answer
        // is given without touching the object.
        cLifeGuard guard(this);
        once();
        return static_cast<bool>(guard);
    }

    std::vector<std::string>* visits = nullptr;
    Walk walk = Walk::Update;
    std::function<void()> action;
};

void RunWalk(Walk w, cGameObject& top)
{
    if (w == Walk::Update) {
        top.Update(0.016f);
    } else if (w == Walk::Input) {
        // A flag left set by earlier input would end this pass before it began.
        cGameObject::m_abort_input = false;
        top.ProcessInput(false);
    } else {
        std::vector<sRenderData> list;
        const cCamera* camera = nullptr;
        top.PreRender(list, camera);
    }
}

// Runs each change inside each walk. A change to the lists ends the walk right there, so p2 and p3
// are missed in that frame; the next frame has to reach whatever is left, in its new order.
TEST(WalkSafetyTest, HandlersThatChangeTheTreeEndTheWalkSafely)
{
    // For example, moving p2 away and back puts it behind p3 in the second frame, and deleting the
    // parent leaves only top and grand. Marking for deletion does not change a list, so that walk
    // goes on to p3.
    const struct {
        Change change;
        std::vector<std::string> firstFrame;   // the walk stops after the change
        std::vector<std::string> secondFrame;  // what is left is reached again
    } cases[] = {
        {Change::AddChild, {"top", "grand", "holder", "p0", "actor"},
         {"top", "grand", "holder", "p0", "actor", "p2", "p3", "added"}},
        {Change::MoveLaterAway, {"top", "grand", "holder", "p0", "actor"},
         {"top", "grand", "holder", "p0", "actor", "p3", "p2"}},
        {Change::DeleteLater, {"top", "grand", "holder", "p0", "actor"},
         {"top", "grand", "holder", "p0", "actor", "p3"}},
        {Change::DeleteEarlier, {"top", "grand", "holder", "p0", "actor"},
         {"top", "grand", "holder", "actor", "p2", "p3"}},
        {Change::DeleteSelf, {"top", "grand", "holder", "p0", "actor"},
         {"top", "grand", "holder", "p0", "p2", "p3"}},
        {Change::DeleteParent, {"top", "grand", "holder", "p0", "actor"}, {"top", "grand"}},
        {Change::DeleteGrandparent, {"top", "grand", "holder", "p0", "actor"}, {"top"}},
        {Change::MarkLaterForDeletion, {"top", "grand", "holder", "p0", "actor", "p2", "p3"},
         {"top", "grand", "holder", "p0", "actor", "p3"}},
    };
    for (Walk walk : {Walk::Update, Walk::Input, Walk::Collect}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("walk " + std::to_string(static_cast<int>(walk)) + ", change " +
                         std::to_string(static_cast<int>(c.change)));
            std::vector<std::string> visits;
            TestSceneHost host;
            Actor top("top", nullptr);
            Actor* grand = new Actor("grand", &top);
            Actor* holder = new Actor("holder", grand);
            Actor* p0 = new Actor("p0", holder);
            Actor* actor = new Actor("actor", holder);
            Actor* p2 = new Actor("p2", holder);
            new Actor("p3", holder);
            // Visit writes through this pointer, so each actor needs it before the first walk. p3
            // was not kept in a variable and is fetched as the fourth child.
            for (Actor* a : {&top, grand, holder, p0, actor, p2,
                             static_cast<Actor*>(holder->children()[3])})
                a->visits = &visits;
            actor->walk = walk;
            switch (c.change) {
            case Change::AddChild:
                // The new child gets the journal at once, since the next frame visits it too.
                actor->action = [&]() { (new Actor("added", holder))->visits = &visits; };
                break;
            case Change::MoveLaterAway:
                actor->action = [&]() {
                    // Taking p2 out completely and then adding it again is what moves it to the
                    // end of the list.
                    p2->children().SetOwner(nullptr, false);
                    p2->children().SetOwner(holder, false);
                };
                break;
            case Change::DeleteLater:
                actor->action = [&]() { p2->Delete(); };
                break;
            case Change::DeleteEarlier:
                actor->action = [&]() { p0->Delete(); };
                break;
            case Change::DeleteSelf:
                actor->action = [&]() { actor->Delete(); };
                break;
            case Change::DeleteParent:
                actor->action = [&]() { holder->Delete(); };
                break;
            case Change::DeleteGrandparent:
                actor->action = [&]() { grand->Delete(); };
                break;
            case Change::MarkLaterForDeletion:
                actor->action = [&]() { p2->DeleteLater(); };
                break;
            }
            RunWalk(walk, top);
            // In the update walk p2 is deleted as soon as its turn comes, so the first frame
            // already shows the list without it.
            if (c.change == Change::MarkLaterForDeletion && walk == Walk::Update) {
                // The mark is carried out when the same walk reaches p2.
                EXPECT_EQ(c.secondFrame, visits);
            } else {
                EXPECT_EQ(c.firstFrame, visits);
            }
            visits.clear();
            // The mark is carried out by the update walk only.
            if (c.change == Change::MarkLaterForDeletion && walk != Walk::Update)
                RunWalk(Walk::Update, top), visits.clear();
            // The action has been used up, so this second walk only shows what the change left
            // behind.
            RunWalk(walk, top);
            EXPECT_EQ(c.secondFrame, visits);
        }
    }
}

// While the parent carries out the deletion of a, the handler removes the next child and appends a
// new one. The deferred deletion must cope with a list that shrinks and grows under it.
TEST(WalkSafetyTest, AnOnDeleteHandlerThatChangesTheListDuringDeferredDeletion)
{
    cRootObject root("root");
    cGameObject* a = new cGameObject("a", &root);
    cGameObject* b = new cGameObject("b", &root);
    new cGameObject("c", &root);
    struct Handler {
        cGameObject* root;
        cGameObject* victim;
        void Run(cGameObject*) { victim->Delete(); new cGameObject("late", root); }
    } h{&root, b};
    a->SetAction("on_delete", MakeCallback(&h, &Handler::Run));
    a->DeleteLater();
    root.Update(0.f);
    // c was not marked and stays, and "late" appears once, so the handler ran only once.
    EXPECT_EQ((std::vector<std::string>{"c", "late"}), ChildNames(&root));
}

// ---------------------------------------------------------------------------
// The model of the render component: "opaque" and SetEffect reach its
// materials
// ---------------------------------------------------------------------------

// A render component that draws one model instance.
struct ModelRender : public TestRender {
    cModelControllerBase instance;
    // Both overloads return the same instance, so the scene code reaches this model through a
    // const or a non-const component alike.
    const cModelControllerBase* model() const override { return &instance; }
    cModelControllerBase* model() override { return &instance; }
};

struct ModelObject : public cGameObject {
    ModelObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
    {
        SetRender(&component);
        component.set_object(this);
    }
    // The component is a member and is destroyed before the base class part, so the base must let
    // go of the pointer first.
    ~ModelObject() override { SetRender(nullptr); }
    ModelRender component;
};

class ObjectModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test with no singletons left over, so resources registered by an earlier
        // test cannot be found by name.
        SingletoneManager::process().DeleteAll();
        std::vector<uint8_t> bytes;
        std::string error;
        // Builds the scene file from text: "quad" has two materials, so a setting that reaches
        // only the first is noticed, and "skinned" has one material that names a texture.
        ASSERT_TRUE(CompileModelDescription("model quad\n"
                                            "  vertex 0 0 0\n  vertex 1 0 0\n  vertex 1 1 0\n  vertex 0 1 0\n"
                                            "  material\n    triangle 0 1 2\n"
                                            "  material\n    triangle 2 3 0\n"
                                            "model skinned\n"
                                            "  layout uv\n"
                                            "  vertex 0 0 0 0 0\n  vertex 1 0 0 1 0\n  vertex 1 1 0 1 1\n"
                                            "  material\n    texture skin\n    triangle 0 1 2\n",
                                            bytes, &error))
            << error;
        const std::string path = dir.Abs("props.gscene");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the resource is made from it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        scene.reset(new cGSceneResource("props", cResourceLoader(path, false)));
        // Registering makes the scene known by its name, which the models use in "props.quad" and
        // "props.skinned".
        scene->RegisterObject();
    }
    void TearDown() override
    {
        // Unregistered while the singletons still exist, and before the resource itself is
        // destroyed.
        scene->UnregisterObject();
        scene.reset();
        SingletoneManager::process().DeleteAll();
    }

    // The materials of the object's model (loaded on first use).
    static std::vector<cMaterialController>& Materials(ModelObject& o)
    {
        // Loads only while there is no model, so a later call returns the same materials with the
        // changes a test has made to them.
        if (o.component.instance.model() == nullptr)
            o.component.instance.Load("props.quad", false);
        return o.component.instance.materials();
    }

    ScratchDir dir{"object_model"};
    std::unique_ptr<cGSceneResource> scene;
};

TEST_F(ObjectModelTest, OpaqueSwitchesEveryMaterialOfTheModel)
{
    ModelObject o("o", nullptr);
    // Loads the model before the property is written, so the first case acts on materials that
    // already exist.
    ASSERT_EQ(2u, Materials(o).size());
    // The expected values alternate, so each case has to switch the flag. "true" and "1" count as
    // true; the comparison heeds case, so "TRUE" switches it off.
    const struct {
        const char* text;
        bool opaque;
    } cases[] = {{"true", true}, {"0", false}, {"1", true}, {"TRUE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        o.properties().SetVariable("opaque", c.text);
        EXPECT_EQ(c.opaque, (o.GetFlags() & cObjectProperty::FLAG_OPAQUE) != 0);
        for (const cMaterialController& m : Materials(o))
            EXPECT_EQ(c.opaque,
                      (m.material()->m_flags & GraphicsMaterial::FLAG_OPAQUE_WHEN_CONSTANT_OPAQUE) != 0);
    }
}

TEST_F(ObjectModelTest, SetEffectGivesTheShaderToTheModelsOfTheSubtree)
{
    cShaderResource* glow = new cShaderResource("glow", cResourceLoader());
    {
        // The inner block ends this reference, and the objects with their materials go at the end
        // of each round, so nothing refers to the shader when it is deleted by hand below.
        const res_ptr<cShaderResource> shader(glow);
        for (const bool recursive : {false, true}) {
            SCOPED_TRACE(recursive ? "recursive" : "own model only");
            ModelObject top("top", nullptr);
            cGameObject* plain = new cGameObject("plain", &top);  // no model: passed over
            ModelObject* below = new ModelObject("below", plain);
            Materials(top);
            Materials(*below);
            top.SetEffect(shader, recursive);
            for (const cMaterialController& m : Materials(top))
                EXPECT_EQ(glow, m.material()->m_shader.get());
            // The model below hangs under an object without one. It gets the shader only in the
            // recursive round, and the object in between must not stop the walk.
            for (const cMaterialController& m : Materials(*below))
                EXPECT_EQ(recursive, m.material()->m_shader.get() == glow);
        }
    }
    delete glow;
}

// A texture resource without a texture object.
struct NamedTexture : public cTextureResource {
    explicit NamedTexture(const std::string& name) : cTextureResource(name, cResourceLoader()) { }
    bool Load() override { return true; }
    bool Unload() override { return true; }
    cTexture* texture() const override { return nullptr; }
};

TEST_F(ObjectModelTest, ResetLocalizationRetakesTheTexturesByName)
{
    NamedTexture* before = new NamedTexture("skin");
    NamedTexture* after = new NamedTexture("skin");
    // Only the first texture is registered when the model loads, so the sampler is bound to that
    // one.
    before->RegisterObject();
    {
        ModelObject o("o", nullptr);
        ASSERT_TRUE(o.component.instance.Load("props.skinned", true));
        // Kept as a reference over the reset, so the check below shows that the same sampler was
        // given the new texture.
        MaterialSampler& sampler = o.component.instance.materials().at(0).material()->m_samplers.at(0);
        ASSERT_EQ(before, sampler.m_textureRes.get());
        // Another language's pack brings a texture of the same name.
        {
            StderrCapture quiet;  // the manager warns about the replaced name
            after->RegisterObject();
        }
        // Registering a replacement does not change materials already loaded; this call looks the
        // names up again through the object's model.
        o.ResetLocalization();
        EXPECT_EQ(after, sampler.m_textureRes.get());
    }
    // The second texture took over the name, so it is the one to unregister. Both are deleted
    // after the object that referred to them has gone.
    after->UnregisterObject();
    delete after;
    delete before;
}

}  // namespace

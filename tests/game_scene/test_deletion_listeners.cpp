// Deletion listeners of scene objects: told once per registration on every
// path by which an object goes, after "on_delete" and while the object is
// still whole, and never after they stopped listening.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_object.h"
#include "support_scene.h"

namespace {

struct Journal : cGameObject::iDeletionListener {
    std::vector<std::string> events;
    std::function<void(cGameObject*)> also;
    void OnObjectDeleted(cGameObject* object) override
    {
        events.push_back("deleted:" + object->GetName());
        if (also)
            also(object);
    }
    bool deleteParentOnDelete = false;
    void OnDelete(cGameObject* object)
    {
        events.push_back("on_delete:" + object->GetName());
        if (deleteParentOnDelete)
            cGameObject::Delete(object->GetParent());
    }
};

TEST(DeletionListenerTest, EveryWayAnObjectGoesTellsItsListeners)
{
    enum Path { DELETE_NOW, DELETE_LATER, WITH_PARENT, HANDLER_DELETES_PARENT };
    for (Path path : {DELETE_NOW, DELETE_LATER, WITH_PARENT, HANDLER_DELETES_PARENT}) {
        SCOPED_TRACE(path);
        TestSceneHost host;
        Journal journal;
        cGameObject* root = new cGameObject("root", nullptr);
        cGameObject* parent = new cGameObject("parent", root);
        cGameObject* watched = new cGameObject("watched", parent);
        new cGameObject("child", watched);
        watched->SetAction("on_delete", MakeCallback(&journal, &Journal::OnDelete));
        watched->AddDeletionListener(&journal);
        switch (path) {
        case DELETE_NOW:
            watched->Delete();
            break;
        case DELETE_LATER:
            watched->DeleteLater();
            EXPECT_TRUE(journal.events.empty());
            root->Update(0.f);
            break;
        case WITH_PARENT:
            cGameObject::Delete(parent);
            break;
        case HANDLER_DELETES_PARENT:
            // "on_delete" of the object deletes its parent, the object with it.
            journal.deleteParentOnDelete = true;
            watched->DeleteLater();
            root->Update(0.f);
            EXPECT_TRUE(root->children().empty());
            break;
        }
        EXPECT_EQ((std::vector<std::string>{"on_delete:watched", "deleted:watched"}), journal.events);
        cGameObject::Delete(root);
    }
}

TEST(DeletionListenerTest, RegistrationsCountAndEndWithRemove)
{
    TestSceneHost host;
    Journal a;
    Journal b;
    cGameObject* root = new cGameObject("root", nullptr);
    cGameObject* one = new cGameObject("one", root);
    cGameObject* two = new cGameObject("two", root);
    one->AddDeletionListener(&a);
    one->AddDeletionListener(&a);
    one->AddDeletionListener(&b);
    one->RemoveDeletionListener(&b);
    one->RemoveDeletionListener(&b);  // nothing left to remove
    // A listener that deletes another listened object while it is told.
    two->AddDeletionListener(&b);
    a.also = [&two](cGameObject*) {
        cGameObject::Delete(two);  // the first time; null the second
        two = nullptr;
    };
    one->Delete();
    EXPECT_EQ((std::vector<std::string>{"deleted:one", "deleted:one"}), a.events);
    EXPECT_EQ((std::vector<std::string>{"deleted:two"}), b.events);  // once, though a deleted it twice
    EXPECT_TRUE(root->children().empty());
    cGameObject::Delete(root);
}

}  // namespace

// The animation queue: waits end when the object stops playing, in the
// order they were added; callbacks that change the queue; objects deleted
// while they wait, whichever way, leave it without a call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation_queue.h"
#include "stderr_capture.h"
#include "support_game.h"
#include "support_scene.h"

namespace {

class AnimationQueueTest : public SceneCoreTest {
protected:
    cAnimationQueue* Queue() { return Singletone<cAnimationQueue>::instance(); }
    // An object with an animation "burst" and motions "wave" and "shake".
    RenderedObject* Actor(const std::string& name)
    {
        RenderedObject* o = new RenderedObject(name, root);
        o->render.lengths = {{"burst", 1.f}};
        o->motion().SetController(new TestMotion({{"wave", 1.f}, {"shake", 1.f}}));
        return o;
    }
    // A callback that notes the name of the object it is called with.
    cCallback<cGameObject*> Record() { return MakeCallback(static_cast<AnimationQueueTest*>(this), &AnimationQueueTest::Fired); }
    void Fired(cGameObject* o)
    {
        fired.push_back(o != nullptr ? o->GetName() : "-");
        if (onFired)
            onFired(o);
    }

    std::vector<std::string> fired;
    std::function<void(cGameObject*)> onFired;
};

TEST_F(AnimationQueueTest, AnItemFiresOnceItsObjectNoLongerPlaysWhatItWaitsFor)
{
    struct Case {
        const char* what;
        const char* waitFor;
        const char* animation;  // playing at first ("" none)
        const char* motion;
        bool firesAtOnce;
    } cases[] = {
        {"idle object", "burst", "", "", true},
        {"its animation", "burst", "burst", "", false},
        {"its motion", "wave", "", "wave", false},
        {"another motion plays", "wave", "", "shake", true},
        {"any, an animation plays", "", "burst", "", false},
        {"any, a motion plays", "", "", "shake", false},
        {"any, idle", "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        RenderedObject* o = Actor("actor");
        if (*c.animation)
            o->animation().Play(c.animation);
        if (*c.motion)
            o->motion().Play(c.motion);
        Queue()->add(o, c.waitFor, Record());
        StderrCapture log;
        Queue()->processAnimations();
        EXPECT_EQ(c.firesAtOnce, !fired.empty());
        if (!c.firesAtOnce) {
            o->animation().Stop();
            o->motion().Stop();
            Queue()->processAnimations();
            EXPECT_EQ((std::vector<std::string>{"actor"}), fired);
        }
        EXPECT_NE(std::string::npos,
                  log.Text().find(std::string("AnimationQueue: Processing \"") + c.waitFor + "\" of \"actor\""));
        EXPECT_EQ(0u, Queue()->size());
        Queue()->processAnimations();
        EXPECT_EQ(1u, fired.size());  // once
        o->Delete();
    }
}

TEST_F(AnimationQueueTest, ItemsFireOldestFirstAndCallbacksMayChangeTheQueue)
{
    RenderedObject* a = Actor("a");
    RenderedObject* b = Actor("b");
    RenderedObject* c = Actor("c");
    RenderedObject* busy = Actor("busy");
    busy->animation().Play("burst");
    Queue()->add(a, "", Record());
    Queue()->add(busy, "burst", Record());
    Queue()->add(a, "burst", Record());
    Queue()->add(b, "", Record());
    Queue()->add(c, "", Record());
    Queue()->add(nullptr, "", cCallback<cGameObject*>());  // no object, no callback: just goes
    // The first call adds a wait for c (seen in this pass), removes b's and
    // processes again (nothing: the pass runs already); c's callback deletes
    // c, whose second wait then never fires.
    bool cDeleted = false;
    onFired = [&](cGameObject* o) {
        if (o == a && fired.size() == 1) {
            Queue()->add(c, "", Record());
            Queue()->remove(b);
            Queue()->processAnimations();
        } else if (o == c && !cDeleted) {
            cDeleted = true;
            c->Delete();
        }
    };
    Queue()->processAnimations();
    EXPECT_EQ((std::vector<std::string>{"a", "a", "c"}), fired);
    ASSERT_EQ(1u, Queue()->size());
    EXPECT_EQ(busy, Queue()->items()[0].object);
    busy->animation().Stop();
    Queue()->processAnimations();
    EXPECT_EQ("busy", fired.back());
}

TEST_F(AnimationQueueTest, AnObjectDeletedWhileItWaitsLeavesTheQueueWhicheverWayItGoes)
{
    enum Path { DELETE_NOW, DELETE_LATER, WITH_PARENT, REMOVE };
    for (Path path : {DELETE_NOW, DELETE_LATER, WITH_PARENT, REMOVE}) {
        SCOPED_TRACE(path);
        fired.clear();
        cGameObject* holder = new cGameObject("holder", root);
        RenderedObject* o = new RenderedObject("waiting", holder);
        o->render.lengths = {{"burst", 1.f}};
        o->animation().Play("burst");
        // The owner's own "on_delete" (a form slot's) stays its own.
        bool ownerTold = false;
        struct Owner {
            bool* told;
            void OnDelete(cGameObject*) { *told = true; }
        } owner{&ownerTold};
        o->SetAction("on_delete", MakeCallback(&owner, &Owner::OnDelete));
        Queue()->add(o, "burst", Record());
        Queue()->add(o, "", Record());
        RenderedObject* other = Actor("other");
        other->animation().Play("burst");
        Queue()->add(other, "burst", Record());
        switch (path) {
        case DELETE_NOW:
            o->Delete();
            break;
        case DELETE_LATER:
            o->DeleteLater();
            root->Update(0.f);
            break;
        case WITH_PARENT:
            holder->Delete();
            holder = nullptr;
            break;
        case REMOVE:
            Queue()->remove(o);
            o->Delete();
            break;
        }
        EXPECT_TRUE(ownerTold);
        ASSERT_EQ(1u, Queue()->size());
        EXPECT_EQ(other, Queue()->items()[0].object);
        Queue()->processAnimations();
        EXPECT_TRUE(fired.empty());
        Queue()->remove(other);
        other->Delete();
        cGameObject::Delete(holder);
    }
}

TEST_F(AnimationQueueTest, TheQueueGoesBeforeTheObjectsItWaitsFor)
{
    RenderedObject* o = Actor("survivor");
    o->animation().Play("burst");
    Queue()->add(o, "burst", Record());
    SingletoneManager::process().DeleteAll();  // the queue empties without calling
    o->Delete();                               // and the object no longer tells it
    EXPECT_TRUE(fired.empty());
}

}  // namespace

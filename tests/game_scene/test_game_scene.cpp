// The scene singleton: what it sets up, the reparenting queue (requests from
// other threads included), the modal stack in the input pass, teardown.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game_scene.h"
#include "graphics.h"
#include "resource_manager.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "support_scene.h"
#include "word_dictionary.h"

namespace {

// What the callbacks of a test saw.
struct Journal {
    std::vector<std::string> calls;          // "tag:object name" in call order
    std::map<std::string, int> deletes;      // "on_delete" per object name
    std::vector<std::thread::id> threads;    // thread of each call
};
Journal* g_journal = nullptr;

class Recorder {
public:
    explicit Recorder(std::string tag) : m_tag(std::move(tag)) { }
    void Call(cGameObject* o)
    {
        g_journal->calls.push_back(m_tag + ":" + (o != nullptr ? o->GetName() : std::string("-")));
        g_journal->threads.push_back(std::this_thread::get_id());
    }
    cCallback<cGameObject*> Callback() { return MakeCallback(this, &Recorder::Call); }

private:
    std::string m_tag;
};

void CountDelete(cGameObject* o) { ++g_journal->deletes[o->GetName()]; }

cGameObject* Tracked(const std::string& name, cGameObject* parent)
{
    cGameObject* o = new cGameObject(name, parent);
    o->SetAction("on_delete", MakeCallback(&CountDelete));
    return o;
}

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        g_journal = &journal;
        scene = Singletone<cGameScene>::instance();
        camera = scene->GetCamera();
    }
    void TearDown() override
    {
        SingletoneManager::process().DeleteAll();
        g_journal = nullptr;
    }

    Journal journal;
    cGameScene* scene = nullptr;
    cGameObject* camera = nullptr;
};

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TEST_F(GameSceneTest, ConstructionSetsUpTreeWordsTypesAndResources)
{
    cGameObject* root = scene->GetRoot();
    EXPECT_EQ(root->GetName(), "root");
    EXPECT_EQ(root->GetParent(), nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetName(), "camera");
    EXPECT_STREQ(camera->GetType(), "camera");
    EXPECT_EQ(root->children()[0], camera);
    EXPECT_EQ(cGameObject::GetSceneHost(), scene);
    EXPECT_TRUE(scene->IsReady());

    const char* pinned[] = {"sort",       "visible",   "opaque",      "light_rec", "collision",
                            "3d",         "shader",    "filter",      "model",     "intensive",
                            "alpha_blend", "on_delete", "on_input"};
    for (int id = 0; id < 13; ++id)
        EXPECT_EQ(cGameObject::getNameId(pinned[id]), id) << pinned[id];

    for (const char* key : {"object", "camera", "clear_z", "target_object", "dynamic_target_object"}) {
        cGameObject* made = scene->GetObjectFactory().Create(key, "made", camera);
        ASSERT_NE(made, nullptr) << key;
        EXPECT_STREQ(made->GetType(), key);
        made->Delete();
    }
    EXPECT_EQ(scene->GetObjectFactory().Create("no_such_type", "x", camera), nullptr);

    cResourceManager* resources = Singletone<cResourceManager>::instance();
    const struct {
        const char* extension;
        const char* type;
    } types[] = {{"rscene", "scene_resource"}, {"srt", "subtilte"}, {"texanim", "texure_animation"}};
    for (const auto& t : types) {
        EXPECT_EQ(resources->GetTypeByExt(t.extension), t.type);
        EXPECT_TRUE(resources->IsRegistered(t.type)) << t.type;
    }
    cResource* made = resources->Create("scene_resource", "s", cResourceLoader());
    EXPECT_STREQ(made->GetType(), "scene_resource");
    delete made;

    // The scene has its render pass from the start; without a graphics
    // device it draws nothing and creates none.
    scene->SetRotationSupport(true);
    EXPECT_TRUE(scene->GetRenderPass().GetRotationSupport());
    scene->Update(0.f);
    scene->Render();
    EXPECT_FALSE(Singletone<cGraphics>::m_bReady);
    EXPECT_EQ(scene->GetRenderPass().GetDepth(), -1);
}

// ---------------------------------------------------------------------------
// Reparenting queue
// ---------------------------------------------------------------------------

TEST_F(GameSceneTest, LoaderThreadRequestsApplyOnTheNextUpdate)
{
    Recorder done("attached");
    std::vector<cGameObject*> forms;
    std::thread loader([&] {
        // A loader builds whole subtrees outside the live tree ...
        for (int i = 0; i < 50; ++i) {
            cGameObject* form = new cGameObject("form" + std::to_string(i), nullptr);
            new cGameObject("button", form);
            form->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(float(i), 0.f, 0.f)));
            forms.push_back(form);
            // ... and hands them over; the null request only runs its callback.
            scene->SetParent(form, camera, done.Callback());
        }
        scene->SetParent(nullptr, nullptr, done.Callback());
    });
    // The game thread goes on with its frames meanwhile.
    for (int frame = 0; frame < 20; ++frame)
        scene->Update(0.01f);
    loader.join();
    scene->Update(0.01f);

    ASSERT_EQ(camera->children().size(), 50u);
    ASSERT_EQ(journal.calls.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(camera->children()[i], forms[i]);
        EXPECT_EQ(journal.calls[i], "attached:form" + std::to_string(i));
        // The geometry pass of the same update placed it.
        EXPECT_EQ(forms[i]->geometry().GetWorldMatrix().m[12], float(i));
    }
    EXPECT_EQ(journal.calls[50], "attached:-");
    for (const std::thread::id& id : journal.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(scene->GetQueuedParentChanges(), 0u);
}

TEST_F(GameSceneTest, QueueOrderCallbacksAndDeletedObjects)
{
    cGameObject* a = Tracked("a", camera);
    cGameObject* b = Tracked("b", camera);
    cGameObject* mover = Tracked("mover", nullptr);
    Recorder first("first"), second("second");

    // Queued twice: ends under the second parent, callbacks in request order.
    scene->SetParent(mover, a, first.Callback());
    scene->SetParent(mover, b, second.Callback());
    scene->Update(0.f);
    EXPECT_EQ(mover->GetParent(), b);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"first:mover", "second:mover"}));

    // A request made by a callback during the first application is applied
    // by the second one of the same update.
    struct Chain {
        cGameScene* scene;
        cGameObject* target;
        cGameObject* parent;
        void Call(cGameObject*) { scene->SetParent(target, parent); }
    } chain{scene, mover, a};
    scene->SetParent(nullptr, nullptr, MakeCallback(&chain, &Chain::Call));
    scene->Update(0.f);
    EXPECT_EQ(mover->GetParent(), a);

    // The new parent deleted before the queue is applied: nothing moves and
    // the callback never runs.
    journal.calls.clear();
    cGameObject* doomed = Tracked("doomed", camera);
    scene->SetParent(mover, doomed, first.Callback());
    doomed->Delete();
    scene->Update(0.f);
    EXPECT_EQ(mover->GetParent(), a);
    EXPECT_TRUE(journal.calls.empty());

    // An entry whose object an earlier entry's callback deleted in the same
    // batch is dropped.
    struct Killer {
        cGameObject* victim;
        void Call(cGameObject*) { victim->Delete(); }
    } killer{b};
    scene->SetParent(mover, camera, MakeCallback(&killer, &Killer::Call));
    scene->SetParent(b, a, second.Callback());
    scene->SetParent(a, b, second.Callback());
    scene->Update(0.f);
    EXPECT_EQ(mover->GetParent(), camera);
    EXPECT_EQ(a->GetParent(), camera);
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(journal.deletes["b"], 1);
}

TEST_F(GameSceneTest, TeardownDeletesQueuedObjectsOnce)
{
    cGameObject* form = Tracked("form", nullptr);
    Tracked("form_child", form);
    cGameObject* dialog = Tracked("dialog", nullptr);
    cGameObject* live = Tracked("live", camera);
    // `form` is both moved and another entry's new parent; `live` sits in the
    // tree and is moved under a waiting object.
    scene->SetParent(dialog, form);
    scene->SetParent(form, camera);
    scene->SetParent(live, dialog);
    scene->SetParent(form, nullptr);
    // An object whose "on_delete" handler asks the dying scene for more.
    struct Late {
        void Call(cGameObject* o)
        {
            cGameScene* dying = Singletone<cGameScene>::instance();
            dying->SetParent(dying->GetCamera(), nullptr, MakeCallback(&CountDelete));
            dying->SetModal(o, true);
        }
    } late;
    cGameObject* lateObject = new cGameObject("late", camera);
    lateObject->SetAction("on_delete", MakeCallback(&late, &Late::Call));

    SingletoneManager::process().DeleteAll();
    EXPECT_EQ(journal.deletes, (std::map<std::string, int>{{"dialog", 1}, {"form", 1}, {"form_child", 1}, {"live", 1}}));
}

// ---------------------------------------------------------------------------
// Input pass and modal stack
// ---------------------------------------------------------------------------

class InputTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        window = new cGameObject("window", camera);
        button = new cGameObject("button", window);
        dialog = new cGameObject("dialog", camera);
        ok = new cGameObject("ok", dialog);
        for (cGameObject* o : {scene->GetRoot(), camera, window, button, dialog, ok})
            o->SetAction("on_input", input.Callback());
    }
    // Names of the objects that ran DoProcessInput in one input pass.
    std::vector<std::string> Pass()
    {
        journal.calls.clear();
        scene->ProcessInput();
        std::vector<std::string> names;
        for (const std::string& c : journal.calls)
            names.push_back(c.substr(c.find(':') + 1));
        return names;
    }

    Recorder input{"input"};
    cGameObject* window = nullptr;
    cGameObject* button = nullptr;
    cGameObject* dialog = nullptr;
    cGameObject* ok = nullptr;
};

TEST_F(InputTest, ModalStackRoutesInput)
{
    typedef std::vector<std::string> Names;
    const Names everyone = {"root", "camera", "window", "button", "dialog", "ok"};
    EXPECT_EQ(Pass(), everyone);

    window->SetModal(true);
    EXPECT_EQ(Pass(), (Names{"window", "button"}));
    dialog->SetModal(true);
    EXPECT_EQ(Pass(), (Names{"dialog", "ok"}));
    // Made modal again it moves to the top, and is held once.
    window->SetModal(true);
    EXPECT_EQ(scene->GetModalStack(), (std::vector<cGameObject*>{dialog, window}));
    EXPECT_EQ(Pass(), (Names{"window", "button"}));
    window->SetModal(false);
    EXPECT_EQ(Pass(), (Names{"dialog", "ok"}));

    // A disabled or invisible subtree takes no input.
    dialog->SetEnable(false);
    EXPECT_EQ(Pass(), Names{});
    dialog->SetEnable(true);

    // A modal object that is destroyed leaves the stack.
    dialog->Delete();
    EXPECT_TRUE(scene->GetModalStack().empty());
    EXPECT_EQ(Pass(), (Names{"root", "camera", "window", "button"}));
}

TEST_F(InputTest, AbortedInputEndsThePassForThatFrameOnly)
{
    struct Abort {
        void Call(cGameObject*) { cGameObject::m_abort_input = true; }
    } abort;
    button->SetAction("on_input", MakeCallback(&abort, &Abort::Call));
    typedef std::vector<std::string> Names;
    EXPECT_EQ(Pass(), (Names{"root", "camera", "window"}));
    button->SetAction("on_input", input.Callback());
    EXPECT_EQ(Pass(), (Names{"root", "camera", "window", "button", "dialog", "ok"}));
}

TEST_F(GameSceneTest, ContextRestoreHidesTheForms)
{
    cGameObject* shown = new cGameObject("shown", camera);
    cGameObject* hidden = new cGameObject("hidden", camera);
    cGameObject* inner = new cGameObject("inner", shown);
    hidden->SetVisible(false);
    StderrCapture log;
    scene->StartContextRestore();
    EXPECT_NE(log.Text().find("StartContextRestore"), std::string::npos);
    EXPECT_FALSE(shown->IsVisible());
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(inner->IsVisible());
    EXPECT_TRUE(camera->IsVisible());
}

}  // namespace

// Forms built on loader threads behind the preloader and handed to the game
// thread through the scene's reparenting queue; the preloader's start and
// stop; form slots: building, adopting, forgetting deleted forms, and what a
// dying slot does with its form.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame_pace.h"
#include "log.h"
#include "resource_manager.h"
#include "safe_game_form.h"
#include "scene_loader.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "screen_format.h"
#include "stderr_capture.h"
#include "support_forms.h"
#include "support_scene.h"

namespace {

using Lines = std::vector<std::string>;

// The match is on a whole line, not a part of it: "on_run:menu" is not found in a journal that
// holds "on_run:menu:attached:game-thread". Callers have to spell out every suffix they expect.
bool Contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A form that loads the scene of its name, as the game's screens do; a
// missing scene leaves it empty, with an error.
class SceneForm : public JournalForm {
public:
    SceneForm(const std::string& name, cGameObject* parent) : JournalForm(name, parent)
    {
        // The scene is fetched inside the constructor, so it is loaded on whichever thread builds
        // the form. That is what lets a loader thread do the whole job before the game thread sees
        // the form.
        res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(name);
        if (!scene || scene->get() == nullptr) {
            LOG_ERROR("scene \"%s\" is missing", name.c_str());
            return;
        }
        std::unique_ptr<cSceneTemplateView> root = cSceneTemplateView::Of(scene->get());
        if (root)
            Load(*root);
    }
};

// Checks, as a slot's owner, where and on which thread the form arrives.
struct Owner {
    // Taken when the Owner is constructed, so an Owner has to be made on the game thread, or OnRun
    // reports the wrong thread name.
    std::thread::id gameThread = std::this_thread::get_id();
    cGameObject* expectedParent = nullptr;
    cGameForm* preloader = nullptr;
    // Packs parent, thread and preloader state into one journal line, so a test can check that
    // they held at the same moment. With the camera as parent and an appearing preloader the line
    // is "on_run:menu:attached:game-thread:preloader-1"; the last part is left out when no
    // preloader is set.
    void OnRun(SceneForm* form)
    {
        TestJournal().Add(std::string("on_run:") + form->GetName() +
                          (form->GetParent() == expectedParent ? ":attached" : ":unattached") +
                          (std::this_thread::get_id() == gameThread ? ":game-thread" : ":other-thread") +
                          (preloader != nullptr ? ":preloader-" + std::to_string(preloader->GetState()) : ""));
    }
};

// Runs scene updates until `done` holds or a few seconds have passed.
template <class Done>
bool UpdateUntil(cGameScene* scene, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each update, so one that already holds costs no update, and
    // the scene stops right after the update that made it true. Tests that check what happened
    // within one update depend on this.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The step is small on purpose: with at least 1 ms of sleep per pass, the ten seconds
        // allow about 10,000 updates, which adds up to only about 10 of scene time.
        scene->Update(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Asks whether threads are still running, not whether the list is empty: a thread object that is
// listed but has ended counts as gone. This can be checked before the scene update that completes
// the loader.
bool NoWorkerLeft()
{
    for (cThread* t : cThread::GetThreads())
        if (t->IsAlive())
            return false;
    return true;
}

class SceneLoaderTest : public FormTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in here makes gtest skip the test body, but TearDown still runs, so
        // TearDown must cope with a half-finished set-up.
        FormTest::SetUp();
        ASSERT_FALSE(dir.path().empty());
        // Written before the directory is given to the resource manager, so the scene is in place
        // whenever it is looked up. The nested "play" object lets a test check that children are
        // loaded at depth, as "buttons/play".
        dir.Write("menu.rscene",
                  "<menu><object name=\"title\"/><object name=\"buttons\"><object name=\"play\"/></object></menu>");
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(dir.path()));
        Singletone<cScreenFormatLoader>::instance()->SetFormat(320, 480);
    }
    void TearDown() override
    {
        // The preloader is set through a static call and would outlast the test. It is cleared
        // before the base fixture is taken down, so the loader class does not keep a pointer to a
        // form from this test.
        cSceneLoaderBase::SetPreloader(nullptr);
        FormTest::TearDown();
    }

    ScratchDir dir{"loader_test"};
};

// ---------------------------------------------------------------------------
// Loading behind the preloader
// ---------------------------------------------------------------------------

TEST_F(SceneLoaderTest, AFormBuiltOnALoaderThreadReachesTheGameThreadThroughTheScene)
{
    // A preloader still appearing when the fast load is done.
    JournalForm* preloader = new JournalForm("preloader", camera);
    // The long appear motion keeps the preloader in state 1 for the whole load. The "preloader-1"
    // expected below then proves that the form was run before the loader's end stopped the
    // preloader.
    preloader->motion().SetController(new TestMotion({{"appear", 100.f}}));
    cSceneLoaderBase::SetPreloader(preloader);

    safe_game_form<SceneForm, true> slot;
    slot.m_name = "menu";
    slot.m_pParent = camera;
    Owner owner;
    owner.expectedParent = camera;
    owner.preloader = preloader;
    slot.m_onRun = MakeCallback(&owner, &Owner::OnRun);
    // Set by hand because the loader is made directly here and not through the slot's Load. The
    // slot's m_onCreate, passed to the loader, adopts the form and clears the flag again.
    slot.m_bLoading = true;
    // Nothing keeps the pointer: the loader is gone once its completion has run, so a test must
    // not hold on to it. The callbacks are handed over here, which is why the slot is filled in
    // first.
    new cSceneLoader<SceneForm>(slot.m_name, slot.m_pParent, slot.m_onCreate, slot.m_onRun, true,
                                slot.m_bShowPreloader);
    EXPECT_EQ(preloader->GetState(), FORM_STATE_APPEAR) << "creating the loader runs the preloader";

    ASSERT_TRUE(UpdateUntil(scene, [&] { return Contains(TestJournal().Lines(), "on_run:menu:attached:game-thread:preloader-1"); }))
        << ::testing::PrintToString(TestJournal().Lines());
    SceneForm* form = slot.m_pForm;
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->builtOn, std::this_thread::get_id());
    EXPECT_TRUE(Contains(TestJournal().Lines(), "built:menu")) << "built without a parent";
    EXPECT_FALSE(slot.m_bLoading);
    EXPECT_EQ(form->GetParent(), camera);
    EXPECT_NE(form->children().FindChildEx("buttons/play"), nullptr) << "its scene was loaded on the loader thread";
    // Run at the completion (the same update may have moved it on).
    EXPECT_TRUE(form->GetState() == FORM_STATE_APPEAR || form->GetState() == FORM_STATE_WORKING);
    // The loader's deletion stopped the preloader, which ended the thread's
    // wait; the completion returned only after the thread had ended.
    EXPECT_TRUE(preloader->GetState() == FORM_STATE_DISAPPEAR || preloader->GetState() == FORM_STATE_STOPPED);
    EXPECT_TRUE(cThread::GetThreads().empty());

    // The slot owns the form: its deletion empties the slot.
    form->Delete();
    EXPECT_EQ(slot.m_pForm, nullptr);
}

// Separates the two halves of a loader call: the work, which needs no scene update, and the
// completion, which does. The preloader only decides whether the worker thread stays alive between
// them.
TEST_F(SceneLoaderTest, TheWorkerWaitsWhileThePreloaderAppears)
{
    const struct {
        const char* what;
        bool preloader;
        bool waits;
    } cases[] = {
        {"no preloader: nothing waits", false, false},
        {"an appearing preloader holds the worker until the loader goes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestJournal().Clear();
        cGameForm* preloader = nullptr;
        if (c.preloader) {
            // Without a parent the preloader is outside the scene tree, so the test has to delete
            // it itself at the end of the case.
            preloader = new cGameForm("preloader", nullptr);
            preloader->motion().SetController(new TestMotion({{"appear", 100.f}}));
        }
        cSceneLoaderBase::SetPreloader(preloader);
        CallRecorder work("work");
        CallRecorder done("done");
        new cSceneLoaderCall(work.Callback(), done.Callback(), true);

        // The work runs at once; the completion waits for a scene update.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // This waits without calling UpdateUntil, because a scene update would also run the
        // completion and the state between work and completion could not be seen.
        while (!Contains(TestJournal().Lines(), "work:-") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Gives a worker that is not held time to end after its work is journaled. Without the
        // pause, the case with no preloader could still find the thread alive.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(NoWorkerLeft(), !c.waits);
        EXPECT_FALSE(Contains(TestJournal().Lines(), "done:-"));

        // One update has to do everything: run the completion, delete the loader, stop the
        // preloader and so release the waiting worker. The empty thread list below shows that the
        // update did not return before the thread had ended.
        scene->Update(0.f);
        EXPECT_EQ(Lines(TestJournal().Lines()), (Lines{"work:-", "done:-"}));
        EXPECT_TRUE(cThread::GetThreads().empty());
        if (preloader != nullptr) {
            EXPECT_EQ(preloader->GetState(), FORM_STATE_DISAPPEAR);
            // The static pointer is cleared before the form is deleted, so that the next loader
            // cannot reach a deleted preloader.
            cSceneLoaderBase::SetPreloader(nullptr);
            preloader->Delete();
        }
    }
}

// Making a loader may start the preloader, and its end stops it even if this loader did not show
// it. Only a preloader that is already stopped stays as it is; one that is appearing or working is
// not started a second time.
TEST_F(SceneLoaderTest, ThePreloaderRunsWhenHiddenOrDisappearingAndStopsWithTheLoader)
{
    const struct {
        const char* what;
        int before;         // the preloader's state when the loader is made
        bool show;
        int afterCreate;
        int afterComplete;
        int runs;           // appear entries
    } cases[] = {
        {"idle, shown", FORM_STATE_IDLE, true, FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR, 1},
        {"idle, not shown: the loader's end still stops it", FORM_STATE_IDLE, false, FORM_STATE_IDLE,
         FORM_STATE_DISAPPEAR, 0},
        {"appearing: not restarted", FORM_STATE_APPEAR, true, FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR, 0},
        {"working: not restarted", FORM_STATE_WORKING, true, FORM_STATE_WORKING, FORM_STATE_DISAPPEAR, 0},
        {"disappearing: run again", FORM_STATE_DISAPPEAR, true, FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR, 1},
        {"stopped, shown", FORM_STATE_STOPPED, true, FORM_STATE_APPEAR, FORM_STATE_DISAPPEAR, 1},
        {"stopped, not shown: left stopped", FORM_STATE_STOPPED, false, FORM_STATE_STOPPED, FORM_STATE_STOPPED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Outside the tree, so scene updates leave it where the loader puts it.
        JournalForm* preloader = new JournalForm("preloader", nullptr);
        // A new form is already idle, so that case needs no state change.
        if (c.before != FORM_STATE_IDLE)
            preloader->SelectState(static_cast<enGameFormState>(c.before));
        cSceneLoaderBase::SetPreloader(preloader);
        // Cleared after the starting state is set, because SelectState may journal a change
        // itself. In the "appearing" case a leftover "changed:1" would be counted as a run, giving
        // 1 where 0 is expected.
        TestJournal().Clear();
        // Empty callbacks are allowed: the loader goes through its whole life with no work and
        // nobody to tell, so only its effect on the preloader is left to see.
        new cSceneLoaderCall(cCallback<cGameObject*>(), cCallback<cGameObject*>(), c.show);
        EXPECT_EQ(preloader->GetState(), c.afterCreate);
        ASSERT_TRUE(UpdateUntil(scene, [] { return cThread::GetThreads().empty(); }));
        EXPECT_EQ(preloader->GetState(), c.afterComplete);
        const Lines lines = TestJournal().Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "changed:1"), c.runs);
        // State 3 is the disappearing one, so this counts stops. A preloader that ends in the
        // stopped state was left alone and must show none.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "changed:3"), c.afterComplete == FORM_STATE_DISAPPEAR ? 1 : 0)
            << "stopped once";
        cSceneLoaderBase::SetPreloader(nullptr);
        preloader->Delete();
    }
}

// A run that replays: with the frame pace on, a loader's work waits for the
// frame after the loader was made, and that frame waits for the work, so
// the hand-over comes in that frame however long the work takes.
TEST_F(SceneLoaderTest, PacedWorkIsHandedOverInTheFrameAfterItsLoaderWasMade)
{
    // The pace is a global switch. Turning it off in a destructor covers the early return of a
    // failed ASSERT too, so later tests do not run paced.
    struct PaceOn {
        PaceOn() { cFramePace::SetOn(true); }
        ~PaceOn() { cFramePace::SetOn(false); }
    } pace;
    struct Slow {
        int ms;
        void Work(cGameObject*)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            TestJournal().Add("work");
        }
        void Done(cGameObject*) { TestJournal().Add("done"); }
    };
    // The 50 ms case is the telling one: the work takes longer than the test sleeps, so a single
    // update can only find it finished if the frame itself waited for it.
    for (int ms : {0, 50}) {
        SCOPED_TRACE(ms);
        TestJournal().Clear();
        Slow slow{ms};
        new cSceneLoaderCall(MakeCallback(&slow, &Slow::Work), MakeCallback(&slow, &Slow::Done), false);
        // Long enough for an unpaced worker with 0 ms of work to have written its line. The empty
        // journal therefore shows that the work was held back, not merely slow to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(TestJournal().Lines().empty()) << "the work waits for its frame";
        // The order matters: this frame releases the work and waits for it, and only then can the
        // update below run the completion.
        cFramePace::RunFrame();
        scene->Update(0.f);
        EXPECT_EQ(Lines(TestJournal().Lines()), (Lines{"work", "done"}));
        // The callbacks point at the local `slow`, so the thread must be gone before the loop body
        // ends and destroys it.
        ASSERT_TRUE(UpdateUntil(scene, [] { return cThread::GetThreads().empty(); }));
    }
}

TEST_F(SceneLoaderTest, AFailedLoadLeavesTheEmptyFormAndTheGameGoesOn)
{
    JournalForm* preloader = new JournalForm("preloader", camera);
    cSceneLoaderBase::SetPreloader(preloader);
    safe_game_form<SceneForm, true> slot;
    slot.m_name = "no_such_scene";
    slot.m_pParent = camera;

    // Build is the loader's work and Complete its completion. LoadNoThread leaves the form
    // unparented and queues the attachment, so ":attached" in the journal shows that the queue was
    // handled before the completion was called.
    struct Flow {
        safe_game_form<SceneForm, true>* slot;
        void Build(cGameObject*) { slot->LoadNoThread(); }
        void Complete(cGameObject*)
        {
            SceneForm* form = slot->m_pForm;
            TestJournal().Add(std::string("complete:") + (form != nullptr ? "form" : "none") +
                              (form != nullptr && form->children().empty() ? ":empty" : "") +
                              (form != nullptr && form->GetParent() != nullptr ? ":attached" : ""));
            if (form != nullptr)
                form->Run();
        }
    } flow{&slot};

    // Capturing starts before the loader is made, since the error is logged from the form's
    // constructor during the work and could otherwise be written too early to be seen.
    StderrCapture capture;
    new cSceneLoaderCall(MakeCallback(&flow, &Flow::Build), MakeCallback(&flow, &Flow::Complete), true);
    ASSERT_TRUE(UpdateUntil(scene, [] { return Contains(TestJournal().Lines(), "complete:form:empty:attached"); }))
        << ::testing::PrintToString(TestJournal().Lines());
    const std::string log = capture.Text();
    EXPECT_NE(log.find("Error: scene \"no_such_scene\" is missing"), std::string::npos) << log;

    // The game goes on with the empty form.
    for (int i = 0; i < 3; ++i)
        scene->Update(0.1f);
    ASSERT_NE(slot.m_pForm, nullptr);
    // Reaching the working state needs both the Run in Complete and the updates above; a form with
    // no children goes through appearing like any other.
    EXPECT_EQ(slot.m_pForm->GetState(), FORM_STATE_WORKING);
    EXPECT_TRUE(cThread::GetThreads().empty());
}

// ---------------------------------------------------------------------------
// Form slots
// ---------------------------------------------------------------------------

class FormSlotTest : public SceneLoaderTest {
protected:
    safe_game_form<JournalForm, false> slot;
    CallRecorder deleted{"on_deleted"};
    CallRecorder run{"on_run"};
    CallRecorder loaded{"on_loaded"};

    void SetUp() override
    {
        SceneLoaderTest::SetUp();
        slot.m_name = "options";
        slot.m_pParent = camera;
        slot.m_onDeleted = deleted.Callback();
    }
    // Kept out of SetUp so that tests about deletion have shorter journals: without this call no
    // "on_loaded" or "on_run" lines appear, only "on_deleted" from the owner.
    void SetCallbacks()
    {
        slot.m_onLoaded = MakeCallback(this, &FormSlotTest::Loaded);
        slot.m_onRun = MakeCallback(this, &FormSlotTest::Ran);
    }
    void Loaded(JournalForm* f) { loaded.Call(f); }
    void Ran(JournalForm* f) { run.Call(f); }
};

TEST_F(FormSlotTest, BuildsOneFormAndAttachesItAtTheNextUpdate)
{
    SetCallbacks();
    slot.LoadNoThread();
    JournalForm* form = slot.m_pForm;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetParent(), nullptr) << "attached only by the scene's next update";
    // Once the slot has a form, further calls change nothing, whichever way they are made. The
    // journal below proves it with a single "built" and a single "on_loaded" line.
    slot.Load(false);
    slot.LoadNoThread();
    slot.Load(true);  // a form exists: not run
    EXPECT_EQ(slot.m_pForm, form);
    EXPECT_EQ(form->GetState(), FORM_STATE_IDLE);
    scene->Update(0.f);
    EXPECT_EQ(form->GetParent(), camera);
    EXPECT_EQ(Lines(TestJournal().Lines()), (Lines{"built:options", "on_loaded:options"}));

    // While a build is under way nothing is built either.
    form->Delete();
    EXPECT_EQ(slot.m_pForm, nullptr);
    // Lets the delayed "on_deleted" arrive before the next build. Without this update it would
    // come after "built:options" and the order checked at the end would not hold.
    scene->Update(0.f);
    slot.m_bLoading = true;
    slot.Load(true);
    EXPECT_EQ(slot.m_pForm, nullptr);
    slot.m_bLoading = false;
    slot.Load(true);
    ASSERT_NE(slot.m_pForm, nullptr);
    // Load(true) runs the form within the call: no scene update lies between it and this check,
    // although the form is not attached yet.
    EXPECT_EQ(slot.m_pForm->GetState(), FORM_STATE_APPEAR);
    const Lines lines = TestJournal().Lines();
    // The journal holds eight lines by now, and the first two, from the first build, were checked
    // above. The last six cover the deletion and the second build, where the state change comes
    // before the owner's on_run.
    EXPECT_EQ(Lines(lines.end() - 6, lines.end()), (Lines{"deleted:options", "on_deleted:-", "built:options",
                                                          "on_loaded:options", "changed:1", "on_run:options"}));
}

TEST_F(FormSlotTest, FormsThatStopAndDeleteThemselvesEmptyTheSlotCycleAfterCycle)
{
    // The flag is set on the slot, which copies it to each form it builds, so it has to be set
    // before Load.
    slot.m_bDeleteOnStop = true;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        // Each cycle must give the same eight lines from an empty journal. A slot that kept
        // something from the form before would differ from the second cycle on.
        TestJournal().Clear();
        slot.Load(true);
        JournalForm* form = slot.m_pForm;
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->m_bDeleteOnStop);
        scene->Update(.1f);  // attached, then working
        EXPECT_EQ(form->GetState(), FORM_STATE_WORKING);
        form->Stop();
        scene->Update(.1f);  // stopped
        // Being stopped does not empty the slot yet; the form is deleted in a later update, so an
        // owner can still find a stopped form here.
        EXPECT_EQ(slot.m_pForm, form);
        ASSERT_TRUE(UpdateUntil(scene, [&] { return slot.m_pForm == nullptr; }));
        // Deleted in the scene's update walk; the owner heard of it at the
        // reparent pass that ends the same update.
        EXPECT_EQ(Lines(TestJournal().Lines()),
                  (Lines{"built:options", "changed:1", "changed:2", "changed:3", "stopped:options", "changed:4",
                         "deleted:options", "on_deleted:-"}));
    }
}

TEST_F(FormSlotTest, ADeletedFormEmptiesTheSlotAtOnceAndTellsTheOwnerLater)
{
    slot.Load(true);
    // Attaches the form first, so the deletion below is that of a form in the scene tree.
    scene->Update(0.f);
    TestJournal().Clear();
    slot.m_pForm->Delete();
    EXPECT_EQ(slot.m_pForm, nullptr);
    EXPECT_EQ(Lines(TestJournal().Lines()), (Lines{"deleted:options"}));
    scene->Update(0.f);
    EXPECT_EQ(Lines(TestJournal().Lines()), (Lines{"deleted:options", "on_deleted:-"}));
}

TEST_F(FormSlotTest, OnCreateAdoptsAFormWithoutAttachingOrRunningIt)
{
    SetCallbacks();
    slot.m_bLoading = true;
    slot.m_bDeleteOnStop = true;
    JournalForm* form = new JournalForm("built_elsewhere", nullptr);
    // Calls the slot's callback just as a loader would after building a form, with no thread
    // involved.
    slot.m_onCreate(form);
    EXPECT_FALSE(slot.m_bLoading);
    EXPECT_EQ(slot.m_pForm, form);
    EXPECT_TRUE(form->m_bDeleteOnStop);
    // The slot has the camera as its parent object, so a queued attachment would show after this
    // update. Adopting only takes ownership; attaching and running are left to the loader.
    scene->Update(0.f);
    EXPECT_EQ(form->GetParent(), nullptr);
    EXPECT_EQ(form->GetState(), FORM_STATE_IDLE);
    EXPECT_TRUE(form->HasAction("on_delete"));
    form->Delete();
    EXPECT_EQ(slot.m_pForm, nullptr);
}

// The slot owns its form, so the form must go with it in both cases. What differs is when: a form
// without a parent can go at once, while one in the scene tree is left for the scene to delete
// during an update.
TEST_F(FormSlotTest, ADyingSlotDeletesAnUnattachedFormAndHandsAnAttachedOneToTheScene)
{
    const struct {
        const char* what;
        bool attach;
        Lines atDeath;     // journal right after the slot died
        Lines afterUpdate; // and after the next scene update
    } cases[] = {
        {"never attached: deleted at once", false, {"deleted:options"}, {"deleted:options"}},
        {"attached: deferred", true, {}, {"deleted:options"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<safe_game_form<JournalForm, false>> dying(new safe_game_form<JournalForm, false>());
        dying->m_name = "options";
        // With no parent given, the update below has nothing to attach the form to, so it is still
        // unattached when the slot dies.
        dying->m_pParent = c.attach ? camera : nullptr;
        dying->m_onDeleted = deleted.Callback();
        dying->Load(true);
        scene->Update(0.f);
        // Drops the lines from building and running, so that only what the slot's end causes is
        // compared.
        TestJournal().Clear();
        dying.reset();
        EXPECT_EQ(Lines(TestJournal().Lines()), c.atDeath);
        // Two updates, because an owner normally hears of a deletion at a later reparent pass. A
        // late "on_deleted" would have shown up by the end of the second one.
        scene->Update(0.f);
        scene->Update(0.f);
        // The owner is never called back by a dying slot.
        EXPECT_EQ(Lines(TestJournal().Lines()), c.afterUpdate);
        EXPECT_TRUE(camera->children().empty());
    }
}

}  // namespace

// Forms: the five states driven by "appear", "working" and "disappear"
// animations and motions, the state callbacks, sounds and music, actions
// bound by path, delete on stop, modal menus, and the game base's context
// restore.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game_base.h"
#include "game_form.h"
#include "stderr_capture.h"
#include "support_forms.h"
#include "support_scene.h"

namespace {

using Lines = std::vector<std::string>;

// Records each state callback as "enter:<state>".
struct StateRecorder {
    // The state is read from the form itself, so the line also proves that the new state is
    // already in place when the callback runs.
    void OnEnter(cGameObject* form)
    {
        const cGameForm* f = static_cast<cGameForm*>(form);
        TestJournal().Add("enter:" + std::to_string(f->GetState()));
    }
    // Installs the same callback for all five states, 0 to 4. The callbacks point at this
    // recorder, so it has to live as long as the forms can change state.
    void Install(cGameForm* form)
    {
        for (int s = FORM_STATE_IDLE; s <= FORM_STATE_STOPPED; ++s)
            form->SetCallbackOnStateEntering(MakeCallback(this, &StateRecorder::OnEnter),
                                             static_cast<enGameFormState>(s));
    }
};

// Only the "enter:" lines of the journal.
Lines Entered(const Lines& lines)
{
    // Drops the "changed:", "sound:" and other lines, so tests that care only about state entries
    // do not depend on what else the form records.
    Lines out;
    for (const std::string& l : lines)
        if (l.compare(0, 6, "enter:") == 0)
            out.push_back(l);
    return out;
}

class GameFormTest : public FormTest {
protected:
    // A form under the camera with the state recorder; the journal starts
    // empty.
    JournalForm* MakeForm(const std::string& name = "form")
    {
        // The form becomes a child of the camera, which is how scene->Update reaches it. The
        // journal is cleared last, so nothing from construction or set-up is seen; a second
        // MakeForm in a test also wipes what the first form recorded.
        JournalForm* form = new JournalForm(name, camera);
        recorder.Install(form);
        TestJournal().Clear();
        return form;
    }
    StateRecorder recorder;
};

// ---------------------------------------------------------------------------
// The state table
// ---------------------------------------------------------------------------

TEST_F(GameFormTest, PhasesFollowTheirAnimationsAndMotions)
{
    struct Step {
        const char* action;  // run, stop, update (scene), direct (form only), end_anim, select:N
        float dt;
        int state;           // afterwards
        bool visible;
    };
    // Motions map a phase name to its length in seconds. With "appear" at .25 and updates of .1,
    // the form stays in state 1 at .1 and .2 and moves to 2 at .3. The update that enters a phase
    // does not count towards it: "working" at .15 is entered by one update, still holds after the
    // next (.1) and ends with the one after (.2).
    const struct Case {
        const char* what;
        std::map<std::string, float> motions;  // on the form
        bool appearAnimation;                  // on a child
        bool waitsForStop;
        std::vector<Step> steps;
    } cases[] = {
        {"without phases each takes one update; a stopped form goes idle only when updated directly",
         {}, false, true,
         {{"run", 0, 1, true}, {"update", .1f, 2, true}, {"update", .1f, 2, true}, {"update", .1f, 2, true},
          {"stop", 0, 3, true}, {"update", .1f, 4, false}, {"update", .1f, 4, false}, {"direct", .1f, 0, false}}},
        {"an appear motion holds appear until it ends",
         {{"appear", .25f}}, false, true,
         {{"run", 0, 1, true}, {"update", .1f, 1, true}, {"update", .1f, 1, true}, {"update", .1f, 2, true}}},
        {"an appear animation of a child holds appear until it ends",
         {}, true, true,
         {{"run", 0, 1, true}, {"update", .1f, 1, true}, {"update", 5.f, 1, true}, {"end_anim", 0, 1, true},
          {"update", .1f, 2, true}}},
        {"working waits for Stop whatever plays",
         {{"working", .1f}}, false, true,
         {{"run", 0, 1, true}, {"update", .1f, 2, true}, {"update", .2f, 2, true}, {"update", .2f, 2, true},
          {"stop", 0, 3, true}, {"update", .1f, 4, false}}},
        {"working ends by itself once its motion ended",
         {{"working", .15f}}, false, false,
         {{"run", 0, 1, true}, {"update", .1f, 2, true}, {"update", .1f, 2, true}, {"update", .1f, 3, true},
          {"update", .1f, 4, false}}},
        {"without a working motion working still waits",
         {}, false, false,
         {{"run", 0, 1, true}, {"update", .1f, 2, true}, {"update", .1f, 2, true}, {"update", .1f, 2, true}}},
        {"Stop forces disappear out of appear; the disappear motion holds it",
         {{"appear", 1.f}, {"disappear", .15f}}, false, true,
         {{"run", 0, 1, true}, {"update", .1f, 1, true}, {"stop", 0, 3, true}, {"update", .1f, 3, true},
          {"update", .1f, 4, false}}},
        {"Stop on an idle form shows it and runs its disappear phase",
         {}, false, true,
         {{"stop", 0, 3, true}, {"update", .1f, 4, false}}},
        {"entering a state again restarts it; an unknown state changes nothing",
         {{"appear", .15f}}, false, true,
         {{"run", 0, 1, true}, {"update", .1f, 1, true}, {"select:1", 0, 1, true}, {"update", .1f, 1, true},
          {"select:5", 0, 1, true}, {"update", .1f, 2, true}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestJournal().Clear();
        JournalForm* form = MakeForm();
        form->m_bWorkingWaitsForStop = c.waitsForStop;
        if (!c.motions.empty())
            form->motion().SetController(new TestMotion(c.motions));
        // Stays null in rows without an appear animation, so the step "end_anim", which uses it,
        // may only appear in rows that set appearAnimation.
        RenderedObject* icon = nullptr;
        if (c.appearAnimation) {
            icon = new RenderedObject("icon", form);
            // The length makes the child own an "appear" animation, but time does not end it here:
            // the row updates by 5 seconds and the form still waits. Only render.stop() ends it,
            // and the form notices at its next update.
            icon->render.lengths["appear"] = 1.f;
        }
        EXPECT_EQ(form->GetState(), FORM_STATE_IDLE);
        EXPECT_FALSE(form->IsVisible());

        Lines expected;
        int previous = FORM_STATE_IDLE;
        for (const Step& s : c.steps) {
            const std::string action = s.action;
            // "update" goes through the scene and "direct" calls the form alone. The difference
            // shows in the first row: a stopped form stays in state 4 through a scene update and
            // returns to 0 only when its own Update is called.
            if (action == "run")
                form->Run();
            else if (action == "stop")
                form->Stop();
            else if (action == "update")
                scene->Update(s.dt);
            else if (action == "direct")
                form->Update(s.dt);
            else if (action == "end_anim")
                icon->render.stop();
            else if (action.compare(0, 7, "select:") == 0)
                form->SelectState(static_cast<enGameFormState>(std::stoi(action.substr(7))));
            EXPECT_EQ(form->GetState(), s.state) << action;
            EXPECT_EQ(form->IsVisible(), s.visible) << action;
            // An entry is expected for each change of state, and also for run, stop and "select:1"
            // when the state stays the same, since entering a state again runs its callback again.
            // "select:5" is not in the list because an unknown state must record nothing.
            if (s.state != previous || action == "run" || action == "stop" || action == "select:1")
                expected.push_back("enter:" + std::to_string(s.state));
            previous = s.state;
        }
        // Compares the whole sequence of the row at once, so an extra or doubled entry fails even
        // where the state after each step was right.
        EXPECT_EQ(Entered(Lines(TestJournal().Lines())), expected);
        // Removed before the next row, whose scene updates would otherwise drive this form too.
        form->Delete();
    }
}

TEST_F(GameFormTest, StateEntryCallsTheHookThenTheCallbackAndStopsOnTheLiveForm)
{
    JournalForm* form = MakeForm("window");
    // With this flag the form is only marked for deletion when it reaches the stopped state; the
    // object stays valid until a later scene update.
    form->m_bDeleteOnStop = true;
    CallRecorder deleted("on_delete");
    form->SetAction("on_delete", deleted.Callback());
    form->Run();
    scene->Update(.1f);
    form->Stop();
    scene->Update(.1f);  // disappear ends: stopped, deletion scheduled
    // OnStopped, OnStateChange and the callback ran on the live form; the
    // scene deletes it in a later update pass.
    EXPECT_EQ(Lines(TestJournal().Lines()),
              (Lines{"changed:1", "enter:1", "changed:2", "enter:2", "changed:3", "enter:3", "stopped:window",
                     "changed:4", "enter:4"}));
    // Still a child of the camera and only marked, so the callbacks for state 4 could use the
    // form. The next update removes it.
    ASSERT_EQ(camera->children().size(), 1u);
    EXPECT_TRUE(form->IsDeleteLater());
    scene->Update(.1f);
    EXPECT_TRUE(camera->children().empty());
    const Lines lines = TestJournal().Lines();
    // The journal still holds the lines of the state changes, so only the last two are compared:
    // the "on_delete" action runs first, while the object can still be named, and the destruction
    // follows.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"on_delete:window", "deleted:window"}));
}

TEST_F(GameFormTest, UnknownStatesAreRefusedWithTheirMessages)
{
    JournalForm* form = MakeForm();
    form->Run();
    TestJournal().Clear();
    StderrCapture capture;
    // The valid states are 0 to 4. The casts try the first value past the end, one further out and
    // a negative one, so both ends of the range check are covered.
    form->SelectState(static_cast<enGameFormState>(5));
    form->SetCallbackOnStateEntering(cCallback<cGameObject*>(), static_cast<enGameFormState>(7));
    form->SetCallbackOnStateEntering(cCallback<cGameObject*>(), static_cast<enGameFormState>(-1));
    const std::string log = capture.Text();
    EXPECT_NE(log.find("cGameForm::SelectState : unknown state 5 received"), std::string::npos) << log;
    // The two refusals differ in form: SelectState writes a bare message, while
    // SetCallbackOnStateEntering writes an "Error: " line with its source position in front.
    EXPECT_EQ(log.find("Error: cGameForm::SelectState"), std::string::npos) << "a plain message";
    EXPECT_NE(log.find("source/cGameForm("), std::string::npos) << log;
    EXPECT_NE(log.find("): Error: cGameForm::SetCallbackOnStateEntering : unknown state 7"), std::string::npos);
    EXPECT_NE(log.find("unknown state -1"), std::string::npos);
    EXPECT_EQ(form->GetState(), FORM_STATE_APPEAR);
    EXPECT_TRUE(form->IsVisible());
    EXPECT_TRUE(TestJournal().Lines().empty());
    // The refused callbacks replaced nothing.
    form->SelectState(FORM_STATE_APPEAR);
    // Entering "appear" again fires the recorder's callback. Had one of the empty callbacks been
    // stored in its slot, this line would be missing.
    EXPECT_EQ(Entered(TestJournal().Lines()), (Lines{"enter:1"}));
}

// ---------------------------------------------------------------------------
// Sounds, actions, menus
// ---------------------------------------------------------------------------

TEST_F(GameFormTest, RunAndStopPlayTheirSoundsAndRunStartsTheMusic)
{
    // The sounds have to be in the library before the names are assigned: a name is looked up at
    // the assignment, not when the form runs, which is why the unknown name further down leaves
    // the reference empty at once.
    AddSound("open");
    AddSound("close");
    AddSound("theme");
    JournalForm* form = MakeForm();
    form->m_appearSound = "open";
    form->m_disappearSound = "close";
    form->m_music = "theme";
    ASSERT_TRUE(form->m_music);
    TestJournal().Clear();
    form->Run();
    form->Stop();
    // Run plays the sound and starts the looping music before it changes the state, and Stop plays
    // its sound before its change, so a state callback already finds them started.
    EXPECT_EQ(Lines(TestJournal().Lines()),
              (Lines{"sound:open", "music:theme:loop", "changed:1", "enter:1", "sound:close", "changed:3", "enter:3"}));

    // Unknown names and empty names leave the references empty; without a
    // sound library nothing is found and nothing plays.
    form->m_appearSound = "no_such_sound";
    form->m_music = "";
    EXPECT_TRUE(form->m_appearSound.empty());
    EXPECT_TRUE(form->m_music.empty());
    // Resets all scene services and with them the sound library. Even "close", which was found a
    // moment ago, can no longer be resolved by a new assignment.
    GetSceneServices() = sSceneServices();
    form->m_disappearSound = "close";
    EXPECT_TRUE(form->m_disappearSound.empty());
    TestJournal().Clear();
    form->Run();
    form->Stop();
    EXPECT_EQ(Entered(TestJournal().Lines()), (Lines{"enter:1", "enter:3"}));
    // Four lines are "changed:1", "enter:1", "changed:3" and "enter:3", which leaves no room for a
    // sound or music line.
    EXPECT_EQ(TestJournal().Lines().size(), 4u);
}

TEST_F(GameFormTest, ActionsBindByPathOrByNameAnywhereBelow)
{
    JournalForm* form = MakeForm();
    cGameObject* panel = new cGameObject("panel", form);
    cGameObject* ok = new cGameObject("ok", panel);
    // The tree is form, then panel, then "ok" and "box", with "deep" inside "box". ApplyAction
    // follows a path from the form's direct children, so a bare "ok" finds nothing, while
    // ApplyActionRec finds "deep" by name two levels further down.
    cGameObject* deep = new cGameObject("deep", new cGameObject("box", panel));
    CallRecorder clicked("clicked");
    form->ApplyAction("panel/ok", "on_click", clicked.Callback());
    form->ApplyAction("ok", "on_click", clicked.Callback());          // not a direct child: nothing
    form->ApplyAction("panel/missing", "on_click", clicked.Callback());
    form->ApplyActionRec("deep", "on_click", clicked.Callback());
    form->ApplyActionRec("nowhere", "on_click", clicked.Callback());
    // Actions that found no target are dropped without a message, and calling "on_click" on the
    // panel, which has none, does nothing. So each bound object records exactly one line.
    ok->CallAction("on_click");
    deep->CallAction("on_click");
    panel->CallAction("on_click");
    EXPECT_EQ(Lines(TestJournal().Lines()), (Lines{"clicked:ok", "clicked:deep"}));
}

TEST_F(GameFormTest, AMenuIsModalFromRunUntilStop)
{
    cGameMenuBase* first = new cGameMenuBase("first", camera);
    cGameMenuBase* second = new cGameMenuBase("second", camera);
    first->Run();
    EXPECT_EQ(scene->GetModalTop(), first);
    second->Run();
    EXPECT_EQ(scene->GetModalTop(), second);
    // Running a menu that is already in the stack moves it instead of adding it twice: the order
    // becomes second, first and the size stays 2.
    first->Run();  // already in the stack: goes to the top again
    EXPECT_EQ(scene->GetModalTop(), first);
    EXPECT_EQ(scene->GetModalStack().size(), 2u);
    // The menu leaves the modal stack at Stop itself, not at the end of its disappear phase: no
    // scene update runs here, and the form is still visible in state 3 when the stack already
    // holds only the second menu.
    first->Stop();
    EXPECT_EQ(first->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_EQ(scene->GetModalStack(), (std::vector<cGameObject*>{second}));
    second->Stop();
    EXPECT_TRUE(scene->GetModalStack().empty());
}

// ---------------------------------------------------------------------------
// Context restore
// ---------------------------------------------------------------------------

class ContextGame : public cGameBase {
public:
    // The smallest game that can be created: the bodies do nothing, so what the test sees comes
    // from the base class alone.
    bool IsGraphicsReady() override { return true; }
    bool Update(float) override { return true; }
    void Render() override { }
    void GameDidBecomeActive() override { }
    void GameWillGoBackground() override { }
};

// The hook takes a plain function without any context, so the count has to be a global, and the
// test sets it back to 0 before use.
int g_regenerated = 0;
void CountRegeneration() { ++g_regenerated; }

TEST_F(GameFormTest, ContextRestoreHidesTheFormsAndRunsThePreloaderAgain)
{
    GetFrameworkHooks().regenerate_system_texts = &CountRegeneration;
    g_regenerated = 0;
    JournalForm* board = MakeForm("board");
    board->Run();
    scene->Update(.1f);
    JournalForm* preloader = MakeForm("preloader");
    ContextGame game;

    StderrCapture capture;
    // Without a preloader the forms are still hidden, but nothing is run and the system texts are
    // not made again, so the count stays 0.
    game.OnContextLost();  // no preloader yet
    EXPECT_FALSE(board->IsVisible());
    EXPECT_EQ(g_regenerated, 0);
    game.SetPreloaderForm(preloader);
    // The first call hid the board; it is shown again so that the second call has something to
    // hide.
    board->SetVisible(true);
    game.OnContextLost();
    const std::string log = capture.Text();
    EXPECT_FALSE(board->IsVisible());
    // The preloader is hidden with the other forms and then run, so it ends visible in "appear".
    // The order matters: hiding after the run would leave nothing on the screen.
    EXPECT_EQ(preloader->GetState(), FORM_STATE_APPEAR);
    EXPECT_TRUE(preloader->IsVisible());
    EXPECT_EQ(g_regenerated, 1);
    const std::vector<std::string> expected = {"qqq: OnContextLost begin", "PreloaderForm point to zero",
                                               "qqq: OnContextLost begin", "PreloaderForm valid"};
    // Searches on from the last match, so the messages must come in this order. The position is
    // not moved past a match, which works because neighbouring entries differ; the second "begin"
    // is found only after "point to zero".
    std::size_t at = 0;
    for (const std::string& line : expected) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    // The default hooks of a game do nothing.
    cGameBaseApp& base = game;
    base.StandBy();
    base.Clear();
    base.Save();
    base.OnShareContent(nullptr);
    base.OnMoreGamesDataReceived();
    base.OnScreenSizeChanged(1, 2);
}

}  // namespace

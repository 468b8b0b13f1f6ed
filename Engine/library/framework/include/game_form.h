#pragma once
// cGameForm: the base of every screen and window.  A form is a scene object
// with a life cycle of five states:
//
//     idle (hidden) --Run--> appear --> working --Stop--> disappear --> stopped (hidden) --> idle
//
// Entering appear, working or disappear shows the form and plays the
// animation and the motion of that name ("appear", "working", "disappear")
// on the form's whole subtree; the form's update moves on when the phase's
// animation and motion have ended (at once when neither exists).  Working
// waits for Stop by default.  Entering a state calls OnStateChange and then
// the callback stored for that state, with the form.
//
//     cGameForm* form = new cMyForm("options", camera);
//     form->ApplyAction("buttons/ok", "on_click", MakeCallback(this, &cOwner::OnOk));
//     form->SetCallbackOnStateEntering(MakeCallback(this, &cOwner::OnClosed), FORM_STATE_STOPPED);
//     form->m_bDeleteOnStop = true;      // the scene deletes it once stopped
//     form->Run();
//     ...
//     form->Stop();
//
// cGameMenuBase is a form that is modal while it is shown: Run puts it on
// top of the scene's modal stack, Stop takes it off as its disappear phase
// begins.
//
// Threads: a form may be constructed on a loader thread (its scene is loaded
// there); everything else runs on the game thread.  The state and a copy of
// the visible flag may be read from any thread (a loader waiting for its
// preloader form to finish appearing).
#include <atomic>
#include <string>

#include "callback.h"
#include "framework_hooks.h"
#include "game_object.h"

enum enGameFormState : int {
    FORM_STATE_IDLE = 0,
    FORM_STATE_APPEAR = 1,
    FORM_STATE_WORKING = 2,
    FORM_STATE_DISAPPEAR = 3,
    FORM_STATE_STOPPED = 4,
};

class cGameForm : public cGameObject {
public:
    // The form is built hidden and idle.
    cGameForm(const std::string& name, cGameObject* parent);

    // The object's own drawing, unchanged.
    void Render() override;
    // The object's update, then the state's step (see game_form.cpp).
    void Update(float dt) override;

    // --- Life cycle ---------------------------------------------------------------
    // Plays the appear sound and (when set) starts the music, then enters
    // appear, whatever the current state.
    virtual void Run();
    // Plays the disappear sound and enters disappear, whatever the current
    // state.  The music goes on.
    virtual void Stop();
    // Enters a state at once (again when it is the current one).  Values
    // outside 0..4 are logged and ignored.
    virtual void SelectState(enGameFormState state);
    // Whether the appear / working / disappear phase is over.
    virtual bool OnAppear(float dt);
    virtual bool OnWorking(float dt);
    virtual bool OnDisappear(float dt);
    // Called on entering stopped (the form is still alive, also with
    // m_bDeleteOnStop).
    virtual void OnStopped();
    // Called on entering any state, before its callback.
    virtual void OnStateChange(enGameFormState state);

    // --- Owners ------------------------------------------------------------------
    // The callback called on entering `state` (a copy, replacing the one
    // before).  A state outside 0..4 is refused with an error.
    void SetCallbackOnStateEntering(const cCallback<cGameObject*>& callback, enGameFormState state);
    // Binds the callback to the named action of the descendant at the "/"
    // path (nothing when there is none).
    void ApplyAction(const std::string& path, const std::string& action, const cCallback<cGameObject*>& callback);
    // The same for the first descendant of that name, searched depth first.
    void ApplyActionRec(const std::string& name, const std::string& action, const cCallback<cGameObject*>& callback);

    enGameFormState GetState() const { return static_cast<enGameFormState>(m_state.load()); }
    // The visible flag as the form's state changes and updates left it;
    // safe to read from another thread.
    bool IsShownForOtherThreads() const { return m_shown.load(); }

    // Sounds, assigned by resource name by owners and derived forms.
    cSoundRef m_appearSound;
    cSoundRef m_disappearSound;
    cSoundRef m_music;

    // When set, entering stopped schedules the form's deletion (its
    // "on_delete" action fires when the scene deletes it).
    bool m_bDeleteOnStop = false;
    // When set (the default), working never ends by itself: the form works
    // until Stop.  Cleared, a form whose "working" animation or motion runs
    // disappears once everything it plays has ended.
    bool m_bWorkingWaitsForStop = true;

protected:
    ~cGameForm() override;
    // Forgets that the current phase's animation or motion plays, so the
    // phase no longer ends by itself when it finishes (a working state then
    // lasts until Stop).
    void ClearPhasePlaying() { m_bPhasePlaying = false; }

private:
    // Sets the visible flag and its copy for other threads.
    void SetShown(bool shown);
    // Whether the named animation or, failing that, the named motion plays
    // on the form or a visible descendant.
    bool IsPhasePlaying(const std::string& name) const;

    cCallback<cGameObject*> m_stateCallbacks[5];
    std::atomic<int> m_state{FORM_STATE_IDLE};
    std::atomic<bool> m_shown{false};
    // Whether the current phase's animation or motion was playing when the
    // phase began.
    bool m_bPhasePlaying = false;
};

// A form that is modal while it is shown.
class cGameMenuBase : public cGameForm {
public:
    cGameMenuBase(const std::string& name, cGameObject* parent);

    // The form's Run, then the menu goes on top of the modal stack.
    void Run() override;
    // The form's Stop, then the menu leaves the modal stack.
    void Stop() override;

protected:
    ~cGameMenuBase() override;
};

/*
 * Drives a form through its appear, working, disappear, stopped and idle states, and adds a menu
 * base that is modal while open. Run and Stop go through SelectState, which sets visibility,
 * starts the matching animation and motion, then calls the state hook and the owner's callback.
 * Update polls the current phase once per frame and selects the next state when the phase reports
 * its end. The polls rely on the m_bPhasePlaying flag set on entry.
 */
#include "game_form.h"

#include "log.h"

namespace {

// The source path the form's own messages carry.
const char* const kFormSource = "Engine/library/framework/source/cGameForm";

const char* const kAppear = "appear";
const char* const kWorking = "working";
const char* const kDisappear = "disappear";

// Both ends are inclusive; passing this check is also what makes a state usable as an index into
// m_stateCallbacks.
bool IsKnownState(int state) { return state >= FORM_STATE_IDLE && state <= FORM_STATE_STOPPED; }

}  // namespace

cGameForm::cGameForm(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetShown(false);
}

cGameForm::~cGameForm() = default;

void cGameForm::Render() { cGameObject::Render(); }

void cGameForm::SetShown(bool shown)
{
    SetVisible(shown);
    m_shown.store(shown);
}

bool cGameForm::IsPhasePlaying(const std::string& name) const
{
    // Either one is enough, so a phase lasts as long as the longer of the two.
    return animation().IsPlaying(name) || motion().IsPlaying(name);
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

void cGameForm::Run()
{
    m_appearSound.Play();
    if (m_music)
        m_music.PlayAsMusic();
    // Stays last, because entering a state can delete the form and no member may be touched after
    // that.
    SelectState(FORM_STATE_APPEAR);
}

void cGameForm::Stop()
{
    m_disappearSound.Play();
    SelectState(FORM_STATE_DISAPPEAR);
}

void cGameForm::SelectState(enGameFormState state)
{
    // A rejected value leaves the current state, visibility and callbacks untouched.
    if (!IsKnownState(state)) {
        Singletone<MessageManager>::instance()->WriteLine(
            MessageManager::Message, kFormSource, __LINE__,
            "cGameForm::SelectState : unknown state " + std::to_string(static_cast<int>(state)) + " received");
        return;
    }
    // The state's reactions may delete the form.
    cLifeGuard life(this);
    m_state.store(state);
    switch (state) {
    case FORM_STATE_IDLE:
        SetShown(false);
        break;
    case FORM_STATE_APPEAR:
    case FORM_STATE_DISAPPEAR: {
        const char* name = state == FORM_STATE_APPEAR ? kAppear : kDisappear;
        SetShown(true);
        animation().Play(name);
        motion().Play(name);
        // Sampled right after Play: if neither part plays "appear", the flag is false and OnAppear
        // ends the phase on the next Update.
        m_bPhasePlaying = IsPhasePlaying(name);
        break;
    }
    case FORM_STATE_WORKING:
        SetShown(true);
        animation().Play(kWorking);
        motion().Play(kWorking);
        // With m_bWorkingWaitsForStop set the flag is false, so OnWorking keeps answering false
        // and the form works until Stop.
        m_bPhasePlaying = !m_bWorkingWaitsForStop && IsPhasePlaying(kWorking);
        break;
    case FORM_STATE_STOPPED:
        SetShown(false);
        // The scene deletes the form in a later update pass, so what follows
        // still runs on the live form.
        if (m_bDeleteOnStop)
            DeleteLater();
        OnStopped();
        if (!life)
            return;
        break;
    }

    OnStateChange(state);
    if (!life)
        return;
    // The local copy outlives the call even if the callback deletes the form or replaces this
    // slot.
    const cCallback<cGameObject*> callback = m_stateCallbacks[state];
    callback(this);
}

void cGameForm::Update(float dt)
{
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    // The visible flag may have been set directly (the scene hides forms
    // when the graphics context is restored).
    m_shown.store(IsVisible());
    // The state is read once, so STOPPED lasts until the following Update turns it into IDLE.
    // Nothing follows the switch, so a deletion inside SelectState needs no check here.
    switch (GetState()) {
    case FORM_STATE_APPEAR:
        if (OnAppear(dt))
            SelectState(FORM_STATE_WORKING);
        break;
    case FORM_STATE_WORKING:
        if (OnWorking(dt))
            SelectState(FORM_STATE_DISAPPEAR);
        break;
    case FORM_STATE_DISAPPEAR:
        if (OnDisappear(dt))
            SelectState(FORM_STATE_STOPPED);
        break;
    case FORM_STATE_STOPPED:
        SelectState(FORM_STATE_IDLE);
        break;
    case FORM_STATE_IDLE:
        break;
    }
}

bool cGameForm::OnAppear(float) { return !m_bPhasePlaying || !IsPhasePlaying(kAppear); }

bool cGameForm::OnDisappear(float) { return !m_bPhasePlaying || !IsPhasePlaying(kDisappear); }

bool cGameForm::OnWorking(float)
{
    if (!m_bPhasePlaying)
        return false;
    // Asks without a name, unlike the other phases, so the end is not tied to "working" alone.
    return !animation().IsPlaying() && !motion().IsPlaying();
}

void cGameForm::OnStopped() { }

void cGameForm::OnStateChange(enGameFormState) { }

// ---------------------------------------------------------------------------
// Owners
// ---------------------------------------------------------------------------

void cGameForm::SetCallbackOnStateEntering(const cCallback<cGameObject*>& callback, enGameFormState state)
{
    if (!IsKnownState(state)) {
        Singletone<MessageManager>::instance()->WriteLine(
            MessageManager::Error, kFormSource, __LINE__,
            "cGameForm::SetCallbackOnStateEntering : unknown state " + std::to_string(static_cast<int>(state)));
        return;
    }
    // Each state has one slot; a later callback replaces the earlier one.
    m_stateCallbacks[state] = callback;
}

void cGameForm::ApplyAction(const std::string& path, const std::string& action,
                            const cCallback<cGameObject*>& callback)
{
    // When the path finds no child, nothing happens and the callback is not passed on.
    if (cGameObject* target = children().FindChildEx(path))
        target->SetAction(action, callback);
}

void cGameForm::ApplyActionRec(const std::string& name, const std::string& action,
                               const cCallback<cGameObject*>& callback)
{
    if (cGameObject* target = children().FindChildRec(name))
        target->SetAction(action, callback);
}

// ---------------------------------------------------------------------------
// cGameMenuBase
// ---------------------------------------------------------------------------

cGameMenuBase::cGameMenuBase(const std::string& name, cGameObject* parent) : cGameForm(name, parent) { }

cGameMenuBase::~cGameMenuBase() = default;

void cGameMenuBase::Run()
{
    cGameForm::Run();
    SetModal(true);
}

void cGameMenuBase::Stop()
{
    cGameForm::Stop();
    // Modality ends as the disappear phase starts, not when it finishes.
    SetModal(false);
}

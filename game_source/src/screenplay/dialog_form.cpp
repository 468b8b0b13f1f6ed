/*
 * Plays a conversation one statement at a time. Calls such as Say, Animate, Wait and DoChoice
 * start something and set the flags that tell what will end it; m_ready means that the next
 * statement may come. OnWorking ends timed and animation waits and drives the shared animation
 * queue, which calls back into the on_ handlers here. Character animations are counted in
 * m_runningCount when queued and counted off by their handler. The finishing sequence sends the
 * visible characters away and then stops the form, which deletes them.
 */
#include "dialog_form.h"

#include <algorithm>

#include "animation_queue.h"
#include "game_geometry.h"
#include "input.h"
#include "log.h"
#include "profile.h"
#include "scene_resource.h"
#include "screen_format.h"
#include "screenplay_manager.h"

// Handed out by getCharacter when a character's scene is missing. It is one shared object, so
// anything written to it would show up for each missing character; callers test m_object before
// using an entry.
cTalkingCharacter cDialogForm::g_BadChar;

namespace {

const char kShowCloud[] = "show_cloud";
const char kHideCloud[] = "hide_cloud";
const char kAppear[] = "appear";
const char kDisappear[] = "disappear";

bool PointerDown()
{
    const cInput* input = Singletone<cInput>::instance();
    return input->IsPressed(DEVICE_POINTER, 0) || input->IsHeld(DEVICE_POINTER, 0);
}

// A scene loaded into a fresh plain object under the parent (an empty
// object when the scene is missing).
cGameObject* MakePicture(const std::string& name, cGameObject* parent, const std::string& scene)
{
    cGameObject* picture = new cGameGeometry(name, parent);
    res_ptr<cSceneResource> resource(scene);
    if (!resource.empty() && resource->get() != nullptr)
        picture->Load(resource->get());
    return picture;
}

void SetTextId(cGameObject* object, const std::string& textId)
{
    // A scene without the text object is accepted and simply shows no text.
    if (object != nullptr)
        object->properties().SetVariable("text_id", textId);
}

}  // namespace

cTalkingCharacter::~cTalkingCharacter() = default;

cDialogForm::cDialogForm(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, -600.f)));
    SetVisible(false);
}

cDialogForm::~cDialogForm()
{
    // The flag is tested first because instance() makes the manager on first use, which is not
    // wanted while a form is being destroyed.
    if (Singletone<cScreenplayManager>::m_bReady)
        Singletone<cScreenplayManager>::instance()->OnDialogFormDeleted(this);
}

bool cDialogForm::IsIdleOrStopped() const
{
    return GetState() == FORM_STATE_IDLE || GetState() == FORM_STATE_STOPPED;
}

void cDialogForm::Play(cGameObject* object, const std::string& name)
{
    // The same name is started on both players, which is why StartFinishingSequence has to ask
    // both whether a character is busy.
    object->motion().Play(name);
    object->animation().Play(name);
}

void cDialogForm::Queue(cGameObject* object, const std::string& name, void (cDialogForm::*handler)(cGameObject*))
{
    Singletone<cAnimationQueue>::instance()->add(object, name, MakeCallback(this, handler));
}

// ---------------------------------------------------------------------------
// Characters
// ---------------------------------------------------------------------------

cTalkingCharacter& cDialogForm::getCharacter(const std::string& name)
{
    // A character is loaded once and then reused by name. The map entry is made only after the
    // scene was found, so a missing scene is looked up again on the next call.
    const auto it = m_characters.find(name);
    if (it != m_characters.end())
        return it->second;
    res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(name);
    if (scene.empty() || scene->get() == nullptr) {
        LOG_ERROR("cDialogForm: Can not find character \"%s\"", name.c_str());
        return g_BadChar;
    }
    cGameObject* object = new cGameObject(name, this);
    object->Load(scene->get());
    cTalkingCharacter& character = m_characters[name];
    character.m_object = object;
    character.m_name = name;
    // Starts hidden, because Say takes visibility as the sign that the character has already
    // appeared.
    object->SetVisible(false);
    return character;
}

cTalkingCharacter* cDialogForm::FindCharacter(const cGameObject* object)
{
    for (auto& entry : m_characters)
        if (entry.second.m_object == object)
            return &entry.second;
    return nullptr;
}

// ---------------------------------------------------------------------------
// What the manager calls
// ---------------------------------------------------------------------------

void cDialogForm::Run()
{
    // Drops a set-aside or a fade left from the last run, so the form starts visible and opaque.
    m_setAside = false;
    m_fadeRate = 0.f;
    SetAlpha(1.f);
    SetVisible(true);
    cGameForm::Run();
    m_finishing = false;
}

// ---------------------------------------------------------------------------
// Between visits
// ---------------------------------------------------------------------------

float cDialogForm::GetAlpha() const { return geometry().GetLocalColor().a; }

void cDialogForm::SetAlpha(float alpha)
{
    // Red, green and blue go back to 1 with each call, so a tint put on the form's own colour
    // would be lost.
    geometry().SetLocalColor(sColor{1.f, 1.f, 1.f, alpha});
    geometry().MarkColorChanged();
}

void cDialogForm::SetAside(float seconds)
{
    // A second call is ignored, so the return time of the first one stands.
    if (m_setAside || IsIdleOrStopped())
        return;
    m_setAside = true;
    // A negative time counts as 0, which BringBack takes as a return without a fade.
    m_returnSeconds = std::max(0.f, seconds);
    // Forgets a press already under way, so that its release cannot end a line after the return.
    m_pointerPressed = false;
    m_fadeRate = 0.f;
    SetVisible(false);
}

void cDialogForm::BringBack()
{
    if (!m_setAside)
        return;
    m_setAside = false;
    // The form may have stopped while it was set aside. It then stays hidden, and only its alpha
    // is restored.
    if (IsIdleOrStopped()) {
        SetAlpha(1.f);
        return;
    }
    SetVisible(true);
    if (m_returnSeconds > 0.f) {
        // Alpha per second: a return time of 0.5 gives a rate of 2, so an update of 0.1 seconds
        // adds 0.2.
        m_fadeRate = 1.f / m_returnSeconds;
        SetAlpha(0.f);
    } else {
        m_fadeRate = 0.f;
        SetAlpha(1.f);
    }
}

void cDialogForm::Update(float dt)
{
    if (m_fadeRate > 0.f) {
        // Capped at 1. Reaching it sets the rate to 0, which also lets DoProcessInput take taps
        // again.
        const float alpha = std::min(1.f, GetAlpha() + m_fadeRate * dt);
        SetAlpha(alpha);
        if (alpha >= 1.f)
            m_fadeRate = 0.f;
    }
    cGameForm::Update(dt);
}

// Has three cases: a hidden character plays "appear", a visible one with a closed cloud plays its
// show animation, and an open cloud just gets the new text. In the first two a tap on the screen
// counts only once on_say_animation_finished has run; in the third it counts at once.
void cDialogForm::Say(const std::string& characterName, const std::string& textId, const std::string& showCloud,
                      const std::string& hideCloud)
{
    m_tapOnlyOnOk = false;
    cTalkingCharacter& character = getCharacter(characterName);
    cGameObject* object = character.m_object;
    if (object == nullptr) {
        // The line cannot be shown: it ends as if it had been tapped away,
        // or nothing would ever make the form ready again.
        m_waitingForTap = false;
        m_waitingForAnimations = false;
        m_ready = true;
        return;
    }
    // The default pair is used only when both names are empty; with one name given, the other is
    // kept as passed.
    if (showCloud.empty() && hideCloud.empty()) {
        character.m_showCloud = kShowCloud;
        character.m_hideCloud = kHideCloud;
    } else {
        character.m_showCloud = showCloud;
        character.m_hideCloud = hideCloud;
    }
    SetTextId(object->children().FindChildRec("text"), textId);

    if (object->IsVisible()) {
        if (!character.m_cloudShown) {
            m_waitingForTap = false;
            LOG_MESSAGE("Animating %s : %s*", characterName.c_str(), character.m_showCloud.c_str());
            // Pairs with the decrement in on_animation_ends, which on_say_animation_finished
            // calls.
            ++m_runningCount;
            Play(object, character.m_showCloud);
            Queue(object, character.m_showCloud, &cDialogForm::on_say_animation_finished);
            character.m_cloudShown = true;
        } else {
            // The new text replaces the old one in the open cloud.
            m_waitingForTap = true;
        }
    } else {
        // "appear" brings the cloud with it.
        object->SetVisible(true);
        LOG_MESSAGE("Animating %s : appear*", characterName.c_str());
        m_waitingForTap = false;
        ++m_runningCount;
        character.m_cloudShown = true;
        Play(object, kAppear);
        Queue(object, kAppear, &cDialogForm::on_say_animation_finished);
    }

    if (cGameObject* ok = object->children().FindChildRec("ok")) {
        // With an "ok" object in the scene a tap elsewhere no longer ends the line. The flag is
        // cleared at the top of Say, so this is decided anew for each line.
        ok->SetAction("on_click", MakeCallback(this, &cDialogForm::OnClickOk));
        m_tapOnlyOnOk = true;
    }
    m_waitingForAnimations = false;
    m_ready = false;
}

void cDialogForm::Animate(const std::string& characterName, const std::string& animation)
{
    cTalkingCharacter& character = getCharacter(characterName);
    if (cGameObject* object = character.m_object) {
        object->SetVisible(true);
        LOG_MESSAGE("Animating %s : %s", characterName.c_str(), animation.c_str());
        Play(object, animation);
        ++m_runningCount;
        // Leaving takes the cloud along, so the flag is cleared, and a separate handler hides the
        // object when the animation is over.
        if (animation == kDisappear) {
            character.m_cloudShown = false;
            Queue(object, animation, &cDialogForm::on_disappear_animation_ends);
        } else {
            Queue(object, animation, &cDialogForm::on_animation_ends);
        }
    }
    // Ready at once: the animation runs on while the next statement starts. WaitForAnimations is
    // what holds the conversation until it ends.
    m_ready = true;
    m_waitingForTap = false;
}

void cDialogForm::WaitForAnimations()
{
    m_waitingForTap = false;
    LOG_MESSAGE("WAIT (%d left)", m_runningCount);
    // A form that does not run plays nothing and would never be updated to
    // notice it: there is nothing to wait for.
    if (IsIdleOrStopped())
        return;
    // If nothing is running, the next OnWorking finds the count below 1 and ends the wait.
    m_waitingForAnimations = true;
    m_ready = false;
}

void cDialogForm::WaitForClick()
{
    m_waitingForTap = true;
    m_waitingForAnimations = false;
    m_ready = false;
}

void cDialogForm::Wait(float seconds)
{
    // Holds a length for now. OnWorking adds the clock to it, so the wait is measured from the
    // first working update after this call.
    m_waitDeadline = seconds;
    m_waitArmed = true;
    m_ready = false;
    m_waitingForTap = false;
    m_waitingForAnimations = false;
}

void cDialogForm::StartFinishingSequence()
{
    // Without OnWorking nothing would ever complete the sequence, so such a form is ready
    // immediately.
    if (IsIdleOrStopped()) {
        m_ready = true;
        m_finishing = false;
        return;
    }
    m_ready = false;
    m_finishing = true;
    // Characters busy with an animation leave from its queued handler.
    std::vector<cGameObject*> idle;
    for (const auto& entry : m_characters) {
        cGameObject* object = entry.second.m_object;
        if (object != nullptr && object->IsVisible() && !object->animation().IsPlaying() &&
            !object->motion().IsPlaying())
            idle.push_back(object);
    }
    // Called as if an animation had just ended: m_finishing is already set, so the handler starts
    // the leaving. These calls have no increment of their own, which is one reason the handler
    // keeps m_runningCount from going below 0.
    for (cGameObject* object : idle)
        on_animation_ends(object);
}

// ---------------------------------------------------------------------------
// Animation handlers
// ---------------------------------------------------------------------------

void cDialogForm::on_say_animation_finished(cGameObject* object)
{
    m_waitingForTap = true;
    // Must come before on_animation_ends, which starts "disappear" during the finishing sequence;
    // the other way round "main" would be started on top of it.
    Play(object, "main");
    on_animation_ends(object);
}

void cDialogForm::on_animation_ends(cGameObject* object)
{
    m_runningCount = std::max(0, m_runningCount - 1);
    LOG_MESSAGE("Animation finished. %d left.", m_runningCount);
    // Outside the finishing sequence counting off is all there is to do; OnWorking notices when
    // the count reaches 0.
    if (!m_finishing)
        return;
    Play(object, kDisappear);
    const cTalkingCharacter* character = FindCharacter(object);
    if (character != nullptr && character->m_cloudShown)
        Play(object, kHideCloud);
    // Counts the characters still leaving: with two of them it goes to 2, and on_finish_animations
    // makes the form ready only when it is back at 0.
    ++m_finishingCount;
    Queue(object, kDisappear, &cDialogForm::on_finish_animations);
}

void cDialogForm::on_disappear_animation_ends(cGameObject* object)
{
    // Hidden again, so the next Say for this character starts with "appear".
    object->SetVisible(false);
    on_animation_ends(object);
}

void cDialogForm::on_finish_animations(cGameObject*)
{
    --m_finishingCount;
    if (m_finishingCount <= 0)
        m_ready = true;
}

// ---------------------------------------------------------------------------
// Taps
// ---------------------------------------------------------------------------

bool cDialogForm::DoProcessInput()
{
    // Fading in as the store opens again: the tap that opened the store
    // ends no line, and true keeps the input from the characters' buttons
    // and the choice.
    if (m_fadeRate > 0.f) {
        m_pointerPressed = false;
        return true;
    }
    const cInput* input = Singletone<cInput>::instance();
    // A tap is a press seen by this form followed by its release; a release alone does nothing.
    if (m_pointerPressed && input->IsReleased(DEVICE_POINTER, 0)) {
        if (!m_tapOnlyOnOk)
            DoClick();
        m_pointerPressed = false;
    } else if (!m_pointerPressed && PointerDown()) {
        m_pointerPressed = true;
    }
    // The base class still gets the input after a tap was handled here, unlike during the fade
    // above.
    return cGameForm::DoProcessInput();
}

void cDialogForm::OnClickOk(cGameObject*)
{
    // Set here because the button can be clicked while the cloud is still opening, when DoClick
    // would otherwise ignore it.
    m_waitingForTap = true;
    DoClick();
}

void cDialogForm::DoClick()
{
    if (!m_waitingForTap || m_waitingForAnimations)
        return;
    LOG_MESSAGE("DialogForm finished by click");
    // These flags must be set before UpdateClouds. If it closes a cloud, it calls
    // WaitForAnimations, which takes m_ready back until the cloud is gone; in the reverse order
    // that wait would be lost.
    m_ready = true;
    m_waitingForTap = false;
    m_pointerPressed = false;
    UpdateClouds();
}

void cDialogForm::UpdateClouds()
{
    const bool more = Singletone<cScreenplayManager>::m_bReady &&
                      Singletone<cScreenplayManager>::instance()->HasNextStatement();
    if (!more)
        return;  // the clouds stay until the finishing sequence
    for (auto& entry : m_characters) {
        cTalkingCharacter& character = entry.second;
        if (!character.m_cloudShown || character.m_object == nullptr)
            continue;
        // Each open cloud is counted and queued, and its flag cleared so that the character's next
        // line opens it again. WaitForAnimations is reached only if at least one cloud closes;
        // otherwise the form stays ready.
        ++m_runningCount;
        character.m_cloudShown = false;
        Play(character.m_object, character.m_hideCloud);
        Queue(character.m_object, character.m_hideCloud, &cDialogForm::on_animation_ends);
        WaitForAnimations();
    }
}

// ---------------------------------------------------------------------------
// Form
// ---------------------------------------------------------------------------

bool cDialogForm::OnWorking(float dt)
{
    m_clock += dt;
    if (m_waitArmed) {
        // Turns the length into a moment on m_clock: at 4 seconds a wait of 1.5 ends at 5.5. The
        // flag makes sure that the clock is added only once.
        m_waitDeadline += m_clock;
        LOG_MESSAGE("DialogForm: Time X is %f, and now is %f", m_waitDeadline, m_clock);
        m_waitArmed = false;
        m_timedWait = true;
    }
    if (m_timedWait && m_waitDeadline <= m_clock) {
        m_timedWait = false;
        m_waitDeadline = 0.f;
        // The clock starts again from 0 once the deadline is used up.
        m_clock = 0.f;
        m_ready = true;
        LOG_MESSAGE("DialogForm finished by time");
    }
    // Tested before the queue is processed below, so an animation that ends in this update
    // releases the wait in the next one.
    if (m_waitingForAnimations && m_runningCount < 1) {
        m_waitingForAnimations = false;
        m_ready = true;
        LOG_MESSAGE("DialogForm finished by animation end");
    }
    cAnimationQueue* queue = Singletone<cAnimationQueue>::instance();
    queue->processAnimations();
    // Covers a finishing sequence in which no character had to leave, as no handler would then set
    // m_ready. The queue is shared, so entries of other objects also hold this back.
    if (m_finishing && queue->size() == 0)
        m_ready = true;
    if (m_ready && m_finishing) {
        // Comes after processAnimations because Stop deletes the characters. The base class's work
        // is skipped for a form that has just stopped.
        Stop();
        return false;
    }
    return cGameForm::OnWorking(dt);
}

void cDialogForm::DeleteCharacters()
{
    const bool queue = Singletone<cAnimationQueue>::m_bReady;
    for (auto& entry : m_characters) {
        cGameObject* object = entry.second.m_object;
        if (object == nullptr)
            continue;
        // Queued entries refer to the object, so they are removed before it is deleted; otherwise
        // a handler could be called with a dead pointer.
        if (queue)
            Singletone<cAnimationQueue>::instance()->remove(object);
        cGameObject::Delete(object);
    }
    m_characters.clear();
}

void cDialogForm::Stop()
{
    SetVisible(false);
    DeleteCharacters();
    cGameForm::Stop();
}

// Resets the form at once from any state, without leave animations: characters, choice window,
// waits, counters and fade all go.
void cDialogForm::Clear()
{
    DeleteCharacters();
    // Drops a pending on_choice_disappeared call before its window is deleted.
    if (m_choiceWindow != nullptr && Singletone<cAnimationQueue>::m_bReady)
        Singletone<cAnimationQueue>::instance()->remove(m_choiceWindow);
    DeleteChoiceWindow();
    m_choiceOpen = false;
    m_selectedOption = -1;
    m_tapOnlyOnOk = false;
    m_waitingForTap = false;
    m_waitingForAnimations = false;
    m_waitArmed = false;
    m_timedWait = false;
    m_waitDeadline = 0.f;
    m_clock = 0.f;
    m_runningCount = 0;
    m_finishingCount = 0;
    m_pointerPressed = false;
    m_setAside = false;
    m_fadeRate = 0.f;
    SetAlpha(1.f);
    SetVisible(false);
    if (!IsIdleOrStopped())
        SelectState(FORM_STATE_STOPPED);  // OnStopped: ready, not finishing
    // Set again here because OnStopped does not run for a form that was already idle or stopped.
    m_ready = true;
    m_finishing = false;
}

void cDialogForm::OnStopped()
{
    m_ready = true;
    m_finishing = false;
    cGameForm::OnStopped();
}

// ---------------------------------------------------------------------------
// Choice
// ---------------------------------------------------------------------------

void cDialogForm::DeleteChoiceWindow()
{
    cGameObject* window = m_choiceWindow;
    // The other pointers refer to the window or parts of it, so all are cleared together, before
    // the object goes.
    m_choiceWindow = m_totemLeft = m_totemRight = m_choiceButton = m_pointerOver = nullptr;
    cGameObject::Delete(window);
}

void cDialogForm::DoChoice(const std::string& resultVariable, const std::string& questionTextId,
                           const std::string& leftPictureScene, const std::string& leftTextId,
                           const std::string& rightPictureScene, const std::string& rightTextId)
{
    DeleteChoiceWindow();
    m_resultVariable = resultVariable;
    m_choiceWindow = new cGameGeometry("dialog_choice", this);
    res_ptr<cSceneResource> scene =
        Singletone<cScreenFormatLoader>::instance()->LoadSceneResource("window_choice_totem");
    // Without the scene the form does not wait: m_choiceOpen and m_ready keep their values, since
    // no one could answer.
    if (scene.empty() || scene->get() == nullptr)
        return;
    m_choiceWindow->Load(scene->get());

    cGameObjectsGroup& parts = m_choiceWindow->children();
    m_choiceButton = parts.FindChildRec("choice");
    SetTextId(parts.FindChild("text"), questionTextId);
    SetTextId(parts.FindChild("option1_text"), leftTextId);
    SetTextId(parts.FindChild("option2_text"), rightTextId);
    m_totemLeft = parts.FindChildRec("totem_left");
    if (m_totemLeft != nullptr) {
        m_totemLeft->SetAction("on_input", MakeCallback(this, &cDialogForm::on_choice_input));
        MakePicture("choice_left_picture", m_totemLeft, leftPictureScene);
    }
    m_totemRight = parts.FindChildRec("totem_right");
    if (m_totemRight != nullptr) {
        m_totemRight->SetAction("on_input", MakeCallback(this, &cDialogForm::on_choice_input));
        MakePicture("choice_right_picture", m_totemRight, rightPictureScene);
    }
    if (m_choiceButton != nullptr)
        m_choiceButton->SetAction("on_click", MakeCallback(this, &cDialogForm::on_choice_clicked));

    m_choiceWindow->SetVisible(true);
    Play(m_choiceWindow, kAppear);
    m_choiceOpen = true;
    m_ready = false;
    // The values are -1 for nothing chosen, 0 for left, 1 for right and -2 once the choice is
    // confirmed.
    m_selectedOption = -1;
}

void cDialogForm::on_choice_input(cGameObject* totem)
{
    if (totem != m_totemLeft && totem != m_totemRight)
        return;
    cGameObject* other = totem == m_totemLeft ? m_totemRight : m_totemLeft;
    const bool hit = totem->geometry().collision().IsRayIntersect(totem->get_ray());
    // A miss clears m_pointerOver only if this totem had set it. Both totems report here, so
    // otherwise a miss on one would wipe out a hit on the other.
    if (hit)
        m_pointerOver = totem;
    else if (m_pointerOver == totem)
        m_pointerOver = nullptr;
    // After the confirmation (-2) the totems no longer react, even while the window is still
    // fading away.
    if (!PointerDown() || m_pointerOver != totem || m_selectedOption == -2)
        return;
    const int option = totem == m_totemLeft ? 0 : 1;
    // A held pointer would start "select" again every frame: a totem
    // already chosen plays it again only for a new press.
    if (option == m_selectedOption && !Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0))
        return;
    m_selectedOption = option;
    Play(totem, "select");
    if (other != nullptr)
        Play(other, "deselect");
}

void cDialogForm::on_choice_clicked(cGameObject*)
{
    // Needs a selected totem. It also stops a second click, because the first one sets -2 below.
    if (m_selectedOption != 0 && m_selectedOption != 1)
        return;
    Play(m_choiceWindow, kDisappear);
    // The answer is stored as the text "0" or "1", and must be written before m_selectedOption is
    // overwritten.
    if (Profile::m_active != nullptr)
        Profile::m_active->SetVariable(m_resultVariable, std::to_string(m_selectedOption));
    m_selectedOption = -2;
    // Not counted in m_runningCount: the window's own handler makes the form ready.
    Queue(m_choiceWindow, kDisappear, &cDialogForm::on_choice_disappeared);
}

void cDialogForm::on_choice_disappeared(cGameObject*)
{
    // The next statement may come only now, when the window has finished leaving.
    m_choiceOpen = false;
    m_ready = true;
    DeleteChoiceWindow();
}

/*
 * Shows help windows that lead the player through a queue of touches, and remembers in the active
 * profile which helps were seen. HelpManager creates a window, gives it its id, stage and position
 * and runs it; the window then works off its stages in DoProcessInput and closes after the last.
 * Closing through HelpWindow::Stop records the help as shown, and ShowHelp checks that record
 * before opening it again.
 */
#include "help_manager.h"

#include <algorithm>

#include "game_scene.h"
#include "input.h"
#include "profile.h"
#include "scene_resource.h"
#include "screen_format.h"
#include "text_manager.h"

namespace {

const float kHintDepth = -1300.f;

// The disappear phase does not count, so a second Stop on a closing window does nothing.
bool IsOnScreenState(enGameFormState state) { return state == FORM_STATE_APPEAR || state == FORM_STATE_WORKING; }

}  // namespace

// ---------------------------------------------------------------------------
// HelpWindow

HelpWindow::HelpWindow(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    m_bDeleteOnStop = true;
}

HelpWindow::~HelpWindow()
{
    // Targets still listed here are alive, since OnObjectDeleted drops the dead ones; without the
    // removal they would later notify a destroyed window.
    for (cGameObject* target : m_watched)
        target->RemoveDeletionListener(this);
}

// Registers once per target, however many stages share it, so the single removal in the destructor
// balances it. Run and DoProcessInput both call it, which picks up stages added after the start.
void HelpWindow::WatchTargets()
{
    for (const HelpStage& stage : m_stages)
        if (stage.target != nullptr &&
            std::find(m_watched.begin(), m_watched.end(), stage.target) == m_watched.end()) {
            stage.target->AddDeletionListener(this);
            m_watched.push_back(stage.target);
        }
}

void HelpWindow::OnObjectDeleted(cGameObject* object)
{
    // The dying target leaves the list so the destructor will not call into it. All its stages go
    // too: A, B, A without A leaves B, yet a window on screen still closes.
    m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), object), m_watched.end());
    m_stages.erase(std::remove_if(m_stages.begin(), m_stages.end(),
                                  [object](const HelpStage& stage) { return stage.target == object; }),
                   m_stages.end());
    // Not marked shown: the player has not seen it through.
    if (IsOnScreen())
        cGameForm::Stop();
}

void HelpWindow::LoadWindow(const res_ptr<cSceneResource>& scene)
{
    if (scene && scene->get() != nullptr)
        Load(scene->get());
}

void HelpWindow::PostLoad()
{
    cGameForm::PostLoad();
    m_panel = children().FindChild("window");
    if (cGameObject* ok = children().FindChildRec("ok"))
        ok->SetAction("on_click", MakeCallback(this, &HelpWindow::OnOkButtonClicked));
}

void HelpWindow::SetHelpId(const std::string& id, bool markShownOnClose)
{
    m_helpId = id;
    m_markShownOnClose = markShownOnClose;
}

void HelpWindow::SetPosition(const cVector3d& position)
{
    geometry().SetMatrix(cMatrix4x4(cVector3d(position.x, position.y, kHintDepth)));
}

void HelpWindow::SetShowOkButton(bool show)
{
    if (cGameObject* ok = children().FindChild("ok"))
        ok->SetVisible(show);
}

void HelpWindow::SetScreenBlackOut(bool show)
{
    if (cGameObject* background = children().FindChild("background"))
        background->SetVisible(show);
}

bool HelpWindow::IsOnScreen() const { return IsOnScreenState(GetState()); }

void HelpWindow::Run()
{
    // If the text manager has nothing under the help id, the text object keeps the text_id it
    // already has.
    if (!Singletone<cTextManager>::instance()->get_text(m_helpId).empty())
        if (cGameObject* text = children().FindChild("text"))
            text->properties().SetVariable("text_id", m_helpId);
    WatchTargets();
    cGameForm::Run();
}

void HelpWindow::Stop()
{
    if (!IsOnScreen())
        return;
    cGameForm::Stop();
    if (m_markShownOnClose && !m_helpId.empty() && Profile::m_active != nullptr)
        Profile::m_active->SetHelpShown(m_helpId, true);
}

bool HelpWindow::IsTouched(const cGameObject* object)
{
    return object->geometry().collision().IsRayIntersect(object->get_ray());
}

// Completes at most one stage per call and returns false on every path; the outcome is kept in
// m_holdsInput, true unless this call completed a stage. With stages A and B, a touch on A removes
// A and clears the hold, then the next call sets it again and waits for B.
bool HelpWindow::DoProcessInput()
{
    WatchTargets();
    m_holdsInput = true;
    if (m_panel != nullptr && IsTouched(m_panel))
        return false;
    const HelpStage stage = m_stages.empty() ? HelpStage() : m_stages.front();
    const cInput* input = Singletone<cInput>::instance();
    const bool touch = ((stage.flags & HelpStage::FLAG_PRESSED) != 0 && input->IsPressed(DEVICE_POINTER, 0)) ||
                       ((stage.flags & HelpStage::FLAG_HELD) != 0 && input->IsHeld(DEVICE_POINTER, 0));
    if (!touch)
        return false;
    if (m_stages.empty()) {
        Stop();
        return false;
    }
    // A stage without a target accepts a touch anywhere outside the panel.
    if (stage.target != nullptr && !IsTouched(stage.target))
        return false;
    if (!stage.animation.empty()) {
        motion().Play(stage.animation);
        animation().Play(stage.animation);
    }
    m_stages.erase(m_stages.begin());
    m_holdsInput = false;
    if (m_stages.empty())
        Stop();
    return false;
}

// ---------------------------------------------------------------------------
// HelpManager

HelpManager::HelpManager(cGameObject* parent) : cGameObject("helpManager", parent) { }

HelpManager::~HelpManager() = default;

// Returns null when the help is already recorded, a window with this id is on screen, or the scene
// does not load, so callers must check the result.
HelpWindow* HelpManager::ShowHelp(const std::string& id, const std::string& scene, const cVector3d& position,
                                  cGameObject* target)
{
    if (IsHelpShown(id))
        return nullptr;
    res_ptr<cSceneResource> resource = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(scene);
    if (!resource || resource->get() == nullptr)
        return nullptr;
    HelpWindow* window = new HelpWindow(id, this);
    window->LoadWindow(resource);
    // Id and stage must be set before the window runs, since Run looks up the text by id and
    // starts watching the stage targets.
    window->SetHelpId(id, true);
    if (target != nullptr)
        window->m_stages.emplace_back(target, HelpStage::FLAG_PRESSED);
    window->SetPosition(position);
    ShowHelp(window);
    return window;
}

HelpWindow* HelpManager::ShowHelp(const std::string& id, const std::string& scene, cGameObject* anchor,
                                  cGameObject* target)
{
    cVector3d position;
    if (anchor != nullptr)
        position = anchor->geometry().GetCurrentWorld().GetTranslation();
    // With the anchor at (100, 200) this help lands at (120, 245); SetPosition replaces the depth
    // later.
    if (id == "tutor_bonus_upgrade")
        position = position + cVector3d(20.f, 45.f, 0.f);
    return ShowHelp(id, scene, position, target);
}

void HelpManager::ShowHelp(HelpWindow* window)
{
    if (window == nullptr)
        return;
    window->Run();
    Add(window);
}

bool HelpManager::IsHelpShown(const std::string& id) const
{
    if (Profile::m_active != nullptr && Profile::m_active->IsHelpShown(id))
        return true;
    for (const HelpWindow* w = First(); w != nullptr; w = Next(w))
        if (w->GetHelpId() == id && w->IsOnScreen())
            return true;
    return false;
}

void HelpManager::SetHelpShown(const std::string& id, bool shown)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->SetHelpShown(id, shown);
}

bool HelpManager::IsHelpVisible() const
{
    for (const HelpWindow* w = First(); w != nullptr; w = Next(w))
        if (w->IsOnScreen())
            return true;
    return false;
}

bool HelpManager::IsHelpHiding() const
{
    for (const HelpWindow* w = First(); w != nullptr; w = Next(w))
        if (w->GetState() == FORM_STATE_DISAPPEAR)
            return true;
    return false;
}

bool HelpManager::IsHelpHold() const
{
    for (const HelpWindow* w = First(); w != nullptr; w = Next(w))
        if (w->IsOnScreen() && w->HoldsInput())
            return true;
    return false;
}

void HelpManager::Stop()
{
    for (HelpWindow* w : Items()) {
        // Stop comes first because it records only a window still on screen; in the other order
        // its guard would return early. The forced state then skips the disappear phase.
        w->Stop();
        w->SelectState(FORM_STATE_STOPPED);
    }
}

void HelpManager::StopSmooth()
{
    for (HelpWindow* w : Items())
        if (w->IsOnScreen())
            w->Stop();
}

// ---------------------------------------------------------------------------
// The form flow's seams

cGameObject* CreateHelpManager(cGameObject* root) { return new HelpManager(root); }

void HandHelpManager(cGameObject* screen, cGameObject* help)
{
    // A screen that is no iHelpManagerHolder is left alone, while a help object of another type
    // reaches the holder as null.
    if (iHelpManagerHolder* holder = dynamic_cast<iHelpManagerHolder*>(screen))
        holder->SetHelpManager(dynamic_cast<HelpManager*>(help));
}

/*
 * Switches cheat mode on and off and turns pointer gestures into named actions on a helper object
 * in the scene. SetCheats creates that helper under the camera, and its Update polls the manager
 * through DoProcessInput. A press records the cursor ray's origin, and the release compares it
 * with the current one to find a slide. The result goes back to the helper, which calls the
 * matching action.
 */
#include "cheat_manager.h"

#include <cmath>

#include "converter.h"
#include "framework_hooks.h"
#include "game_scene.h"
#include "input.h"
#include "platform.h"

namespace {

// Slide values index this table directly, so their order must match it; entry 0 is the multi-touch
// action.
const char* const kGestureActions[] = {"on_multy_touch", "on_slide_left", "on_slide_right", "on_slide_up",
                                       "on_slide_down"};

cVector3d CursorOrigin()
{
    if (!Singletone<cGameScene>::m_bReady)
        return cVector3d();
    return cGameScene::instance()->GetCursorRay().origin;
}

void SetBoundingBoxes(bool on)
{
    if (Singletone<cGameScene>::m_bReady)
        cGameScene::instance()->SetBoundingBoxMode(on);
}

}  // namespace

cCheatManager::cCheatManager() = default;

cCheatManager::~cCheatManager() = default;

void cCheatManager::SetCheats(bool enabled, bool message, bool gestures)
{
    m_enabled = enabled;
    // With no ready scene no helper is made, and a later call with gestures on has to create it.
    if (gestures && enabled && m_helper == nullptr) {
        if (Singletone<cGameScene>::m_bReady && cGameScene::instance()->IsReady()) {
            cGameScene* scene = cGameScene::instance();
            m_helper = new CheatManagerHelper();
            scene->SetParent(m_helper, scene->GetCamera(), cCallback<cGameObject*>());
        }
    } else if (m_helper != nullptr && !(gestures && enabled)) {
        CheatManagerHelper* helper = m_helper;
        // Cleared before the deferred deletion, so a new helper can be created while the old one
        // still awaits its end.
        m_helper = nullptr;
        helper->DeleteLater();
    }
    if (!enabled) {
        m_lastSlide = SLIDE_NONE;
        if (!m_startAtMultiTouch)
            m_multiTouch = false;
        SetBoundingBoxes(false);
    }
    if (message)
        ShowFrameworkMessage(converter::to_wide("Cheats"),
                             converter::to_wide(enabled ? "Cheat mode enabled." : "Cheat mode disabled."));
}

bool cCheatManager::AreDeveloperKeysAllowed()
{
    const bool cheats = Singletone<cCheatManager>::m_bReady && Singletone<cCheatManager>::sm_pInstance->m_enabled;
    return cheats || GetAppSettingBool("developer.keys", false);
}

// multi_touch is written only on the frame of a release, so the caller sets it to false
// beforehand.
int cCheatManager::DoProcessInput(bool& multi_touch)
{
    if (!m_enabled)
        return SLIDE_NONE;
    const cInput* input = cInput::instance();
    const bool released = input->IsReleased(DEVICE_POINTER, 0);
    if (!released) {
        m_lastSlide = SLIDE_NONE;
        if (!m_startAtMultiTouch)
            m_multiTouch = false;
    }
    if (input->IsPressed(DEVICE_POINTER, 0))
        m_start = CursorOrigin();
    if (input->IsHeld(DEVICE_POINTER, 0))
        CheckMultyTouch();
    if (!released)
        return SLIDE_NONE;
    const int slide = CheckSlides();
    multi_touch = m_multiTouch;
    m_startAtMultiTouch = false;
    return slide;
}

void cCheatManager::CheckMultyTouch()
{
    if (cInput::instance()->GetTouchCount() <= 1)
        return;
    m_multiTouch = true;
    // Only the first frame with a second touch moves the start; the flag then keeps m_multiTouch
    // set until the release, even if one finger lifts earlier.
    if (!m_startAtMultiTouch) {
        m_start = CursorOrigin();
        m_startAtMultiTouch = true;
    }
}

int cCheatManager::CheckSlides()
{
    const cVector3d now = CursorOrigin();
    const float dx = now.x - m_start.x;
    const float dy = now.y - m_start.y;
    const float dz = now.z - m_start.z;
    m_lastSlide = SLIDE_NONE;
    // A move of exactly kSlideLength is no slide yet.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) > kSlideLength))
        return SLIDE_NONE;
    int slide;
    // The larger axis wins and a tie counts as vertical: dx -3, dy 2 is left, while dx 2, dy 2 is
    // up.
    if (std::fabs(dx) > std::fabs(dy))
        slide = dx > 0.f ? SLIDE_RIGHT : SLIDE_LEFT;
    else
        slide = dy > 0.f ? SLIDE_UP : SLIDE_DOWN;
    if (m_multiTouch && slide == SLIDE_UP && Singletone<cGameScene>::m_bReady) {
        cGameScene* scene = cGameScene::instance();
        scene->SetBoundingBoxMode(!scene->IsBoundingBoxMode());
    }
    m_lastSlide = slide;
    return slide;
}

// ---------------------------------------------------------------------------
// CheatManagerHelper
// ---------------------------------------------------------------------------

CheatManagerHelper::CheatManagerHelper() : cGameObject("cheat_manager", nullptr)
{
    for (const char* action : kGestureActions)
        SetAction(action, cCallback<cGameObject*>());
}

CheatManagerHelper::~CheatManagerHelper()
{
    // A newer helper may already be registered, so only the current one clears the pointer.
    if (Singletone<cCheatManager>::m_bReady && Singletone<cCheatManager>::sm_pInstance->m_helper == this)
        Singletone<cCheatManager>::sm_pInstance->m_helper = nullptr;
}

void CheatManagerHelper::Update(float dt)
{
    cGameObject::Update(dt);
    if (!Singletone<cCheatManager>::m_bReady)
        return;
    bool multi = false;
    const int slide = Singletone<cCheatManager>::sm_pInstance->DoProcessInput(multi);
    // The multi-touch action may delete this helper, so the guard is checked before the slide
    // action is called.
    cLifeGuard life(this);
    if (multi)
        CallAction(kGestureActions[0]);
    if (life && slide >= cCheatManager::SLIDE_LEFT && slide <= cCheatManager::SLIDE_DOWN)
        CallAction(kGestureActions[slide]);
}

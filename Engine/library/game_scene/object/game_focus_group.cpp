/*
 * Keeps at most one child of the group in focus and moves that focus by keys or pointer movement.
 * DoProcessInput picks the next child by list order through TryChildren, or by position through
 * SearchFocus when free_control is set; both end in SetFocus, which plays the looks and calls
 * "on_set_focus". Focus keeps the deletion listener in step with m_focused, so the loss of the
 * focused child arrives in OnObjectDeleted. Handlers may destroy the group, so code that uses
 * members after calling out holds a cLifeGuard.
 */
#include "game_focus_group.h"

#include <cmath>

const char cGameFocusGroup::sm_typeKey[] = "focus_group";

namespace {

const float kRepeatSeconds = 0.5f;
const int kUpArrow = 0x7e;
const int kDownArrow = 0x7d;

// Plays a look on an object: its animation and its motion of that name.
void PlayLook(cGameObject* object, const std::string& look)
{
    object->animation().Play(look);
    object->motion().Play(look);
}

bool KeyPressed(int code)
{
    return Singletone<cInput>::instance()->IsPressed(static_cast<input_const::enKeyCode>(code));
}

}  // namespace

cGameFocusGroup::cGameFocusGroup(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_onSetFocus(ActionSlot("on_set_focus"))
{
    properties().RegisterValue("loop", m_loop);
    properties().RegisterFunctions<cGameFocusGroup, bool>("vertical", this, nullptr,
                                                          &cGameFocusGroup::OnSetControlMode);
    properties().RegisterValue("free_control", m_free);
    properties().RegisterValue("max_dist", m_maxDist);
    properties().RegisterFunctions<cGameFocusGroup, std::string>("focus", this, nullptr,
                                                                 &cGameFocusGroup::OnSetFocus);
}

cGameFocusGroup::~cGameFocusGroup()
{
    // The children go with the base part; nothing may call back into the
    // group by then.
    Focus(nullptr);
}

const char* cGameFocusGroup::GetType() const { return sm_typeKey; }

// Only the exact text "true" in not_focused bars a visible, enabled child; other values such as
// "1" do not.
bool cGameFocusGroup::IsFocusable(const cGameObject* child)
{
    if (child == nullptr || !child->IsVisible() || !child->IsEnabled())
        return false;
    std::string text;
    child->properties().GetVariable("not_focused", text);
    return text != "true";
}

// m_listening says whether m_focused still has this group registered. OnObjectDeleted clears it,
// so a child that is going away gets no removal call here. The early return keeps the same child
// from being registered twice.
void cGameFocusGroup::Focus(cGameObject* child)
{
    if (m_focused == child)
        return;
    if (m_listening)
        m_focused->RemoveDeletionListener(this);
    m_focused = child;
    m_listening = m_focused != nullptr;
    if (m_listening)
        m_focused->AddDeletionListener(this);
}

// Returns true only when the child took the focus. Null drops the focus without playing "normal"
// on the old child. A child that cannot take focus changes nothing, unless it is the current focus
// itself, which is then released.
bool cGameFocusGroup::SetFocus(cGameObject* child)
{
    if (child == nullptr) {
        Focus(nullptr);
        return false;
    }
    if (!IsFocusable(child)) {
        if (child == m_focused) {
            PlayLook(child, "normal");
            Focus(nullptr);
        }
        return false;
    }
    if (m_focused != nullptr)
        PlayLook(m_focused, "normal");
    Focus(child);
    // A disabled group moves its focus without showing it; OnEnableUpdate plays "focused" once the
    // group is enabled again.
    if (IsEnabled())
        PlayLook(child, "focused");
    // The handler may destroy the group, so the call goes through a local copy and no member is
    // touched after it.
    const cCallback<cGameObject*> callback = m_onSetFocus;
    callback(child);
    return true;
}

void cGameFocusGroup::OnSetFocus(const std::string& name)
{
    // The name is kept because PostLoad looks the child up again after loading.
    m_focusName = name;
    SetFocus(children().FindChild(name));
}

void cGameFocusGroup::OnSetControlMode(const bool& vertical)
{
    m_previousKey = vertical ? kUpArrow : input_const::KEY_LEFT;
    m_nextKey = vertical ? kDownArrow : input_const::KEY_RIGHT;
    m_pushKey = input_const::KEY_CONFIRM;
}

void cGameFocusGroup::PostLoad()
{
    PlayLook(this, "normal");
    SetFocus(children().FindChild(m_focusName));
}

void cGameFocusGroup::Update(float dt)
{
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    // Counts down without a floor; pointer movement steers again once it is below zero. After a
    // move sets 0.5, steps of 0.2 give 0.3, 0.1, -0.1, so the third update reopens it.
    m_repeat -= dt;
    // Both the motion and the animation of "pushed" must have ended before the focused look comes
    // back.
    if (m_pushed && m_focused != nullptr && !m_focused->motion().IsPlaying() && !m_focused->animation().IsPlaying()) {
        PlayLook(m_focused, "focused");
        m_pushed = false;
    }
}

void cGameFocusGroup::OnEnableUpdate()
{
    const bool enabled = IsEnabled();
    // Only a real change of state restarts the look; repeated notifications with the same state
    // stop here.
    if (enabled == m_lastEnabled)
        return;
    m_lastEnabled = enabled;
    if (m_focused == nullptr)
        return;
    const char* look = enabled ? "focused" : "normal";
    m_focused->motion().Play(look);
    m_focused->animation().Play(look);
}

// Walks from first up to but not including end, so a backward walk passes -1 as its end. With the
// focus at 2, TryChildren(1, -1, -1) tries 1 and then 0. The child is fetched by index on each
// step instead of through a held iterator, and a null entry ends the walk.
bool cGameFocusGroup::TryChildren(int first, int end, int step)
{
    // SetFocus calls out (the look, "on_set_focus"); the list may change.
    for (int i = first; i != end; i += step) {
        cGameObject* child = children()[static_cast<std::size_t>(i)];
        if (child == nullptr)
            return false;
        if (SetFocus(child))
            return true;
    }
    return false;
}

// Positive dy means down. Zero movement matches no key, which is how DoProcessInput shuts the
// pointer out while m_repeat is still running.
bool cGameFocusGroup::Moves(int key, float dx, float dy) const
{
    switch (key) {
    case input_const::KEY_LEFT:
        return dx < 0.f;
    case input_const::KEY_RIGHT:
        return dx > 0.f;
    case kDownArrow:
        return dy > 0.f;
    case kUpArrow:
        return dy < 0.f;
    default:
        return false;
    }
}

bool cGameFocusGroup::DoProcessInput()
{
    cLifeGuard life(this);
    const cInput* input = Singletone<cInput>::instance();
    // Only pointer movement waits for the repeat time; the key tests below do not look at it.
    const bool counts = m_repeat < 0.f;
    const float dx = counts ? input->GetPointerMovement().x : 0.f;
    const float dy = counts ? input->GetPointerMovement().y : 0.f;
    const int count = static_cast<int>(children().size());
    const auto& list = children().GetChildren();
    int index = -1;  // the focused child's place, -1 when it is not a child
    for (int i = 0; i < count; ++i)
        if (list[static_cast<std::size_t>(i)] == m_focused)
            index = i;

    if (!m_free) {
        const bool previous = KeyPressed(m_previousKey) || Moves(m_previousKey, dx, dy);
        const bool next = KeyPressed(m_nextKey) || Moves(m_nextKey, dx, dy);
        if (previous) {
            m_repeat = kRepeatSeconds;
            // With the focus at 0 this walk is empty and returns false, and m_loop then starts
            // again from the last child. Without a focused child the index is -1, so the search
            // begins at the far end even when m_loop is off.
            const bool moved = index >= 0 && TryChildren(index - 1, -1, -1);
            if (life && !moved && (m_loop || m_focused == nullptr))
                TryChildren(count - 1, -1, -1);
        } else if (next) {
            m_repeat = kRepeatSeconds;
            const bool moved = index >= 0 && TryChildren(index + 1, count, 1);
            if (life && !moved && (m_loop || m_focused == nullptr))
                TryChildren(0, count, 1);
        }
    } else {
        const float ax = std::fabs(dx);
        const float ay = std::fabs(dy);
        // The larger axis decides the direction; equal movements such as 3 and 3 choose none. The
        // branches run in the order up, down, left, right, so the first match wins when several
        // keys are pressed.
        if (KeyPressed(kUpArrow) || (ay > ax && dy < 0.f)) {
            m_repeat = kRepeatSeconds;
            // Up and down try left when no child lies their way; left and right have no such
            // second try.
            if (!SearchFocus(DIRECTION_UP) && life)
                SearchFocus(DIRECTION_LEFT);
        } else if (KeyPressed(kDownArrow) || (ay > ax && dy > 0.f)) {
            m_repeat = kRepeatSeconds;
            if (!SearchFocus(DIRECTION_DOWN) && life)
                SearchFocus(DIRECTION_LEFT);
        } else if (KeyPressed(input_const::KEY_LEFT) || (ax > ay && dx < 0.f)) {
            m_repeat = kRepeatSeconds;
            SearchFocus(DIRECTION_LEFT);
        } else if (KeyPressed(input_const::KEY_RIGHT) || (ax > ay && dx > 0.f)) {
            m_repeat = kRepeatSeconds;
            SearchFocus(DIRECTION_RIGHT);
        }
    }
    if (!life)
        return false;

    if (KeyPressed(m_pushKey) && m_focused != nullptr && m_focused->IsEnabled()) {
        m_pushed = true;
        PlayLook(m_focused, "pushed");
        // The handler may disable the child, move the focus or destroy the group, so all three are
        // tested again before the focus is dropped.
        m_focused->CallAction("on_click");
        if (life && m_focused != nullptr && !m_focused->IsEnabled())
            SetFocus(nullptr);
    }
    return false;
}

bool cGameFocusGroup::SearchFocus(enDirection direction)
{
    // With nothing focused, the first child that accepts takes the focus, and the result is true
    // even if none did, so the caller makes no second try.
    if (m_focused == nullptr) {
        TryChildren(0, static_cast<int>(children().size()), 1);
        return true;
    }
    const cVector3d from = m_focused->geometry().GetWorldBBox().GetCenter();
    cGameObject* best = nullptr;
    float bestDistance = 0.f;
    for (cGameObject* child : children().GetChildren()) {
        if (child == m_focused || !IsFocusable(child))
            continue;
        const cVector3d to = child->geometry().GetWorldBBox().GetCenter();
        const float ex = from.x - to.x;
        const float ey = from.y - to.y;
        enDirection side;
        // A child with a larger y counts as up, one with a larger x as right, and an exact
        // diagonal counts as vertical. From (100, 100) to (130, 180) ex is -30 and ey is -80, so
        // the side is up.
        if (std::fabs(ex) <= std::fabs(ey))
            side = ey > 0.f ? DIRECTION_DOWN : DIRECTION_UP;
        else
            side = ex > 0.f ? DIRECTION_LEFT : DIRECTION_RIGHT;
        if (side != direction)
            continue;
        const bool vertical = direction == DIRECTION_UP || direction == DIRECTION_DOWN;
        // The offset across the direction counts double, which favours children straight ahead.
        // For ex -30 and ey -80 going up, the distance is sqrt(60² + 80²) = 100.
        const float wx = vertical ? 2.f * ex : ex;
        const float wy = vertical ? ey : 2.f * ey;
        const float distance = std::sqrt(wx * wx + wy * wy);
        // The distance must be strictly below max_dist; of two equally near children the earlier
        // in the list wins.
        if (distance < m_maxDist && (best == nullptr || distance < bestDistance)) {
            best = child;
            bestDistance = distance;
        }
    }
    if (best == nullptr)
        return false;
    SetFocus(best);
    return true;
}

void cGameFocusGroup::OnObjectDeleted(cGameObject* object)
{
    if (object != m_focused)
        return;
    // The child forgot its listeners; it stays the focus (its cGameObject
    // part still whole) until another child takes it.
    m_listening = false;
    cGameObject* deleted = object;
    const auto& list = children().GetChildren();
    int index = -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == deleted)
            index = static_cast<int>(i);
    const int count = static_cast<int>(list.size());
    cLifeGuard life(this);
    // The search starts behind the deleted child's place, and m_loop lets it go on from the front.
    bool moved = index >= 0 && TryChildren(index + 1, count, 1);
    if (life && !moved && m_loop)
        moved = TryChildren(0, count, 1);
    // No child took over. The listener flag is already off, so clearing the pointer is enough.
    if (life && m_focused == deleted)
        m_focused = nullptr;
}

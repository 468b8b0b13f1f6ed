/*
 * Turns a pointer drag along a track into a whole number between m_min and m_max and shows it by
 * the button's place and the "fill" look. The drag, the "cur" property and changes of either end
 * all go through OnSetCur, which limits the value, moves the button and fires "on_change".
 * PostLoad finds the button and tracker and measures the track, which the drag and the button's
 * movement rely on.
 */
#include "game_slider.h"

#include <cmath>
#include <cstdint>

#include "input.h"
#include "log.h"

const char cGameSlider::sm_typeKey[] = "slider";

namespace {

const char* const kSliderSource = "Engine/library/game_scene/source/impl/cGameSlider";

void PlainMessage(int line, const char* text)
{
    MessageManager* log = Singletone<MessageManager>::instance();
    log->PrepareMessage(MessageManager::Message, kSliderSource, line);
    log->WriteMessage("%s", text);
}

}  // namespace

cGameSlider::cGameSlider(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent), m_onChange(ActionSlot("on_change"))
{
    SetRender(&m_render);
    m_render.set_object(this);
    properties().RegisterValue("vertical", m_vertical);
    properties().RegisterFunctions<cGameSlider, int>("min", this, nullptr, &cGameSlider::OnSetMin);
    properties().RegisterFunctions<cGameSlider, int>("max", this, nullptr, &cGameSlider::OnSetMax);
    properties().RegisterFunctions<cGameSlider, int>("cur", this, &cGameSlider::OnGetCur, &cGameSlider::OnSetCur);
    properties().RegisterFunctions<cGameSlider, std::string>("release_snd", this, nullptr, &cGameSlider::OnSetSnd);
}

cGameSlider::~cGameSlider() { SetRender(nullptr); }

const char* cGameSlider::GetType() const { return sm_typeKey; }

void cGameSlider::PreProcessInput() { }

// The result is not limited: with ends 0 and 10, a v of 15 gives 1.5. Equal ends give 0 instead of
// a division by zero.
float cGameSlider::Fraction(int v) const
{
    if (m_max == m_min)
        return 0.f;
    // In 64 bits: the range of two 32-bit ends does not fit in 32.
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(v) - m_min) /
                              static_cast<double>(static_cast<int64_t>(m_max) - m_min));
}

void cGameSlider::OnSetCur(const int& v)
{
    // Copied because v may refer to m_value itself, as in OnSetMin and OnSetMax, and the next line
    // overwrites that.
    const int requested = v;
    m_value = requested < m_min ? m_min : (requested > m_max ? m_max : requested);
    const float t = Fraction(m_value);
    const cVector3d offset = m_vertical ? cVector3d(0.f, -t * m_length.y, 0.f) : cVector3d(t * m_length.x, 0.f, 0.f);
    if (m_button != nullptr) {
        cGameObjectGeometry& geometry = m_button->geometry();
        // Only the difference from the offset already applied is added, so the button keeps its
        // original place as the base. On a length of 200, going from 0.25 to 0.5 moves it from 50
        // to 100, a step of 50.
        geometry.SetLocalMatrix(geometry.GetLocalMatrix() * cMatrix4x4(offset - m_buttonOffset));
        m_buttonOffset = offset;
    }
    // A handler that sets "cur" again comes back in here; the flag lets that value through without
    // firing the action a second time.
    if (!m_changing) {
        cLifeGuard life(this);
        m_changing = true;
        FireAction(m_onChange);
        if (!life)
            return;
        m_changing = false;
    }
    const float f = Fraction(requested);
    motion().SetTime("fill", f);
    animation().SetProgress("fill", f);
}

void cGameSlider::OnGetCur(int& value) { value = m_value; }

void cGameSlider::OnSetMin(const int& value)
{
    m_min = value;
    // Applies the current value again so that it fits the new end and the button moves to its new
    // fraction. The action fires even if the value stays the same.
    OnSetCur(m_value);
}

void cGameSlider::OnSetMax(const int& value)
{
    m_max = value;
    OnSetCur(m_value);
}

void cGameSlider::OnSetSnd(const std::string& name) { m_releaseSound = name; }

void cGameSlider::PostLoad()
{
    CachObject();
    m_button = children().FindObject("object", "button");
    m_tracker = children().FindObject("object", "tracker");
    if (m_tracker == nullptr) {
        PlainMessage(__LINE__, "cGameSlider: Tracker object not found, check the model");
        m_trackerBox = geometry().GetLocalBBox();
    } else {
        m_trackerBox = m_tracker->geometry().GetLocalBBox();
    }
    cBoundingBox buttonBox = m_trackerBox;
    if (m_button == nullptr)
        PlainMessage(__LINE__, "cGameSlider: Button object not found, check the model");
    else
        buttonBox = m_button->geometry().GetLocalBBox();
    // With a track from -100 to 100 and a button from -10 to 10, the start is -90 and the length
    // 200 - 10 = 190.
    m_start = m_trackerBox.min + buttonBox.max;
    const cVector3d tracker = m_trackerBox.GetSize();
    const cVector3d button = buttonBox.GetSize();
    m_length = cVector3d(tracker.x - button.x * 0.5f, tracker.y - button.y * 0.5f, tracker.z);
    // Playing and stopping at once leaves "fill" chosen but not running; OnSetCur sets its
    // position from the value.
    motion().Play("fill");
    motion().Stop();
    animation().Play("fill");
    animation().Stop();
}

bool cGameSlider::DoProcessInput()
{
    const cInput* input = Singletone<cInput>::instance();
    const bool pressed = input->IsPressed(DEVICE_POINTER, 0);
    const bool held = input->IsHeld(DEVICE_POINTER, 0);
    // A running drag needs no hit test, so the pointer may leave the button while it is held.
    if (m_dragging && held) {
        const cVector3d r = get_ray().origin;
        float d = m_vertical ? r.y - m_start.y : r.x - m_start.x;
        const float length = m_vertical ? m_length.y : m_length.x;
        // The length is negative when the button is more than twice as long as the track; the
        // distance is then kept between the length and 0.
        if (length >= 0.f)
            d = d < 0.f ? 0.f : d;
        else
            d = d < length ? length : (d > 0.f ? 0.f : d);
        const double along = length != 0.f ? static_cast<double>(d) / length : 0.0;
        const double range = static_cast<double>(static_cast<int64_t>(m_max) - m_min);
        // Vertical sliders count from the other end. With ends 0 and 10, length 200 and distance
        // 130, along is 0.65: a horizontal slider gives 6, a vertical one 3.
        double value = std::trunc(m_min + range * (m_vertical ? 1.0 - along : along));  // towards zero
        // Kept within the range before it is compared, so a pointer beyond
        // the end of the track changes nothing once the end is reached.
        value = value < m_min ? m_min : (value > m_max ? m_max : value);
        const int next = static_cast<int>(value);
        // Holding the pointer still must not fire "on_change" again on each call.
        if (next != m_value)
            OnSetCur(next);
        return false;
    }
    bool dragging = false;
    if (pressed) {
        // The boxes are local, so each is tested with its own object's ray. The slider's own box
        // serves only when there is no tracker.
        if (m_button != nullptr && m_button->geometry().GetLocalBBox().IsIntersect(m_button->get_ray()))
            dragging = true;
        else if (m_tracker != nullptr)
            dragging = m_tracker->geometry().GetLocalBBox().IsIntersect(m_tracker->get_ray());
        else
            dragging = geometry().GetLocalBBox().IsIntersect(get_ray());
    }
    // Reached on a press or once the pointer is no longer held. Only a change of state plays the
    // release sound or switches the modal state.
    if (dragging != m_dragging) {
        m_dragging = dragging;
        if (!dragging)
            m_releaseSound.Play();
        SetModal(dragging);
    }
    return false;
}

/*
 * Scrolls a row or column of pages by moving one content object, with every movement masked by
 * m_axis. DoProcessInput turns a press into a drag, samples the pointer and moves the content;
 * EndDrag then lets ScrollToNearestPage choose a page and start an animation, which Update plays
 * to its end. ScrollToPage starts the same animation for the keys. m_currentPage changes when an
 * animation starts, while OnScrollingEnd comes only when the content has arrived, so in between
 * the index already names the page being approached.
 */
#include "page_scroller.h"

#include <algorithm>
#include <cmath>

#include "base_app.h"
#include "input.h"
#include "log.h"
#include "platform.h"
#include "scene_host.h"

bool MultyTouchZoomController::m_hold_zoom = false;

namespace {

const char* const kScrollerSource = "Engine/library/framework/source/PageScroller";
// The device model without a double-resolution screen drags from 10 units.
const int kSmallScreenModel = 5;
// How far back from the newest sample the movement counts as a fling, in the unit of
// ApplicationTime.
const float kFlingWindow = 0.2f;

// Multiplies component by component; with m_axis as the factor it drops movement along an axis
// whose factor is 0.
cVector3d Scale(const cVector3d& v, const cVector3d& f) { return cVector3d(v.x * f.x, v.y * f.y, v.z * f.z); }

void Diagnostic(int line, const char* tag, float time, float delta)
{
    MessageManager* log = Singletone<MessageManager>::instance();
    log->PrepareMessage(MessageManager::Message, kScrollerSource, line);
    log->WriteMessage("%s time: %f delta: %f", tag, time, delta);
}

// Without an application every sample gets time 0, so GetOffsetLastTime sees them all as equally
// new and adds them all up.
float ApplicationTime()
{
    BaseApp* app = GetApplication();
    return app != nullptr ? static_cast<float>(app->GetTime()) : 0.f;
}

}  // namespace

PageScroller::PageScroller(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    if (GetPlatformType().GetDeviceModel() == kSmallScreenModel)
        m_dragThreshold = 10.f;
}

PageScroller::~PageScroller() = default;

// ---------------------------------------------------------------------------
// Places
// ---------------------------------------------------------------------------

cVector3d PageScroller::Pointer() const
{
    iSceneHost* host = GetSceneHost();
    return host != nullptr ? host->GetCursorRay().origin : cVector3d();
}

cVector3d PageScroller::ContentTranslation() const
{
    return m_content != nullptr ? m_content->geometry().GetLocalMatrix().GetTranslation() : cVector3d();
}

// There is no null check here: each caller has already made sure that m_content is set.
void PageScroller::SetContentTranslation(const cVector3d& t)
{
    cGameObjectGeometry& geometry = m_content->geometry();
    cMatrix4x4 local = geometry.GetLocalMatrix();
    local.SetTranslation(t);
    geometry.SetLocalMatrix(local);
    geometry.MarkMatrixChanged();
}

cVector3d PageScroller::PagePosition(unsigned long index) const
{
    if (index >= m_pages.size() || m_pages[index] == nullptr)
        return cVector3d();
    return m_pages[index]->geometry().GetLocalMatrix().GetTranslation();
}

bool PageScroller::Boxes(cBoundingBox& clip, cBoundingBox& page) const
{
    if (m_content == nullptr || m_clipArea == nullptr)
        return false;
    // Both boxes are brought out of their local space before they are compared: the clip box
    // through its own matrix, the page box through the page's and then the content's. They are
    // comparable when the content and the clip area share a parent.
    clip = m_clipArea->geometry().GetLocalBBox();
    clip.Translate(m_clipArea->geometry().GetLocalMatrix());
    const cGameObject* current = m_currentPage < m_pages.size() ? m_pages[m_currentPage] : nullptr;
    // Without a current page the box is a single point at the content's origin.
    page = current != nullptr ? current->geometry().GetLocalBBox() : cBoundingBox(cVector3d(), cVector3d());
    page.Translate((current != nullptr ? current->geometry().GetLocalMatrix() : cMatrix4x4::Identity) *
                   m_content->geometry().GetLocalMatrix());
    return true;
}

// ---------------------------------------------------------------------------
// Form
// ---------------------------------------------------------------------------

void PageScroller::Run()
{
    cGameForm::Run();
    // Shows the marker of the starting page, which otherwise would wait for the first scroll to
    // end.
    OnScrollingEnd();
}

void PageScroller::OnScrollingEnd()
{
    for (std::size_t i = 0; i < m_pageMarkers.size(); ++i)
        if (m_pageMarkers[i] != nullptr)
            m_pageMarkers[i]->SetVisible(i == m_currentPage);
}

void PageScroller::OnCurrentPageIndexChange() { }

void PageScroller::OnEnableUpdate()
{
    // A form disabled in the middle of a drag settles as if the pointer had been released.
    if (!IsEnabled() && !m_animating && m_dragging)
        EndDrag();
}

void PageScroller::EndDrag()
{
    // m_moved is also set when the press stopped an animation, so a mere tap on moving content
    // still sends it on to a page instead of leaving it between two.
    if (m_moved || m_dragStarted)
        ScrollToNearestPage();
    m_dragging = false;
    m_moved = false;
    m_dragStarted = false;
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

bool PageScroller::DoProcessInput()
{
    if (m_content == nullptr)
        return cGameObject::DoProcessInput();
    const cInput* input = Singletone<cInput>::instance();
    const cVector3d pointer = Pointer();

    if (!m_dragging && input->IsPressed(DEVICE_POINTER, 0)) {
        m_offsets.clear();
        m_interrupted = cVector3d();
        const bool stopped = m_animating;
        if (stopped) {
            m_animating = false;
            // The distance the stopped animation still had to go. m_currentPage already names its
            // target, so ScrollToNearestPage needs this to know how far the content is from that
            // page.
            m_interrupted = Scale(m_animTarget - ContentTranslation(), m_axis);
            m_moved = true;
        }
        // A press that catches moving content drags at once; any other must first pass
        // m_dragThreshold.
        m_dragStarted = stopped;
        m_lastPointer = m_dragStart = m_lastApplied = pointer;
        m_dragging = true;
        MultyTouchZoomController::setHoldZoom(false);
        // Holds until the next Update stores its dt; the glide of a single page requires a value
        // above zero.
        m_lastFrameTime = 0.01f;
        m_flingOffset = cVector3d();
    }
    // While an animation runs, the only input taken is the press above, which stops it.
    if (m_animating)
        return false;

    if (!m_dragging) {
        // Running off either end is harmless: from page 0 the index minus one becomes a huge
        // unsigned number, and ScrollToPage refuses any index beyond the pages.
        if (input->IsPressed(input_const::KEY_RIGHT))
            ScrollToPage(m_currentPage + 1, m_pageDuration);
        else if (input->IsPressed(input_const::KEY_LEFT))
            ScrollToPage(m_currentPage - 1, m_pageDuration);
    } else {
        // Leaving the clip area ends the drag like a release; without a clip area the pointer is
        // never outside.
        const bool outside =
            m_clipArea != nullptr && !m_clipArea->geometry().GetLocalBBox().IsIntersect(m_clipArea->get_ray());
        if (!m_dragStarted) {
            const float dx = (pointer.x - m_dragStart.x) * m_axis.x;
            const float dy = (pointer.y - m_dragStart.y) * m_axis.y;
            if (dx * dx + dy * dy >= m_dragThreshold * m_dragThreshold && pointer != m_dragStart) {
                m_dragStarted = true;
                MultyTouchZoomController::setHoldZoom(true);
                // Must come before m_lastApplied is reset, since the sample is measured from
                // there. Moving the start to the current pointer then keeps the content from
                // jumping by the threshold distance.
                UpdateOffsetTime();
                m_lastPointer = m_dragStart = m_lastApplied = pointer;
            }
        }
        if (input->IsHeld(DEVICE_POINTER, 0) && !outside) {
            if (m_dragStarted)
                m_lastPointer = pointer;
            // Sample first, then move: UpdateScrollingPosition brings m_lastApplied up to the
            // pointer, after which the movement would read as zero.
            UpdateOffsetTime();
            UpdateScrollingPosition();
        }
        if (input->IsReleased(DEVICE_POINTER, 0) || outside)
            EndDrag();
    }
    return cGameObject::DoProcessInput();
}

void PageScroller::UpdateScrollingPosition()
{
    if (!m_dragging || !m_dragStarted || m_content == nullptr)
        return;
    // Adds only what has not been applied yet, so a second call with the same pointer moves
    // nothing.
    SetContentTranslation(ContentTranslation() + Scale(m_lastPointer - m_lastApplied, m_axis));
    m_lastApplied = m_lastPointer;
}

void PageScroller::UpdateOffsetTime()
{
    const cVector3d movement = Scale(Pointer() - m_lastApplied, m_axis);
    if (!m_offsets.empty()) {
        const float newest = m_offsets.back().y;
        // When the vertical direction turns round, the newest sample of the old direction is
        // dropped so that it weighs less against the new one.
        if ((movement.y < 0.f && newest > 0.f) || (movement.y > 0.f && newest < 0.f))
            m_offsets.pop_back();
    }
    m_offsets.push_back(sOffsetTime{movement.x, movement.y, movement.z, ApplicationTime()});
    if (m_offsets.size() > kMaxSamples)
        m_offsets.pop_front();
}

// Adds up the samples no older than `window`, counted from the newest, and shrinks `window` to the
// time they really span. With times 1.00, 1.15 and 1.30 and a window of 0.2, the last two are
// added and the window becomes 0.15. When the span is zero the window stays as given, so the
// caller can divide by it.
cVector3d PageScroller::GetOffsetLastTime(float& window)
{
    cVector3d sum;
    if (m_offsets.empty())
        return sum;
    const float newest = m_offsets.back().time;
    float oldestAge = 0.f;
    for (auto it = m_offsets.rbegin(); it != m_offsets.rend(); ++it) {
        const float age = newest - it->time;
        if (age > window)
            break;
        sum += cVector3d(it->x, it->y, it->z);
        oldestAge = age;
    }
    if (oldestAge > 0.f)
        window = oldestAge;
    return sum;
}

// ---------------------------------------------------------------------------
// The end of a drag
// ---------------------------------------------------------------------------

void PageScroller::ScrollToNearestPage()
{
    if (m_content == nullptr)
        return;
    UpdateOffsetTime();
    float window = kFlingWindow;
    const cVector3d fling = GetOffsetLastTime(window);
    m_flingOffset = fling;

    // How far the content is from resting on the current page. Say an animation from page 0 at x 0
    // to page 1 at x 100 is caught at translation -40: m_interrupted is -60, so without further
    // movement the drag is +60, and subtracting it from -40 gives -100, the place of page 1.
    const cVector3d drag = Scale(m_lastPointer - m_dragStart, m_axis) - m_interrupted;
    if (drag.LengthSq() < 0.0001f)
        return;

    // The page that now lies nearest to where the current page lay.
    const cVector3d current = PagePosition(m_currentPage);
    // Moving the content one way is the same as looking the other way along the pages. With pages
    // at x 0 and 300, page 0 current and a drag of -200, this is 200, which lies nearer to page 1.
    const cVector3d aligned = current - drag;
    unsigned long chosen = m_currentPage;
    float best = -1.f;
    for (unsigned long i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == nullptr)
            continue;
        const float distance = (PagePosition(i) - aligned).LengthSq();
        // A negative best means nothing was measured yet; on a tie the lower index stays.
        if (best < 0.f || distance < best) {
            best = distance;
            chosen = i;
        }
    }
    const unsigned long last = m_pages.empty() ? 0 : static_cast<unsigned long>(m_pages.size() - 1);
    const float halfThreshold = m_dragThreshold * 0.5f;
    // A quick fling overrules the nearest page and goes one page on from the current one, stopping
    // at the first and last. Positive y or negative x counts as forward.
    if (fling.Length() >= halfThreshold) {
        const bool forward = fling.y * m_axis.y - fling.x * m_axis.x >= 0.f;
        if (forward)
            chosen = m_currentPage < last ? m_currentPage + 1 : last;
        else
            chosen = m_currentPage > 0 ? m_currentPage - 1 : 0;
    }
    chosen = std::min(chosen, last);

    const cVector3d translation = ContentTranslation();
    if (chosen != m_currentPage) {
        const cVector3d travel = Scale(current - PagePosition(chosen), m_axis);
        m_easing = EASING_LINEAR;
        // Takes the drag back and adds the full distance between the pages: from translation -200
        // with travel -300 and drag -200 the target is -300.
        m_animTarget = translation + travel - drag;
        m_currentPage = chosen;
        OnCurrentPageIndexChange();
        const float length = travel.Length();
        // Only the remaining part of the way is timed: 200 of 300 already dragged leaves a third
        // of m_pageDuration. A drag longer than the travel makes the factor negative, hence the
        // absolute value.
        StartAnimation(std::fabs(m_pageDuration * (1.f - (length > 0.f ? drag.Length() / length : 0.f))));
        return;
    }

    cBoundingBox clip, page;
    if (m_pages.size() == 1 && Boxes(clip, page)) {
        // A single long page: held inside the visible area.
        m_easing = EASING_EASE_OUT;
        float low[2], high[2], correction[3];
        for (int axis = 0; axis < 2; ++axis) {
            // low is the shift that would bring the minimum edges of page and clip area together,
            // high the same for the maximum edges. A long page that covers the area has low at or
            // above 0 and high at or below 0 and needs no correction. With a clip of 0 to 100 and
            // a page from -150 to 80, high is 20 and the page moves by +20.
            low[axis] = m_axis[axis] * (clip.min[axis] - page.min[axis]);
            high[axis] = m_axis[axis] * (clip.max[axis] - page.max[axis]);
            correction[axis] = high[axis] > 0.f ? high[axis] : std::min(0.f, low[axis]);
        }
        correction[2] = m_axis.z * (clip.max.z - page.max.z);
        if (correction[0] != 0.f || correction[1] != 0.f) {
            m_animTarget = translation + cVector3d(correction[0], correction[1], correction[2]);
            const float total = m_pageDuration * 0.5f;
            Diagnostic(__LINE__, "kkk2", total, correction[1]);
            StartAnimation(total);
        } else if (m_lastFrameTime > 0.f && fling.Length() >= halfThreshold) {
            // The fling's speed carried on for 0.25, then limited to the range between low and
            // high so that no edge of a long page is pulled inside the area. A fling of 30 over
            // 0.1 gives 75; if low is 50, the page glides 50.
            cVector3d glide = fling / window * 0.25f;
            for (int axis = 0; axis < 2; ++axis) {
                const float a = std::min(low[axis], high[axis]);
                const float b = std::max(low[axis], high[axis]);
                glide[axis] = std::max(a, std::min(b, glide[axis]));
            }
            m_animTarget = translation + glide;
            const float total = 0.25f;
            Diagnostic(__LINE__, "kkk1", total, glide.y);
            StartAnimation(total);
        }
        return;
    }

    // Back to where the current page was.
    m_easing = EASING_EASE_OUT;
    m_animTarget = translation - drag;
    const float total = m_pageDuration * 0.5f;
    Diagnostic(__LINE__, "kkk3", total, drag.y);
    StartAnimation(total);
}

// Starts from where the content is now; m_animTarget and m_easing must be set beforehand. A total
// of 0 is allowed: the next Update goes straight to the target.
void PageScroller::StartAnimation(float total)
{
    m_animStart = ContentTranslation();
    m_animating = true;
    m_totalTime = total;
    m_remainingTime = total;
}

// ---------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------

void PageScroller::Update(float dt)
{
    m_lastFrameTime = dt;
    // The base update and OnScrollingEnd may delete this form, so the guard is tested after each
    // before a member is touched again.
    cLifeGuard life(this);
    cGameForm::Update(dt);
    if (!life)
        return;
    if (m_content != nullptr && m_animating) {
        float step = dt;
        // Time runs slower as the end nears: with half the time left a frame counts half. The
        // floor of 0.05 makes the animation finish at all. With short frames an ease-out therefore
        // lasts about four times m_totalTime.
        if (m_easing == EASING_EASE_OUT && m_totalTime > 0.f)
            step = dt * std::max(0.05f, m_remainingTime / m_totalTime);
        m_remainingTime -= step;
        if (m_remainingTime <= 0.f) {
            // Sets the exact target, so a long last frame cannot overshoot. m_animating is cleared
            // before OnScrollingEnd, so an override can start the next ScrollToPage there, which
            // is refused during an animation.
            SetContentTranslation(m_animTarget);
            m_animating = false;
            OnScrollingEnd();
            if (!life)
                return;
        } else {
            SetContentTranslation(m_animStart + (m_animTarget - m_animStart) * (1.f - m_remainingTime / m_totalTime));
        }
    }
    UpdateScrollSlider();
}

// ---------------------------------------------------------------------------
// Paging and the scroll position
// ---------------------------------------------------------------------------

void PageScroller::ScrollToPage(unsigned long index, float duration)
{
    if (m_content == nullptr || index == m_currentPage || m_dragging || m_animating || index >= m_pages.size() ||
        m_pages[index] == nullptr)
        return;
    // The move is relative: it takes the content to rest on the current page, which holds because
    // drags and animations are refused above.
    const cVector3d move = Scale(PagePosition(m_currentPage) - PagePosition(index), m_axis);
    if (duration <= 0.f) {
        SetContentTranslation(ContentTranslation() + move);
        m_currentPage = index;
        OnCurrentPageIndexChange();
        OnScrollingEnd();
        return;
    }
    m_easing = EASING_LINEAR;
    m_animStart = ContentTranslation();
    m_animTarget = m_animStart + move;
    m_totalTime = m_remainingTime = duration;
    m_animating = true;
    m_currentPage = index;
    OnCurrentPageIndexChange();
}

cVector3d PageScroller::GetScrollingPosition() const
{
    cBoundingBox clip, page;
    if (!Boxes(clip, page))
        return cVector3d();
    const cVector3d t = ContentTranslation();
    cVector3d position;
    for (int axis = 0; axis < 3; ++axis) {
        // lo is the translation at which the minimum edges meet, hi the one at which the maximum
        // edges meet. For a clip of 0 to 100 and a page of 300 now at -50, lo is 0, hi is -200 and
        // the position is 0.25.
        const float lo = t[axis] + m_axis[axis] * (clip.min[axis] - page.min[axis]);
        const float hi = t[axis] + m_axis[axis] * (clip.max[axis] - page.max[axis]);
        // The span is zero on a locked axis or when page and area are equally long; 1 avoids the
        // division by zero.
        const float span = hi - lo != 0.f ? hi - lo : 1.f;
        position[axis] = m_axis[axis] * (t[axis] - lo) / span;
    }
    return position;
}

// The inverse of GetScrollingPosition, applied at once: 0.25 in its example gives -50 again. The
// fraction is not limited to 0 to 1, and m_currentPage stays as it is.
void PageScroller::ScrollToPosition(float fraction, bool)
{
    cBoundingBox clip, page;
    if (!Boxes(clip, page))
        return;
    cVector3d t = ContentTranslation();
    for (int axis = 0; axis < 3; ++axis) {
        if (m_axis[axis] == 0.f)
            continue;
        const float lo = t[axis] + m_axis[axis] * (clip.min[axis] - page.min[axis]);
        const float hi = t[axis] + m_axis[axis] * (clip.max[axis] - page.max[axis]);
        t[axis] = lo + (hi - lo) * fraction;
    }
    SetContentTranslation(t);
}

void PageScroller::UpdateScrollSlider()
{
    if (m_slider == nullptr)
        return;
    const cVector3d position = GetScrollingPosition();
    // A locked axis contributes 0, so with one scrolling axis the sum is that axis's position. It
    // is clamped because a drag can pull the page beyond its ends.
    const float value = std::max(0.f, std::min(1.f, position.x + position.y));
    static const std::string kName = "set_scroll_position";
    // The clip serves as a dial: its progress is set to the scroll value between Play and Stop
    // instead of running with time.
    m_slider->motion().Play(kName);
    m_slider->motion().SetProgress(kName, value);
    m_slider->motion().Stop(kName);
    m_slider->animation().Play(kName);
    m_slider->animation().SetProgress(kName, value);
    m_slider->animation().Stop(kName);
}

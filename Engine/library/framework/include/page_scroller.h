#pragma once
// PageScroller: a form that lets the player drag a content object through a
// visible area page by page: a fling goes to the next or previous page, a
// short drag snaps back to the current one, a single long page is held
// inside the visible area with a rubber band and glides a little after a
// quick drag, and the left and right arrow keys page too.  The screens that
// show lists derive from it and fill in its objects before running it.
//
//     class cHelpWindow : public PageScroller {
//         ...
//         m_content = FindChild("pages");
//         m_clipArea = FindChild("clip");
//         m_pages = {page0, page1, page2};   // places within the content
//         m_pageMarkers = {dot0, dot1, dot2};
//         m_axis = cVector3d(0.f, 1.f, 0.f); // a vertical list
//         Run();
//     };
//
// The content moves by the translation of its local matrix; a page's place
// is the translation of its own local matrix inside the content.  The
// pointer is the origin of the scene's cursor ray; the axis factors
// multiply every movement (0 locks an axis).  All distances are in scene
// units, all times in seconds.  Three diagnostic log lines ("kkk1" glide,
// "kkk2" rubber band, "kkk3" snap back) give the time and distance of the
// animation a release starts.
#include <deque>
#include <string>
#include <vector>

#include "game_form.h"
#include "math_lib.h"

// The process-wide switch that holds a pinch zoom still while a page is
// dragged (nothing else in this system reads it).
class MultyTouchZoomController {
public:
    static void setHoldZoom(bool hold) { m_hold_zoom = hold; }
    static bool m_hold_zoom;
};

class PageScroller : public cGameForm {
public:
    // One recent pointer movement (already multiplied by the axis factors)
    // and the application time it was taken at.
    struct sOffsetTime {
        float x, y, z;
        float time;
    };
    enum enEasing { EASING_LINEAR = 0, EASING_EASE_OUT = 1 };

    PageScroller(const std::string& name, cGameObject* parent);

    // Press, drag, release and the arrow keys (see page_scroller.cpp), then
    // the object's own input step.
    bool DoProcessInput() override;
    // Disabled while dragging: the drag ends as on a release.
    void OnEnableUpdate() override;
    // The form's update, then the scroll animation and the slider.
    void Update(float dt) override;
    // Runs the form and shows the current page's marker.
    void Run() override;

    // Shows the marker of the current page and hides the others.
    virtual void OnScrollingEnd();
    // Called whenever the current page changes (empty here).
    virtual void OnCurrentPageIndexChange();

    // Moves to a page: at once for a duration of 0 or less, else linearly
    // over the duration.  Refused during a drag or an animation, for the
    // current page and for a page that is not there.
    void ScrollToPage(unsigned long index, float duration);
    // Places the content at that fraction between its two ends (the bool is
    // not used).
    void ScrollToPosition(float fraction, bool);
    // Per axis, where the content lies between its two ends (0..1).
    cVector3d GetScrollingPosition() const;
    // The end of a drag: a fling, a snap to the nearest page, the rubber
    // band or the glide of a single page.
    void ScrollToNearestPage();
    // The slider's "set_scroll_position" motion and animation show the
    // scroll position.
    void UpdateScrollSlider();
    // Takes one movement sample.
    void UpdateOffsetTime();
    // Moves the content by the pointer's movement since it last moved it.
    void UpdateScrollingPosition();
    // The movements of the samples at most `window` seconds older than the
    // newest; `window` becomes the time they cover when that is above 0.
    cVector3d GetOffsetLastTime(float& window);

    unsigned long GetCurrentPageIndex() const { return m_currentPage; }
    bool IsAnimating() const { return m_animating; }
    bool IsDragging() const { return m_dragging; }
    bool IsDragStarted() const { return m_dragStarted; }
    const cVector3d& GetFlingOffset() const { return m_flingOffset; }
    float GetDragThreshold() const { return m_dragThreshold; }
    int GetEasing() const { return m_easing; }
    float GetTotalTime() const { return m_totalTime; }

    // At most this many samples are kept.
    static constexpr std::size_t kMaxSamples = 30;

protected:
    ~PageScroller() override;
    std::vector<cGameObject*> m_pages;
    std::vector<cGameObject*> m_pageMarkers;
    std::deque<sOffsetTime> m_offsets;
    cGameObject* m_content = nullptr;
    cGameObject* m_clipArea = nullptr;
    cGameObject* m_slider = nullptr;
    bool m_animating = false;
    bool m_dragging = false;
    bool m_moved = false;
    bool m_dragStarted = false;
    float m_pageDuration = 0.3f;
    float m_remainingTime = 0.f;
    float m_totalTime = 0.f;
    float m_lastFrameTime = 0.01f;
    float m_dragThreshold = 20.f;
    int m_easing = EASING_LINEAR;
    cVector3d m_flingOffset;
    cVector3d m_lastPointer;
    cVector3d m_axis{1.f, 0.f, 0.f};
    unsigned long m_currentPage = 0;
    cVector3d m_dragStart;
    cVector3d m_lastApplied;
    cVector3d m_animStart;
    cVector3d m_animTarget;
    cVector3d m_interrupted;

private:
    cVector3d Pointer() const;
    cVector3d ContentTranslation() const;
    void SetContentTranslation(const cVector3d& t);
    // The place of a page within the content (zero for a page not there).
    cVector3d PagePosition(unsigned long index) const;
    // The clip area's box and the current page's box, both in the space the
    // content and the clip area share; false without them.
    bool Boxes(cBoundingBox& clip, cBoundingBox& page) const;
    void StartAnimation(float total);
    // A drag ends: snap when it moved, then the drag flags are cleared.
    void EndDrag();
};

#pragma once
// eglView: the one view the game draws into and the one source of its
// touches.  It owns the view's window surface and rendering context (made
// by initWithFrame, released by releaseView or its destructor; the EGL work
// itself is gl_view.h's, which the engine's drawing calls reach) and the
// touch table that turns the window's pointer, fingers and developer keys
// into the engine's input events, the way the phone's GL view turned its
// touches into them.
//
//     eglView glview;                          // events go to cInput
//     glview.initWithFrame(options);           // the window and its context
//     glview.setCan_recieve_touches(true);     // once the logos have gone
//     while (SDL_PollEvent(&e)) {
//         if (QueueTextInputEvent(e)) continue;   // typed text (text_input.h)
//         glview.Map(e);
//     }
//     glview.releaseView();                    // after the engine let go of GL
//
// | window event                            | engine event                       |
// |-----------------------------------------|------------------------------------|
// | left mouse button down                  | 4 (touch began), a new touch id    |
// | mouse moved with that button held       | 5 (touch moved), the same id       |
// | left mouse button up                    | 6 (touch ended), the same id       |
// | a finger down / moved / up              | 4 / 5 / 6, one id per finger       |
// | developer key down / up (see below)     | 7 / 8 with the key's code          |
//
// Touch ids (m_touch_id) count up from 0 for the life of the view and are
// never reused; positions are window points times the view's content scale
// (pixels of the drawable), fingers' normalised positions times the view's
// size (ViewPosition gives the same for any pointer event).  While multiple
// touches are off (EnableMultyTouch(false), as the game starts) a touch that
// begins while another is down is ignored, its moves and its end too.  A
// move or an end of a touch that has no began (it started while touches were
// not accepted) sends nothing.  Mouse events that SDL makes up from fingers
// are skipped: the fingers themselves count.  Other mouse buttons and a
// mouse moving with no button held send nothing.
//
// Developer keys, only while SetDeveloperKeys(true) (the shell sets it from
// cCheatManager::AreDeveloperKeysAllowed on the game thread): End 119,
// Home 115, F1 122, Left 123, Right 124, Escape 53.  Key repeats are dropped.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "gl_view.h"
#include "input.h"

union SDL_Event;

class eglView {
public:
    using Sink = std::function<void(const sInputEvent&)>;

    // Events go to `sink`, or to cInput's queue when it is empty.
    explicit eglView(Sink sink = Sink());
    ~eglView();

    eglView(const eglView&) = delete;
    eglView& operator=(const eglView&) = delete;

    // --- Surface and context ------------------------------------------------------
    // Makes the window, its surface and the view's context (CreateGLView);
    // false when none could be made.  One view owns them at a time.
    bool initWithFrame(const sGLViewOptions& options);
    // Releases them (DestroyGLView) when this view made them.
    void releaseView();
    bool HasSurface() const { return m_ownsView; }
    // The drawable's size in pixels (0 without a surface).
    int backingWidth() const;
    int backingHeight() const;
    // The context is OpenGL ES 2 (shaders), not 1.1.
    bool IsShadersEnable() const;

    // --- Touches ------------------------------------------------------------------
    // Touches are dropped while false (the start, until the logos end).
    void setCan_recieve_touches(bool on) { m_can_recieve_touches = on; }
    bool can_recieve_touches() const { return m_can_recieve_touches; }
    // Window points to pixels (the drawable's size over the window's).
    void SetContentScale(float sx, float sy);
    // The drawable's size in pixels, for fingers.
    void SetViewSize(int width, int height);
    void SetDeveloperKeys(bool on) { m_developerKeys = on; }

    // Maps one window event; true when it was one of the events above
    // (also when it was dropped because touches are not accepted).
    bool Map(const SDL_Event& event);
    // Where a mouse button, mouse motion or finger event points, in view
    // pixels, as Map places touches; false for other events.
    bool ViewPosition(const SDL_Event& event, float& x, float& y) const;

    // Ends every live touch (type 6 at its last position), as when the
    // window loses the pointer.
    void CancelTouches();
    int GetLiveTouchCount() const { return static_cast<int>(m_touches_map.size()); }

    // The engine's code of a developer key (an SDL key code), or -1.
    static int DeveloperKeyCode(int32_t sdlKey);

private:
    struct sTouch {
        int id;
        float x;
        float y;
    };
    // The mouse's touch key; fingers are keyed by (device, finger).
    using TouchKey = std::pair<int64_t, int64_t>;
    static constexpr int64_t kMouseDevice = -1000;

    void Send(int type, int id, float x, float y);
    void touchesBegan(TouchKey key, float x, float y);
    void touchesMoved(TouchKey key, float x, float y);
    void touchesEnded(TouchKey key, float x, float y);

    Sink m_sink;
    bool m_ownsView = false;
    bool m_can_recieve_touches = false;
    bool m_developerKeys = false;
    float m_content_scale_x = 1.f;
    float m_content_scale_y = 1.f;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_touch_id = 0;
    std::map<TouchKey, sTouch> m_touches_map;
};

#pragma once
// cInputMapper: the window's pointer and keys as the engine's input events,
// the way the phone's GL view turned touches into them.
//
//     cInputMapper mapper;                    // events go to cInput
//     mapper.SetCanReceiveTouches(true);      // once the logos have gone
//     while (SDL_PollEvent(&e)) {
//         if (QueueTextInputEvent(e)) continue;   // typed text (text_input.h)
//         mapper.Map(e);
//     }
//
// | window event                            | engine event                       |
// |-----------------------------------------|------------------------------------|
// | left mouse button down                  | 4 (touch began), a new touch id    |
// | mouse moved with that button held       | 5 (touch moved), the same id       |
// | left mouse button up                    | 6 (touch ended), the same id       |
// | a finger down / moved / up              | 4 / 5 / 6, one id per finger       |
// | developer key down / up (see below)     | 7 / 8 with the key's code          |
//
// Touch ids count up from 0 for the life of the mapper and are never
// reused; positions are window points times the view's scale (pixels of
// the drawable), fingers' normalised positions times the view's size.
// While multiple touches are off (EnableMultyTouch(false), as the game
// starts) a touch that begins while another is down is ignored, its moves
// and its end too.  A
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

#include "input.h"

union SDL_Event;

class cInputMapper {
public:
    using Sink = std::function<void(const sInputEvent&)>;

    // Events go to `sink`, or to cInput's queue when it is empty.
    explicit cInputMapper(Sink sink = Sink());

    // Touches are dropped while false (the start, until the logos end).
    void SetCanReceiveTouches(bool on) { m_canReceiveTouches = on; }
    bool CanReceiveTouches() const { return m_canReceiveTouches; }
    // Window points to pixels (the drawable's size over the window's).
    void SetScale(float sx, float sy);
    // The drawable's size in pixels, for fingers.
    void SetViewSize(int width, int height);
    void SetDeveloperKeys(bool on) { m_developerKeys = on; }

    // Maps one window event; true when it was one of the events above
    // (also when it was dropped because touches are not accepted).
    bool Map(const SDL_Event& event);

    // Ends every live touch (type 6 at its last position), as when the
    // window loses the pointer.
    void CancelTouches();
    int GetLiveTouchCount() const { return static_cast<int>(m_touches.size()); }

    // The engine's code of a developer key (an SDL key code), or -1.
    static int DeveloperKeyCode(int32_t sdlKey);

private:
    struct sTouch {
        int id;
        float x;
        float y;
    };
    // The mouse's touch key; fingers are keyed by (device, finger).
    static constexpr int64_t kMouseDevice = -1000;

    void Send(int type, int id, float x, float y);
    void Began(std::pair<int64_t, int64_t> key, float x, float y);
    void Moved(std::pair<int64_t, int64_t> key, float x, float y);
    void Ended(std::pair<int64_t, int64_t> key, float x, float y);

    Sink m_sink;
    bool m_canReceiveTouches = false;
    bool m_developerKeys = false;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_nextTouchId = 0;
    std::map<std::pair<int64_t, int64_t>, sTouch> m_touches;
};

/*
 * Turns SDL mouse, finger and key events into the engine's input events. Map sorts an event by
 * type and converts its position to pixels, then Began, Moved and Ended update the table of live
 * touches, and Send delivers the result. That table links the calls: a move or an end goes out
 * only if an earlier began left an entry under the same key. Positions are converted as events
 * arrive, so the scale and view size must be set beforehand.
 */
#include "input_mapping.h"

#include <SDL.h>

#include "platform.h"

#include <algorithm>
#include <vector>

namespace {

const std::pair<int64_t, int64_t> MouseKey(int64_t device) { return {device, 0}; }

}  // namespace

cInputMapper::cInputMapper(Sink sink) : m_sink(std::move(sink)) {}

void cInputMapper::SetScale(float sx, float sy)
{
    // A zero, negative or NaN factor fails the comparison and becomes 1, which leaves positions in
    // window points.
    m_scaleX = sx > 0.f ? sx : 1.f;
    m_scaleY = sy > 0.f ? sy : 1.f;
}

void cInputMapper::SetViewSize(int width, int height)
{
    m_viewWidth = width;
    m_viewHeight = height;
}

int cInputMapper::DeveloperKeyCode(int32_t sdlKey)
{
    switch (sdlKey) {
    case SDLK_END:
        return input_const::KEY_END;
    case SDLK_HOME:
        return input_const::KEY_HOME;
    case SDLK_F1:
        return input_const::KEY_F1;
    case SDLK_LEFT:
        return input_const::KEY_LEFT;
    case SDLK_RIGHT:
        return input_const::KEY_RIGHT;
    case SDLK_ESCAPE:
        return input_const::KEY_ESCAPE;
    default:
        return -1;
    }
}

void cInputMapper::Send(int type, int id, float x, float y)
{
    const sInputEvent event(type, id, std::wstring(), x, y, 0.f);
    if (m_sink)
        m_sink(event);
    else
        Singletone<cInput>::instance()->HandleInputEvent(event);
}

void cInputMapper::Began(std::pair<int64_t, int64_t> key, float x, float y)
{
    if (!m_canReceiveTouches || m_touches.count(key) != 0)
        return;
    // With multiple touches off the view takes one touch at a time.
    if (!m_touches.empty() && !IsMultyTouchEnabled())
        return;
    // The id is taken only after both checks, so a dropped touch uses up no number and leaves no
    // entry for its later moves to find.
    const int id = m_nextTouchId++;
    m_touches[key] = sTouch{id, x, y};
    Send(TOUCH_DOWN, id, x, y);
}

void cInputMapper::Moved(std::pair<int64_t, int64_t> key, float x, float y)
{
    auto it = m_touches.find(key);
    if (!m_canReceiveTouches || it == m_touches.end())
        return;
    // The stored position is what CancelTouches later sends, as it has no event to read one from.
    it->second.x = x;
    it->second.y = y;
    Send(TOUCH_MOVE, it->second.id, x, y);
}

void cInputMapper::Ended(std::pair<int64_t, int64_t> key, float x, float y)
{
    auto it = m_touches.find(key);
    if (!m_canReceiveTouches || it == m_touches.end())
        return;
    // The id is copied first because erase invalidates the iterator. The entry is gone before the
    // sink runs.
    const int id = it->second.id;
    m_touches.erase(it);
    Send(TOUCH_UP, id, x, y);
}

void cInputMapper::CancelTouches()
{
    // In the order the touches began.
    std::vector<sTouch> touches;
    for (const auto& entry : m_touches)
        touches.push_back(entry.second);
    m_touches.clear();
    // The map is ordered by device and finger, but ids count up, so sorting by id restores the
    // order of beginning.
    std::sort(touches.begin(), touches.end(), [](const sTouch& a, const sTouch& b) { return a.id < b.id; });
    for (const sTouch& t : touches)
        Send(TOUCH_UP, t.id, t.x, t.y);
}

bool cInputMapper::Map(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            return false;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            Began(MouseKey(kMouseDevice), e.button.x * m_scaleX, e.button.y * m_scaleY);
        else
            Ended(MouseKey(kMouseDevice), e.button.x * m_scaleX, e.button.y * m_scaleY);
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || (e.motion.state & SDL_BUTTON_LMASK) == 0)
            return false;
        Moved(MouseKey(kMouseDevice), e.motion.x * m_scaleX, e.motion.y * m_scaleY);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const std::pair<int64_t, int64_t> key{e.tfinger.touchId, e.tfinger.fingerId};
        // Fingers skip the window scale: 0.5 across a view 1024 wide is already pixel 512.
        const float x = e.tfinger.x * static_cast<float>(m_viewWidth);
        const float y = e.tfinger.y * static_cast<float>(m_viewHeight);
        if (e.type == SDL_FINGERDOWN)
            Began(key, x, y);
        else if (e.type == SDL_FINGERMOTION)
            Moved(key, x, y);
        else
            Ended(key, x, y);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int code = DeveloperKeyCode(e.key.keysym.sym);
        if (code < 0 || !m_developerKeys)
            return false;
        // A repeat sends nothing but still returns true, since the key is a mapped one.
        if (e.type == SDL_KEYDOWN && e.key.repeat != 0)
            return true;
        // The key's code travels in the field that holds the touch id for touches.
        Send(e.type == SDL_KEYDOWN ? KEY_DOWN : KEY_UP, code, 0.f, 0.f);
        return true;
    }
    default:
        return false;
    }
}

/*
 * Turns SDL mouse, finger and key events into the game's input events and manages the GL view they
 * belong to. Map is the entry: it computes a position in view pixels, passes touches to the
 * touches methods and sends keys straight on. Those methods keep the open touches in m_touches_map
 * and give each a rising number, by which the receiver follows it from press to release. Send
 * delivers to the sink given at construction, or to the cInput singleton when there is none.
 */
#include "egl_view.h"

#include <SDL.h>

#include "platform.h"

#include <algorithm>
#include <vector>

namespace {

// Gives the mouse a key of the same form as a finger's, so both share one map and one set of
// rules.
const std::pair<int64_t, int64_t> MouseKey(int64_t device) { return {device, 0}; }

}  // namespace

eglView::eglView(Sink sink) : m_sink(std::move(sink)) {}

eglView::~eglView() { releaseView(); }

bool eglView::initWithFrame(const sGLViewOptions& options)
{
    // A second call while the view exists succeeds without applying the new options.
    if (m_ownsView)
        return true;
    m_ownsView = CreateGLView(options);
    // Finger positions are scaled by this size, so it must follow the real drawable.
    if (m_ownsView)
        SetViewSize(backingWidth(), backingHeight());
    return m_ownsView;
}

void eglView::releaseView()
{
    // Makes a repeated call harmless, as the destructor calls this again after an explicit
    // release.
    if (!m_ownsView)
        return;
    m_ownsView = false;
    DestroyGLView();
}

int eglView::backingWidth() const { return m_ownsView ? GetGLViewWidth() : 0; }

int eglView::backingHeight() const { return m_ownsView ? GetGLViewHeight() : 0; }

bool eglView::IsShadersEnable() const { return m_ownsView && GetGLViewApiVersion() >= 2; }

void eglView::SetContentScale(float sx, float sy)
{
    // A factor of zero or less would collapse or mirror mouse positions, so 1 is used instead.
    m_content_scale_x = sx > 0.f ? sx : 1.f;
    m_content_scale_y = sy > 0.f ? sy : 1.f;
}

void eglView::SetViewSize(int width, int height)
{
    m_viewWidth = width;
    m_viewHeight = height;
}

// The -1 for other keys is what Map tests to leave them unhandled.
int eglView::DeveloperKeyCode(int32_t sdlKey)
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

void eglView::Send(int type, int id, float x, float y)
{
    const sInputEvent event(type, id, std::wstring(), x, y, 0.f);
    if (m_sink)
        m_sink(event);
    else
        Singletone<cInput>::instance()->HandleInputEvent(event);
}

void eglView::touchesBegan(TouchKey key, float x, float y)
{
    // A second press under a key that is already down is ignored, so each open touch has one
    // number.
    if (!m_can_recieve_touches || m_touches_map.count(key) != 0)
        return;
    // With multiple touches off the view takes one touch at a time.
    if (!m_touches_map.empty() && !IsMultyTouchEnabled())
        return;
    // Numbers are not handed out again when a touch ends, so a late event cannot be mistaken for a
    // newer touch.
    const int id = m_touch_id++;
    m_touches_map[key] = sTouch{id, x, y};
    Send(TOUCH_DOWN, id, x, y);
}

void eglView::touchesMoved(TouchKey key, float x, float y)
{
    // Unknown keys are dropped, such as a second finger refused by touchesBegan. The stored
    // position is what CancelTouches later reports.
    auto it = m_touches_map.find(key);
    if (!m_can_recieve_touches || it == m_touches_map.end())
        return;
    it->second.x = x;
    it->second.y = y;
    Send(TOUCH_MOVE, it->second.id, x, y);
}

void eglView::touchesEnded(TouchKey key, float x, float y)
{
    auto it = m_touches_map.find(key);
    if (!m_can_recieve_touches || it == m_touches_map.end())
        return;
    // Copied before the erase, which invalidates the iterator. The touch leaves the map before
    // Send, so the receiver's code already finds it closed.
    const int id = it->second.id;
    m_touches_map.erase(it);
    Send(TOUCH_UP, id, x, y);
}

void eglView::CancelTouches()
{
    // In the order the touches began.
    std::vector<sTouch> touches;
    for (const auto& entry : m_touches_map)
        touches.push_back(entry.second);
    // Emptied before sending, so code called by the receiver finds no open touches. The sort by
    // number restores the starting order, which the map's keys do not give.
    m_touches_map.clear();
    std::sort(touches.begin(), touches.end(), [](const sTouch& a, const sTouch& b) { return a.id < b.id; });
    for (const sTouch& t : touches)
        Send(TOUCH_UP, t.id, t.x, t.y);
}

bool eglView::ViewPosition(const SDL_Event& e, float& x, float& y) const
{
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse positions come in window units: x 100 with a scale of 2 becomes 200.
        x = static_cast<float>(e.button.x) * m_content_scale_x;
        y = static_cast<float>(e.button.y) * m_content_scale_y;
        return true;
    case SDL_MOUSEMOTION:
        x = static_cast<float>(e.motion.x) * m_content_scale_x;
        y = static_cast<float>(e.motion.y) * m_content_scale_y;
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        // SDL gives finger positions as fractions of the window: 0.5 in a view 800 wide becomes
        // 400.
        x = e.tfinger.x * static_cast<float>(m_viewWidth);
        y = e.tfinger.y * static_cast<float>(m_viewHeight);
        return true;
    default:
        return false;
    }
}

// Returns true when the event belongs to the view, even if the touch was then ignored.
bool eglView::Map(const SDL_Event& e)
{
    float x = 0.f;
    float y = 0.f;
    ViewPosition(e, x, y);
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also reports touches as mouse events under this id; without the test each finger
        // would arrive twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            return false;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            touchesBegan(MouseKey(kMouseDevice), x, y);
        else
            touchesEnded(MouseKey(kMouseDevice), x, y);
        return true;
    case SDL_MOUSEMOTION:
        // Motion counts only while the left button is down; plain hovering is no touch.
        if (e.motion.which == SDL_TOUCH_MOUSEID || (e.motion.state & SDL_BUTTON_LMASK) == 0)
            return false;
        touchesMoved(MouseKey(kMouseDevice), x, y);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const TouchKey key{e.tfinger.touchId, e.tfinger.fingerId};
        if (e.type == SDL_FINGERDOWN)
            touchesBegan(key, x, y);
        else if (e.type == SDL_FINGERMOTION)
            touchesMoved(key, x, y);
        else
            touchesEnded(key, x, y);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int code = DeveloperKeyCode(e.key.keysym.sym);
        if (code < 0 || !m_developerKeys)
            return false;
        // Key repeats are taken but not passed on, so the game sees one press for each release.
        if (e.type == SDL_KEYDOWN && e.key.repeat != 0)
            return true;
        Send(e.type == SDL_KEYDOWN ? KEY_DOWN : KEY_UP, code, 0.f, 0.f);
        return true;
    }
    default:
        return false;
    }
}

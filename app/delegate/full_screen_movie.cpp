/*
 * Runs a movie as an overlay on the game's presented frames. Show loads the movie and leaves it
 * waiting; Step, called by the overlay, then starts it, advances it, ends it and draws it. Taps
 * and pauses from the main thread only set atomic flags that Step picks up, so the decoder and the
 * subtitle timer stay with the game thread. The subtitle shown is the exception: it is copied out
 * under m_textLock. After the end the object stays up until the game has faded back in, and only
 * then drops its drawing resources.
 */
#include "full_screen_movie.h"

#include <algorithm>

#include "app_delegate.h"
#include "camera.h"
#include "converter.h"
#include "frame_timer.h"
#include "gl_view.h"
#include "graphics.h"
#include "graphics_text.h"
#include "log.h"
#include "movie_displays.h"
#include "screen_format.h"
#include "texture_resource.h"
#include "webm_movie_controller.h"

// ---------------------------------------------------------------------------
// TitleController
// ---------------------------------------------------------------------------

void TitleController::initWith(const std::string& movieName)
{
    std::vector<cSrtResource::sSubtitle> subtitles;
    SubtitleLoader::LoadSubtitles(movieName, subtitles);
    // Called even when nothing was loaded, so the previous movie's subtitles never carry over.
    SetItems(subtitles);
}

void TitleController::SetItems(const std::vector<cSrtResource::sSubtitle>& subtitles)
{
    m_items.clear();
    for (const cSrtResource::sSubtitle& s : subtitles)
        m_items.push_back(TCItem{s.start, s.end, s.text});
    m_text.clear();
}

void TitleController::start(double now)
{
    m_start = now;
    m_fTimer = 0.f;
    m_running = true;
}

void TitleController::stop()
{
    m_running = false;
    m_text.clear();
}

// Moves m_start rather than storing an offset. Started at 10 and paused at 13, the timer holds 3;
// resumed at 20, m_start becomes 17, so an update at 21 gives 4.
void TitleController::pauseSubtitles(bool pause, double now)
{
    if (pause) {
        // A second pause must not recompute the timer, or the time spent paused would count.
        if (m_running)
            m_fTimer = static_cast<float>(now - m_start);
        m_running = false;
    } else if (!m_running) {
        // Resumed where it stopped.
        m_start = now - m_fTimer;
        m_running = true;
    }
}

void TitleController::update(double now)
{
    if (!m_running)
        return;
    m_fTimer = static_cast<float>(now - m_start);
    for (const TCItem& item : m_items) {
        // Both bounds are strict: at exactly 2.0 an item from 1.0 to 2.0 no longer shows, and one
        // starting at 2.0 does not show yet. Where items overlap, the earlier one in the list
        // wins.
        if (item.fStart < m_fTimer && m_fTimer < item.fEnd) {
            m_text = item.sText;
            return;
        }
    }
    m_text.clear();
}

// ---------------------------------------------------------------------------
// cFullScreenMovie
// ---------------------------------------------------------------------------

namespace {
// The skip button's share of the view, at the top right corner.
constexpr float kSkipWidthShare = 0.15f;
constexpr float kSkipHeightShare = 0.12f;
// The subtitle font: the game's label font ("font_main").
constexpr int kSubtitleFont = 0;
// Room above and below the subtitle lines on their strip, in pixels.
constexpr float kStripPadding = 4.f;
// The longest step the movie makes at once (after a pause, a slow frame).
constexpr double kMaxStep = 0.1;
}  // namespace

cFullScreenMovie::cFullScreenMovie(eaglAppDelegate* delegate, cFrameClock* clock)
    : m_delegate(delegate), m_clock(clock != nullptr ? clock : &cMonotonicClock::Get())
{
    // The overlay captures this object, so the destructor has to take it down before the members
    // go.
    SetPresentOverlay([this] { Step(m_clock->Now()); });
}

cFullScreenMovie::~cFullScreenMovie()
{
    SetPresentOverlay(nullptr);
}

void cFullScreenMovie::ReleaseDrawing()
{
    // The controller goes first because it was given a bare pointer to m_display.
    m_controller.reset();
    m_display.reset();
    m_skipPicture.reset();
    m_strip.reset();
    m_layout.reset();
    m_laidOut.clear();
}

bool cFullScreenMovie::Show(const std::string& name)
{
    // A movie that has ended may still be fading the game back in.
    if (m_up.load() && m_state.load() != FINISHED)
        return false;
    LOG_MESSAGE("PATH: %s", name.c_str());
    ReleaseDrawing();
    // With a probe set there is no decoder and no display, which is why the other methods check
    // m_controller and m_display for null.
    if (!m_probe) {
        m_display.reset(new RectMovieDisplay);
        m_controller.reset(new WebmMovieController);
        m_controller->SetDisplay(m_display.get());
        m_controller->LoadMovie(name);
        if (!m_controller->HasMovie()) {
            LOG_WARNING("full-screen movie \"%s\": no such movie", name.c_str());
            ReleaseDrawing();
            return false;
        }
        if (res_ptr<cTextureResource>("skip").get() != nullptr)
            m_skipPicture.reset(new RectMovieDisplay("skip"));
        else
            LOG_WARNING("full-screen movie: no skip picture \"skip\"");
        m_strip.reset(new RectMovieDisplay);
    }
    m_name = name;
    m_titles.initWith(name);
    m_skipAsked.store(false);
    m_pauseAsked.store(0);
    // A negative value marks that no step has been made, so the first Step gets a dt of 0.
    m_last = -1.0;
    m_fadingIn = false;
    m_state.store(CREATED);
    // Raised after the rest is reset, because Step and pauseSubtitles do nothing until it is set.
    m_up.store(true);
    return true;
}

// Takes view pixels, edges included. The movie does not end here: the next Step consumes the flag
// and calls Finish on the game thread.
void cFullScreenMovie::OnTap(float x, float y)
{
    float sx, sy, sw, sh;
    GetSkipRect(sx, sy, sw, sh);
    if (m_state.load() == PLAYING && x >= sx && x <= sx + sw && y >= sy && y <= sy + sh) {
        LOG_MESSAGE("skip button clicked");
        m_skipAsked.store(true);
    }
}

void cFullScreenMovie::pauseSubtitles(bool pause)
{
    if (!m_up.load())
        return;
    LOG_MESSAGE("movie player pause %d", pause ? 1 : 0);
    m_pauseAsked.store(pause ? 1 : 2);
}

void cFullScreenMovie::GetSkipRect(float& x, float& y, float& w, float& h) const
{
    // At least 1, so the area is never empty. A 1000 by 500 view gives about 150 by 60 pixels at x
    // 850, y 0.
    const float width = static_cast<float>(std::max(1, GetGLViewWidth()));
    const float height = static_cast<float>(std::max(1, GetGLViewHeight()));
    w = width * kSkipWidthShare;
    h = height * kSkipHeightShare;
    x = width - w;
    y = 0.f;
}

float cFullScreenMovie::GetGameAlpha() const
{
    return m_gameAlpha.load();
}

std::wstring cFullScreenMovie::GetSubtitleText() const
{
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_subtitle;
}

void cFullScreenMovie::Start(double now)
{
    LOG_MESSAGE("movie playback start = %d", 1);
    if (m_delegate)
        m_delegate->onOpenModalVC();
    if (m_controller)
        m_controller->Play();
    m_movieTime = 0.0;
    // The subtitles run on movie time, which starts at 0, and not on the clock, so they stand
    // still whenever dt is 0.
    m_titles.start(0.0);
    m_fadeStart = now;
    m_state.store(PLAYING);
}

void cFullScreenMovie::Finish(double now)
{
    // Set before the rest, so that further taps are ignored. The controller is stopped but kept,
    // since Draw needs it and the display until the fade is over.
    m_state.store(FINISHED);
    m_titles.stop();
    if (m_controller)
        m_controller->Stop();
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        m_subtitle.clear();
    }
    // The game fades back in under a black layer.
    m_fadingIn = true;
    m_fadeStart = now;
    if (m_delegate)
        m_delegate->onCloseModalVC();
    FullScreenMovieStopped();
}

void cFullScreenMovie::Step(double now)
{
    if (!m_up.load())
        return;
    // Last step at 5.0: now 5.016 gives 0.016, now 9.0 is cut to 0.1, and a clock that went back
    // gives 0.
    double dt = m_last < 0.0 ? 0.0 : std::min(kMaxStep, std::max(0.0, now - m_last));
    m_last = now;
    // A pause stopped the frames: its span is not movie time.
    if (m_pauseAsked.exchange(0) != 0)
        dt = 0.0;

    // Read once, so the step that starts the movie does not also advance it.
    const int state = m_state.load();
    if (state == CREATED) {
        Start(now);
    } else if (state == PLAYING) {
        m_movieTime += dt;
        if (m_controller)
            m_controller->Update(static_cast<float>(dt));
        const bool playing = m_probe ? m_probe() : (m_controller && m_controller->IsPlaying());
        if (!playing || m_skipAsked.exchange(false)) {
            Finish(now);
        } else {
            m_titles.update(m_movieTime);
            std::lock_guard<std::mutex> guard(m_textLock);
            m_subtitle = m_titles.GetText();
        }
    }

    // Fades follow the clock, not movie time: 0.25 s after m_fadeStart this is 0.5. The state is
    // read again below because Start or Finish may just have changed it.
    const float faded = static_cast<float>(std::min(1.0, std::max(0.0, (now - m_fadeStart) / kFadeSeconds)));
    if (m_state.load() == FINISHED) {
        m_gameAlpha.store(faded);
        if (faded >= 1.f) {
            m_fadingIn = false;
            m_up.store(false);
            ReleaseDrawing();
            return;
        }
    } else {
        m_gameAlpha.store(1.f - faded);
    }
    if (m_draw)
        Draw();
}

void cFullScreenMovie::Draw()
{
    if (!Singletone<cGraphics>::m_bReady || !m_display || !m_controller)
        return;
    cGraphics* g = Singletone<cGraphics>::instance();
    const float w = static_cast<float>(GetGLViewWidth());
    const float h = static_cast<float>(GetGLViewHeight());
    if (w <= 0.f || h <= 0.f)
        return;
    // Saved here and put back at the end, since the overlay sets its own camera and DrawSubtitle
    // moves the world matrix. The camera is a local, so the previous one must be current again
    // before this returns.
    const cMatrix4x4 view = g->GetViewMatrix();
    const cMatrix4x4 projection = g->GetProjectionMatrix();
    const cMatrix4x4 world = g->GetWorldMatrix();
    cCamera* const previousCamera = g->GetCurrentCamera();
    cCamera camera;
    camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    camera.SetOrthoOffs(-w / 2.f, -h / 2.f, w, h, 1.f, 2000.f);
    camera.ApplyCamera();
    g->SetWorldMatrix(cMatrix4x4::Identity);
    m_display->SetOutputRect(sRect(-w / 2.f, -h / 2.f, w / 2.f, h / 2.f));
    // The movie's layer covers the game as much as the game is faded out.
    // Once the movie has ended only its black layer is left: the stopped
    // movie's texture is gone (its name may be another texture's by now).
    const float alpha = 1.f - m_gameAlpha.load();
    if (m_state.load() == FINISHED)
        m_display->RenderBackground(sColor(1.f, 1.f, 1.f, alpha));
    else
        m_controller->Render(sColor(1.f, 1.f, 1.f, alpha));
    const bool depth = g->IsZEnabled();
    // Without the depth buffer, drawing order alone puts the button and the subtitle above the
    // movie.
    g->EnableZBuffer(false);
    if (m_state.load() == PLAYING)
        DrawSkip(w, h, alpha);
    DrawSubtitle(w, h, alpha);
    g->EnableZBuffer(depth);
    g->SetWorldMatrix(world);
    g->SetViewMatrix(view);
    g->SetProjectionMatrix(projection);
    g->SetCurrentCamera(previousCamera);
}

void cFullScreenMovie::DrawSkip(float w, float h, float alpha)
{
    if (!m_skipPicture)
        return;
    float x, y, sw, sh;
    GetSkipRect(x, y, sw, sh);
    // View pixels (y down from the top left) to the centred frame (y up).
    const float left = x - w / 2.f, top = h / 2.f - y;
    // In a 1000 by 500 view, x 850 and y 0 become left 350 and top 250, and the picture reaches to
    // 500 and 190.
    m_skipPicture->SetOutputRect(sRect(int32_t(left), int32_t(top), int32_t(left + sw), int32_t(top - sh)));
    m_skipPicture->RenderBackground(sColor(1.f, 1.f, 1.f, alpha));
}

void cFullScreenMovie::DrawSubtitle(float w, float h, float alpha)
{
    std::wstring text;
    {
        // Copied so that the lock is not held during layout and drawing.
        std::lock_guard<std::mutex> guard(m_textLock);
        text = m_subtitle;
    }
    if (text.empty() || !m_strip || !Singletone<cGraphicsText>::m_bReady)
        return;
    cGraphicsText* t = Singletone<cGraphicsText>::instance();
    if (t->GetFonts().empty())
        return;
    const sRect box(0, 0, int32_t(w), int32_t(h));
    // Parsing is repeated only when the text or the width changes; otherwise the kept layout is
    // drawn again each frame.
    if (!m_layout || text != m_laidOut || w != m_laidOutWidth) {
        m_layout.reset(new sParsedText);
        m_layout->m_font = res_ptr<cFontResource>(t->font(kSubtitleFont));
        m_layout->m_flags = TEXT_ALIGN_CENTER | TEXT_ANCHOR_NONE;
        t->ParseText(&box, m_layout.get(), text.c_str(), 0);
        m_laidOut = text;
        m_laidOutWidth = w;
    }
    if (m_layout->m_render.empty())
        return;
    // The strip spans the view's width and the lines' height, on the bottom
    // edge; the lines sit on it, centred.
    const cBoundingBox& glyphs = m_layout->m_bbox;
    const float lines = glyphs.max.y - glyphs.min.y;
    const float bottom = -h / 2.f;
    const float stripTop = bottom + lines + 2.f * kStripPadding;
    m_strip->SetOutputRect(sRect(int32_t(-w / 2.f), int32_t(stripTop), int32_t(w / 2.f), int32_t(bottom)));
    m_strip->RenderBackground(sColor(1.f, 1.f, 1.f, 0.5f * alpha));
    cGraphics* g = Singletone<cGraphics>::instance();
    // The layout starts at x 0, so it moves left by half the width. Vertically, glyphs from -30 to
    // 10 in a view 500 high give a strip from -250 to -202; the shift of -216 puts them at -246 to
    // -206, 4 pixels clear on both sides.
    g->SetWorldMatrix(cMatrix4x4(cVector3d(-w / 2.f, bottom + kStripPadding - glyphs.min.y, 0.f)));
    t->SetRect(box);
    t->RenderText(m_layout.get(), sColor(1.f, 1.f, 1.f, alpha));
}

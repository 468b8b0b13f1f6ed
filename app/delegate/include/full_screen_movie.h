#pragma once
// cFullScreenMovie: the platform's full-screen movie player on this machine
// (the MovieScreen of the phone) with its subtitles (TitleController).  The
// game's movie form asks for a movie by name (PlayMovieWithName); the "m4v"
// movie of the phone is the WebM movie of the same name here, played by the
// engine's movie decoding with its sound on the sound device.  The game
// thread draws it over the game's frame just before the frame is presented
// (SetPresentOverlay), with the skip button in the top right corner and the
// current subtitle at the bottom; the game fades out over 0.5 s as the
// movie starts and back in as it ends.  While it is up the delegate routes
// the pointer to it (a tap on the skip button ends it).
//
//     cFullScreenMovie movie(&delegate);
//     SetFullScreenMoviePlayer(&movie);       // PlayMovieWithName uses it
//     // game thread, every presented frame: the overlay steps it
//     // main thread: movie.OnTap(x, y); movie.pauseSubtitles(true/false)
//
// States: 0 created, 1 playing, 3 paused (the application went inactive),
// 4 finished.  A pause keeps the movie and its subtitles where they are and
// the return goes on from there.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform_linux.h"
#include "srt_resource.h"

class cFrameClock;
class eaglAppDelegate;
class RectMovieDisplay;
class WebmMovieController;
struct sParsedText;

// The subtitles of one movie and which one shows at a time.
class TitleController {
public:
    struct TCItem {
        float fStart = 0.f;
        float fEnd = 0.f;
        std::wstring sText;
    };

    // The items of the movie's subtitles (the engine's subtitle reader:
    // the "srt" file of that name, else its XML list).
    void initWith(const std::string& movieName);
    void SetItems(const std::vector<cSrtResource::sSubtitle>& subtitles);

    // Times are seconds on any steady clock.
    void start(double now);
    void stop();
    bool isPlaying() const { return m_running; }
    // Pausing keeps the subtitle time; resuming goes on from it.
    void pauseSubtitles(bool pause, double now);
    // The subtitle time at `now`, and the text shown then (empty between
    // subtitles): the first item with start < time < end.
    void update(double now);
    float GetTime() const { return m_fTimer; }
    const std::wstring& GetText() const { return m_text; }
    const std::vector<TCItem>& GetItems() const { return m_items; }

private:
    std::vector<TCItem> m_items;
    double m_start = 0.0;
    float m_fTimer = 0.f;
    bool m_running = false;
    std::wstring m_text;
};

class cFullScreenMovie : public iFullScreenMoviePlayer {
public:
    enum State { CREATED = 0, PLAYING = 1, PAUSING = 3, FINISHED = 4 };
    static constexpr float kFadeSeconds = 0.5f;

    // `clock` (not owned) times the overlay's steps; null: the monotonic clock.
    explicit cFullScreenMovie(eaglAppDelegate* delegate, cFrameClock* clock = nullptr);
    ~cFullScreenMovie() override;

    // Game thread: loads the movie; false when the application has none of
    // that name.  The movie starts at the next presented frame.
    bool Show(const std::string& name) override;

    // Main thread.
    void OnTap(float x, float y);
    void pauseSubtitles(bool pause);

    // Game thread, once per presented frame at `now` (seconds): plays,
    // finishes and draws.  The overlay calls it with the clock's time.
    void Step(double now);

    // What is up (any thread).
    int GetState() const { return m_state.load(); }
    bool IsUp() const { return m_up.load(); }
    const std::string& GetName() const { return m_name; }
    // The game's alpha under the movie (0 while it plays, fading).
    float GetGameAlpha() const;
    std::wstring GetSubtitleText() const;
    // The skip button's rectangle in view pixels (x, y, width, height).
    void GetSkipRect(float& x, float& y, float& w, float& h) const;

    // For tests: the movie's own end is taken from this instead of the
    // decoder (true: still playing).
    void SetPlayingProbe(std::function<bool()> probe) { m_probe = std::move(probe); }
    void SetDrawing(bool on) { m_draw = on; }
    TitleController& Titles() { return m_titles; }

private:
    void Start(double now);
    void Finish(double now);
    void Draw();
    // Drops the decoder and everything the overlay draws with.
    void ReleaseDrawing();
    // The skip picture over the skip area; the current subtitle centred on a
    // half-black strip at the bottom.  Both in the overlay's centred frame.
    void DrawSkip(float w, float h, float alpha);
    void DrawSubtitle(float w, float h, float alpha);

    eaglAppDelegate* m_delegate;
    cFrameClock* m_clock;
    std::unique_ptr<WebmMovieController> m_controller;
    std::unique_ptr<RectMovieDisplay> m_display;
    std::unique_ptr<RectMovieDisplay> m_skipPicture;  // null without "skip"
    std::unique_ptr<RectMovieDisplay> m_strip;        // under the subtitle
    std::unique_ptr<sParsedText> m_layout;            // the subtitle laid out
    std::wstring m_laidOut;                           // the text m_layout holds
    float m_laidOutWidth = 0.f;
    TitleController m_titles;
    std::string m_name;
    std::atomic<int> m_state{FINISHED};
    std::atomic<bool> m_up{false};
    std::atomic<bool> m_skipAsked{false};
    std::atomic<int> m_pauseAsked{0};  // 1 pause, 2 resume
    double m_last = -1.0;
    double m_movieTime = 0.0;
    std::atomic<float> m_gameAlpha{1.f};
    double m_fadeStart = -1.0;
    bool m_fadingIn = false;  // the game fading back in after the end
    mutable std::mutex m_textLock;
    std::wstring m_subtitle;
    std::function<bool()> m_probe;
    bool m_draw = true;
};

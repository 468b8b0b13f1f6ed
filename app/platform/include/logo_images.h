#pragma once
// LogoImagesViewController: the company logos shown one after the other
// while the game starts, then the loading picture with a progress bar that
// the engine drives, as a screen over the game's view.  It runs on the
// main thread, stepped by the shell's 0.01 s timer; the engine reaches it
// through SetProgressValue, StopLogos and IsLogosPlayFinished (platform.h),
// which post to it (DrainLogoRequests hands the posts over).
//
//     LogoImagesViewController logos(&delegate, ImageExistsInBundle);
//     logos.startLogos();                     // state 1, the first logo
//     BeginLogoSequence();                    // IsLogosPlayFinished() false
//     every 0.01 s:  DrainLogoRequests(logos);
//                    if (logos.isWorking()) logos.update(0.01f);
//                    else MarkLogosPlayFinished();
//                    logos.animate(0.01f);    // the screen's fades
//
// States: 0 idle, 1 logos playing, 2 finishing (stop asked), 3 the loading
// picture alone.  Each logo fades in over 1 s and out over 1 s; a tap
// (OnImageTouch) skips to the next one; the loading picture stands at least
// 1.5 s (none when the stop came before it) and the screen then fades out
// over 0.5 s and tells the delegate onLogosEnded.  A progress value below 1
// from state 0 brings the loading picture back (state 3, fade in, the
// delegate's onOpenModalVC); progress 1 fades it out (onCloseModalVC).  The
// bar shows the progress clamped to 0.1 .. 0.9.
//
// Image names: "duzir_logo_" + n + the device suffix (or without the suffix)
// for n = 0, 1, ... up to the first missing one, "logo_ombrix" and
// "logo_davozovi" ("-568h" on tall phones), then
// "MainWinRes.bundle/loading.png".
#include <functional>
#include <string>
#include <vector>

class LogoImagesViewController {
public:
    class iDelegate {
    public:
        virtual ~iDelegate() = default;
        virtual void onLogosEnded() = 0;
        virtual void onOpenModalVC() = 0;
        virtual void onCloseModalVC() = 0;
    };
    using ImageExists = std::function<bool(const std::string& name)>;

    enum State { IDLE = 0, PLAYING = 1, FINISHING = 2, LOADING_SCREEN = 3 };

    // `deviceSuffix`: "~ipad" or "" (KGUtils getDeviceSuffixWithout2x);
    // `tallPhone`: model 8 that is not a tablet.
    LogoImagesViewController(iDelegate* delegate, ImageExists exists, const std::string& deviceSuffix = "",
                             bool tallPhone = false);

    void startLogos();
    void stopLogos();
    bool isWorking() const { return m_state == PLAYING || m_state == FINISHING; }
    // One logo step of `dt` seconds (while working).
    void update(float dt);
    // Advances a running fade of the screen by `dt` seconds (every step).
    void animate(float dt);
    void setLoadingProgress(float value);
    // Calls `onStopped` once the screen has faded out after progress 1.
    void setStopProgressWithDelegate(std::function<void()> onStopped);
    void startLoadingScreen();
    void StartFade(bool out);
    // A tap on the current image.
    void OnImageTouch();

    // --- What the screen shows ---------------------------------------------------
    int state() const { return m_state; }
    const std::vector<std::string>& images() const { return m_images; }
    // The image shown (empty when the list has been used up).
    const std::string& currentImage() const { return m_current; }
    float imageAlpha() const { return m_alpha; }
    float viewAlpha() const { return m_viewAlpha; }
    bool isModal() const { return m_modal; }
    bool isProgressBarShown() const { return m_barShown; }
    float progressBarValue() const { return m_barValue; }
    bool isFading() const { return m_bIsAnimationPlaying; }

private:
    void loadLogos();
    void onFadeOutStop();
    void onFadeInStop();

    iDelegate* m_delegate;
    ImageExists m_exists;
    std::string m_deviceSuffix;
    bool m_tallPhone;
    std::vector<std::string> m_images;    // what remains to show
    std::vector<std::string> m_allImages;
    std::string m_current;
    int m_imageNum = 0;
    float m_alpha = 0.f;
    float m_curSign = 1.f;
    int m_state = IDLE;
    bool m_bIsAnimationPlaying = false;
    bool m_fadeOut = false;
    float m_fadeLeft = 0.f;
    float m_viewAlpha = 1.f;
    float m_loadingScreenTimer = 0.f;
    bool m_modal = false;
    bool m_barShown = false;
    float m_barValue = 0.1f;
    std::function<void()> m_stopDelegate;
};

// --- The platform functions' side (logos.cpp) -----------------------------------

// IsLogosPlayFinished() answers false from now until MarkLogosPlayFinished.
// Without a call it answers true (no logo sequence on this run).
void BeginLogoSequence();
void MarkLogosPlayFinished();
// Hands the progress values and stop requests posted by SetProgressValue and
// StopLogos since the last call to the controller, in order (main thread).
void DrainLogoRequests(LogoImagesViewController& logos);
// The last value SetProgressValue posted (0 before any).
float GetPostedLoadingProgress();

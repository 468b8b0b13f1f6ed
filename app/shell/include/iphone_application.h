#pragma once
// The engine's application object on this platform: the BaseApp the game
// runs in, a process-wide singleton created on first use.  It keeps the
// window rectangle the graphics device asks for and starts in landscape
// orientation (home button on the right).
#include "base_app.h"
#include "singleton.h"

struct sWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ciPhoneApplication : public BaseApp, public Singletone<ciPhoneApplication> {
public:
    ciPhoneApplication();
    ~ciPhoneApplication() override;

    // Stores the window rectangle as (0, 0, width, height) (x and y are not
    // used) and, when `fullscreen`, the same rectangle as the full-screen
    // rectangle; stores the full-screen flag.  Answers true.
    bool SetWindowPos(int x, int y, int width, int height, bool fullscreen);

    bool IsFullScreen() const { return m_fullScreen; }
    const sWindowRect& GetWindowRect() const { return m_windowRect; }
    const sWindowRect& GetFullScreenRect() const { return m_fullScreenRect; }

private:
    bool m_fullScreen = true;
    sWindowRect m_windowRect;
    sWindowRect m_fullScreenRect;
};

#pragma once
// Cheat mode: the developer switch that unlocks developer features (the
// shipped save slots, the main menu's console, cheat keys on the board, the
// frame-time keys of the game loop), and, while it is on, the touch gestures
// of the hidden scene object "cheat_manager": a slide of more than 100 units
// left, right, up or down, and whether a second finger touched during it.
// Each gesture fires an action on that object ("on_multy_touch",
// "on_slide_left", "on_slide_right", "on_slide_up", "on_slide_down"); a
// two-finger slide up also toggles the scene's bounding-box display.
//
//     cCheatManager* cheats = cCheatManager::instance();
//     cheats->SetCheats(true, true, true);      // on, say so, with gestures
//     if (cheats->IsCheatsEnabled()) ...
//     if (cCheatManager::AreDeveloperKeysAllowed()) ...   // developer keys
//
// Keys that only developers reached on the phone (the view keys, the
// console key) are allowed while cheat mode is on or when the app's setting
// "developer.keys" is on; callers ask AreDeveloperKeysAllowed.
//
// Game thread only.
#include "game_object.h"
#include "math_lib.h"
#include "singleton.h"

class CheatManagerHelper;

class cCheatManager : public Singletone<cCheatManager> {
public:
    enum Slide : int {
        SLIDE_NONE = 0,
        SLIDE_LEFT = 1,
        SLIDE_RIGHT = 2,
        SLIDE_UP = 3,
        SLIDE_DOWN = 4,
    };
    // A slide must be longer than this (in cursor-ray units).
    static constexpr float kSlideLength = 100.f;

    cCheatManager();
    ~cCheatManager() override;

    // Switches cheat mode; `message` shows "Cheat mode enabled." or
    // "Cheat mode disabled." in the shared message box; `gestures` (with
    // cheats on) makes the gesture object, otherwise an existing one goes.
    // Turning cheats off also turns the bounding-box display off.
    void SetCheats(bool enabled, bool message, bool gestures);
    bool IsCheatsEnabled() const { return m_enabled; }
    // Whether developer-only keys may act: cheat mode, or the app's setting
    // "developer.keys".
    static bool AreDeveloperKeysAllowed();

    // One frame of gesture tracking: the slide found at a release (0 when
    // none), and whether a second finger was seen during it.
    int DoProcessInput(bool& multi_touch);
    void CheckMultyTouch();
    int CheckSlides();

    int GetLastSlide() const { return m_lastSlide; }
    CheatManagerHelper* GetHelper() const { return m_helper; }

private:
    friend class CheatManagerHelper;

    cVector3d m_start;
    bool m_startAtMultiTouch = false;
    int m_lastSlide = SLIDE_NONE;
    bool m_multiTouch = false;
    bool m_enabled = false;
    CheatManagerHelper* m_helper = nullptr;  // owned by the scene once attached
};

// The hidden gesture object "cheat_manager".
class CheatManagerHelper : public cGameObject {
public:
    CheatManagerHelper();
    ~CheatManagerHelper() override;
    void Update(float dt) override;
};

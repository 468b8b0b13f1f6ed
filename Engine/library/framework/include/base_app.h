#pragma once
// The application base.  The platform's application object derives from it
// and supplies the clock, the frame loop and its own reactions; the base
// keeps what every platform shares.  For now that is the screen orientation,
// which the graphics layer folds into every projection.
#include "callback.h"

// Screen orientations (bit values, so that sets of them fit in one int).
enum enOrientation : int {
    ORIENTATION_UNKNOWN = 0,
    ORIENTATION_LANDSCAPE_LEFT = 1,   // landscape, home button on the left
    ORIENTATION_LANDSCAPE_RIGHT = 2,  // landscape, home button on the right
    ORIENTATION_PORTRAIT = 4,
    ORIENTATION_PORTRAIT_UPSIDE_DOWN = 8,
};

inline bool IsLandscapeOrientation(int o) { return o == ORIENTATION_LANDSCAPE_LEFT || o == ORIENTATION_LANDSCAPE_RIGHT; }
inline bool IsPortraitOrientation(int o) { return o == ORIENTATION_PORTRAIT || o == ORIENTATION_PORTRAIT_UPSIDE_DOWN; }

class BaseApp {
public:
    BaseApp();

    // Stores the orientation, then calls the orientation callback with it
    // when one is set.
    void SetOrientation(enOrientation orientation);
    // What SetOrientation stored last (0 until then).
    enOrientation GetOrientation() const { return m_orientation; }

    // Called by SetOrientation with every new value (may be empty).
    void SetOrientationCallback(const cCallback<enOrientation>& callback) { m_orientationCallback = callback; }

    // Activation handlers, called with the new state when the application is
    // activated or deactivated.  An equal handler (same object and function)
    // is not added twice; removing takes out the equal one.
    void AddActivateHandler(const cCallback<bool>& handler) { m_activateHandlers.Add(handler); }
    void RemoveActivateHandler(const cCallback<bool>& handler) { m_activateHandlers.Remove(handler); }

protected:
    // Not deleted through the base: the platform object is a singleton that
    // dies through its own class.
    ~BaseApp();

private:
    enOrientation m_orientation = ORIENTATION_UNKNOWN;
    cCallback<enOrientation> m_orientationCallback;

protected:
    cHandlerList<bool> m_activateHandlers;
};

// The application object the game runs in.  Defined by the platform shell.
BaseApp* GetApplication();

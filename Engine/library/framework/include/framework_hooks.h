#pragma once
// What the framework asks of subsystems that plug into it: the scene's
// cursor and system texts, and the framework's own windows (built after its
// services).  Each service is a function pointer that its provider installs
// at start-up; a service nobody installed does nothing (and answers false
// or null), so the framework builds and runs without it.  Sounds come
// through the scene's services (scene_services.h).
//
//     sFrameworkHooks& hooks = GetFrameworkHooks();
//     hooks.show_ok_box = &ShowSharedOkBox;
#include <string>

#include "math_lib.h"
#include "scene_services.h"  // cSoundRef: the sounds of forms

class cGameForm;

struct sFrameworkHooks {
    // --- Scene ------------------------------------------------------------------
    // Has every system text (texts drawn by the platform into textures)
    // made again, after the graphics context was lost.
    void (*regenerate_system_texts)() = nullptr;

    // --- Windows ----------------------------------------------------------------
    // Shows the shared OK box with a title and a text and no callback (the
    // box drops the request while it is already up).  Without it
    // ShowFrameworkMessage writes the text to the log.
    void (*show_ok_box)(const std::wstring& title, const std::wstring& text) = nullptr;
    // The shared OK box, null while the shared boxes do not exist.
    cGameForm* (*get_ok_box)() = nullptr;

    // --- Sound ------------------------------------------------------------------
    // Whether the sound device failed to open at start-up (the main menu
    // then tells the player once).  The sound subsystem installs it.
    bool (*is_sound_device_failed)() = nullptr;
};

// Shows the shared OK message box through the hook, or logs the text when
// no windows are installed.
void ShowFrameworkMessage(const std::wstring& title, const std::wstring& text);

// The process-wide hook table.
sFrameworkHooks& GetFrameworkHooks();

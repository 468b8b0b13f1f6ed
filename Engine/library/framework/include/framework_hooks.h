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
//
// Threads: the shared windows are made, and their hooks installed, on the
// loading screen's thread while the game thread may already call them; each
// hook is therefore an atomic pointer (read it once into a local to test and
// call it).
#include <atomic>
#include <string>

#include "math_lib.h"
#include "scene_services.h"  // cSoundRef: the sounds of forms

class cGameForm;

// A function pointer that one thread may set while another reads it.  It is
// set from and read as the plain pointer, and copies load and store whole.
template <class F>
class cAtomicHook {
public:
    cAtomicHook(F f = nullptr) : m_f(f) {}
    cAtomicHook(const cAtomicHook& other) : m_f(other.m_f.load()) {}
    cAtomicHook& operator=(const cAtomicHook& other)
    {
        m_f.store(other.m_f.load());
        return *this;
    }
    cAtomicHook& operator=(F f)
    {
        m_f.store(f);
        return *this;
    }
    operator F() const { return m_f.load(); }

private:
    std::atomic<F> m_f;
};

struct sFrameworkHooks {
    // --- Scene ------------------------------------------------------------------
    // Has every system text (texts drawn by the platform into textures)
    // made again, after the graphics context was lost.
    cAtomicHook<void (*)()> regenerate_system_texts;

    // --- Windows ----------------------------------------------------------------
    // Shows the shared OK box with a title and a text and no callback (the
    // box drops the request while it is already up).  Without it
    // ShowFrameworkMessage writes the text to the log.
    cAtomicHook<void (*)(const std::wstring& title, const std::wstring& text)> show_ok_box;
    // The shared OK box, null while the shared boxes do not exist.
    cAtomicHook<cGameForm* (*)()> get_ok_box;

    // --- Sound ------------------------------------------------------------------
    // Whether the sound device failed to open at start-up (the main menu
    // then tells the player once).  The sound subsystem installs it.
    cAtomicHook<bool (*)()> is_sound_device_failed;
};

// Shows the shared OK message box through the hook, or logs the text when
// no windows are installed.
void ShowFrameworkMessage(const std::wstring& title, const std::wstring& text);

// The process-wide hook table.
sFrameworkHooks& GetFrameworkHooks();

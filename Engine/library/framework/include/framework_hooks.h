#pragma once
// What the framework asks of subsystems that plug into it: the sound
// library (above the framework), the scene's cursor and system texts, and
// the framework's own windows (built after its services).  Each service is a function pointer that its provider
// installs at start-up; a service nobody installed does nothing (and
// answers false or null), so the framework builds and runs without it.
//
//     sFrameworkHooks& hooks = GetFrameworkHooks();
//     hooks.find_sound = &FindSoundResource;      // the sound library
//     hooks.play_sound = &PlaySoundResource;
//
// Install the hooks before the first form is built; forms look sounds up on
// loader threads as well.
#include <string>

#include "math_lib.h"
#include "resource_manager.h"

class cGameForm;
class cResource;

struct sFrameworkHooks {
    // --- Sound ------------------------------------------------------------------
    // The sound resource of that name (no reference taken), or null.
    cResource* (*find_sound)(const std::string& name) = nullptr;
    // Plays a sound found through find_sound once: looping, fade-in in
    // seconds, volume 0..1.
    void (*play_sound)(cResource* sound, bool loop, float fade_in, float volume) = nullptr;
    // Starts a music track found through find_sound (nothing when that track
    // plays already), stopping the music that plays; the sound manager uses
    // its own default for the track's other timing.
    void (*play_music)(cResource* music, float volume, bool loop) = nullptr;

    // --- Scene ------------------------------------------------------------------
    // Adds a named cursor drawn with a model, and sets a cursor's offset.
    void (*add_cursor)(const std::string& name, const std::string& model) = nullptr;
    void (*add_cursor_offset)(const std::string& name, const cVector3d& offset) = nullptr;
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
};

// Shows the shared OK message box through the hook, or logs the text when
// no windows are installed.
void ShowFrameworkMessage(const std::wstring& title, const std::wstring& text);

// The process-wide hook table.
sFrameworkHooks& GetFrameworkHooks();

// A counted reference to a sound resource, found by name through the sound
// hook; empty when the name is empty, no sound bears it or no sound library
// is installed.  Forms keep their sounds in these.
//
//     m_appearSound = "window_open";
//     m_appearSound.Play();          // nothing when empty
class cSoundRef {
public:
    cSoundRef() = default;
    cSoundRef& operator=(const std::string& name);
    cSoundRef& operator=(const char* name) { return *this = std::string(name != nullptr ? name : ""); }

    bool empty() const { return m_sound.empty(); }
    explicit operator bool() const { return !m_sound.empty(); }
    cResource* get() const { return m_sound.get(); }

    // Plays the sound once (no loop, no fade-in, full volume).
    void Play() const;
    // Starts it as the music (full volume, looping).
    void PlayAsMusic() const;

private:
    res_ptr<cResource> m_sound;
};

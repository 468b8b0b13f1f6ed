#pragma once
// What scene objects and forms ask of the libraries above the scene: the
// sound library (sounds of buttons, sliders, edit fields, sound controls
// and forms) and the framework's
// service facades (analytics, outside links, mail and messages, the rating
// prompt) that buttons call.  Each service is a function pointer that its
// provider installs at start-up; a service nobody installed does nothing
// and answers false or null, so the scene builds and runs without them.
//
//     sSceneServices& services = GetSceneServices();
//     services.find_sound = &FindSoundResource;        // the sound library
//     services.play_sound = &PlaySoundResource;
//     services.report_event = &ReportEventOfScene;    // the framework
//
// Install the services before the first scene is built; objects look sounds
// up on loader threads as well.
#include <string>

#include "callback.h"
#include "resource_manager.h"

class cResource;

struct sSceneServices {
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
    // Stops every playback of the sound, fading out over `fade` seconds.
    void (*stop_sound)(cResource* sound, float fade) = nullptr;

    // --- Analytics --------------------------------------------------------------
    // The template event `event_id` with its first value set to the text.
    void (*report_event)(int event_id, const std::string& value) = nullptr;
    // The value named by an analytics token.
    void (*report_token)(int token) = nullptr;

    // --- Links, mail, messages --------------------------------------------------
    // Opens the link of a link id (0 the more-games screen, 2 and 4 the
    // rating page, 5 the privacy policy).
    void (*show_browser)(int url_id) = nullptr;
    // Presents the newsletter subscription form.
    void (*open_email_app)() = nullptr;
    // Opens the message composer with the text (the game's link follows it).
    void (*open_send_message_window)(const std::string& text) = nullptr;

    // --- Rating -----------------------------------------------------------------
    // Asks the player to rate the game (texts from `table`, the default one
    // when empty); `done` gets the answer (0 yes, 1 no, 2 later); `index`
    // -1 asks whatever the progress.  True when asked.
    bool (*show_rating_request)(const std::string& table, const cCallback<int>& done, int index) = nullptr;
    // Whether the current player has rated the game.
    bool (*is_rated_by_current_profile)() = nullptr;
};

// The process-wide service table.
sSceneServices& GetSceneServices();

// A counted reference to a sound resource, found by name through the sound
// service; empty when the name is empty, no sound bears it or no sound
// library is installed.  Scene objects and forms keep their sounds in these.
//
//     m_clickSound = "button_click";
//     m_clickSound.Play();          // nothing when empty
class cSoundRef {
public:
    cSoundRef() = default;
    cSoundRef& operator=(const std::string& name);
    cSoundRef& operator=(const char* name) { return *this = std::string(name != nullptr ? name : ""); }

    bool empty() const { return m_sound.empty(); }
    explicit operator bool() const { return !m_sound.empty(); }
    cResource* get() const { return m_sound.get(); }

    // Plays the sound once, or looping (no fade-in, full volume).
    void Play(bool loop = false) const;
    // Stops every playback of the sound at once.
    void Stop() const;
    // Starts it as the music (full volume, looping).
    void PlayAsMusic() const;

private:
    res_ptr<cResource> m_sound;
};

#pragma once
// The sounds scene objects play (an edit field's click, the keyed sounds of
// a sound control).  The sound library sits above the scene, so it installs
// its functions here while it lives: one finds a sound resource by name, one
// plays it, one stops what plays of it.  Without them objects stay silent.
//
//     cSceneSound m_click;
//     m_click.Set("click");   // looked up now; empty when nothing bears the name
//     m_click.Play();          // once, no fade-in, full volume
#include <string>

#include "resource_manager.h"

struct sSceneSoundHooks {
    // The sound resource of that name (no reference taken), or null.
    cResource* (*find_sound)(const std::string& name) = nullptr;
    // Plays a sound found through find_sound: looping, fade-in in seconds,
    // volume 0..1.
    void (*play_sound)(cResource* sound, bool loop, float fade_in, float volume) = nullptr;
    // Stops every playback of the sound, fading out over `fade` seconds.
    void (*stop_sound)(cResource* sound, float fade) = nullptr;
};

// The process-wide table.
sSceneSoundHooks& GetSceneSoundHooks();

// A counted reference to one sound found through the table.
class cSceneSound {
public:
    // Takes the sound of the name (a reference to the new one is taken
    // before the old one goes); empty for an empty or unknown name.
    void Set(const std::string& name);
    // Once, or looping; no fade-in, full volume.
    void Play() const { Play(false); }
    void Play(bool loop) const;
    // Stops every playback of the sound at once.
    void Stop() const;
    bool empty() const { return m_sound.empty(); }
    cResource* get() const { return m_sound.get(); }

private:
    res_ptr<cResource> m_sound;
};

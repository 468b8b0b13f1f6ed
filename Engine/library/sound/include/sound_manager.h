#pragma once
// cSoundManager: the game's sound API (game thread only).  Effects are fire
// and forget: the manager owns each effect's player and deletes it once it
// has finished.  One music track plays at a time, fading in over one second;
// starting another cuts the old one off.
//
//     cSoundManager* sounds = Singletone<cSoundManager>::instance();
//     sounds->PlaySound(click, false, 0.0f, 1.0f);
//     sounds->PlayMusic(theme, sounds->m_musicFadeTime, 0.8f, true);
//     sounds->StopMusic(2.0f);
//     sounds->Update();          // every frame, after cSnd::Update
#include <list>

#include "resource_manager.h"
#include "singleton.h"
#include "sound_resource.h"

class cSoundPlayer;

struct sSoundManagerMusic {
    cSoundPlayer* player = nullptr;
    bool stopping = false;  // stopped by the manager; deleted once finished
};

class cSoundManager : public Singletone<cSoundManager> {
public:
    cSoundManager();
    ~cSoundManager() override;

    // A new effect of the resource (nothing for an empty handle or a sound
    // without a reader).
    void PlaySound(const res_ptr<cSoundResource>& res, bool loop, float fadeIn, float volume);
    // stop(fade) on every effect of the resource.
    void StopSound(const res_ptr<cSoundResource>& res, float fade);
    // Some effect of the resource is fading in, playing or fading out.
    bool IsPlaying(const res_ptr<cSoundResource>& res);
    // Some effect of the resource is playing and not fading out.
    bool IsNotStoppingExist(const res_ptr<cSoundResource>& res);
    // Starts the track with a 1 s fade-in unless it sounds already; any
    // other music stops at once.  The first float is not used.
    void PlayMusic(const res_ptr<cSoundResource>& res, float, float volume, bool loop);
    // Fades the newest track out and marks it stopping.
    void StopMusic(float fade);
    // Deletes every effect; music is not touched.
    void StopAll();
    // Deletes finished effects and stopped tracks that have finished.
    void Update();
    void ClearStoppedPlayers(std::list<sSoundManagerMusic>& list);

    size_t GetEffectCount() const { return m_sounds.size(); }
    const std::list<sSoundManagerMusic>& GetMusic() const { return m_music; }

    // Handed by the form base to PlayMusic as its first argument.
    float m_musicFadeTime = 1.1f;

    // True once the destructor has stopped the effects.
    static bool m_bClosed;

private:
    std::list<cSoundPlayer*> m_sounds;
    std::list<sSoundManagerMusic> m_music;
};

// Fills the sound services of the scene (scene_services.h), through which
// scene objects play their sounds and forms their appear and disappear
// sounds and music, with the sound manager (true), or empties them (false).
// The sound device fills them when it is made and
// empties them when it goes.
void InstallSoundServices(bool install);

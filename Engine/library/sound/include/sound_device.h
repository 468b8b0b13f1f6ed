#pragma once
// cSnd: the sound device.  It owns the OpenAL back end and its sound thread,
// keeps every live player in one of two kinds (music and sound), holds the
// two master volumes behind the settings "music_volume" and "sound_volume"
// (fractions 0..1 as text, default "0.7", saved with the settings file),
// pauses and resumes every player with the application, and is the sound
// thread's tick: every 200 ms it lets each player advance its fades and
// refill its buffers, music first.
//
//     cSnd* snd = Singletone<cSnd>::instance();     // start-up
//     cSoundPlayer* p = snd->create_player(res, true);
//     p->play(1.0f);
//     Singletone<cGameVariables>::instance()->m_properties.Set("music_volume", "0.35");
//     snd->DeletePlayer(p);
//
// Lock order: the device lock (the back end's lock), then a player's lock,
// then the volume lock.
#include <deque>

#include "callback.h"
#include "resource_manager.h"
#include "singleton.h"
#include "sound_impl.h"
#include "thread.h"

class cSoundPlayer;
class cSoundResource;

class cSnd : public Singletone<cSnd> {
public:
    cSnd();
    ~cSnd() override;

    // A new idle player of the kind, registered; null for an empty handle or
    // a resource without a reader.  Made while the application is inactive,
    // it stays silent until the application is active again.
    cSoundPlayer* create_player(const res_ptr<cSoundResource>& resource, bool music);
    // Destroys a player made here (nothing once the device is going).
    void DeletePlayer(cSoundPlayer* player);
    // Called by a dying player: takes it out of its list; false when it was
    // in neither list or the device is going.
    bool release_player(cSoundPlayer* player);

    // The sound thread's tick (the argument is not used).
    void update_sound(bool);
    // update_buffer(dt) on every player of the list.  Each player is looked
    // up under the device lock and updated under its own lock only, so the
    // game thread can make and delete players while a tick refills.
    void UpdateSoundPlayer(std::deque<cSoundPlayer*>& list, float dt);
    // Called every frame; does nothing.
    void Update(float) {}

    // Master volumes in whole percent (not clamped); every player of the
    // kind takes its new gain at once.
    void SetSoundVolume(int percent);
    void SetMusicVolume(int percent);
    // The settings' setters and getters.
    void OnSetSound(const float& value);
    void OnSetMusic(const float& value);
    void OnGetSound(float& value);
    void OnGetMusic(float& value);
    // 0 while another application's audio plays, else the kind's volume.
    float GetMasterVolume(bool music);

    // The application's activation handler: pauses or resumes every player.
    void OnActivate(bool active);
    // Forwards to the back end (audio interruptions).
    void RestoreDevice(bool restore);

    // Counts for the sound error screen and tests.
    size_t GetPlayerCount(bool music);

    cSoundImpl m_soundImpl;

    // True from construction (before the thread starts) until every player
    // has been deleted at destruction; players and the manager test it
    // before they reach the device.  (Singletone<cSnd>::m_bReady is the
    // singleton's own flag.)
    static bool m_bReady;

private:
    void SetVolume(bool music, int percent);
    void UnregisterSettings();

    bool m_active = true;
    double m_lastTick = 0.0;
    std::deque<cSoundPlayer*> m_soundPlayers;
    std::deque<cSoundPlayer*> m_musicPlayers;
    bool m_soundEnabled = true;
    float m_soundVolume = 1.0f;
    bool m_musicEnabled = true;
    float m_musicVolume = 1.0f;
    float m_musicSetting = 0.7f;
    float m_soundSetting = 0.7f;
    cCriticalSection m_volumeLock;
    cCallback<bool> m_activateHandler;
    bool m_settingsRegistered = false;
};

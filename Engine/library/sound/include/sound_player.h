#pragma once
// cSoundPlayer: one playback of one sound resource.
//
// A player keeps its resource referenced, reads the resource's shared reader
// from its own position, borrows a playback slot from the back end while it
// sounds and runs a small state machine with linear fades:
//
//     0 idle -> play(f) -> 1 fading in (f > 0.0001 s) or 2 playing
//     1/2 -> stop(f) -> 4 fading out -> 5 finished (slot returned)
//     4 -> resume(f) -> 1 (the fade turns round from the gain it reached)
//     5 -> resume(f) -> 1 or 2 from the point where it stopped
//     1/2/4 -> set_enable(false): 3 paused when looping, else 5
//
// Fades advance only on the sound thread's ticks (update_buffer, about every
// 200 ms).  A streaming sound keeps three one-second buffers queued and
// refills those the device has played; a cached sound (the reader decoded it
// whole) goes to the device in one buffer, which loops by itself.
//
// Players are made and registered only by the sound device and destroyed
// only through it:
//
//     cSoundPlayer* p = Singletone<cSnd>::instance()->create_player(res, false);
//     if (p) { p->set_looped(true); p->set_volume(0.5f); p->play(0.3f); }
//     ...
//     Singletone<cSnd>::instance()->DeletePlayer(p);
//
// Every operation takes the player's (recursive) lock.  Lock order: the
// device lock, then the player's lock, then the pool, volume or reader lock.
#include <AL/al.h>

#include <memory>
#include <vector>

#include "resource_manager.h"
#include "sound_resource.h"
#include "thread.h"

struct sAudioBuffer;

enum enSoundPlayerState : int {
    SOUND_PLAYER_IDLE = 0,
    SOUND_PLAYER_FADE_IN = 1,
    SOUND_PLAYER_PLAYING = 2,
    SOUND_PLAYER_PAUSED = 3,  // disabled while looping
    SOUND_PLAYER_FADE_OUT = 4,
    SOUND_PLAYER_FINISHED = 5,
};

// The OpenAL half of a player: moves PCM from the reader into the slot.
// Called under the player's lock.
class cSoundPlayerImpl {
public:
    // A fade time at or below this is no fade.
    static constexpr float kFadeThreshold = 1e-4f;

    explicit cSoundPlayerImpl(cSoundFormatReader* reader);
    virtual ~cSoundPlayerImpl();

    cSoundPlayerImpl(const cSoundPlayerImpl&) = delete;
    cSoundPlayerImpl& operator=(const cSoundPlayerImpl&) = delete;

    // The sound has run out of data.
    virtual void on_data_end() = 0;

    // The read record handed to the reader (a movie follows it).
    sSoundFormatData m_formatData;

protected:
    // Returns any slot, then borrows a new one (possibly none).  Whether the
    // sound streams or plays from the reader's cache is decided here and
    // kept until the slot goes back.
    void aquireBuffer();
    // Records the resume point and returns the slot.
    void releaseBuffer();
    void fill_buffers(bool initial);
    void fill_buffer(ALuint buffer);
    void fill_cached_buffer(ALuint buffer);
    // With a slot: the gain to 0, the call, the gain back (no click).
    void play_source();
    void pause_source();
    void silent_call(void(AL_APIENTRY* call)(ALuint));
    void apply_volume(float gain);
    void set_source_looped(bool looped);
    int tell_pcm_source();
    // The resume point, kept within the sound: wrapped at its end when it
    // loops.
    void set_played(long long frames);
    bool is_usable() const { return true; }
    bool is_cached_play() const { return m_cache != nullptr; }

    int m_queued = 0;
    sAudioBuffer* m_slot = nullptr;
    float m_gain = 1.0f;
    cSoundFormatReader* m_reader;  // the resource's; not owned
    int m_played = 0;              // frames played before the source's queue (the resume point)
    // The reader's decoded block while the slot plays it (null: streaming).
    std::shared_ptr<const std::vector<unsigned char>> m_cache;
};

class cSoundPlayer : public cSoundPlayerImpl {
public:
    // Only the back end makes players (cSoundImpl::createPlayer).
    explicit cSoundPlayer(const res_ptr<cSoundResource>& resource);
    // Only the back end destroys them (cSoundImpl::DeletePlayer): returns
    // the slot and leaves the sound device's lists.
    ~cSoundPlayer() override;

    // Starts from the beginning (after stopping at once).
    void play(float fadeIn);
    // A finished player restarts from where it stopped; a fading-out one
    // turns back into a fade-in.
    void resume(float fadeIn);
    // Fades out over fadeOut seconds, or stops at once.
    void stop(float fadeOut);
    void set_looped(bool looped);
    bool is_looped();
    // The player's own volume; the gain is volume × the kind's master
    // volume.  During a fade the new volume is the fade's target.
    void set_volume(float volume);
    float volume();
    void set_enable(bool enable);
    void set_music(bool music);
    bool is_music();
    // One tick of fades and refills (sound thread, under the device lock).
    void update_buffer(float dt);
    // Pause and resume with the application.
    void OnDeactivate();
    void OnActivate();

    // States 1, 2 and 4.
    bool is_playing();
    bool is_played();
    // State 5.
    bool is_finished();
    // Always false: no operation pauses a player on request.
    bool is_paused();
    enSoundPlayerState state();
    // Seconds played.
    float time();
    // The gain last given to the source.
    float gain();
    // Buffers on the source's queue as last counted (0 without a slot).
    int queued_buffers();
    // Whether the player holds a slot, and whether that slot plays the
    // reader's cache.
    bool has_slot();
    bool plays_cache();

    const res_ptr<cSoundResource>& resource() const { return m_resource; }
    // The player's (recursive) lock, for a caller that must hold it across
    // several calls.
    cCriticalSection& player_lock() { return m_lock; }

    void on_data_end() override;

private:
    // The fade's gain factor now (0..1, before the master volume).
    float fade_factor() const;
    void stop_now();
    float master_volume();

    cCriticalSection m_lock;
    res_ptr<cSoundResource> m_resource;
    enSoundPlayerState m_state = SOUND_PLAYER_IDLE;
    enSoundPlayerState m_savedState = SOUND_PLAYER_IDLE;
    bool m_enabled = true;
    bool m_deactivated = false;
    float m_volume = 1.0f;
    bool m_music = false;
    float m_fadeLeft = 0.0f;
    float m_fadeLength = 0.0f;
};

#pragma once
// cSoundImpl: the sound system's link to OpenAL and its sound thread.
//
// It opens the audio device (asking for 22050 Hz), sets the listener, keeps
// a pool of playback slots (one OpenAL source with three queue buffers each,
// at most 256, made once at start-up and lent to players while they sound),
// makes and destroys players, and runs the sound thread: every 200 ms the
// thread calls the update callback, which the sound device sets to its tick
// (fades and streaming refills of every player).
//
// The sound device (cSnd) owns the one instance:
//
//     m_soundImpl.SetUpdateCallback(MakeCallback(this, &cSnd::update_sound));
//     m_soundImpl.RunThread();
//     ...
//     m_soundImpl.terminate();   // before the players go
//
// When no device can be opened the pool stays empty: players are still made,
// never get a slot and finish at their first tick, so the game runs silent.
//
// Opening is a seam: SetDeviceOpener installs another way to reach a device
// (a test opens OpenAL Soft's loopback device and renders what is heard, or
// makes opening fail); SetTickInterval changes the thread's period (INFINITE:
// the thread never ticks by itself and the caller drives the ticks).
#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <vector>

#include "callback.h"
#include "thread.h"

class cSoundFormatReader;
class cSoundPlayer;
template <class T>
class res_ptr;
class cSoundResource;

// One playback slot: a source and the three buffers it queues.
struct sAudioBuffer {
    static constexpr int kBufferCount = 3;

    int count = kBufferCount;
    int format = 0;  // AL_FORMAT_MONO8 (0x1100) + 2 for stereo + 1 for 16 bits
    int rate = 0;    // samples per second of the current sound
    ALuint source = 0;
    ALuint buffers[kBufferCount] = {0, 0, 0};
    // Staging blocks of one second of PCM each while a streaming sound uses
    // the slot.
    std::vector<unsigned char> blocks[kBufferCount];
};

// Opens an audio device, or answers null.  It may append context attribute
// pairs (key, value) to `attributes`; the back end then adds the mixing rate.
typedef ALCdevice* (*tSoundDeviceOpener)(std::vector<ALCint>& attributes);

class cSoundImpl : public cThread {
public:
    static constexpr int kMaxSlots = 256;
    static constexpr int kMixingRate = 22050;
    static constexpr unsigned long kTickInterval = 200;  // ms

    // Opens the device and fills the pool; the thread waits until RunThread.
    cSoundImpl();
    ~cSoundImpl() override;

    cSoundImpl(const cSoundImpl&) = delete;
    cSoundImpl& operator=(const cSoundImpl&) = delete;

    // The device lock (recursive): guards the sound device's player lists
    // and every player's deletion.
    void lock() { m_deviceLock.Enter(); }
    void unlock() { m_deviceLock.Leave(); }
    cCriticalSection& device_lock() { return m_deviceLock; }

    // Stops the thread and waits for it.
    void terminate();

    // Called once per pass of the thread with true (when set and the sound
    // device is ready).  Set before RunThread.
    void SetUpdateCallback(const cCallback<bool>& callback) { m_update = callback; }
    // The sound device marks itself ready once it is whole and unready
    // before it starts to go; the thread calls the update only in between.
    void SetDeviceReady(bool ready) { m_deviceReady.store(ready); }

    // One pass of the thread: the update, then the wait.
    bool ProcessThread() override;
    // Wakes the thread's wait, so stopping does not wait out a period.
    void OnTerminate() override;

    // true: the context is made current and processing, and the device
    // resumes; false: the device pauses (the context stays current, so the
    // players can still be paused and resumed afterwards).
    void RestoreDevice(bool restore);

    // Registered as an application activation handler; does nothing.
    void OnActivate(bool active);

    // A new, idle player of the resource; null for an empty handle.
    cSoundPlayer* createPlayer(const res_ptr<cSoundResource>& resource);
    // Destroys the player (null is ignored).  Callers hold the device lock.
    void DeletePlayer(cSoundPlayer* player);

    // A new slot with its OpenAL names, or null when they cannot be made.
    sAudioBuffer* createEmptyBuffer();
    // Destroys a slot and its OpenAL objects.
    void doFreeBuffer(sAudioBuffer* slot);
    // Lends a slot prepared for the reader's format (blocks of one second
    // each when `streaming`), or null when none is free or there is no
    // device.
    sAudioBuffer* createBuffer(const cSoundFormatReader* reader, bool streaming);
    // Returns a lent slot to the pool.
    void freeBuffer(sAudioBuffer* slot);

    // Free slots (for the sound error screen and tests).
    size_t GetFreeSlotCount();

    ALCdevice* GetDevice() const { return m_device; }
    ALCcontext* GetContext() const { return m_context; }

    // The device was opened at construction; false means silence for the
    // whole run.
    bool m_bDeviceOpened = false;

    // How the next back end reaches its device; null restores the system's
    // default output (alcOpenDevice(NULL)).
    static void SetDeviceOpener(tSoundDeviceOpener opener);
    // The thread's wait between passes (default kTickInterval); takes effect
    // from the next wait.
    static void SetTickInterval(unsigned long ms);

private:
    cCallback<bool> m_update;
    std::atomic<bool> m_deviceReady{false};
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    cCriticalSection m_deviceLock;
    cCriticalSection m_poolLock;
    cEvent m_wake;
    std::vector<sAudioBuffer*> m_pool;  // free slots, used last in, first out
    cCallback<bool> m_activateHandler;

    static std::atomic<tSoundDeviceOpener> s_opener;
    static std::atomic<unsigned long> s_tickInterval;
};

#pragma once
// cMagicEmitter: the game's handle on one running particle-kit emitter.
//
// Load takes the named emitter of a loaded kit file and makes a private copy
// of it in the kit (each effect on screen runs its own copy).  On top of the
// kit the emitter keeps a start delay counted by the game, a play / stop /
// interrupt state, the game's clock in seconds (the kit counts milliseconds)
// and the mapping of the engine's y-up matrices onto the kit's y-down plane.
//
// States by (playing, started): idle (false, false); waiting (true, false):
// played with a delay that has not run out; running (true, true).  A started
// run the kit reports finished, or Stop, goes back to idle.
//
// Every call but Load and Unload is made while the caller holds the kit lock
// (cMagicEmitterManager); Load and Unload take it themselves.
//
//     cMagicEmitter e;
//     e.Load(file, "");                      // the file's emitter
//     cMagicEmitterManager::ScopedLock lock;
//     e.SetTransform(object->geometry().GetWorldMatrix());
//     e.Play();
//     e.Update(dt);                          // seconds
//     e.Unload();
#include <string>

#include "magic_emitter_resource.h"
#include "math_lib.h"
#include "resource_manager.h"

class cMagicEmitter {
public:
    cMagicEmitter() = default;
    cMagicEmitter(const cMagicEmitter&) = delete;
    cMagicEmitter& operator=(const cMagicEmitter&) = delete;

    // The matrix diag(1, -1, 1, 1) between the kit's y-down plane and the
    // engine's y-up space.
    static const cMatrix4x4 g_RightHandToLeftHand;

    // Copies the file's emitter `name` (the file's first when the name is
    // not there); a file without emitters leaves the handle as it was.  Both
    // modes of the copy become 0 (moving it moves only where new particles
    // are born).  Answers the handle.
    int Load(const res_ptr<cMagicEmitterResource>& file, const std::string& name);
    // Gives the copy back to the kit.
    void Unload();

    // Kit position (m[12], -m[13]); direction atan2(m[1], m[5]) in degrees.
    void SetTransform(const cMatrix4x4& m);
    // Starts from the beginning (at once without delay, else once the delay
    // has run out).
    void Play();
    void Stop();
    // Advances by dt seconds; true while the emitter runs.  The update that
    // ends the delay restarts the kit emitter without advancing it.
    bool Update(float dt);
    // Waiting out the delay counts as playing.
    bool IsPlaying() const;
    // Delay plus the kit emitter's duration, in seconds.
    float GetLength() const;
    // Moves the kit emitter to t - delay seconds (0 at least); the state
    // stays.
    void SetTime(float t);
    float GetTime() const { return m_time; }
    // Passes the interrupt to a started emitter; an interrupt while waiting
    // stops it.
    void SetInterrupt(bool interrupt);
    // The kit emitter's name in lower case ("" and an error when it has none).
    std::string GetName() const;

    int GetHandle() const { return m_hEmitter; }
    bool IsStarted() const { return m_bStarted; }
    float GetDelay() const { return m_delay; }
    void SetDelay(float seconds) { m_delay = seconds; }

private:
    bool m_bPlaying = false;
    bool m_bStarted = false;
    float m_delay = 0.f;
    float m_time = 0.f;
    int m_hEmitter = 0;
};

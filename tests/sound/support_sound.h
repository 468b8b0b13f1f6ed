#pragma once
// The sound tests' world: fresh singletons, sounds written into a scratch
// folder and mounted, a media clock moved by hand, ticks driven by the test
// (the sound thread never ticks by itself), and an audio device chosen per
// test: OpenAL Soft's loopback device, which renders what is heard on demand
// (stereo float at 22050 Hz), its null output, or none at all.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <vector>

#include <functional>

#include "support_loopback.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "sound_impl.h"
#include "sound_resource.h"
#include "stderr_capture.h"
#include "support_sound_files.h"

using testsound::ManualClock;

class cSnd;
class cStream;

// Tells the application's activation handlers about a new state, as the
// application does when it becomes active or resigns.
void FireActivation(bool active);

// Polls until `done` answers true or the time is up; answers the last answer.
bool WaitFor(const std::function<bool()>& done, double seconds = 5.0);

// A memory stream holding the bytes (for the readers).
cStream* StreamOf(const std::string& bytes);

// Levels of rendered stereo frames.
struct Level {
    float rms = 0.0f;   // over every sample
    float peak = 0.0f;  // largest magnitude
};
Level LevelOf(const std::vector<float>& samples, size_t from = 0, size_t count = static_cast<size_t>(-1));

enum class AudioDevice {
    Loopback,  // rendered on demand by Render()
    Null,      // OpenAL Soft's silent output, mixing in real time
    None,      // opening fails
};

class SoundTest : public ::testing::Test {
protected:
    static constexpr int kRate = cSoundImpl::kMixingRate;

    void SetUp() override;
    void TearDown() override;

    // Builds the sound device (once per test) on the chosen device.
    cSnd* Start(AudioDevice device = AudioDevice::Loopback);
    cSnd* Snd();

    // Writes "<name>.<ext>" into the mounted folder; the sound is then
    // reachable as res_ptr<cSoundResource>(name).
    void AddSound(const std::string& name, const std::string& ext, const std::string& bytes);
    res_ptr<cSoundResource> Sound(const std::string& name) { return res_ptr<cSoundResource>(name); }
    // Mounts the folder (after the sounds were added).
    void Mount();

    // Advances the clock by dt and runs one tick of the sound thread.
    void Tick(float dt);
    // Renders that many seconds from the loopback device (interleaved
    // stereo floats).
    std::vector<float> Render(double seconds);

    // Starts the device, then plays one more looped sound than the pool has
    // slots (`slots`): the last stays silent and finishes at its first tick,
    // the others play on.
    void CheckPoolRunsOutAt(size_t slots);

    ManualClock clock;
    ScratchDir dir{"sound_test"};
    bool mounted = false;
};

#pragma once
// The sound tests' world: fresh singletons, sounds written into a scratch
// folder and mounted, the application's clock moved by hand, ticks driven by the test
// (the sound thread never ticks by itself), and an audio device chosen per
// test: OpenAL Soft's loopback device, which renders what is heard on demand
// (stereo float at 22050 Hz), its null output, or none at all.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support_loopback.h"
#include "base_app.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "sound_impl.h"
#include "sound_resource.h"
#include "stderr_capture.h"
#include "support_sound_files.h"

using testsound::ManualClock;

class cSnd;
class cStream;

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

    // Tells the application it became active or resigned, as the
    // platform's main thread does (under the pause lock); the application
    // runs its frame loop on a game thread of its own from the first call,
    // with a game that does nothing, so the change reaches the handlers as
    // in the game.
    void FireActivation(bool active);

    // Advances the clock by dt and runs one tick of the sound thread.
    void Tick(float dt);
    // Renders that many seconds from the loopback device (interleaved
    // stereo floats).
    std::vector<float> Render(double seconds);

    // Starts the device, then plays one more looped sound than the pool has
    // slots (`slots`): the last stays silent and finishes at its first tick,
    // the others play on.
    void CheckPoolRunsOutAt(size_t slots);

    // The game of the application's frame loop: it does nothing and, once
    // asked to, ends the loop the way a game does (Update answers false).
    class IdleGame : public cGameBaseApp {
    public:
        bool IsGraphicsReady() override { return true; }
        bool Update(float) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !quit.load();
        }
        std::atomic<bool> quit{false};
        void Render() override {}
        void GameDidBecomeActive() override {}
        void GameWillGoBackground() override {}
    };

    ManualClock clock;
    ScratchDir dir{"sound_test"};
    bool mounted = false;
    IdleGame m_game;
    std::thread m_gameThread;
};

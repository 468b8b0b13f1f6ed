/*
 * Builds a sound engine for each test and lets the test drive it by hand. Set-up clears the
 * singletons, makes the tick interval infinite and gives the application the test's clock, so
 * sound moves on by explicit ticks. A test chooses the device first, then adds files, mounts them
 * and creates players. Teardown ends the game thread before it deletes the singletons that thread
 * uses, then puts the shared settings back.
 */
#include "support_sound.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "base_app.h"
#include "iphone_application.h"
#include "platform_linux.h"
#include "singleton.h"
#include "sound_device.h"
#include "sound_player.h"
#include "stream.h"

namespace {

ALCdevice* OpenNull(std::vector<ALCint>&) { return alcOpenDevice(nullptr); }

ALCdevice* OpenNothing(std::vector<ALCint>&) { return nullptr; }

}  // namespace

bool WaitFor(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // Asks once more at the deadline, so a condition that came true during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

cStream* StreamOf(const std::string& bytes)
{
    cMemoryStream* stream = new cMemoryStream();
    stream->write(bytes.data(), bytes.size());
    stream->seek(0, SEEK_OFFSET_BEGIN);
    return stream;
}

Level LevelOf(const std::vector<float>& samples, size_t from, size_t count)
{
    Level level;
    // A count of -1 means up to the end and is tested first, because from + count would wrap: 10
    // plus the largest size_t is 9.
    const size_t end = count == static_cast<size_t>(-1) ? samples.size() : std::min(samples.size(), from + count);
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < end; ++i, ++n) {
        sum += static_cast<double>(samples[i]) * samples[i];
        level.peak = std::max(level.peak, std::fabs(samples[i]));
    }
    // A start at or past the end leaves n at 0, which must not become a divisor; the level is then
    // silence.
    level.rms = n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
    return level;
}

void SoundTest::SetUp()
{
    SingletoneManager::process().DeleteAll();
    SetOtherAudioPlaying(false);
    cSoundImpl::SetTickInterval(INFINITE);
    // The application exists before the sound device, as at start-up, so
    // it outlives the device in the teardown; its clock is the one the
    // sound thread advances on.
    Singletone<ciPhoneApplication>::instance()->SetClock(&clock);
    Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
}

void SoundTest::TearDown()
{
    // The thread is there only if a test fired an activation. It runs inside the application, so
    // it has to finish before the singletons go.
    if (m_gameThread.joinable()) {
        m_game.quit = true;
        m_gameThread.join();
    }
    SingletoneManager::process().DeleteAll();
    cSoundImpl::SetDeviceOpener(nullptr);
    cSoundImpl::SetTickInterval(cSoundImpl::kTickInterval);
    SetOtherAudioPlaying(false);
    testsound::ForgetLoopback();
}

void SoundTest::FireActivation(bool active)
{
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    if (!m_gameThread.joinable()) {
        m_gameThread = std::thread([this, app] { app->Run(&m_game); });
        // Waits until the application runs and is active, so that its start-up cannot undo the
        // state set below.
        ASSERT_TRUE(WaitFor([app] { return app->is_runned() && app->is_activated(); }));
    }
    cCriticalSectionLock pause(app->GetPauseLock());
    app->SetActivatedInternal(active);
}

cSnd* SoundTest::Start(AudioDevice device)
{
    // Set ahead of the instance call, so that an engine created there already opens the chosen
    // device.
    cSoundImpl::SetDeviceOpener(device == AudioDevice::Loopback ? testsound::OpenLoopback
                                : device == AudioDevice::Null   ? OpenNull
                                                                : OpenNothing);
    return Singletone<cSnd>::instance();
}

cSnd* SoundTest::Snd() { return Singletone<cSnd>::instance(); }

void SoundTest::AddSound(const std::string& name, const std::string& ext, const std::string& bytes)
{
    dir.Write("sounds/" + name + "." + ext, bytes);
}

void SoundTest::Mount()
{
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(dir.Abs("sounds")));
    mounted = true;
}

void SoundTest::Tick(float dt)
{
    clock.Advance(dt);
    Snd()->update_sound(true);
}

std::vector<float> SoundTest::Render(double seconds) { return testsound::RenderLoopback(seconds); }

void SoundTest::CheckPoolRunsOutAt(size_t slots)
{
    Start();
    AddSound("blip", "wav", testsound::WaveBytes(testsound::SquareWave(kRate / 10, 1, kRate, 16384), 8));
    Mount();
    res_ptr<cSoundResource> blip = Sound("blip");
    blip->Cache(true);  // one buffer a player, no staging blocks
    EXPECT_EQ(Snd()->m_soundImpl.GetFreeSlotCount(), slots);
    std::vector<cSoundPlayer*> players;
    // Runs slots + 1 times: with 4 slots, five players start and the fifth finds none free.
    for (size_t i = 0; i <= slots; ++i) {
        players.push_back(Snd()->create_player(blip, false));
        players.back()->set_looped(true);
        players.back()->play(0.0f);
    }
    EXPECT_EQ(Snd()->m_soundImpl.GetFreeSlotCount(), 0u);
    EXPECT_FALSE(players.back()->has_slot());
    EXPECT_TRUE(players.back()->is_playing());  // until its first tick
    Tick(0.2f);
    EXPECT_TRUE(players.back()->is_finished());
    size_t playing = 0;
    for (size_t i = 0; i < slots; ++i)
        playing += players[i]->is_playing() ? 1 : 0;
    EXPECT_EQ(playing, slots);
    EXPECT_GT(LevelOf(Render(0.1)).rms, 0.1f);
    Snd()->DeletePlayer(players[0]);
    EXPECT_EQ(Snd()->m_soundImpl.GetFreeSlotCount(), 1u);
    // The finished player without a slot still counts: with 4 slots, three play on and one is
    // finished, which makes 4.
    EXPECT_EQ(Snd()->GetPlayerCount(false), slots);
}

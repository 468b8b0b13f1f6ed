// The sound device and its back end: master volumes from the settings, the
// other-audio flag, players made while the application is inactive, an audio
// interruption, the slot pool running out, and a run without any device.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game_variables.h"
#include "iphone_application.h"
#include "platform_linux.h"
#include "singleton.h"
#include "sound_device.h"
#include "sound_manager.h"
#include "sound_player.h"
#include "support_sound.h"

using namespace testsound;

namespace {

constexpr int16_t kAmplitude = 16384;  // stereo square of level 0.5

class DeviceTest : public SoundTest {
protected:
    void AddTestSounds()
    {
        AddSound("loop3", "wav", WaveBytes(SquareWave(3 * kRate, 2, kRate, kAmplitude)));
        AddSound("blip", "wav", WaveBytes(SquareWave(kRate / 10, 1, kRate, kAmplitude), 8));
        Mount();
    }
    cSoundPlayer* Playing(const char* name, bool music, bool looped = true)
    {
        cSoundPlayer* p = Snd()->create_player(Sound(name), music);
        EXPECT_NE(p, nullptr);
        p->set_looped(looped);
        p->play(0.0f);
        return p;
    }
    float HeardLevel()
    {
        Render(0.02);  // a new gain ramps in over one mixed block
        return LevelOf(Render(0.03)).rms;
    }
    static void SetSetting(const char* name, const char* text)
    {
        Singletone<cGameVariables>::instance()->m_properties.Set(name, text);
    }
    static std::string Setting(const char* name)
    {
        return Singletone<cGameVariables>::instance()->GetVariable(name);
    }
};

TEST_F(DeviceTest, MasterVolumesFollowTheSettingsInWholePercent)
{
    Start();
    AddTestSounds();
    EXPECT_FLOAT_EQ(Snd()->GetMasterVolume(true), 0.7f);
    EXPECT_FLOAT_EQ(Snd()->GetMasterVolume(false), 0.7f);
    const std::vector<std::string>& saved = Singletone<cGameVariables>::instance()->GetSavedNames();
    for (const char* name : {"music_volume", "sound_volume"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), name), saved.end()) << name;

    cSoundPlayer* music = Playing("loop3", true);
    cSoundPlayer* sound = Playing("loop3", false);
    sound->set_volume(0.5f);
    struct Case {
        const char* setting;
        const char* text;
        float music, sound;     // master volumes afterwards
        const char* readBack;
    } cases[] = {
        {"sound_volume", "0.35", 0.7f, 0.35f, "0.350000"},
        {"music_volume", "0.530000", 0.52f, 0.35f, "0.520000"},  // 0.53f × 100 is 52.999996
        {"music_volume", "0.520000", 0.52f, 0.35f, "0.520000"},  // settled
        {"music_volume", "0.590000", 0.58f, 0.35f, "0.580000"},
        {"sound_volume", "1", 0.58f, 1.0f, "1.000000"},
        {"sound_volume", "0", 0.58f, 0.0f, "0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " = " + c.text);
        SetSetting(c.setting, c.text);
        EXPECT_FLOAT_EQ(Snd()->GetMasterVolume(true), c.music);
        EXPECT_FLOAT_EQ(Snd()->GetMasterVolume(false), c.sound);
        EXPECT_EQ(Setting(c.setting), c.readBack);
        EXPECT_FLOAT_EQ(music->gain(), c.music);
        EXPECT_FLOAT_EQ(sound->gain(), 0.5f * c.sound);
    }
    EXPECT_NEAR(HeardLevel(), 0.5f * 0.58f, 0.01f);  // the music alone
}

// While another program's audio plays every gain applied is 0; the players
// run on and are heard again from the next activation once it stops.
TEST_F(DeviceTest, OtherAudioSilencesThePlayersUntilTheNextActivation)
{
    Start();
    AddTestSounds();
    cSoundPlayer* steady = Playing("loop3", false);
    SetOtherAudioPlaying(true);
    EXPECT_EQ(Snd()->GetMasterVolume(true), 0.0f);
    EXPECT_EQ(Snd()->GetMasterVolume(false), 0.0f);
    cSoundPlayer* fading = Snd()->create_player(Sound("loop3"), true);
    fading->set_looped(true);
    fading->play(1.0f);
    // An unchanged setting touches no player; a changed one applies gain 0.
    SetSetting("sound_volume", "0.7");
    EXPECT_FLOAT_EQ(steady->gain(), 0.7f);
    SetSetting("sound_volume", "0.6");
    EXPECT_EQ(steady->gain(), 0.0f);
    Tick(0.5f);
    EXPECT_EQ(fading->gain(), 0.0f);
    EXPECT_LT(HeardLevel(), 1e-4f);
    EXPECT_TRUE(steady->is_playing());
    EXPECT_TRUE(fading->is_playing());

    SetOtherAudioPlaying(false);
    FireActivation(false);
    FireActivation(true);
    EXPECT_FLOAT_EQ(steady->gain(), 0.6f);
    EXPECT_FLOAT_EQ(fading->gain(), 0.5f * 0.7f);
    EXPECT_GT(HeardLevel(), 0.3f);
}

TEST_F(DeviceTest, PlayersMadeWhileInactiveStaySilentUntilActivation)
{
    Start();
    AddTestSounds();
    FireActivation(false);
    cSoundPlayer* p = Playing("loop3", false);
    EXPECT_EQ(p->state(), SOUND_PLAYER_PLAYING);
    EXPECT_LT(HeardLevel(), 1e-4f);
    Tick(0.2f);
    EXPECT_LT(HeardLevel(), 1e-4f);
    FireActivation(true);
    EXPECT_NEAR(HeardLevel(), 0.5f * 0.7f, 0.01f);
}

// Resigning as the shell does (the device released, then the application
// deactivated) and coming back: the players pause where they are and go on
// from there, their queues intact.
TEST_F(DeviceTest, AnInterruptionPausesThePlayersAndResumesWhereTheyStood)
{
    Start();
    AddTestSounds();
    cSoundPlayer* streaming = Playing("loop3", false);
    Render(0.5);
    Tick(0.2f);
    const float before = streaming->time();
    EXPECT_NEAR(before, 0.5f, 0.01f);

    Snd()->RestoreDevice(false);
    FireActivation(false);
    EXPECT_LT(LevelOf(Render(0.4)).peak, 1e-4f);
    Tick(0.2f);

    Snd()->RestoreDevice(true);
    FireActivation(true);
    EXPECT_NEAR(streaming->time(), before, 0.01f);
    EXPECT_EQ(streaming->queued_buffers(), 3);
    EXPECT_NEAR(HeardLevel(), 0.5f * 0.7f, 0.01f);
    EXPECT_NEAR(streaming->time(), before + 0.05f, 0.01f);
}

TEST_F(DeviceTest, ThePoolRunsOutAtTheDefault256Slots) { CheckPoolRunsOutAt(256); }

// A slot lent again keeps nothing of the sound before it.
TEST_F(DeviceTest, ASlotIsPreparedForEachSoundsFormat)
{
    Start();
    AddSound("mono8", "wav", WaveBytes(SquareWave(100, 1, 11025, 1000), 8));
    AddSound("stereo16", "wav", WaveBytes(SquareWave(100, 2, 44100, 1000), 16));
    Mount();
    cSoundImpl& impl = Snd()->m_soundImpl;
    res_ptr<cSoundResource> a = Sound("mono8"), b = Sound("stereo16");
    sAudioBuffer* slot = impl.createBuffer(a->GetReader(), true);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->format, AL_FORMAT_MONO8);
    EXPECT_EQ(slot->rate, 11025);
    EXPECT_EQ(slot->blocks[0].size(), 11025u);
    impl.freeBuffer(slot);
    sAudioBuffer* again = impl.createBuffer(b->GetReader(), true);
    EXPECT_EQ(again, slot);  // last in, first out
    EXPECT_EQ(again->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(again->rate, 44100);
    for (const auto& block : again->blocks)
        EXPECT_EQ(block.size(), 44100u * 4);
    EXPECT_EQ(alIsSource(again->source), AL_TRUE);
    impl.freeBuffer(again);
}

TEST_F(DeviceTest, PlayersLeaveTheirListWhenDeleted)
{
    Start();
    AddTestSounds();
    cSoundPlayer* music = Playing("loop3", true);
    cSoundPlayer* sound = Playing("blip", false);
    EXPECT_EQ(Snd()->GetPlayerCount(true), 1u);
    EXPECT_EQ(Snd()->GetPlayerCount(false), 1u);
    EXPECT_TRUE(music->is_music());
    EXPECT_FALSE(sound->is_music());
    Snd()->DeletePlayer(music);
    EXPECT_EQ(Snd()->GetPlayerCount(true), 0u);
    Snd()->DeletePlayer(sound);
    EXPECT_EQ(Snd()->GetPlayerCount(false), 0u);
    Snd()->DeletePlayer(nullptr);
    int notAPlayer = 0;
    EXPECT_FALSE(Snd()->release_player(reinterpret_cast<cSoundPlayer*>(&notAPlayer)));
    // Nothing to play: no player.
    EXPECT_EQ(Snd()->create_player(res_ptr<cSoundResource>(), false), nullptr);
}

// The system's default output (OpenAL Soft's null output here) at the
// mixing rate asked for: a short effect plays out in real time and the
// manager deletes it.
TEST_F(DeviceTest, TheDefaultOutputMixesAt22050HzAndPlaysEffectsOut)
{
    cSoundImpl::SetTickInterval(10);
    cSoundImpl::SetDeviceOpener(nullptr);
    Singletone<cSnd>::instance();
    ASSERT_TRUE(Snd()->m_soundImpl.m_bDeviceOpened);
    ALCint rate = 0;
    alcGetIntegerv(Snd()->m_soundImpl.GetDevice(), ALC_FREQUENCY, 1, &rate);
    EXPECT_EQ(rate, 22050);
    AddTestSounds();
    cSoundManager* sounds = Singletone<cSoundManager>::instance();
    res_ptr<cSoundResource> blip = Sound("blip");
    sounds->PlaySound(blip, false, 0.0f, 1.0f);
    EXPECT_TRUE(sounds->IsPlaying(blip));
    EXPECT_TRUE(WaitFor([&] { return !sounds->IsPlaying(blip); }));
    sounds->Update();
    EXPECT_EQ(sounds->GetEffectCount(), 0u);
}

// No device: the game runs silent.  Players are made, the thread ticks them
// to their end and the manager deletes them; nothing is ever lent.
TEST_F(DeviceTest, WithoutADeviceEverythingRunsSilent)
{
    cSoundImpl::SetTickInterval(10);
    StderrCapture log;
    Start(AudioDevice::None);
    EXPECT_NE(log.Text().find("cSoundImpl: Error!! Unable Initialize sound device!"), std::string::npos);
    EXPECT_FALSE(Snd()->m_soundImpl.m_bDeviceOpened);
    EXPECT_EQ(Snd()->m_soundImpl.GetFreeSlotCount(), 0u);
    AddTestSounds();

    cSoundManager* sounds = Singletone<cSoundManager>::instance();
    res_ptr<cSoundResource> loop = Sound("loop3");
    sounds->PlaySound(loop, true, 0.0f, 1.0f);
    sounds->PlayMusic(loop, 1.1f, 1.0f, true);
    EXPECT_EQ(sounds->GetEffectCount(), 1u);
    EXPECT_TRUE(WaitFor([&] { return !sounds->IsPlaying(loop); }));
    sounds->Update();
    EXPECT_EQ(sounds->GetEffectCount(), 0u);
    ASSERT_EQ(sounds->GetMusic().size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return sounds->GetMusic().front().player->is_finished(); }));
    Snd()->RestoreDevice(false);
    Snd()->RestoreDevice(true);
    FireActivation(false);
    FireActivation(true);
}

// The game thread makes, plays, stops and deletes players while the sound
// thread ticks them and the device plays them.
TEST_F(DeviceTest, PlayersComeAndGoWhileTheThreadTicks)
{
    cSoundImpl::SetTickInterval(1);
    Start();
    AddTestSounds();
    res_ptr<cSoundResource> loop = Sound("loop3"), blip = Sound("blip");
    std::vector<cSoundPlayer*> live;
    for (int round = 0; round < 300; ++round) {
        cSoundPlayer* p = Snd()->create_player(round % 3 ? loop : blip, round % 5 == 0);
        p->set_looped(round % 2 == 0);
        p->play(round % 4 ? 0.0f : 0.3f);
        live.push_back(p);
        if (round % 7 == 0)
            live[live.size() / 2]->stop(0.2f);
        if (live.size() > 12) {
            Snd()->DeletePlayer(live.front());
            live.erase(live.begin());
        }
        clock.Advance(0.05);
        Render(0.05);
        if (round % 50 == 0) {
            FireActivation(false);
            FireActivation(true);
        }
    }
    for (cSoundPlayer* p : live)
        Snd()->DeletePlayer(p);
    EXPECT_EQ(Snd()->GetPlayerCount(false) + Snd()->GetPlayerCount(true), 0u);
    EXPECT_EQ(Snd()->m_soundImpl.GetFreeSlotCount(), 256u);
}

struct TickCounter {
    std::atomic<int> calls{0};
    void OnTick(bool) { ++calls; }
};

// The thread's passes call the update only while the sound device is
// whole: from the end of its construction to the start of its destruction.
TEST_F(DeviceTest, TheSoundThreadTicksOnlyWhileTheDeviceIsReady)
{
    cSoundImpl::SetDeviceOpener([](std::vector<ALCint>&) -> ALCdevice* { return nullptr; });
    cSoundImpl::SetTickInterval(2);
    TickCounter counter;
    cSoundImpl backend;
    backend.SetUpdateCallback(MakeCallback(&counter, &TickCounter::OnTick));
    backend.RunThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(counter.calls.load(), 0);
    backend.SetDeviceReady(true);
    EXPECT_TRUE(WaitFor([&] { return counter.calls.load() >= 3; }));
    backend.SetDeviceReady(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a pass under way ends
    const int seen = counter.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counter.calls.load(), seen);
    backend.terminate();
}

// A device made before the application (it makes the application itself)
// still goes first in the teardown: its thread reads the application's
// clock on every pass, and the application must not die under it.
TEST_F(DeviceTest, ADeviceThatMadeTheApplicationGoesBeforeIt)
{
    SingletoneManager::process().DeleteAll();
    ASSERT_FALSE(Singletone<ciPhoneApplication>::m_bReady);
    cSoundImpl::SetTickInterval(1);
    cSnd* device = Start(AudioDevice::Null);
    ASSERT_TRUE(Singletone<ciPhoneApplication>::m_bReady);
    const std::vector<SingletoneBase*> order = SingletoneManager::process().GetOrder();
    const auto deviceAt = std::find(order.begin(), order.end(), static_cast<SingletoneBase*>(device));
    const auto appAt = std::find(order.begin(), order.end(),
                                 static_cast<SingletoneBase*>(Singletone<ciPhoneApplication>::sm_pInstance));
    ASSERT_NE(deviceAt, order.end());
    ASSERT_NE(appAt, order.end());
    EXPECT_LT(deviceAt, appAt) << "the application would die under the sound thread";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread ticks meanwhile
    SingletoneManager::process().DeleteAll();
    EXPECT_FALSE(Singletone<ciPhoneApplication>::m_bReady) << "the teardown made the application again";
}

}  // namespace

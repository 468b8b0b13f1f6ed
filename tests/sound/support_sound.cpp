#include "support_sound.h"

#include <AL/alext.h>

#include <cmath>

#include "base_app.h"
#include "platform_linux.h"
#include "singleton.h"
#include "sound_device.h"
#include "sound_player.h"
#include "stream.h"

namespace {

// The handler list is the application's own; the application fires it when
// its activation changes.
struct ActivationAccess : BaseApp {
    static cHandlerList<bool> BaseApp::*Handlers() { return &ActivationAccess::m_activateHandlers; }
};

ALCdevice* g_loopback = nullptr;
std::vector<ALCint> g_extraAttributes;

ALCdevice* OpenLoopback(std::vector<ALCint>& attributes)
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    g_loopback = open ? open(nullptr) : nullptr;
    attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT, ALC_FREQUENCY, cSoundImpl::kMixingRate});
    attributes.insert(attributes.end(), g_extraAttributes.begin(), g_extraAttributes.end());
    return g_loopback;
}

ALCdevice* OpenNull(std::vector<ALCint>& attributes)
{
    attributes.insert(attributes.end(), g_extraAttributes.begin(), g_extraAttributes.end());
    return alcOpenDevice(nullptr);
}

ALCdevice* OpenNothing(std::vector<ALCint>&) { return nullptr; }

}  // namespace

void FireActivation(bool active) { (GetApplication()->*ActivationAccess::Handlers()).Fire(active); }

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
    const size_t end = count == static_cast<size_t>(-1) ? samples.size() : std::min(samples.size(), from + count);
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < end; ++i, ++n) {
        sum += static_cast<double>(samples[i]) * samples[i];
        level.peak = std::max(level.peak, std::fabs(samples[i]));
    }
    level.rms = n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
    return level;
}

void SoundTest::SetUp()
{
    SingletoneManager::process().DeleteAll();
    SetMediaClock(&clock);
    SetOtherAudioPlaying(false);
    cSoundImpl::SetTickInterval(INFINITE);
    // The application exists before the sound device, as at start-up, so
    // it outlives the device in the teardown.
    GetApplication();
    Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
}

void SoundTest::TearDown()
{
    SingletoneManager::process().DeleteAll();
    cSoundImpl::SetDeviceOpener(nullptr);
    cSoundImpl::SetTickInterval(cSoundImpl::kTickInterval);
    SetMediaClock(nullptr);
    SetOtherAudioPlaying(false);
    g_loopback = nullptr;
    g_extraAttributes.clear();
}

cSnd* SoundTest::Start(AudioDevice device, const std::vector<ALCint>& extra)
{
    g_extraAttributes = extra;
    cSoundImpl::SetDeviceOpener(device == AudioDevice::Loopback ? OpenLoopback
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

std::vector<float> SoundTest::Render(double seconds)
{
    std::vector<float> out;
    if (!g_loopback)
        return out;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(g_loopback, "alcRenderSamplesSOFT"));
    const ALCsizei frames = static_cast<ALCsizei>(std::lround(seconds * kRate));
    out.resize(static_cast<size_t>(frames) * 2);
    render(g_loopback, out.data(), frames);
    return out;
}

void SoundTest::CheckPoolRunsOutAt(size_t slots)
{
    Start();
    AddSound("blip", "wav", testsound::WaveBytes(testsound::SquareWave(kRate / 10, 1, kRate, 16384), 8));
    Mount();
    res_ptr<cSoundResource> blip = Sound("blip");
    blip->Cache(true);  // one buffer a player, no staging blocks
    EXPECT_EQ(Snd()->m_soundImpl.GetFreeSlotCount(), slots);
    std::vector<cSoundPlayer*> players;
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
    EXPECT_EQ(Snd()->GetPlayerCount(false), slots);
}

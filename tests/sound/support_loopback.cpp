/*
 * Keeps the last opened loopback device in one pointer, so that the sound back end can open it and
 * a test can later pull samples from the same device. Opening has to come before rendering;
 * forgetting drops the pointer and does not close the device.
 */
#include "support_loopback.h"

#include <AL/alext.h>

#include <cmath>

#include "sound_impl.h"

namespace testsound {

namespace {
ALCdevice* g_loopback = nullptr;
}  // namespace

ALCdevice* OpenLoopback(std::vector<ALCint>& attributes)
{
    // An extension function, looked up at run time: without it the device stays null.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    g_loopback = open ? open(nullptr) : nullptr;
    attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT, ALC_FREQUENCY, cSoundImpl::kMixingRate});
    return g_loopback;
}

ALCdevice* LoopbackDevice() { return g_loopback; }

void ForgetLoopback() { g_loopback = nullptr; }

std::vector<float> RenderLoopback(double seconds)
{
    std::vector<float> out;
    if (!g_loopback)
        return out;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(g_loopback, "alcRenderSamplesSOFT"));
    const ALCsizei frames = static_cast<ALCsizei>(std::lround(seconds * cSoundImpl::kMixingRate));
    out.resize(static_cast<size_t>(frames) * 2);
    render(g_loopback, out.data(), frames);
    return out;
}

}  // namespace testsound

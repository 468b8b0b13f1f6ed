/*
 * Owns the OpenAL device and context, a pool of slots holding a source and its buffers, and the
 * thread that drives playback. The constructor opens the device and fills the pool; createBuffer
 * takes a slot out for a player and freeBuffer puts it back, both under the pool lock. The thread
 * calls the update callback once the device is marked ready, then sleeps until the next tick or
 * until it is told to end. terminate() has to come before destruction, because the slots and the
 * context go while nothing else may use them.
 */
#include "sound_impl.h"

#include <AL/alext.h>

#include <algorithm>

#include "base_app.h"
#include "log.h"
#include "sound_player.h"
#include "sound_resource.h"

// Read once, in the constructor, so an opener set later has no effect on a device that exists
// already.
std::atomic<tSoundDeviceOpener> cSoundImpl::s_opener{nullptr};
// Read again before every wait, so a new interval counts from the next tick.
std::atomic<unsigned long> cSoundImpl::s_tickInterval{cSoundImpl::kTickInterval};

namespace {

ALCdevice* OpenDefaultDevice(std::vector<ALCint>&) { return alcOpenDevice(nullptr); }

void LogContextError(ALCdevice* device)
{
    const ALCenum error = alcGetError(device);
    if (error != ALC_NO_ERROR)
        LOG_ERROR("OpenALC error: %s\n", alcGetString(device, error));
}

// The device pause of ALC_SOFT_pause_device, looked up once per device.
template <class F>
F DeviceFunction(ALCdevice* device, const char* name)
{
    if (device == nullptr || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device"))
        return nullptr;
    return reinterpret_cast<F>(alcGetProcAddress(device, name));
}

}  // namespace

void cSoundImpl::SetDeviceOpener(tSoundDeviceOpener opener) { s_opener.store(opener); }

void cSoundImpl::SetTickInterval(unsigned long ms) { s_tickInterval.store(ms); }

// A device that fails to open does not stop construction: the pool stays empty, and createBuffer
// then answers null.
cSoundImpl::cSoundImpl() : m_wake(false, true)
{
    // The phone's audio-session set-up has no counterpart here.
    std::vector<ALCint> attributes;
    tSoundDeviceOpener opener = s_opener.load();
    // The opener may add context attributes of its own to the list.
    m_device = (opener ? opener : OpenDefaultDevice)(attributes);
    m_bDeviceOpened = m_device != nullptr;
    if (!m_bDeviceOpened)
        LOG_ERROR("cSoundImpl: Error!! Unable Initialize sound device!");

    // The mixing rate is asked for when the context is made.
    bool rateGiven = false;
    // The attributes are key and value pairs, so the walk looks at the even entries. With one pair
    // the size is 2: i = 0 passes (1 < 2) and i = 2 ends it. An empty list is never entered.
    for (size_t i = 0; i + 1 < attributes.size(); i += 2)
        rateGiven = rateGiven || attributes[i] == ALC_FREQUENCY;
    if (!rateGiven)
        attributes.insert(attributes.end(), {ALC_FREQUENCY, kMixingRate});
    // The zero ends the list for alcCreateContext, so it goes in after the last pair.
    attributes.push_back(0);
    if (m_device) {
        m_context = alcCreateContext(m_device, attributes.data());
        LogContextError(m_device);
        alcMakeContextCurrent(m_context);
        LogContextError(m_device);
    }

    alListenerf(AL_GAIN, 1.0f);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);

    m_activateHandler = MakeCallback(this, &cSoundImpl::OnActivate);
    GetApplication()->AddActivateHandler(m_activateHandler);

    // The first slot that cannot be made ends the loop, so the pool may hold fewer than kMaxSlots.
    if (m_bDeviceOpened && m_context) {
        for (int i = 0; i < kMaxSlots; ++i) {
            sAudioBuffer* slot = createEmptyBuffer();
            if (!slot)
                break;
            m_pool.push_back(slot);
        }
    }
}

cSoundImpl::~cSoundImpl()
{
    // The thread has to be over before the slots go. They are freed while the context is still
    // current, since deleting sources and buffers needs one; then the context is detached,
    // destroyed, and the device closed last.
    WaitForExit();
    GetApplication()->RemoveActivateHandler(m_activateHandler);
    for (sAudioBuffer* slot : m_pool)
        doFreeBuffer(slot);
    m_pool.clear();
    alcMakeContextCurrent(nullptr);
    if (m_context)
        alcDestroyContext(m_context);
    if (m_device)
        alcCloseDevice(m_device);
}

void cSoundImpl::terminate()
{
    Terminate();
    WaitForExit();
}

// One pass of the thread. The callback is skipped until SetDeviceReady(true), which cSnd calls at
// the end of its construction, and again after it is set to false.
bool cSoundImpl::ProcessThread()
{
    if (m_deviceReady.load() && m_update)
        m_update(true);
    if (!IsTerminated())
        m_wake.WaitForEvent(s_tickInterval.load());
    return true;
}

// Cuts the wait in ProcessThread short, so ending does not take a whole tick interval.
void cSoundImpl::OnTerminate() { m_wake.Set(); }

void cSoundImpl::RestoreDevice(bool restore)
{
    typedef void(ALC_APIENTRY * DeviceCall)(ALCdevice*);
    if (restore) {
        alcMakeContextCurrent(m_context);
        if (m_context)
            alcProcessContext(m_context);
        if (DeviceCall resume = DeviceFunction<DeviceCall>(m_device, "alcDeviceResumeSOFT"))
            resume(m_device);
    } else {
        // Pausing the device instead of detaching the context keeps the
        // sources reachable: the players' pauses that follow still apply and
        // their queues survive until the resume.
        if (DeviceCall pause = DeviceFunction<DeviceCall>(m_device, "alcDevicePauseSOFT"))
            pause(m_device);
        if (m_context)
            alcSuspendContext(m_context);
    }
    alcGetError(m_device);  // a loopback device cannot pause: nothing to report
}

void cSoundImpl::OnActivate(bool) {}

cSoundPlayer* cSoundImpl::createPlayer(const res_ptr<cSoundResource>& resource)
{
    if (resource.empty())
        return nullptr;
    // The new player holds no slot yet; it asks for one when it is resumed. cSnd puts it in its
    // list.
    return new cSoundPlayer(resource);
}

// The player's destructor gives back its slot and leaves the device's live list.
void cSoundImpl::DeletePlayer(cSoundPlayer* player) { delete player; }

sAudioBuffer* cSoundImpl::createEmptyBuffer()
{
    sAudioBuffer* slot = new sAudioBuffer();
    // Drops an older error, so the test below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &slot->source);
    if (alGetError() == AL_NO_ERROR) {
        alGenBuffers(sAudioBuffer::kBufferCount, slot->buffers);
        if (alGetError() == AL_NO_ERROR)
            return slot;
        alDeleteBuffers(sAudioBuffer::kBufferCount, slot->buffers);
        alDeleteSources(1, &slot->source);
    }
    alGetError();
    delete slot;
    return nullptr;
}

void cSoundImpl::doFreeBuffer(sAudioBuffer* slot)
{
    if (!slot)
        return;
    // Stopping marks the queued buffers as processed, which is what lets them be unqueued. The
    // source goes before the buffers, because a buffer still attached to a source cannot be
    // deleted.
    alSourceStop(slot->source);
    if (alIsSource(slot->source)) {
        ALint queued = 0;
        alGetSourcei(slot->source, AL_BUFFERS_QUEUED, &queued);
        std::vector<ALuint> names(static_cast<size_t>(std::max(queued, 0)));
        if (!names.empty())
            alSourceUnqueueBuffers(slot->source, queued, names.data());
        alDeleteSources(1, &slot->source);
    }
    alDeleteBuffers(sAudioBuffer::kBufferCount, slot->buffers);
    alGetError();
    delete slot;
}

// Takes a slot out of the pool and readies it for the reader's format. Null means no format, no
// device or no free slot, and the player has to cope with it.
sAudioBuffer* cSoundImpl::createBuffer(const cSoundFormatReader* reader, bool streaming)
{
    const sWaveFormat* format = reader ? reader->GetFormat() : nullptr;
    if (!format)
        return nullptr;
    sAudioBuffer* slot = nullptr;
    {
        // The lock covers just the pool: once taken out, the slot belongs to this caller and the
        // OpenAL work needs no lock.
        cCriticalSectionLock guard(m_poolLock);
        if (!m_bDeviceOpened || m_pool.empty())
            return nullptr;
        slot = m_pool.back();
        m_pool.pop_back();
    }
    // Fresh names, so nothing of the last sound's source state carries over.
    alDeleteSources(1, &slot->source);
    alDeleteBuffers(sAudioBuffer::kBufferCount, slot->buffers);
    alGenSources(1, &slot->source);
    alGenBuffers(sAudioBuffer::kBufferCount, slot->buffers);

    // Relies on the format constants following each other: mono 8, mono 16, stereo 8, stereo 16.
    // Stereo with 16 bits adds 2 + 1 and gives AL_FORMAT_STEREO16; a channel count other than 2 is
    // taken as mono.
    slot->format = AL_FORMAT_MONO8 + (format->channels == 2 ? 2 : 0) + (format->bitsPerSample == 16 ? 1 : 0);
    slot->rate = static_cast<int>(format->samplesPerSec);
    alSourcef(slot->source, AL_PITCH, 1.0f);
    alSource3f(slot->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(slot->source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // Relative at the origin keeps the source on the listener, so the sound is not placed in
    // space.
    alSourcei(slot->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alGetError();
    if (streaming) {
        // A block holds one second of sound, and fill_buffers counts a played block as that many
        // frames. A cached sound needs no blocks.
        for (std::vector<unsigned char>& block : slot->blocks)
            block.resize(format->avgBytesPerSec);
    }
    return slot;
}

// The caller has stopped the source and detached its buffers by now; createBuffer makes new names
// when the slot is next used.
void cSoundImpl::freeBuffer(sAudioBuffer* slot)
{
    if (!slot)
        return;
    cCriticalSectionLock guard(m_poolLock);
    m_pool.push_back(slot);
}

size_t cSoundImpl::GetFreeSlotCount()
{
    cCriticalSectionLock guard(m_poolLock);
    return m_pool.size();
}

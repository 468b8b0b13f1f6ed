/*
 * Plays one sound through an OpenAL source, in two layers. The lower one, cSoundPlayerImpl,
 * borrows a slot from the device and feeds it, either with the whole cached sound in one buffer or
 * with a queue of one-second blocks refilled as they are played. The upper one, cSoundPlayer, adds
 * the state machine, fades, volume and the lock. The mixer thread calls update_buffer, which moves
 * fades on and refills; play, stop and the rest come from the game. m_played carries the position
 * across the loss of a slot, so resume can go on from it.
 */
#include "sound_player.h"

#include <algorithm>
#include <climits>

#include "log.h"
#include "sound_device.h"
#include "sound_impl.h"

namespace {

void LogAlError(ALenum error)
{
    if (error != AL_NO_ERROR) {
        const ALchar* text = alGetString(error);
        LOG_ERROR("OpenAL error 0x%x (%d): %s\n", error, error, text ? text : "");
    }
}

// Takes the device for granted: use it with a slot in hand or after testing cSnd::m_bReady.
cSoundImpl* Backend() { return &Singletone<cSnd>::sm_pInstance->m_soundImpl; }

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

// ---------------------------------------------------------------------------
// cSoundPlayerImpl

cSoundPlayerImpl::cSoundPlayerImpl(cSoundFormatReader* reader) : m_reader(reader) {}

cSoundPlayerImpl::~cSoundPlayerImpl() = default;

// Releasing first stores the position of a slot still held. A reader with a cache asks for a slot
// without stream blocks. When no slot is free the cache is let go too, and fill_buffers then
// treats the sound as ended.
void cSoundPlayerImpl::aquireBuffer()
{
    releaseBuffer();
    m_queued = 0;
    m_cache = m_reader ? m_reader->GetCache() : nullptr;
    m_slot = (m_reader && cSnd::m_bReady) ? Backend()->createBuffer(m_reader, !m_cache) : nullptr;
    if (!m_slot)
        m_cache.reset();
}

// The position has to be read before the source is stopped and rewound, which resets its offset.
// For a stream with 44100 frames already unqueued and an offset of 5000, the point becomes 49100;
// a cached sound is one buffer, so its offset alone is the position.
void cSoundPlayerImpl::releaseBuffer()
{
    if (!m_slot)
        return;
    // The resume point.  The source's offset counts every buffer still in
    // its queue, the played ones included, so it is added to what was
    // unqueued before.
    if (is_cached_play())
        set_played(tell_pcm_source());
    else
        set_played(static_cast<long long>(m_played) + tell_pcm_source());
    alSourceStop(m_slot->source);
    alSourceRewind(m_slot->source);
    // Detaches the whole queue, which OpenAL allows only on a source that is not playing or
    // paused.
    alSourcei(m_slot->source, AL_BUFFER, 0);
    alGetError();
    Backend()->freeBuffer(m_slot);
    m_queued = 0;
    m_slot = nullptr;
    m_cache.reset();
}

// With initial set it loads the slot from m_played onward; otherwise it is the regular refill.
// on_data_end may release the slot, so nothing may touch m_slot after it.
void cSoundPlayerImpl::fill_buffers(bool initial)
{
    if (!m_slot) {
        on_data_end();
        return;
    }
    const ALuint source = m_slot->source;
    if (initial) {
        if (is_cached_play()) {
            fill_cached_buffer(m_slot->buffers[0]);
            alSourcei(source, AL_SAMPLE_OFFSET, m_played);
            alGetError();
        } else {
            // The reader is moved to the resume point before the first read, so the blocks follow
            // on from there.
            m_reader->SeekPcm(m_formatData, m_played);
            for (ALuint buffer : m_slot->buffers)
                fill_buffer(buffer);
        }
        return;
    }
    ALint state = AL_STOPPED;
    // A cached sound needs no refill. Its source stopping by itself means the end; a looped one is
    // repeated by OpenAL.
    if (is_cached_play()) {
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            on_data_end();
        return;
    }
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // The queue never holds more than the slot's own buffers, so a larger count is not acted on.
    if (processed > m_slot->count)
        return;
    // Each played block is taken off, refilled and queued again, and the position moves on by one
    // second of frames: two blocks at 22050 Hz add 44100. When the reader has no more data the
    // buffer stays out, so the queue shrinks until it is empty.
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        fill_buffer(buffer);
        set_played(static_cast<long long>(m_played) + m_slot->rate);
    }
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        play_source();  // it ran dry and stopped: start it again on what was just queued
    // The source's own count replaces the running tally; an empty queue is the end of the stream.
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    m_queued = queued;
    if (queued <= 0)
        on_data_end();
}

void cSoundPlayerImpl::set_played(long long frames)
{
    // A looped stream adds a second of frames at every refill, for as long
    // as it plays: the point wraps at the sound's end (a day of looping
    // would run past the int).  A sound that is not looped ends, and its
    // point with it (a movie's reader knows no frame count to hold it to).
    const long long count = m_reader ? m_reader->GetPcmCount() : 0;
    if (frames < 0)
        frames = 0;
    // With a count of 100000 frames, 110250 wraps to 10250. A count of zero skips the wrap, which
    // would divide by zero.
    if (m_formatData.looped && count > 0)
        frames %= count;
    m_played = static_cast<int>(std::min<long long>(frames, INT_MAX));
}

void cSoundPlayerImpl::fill_buffer(ALuint buffer)
{
    // The OpenAL name is turned into the index of its block. A name that is not the slot's is
    // ignored.
    int index = -1;
    for (int i = 0; i < m_slot->count; ++i) {
        if (m_slot->buffers[i] == buffer)
            index = i;
    }
    if (index < 0)
        return;
    std::vector<unsigned char>& block = m_slot->blocks[index];
    if (block.empty())
        return;
    // At the end of the data nothing is queued. A short last read queues just the bytes it got.
    const int got = m_reader->Read(m_formatData, block.data(), static_cast<int>(block.size()));
    if (got <= 0)
        return;
    alGetError();
    alBufferData(buffer, m_slot->format, block.data(), got, m_slot->rate);
    LogAlError(alGetError());
    alSourceQueueBuffers(m_slot->source, 1, &buffer);
    LogAlError(alGetError());
    ++m_queued;
}

void cSoundPlayerImpl::fill_cached_buffer(ALuint buffer)
{
    // The block is copied into the buffer: the device never reads the
    // reader's memory.
    alGetError();
    alBufferData(buffer, m_slot->format, m_cache->data(), static_cast<ALsizei>(m_cache->size()), m_slot->rate);
    LogAlError(alGetError());
    alSourceQueueBuffers(m_slot->source, 1, &buffer);
    LogAlError(alGetError());
    ++m_queued;
}

void cSoundPlayerImpl::play_source() { silent_call(alSourcePlay); }

void cSoundPlayerImpl::pause_source() { silent_call(alSourcePause); }

// Starts or pauses the source at zero gain and then puts m_gain back. The wanted volume therefore
// has to be applied before the call.
void cSoundPlayerImpl::silent_call(void(AL_APIENTRY* call)(ALuint))
{
    if (!m_slot)
        return;
    alSourcef(m_slot->source, AL_GAIN, 0.0f);
    call(m_slot->source);
    alSourcef(m_slot->source, AL_GAIN, m_gain);
}

// Without a slot the gain is not kept either, so resume applies it again after taking one.
void cSoundPlayerImpl::apply_volume(float gain)
{
    if (!m_slot)
        return;
    m_gain = gain;
    alSourcef(m_slot->source, AL_GAIN, gain);
}

// Streams are left out: a looping source would repeat its queue and report no processed buffers,
// so refills would cease. They loop through the format data given to the reader.
void cSoundPlayerImpl::set_source_looped(bool looped)
{
    if (m_slot && is_cached_play())
        alSourcei(m_slot->source, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
}

int cSoundPlayerImpl::tell_pcm_source()
{
    ALint offset = 0;
    if (m_slot)
        alGetSourcei(m_slot->source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

// ---------------------------------------------------------------------------
// cSoundPlayer

cSoundPlayer::cSoundPlayer(const res_ptr<cSoundResource>& resource)
    : cSoundPlayerImpl(resource ? resource->GetReader() : nullptr), m_resource(resource)
{
}

// Deletion through cSnd already holds the device lock, so the order stays device lock first,
// player lock second, as in the mixer's walk. The player lock makes the deletion wait for an
// update in progress.
cSoundPlayer::~cSoundPlayer()
{
    {
        cCriticalSectionLock guard(m_lock);
        releaseBuffer();
        if (cSnd::m_bReady)
            Singletone<cSnd>::sm_pInstance->release_player(this);
    }
    m_formatData.optional.reset();
}

// GetMasterVolume takes the volume lock and not the device lock, so it can be called with the
// player lock held. Without a device the answer is silence.
float cSoundPlayer::master_volume()
{
    return cSnd::m_bReady ? Singletone<cSnd>::sm_pInstance->GetMasterVolume(m_music) : 0.0f;
}

float cSoundPlayer::fade_factor() const
{
    if (m_fadeLength <= 0.0f)
        return Clamp01(m_volume);
    if (m_state == SOUND_PLAYER_FADE_IN)
        return Clamp01(m_volume * (m_fadeLength - m_fadeLeft) / m_fadeLength);
    return Clamp01(m_fadeLeft * m_volume / m_fadeLength);
}

// stop() must come first: it brings the state to finished, which resume accepts, and it stores the
// old position, which is then set to zero. The lock is taken again inside both calls, so it has to
// be recursive.
void cSoundPlayer::play(float fadeIn)
{
    cCriticalSectionLock guard(m_lock);
    stop(0.0f);
    if (m_reader)
        m_reader->Restart(m_formatData);
    m_played = 0;
    resume(fadeIn);
}

void cSoundPlayer::resume(float fadeIn)
{
    cCriticalSectionLock guard(m_lock);
    if (fadeIn > kFadeThreshold && m_fadeLength > kFadeThreshold && m_state == SOUND_PLAYER_FADE_OUT) {
        // The fade turns round at the gain it has reached.
        m_state = SOUND_PLAYER_FADE_IN;
        // Example: a fade-out of 2 with 0.5 left sounds at a quarter. Resuming over 4 leaves 4 *
        // (1 - 0.25) = 3, and (4 - 3) / 4 is the same quarter.
        m_fadeLeft = fadeIn * (1.0f - m_fadeLeft / m_fadeLength);
        m_fadeLength = fadeIn;
        return;
    }
    // A player that is playing, fading in or paused is left as it is.
    if (m_state != SOUND_PLAYER_FADE_OUT && m_state != SOUND_PLAYER_FINISHED)
        return;
    // If no slot is free the state still goes on to playing or fade-in below, and the next refill
    // finds no slot and finishes the sound.
    aquireBuffer();
    if (m_enabled)
        fill_buffers(true);
    if (fadeIn > kFadeThreshold) {
        // The gain is zero before the source starts, so the fade begins from silence.
        apply_volume(master_volume() * 0.0f);
        m_fadeLeft = m_fadeLength = fadeIn;
        m_state = SOUND_PLAYER_FADE_IN;
    } else {
        apply_volume(m_volume * master_volume());
        m_state = SOUND_PLAYER_PLAYING;
    }
    // While the application is inactive the source waits for OnActivate.
    if (!m_deactivated)
        play_source();
    // The source is made anew for every slot taken, so its loop flag has to be set again.
    set_source_looped(m_formatData.looped);
}

// Expects the lock to be held. The position survives in m_played, so resume can go on from here
// while play starts over.
void cSoundPlayer::stop_now()
{
    if (m_state == SOUND_PLAYER_FINISHED)
        return;
    m_state = SOUND_PLAYER_FINISHED;
    pause_source();
    releaseBuffer();
}

// A fade at or below the threshold is a cut. Otherwise playing starts a fade-out, and a paused
// player, which is not sounding, ends at once.
void cSoundPlayer::stop(float fadeOut)
{
    cCriticalSectionLock guard(m_lock);
    if (fadeOut <= kFadeThreshold) {
        stop_now();
        return;
    }
    if (m_state == SOUND_PLAYER_PLAYING) {
        m_state = SOUND_PLAYER_FADE_OUT;
        m_fadeLeft = m_fadeLength = fadeOut;
    } else if (m_state == SOUND_PLAYER_FADE_IN && m_fadeLength > kFadeThreshold) {
        m_state = SOUND_PLAYER_FADE_OUT;
        // The fade-in turns round at its present gain: length 2 with 1.5 left is a quarter;
        // stopping over 4 leaves 4 * (1 - 0.75) = 1, again a quarter.
        m_fadeLeft = fadeOut * (1.0f - m_fadeLeft / m_fadeLength);
        m_fadeLength = fadeOut;
    } else if (m_state == SOUND_PLAYER_FADE_OUT && m_fadeLength > kFadeThreshold) {
        // The running fade-out goes on.
    } else {
        stop_now();
    }
}

void cSoundPlayer::set_looped(bool looped)
{
    cCriticalSectionLock guard(m_lock);
    // The format data serves a stream and the source flag a cached sound, so both are set.
    m_formatData.looped = looped;
    set_source_looped(looped);
}

bool cSoundPlayer::is_looped()
{
    cCriticalSectionLock guard(m_lock);
    return m_formatData.looped;
}

void cSoundPlayer::set_volume(float volume)
{
    cCriticalSectionLock guard(m_lock);
    m_volume = volume;
    // During a fade the next update_buffer works the gain out from m_volume. cSnd passes the
    // present volume in again to apply a changed master volume.
    if (m_state != SOUND_PLAYER_FADE_IN && m_state != SOUND_PLAYER_FADE_OUT)
        apply_volume(m_volume * master_volume());
}

float cSoundPlayer::volume()
{
    cCriticalSectionLock guard(m_lock);
    return m_volume;
}

void cSoundPlayer::set_enable(bool enable)
{
    cCriticalSectionLock guard(m_lock);
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    const bool sounding = m_state == SOUND_PLAYER_FADE_IN || m_state == SOUND_PLAYER_PLAYING ||
                          m_state == SOUND_PLAYER_FADE_OUT;
    if (!enable && sounding) {
        // A looped sound keeps its slot and place, to go on when enabled again; a sound played
        // once is finished for good.
        if (m_formatData.looped) {
            m_savedState = m_state;
            m_state = SOUND_PLAYER_PAUSED;
            pause_source();
        } else {
            stop_now();
        }
    } else if (enable && m_state == SOUND_PLAYER_PAUSED) {
        // Brings back a fade as well, with the time it had left. If the application is inactive,
        // OnActivate starts the source.
        m_state = m_savedState;
        if (!m_deactivated)
            play_source();
    }
}

void cSoundPlayer::set_music(bool music)
{
    cCriticalSectionLock guard(m_lock);
    m_music = music;
}

bool cSoundPlayer::is_music()
{
    cCriticalSectionLock guard(m_lock);
    return m_music;
}

void cSoundPlayer::update_buffer(float dt)
{
    cCriticalSectionLock guard(m_lock);
    // Fades stand still while inactive. Refilling has to wait too, since fill_buffers restarts a
    // stream that is not playing.
    if (m_deactivated)
        return;
    switch (m_state) {
    case SOUND_PLAYER_FADE_OUT:
        // The end is noticed one update late: with 0.1 left and a step of 0.2 the remainder is
        // -0.1, the gain is clamped to 0, and the next update stops the player.
        if (m_fadeLeft <= 0.0f) {
            m_fadeLeft = 0.0f;
            stop(0.0f);
            return;
        }
        m_fadeLeft -= dt;
        apply_volume(fade_factor() * master_volume());
        fill_buffers(false);
        break;
    case SOUND_PLAYER_PLAYING:
        fill_buffers(false);
        break;
    case SOUND_PLAYER_FADE_IN: {
        if (m_fadeLeft <= 0.0f) {
            apply_volume(m_volume * master_volume());
            m_state = SOUND_PLAYER_PLAYING;
            m_fadeLeft = 0.0f;
        } else {
            m_fadeLeft -= dt;
            apply_volume(fade_factor() * master_volume());
        }
        // A reader that gives no frame count yields zero here, and the wrap is skipped.
        const int frames = m_reader ? m_reader->GetPcmCount() : 0;
        if (frames > 0)
            m_played %= frames;
        fill_buffers(false);
        break;
    }
    default:
        break;
    }
}

// The state is left alone, so OnActivate can tell whether the source was sounding.
void cSoundPlayer::OnDeactivate()
{
    cCriticalSectionLock guard(m_lock);
    if (m_deactivated)
        return;
    pause_source();
    m_deactivated = true;
}

void cSoundPlayer::OnActivate()
{
    cCriticalSectionLock guard(m_lock);
    if (!m_deactivated)
        return;
    // Paused and finished players are not started; they just lose the inactive mark.
    if (m_state == SOUND_PLAYER_FADE_IN || m_state == SOUND_PLAYER_PLAYING || m_state == SOUND_PLAYER_FADE_OUT) {
        // A fade goes on from the gain it had reached, not from full volume.
        const float factor = m_state == SOUND_PLAYER_PLAYING ? m_volume : fade_factor();
        apply_volume(factor * master_volume());
        play_source();
    }
    m_deactivated = false;
}

bool cSoundPlayer::is_playing()
{
    cCriticalSectionLock guard(m_lock);
    return m_state == SOUND_PLAYER_FADE_IN || m_state == SOUND_PLAYER_PLAYING || m_state == SOUND_PLAYER_FADE_OUT;
}

bool cSoundPlayer::is_played() { return is_playing(); }

bool cSoundPlayer::is_finished()
{
    cCriticalSectionLock guard(m_lock);
    return m_state == SOUND_PLAYER_FINISHED;
}

bool cSoundPlayer::is_paused() { return false; }

enSoundPlayerState cSoundPlayer::state()
{
    cCriticalSectionLock guard(m_lock);
    return m_state;
}

float cSoundPlayer::time()
{
    cCriticalSectionLock guard(m_lock);
    const sWaveFormat* format = m_reader ? m_reader->GetFormat() : nullptr;
    if (!format || format->samplesPerSec == 0)
        return 0.0f;
    // A stream adds the frames already unqueued to the offset in its queue: at 22050 Hz, 44100 +
    // 11025 frames make 2.5 seconds. Without a slot the stored position is the answer.
    long long frames = m_played;
    if (m_slot)
        frames = is_cached_play() ? tell_pcm_source() : static_cast<long long>(tell_pcm_source()) + m_played;
    return static_cast<float>(frames) / static_cast<float>(format->samplesPerSec);
}

float cSoundPlayer::gain()
{
    cCriticalSectionLock guard(m_lock);
    return m_gain;
}

int cSoundPlayer::queued_buffers()
{
    cCriticalSectionLock guard(m_lock);
    return m_slot ? m_queued : 0;
}

bool cSoundPlayer::has_slot()
{
    cCriticalSectionLock guard(m_lock);
    return m_slot != nullptr;
}

bool cSoundPlayer::plays_cache()
{
    cCriticalSectionLock guard(m_lock);
    return is_cached_play();
}

// Called by fill_buffers with the lock held; the cut releases the slot and leaves the player
// finished, for the manager to clear away.
void cSoundPlayer::on_data_end() { stop(0.0f); }

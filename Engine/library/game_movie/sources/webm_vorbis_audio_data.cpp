/*
 * Decodes the Vorbis track of a movie into 16-bit samples at the output's channel count and rate.
 * The constructor reads three headers from the codec private data and sets up decoder and
 * converters; if a step fails, ready is false and read delivers nothing. read loops over get_data,
 * which takes at most one packet per call through libvorbis, Convert and HandOut. A piece too big
 * for the caller's buffer waits in m_leftover, which is drained before the next packet is taken.
 */
#include "webm_vorbis_audio_data.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"
#include "resource_manager.h"
#include "sound_device.h"
#include "sound_resource.h"

namespace {

bool DeviceOpened()
{
    return cSnd::m_bReady && Singletone<cSnd>::sm_pInstance &&
           Singletone<cSnd>::sm_pInstance->m_soundImpl.m_bDeviceOpened;
}

}  // namespace

WebmOggStream::WebmOggStream(cCriticalSection* l, int size) : lock(l), blockSize(size) {}

// The first byte holds the packet count minus one, then come the sizes of all packets but the
// last, each a run of 255s closed by a smaller byte. The last packet gets whatever remains. The
// bytes 2, 30, 255, 10 mean three packets of 30, 265 and the rest, at offsets 4, 34 and 299.
bool SplitXiphLacing(const unsigned char* data, size_t size, std::vector<sLacedPacket>& out)
{
    out.clear();
    if (!data || size < 1)
        return false;
    const size_t count = size_t(data[0]) + 1;
    size_t at = 1;
    std::vector<size_t> sizes;
    size_t sum = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        size_t length = 0;
        for (;;) {
            if (at >= size)
                return false;
            const unsigned char b = data[at++];
            length += b;
            if (b < 255)
                break;
        }
        sum += length;
        // Checked on every round, so the sum stays within the data size and cannot overflow.
        if (sum > size)
            return false;
        sizes.push_back(length);
    }
    if (sum > size - at)
        return false;
    for (size_t length : sizes) {
        out.push_back({at, length});
        at += length;
    }
    out.push_back({at, size - at});
    return true;
}

WebmVorbisAudioData::WebmVorbisAudioData(const mkv::AudioTrack* track, cCriticalSection* l, int size)
    : WebmOggStream(l, size), m_track(track)
{
    playing = DeviceOpened();
    m_packetData.reserve(4096);
    // Both are initialised before the first early return, because the destructor clears them
    // whether or not the setup succeeded.
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    if (!track) {
        ready = false;
        return;
    }
    if (std::strcmp(track->GetCodecId(), "A_VORBIS") != 0) {
        LOG_ERROR("movie: the sound codec \"%s\" is not Vorbis; the movie plays silent", track->GetCodecId());
        ready = false;
        return;
    }
    size_t privateSize = 0;
    const unsigned char* data = track->GetCodecPrivate(privateSize);
    if (!DecodeHeaders(data, privateSize)) {
        ready = false;
        return;
    }
    if (m_info.rate < 1 || m_info.rate > long(kMaxSoundSampleRate)) {
        LOG_ERROR("movie: sound at %ld Hz cannot be played; the movie plays silent", m_info.rate);
        ready = false;
        return;
    }
    if (vorbis_synthesis_init(&m_dsp, &m_info) != 0) {
        LOG_ERROR("webm vorbis init error: the decoder does not start");
        ready = false;
        return;
    }
    vorbis_block_init(&m_dsp, &m_block);
    // Tells the destructor that the block and the decoder state exist and have to be cleared.
    m_synthesis = true;
    // The rate is the same on both sides, so this stream changes only the channel count;
    // m_resampler changes the rate afterwards and exists only when the rates differ.
    m_converter = SDL_NewAudioStream(AUDIO_S16LSB, Uint8(std::min(m_info.channels, 255)), int(m_info.rate),
        AUDIO_S16LSB, kOutputChannels, int(m_info.rate));
    if (m_info.rate != kOutputRate)
        m_resampler.reset(new cPcmResampler(int(m_info.rate), kOutputRate, kOutputChannels));
    if (!m_converter) {
        LOG_ERROR("movie: sound of %d channels at %ld Hz cannot be converted (%s); the movie plays silent",
            m_info.channels, m_info.rate, SDL_GetError());
        ready = false;
    }
}

bool WebmVorbisAudioData::DecodeHeaders(const unsigned char* data, size_t size)
{
    std::vector<sLacedPacket> headers;
    if (!SplitXiphLacing(data, size, headers) || headers.size() != 3) {
        LOG_ERROR("webm vorbis init error: the codec private data (%zu bytes) does not hold three laced headers",
            size);
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < headers.size(); ++i) {
        packet = ogg_packet();
        packet.packet = const_cast<unsigned char*>(data + headers[i].offset);
        packet.bytes = long(headers[i].size);
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.packetno = ogg_int64_t(i);
        // A header that does not decode leaves the track silent; the
        // others are still offered, as the decoder reads them in order.
        if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) < 0) {
            LOG_ERROR("webm vorbis init error");
            ok = false;
        }
    }
    // The headers took the numbers 0 to 2, so the first sound packet is number 3.
    packet.packetno = 3;
    return ok;
}

WebmVorbisAudioData::~WebmVorbisAudioData()
{
    if (m_converter)
        SDL_FreeAudioStream(m_converter);
    if (m_synthesis) {
        // The block goes before the decoder state it was set up on, and m_info last, since the
        // decoder state refers to it.
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
    }
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
}

// Returns the bytes written, -1 when this packet gave no sound and the caller should try again, or
// 0. With 0, either the piece waits in m_leftover or endOfData is set.
int WebmVorbisAudioData::get_data(void* buffer, int length)
{
    if (!ready || length <= 0)
        return 0;
    // What the last piece left over comes first.
    if (m_leftoverStart < m_leftover.size()) {
        const size_t n = std::min(size_t(length), m_leftover.size() - m_leftoverStart);
        std::memcpy(buffer, m_leftover.data() + m_leftoverStart, n);
        m_leftoverStart += n;
        if (m_leftoverStart == m_leftover.size()) {
            m_leftover.clear();
            m_leftoverStart = 0;
        }
        return int(n);
    }
    m_track->StepToNextFrame(m_currentBlock, m_frameInBlock);
    if (m_currentBlock->EOS()) {
        // The converters hold back the last few samples.
        if (!m_flushed) {
            m_flushed = true;
            // Runs once at the end of the track: the flushed tail always goes to m_leftover, as
            // HandOut gets no buffer, and endOfData is set only on a later call, when that tail is
            // used up.
            Convert(true);
            HandOut(nullptr, 0);
            if (m_leftoverStart < m_leftover.size())
                return 0;
        }
        endOfData = true;
        return 0;
    }
    {
        cResourceManager::FileLock fileLock;
        // The frame index moves on before the read, so a packet that cannot be read is skipped and
        // not tried again.
        const mkv::Block::Frame& frame = m_currentBlock->GetBlock()->GetFrame(m_frameInBlock++);
        m_packetData.resize(size_t(frame.len));
        if (frame.Read(m_track->GetSegment()->m_pReader, m_packetData.data()) < 0) {
            LOG_ERROR("movie sound: the packet's %ld bytes at %lld cannot be read", frame.len, frame.pos);
            return -1;
        }
    }
    packet.packet = m_packetData.data();
    packet.bytes = long(m_packetData.size());
    packet.b_o_s = 0;
    packet.e_o_s = 0;
    packet.granulepos = 0;
    if (vorbis_synthesis(&m_block, &packet) == 0)
        vorbis_synthesis_blockin(&m_dsp, &m_block);
    ++packet.packetno;

    float** pcm = nullptr;
    const int samples = vorbis_synthesis_pcmout(&m_dsp, &pcm);
    // No samples is normal for the first sound packet, as Vorbis overlaps each block with the one
    // before it.
    if (samples <= 0)
        return -1;
    const int channels = m_info.channels;
    m_samples.resize(size_t(samples) * channels);
    for (int j = 0; j < samples; ++j) {
        for (int k = 0; k < channels; ++k) {
            // Adding 0.5 before the floor rounds to the nearest step: 0.5 becomes 16384. A peak of
            // 1.2 would give 39320, which the next line limits to 32767.
            const float value = std::floor(pcm[k][j] * 32767.0f + 0.5f);
            m_samples[size_t(j) * channels + k] = short(std::min(32767.0f, std::max(-32768.0f, value)));
        }
    }
    // Tells the decoder that all samples were taken; otherwise the next pcmout call would return
    // them again.
    vorbis_synthesis_read(&m_dsp, samples);
    if (SDL_AudioStreamPut(m_converter, m_samples.data(), int(m_samples.size() * sizeof(int16_t))) != 0) {
        LOG_ERROR("movie sound: conversion failed (%s)", SDL_GetError());
        return -1;
    }
    Convert(false);
    if (m_output.empty())
        return -1;
    return HandOut(buffer, length);
}

void WebmVorbisAudioData::Convert(bool end)
{
    if (end)
        SDL_AudioStreamFlush(m_converter);
    const int available = SDL_AudioStreamAvailable(m_converter);
    if (available > 0) {
        m_stereo.resize(size_t(available) / sizeof(int16_t));
        const int got = SDL_AudioStreamGet(m_converter, m_stereo.data(), available);
        m_stereo.resize(size_t(std::max(0, got)) / sizeof(int16_t));
    } else {
        m_stereo.clear();
    }
    const size_t frames = m_stereo.size() / kOutputChannels;
    if (!m_resampler)
        m_output.insert(m_output.end(), m_stereo.begin(), m_stereo.begin() + long(frames * kOutputChannels));
    else
        m_resampler->Put(m_stereo.data(), frames, m_output);
    if (end && m_resampler)
        m_resampler->Flush(m_output);
}

int WebmVorbisAudioData::HandOut(void* buffer, int length)
{
    // The whole piece goes to the caller when it fits, else to the
    // leftover buffer, which the next calls hand out first.
    const size_t bytes = m_output.size() * sizeof(int16_t);
    int answer = 0;
    // A piece is never split here. With 4096 bytes free and a piece of 4608, all of it goes to
    // m_leftover and the answer is 0; the next get_data call then copies 4096 and the one after it
    // the remaining 512.
    if (buffer && bytes <= size_t(length)) {
        std::memcpy(buffer, m_output.data(), bytes);
        answer = int(bytes);
    } else if (bytes > 0) {
        m_leftover.resize(bytes);
        std::memcpy(m_leftover.data(), m_output.data(), bytes);
        m_leftoverStart = 0;
    }
    m_output.clear();
    return answer;
}

// Fills the buffer as far as the track allows. A result of -1 just leads to the next packet, so a
// short count means the end of the track, or 0 when there is no buffer or no working decoder.
int WebmVorbisAudioData::read(void* buffer, int length, int)
{
    int written = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (!buffer || !ready) {
        endOfData = true;
        playing = false;
        return 0;
    }
    while (written < length) {
        const int r = get_data(out + written, length - written);
        if (r > 0) {
            written += r;
        } else if (r == 0 && m_leftoverStart < m_leftover.size()) {
            continue;
        } else if (endOfData) {
            // The read that still delivered leaves playing set; the next,
            // which delivers nothing, clears it.
            playing = playing && r == 0 && written > 0;
            return written;
        }
    }
    return written;
}

#include "webm_stream.h"

#include "log.h"
#include "resource_manager.h"
#include "stream.h"
#include "webm_movie_manager.h"
#include "webm_video_data.h"
#include "webm_vorbis_audio_data.h"

// ---------------------------------------------------------------------------
// MkvReader

int MkvReader::Read(long long position, long length, unsigned char* buffer)
{
    if (!m_source || position < 0 || length < 0)
        return -1;
    const long long size = (long long)m_source->size();
    if (position >= size)
        return -1;
    if (length == 0)
        return 0;
    if (!buffer || length > size - position)
        return -1;
    if (m_source->seek(int(position), SEEK_OFFSET_BEGIN) != int(position))
        return -1;
    return m_source->read(buffer, (unsigned long)length) == (unsigned long)length ? 0 : -1;
}

int MkvReader::Length(long long* total, long long* available)
{
    if (!m_source)
        return -1;
    const long long size = (long long)m_source->size();
    if (total)
        *total = size;
    if (available)
        *available = size;
    return 0;
}

// ---------------------------------------------------------------------------
// WebmStream

WebmStream::WebmStream(cStream* source, cCriticalSection* lock) : m_lock(lock)
{
    cResourceManager::FileLock fileLock;
    m_reader.Open(source);
    // Movies in packs are limited to 2 GiB (the engine's streams seek with
    // 32-bit offsets).
    long long size = 0;
    if (m_reader.Length(&size, nullptr) < 0 || size > 0x7FFFFFFFll) {
        LOG_ERROR("\n Segment::CreateInstance() failed.");
        return;
    }
    mkv::Segment* segment = nullptr;
    if (mkv::Segment::CreateInstance(&m_reader, 0, segment) != 0) {
        LOG_ERROR("\n Segment::CreateInstance() failed.");
        return;
    }
    m_segment = segment;
    if (m_segment->Load() < 0) {
        LOG_ERROR("\n Segment::Load() failed.");
        return;
    }
    const mkv::Tracks* tracks = m_segment->GetTracks();
    for (unsigned long i = 0; i < tracks->GetTracksCount(); ++i) {
        const mkv::Track* track = tracks->GetTrackByIndex(i);
        if (!track)
            continue;
        if (track->GetType() == mkv::Track::kAudio) {
            delete m_audio;
            m_audio = new WebmVorbisAudioData(static_cast<const mkv::AudioTrack*>(track), m_lock, kBlockSize);
            if (!m_audio->ready) {
                delete m_audio;
                m_audio = nullptr;
            }
        } else if (track->GetType() == mkv::Track::kVideo) {
            delete m_video;
            m_video = new WebmVideoData(static_cast<const mkv::VideoTrack*>(track), m_lock, kBlockSize);
            if (!m_video->IsOpen()) {
                delete m_video;
                m_video = nullptr;
            }
        }
    }
}

WebmStream::~WebmStream()
{
    // The video decoder goes first: it waits for a decode the decode thread
    // is running through the reader.
    delete m_video;
    delete m_audio;
    m_reader.Close();
    delete m_segment;
}

int WebmStream::Read(void* buffer, int length, int delivered)
{
    if (!m_audio)
        return 0;
    cResourceManager::FileLock fileLock;
    return m_audio->read(buffer, length, delivered);
}

int WebmStream::GetCurrentFrame(WebmVideoTextureData& target)
{
    return m_video ? m_video->GetCurrentFrame(m_clock, target) : 0;
}

void WebmStream::Play()
{
    m_clock = 0.0;
    if (m_video) {
        m_video->Restart();
        if (Singletone<WebmMovieManager>::m_bReady)
            Singletone<WebmMovieManager>::sm_pInstance->AddToDecode(m_video);
    }
}

void WebmStream::Stop()
{
    if (m_audio)
        m_audio->playing = false;
    if (m_video)
        m_video->stop();
}

void WebmStream::SyncVideo(float time)
{
    if (time > m_clock)
        m_clock = time;
}

void WebmStream::SyncVideo(WebmStream* other)
{
    if (m_video && other)
        m_video->WaitForFrame();
}

void WebmStream::SetLoop(bool loop)
{
    if (m_video)
        m_video->SetLooped(loop);
}

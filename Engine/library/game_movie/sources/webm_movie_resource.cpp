#include "webm_movie_resource.h"

#include "graphics.h"
#include "log.h"
#include "resource_manager.h"
#include "stream.h"
#include "texture.h"
#include "webm_stream.h"
#include "webm_video_data.h"
#include "webm_video_texture_data.h"
#include "webm_vorbis_audio_data.h"

// ---------------------------------------------------------------------------
// WebmMovieReader

WebmMovieReader::WebmMovieReader(cStream* source) : m_source(source)
{
    {
        WebmStream probe(source, &m_lock);
        m_hasAudio = probe.GetAudio() != nullptr;
        if (const WebmVideoData* video = probe.GetVideo())
            m_size = sRect(0, 0, video->GetWidth(), video->GetHeight());
    }
    m_format.formatTag = 1;
    m_format.channels = WebmVorbisAudioData::kOutputChannels;
    m_format.samplesPerSec = WebmVorbisAudioData::kOutputRate;
    m_format.avgBytesPerSec = WebmVorbisAudioData::kOutputRate * 4;
    m_format.blockAlign = 4;
    m_format.bitsPerSample = 16;
    m_format.extraSize = 20;
}

WebmMovieReader::~WebmMovieReader() = default;

int WebmMovieReader::GetSoundDataSize() { return m_source ? int(m_source->size()) : 0; }

WebmStream* WebmMovieReader::StreamOf(sSoundFormatData& data) { return dynamic_cast<WebmStream*>(data.optional.get()); }

void WebmMovieReader::Restart(sSoundFormatData& data)
{
    cSoundFormatReader::Restart(data);
    auto stream = std::make_shared<WebmStream>(m_source, &m_lock);
    stream->SetLoop(data.looped);
    data.optional = std::move(stream);
}

int WebmMovieReader::Read(sSoundFormatData& data, void* buffer, int length)
{
    WebmStream* stream = StreamOf(data);
    if (!stream)
        return 0;
    const int written = buffer ? stream->Read(buffer, length, int(data.total)) : 0;
    const WebmVorbisAudioData* audio = stream->GetAudio();
    data.ended = !audio || audio->endOfData;
    data.total += uint32_t(written > 0 ? written : 0);
    return written;
}

bool WebmMovieReader::IsPlaying(sSoundFormatData& data)
{
    WebmStream* stream = StreamOf(data);
    if (!stream)
        return false;
    if (stream->GetAudio() && stream->GetAudio()->playing)
        return true;
    return stream->GetVideo() && stream->GetVideo()->is_playing();
}

float WebmMovieReader::GetTime(sSoundFormatData& data)
{
    WebmStream* stream = StreamOf(data);
    return stream ? float(stream->GetClock()) : 0.0f;
}

void WebmMovieReader::SetLoop(sSoundFormatData& data, bool loop)
{
    data.looped = loop;
    if (WebmStream* stream = StreamOf(data))
        stream->SetLoop(loop);
}

int WebmMovieReader::GetCurrentFrame(sSoundFormatData& data, WebmVideoTextureData& target)
{
    WebmStream* stream = StreamOf(data);
    if (!stream) {
        LOG_ERROR("movie: a frame was asked for before the playback started");
        return 0;
    }
    return stream->GetCurrentFrame(target);
}

void WebmMovieReader::Play(sSoundFormatData& data)
{
    if (WebmStream* stream = StreamOf(data))
        stream->Play();
}

void WebmMovieReader::Stop(sSoundFormatData& data)
{
    if (WebmStream* stream = StreamOf(data))
        stream->Stop();
}

void WebmMovieReader::Update(sSoundFormatData& data, float dt)
{
    if (WebmStream* stream = StreamOf(data))
        stream->Update(dt);
}

cTexture* WebmMovieReader::CreateTexture(bool withAlpha)
{
    enColorFormat format = COLOR_FORMAT_RGBA8;
    if (!withAlpha && Singletone<cGraphics>::m_bReady &&
        Singletone<cGraphics>::sm_pInstance->IsTextureFormatSupported(COLOR_FORMAT_YCBCR422))
        format = COLOR_FORMAT_YCBCR422;
    return new cTexture(m_size.right, m_size.bottom, format, TEXTURE_USAGE_DYNAMIC);
}

// ---------------------------------------------------------------------------
// WebmMovieResourceBase

WebmMovieResourceBase::WebmMovieResourceBase(const std::string& name, const cResourceLoader& loader)
    : cSoundResource(name, loader)
{
}

WebmMovieResourceBase::~WebmMovieResourceBase() { SetReader(nullptr); }

void WebmMovieResourceBase::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<WebmMovieResourceBase>(this);
    cSoundResource::RegisterObject();
}

void WebmMovieResourceBase::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<WebmMovieResourceBase>(this);
    cSoundResource::UnregisterObject();
}

// ---------------------------------------------------------------------------
// WebmMovieResource

WebmMovieResource::WebmMovieResource(const std::string& name, const cResourceLoader& loader)
    : WebmMovieResourceBase(name, loader)
{
}

WebmMovieResource::~WebmMovieResource() { Free(); }

bool WebmMovieResource::Load()
{
    Free();
    cStream* source = nullptr;
    if (!m_loader.GetMethod().empty()) {
        // Stored compressed after all: read from an unpacked copy.
        auto memory = std::make_unique<cMemoryStream>();
        if (m_loader.Load(*memory)) {
            source = memory.get();
            m_unpacked = std::move(memory);
        }
    } else {
        source = m_loader.AcquireData();
    }
    if (!source)
        LOG_ERROR("movie \"%s\": its data cannot be read; it shows nothing", m_name.c_str());
    m_movieReader = new WebmMovieReader(source);
    m_reader = m_movieReader->HasAudio() ? m_movieReader : nullptr;
    return true;
}

bool WebmMovieResource::Unload()
{
    Free();
    return true;
}

void WebmMovieResource::Free()
{
    // The sound reader slot holds the same reader when the movie has sound.
    m_reader = nullptr;
    delete m_movieReader;
    m_movieReader = nullptr;
    m_unpacked.reset();
}

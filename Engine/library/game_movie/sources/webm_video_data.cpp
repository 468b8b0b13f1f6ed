#include "webm_video_data.h"

#include <vpx/vp8dx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics.h"
#include "log.h"
#include "resource_manager.h"

namespace {

constexpr long kMaxSide = 8192;
constexpr double kCatchUpFrames = 10.0;
constexpr int kEstimateFrames = 60;
// Rates above this are damage (the file's, or its times').
constexpr float kMaxFrameRate = 1000.0f;

WebmMovieManager* Manager()
{
    return Singletone<WebmMovieManager>::m_bReady ? Singletone<WebmMovieManager>::sm_pInstance : nullptr;
}

int ToFrameCount(double frames)
{
    if (!(frames >= 0))
        return 0;
    return frames >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(frames);
}

bool ShaderPath()
{
    return !WebmMovieManager::m_shader.empty() && Singletone<cGraphics>::m_bReady &&
           Singletone<cGraphics>::sm_pInstance->IsShadersOn();
}

}  // namespace

WebmVideoData::WebmVideoData(const mkv::VideoTrack* track, cCriticalSection*, int) : m_track(track)
{
    m_frameData.reserve(16384);
    if (!track)
        return;
    const long long w = track->GetWidth(), h = track->GetHeight();
    m_width = int(std::min<long long>(w, 1 << 30));
    m_height = int(std::min<long long>(h, 1 << 30));
    m_frameRate = float(track->GetFrameRate());
    if (!(m_frameRate > 0 && m_frameRate <= kMaxFrameRate)) {
        // No rate in the file: estimate it from the times of the first
        // frames.
        long long frames = 0;
        long long lastTime = 0;
        for (const mkv::BlockEntry* e = track->GetFirst(); !e->EOS() && frames <= kEstimateFrames;
             e = track->GetNext(e)) {
            lastTime = e->GetBlock()->GetTime(e->GetCluster());
            frames += e->GetBlock()->GetFrameCount();
        }
        const float estimate = float(frames - 1) / float(double(lastTime) * 1e-9);
        // One frame, or frames all at time 0, give no rate: keep 30.
        m_frameRate = estimate > 0 && estimate <= kMaxFrameRate ? estimate : 30.0f;
    }
    if (std::strcmp(track->GetCodecId(), "V_VP8") != 0) {
        LOG_ERROR("movie: the video codec \"%s\" is not VP8; the movie has no picture", track->GetCodecId());
        return;
    }
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        LOG_ERROR("movie: a picture of %lld x %lld cannot be shown; the movie has no picture", w, h);
        return;
    }
    if (vpx_codec_dec_init(&m_codec, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
        LOG_ERROR("failed to initialize webm codec: %s; the movie has no picture", vpx_codec_error(&m_codec));
        return;
    }
    m_open = true;
}

WebmVideoData::~WebmVideoData()
{
    if (WebmMovieManager* manager = Manager())
        manager->CancelDecode(this);
    if (m_open)
        vpx_codec_destroy(&m_codec);
}

bool WebmVideoData::Threaded() const
{
    WebmMovieManager* manager = Manager();
    return manager && manager->HasDecodeThread();
}

void WebmVideoData::DecodeNextFrame()
{
    bool looped = false;
    {
        cCriticalSectionLock lock(m_lock);
        if (m_frameBuffered)
            return;
        looped = m_looped;
    }
    const int got = BufferData(looped);
    cCriticalSectionLock lock(m_lock);
    if (got == 0)
        m_hasData = false;
    m_frameBuffered = true;
}

int WebmVideoData::BufferData(bool looped)
{
    if (!m_open || !m_track)
        return 0;
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->LockFile();
    double targetTime = 0.0;
    {
        cCriticalSectionLock lock(m_lock);
        targetTime = m_targetTime;
    }
    bool skipped = false;
    // Far behind the clock: choose the next key block to jump to.
    if (!m_keyTarget && m_currentBlock && targetTime * m_frameRate > m_framesShown + kCatchUpFrames) {
        const mkv::BlockEntry* e = m_track->GetNext(m_currentBlock);
        while (!e->EOS() && !e->GetBlock()->IsKey())
            e = m_track->GetNext(e);
        m_keyTarget = e;
    }
    if (m_keyTarget && !m_keyTarget->EOS() && m_currentBlock && !m_currentBlock->EOS()) {
        const double keyTime = double(m_keyTarget->GetBlock()->GetTime(m_keyTarget->GetCluster())) / 1e9;
        if (targetTime >= keyTime) {
            m_currentBlock = m_keyTarget;
            m_keyTarget = nullptr;
            m_frameInBlock = 0;
            m_iterator = nullptr;
            {
                cCriticalSectionLock lock(m_lock);
                m_targetTime = keyTime;
            }
            m_framesShown = ToFrameCount(keyTime * m_frameRate);
            skipped = true;
        }
    }
    // Reaching the chosen key block by plain reading: jumping to it later
    // would go back.
    if (!skipped && m_track->StepToNextFrame(m_currentBlock, m_frameInBlock) && m_currentBlock == m_keyTarget)
        m_keyTarget = nullptr;
    if (looped && (!m_currentBlock || m_currentBlock->EOS())) {
        m_currentBlock = m_track->GetFirst();
        m_frameInBlock = 0;
        m_wrapped = true;
        // A new pass: the catch-up may choose a key block again.
        m_keyTarget = nullptr;
    }
    if (!m_currentBlock || m_currentBlock->EOS()) {
        resources->UnlockFile();
        return 0;
    }
    {
        cCriticalSectionLock lock(m_lock);
        m_bufferedPicture = PictureNumber(m_currentBlock, m_frameInBlock);
    }
    const mkv::Block::Frame& frame = m_currentBlock->GetBlock()->GetFrame(m_frameInBlock++);
    m_frameData.resize(size_t(frame.len));
    const bool read = frame.Read(m_track->GetSegment()->m_pReader, m_frameData.data()) >= 0;
    resources->UnlockFile();

    if (read && !KeyFrameFits()) {
        // Refused (logged by KeyFrameFits).
    } else if (!read) {
        LOG_ERROR("Failed to decode frame: the frame's %ld bytes at %lld cannot be read", frame.len, frame.pos);
    } else if (vpx_codec_decode(&m_codec, m_frameData.empty() ? nullptr : m_frameData.data(),
                   unsigned(m_frameData.size()), nullptr, 1) != VPX_CODEC_OK) {
        LOG_MESSAGE("Failed to decode frame: %s", vpx_codec_error(&m_codec));
        if (const char* detail = vpx_codec_error_detail(&m_codec))
            LOG_MESSAGE("  Additional information: %s", detail);
    }
    m_iterator = nullptr;
    return 1;
}

bool WebmVideoData::KeyFrameFits()
{
    vpx_codec_stream_info_t info{};
    info.sz = sizeof(info);
    // Only a key frame states a size (the peek answers other frames with an
    // error and is_kf 0).
    vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), m_frameData.data(), unsigned(m_frameData.size()), &info);
    if (info.is_kf) {
        m_keyRefused = info.w > unsigned(m_width) || info.h > unsigned(m_height);
        if (m_keyRefused)
            LOG_ERROR("Failed to decode frame: a key frame of %u x %u in a movie of %d x %d; the frames up to the "
                      "next key frame are skipped",
                      info.w, info.h, m_width, m_height);
    }
    return !m_keyRefused;
}

int WebmVideoData::GetCurrentFrame(double& clock, WebmVideoTextureData& target)
{
    const bool threaded = Threaded();
    if (threaded) {
        bool await = false;
        {
            cCriticalSectionLock lock(m_lock);
            await = m_firstFrameAwaited;
        }
        if (await) {
            WaitForFrame();
            cCriticalSectionLock lock(m_lock);
            m_firstFrameAwaited = false;
        } else {
            cCriticalSectionLock lock(m_lock);
            if (!m_frameBuffered)
                return 0;
        }
    }
    {
        cCriticalSectionLock lock(m_lock);
        m_targetTime = clock;
    }
    // Frame n is due at n / frame rate.
    if (std::trunc(clock * double(m_frameRate)) < double(m_framesShown))
        return 0;
    if (!threaded)
        DecodeNextFrame();
    if (m_wrapped) {
        m_wrapped = false;
        clock = 0.0;
        m_iterator = nullptr;
        cCriticalSectionLock lock(m_lock);
        m_targetTime = 0.0;
        m_framesShown = 0;
    }
    DecodeNextFrame(target);
    return 1;
}

bool WebmVideoData::DecodeNextFrame(WebmVideoTextureData& target, bool countFromPicture)
{
    const vpx_image_t* image = m_open ? vpx_codec_get_frame(&m_codec, &m_iterator) : nullptr;
    if (image) {
        if (m_framesShown < std::numeric_limits<int>::max())
            ++m_framesShown;
        WriteFrame(image, target);
    }
    {
        cCriticalSectionLock lock(m_lock);
        m_frameBuffered = false;
        m_shownPicture = m_bufferedPicture;
        // Counted before the decoder is queued again: from then on the
        // decode thread reads the count.
        if (countFromPicture)
            m_framesShown = std::max(m_framesShown, m_shownPicture + 1);
    }
    if (WebmMovieManager* manager = Manager())
        manager->AddToDecode(this);
    return image != nullptr;
}

int WebmVideoData::PictureNumber(const mkv::BlockEntry* entry, int frameInBlock) const
{
    const double seconds = double(entry->GetBlock()->GetTime(entry->GetCluster())) * 1e-9;
    return ToFrameCount(std::floor(seconds * double(m_frameRate) + 0.5) + frameInBlock);
}

int WebmVideoData::ShownPicture() const
{
    cCriticalSectionLock lock(m_lock);
    return m_shownPicture;
}

int WebmVideoData::NextPicture() const
{
    const mkv::BlockEntry* e = m_currentBlock;
    int frame = m_frameInBlock;
    if (!e) {
        e = m_track->GetFirst();
        frame = 0;
    } else if (!e->EOS() && frame >= e->GetBlock()->GetFrameCount()) {
        e = m_track->GetNext(e);
        frame = 0;
    }
    return e->EOS() ? std::numeric_limits<int>::max() : PictureNumber(e, frame);
}

void WebmVideoData::StartNearPicture(int number)
{
    const int next = NextPicture();
    // At the end of the track only a picture before the last one read lies
    // behind (a shorter movie stays at its end).
    const bool back = next == std::numeric_limits<int>::max() ? number < m_bufferedPicture : next > number;
    // The last key block at or before the picture, searched from where
    // reading stands (from the first block when the picture lies behind).
    const mkv::BlockEntry* key = nullptr;
    const mkv::BlockEntry* e = back || !m_currentBlock ? m_track->GetFirst() : m_currentBlock;
    for (; !e->EOS() && PictureNumber(e, 0) <= number; e = m_track->GetNext(e))
        if (e->GetBlock()->IsKey())
            key = e;
    if (!key || (!back && PictureNumber(key, 0) <= next))
        return;  // reading on is as near as any key block
    m_currentBlock = key;
    m_frameInBlock = 0;
    m_keyTarget = nullptr;
    m_iterator = nullptr;
    cCriticalSectionLock lock(m_lock);
    m_frameBuffered = false;
}

bool WebmVideoData::FollowPicture(int number, WebmVideoTextureData& target)
{
    if (!m_open || !m_track)
        return false;
    // The decode thread leaves this decoder alone until it is queued again
    // (taking the picture below queues it).
    if (WebmMovieManager* manager = Manager())
        manager->CancelDecode(this);
    bool looped = false;
    {
        cCriticalSectionLock lock(m_lock);
        m_firstFrameAwaited = false;
        looped = m_looped;
        // A frame read ahead past the picture goes: reading starts again
        // from a key block before it.
        if (m_frameBuffered && m_bufferedPicture > number)
            m_frameBuffered = false;
    }
    StartNearPicture(number);
    for (;;) {
        bool buffered = false;
        int picture = 0;
        {
            cCriticalSectionLock lock(m_lock);
            buffered = m_frameBuffered;
            picture = m_bufferedPicture;
        }
        if (buffered && (picture >= number || m_wrapped))
            break;
        if (buffered) {
            // A picture on the way to the one asked for: decoded, not shown.
            while (vpx_codec_get_frame(&m_codec, &m_iterator)) {
            }
            m_iterator = nullptr;
            cCriticalSectionLock lock(m_lock);
            m_frameBuffered = false;
            continue;
        }
        const int got = BufferData(looped);
        cCriticalSectionLock lock(m_lock);
        m_frameBuffered = true;
        m_hasData = got != 0;
        if (got == 0)
            break;
    }
    if (m_wrapped) {
        // Its own end came first: it starts again from its first picture.
        m_wrapped = false;
        m_framesShown = 0;
    }
    return DecodeNextFrame(target, true);
}

void WebmVideoData::Restart()
{
    // A decode in progress on the decode thread ends before the read
    // position is reset under it.
    if (WebmMovieManager* manager = Manager())
        manager->CancelDecode(this);
    {
        cCriticalSectionLock lock(m_lock);
        m_frameBuffered = false;
        m_hasData = true;
        m_firstFrameAwaited = true;
        m_targetTime = 0.0;
    }
    m_wrapped = false;
    m_iterator = nullptr;
    m_framesShown = 0;
    m_bufferedPicture = m_shownPicture = -1;
    m_currentBlock = nullptr;
    m_keyTarget = nullptr;
    m_frameInBlock = 0;
    if (WebmMovieManager* manager = Manager())
        manager->AddToDecode(this);
}

void WebmVideoData::stop()
{
    bool justRestarted = false;
    {
        cCriticalSectionLock lock(m_lock);
        justRestarted = m_firstFrameAwaited && m_hasData;
    }
    // A decoder still waiting for its first frame stays queued, so a
    // request waiting for that frame is released.
    if (!justRestarted) {
        if (WebmMovieManager* manager = Manager())
            manager->CancelDecode(this);
    }
    cCriticalSectionLock lock(m_lock);
    m_hasData = false;
}

bool WebmVideoData::is_playing() const
{
    cCriticalSectionLock lock(m_lock);
    return m_hasData;
}

void WebmVideoData::SetLooped(bool looped)
{
    cCriticalSectionLock lock(m_lock);
    m_looped = looped;
}

void WebmVideoData::WaitForFrame()
{
    if (Threaded())
        FrameEvent().WaitForEvent(INFINITE);
}

// ---------------------------------------------------------------------------
// Frame writers

bool WebmVideoData::FitsTarget(const vpx_image_t* image, const WebmVideoTextureData& target)
{
    return image && image->d_w > 0 && image->d_h > 0 && target.Width() >= int(image->d_w) &&
           target.Height() >= int(image->d_h);
}

void WebmVideoData::WritePlain(const vpx_image_t* image, WebmVideoTextureData& target)
{
    WriteRows(image, target,
        [](const unsigned char* y, const unsigned char* u, const unsigned char* v, unsigned char* out, int w) {
            for (int col = 0; col < w; col += 2, out += 4) {
                out[0] = y[col];
                out[1] = u[col / 2];
                if (col + 1 < w) {  // an odd last pixel keeps its own two bytes only
                    out[2] = y[col + 1];
                    out[3] = v[col / 2];
                }
            }
        });
}

void WebmVideoData::WriteRGB(const vpx_image_t* image, WebmVideoTextureData& target)
{
    if (!FitsTarget(image, target))
        return;
    const sVideoLock& lock = target.Lock();
    if (!lock.pixels)
        return;
    yuv420_2_rgb8888(lock.pixels, image->planes[VPX_PLANE_Y], image->planes[VPX_PLANE_U], image->planes[VPX_PLANE_V],
        int(image->d_w), int(image->d_h), image->stride[VPX_PLANE_Y], image->stride[VPX_PLANE_U], lock.pitch);
}

void WebmVideoData::WriteFrame(const vpx_image_t* image, WebmVideoTextureData& target)
{
    if (ShaderPath()) {
        switch (target.mode) {
        case WebmVideoTextureData::MODE_COLOR_WITH_ALPHA:
        case WebmVideoTextureData::MODE_PLAIN:
            WriteYCbCr(image, target, sWriteBGR());
            break;
        case WebmVideoTextureData::MODE_ALPHA: WriteYCbCr(image, target, sWriteAlpha()); break;
        default: break;
        }
        return;
    }
    switch (target.mode) {
    case WebmVideoTextureData::MODE_COLOR_WITH_ALPHA: WriteRGB(image, target); break;
    case WebmVideoTextureData::MODE_ALPHA: WriteYCbCr(image, target, sWriteAlpha()); break;
    case WebmVideoTextureData::MODE_PLAIN:
        if (target.Format() == COLOR_FORMAT_YCBCR422)
            WritePlain(image, target);
        else
            WriteRGB(image, target);
        break;
    default: break;
    }
}

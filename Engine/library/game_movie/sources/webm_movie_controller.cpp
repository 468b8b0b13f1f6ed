#include "webm_movie_controller.h"

#include "frame_pace.h"
#include "graphics_material.h"
#include "log.h"
#include "model_controller.h"
#include "sound_device.h"
#include "sound_player.h"
#include "texture.h"
#include "texture_resource.h"
#include "webm_movie_resource.h"
#include "webm_stream.h"
#include "webm_video_data.h"

namespace {

// The sound device while it can make and hold players.
cSnd* SoundDevice()
{
    return Singletone<cSnd>::m_bReady && cSnd::m_bReady ? Singletone<cSnd>::sm_pInstance : nullptr;
}

WebmVideoStreamBase* VideoOf(const res_ptr<WebmMovieResourceBase>& movie) { return movie ? movie->video() : nullptr; }

WebmAudioStreamBase* AudioOf(const res_ptr<WebmMovieResourceBase>& movie) { return movie ? movie->audio() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// MovieControllerBase

void MovieControllerBase::SetDisplay(IMovieRenderable* display)
{
    if (m_display)
        m_display->OnControllerDetached(this);
    m_display = display;
    if (m_display)
        m_display->OnControllerAttached(this);
}

// ---------------------------------------------------------------------------
// WebmMovieController

class WebmMovieController::cStateLock {
public:
    explicit cStateLock(cSoundPlayer* player) : m_lock(player ? &player->player_lock() : nullptr)
    {
        if (m_lock)
            m_lock->Enter();
    }
    ~cStateLock()
    {
        if (m_lock)
            m_lock->Leave();
    }
    cStateLock(const cStateLock&) = delete;
    cStateLock& operator=(const cStateLock&) = delete;

private:
    cCriticalSection* m_lock;
};

WebmMovieController::WebmMovieController() = default;

WebmMovieController::~WebmMovieController() { DeletePlayer(); }

cModelController* WebmMovieController::Model() { return m_display ? m_display->GetModel() : nullptr; }

const cModelController* WebmMovieController::Model() const
{
    return m_display ? static_cast<const IMovieRenderable*>(m_display)->GetModel() : nullptr;
}

sSoundFormatData& WebmMovieController::PlayState()
{
    // A sound device that went first has taken its players with it.
    if (m_player && !SoundDevice())
        m_player = nullptr;
    return m_player ? m_player->m_formatData : m_ownState;
}

void WebmMovieController::DeletePlayer()
{
    if (m_player) {
        if (cSnd* snd = SoundDevice())
            snd->DeletePlayer(m_player);
    }
    m_player = nullptr;
}

void WebmMovieController::LoadMovie(const std::string& name)
{
    // The streams of the old movie close while its resources are still held.
    DeletePlayer();
    m_ownState = sSoundFormatData();
    m_alphaState = sSoundFormatData();

    m_movie = name;
    m_alpha = name + "_alpha";
    if (m_movie && m_alpha && VideoOf(m_movie) && VideoOf(m_alpha)) {
        sRect colour, alpha;
        VideoOf(m_movie)->GetSize(colour);
        VideoOf(m_alpha)->GetSize(alpha);
        if (!(colour == alpha)) {
            LOG_ERROR("movie \"%s\": its alpha movie is %d x %d, the movie %d x %d; the movie is drawn opaque",
                name.c_str(), alpha.right, alpha.bottom, colour.right, colour.bottom);
            m_alpha = res_ptr<WebmMovieResourceBase>();
        }
    }
    if (!m_dontCreateTexture)
        CreateTexture();
    if (!m_movie)
        return;
    if (cSnd* snd = SoundDevice())
        m_player = snd->create_player(res_ptr<cSoundResource>(name), false);
    if (m_display && VideoOf(m_movie)) {
        sRect frame;
        VideoOf(m_movie)->GetSize(frame);
        m_display->SetMovieFrameSize(frame.right, frame.bottom);
    }
}

void WebmMovieController::CreateTexture()
{
    WebmVideoStreamBase* video = VideoOf(m_movie);
    if (!video)
        return;
    if (cTexture* texture = video->CreateTexture(bool(m_alpha)))
        SetSharedTexture(std::shared_ptr<cTexture>(texture));
}

void WebmMovieController::SetSharedTexture(const std::shared_ptr<cTexture>& texture)
{
    m_texture = texture;
    m_target.SetTexture(texture.get());
    if (!m_display)
        return;
    const std::shared_ptr<GraphicsMaterial> material = m_display->GetMovieMaterial();
    if (!material)
        return;
    if (material->m_samplers.empty())
        material->m_samplers.emplace_back();
    // A sampler takes its texture afresh from its resource at every bind:
    // the stage draws the movie only without one.
    MaterialSampler& sampler = material->m_samplers.front();
    sampler.m_textureRes = res_ptr<cTextureResource>();
    sampler.m_texture = texture.get();
}

void WebmMovieController::Play()
{
    Stop();
    if (VideoOf(m_movie))
        StartPass(true);
}

void WebmMovieController::StartPass(bool wholeMovie)
{
    sSoundFormatData& state = PlayState();
    {
        cStateLock lock(m_player);
        // The player's restart opens a new stream, picture included.
        if (m_player)
            m_player->play(0.0f);
        else if (wholeMovie)
            AudioOf(m_movie)->Restart(state);
        if (m_player || wholeMovie)
            VideoOf(m_movie)->Play(state);
    }
    if (m_alpha) {
        AudioOf(m_alpha)->Restart(m_alphaState);
        VideoOf(m_alpha)->Play(m_alphaState);
    }
}

void WebmMovieController::Stop()
{
    WebmVideoStreamBase* video = VideoOf(m_movie);
    if (!video)
        return;
    sSoundFormatData& state = PlayState();
    cStateLock lock(m_player);
    video->Stop(state);
    if (m_alpha)
        VideoOf(m_alpha)->Stop(m_alphaState);
    if (m_player)
        m_player->stop(0.0f);
}

void WebmMovieController::SetLoop(bool loop)
{
    if (WebmVideoStreamBase* video = VideoOf(m_movie)) {
        sSoundFormatData& state = PlayState();
        cStateLock lock(m_player);
        video->SetLoop(state, loop);
    }
    if (m_alpha)
        VideoOf(m_alpha)->SetLoop(m_alphaState, loop);
}

bool WebmMovieController::AskPlayback(bool (WebmVideoStreamBase::*query)(sSoundFormatData&)) const
{
    WebmVideoStreamBase* video = VideoOf(m_movie);
    if (!video)
        return false;
    sSoundFormatData& state = const_cast<WebmMovieController*>(this)->PlayState();
    cStateLock lock(m_player);
    return (video->*query)(state);
}

bool WebmMovieController::IsLoop() const { return AskPlayback(&WebmVideoStreamBase::IsLoop); }

bool WebmMovieController::IsPlaying() const { return AskPlayback(&WebmVideoStreamBase::IsPlaying); }

float WebmMovieController::GetTime() const
{
    WebmVideoStreamBase* video = VideoOf(m_movie);
    return video ? video->GetTime(const_cast<WebmMovieController*>(this)->PlayState()) : 0.0f;
}

void WebmMovieController::Update(float dt)
{
    if (m_display)
        m_display->Update(dt);
    WebmVideoStreamBase* video = VideoOf(m_movie);
    if (!video)
        return;
    video->Update(PlayState(), dt);
    if (m_alpha)
        VideoOf(m_alpha)->Update(m_alphaState, dt);
}

cTexture* WebmMovieController::Texture()
{
    WebmVideoStreamBase* video = VideoOf(m_movie);
    if (!video)
        return m_texture.get();
    sSoundFormatData& state = PlayState();
    // The picture is pulled up to the sound while the sound plays; once it
    // has ended its time stands still and the picture goes on by itself.  A
    // paced run follows its frames alone (the sound device keeps the
    // machine's time).
    WebmStream* stream = WebmMovieReader::StreamOf(state);
    if (m_player && stream && m_player->is_playing() && !cFramePace::IsOn())
        stream->SyncVideo(m_player->time());

    const float before = video->GetTime(state);
    m_target.mode = m_alpha ? WebmVideoTextureData::MODE_COLOR_WITH_ALPHA : WebmVideoTextureData::MODE_PLAIN;
    const int got = video->GetCurrentFrame(state, m_target);
    const bool colourWritten = m_target.LockCount() > 0;
    // The picture wrapped to its start (its clock went back to 0): a new
    // pass, with its sound and its alpha from their starts too.
    if (video->GetTime(state) < before)
        StartPass(false);

    if (m_alpha && got == 1) {
        // The alpha picture always steps with the colour picture; it goes
        // into the frame only when there is a colour picture to go with.
        WebmVideoTextureData nowhere;
        WebmVideoTextureData& target = colourWritten ? m_target : nowhere;
        target.mode = WebmVideoTextureData::MODE_ALPHA;
        WebmStream* colour = WebmMovieReader::StreamOf(PlayState());
        WebmStream* alpha = WebmMovieReader::StreamOf(m_alphaState);
        if (colour && alpha && colour->GetVideo() && alpha->GetVideo()) {
            // Picture for picture: after a catch-up each decoder would jump
            // to its own key frames.
            alpha->SyncVideo(float(colour->GetClock()));
            alpha->GetVideo()->FollowPicture(colour->GetVideo()->ShownPicture(), target);
        } else {
            VideoOf(m_alpha)->GetCurrentFrame(m_alphaState, target);
        }
    }
    if (m_alpha && m_target.IsLocked() && m_target.LockCount() < 2)
        m_target.DiscardLock();
    m_target.FinalizeLock();
    return m_texture.get();
}

void WebmMovieController::Render(const sColor& colour)
{
    WebmVideoStreamBase* video = VideoOf(m_movie);
    if (!video || !PlayState().optional)
        return;
    sRect frame;
    video->GetSize(frame);
    if (m_texture)
        m_texture->set_size(frame.right, frame.bottom);
    Texture();
    if (m_display)
        m_display->Render(colour);
}

#include "game_webm_movie_player.h"

#include "resource_manager.h"
#include "webm_movie_controller.h"

const char GameWebmMoviePlayer::sm_typeKey[] = "movie_player";
const char GameRectangularWebmMoviePlayer::sm_typeKey[] = "rect_movie_player";

namespace {

// The area a rectangle player shows its movie in, in the object's space.
const sRect kMovieArea(-512, -384, 512, 384);

// The order both objects are wired in: the component draws for the object
// and registers its properties, then the display is attached.
void Wire(cGameObject& object, WebmMovieRender& render, IMovieRenderable& display)
{
    object.SetRender(&render);
    render.set_object(&object);
    render.controller().SetDisplay(&display);
}

}  // namespace

// ---------------------------------------------------------------------------
// GameWebmMoviePlayer

GameWebmMoviePlayer::GameWebmMoviePlayer(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    Wire(*this, m_render, m_display);
}

// The display, then the component go after this, each as a member.
GameWebmMoviePlayer::~GameWebmMoviePlayer() { SetRender(nullptr); }

const char* GameWebmMoviePlayer::GetType() const { return sm_typeKey; }

// ---------------------------------------------------------------------------
// GameRectangularWebmMoviePlayer

GameRectangularWebmMoviePlayer::GameRectangularWebmMoviePlayer(const std::string& name, cGameObject* parent)
    : cGameObject(name, parent)
{
    Wire(*this, m_render, m_display);
    m_display.SetOutputRect(kMovieArea);
}

GameRectangularWebmMoviePlayer::~GameRectangularWebmMoviePlayer() { SetRender(nullptr); }

const char* GameRectangularWebmMoviePlayer::GetType() const { return sm_typeKey; }

// ---------------------------------------------------------------------------
// MpegMovieResource

MpegMovieResource::MpegMovieResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

MpegMovieResource::~MpegMovieResource() = default;

bool MpegMovieResource::Load()
{
    m_loader.AcquireData();
    return true;
}

void MpegMovieResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<MpegMovieResource>(this); }

void MpegMovieResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<MpegMovieResource>(this);
}

void MpegMovieResource::Register()
{
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->Register("mp4", ResCreate<MpegMovieResource>);
    resources->RegisterExtension("mp4", "mp4");
}

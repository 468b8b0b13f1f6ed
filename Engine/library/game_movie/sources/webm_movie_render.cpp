#include "webm_movie_render.h"

#include "game_object.h"
#include "graphics.h"
#include "graphics_material.h"
#include "shader_resource.h"
#include "log.h"
#include "movie_displays.h"
#include "platform.h"
#include "webm_movie_controller.h"

namespace {

cGraphics* Device() { return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr; }

bool ShadersOn()
{
    cGraphics* g = Device();
    return g && g->IsShadersOn();
}

bool IsMovieAnimation(const std::string& name) { return name.compare(0, 6, "movie_") == 0; }

}  // namespace

WebmMovieRender::WebmMovieRender() : m_controller(new WebmMovieController()) {}

WebmMovieRender::~WebmMovieRender()
{
    m_controller->Stop();
    m_controller.reset();
}

IMovieRenderable* WebmMovieRender::Display() const { return m_controller->GetDisplay(); }

std::shared_ptr<GraphicsMaterial> WebmMovieRender::MovieMaterial() const
{
    IMovieRenderable* display = Display();
    return display ? display->GetMovieMaterial() : std::shared_ptr<GraphicsMaterial>();
}

void WebmMovieRender::set_object(cGameObject* object)
{
    cObjectRender::set_object(object);
    if (!object)
        return;
    cObjectProperty& p = object->properties();
    typedef WebmMovieRender R;
    p.RegisterFunctions<R, std::string>("shader", this, nullptr, &R::SetShader);
    p.RegisterFunctions<R, std::string>("filter", this, nullptr, &R::SetFilter);
    p.RegisterFunctions<R, std::string>("model", this, nullptr, &R::SetModel);
    p.RegisterFunctions<R, std::string>("subtitle", this, nullptr, &R::SetSubtitle);
    p.RegisterFunctions<R, std::string>("video", this, nullptr, &R::SetMovie);
    p.RegisterFunctions<R, int>("font_id", this, nullptr, &R::set_font_id);
    p.RegisterFunctions<R, bool>("intensive", this, nullptr, &R::SetIntensive);
    p.RegisterFunctions<R, float>("y", this, nullptr, &R::set_text_y);
}

void WebmMovieRender::set_length(const std::string& name, float length)
{
    if (IsMovieAnimation(name))
        m_animations[name] = length;
}

void WebmMovieRender::play(const std::string& name)
{
    if (m_animations.find(name) == m_animations.end())
        return;
    m_controller->Play();
    if (!m_controller->IsPlaying()) {
        // No movie of ours under the name: the platform's player may have one.
        if (m_movieName.empty() || !IsMovieEnableOnDevice())
            return;
        LOG_MESSAGE("PLAY VIDEO %s", name.c_str());
        PlayMovieWithName(m_movieName);
    }
    LOG_MESSAGE("PLAYING VIDEO %s", name.c_str());
    m_animationName = name;
}

void WebmMovieRender::set_loop(const std::string& name, bool loop)
{
    if (m_animations.find(name) != m_animations.end())
        m_controller->SetLoop(loop);
}

void WebmMovieRender::stop() { m_controller->Stop(); }

bool WebmMovieRender::is_animation_playing() const { return m_controller->IsPlaying() || IsMoviePlaying(); }

bool WebmMovieRender::is_animation_playing(const std::string& name) const
{
    return name == m_animationName && is_animation_playing();
}

bool WebmMovieRender::is_looped() const { return m_controller->IsLoop(); }

const cModelControllerBase* WebmMovieRender::model() const
{
    return static_cast<const WebmMovieController&>(*m_controller).Model();
}

cModelControllerBase* WebmMovieRender::model() { return m_controller->Model(); }

void WebmMovieRender::SetMovie(const std::string& name)
{
    m_movieName = name;
    m_controller->LoadMovie(name);
    m_subtitles.Reset();
}

void WebmMovieRender::SetModel(const std::string& name)
{
    IMovieRenderable* display = Display();
    if (display)
        display->SetModel(name);
    if (ShadersOn()) {
        if (const std::shared_ptr<GraphicsMaterial> material = MovieMaterial())
            material->m_shader = MovieShaderFor("default");
    }
    if (m_object) {
        // The movie's model is the object's picking shape unless the object
        // was given another.
        cCollisionController& collision = m_object->geometry().collision();
        if (collision.model() || (!collision.collision() && !collision.collision_interface()))
            collision.SetModel(display ? display->GetModel() : nullptr);
    }
    UpdateBoundingBox();
}

void WebmMovieRender::SetShader(const std::string& name)
{
    if (const std::shared_ptr<GraphicsMaterial> material = MovieMaterial())
        material->m_shader = MovieShaderFor(name);
}

void WebmMovieRender::SetFilter(const std::string& value)
{
    const std::shared_ptr<GraphicsMaterial> material = MovieMaterial();
    if (!material)
        return;
    if (value == "true" || value == "linear")
        material->EnableFilter(SAMPLE_FILTER_LINEAR);
    else if (value == "anisotropic")
        material->EnableFilter(SAMPLE_FILTER_ANISOTROPIC);
}

void WebmMovieRender::SetIntensive(const bool& on)
{
    if (const std::shared_ptr<GraphicsMaterial> material = MovieMaterial())
        material->SetBlendState(on ? BLEND_ADDITIVE : BLEND_ALPHA);
}

void WebmMovieRender::SetSubtitle(const std::string& name) { m_subtitles.LoadSubtitle(name); }

void WebmMovieRender::set_font_id(const int& id) { m_subtitles.SetFontId(id); }

void WebmMovieRender::set_text_y(const float& y) { m_subtitles.SetTextY(y); }

void WebmMovieRender::UpdateBoundingBox()
{
    if (!m_object)
        return;
    const cModelControllerBase* instance = model();
    const cModel* loaded = instance ? instance->model() : nullptr;
    m_object->geometry().SetLocalBBox(loaded ? loaded->bbox : cBoundingBox());
    m_object->geometry().MarkBBoxChanged();
}

void WebmMovieRender::Update(float dt)
{
    m_controller->Update(dt);
    if (IMovieRenderable* display = Display()) {
        cBoundingBox box;
        display->GetBoundingBox(box);
        m_subtitles.SetOutputBox(box);
    }
    m_subtitles.Update(dt, m_controller->GetTime());
}

void WebmMovieRender::Render()
{
    cGraphics* g = Device();
    if (!Display() || !m_object || !g)
        return;
    g->SetWorldMatrix(m_object->geometry().GetWorldMatrix());
    const sColor colour = m_object->geometry().GetWorldColor();
    m_controller->Render(colour);
    m_subtitles.Render(colour);
}

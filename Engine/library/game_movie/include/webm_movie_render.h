#pragma once
// WebmMovieRender: the render component of the movie scene objects
// ("movie_player", "rect_movie_player").  It owns the object's movie
// controller and subtitles, gives the object its movie properties and
// answers the scene's animation calls: playing an animation whose name
// begins with "movie_" plays the movie.  When no WebM movie can play but a
// movie name is set, the movie goes to the platform's full-screen player
// instead (when the device has one).
//
//     <rect_movie_player name="movie" video="intro" shader="movie_shader"
//                        subtitle="intro_subtitles" font_id="1" y="20">
//       <animation name="movie_wait"/>
//     </rect_movie_player>
//     ...
//     object->animation().Play("movie_wait");
//
// Properties (write-only, set in file order): "video" the movie to play,
// "model" the model of a model display, "shader" the movie material's
// shader (the movie shader whenever shaders are on), "filter" ("true" or
// "linear", "anisotropic"; anything else changes nothing), "intensive"
// (additive blending, else alpha blending), "subtitle" the subtitle
// resource, "font_id" the subtitles' bitmap font, "y" the subtitle line's
// height above the bottom of the movie.  A model display gets the movie
// texture only when "model" comes before "video".
//
// Each frame the controller and the subtitles advance; the movie is drawn
// with the object's world matrix and colour, then its subtitles over it.
#include <map>
#include <memory>
#include <string>

#include "object_render.h"
#include "webm_subtitle_renderer.h"

class GraphicsMaterial;
class IMovieRenderable;
class WebmMovieController;

class WebmMovieRender : public cObjectRender {
public:
    WebmMovieRender();
    // Stops and deletes the controller.
    ~WebmMovieRender() override;

    float length() const override { return 0.0f; }
    float time() const override { return 0.0f; }
    // A name the object's scene file listed (begins with "movie_"): plays
    // the movie, or hands it to the platform's full-screen player when it
    // cannot play and the device allows.
    void play(const std::string& name) override;
    void resume() override {}
    void set_loop(const std::string& name, bool loop) override;
    void set_time(float) override {}
    void set_progress(float) override {}
    void stop() override;
    bool is_animation_playing(const std::string& name) const override;
    bool is_selected_animation(const std::string& name) const override { return name == m_animationName; }
    // Registers the eight movie properties on the object.
    void set_object(cGameObject* object) override;
    const std::string& animation_name() const override { return m_animationName; }
    // While the controller plays, or while the platform's full-screen movie
    // plays.
    bool is_animation_playing() const override;
    bool is_looped() const override;
    const cModelControllerBase* model() const override;
    cModelControllerBase* model() override;

    void Render() override;
    void Update(float dt) override;
    // The model's box becomes the object's box (empty without a model).
    void UpdateBoundingBox() override;
    // The display's model; the model becomes the object's picking shape
    // unless the object was given another.
    void SetModel(const std::string& name) override;
    // Records the object's animations whose names begin with "movie_".
    void set_length(const std::string& name, float length) override;
    void set_texture_offset(float, float) override {}

    // The property setters.
    void SetMovie(const std::string& name);
    void SetShader(const std::string& name);
    void SetFilter(const std::string& value);
    void SetIntensive(const bool& on);
    void SetSubtitle(const std::string& name);
    void set_font_id(const int& id);
    void set_text_y(const float& y);

    WebmMovieController& controller() { return *m_controller; }
    WebmSubtitleRenderer& subtitles() { return m_subtitles; }
    const std::string& movie_name() const { return m_movieName; }

private:
    IMovieRenderable* Display() const;
    // The display's movie material (empty without one).
    std::shared_ptr<GraphicsMaterial> MovieMaterial() const;

    WebmSubtitleRenderer m_subtitles;
    std::string m_animationName;
    std::unique_ptr<WebmMovieController> m_controller;
    std::map<std::string, float> m_animations;
    std::string m_movieName;
};

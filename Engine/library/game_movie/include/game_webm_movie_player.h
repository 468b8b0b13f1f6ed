#pragma once
// The movie scene objects and the "mp4" resource type.
//
// "movie_player" (GameWebmMoviePlayer) shows a WebM movie on a 3D model, the
// model given by the object's "model"; "rect_movie_player"
// (GameRectangularWebmMoviePlayer) shows it letterboxed in the rectangle
// (-512, -384) to (512, 384) of the object's space (a 1024 x 768 area
// centred on its origin) over a black background; the object's own
// placement moves and scales it.  Each carries its movie render component
// (webm_movie_render.h) and its display (movie_displays.h); properties,
// animations and drawing go through the component.  WebmMovieManager's
// start-up registers both with the scene's factory:
//
//     <rect_movie_player name="movie" video="intro" shader="movie_shader">
//       <animation name="movie_wait"/>
//     </rect_movie_player>
//
// MpegMovieResource (type and extension "mp4") makes MPEG-4 files of the
// packs and folders resources of their own type, stored uncompressed by the
// pack builder.  It loads nothing: the platform's full-screen player plays
// such movies from the application's files.
#include <string>

#include "game_object.h"
#include "movie_displays.h"
#include "resource.h"
#include "webm_movie_render.h"

class GameWebmMoviePlayer : public cGameObject {
public:
    static const char sm_typeKey[];  // "movie_player"
    GameWebmMoviePlayer(const std::string& name, cGameObject* parent);
    const char* GetType() const override;

    WebmMovieRender& movie_render() { return m_render; }
    ModelMovieDisplay& display() { return m_display; }

protected:
    ~GameWebmMoviePlayer() override;

private:
    WebmMovieRender m_render;
    ModelMovieDisplay m_display;
};

class GameRectangularWebmMoviePlayer : public cGameObject {
public:
    static const char sm_typeKey[];  // "rect_movie_player"
    GameRectangularWebmMoviePlayer(const std::string& name, cGameObject* parent);
    const char* GetType() const override;

    WebmMovieRender& movie_render() { return m_render; }
    RectMovieDisplay& display() { return m_display; }

protected:
    ~GameRectangularWebmMoviePlayer() override;

private:
    WebmMovieRender m_render;
    RectMovieDisplay m_display;
};

class MpegMovieResource : public cResource {
public:
    MpegMovieResource(const std::string& name, const cResourceLoader& loader);
    ~MpegMovieResource() override;

    // Opens the source; reads nothing.
    bool Load() override;
    bool Unload() override { return true; }
    void RegisterObject() override;
    void UnregisterObject() override;
    bool IsArchivingAllowed() override { return false; }
    const char* GetType() override { return "mp4"; }

    // The type "mp4" and the extension "mp4" with the resource manager.
    static void Register();
};

#pragma once
// The two interfaces that tie a movie controller to where it shows its
// frames.  A display (IMovieRenderable) is a model whose first material
// shows the movie or a rectangle with a background; a controller
// (MovieControllerBase) plays one movie and has its display draw it.  The
// controller knows the display only through this interface and does not own
// it; the display is told when it is attached and detached.
//
//     RectMovieDisplay display;             // movie_displays.h
//     WebmMovieController controller;       // webm_movie_controller.h
//     controller.SetDisplay(&display);
//     controller.LoadMovie("intro");        // the display learns the frame size
//     controller.Play();
//     ...each frame: controller.Update(dt); controller.Render(colour);
#include <memory>
#include <string>

#include "math_lib.h"

class cModelController;
class cTexture;
class GraphicsMaterial;
class MovieControllerBase;

class IMovieRenderable {
public:
    virtual ~IMovieRenderable() = default;

    // The size of the movie's frames in pixels.
    virtual void SetMovieFrameSize(int width, int height) = 0;
    // Draws the movie with the colour (the device's world matrix is set).
    virtual void Render(const sColor& colour) = 0;
    // The box the movie occupies, in the owning object's space.
    virtual void GetBoundingBox(cBoundingBox& box) const = 0;
    virtual void Update(float dt) = 0;
    // Loads a model by name ("file.object"); only the model display has one.
    virtual void SetModel(const std::string& name) = 0;
    // The display's model instance, or null.
    virtual cModelController* GetModel() = 0;
    virtual const cModelController* GetModel() const = 0;
    // The material whose first texture stage shows the movie (empty when
    // there is none).
    virtual std::shared_ptr<GraphicsMaterial> GetMovieMaterial() = 0;
    virtual void OnControllerDetached(MovieControllerBase*) {}
    virtual void OnControllerAttached(MovieControllerBase*) {}
};

class MovieControllerBase {
public:
    MovieControllerBase() = default;
    MovieControllerBase(const MovieControllerBase&) = delete;
    MovieControllerBase& operator=(const MovieControllerBase&) = delete;
    virtual ~MovieControllerBase() = default;

    // The display's model instance (null without one).
    virtual cModelController* Model() = 0;
    virtual const cModelController* Model() const = 0;
    // Detaches the old display (telling it), attaches the new one (telling it).
    virtual void SetDisplay(IMovieRenderable* display);
    virtual IMovieRenderable* GetDisplay() { return m_display; }
    virtual const IMovieRenderable* GetDisplay() const { return m_display; }

    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsLoop() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Render(const sColor& colour) = 0;
    virtual void Update(float dt) = 0;
    virtual void LoadMovie(const std::string& name) = 0;
    // The movie clock in seconds.
    virtual float GetTime() const = 0;
    virtual void SetSharedTexture(const std::shared_ptr<cTexture>& texture) = 0;
    virtual void SetDontCreateTexture(bool dontCreate) = 0;

protected:
    IMovieRenderable* m_display = nullptr;  // not owned
};

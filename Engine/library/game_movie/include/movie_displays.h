#pragma once
// Where a movie controller draws its frames (movie_controller_base.h).
//
// ModelMovieDisplay shows the movie on a 3D model: the movie texture takes
// the place of the texture of the model's first material, so the movie runs
// across that material's texture coordinates.
//
// RectMovieDisplay shows the movie in an axis-aligned rectangle of the
// owning object's space, fitted to the movie's aspect ratio inside it
// (letterboxed or pillarboxed), over a background quad in the "black"
// texture that fills the whole rectangle.
//
//     RectMovieDisplay display;
//     display.SetOutputRect(sRect(-512, -384, 512, 384));
//     controller.SetDisplay(&display);     // LoadMovie sets the frame size
//     ...device world matrix = the object's...
//     controller.Render(colour);           // background, then the fitted movie
//
// Both draw with the depth test off and put it back as it was.  The
// texture coordinates run from 0 to 1 over the frame: the controller marks
// the frame's size on the movie texture before each draw.
#include <memory>
#include <string>

#include "math_lib.h"
#include "model_controller.h"
#include "movie_controller_base.h"
#include "resource_manager.h"
#include "vertex_buffer.h"

class GraphicsMaterial;
class cTextureResource;

class ModelMovieDisplay : public IMovieRenderable {
public:
    ModelMovieDisplay() = default;
    ~ModelMovieDisplay() override = default;

    // Nothing: the model's texture coordinates decide the mapping.
    void SetMovieFrameSize(int, int) override {}
    // Draws the model with the colour (nothing before a model is loaded).
    void Render(const sColor& colour) override;
    // The loaded model's box; the empty box without one.
    void GetBoundingBox(cBoundingBox& box) const override;
    // Advances the model's animator as the scene's model render does.
    void Update(float dt) override;
    // The model of that name ("file.object"); an unknown one leaves the
    // display without a model.
    void SetModel(const std::string& name) override;
    cModelController* GetModel() override { return &m_model; }
    const cModelController* GetModel() const override { return &m_model; }
    // The first material of the model; empty without a model.
    std::shared_ptr<GraphicsMaterial> GetMovieMaterial() override;

private:
    cModelController m_model;
};

class RectMovieDisplay : public IMovieRenderable {
public:
    // Output box and frame size 0; the background material on the texture
    // `background` ("black" for a movie; any picture for a plain quad), the
    // movie material without a texture (the controller gives it one).
    explicit RectMovieDisplay(const std::string& background = "black");
    ~RectMovieDisplay() override;

    // The rectangle's (left, top) and (right, bottom) as two corners, in any
    // order: the output box and the background quad.
    void SetOutputRect(sRect rect);
    void SetMovieFrameSize(int width, int height) override;
    // Depth test off; background; movie; depth test back.
    void Render(const sColor& colour) override;
    void RenderBackground(const sColor& colour);
    // Nothing while the frame width or height is 0 or less.
    void RenderMovie(const sColor& colour);
    // The movie quad for a frame of that size, fitted inside the output box
    // (also the movie box).
    void CalculateMovieVB(int width, int height);
    // The quad the movie last occupied; empty before the first draw.
    void GetBoundingBox(cBoundingBox& box) const override { box = m_movieBox; }
    void Update(float) override {}
    void SetModel(const std::string&) override {}
    cModelController* GetModel() override { return nullptr; }
    const cModelController* GetModel() const override { return nullptr; }
    // The movie material: the movie's shader, filter and blending settings
    // act on it alone.
    std::shared_ptr<GraphicsMaterial> GetMovieMaterial() override { return m_movieMaterial; }

    const cBoundingBox& GetOutputBox() const { return m_outputBox; }
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameHeight() const { return m_frameHeight; }
    const std::shared_ptr<GraphicsMaterial>& GetBackgroundMaterial() const { return m_backgroundMaterial; }

private:
    // Four vertices (x, y, z, u, v) of a quad from (x0, y0) to (x1, y1), the
    // larger y with v = 0 (the top row of the image).
    static void FillQuad(cVertexBuffer& vb, float x0, float y0, float x1, float y1);
    static void Draw(cVertexBuffer& vb, GraphicsMaterial& material, const sColor& colour);

    cBoundingBox m_outputBox;
    cVertexBuffer m_backgroundVB;
    cVertexBuffer m_movieVB;
    std::shared_ptr<GraphicsMaterial> m_backgroundMaterial;
    std::shared_ptr<GraphicsMaterial> m_movieMaterial;
    res_ptr<cTextureResource> m_background;
    cBoundingBox m_movieBox;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};

// The shader a movie material draws with when it is given `requested`:
// while shaders are on and the movie shader is named, the movie shader
// (the frames are then written for it, raw luma and chroma), else
// `requested`.
std::string MovieShaderFor(const std::string& requested);

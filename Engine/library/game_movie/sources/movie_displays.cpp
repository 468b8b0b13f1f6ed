/*
 * Draws a movie picture in one of two ways: on a model's first material, or as a flat rectangle
 * over a background. The model display mostly forwards to its model controller. The rectangle
 * display needs SetOutputRect for its area and SetMovieFrameSize for the picture's proportions
 * before Render can show the movie; it then fits the picture into the area and draws it over the
 * background quad.
 */
#include "movie_displays.h"

#include <algorithm>

#include "graphics.h"
#include "graphics_material.h"
#include "shader_resource.h"
#include "index_buffer.h"
#include "model_render.h"
#include "texture_resource.h"
#include "webm_movie_manager.h"

namespace {

constexpr uint32_t kQuadFvf = 0x102;  // position, one texture-coordinate pair

// Must match kQuadFvf in order and size: three position floats, then u and v.
struct sQuadVertex {
    float x, y, z, u, v;
};

cGraphics* Device() { return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr; }

// The texture times the drawing colour, colour and alpha.
TextureStageState MovieStage()
{
    using namespace texture_stage_values;
    // The constant is the colour Draw puts into m_constColor.
    return TextureStageState(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant);
}

std::shared_ptr<GraphicsMaterial> NewMaterial(enSampleFiltering filter, cTextureResource* texture)
{
    auto material = std::make_shared<GraphicsMaterial>();
    material->m_stages.push_back(MovieStage());
    material->m_samplers.emplace_back();
    material->m_samplers.back().SetSamplerState(int32_t(filter));
    material->m_samplers.back().SetTexture(texture);
    return material;
}

}  // namespace

// The movie manager's shader wins over the requested one, but only while a device exists and has
// shaders on.
std::string MovieShaderFor(const std::string& requested)
{
    cGraphics* g = Device();
    if (!WebmMovieManager::m_shader.empty() && g && g->IsShadersOn())
        return WebmMovieManager::m_shader;
    return requested;
}

// ---------------------------------------------------------------------------
// ModelMovieDisplay

void ModelMovieDisplay::Render(const sColor& colour) { m_model.render(colour); }

void ModelMovieDisplay::GetBoundingBox(cBoundingBox& box) const
{
    const cModel* model = m_model.model();
    // Without a model the caller gets a default box, not its old contents.
    box = model ? model->bbox : cBoundingBox();
}

// The rule of the scene's model render: a playing animator advances; a
// stopped one writes its pose again when the private vertex copy was lost.
void ModelMovieDisplay::Update(float dt) { model_animation::Update(m_model, dt); }

void ModelMovieDisplay::SetModel(const std::string& name)
{
    const cModelController loaded(name);
    // loaded is const, so this copies the controller and does not move it.
    m_model = loaded;
}

// The movie goes on the model's first material; others are left alone. The pointer is empty when
// the model has no materials, and callers must check for that.
std::shared_ptr<GraphicsMaterial> ModelMovieDisplay::GetMovieMaterial()
{
    if (m_model.materials().empty())
        return std::shared_ptr<GraphicsMaterial>();
    return m_model.materials().front().shared_material();
}

// ---------------------------------------------------------------------------
// RectMovieDisplay

RectMovieDisplay::RectMovieDisplay(const std::string& background)
    : m_outputBox(cVector3d(0, 0, 0), cVector3d(0, 0, 0)), m_background(background.c_str())
{
    m_backgroundVB.set_fvf(kQuadFvf, nullptr, 0);
    m_movieVB.set_fvf(kQuadFvf, nullptr, 0);
    m_backgroundMaterial = NewMaterial(SAMPLE_FILTER_LINEAR, m_background.get());
    m_movieMaterial = NewMaterial(SAMPLE_FILTER_ANISOTROPIC, nullptr);
    // Chosen once, here: a later change of the manager's shader does not reach this display.
    m_movieMaterial->m_shader = MovieShaderFor("default");
}

RectMovieDisplay::~RectMovieDisplay() = default;

// The corners go round the rectangle in turn. v runs against y, so the texture's first row lies
// along y1, the edge with the larger y.
void RectMovieDisplay::FillQuad(cVertexBuffer& vb, float x0, float y0, float x1, float y1)
{
    const sQuadVertex vertices[4] = {
        {x0, y0, 0.0f, 0.0f, 1.0f},
        {x0, y1, 0.0f, 0.0f, 0.0f},
        {x1, y1, 0.0f, 1.0f, 0.0f},
        {x1, y0, 0.0f, 1.0f, 1.0f},
    };
    vb.set(vertices, 4);
}

// Accepts a rectangle with swapped sides: left 300 and right 100 become x0 100 and x1 300. The
// movie quad is not touched, as RenderMovie works it out again at each draw.
void RectMovieDisplay::SetOutputRect(sRect rect)
{
    const float x0 = float(std::min(rect.left, rect.right));
    const float x1 = float(std::max(rect.left, rect.right));
    const float y0 = float(std::min(rect.top, rect.bottom));
    const float y1 = float(std::max(rect.top, rect.bottom));
    m_outputBox = cBoundingBox(cVector3d(x0, y0, 0), cVector3d(x1, y1, 0));
    FillQuad(m_backgroundVB, x0, y0, x1, y1);
}

void RectMovieDisplay::SetMovieFrameSize(int width, int height)
{
    m_frameWidth = width;
    m_frameHeight = height;
}

// Fits the picture into the output box, centred and with its proportions kept. Both sizes must be
// above 0, which RenderMovie checks.
void RectMovieDisplay::CalculateMovieVB(int width, int height)
{
    const float aspect = float(width) / float(height);
    const float x0 = m_outputBox.min.x, y0 = m_outputBox.min.y;
    const float x1 = m_outputBox.max.x, y1 = m_outputBox.max.y;
    const float rw = x1 - x0, rh = y1 - y0;
    float mx0 = x0, my0 = y0, mx1 = x1, my1 = y1;
    // A 1920 x 1080 picture in an 800 x 600 box: 1.78 against 1.33, so it keeps the width, becomes
    // 450 high and runs from 75 to 525.
    if (aspect - rw / rh > 0.0001f) {
        // Wider than the box: black above and below.
        my0 = y0 + (rh - rw / aspect) * 0.5f;
        my1 = my0 + rw / aspect;
    } else {
        // Narrower, or the same within the tolerance: black at the sides.
        mx0 = x0 + (rw - aspect * rh) * 0.5f;
        // A 640 x 480 picture in a 1280 x 720 box becomes 960 wide and runs from 160 to 1120.
        mx1 = mx0 + aspect * rh;
    }
    FillQuad(m_movieVB, mx0, my0, mx1, my1);
    m_movieBox = cBoundingBox(cVector3d(mx0, my0, 0), cVector3d(mx1, my1, 0));
}

void RectMovieDisplay::Draw(cVertexBuffer& vb, GraphicsMaterial& material, const sColor& colour)
{
    cGraphics* g = Device();
    // A quad that was never filled is not drawn, such as the background before SetOutputRect.
    if (!g || vb.size() < 4)
        return;
    g->m_constColor = colour;
    vb.select();
    if (cIndexBuffer* quads = g->GetQuadIndexBuffer())
        quads->select();
    material.Begin();
    // Four vertices, two triangles.
    g->DrawIndexed(0, 4, 0, 2);
    material.End();
}

void RectMovieDisplay::Render(const sColor& colour)
{
    cGraphics* g = Device();
    if (!g)
        return;
    // Both quads lie at z 0, so drawing order alone puts the movie over the background. The
    // caller's depth setting is put back afterwards.
    const bool depth = g->IsZEnabled();
    g->EnableZBuffer(false);
    RenderBackground(colour);
    RenderMovie(colour);
    g->EnableZBuffer(depth);
}

void RectMovieDisplay::RenderBackground(const sColor& colour) { Draw(m_backgroundVB, *m_backgroundMaterial, colour); }

void RectMovieDisplay::RenderMovie(const sColor& colour)
{
    // Until a frame size is known only the background shows; this also keeps a zero height out of
    // the division in CalculateMovieVB.
    if (m_frameWidth <= 0 || m_frameHeight <= 0)
        return;
    CalculateMovieVB(m_frameWidth, m_frameHeight);
    Draw(m_movieVB, *m_movieMaterial, colour);
}

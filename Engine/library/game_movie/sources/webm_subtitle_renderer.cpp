#include "webm_subtitle_renderer.h"

#include <algorithm>

#include "camera.h"
#include "graphics.h"
#include "screen_format.h"

namespace {

cGraphics* Device() { return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr; }

int Truncate(float v) { return int(v); }

}  // namespace

WebmSubtitleRenderer::WebmSubtitleRenderer() = default;

// The laid-out text gives its font reference back with it.
WebmSubtitleRenderer::~WebmSubtitleRenderer() = default;

void WebmSubtitleRenderer::LoadSubtitle(const std::string& name)
{
    m_current = nullptr;
    SubtitleLoader::LoadSubtitles(name, m_subtitles);
}

void WebmSubtitleRenderer::SetFontId(int id) { m_text.m_font = Singletone<cGraphicsText>::instance()->font(id); }

void WebmSubtitleRenderer::Update(float, float time)
{
    m_current = nullptr;
    m_intensity = 1.0f;
    for (const cSrtResource::sSubtitle& line : m_subtitles) {
        if (line.start > time)
            break;  // later lines lie ahead as well
        if (time > line.end)
            continue;
        if (time - line.start <= kFade)
            m_intensity = std::max(0.0f, 2.0f * (time - line.start));
        else if (line.end - time <= kFade)
            m_intensity = std::max(0.0f, 2.0f * (line.end - time));
        m_current = &line;
        const sRect layout(Truncate(m_box.min.x), Truncate(m_box.min.y), Truncate(m_box.max.x), Truncate(m_box.max.y));
        m_text.m_flags = TEXT_ALIGN_CENTER;
        Singletone<cGraphicsText>::instance()->ParseText(&layout, &m_text, line.text.c_str(), 0);
        break;
    }
}

void WebmSubtitleRenderer::Render(const sColor& colour)
{
    cGraphics* g = Device();
    if (!m_current || !g)
        return;
    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    // A line is centred between the box's left and right edges.
    const sRect saved = text->GetRect();
    text->SetRect(sRect(Truncate(m_box.min.x), Truncate(m_box.max.y), Truncate(m_box.max.x), Truncate(m_box.min.y)));
    const bool depth = g->IsZEnabled();
    g->EnableZBuffer(false);

    // The box is in the object's space, whose matrix the device holds.
    const cMatrix4x4 world = g->GetWorldMatrix();
    g->SetWorldMatrix(cMatrix4x4(cVector3d(m_box.min.x, m_box.min.y + m_textY, 0.5f)) * world);
    const sColor faded(std::min(colour.r, 1.0f), std::min(colour.g, 1.0f), std::min(colour.b, 1.0f),
        std::min(colour.a, m_intensity));
    text->RenderText(&m_text, faded);

    text->SetRect(saved);
    g->SetWorldMatrix(world);
    if (cCamera* camera = g->GetCurrentCamera())
        camera->ApplyCamera();
    g->EnableZBuffer(depth);
}

// The frame-rate overlay.
#include "debug_manager.h"

#include <cfloat>
#include <cwchar>

#include "graphics.h"
#include "graphics_text.h"

namespace {

// The text flags of the line: its top at the top of the text rectangle.
constexpr unsigned long kLineFlags = 4;
// Counted in wide characters, the unit swprintf takes for its size.
constexpr unsigned long kLineSize = 1000;

cGraphics* Device()
{
    return Singletone<cGraphics>::instance();
}

}  // namespace

float cDebugManager::StartFastest()
{
    return FLT_MAX;
}

// Positive rather than 0, so that longer frame times replace it while the division in FormatLine
// keeps a nonzero divisor.
float cDebugManager::StartSlowest()
{
    return FLT_MIN;
}

cDebugManager::cDebugManager(float width, float height, float zNear, float zFar, const cVector3d& offset)
    : m_ownCamera(new cCamera()),
      m_offset(offset),
      m_lastFastest(StartFastest()),
      m_lastSlowest(StartSlowest()),
      m_curFastest(StartFastest()),
      m_curSlowest(StartSlowest()),
      m_textRect(0, 0, int32_t(width), int32_t(height))
{
    m_camera = m_ownCamera.get();
    m_ownCamera->SetOrthoOffs(0.0f, 0.0f, width, height, zNear, zFar);
    cMatrix4x4 eye(cVector3d(0.0f, 0.0f, -1000.0f));
    eye.LookAt(cVector3d(0.0f, 0.0f, 0.0f));
    // Set after the projection: SetOrthoOffs negates an element of the view and inverts it, which
    // would spoil a view set earlier.
    m_ownCamera->SetView(eye);
}

// ApplyCamera leaves a raw pointer to the camera in the device, so it is cleared before the camera
// dies. The ready flag is tested first because the device may already be gone.
cDebugManager::~cDebugManager()
{
    cGraphics* g = Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
    if (g && g->GetCurrentCamera() == m_ownCamera.get())
        g->SetCurrentCamera(nullptr);
}

void cDebugManager::Update(float dt)
{
    m_windowTime += dt;
    m_sinceLastFrame += dt;
    if (m_windowTime >= 1.0f) {
        m_fps = float(m_frames) / m_windowTime;
        m_frames = 0;
        // The remainder carries over: 30 frames in 1.2 s give 25 fps and leave 0.2 s in the next
        // window.
        m_windowTime -= 1.0f;
        m_lastFastest = m_curFastest;
        m_lastSlowest = m_curSlowest;
        m_curFastest = StartFastest();
        m_curSlowest = StartSlowest();
    }
}

// Times the gap since the previous Begin, summed over the Updates between, then saves the states
// that End puts back. Each Begin therefore needs its End.
void cDebugManager::Begin()
{
    ++m_frames;
    if (m_sinceLastFrame > m_curSlowest)
        m_curSlowest = m_sinceLastFrame;
    if (m_sinceLastFrame < m_curFastest)
        m_curFastest = m_sinceLastFrame;
    m_sinceLastFrame = 0.0f;

    cGraphics* g = Device();
    m_camera->ApplyCamera();
    g->SetWorldMatrix(cMatrix4x4(m_offset));

    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    m_savedDepthTest = g->IsZEnabled();
    m_savedLighting = g->IsLightingEnabled();
    m_savedTextRect = text->GetRect();
    g->EnableZBuffer(false);
    g->EnableLight(false);
    text->SetRect(m_textRect);
    text->SelectFont(m_fontId);
}

void cDebugManager::FormatLine(wchar_t* out, unsigned long size) const
{
    if (!out || size == 0)
        return;
    const cGraphics* g = Device();
    // The slowest frame gives the lower rate: times of 0.05 and 0.01 s print as (20.00 - 100.00).
    std::swprintf(out, size, L"FPS=%3.2f (%3.2f - %3.2f), tri: %i, dip: %i", double(m_fps),
                  double(1.0f / m_lastSlowest), double(1.0f / m_lastFastest), int(g->GetTriangleCount()),
                  int(g->GetDrawCallCount()));
}

void cDebugManager::RenderFPS()
{
    wchar_t line[kLineSize];
    FormatLine(line, kLineSize);
    Singletone<cGraphicsText>::instance()->DrawText(kLineFlags, sColor(1.0f, 1.0f, 1.0f, 1.0f), L"%ls", line);
}

// The camera, world matrix and font stay as Begin set them.
void cDebugManager::End()
{
    cGraphics* g = Device();
    g->EnableZBuffer(m_savedDepthTest);
    g->EnableLight(m_savedLighting);
    Singletone<cGraphicsText>::instance()->SetRect(m_savedTextRect);
}

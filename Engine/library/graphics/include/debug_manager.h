#pragma once
// The frame-rate overlay.
//
// cDebugManager counts frames over one-second windows and keeps the fastest
// and slowest frame time of each window; RenderFPS prints, through its own
// orthographic camera and the text renderer, the frame rate of the last
// window, the lowest and highest rate in it (from its slowest and fastest
// frame), and the device's triangle and draw-call counters.
//
//     cDebugManager overlay(480, 320, 0.0f, 2000.0f, cVector3d(4, 300, 0));
//     overlay.Update(dt);                                   // every update
//     overlay.Begin(); overlay.RenderFPS(); overlay.End();  // every render
//
// Until the first window is complete the overlay shows 0 frames a second and
// rates from the start values (the largest float as the fastest frame time,
// the smallest positive normal float as the slowest).  Render thread only.
#include <cstdint>
#include <memory>

#include "camera.h"
#include "math_lib.h"

class cDebugManager {
public:
    // Orthographic camera over (0, 0, width, height) between the two depths,
    // looking from (0, 0, -1000) at the origin; text rectangle
    // (0, 0, width, height); `offset` is the overlay's world translation.
    cDebugManager(float width, float height, float zNear, float zFar, const cVector3d& offset);
    virtual ~cDebugManager();

    cDebugManager(const cDebugManager&) = delete;
    cDebugManager& operator=(const cDebugManager&) = delete;

    // Advances the window by dt seconds; a full window fixes the frame rate
    // and the frame-time range and starts a new window.
    void Update(float dt);
    // Counts the frame and its time, applies the camera and the offset, and
    // sets up the text renderer (depth test and lighting off, its layout
    // rectangle, the overlay's font).
    void Begin();
    // Draws the line in white.
    void RenderFPS();
    // Puts the depth test, lighting and layout rectangle back.
    void End();

    // The line RenderFPS draws (UTF-32 text as the renderer takes it).
    void FormatLine(wchar_t* out, unsigned long size) const;

    // Read-outs.
    float GetFPS() const { return m_fps; }
    uint32_t GetFrameCount() const { return m_frames; }
    float GetLastFastest() const { return m_lastFastest; }
    float GetLastSlowest() const { return m_lastSlowest; }
    float GetCurrentFastest() const { return m_curFastest; }
    float GetCurrentSlowest() const { return m_curSlowest; }
    float GetWindowTime() const { return m_windowTime; }
    const sRect& GetTextRect() const { return m_textRect; }
    const cCamera* GetCamera() const { return m_camera; }

    // The start values of a window's fastest and slowest frame time.
    static float StartFastest();
    static float StartSlowest();

    int32_t m_fontId = 0;

private:
    cCamera* m_camera = nullptr;          // the camera in use: the own camera
    std::unique_ptr<cCamera> m_ownCamera;
    cVector3d m_offset;
    uint32_t m_frames = 0;
    float m_lastFastest;
    float m_lastSlowest;
    float m_curFastest;
    float m_curSlowest;
    float m_sinceLastFrame = 0.0f;
    float m_windowTime = 0.0f;
    float m_fps = 0.0f;
    sRect m_textRect;
    bool m_savedDepthTest = true;
    bool m_savedLighting = false;
    sRect m_savedTextRect;
};

#pragma once
// The graphics device: the one owner of the GL state of the program.
//
// cGraphics opens the GL surface state for a video mode, brackets every frame
// (BeginScene ... EndScene), binds textures to the eight texture units,
// issues every draw call (DrawIndexed), counts draw calls and primitives, and
// makes a GL context current on whichever thread asks (Lock).  It runs on
// OpenGL ES 2 when the GL view has an ES 2 context (the shaders-on flag) and
// on the ES 1 fixed pipeline otherwise; every operation with two paths
// chooses by that one flag.
//
// The GL view must exist before the device is created: the constructor reads
// IsShadersEnable().  Typical start-up:
//
//     cGraphics* g = Singletone<cGraphics>::instance();
//     g->Initialize(mode);
//     g->SetDefaultFilter(SAMPLE_FILTER_LINEAR);
//     ...
//     g->BeginScene(); ...draw...; g->EndScene();
//
// Scene drawing runs on the render thread (the thread that constructed the
// device); other threads call only Lock, through the GL objects.
#include <pthread.h>

#include <cstdint>
#include <memory>

#include "gl_extensions.h"
#include "graphics_base.h"
#include "graphics_types.h"
#include "singleton.h"

class cCamera;
class cCriticalSection;
class cIndexBuffer;
class cTexture;

class cGraphics : public GraphicsBase, public Singletone<cGraphics>, public GlesGraphicsObject {
public:
    cGraphics();
    ~cGraphics() override;

    // --- Set-up -----------------------------------------------------------------
    // First set-up: window rectangle, SetVideoMode, and the logical screen
    // size (kept from the first call).  Answers true.
    bool Initialize(const sVideoMode& mode);
    // (Re)creates the GL state for a mode; presents the first cleared frame
    // at once when the mode has a frame interval.  Answers true.
    bool SetVideoMode(const sVideoMode& mode);
    // Switches shaders on when the GL view runs OpenGL ES 2.
    void EnableShaders();
    bool IsShadersOn() const { return m_shadersOn; }
    bool IsShadersPossible() const { return m_shadersPossible; }

    // The video mode bound to the settings "video.x" ... "video.window"; the
    // options screen passes it to SetVideoMode.
    sVideoMode m_videoMode;

    // Logical screen size: the first Initialize's mode size (0 before).
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }

    // --- Frames and threads -----------------------------------------------------
    void BeginScene();
    void EndScene();
    // Makes a GL context current for the calling thread: the view's on the
    // render thread, the thread's loading context elsewhere.  No unlock.
    void Lock();
    bool IsRenderThread() const;
    // GL clear of `flags` buffers; colour packed as 0xAARRGGBB.  The depth
    // write flag is left as it was.
    void Clear(unsigned flags, uint32_t color, float depth, unsigned stencil);

    // --- Drawing ----------------------------------------------------------------
    // Draws `count` primitives from the current vertex and index buffers,
    // starting at index `startIndex`, indices relative to `baseVertex`.  The
    // vertex count is not used.  A draw from the shared quad index buffer is
    // split into runs of at most kMaxQuadsPerDraw quads (16-bit indices cannot
    // address more), each run based on its own first vertex, so batches of
    // any length draw the right vertices.  Draws that would read past the
    // index buffer, or (for vertices drawn from memory, and for quads) past
    // the vertex buffer, are cut to what the buffers hold, with an error.
    void DrawIndexed(unsigned baseVertex, unsigned vertexCount, unsigned startIndex, unsigned count);
    void SetPrimitiveType(enPrimitiveType type) override;

    // Binds `texture` on `unit` (null unbinds); the unit stays active (GL
    // is asked to select it only when another unit is active).
    void SetTexture(int unit, const cTexture* texture);
    void SetTextureMatrix(int unit, const cMatrix4x4& m);
    void EnableLight(bool on);
    bool IsLightingEnabled() const { return m_lighting; }

    // The shared quad index buffer (0 1 2 2 3 0 per quad of four vertices).
    cIndexBuffer* GetQuadIndexBuffer() const { return m_quadIndexBuffer.get(); }

    // --- States (bodies with the state objects, render_states.cpp) --------------
    void SetBlendState(BlendState* state);
    void SetSamplerState(int unit, SamplerState* state);
    void SetDepthStencilState(DepthStencilState* state);
    void SetRasterizerState(RasterizerState* state);
    // Fixed pipeline only: the combiner of the active texture unit.
    void SetTextureStageState(unsigned unit, const TextureStageState& state);

    // --- Transforms, viewports, targets -------------------------------------------
    void SetViewport(const sViewport& vp);
    // Scissor box in pixels, rows from the top of the current target (or the
    // screen); clamped to the target.
    void SetScissor(const sRect& rect);
    // The last scissor box in GL rows: left, bottom, right, top.
    void GetScissorBox(int32_t& left, int32_t& bottom, int32_t& right, int32_t& top) const;
    void SetWorldMatrixImpl(const cMatrix4x4& world);
    void SetViewMatrixImpl(const cMatrix4x4& view);
    void SetProjectionMatrixImpl(const cMatrix4x4& projOrient);
    void SetRenderTargetImpl(cTexture* texture);
    // Identity with row 2 = (0, 0, 2, 0) and row 3 = (0, 0, -1, 1): maps
    // depths 0..1 onto GL's -1..1 under the fixed pipeline.
    const cMatrix4x4& GetDepthCorrection() const { return m_depthCorrection; }

    // --- Camera -------------------------------------------------------------------
    cCamera* GetCurrentCamera() const { return m_camera; }
    void SetCurrentCamera(cCamera* camera) { m_camera = camera; }

    // --- Extensions ---------------------------------------------------------------
    // What the running context offers (looked up by SetVideoMode).
    const sGlExtensions& GetExtensions() const { return m_extensions; }
    bool HasSeparateBlendEquation() const { return m_extensions.separateBlendEquation; }
    bool HasSeparateBlendFunc() const { return m_extensions.separateBlendFunc; }
    bool HasFramebufferDiscard() const { return m_extensions.discardFramebuffer; }
    bool IsBlendingEnabled() const { return m_blending; }

    // --- Counters -------------------------------------------------------------------
    uint32_t GetDrawCallCount() const { return m_dip_count; }
    uint32_t GetTriangleCount() const { return m_triangles; }
    int32_t GetPendingFrameCount() const { return m_pendingFrames; }

private:
    void PresentFrame();
    void BuildQuadIndexBuffer();
    void RegisterSettings();
    void UnregisterSettings();
    void DrawElements(unsigned indexCount, unsigned startIndex);
    void DrawQuadRuns(unsigned baseVertex, unsigned startIndex, unsigned count, unsigned vertexCapacity);

    cCamera* m_camera = nullptr;
    int32_t m_reservedC = 0;
    int32_t m_reservedD = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    cMatrix4x4 m_depthCorrection;
    std::unique_ptr<cIndexBuffer> m_quadIndexBuffer;
    std::unique_ptr<cCriticalSection> m_lock;  // constructed, never entered
    pthread_t m_renderThread;
    int32_t m_pendingFrames = 0;
    bool m_lighting = false;
    bool m_shadersOn = false;
    bool m_shadersPossible = false;
    bool m_blending = false;
    bool m_settingsRegistered = false;
    sGlExtensions m_extensions;
    // The texture unit GL has active (-1: not known; a frame start forgets it).
    int m_activeUnit = -1;
    // Last scissor box in GL rows.
    int32_t m_scissorLeft = 0;
    int32_t m_scissorBottom = 0;
    int32_t m_scissorRight = 0;
    int32_t m_scissorTop = 0;
};

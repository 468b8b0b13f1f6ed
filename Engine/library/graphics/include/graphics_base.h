#pragma once
// The portable half of the graphics device.
//
// GraphicsBase keeps what does not depend on GL: the state-object caches and
// the current states (render_states.h), the texture slots and the
// texture-stage records of the eight texture units, the world, view and
// projection matrices with the products shaders read, the screen viewport,
// the render-target stack and its pool, and the orientation handler.  The GL
// work is done by the one concrete device, cGraphics (graphics.h), which
// GraphicsBase reaches through the pointer given to Init.
//
// Matrices are row vectors (math_lib.h): the device uses
// world x view x (projection x orientation).  Under the fixed pipeline the GL
// projection is further multiplied by the device's depth-correction matrix;
// the products handed to shaders do not contain it.
//
// Everything here runs on the render thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "gles_object.h"
#include "graphics_types.h"
#include "math_lib.h"
#include "render_states.h"

class cGraphics;
class cTexture;
class OrientationHandlerBase;

class GraphicsBase {
public:
    // One entry of the render-target stack.
    struct sTextureStackData {
        cTexture* texture = nullptr;
        bool pooled = false;  // the texture came from the pool
    };

    GraphicsBase();
    virtual ~GraphicsBase();

    GraphicsBase(const GraphicsBase&) = delete;
    GraphicsBase& operator=(const GraphicsBase&) = delete;

    void Init(cGraphics* graphics) { m_graphics = graphics; }

    // GL mode of the following draws (triangles or lines).
    virtual void SetPrimitiveType(enPrimitiveType type) { m_primitiveType = type; }
    enPrimitiveType GetPrimitiveType() const { return m_primitiveType; }

    // --- State objects (bodies with the state objects, render_states.cpp) --
    // The state object equal to the descriptor; made on the first request.
    BlendState* CreateBlendState(const BlendStateDesc& desc);
    SamplerState* CreateSamplerState(const SamplerStateDesc& desc);
    DepthStencilState* CreateDepthStencilState(const DepthStencilStateDesc& desc);
    RasterizerState* CreateRasterizerState(const RasterizerStateDesc& desc);

    void EnableZBuffer(bool on);
    void EnableZWrite(bool on);
    bool IsZEnabled() const;
    bool IsZWriteEnabled() const;
    // True when the frame's default keeps depth writes off; drawing code
    // then leaves depth writing alone instead of choosing it per object.
    bool GetDefaultDepthWriteOff() const { return m_defaultDepthWriteOff; }
    // Scissor test on or off; culling returns to back faces.
    void EnableScissor(bool on);
    void SetCullMode(enCullFaceMode mode);
    enCullFaceMode GetCullMode() const;

    BlendState* GetCurrentBlendState() const { return m_currentBlend; }
    SamplerState* GetCurrentSamplerState(int unit) const;
    DepthStencilState* GetCurrentDepthStencilState() const { return m_currentDepthStencil; }
    RasterizerState* GetCurrentRasterizerState() const { return m_currentRasterizer; }

    // Filter every new SamplerStateDesc takes (an enSampleFiltering value).
    int32_t GetDefaultFilter() const { return m_defaultFilter; }
    void SetDefaultFilter(int32_t filter) { m_defaultFilter = filter; }

    // --- Texture slots --------------------------------------------------------
    // The unit's current texture (null for none or an index out of range).
    cTexture* GetTexture(int unit) const;
    // A texture leaving the device (its destructor calls this): every record
    // that names it is cleared (the texture slots, the current render
    // target, and on the render thread the target stack and pool), so a new
    // texture made at the same address is bound afresh and nothing reads the
    // dead one.  No GL call is made.
    void ForgetTexture(const cTexture* texture);
    // The unit's texture matrix (identity for an index out of range).
    const cMatrix4x4& GetTextureMatrix(int unit) const;
    // The unit's stage record (unit 0's for an index out of range).
    const TextureStageState& GetTextureStageRecord(int unit) const;

    // --- Transforms -----------------------------------------------------------
    void SetWorldMatrix(const cMatrix4x4& m);
    void SetViewMatrix(const cMatrix4x4& m);
    // Also rebuilds projection x orientation from the orientation handler.
    void SetProjectionMatrix(const cMatrix4x4& m);

    const cMatrix4x4& GetWorldMatrix() const { return m_world; }
    const cMatrix4x4& GetViewMatrix() const { return m_view; }
    // The projection as set.
    const cMatrix4x4& GetProjectionMatrix() const { return m_projection; }
    // Projection x orientation: the projection the device uses.
    const cMatrix4x4& GetProjOrientMatrix() const { return m_projOrient; }
    // view x (projection x orientation), brought up to date.
    const cMatrix4x4& GetViewProjMatrix();
    // world x view x (projection x orientation), brought up to date.
    const cMatrix4x4& GetWorldViewProjMatrix();

    // Change counts: each moves on whenever what it covers may have changed,
    // so a consumer that keeps the count it last saw knows when to look
    // again.  Counts of different devices never meet.
    //   world      the world matrix
    //   transform  view, projection and orientation
    //   texture    the texture bound on a unit or a unit's texture matrix
    uint64_t GetWorldSerial() const { return m_worldSerial; }
    uint64_t GetTransformSerial() const { return m_transformSerial; }
    uint64_t GetTextureSerial() const { return m_textureSerial.load(std::memory_order_relaxed); }

    // --- Viewport ---------------------------------------------------------------
    // The screen viewport with the screen offset added to x and y.
    void GetScreenVP(sViewport& out) const;
    // The screen viewport itself (0, 0, width, height of the video mode).
    const sViewport& GetScreenViewport() const { return m_screenViewport; }
    void SetScreenOffset(int32_t x, int32_t y) { m_screenOffsetX = x; m_screenOffsetY = y; }

    // --- Render targets ---------------------------------------------------------
    // Pushes `texture` (null: a screen-sized target from the pool) and makes it
    // the target.
    void PushRT(cTexture* texture);
    // Pops the top target and returns to the next one (or the screen), with
    // that target's viewport.  Returns the popped texture; null, changing
    // nothing, when the stack is empty.  A pooled texture stays usable until
    // the next PushRT(null) takes it again.
    cTexture* PopRT();
    // Switches the target without touching the stack; null returns to the
    // top of the stack or to the screen.
    void SetRenderTarget(cTexture* texture);
    cTexture* GetRenderTarget() const { return m_renderTarget; }
    const std::vector<sTextureStackData>& GetRenderTargetStack() const { return m_rtStack; }
    const std::vector<cTexture*>& GetRenderTargetPool() const { return m_rtPool; }

    // --- Orientation ------------------------------------------------------------
    OrientationHandlerBase* GetOrientationHandler() const { return m_orientation; }
    // Takes ownership of `handler` and deletes the one it replaces (null is
    // refused).
    void SetOrientationHandler(OrientationHandlerBase* handler);

    // --- Formats ----------------------------------------------------------------
    // Whether the device samples an enColorFormat; false outside 0..19.
    bool IsTextureFormatSupported(int format) const;

    // Colour of texture-stage arguments "constant"; render code sets it before
    // a draw and puts the old value back after.
    sColor m_constColor{1.0f, 1.0f, 1.0f, 1.0f};

protected:
    // The portable part of the frame start: screen viewport, default states,
    // texture units cleared, stage records, orientation re-applied.
    void BeginScene();
    // projection x orientation rebuilt from the handler's final matrix and
    // handed to the GL side (after the orientation was re-applied).
    void ApplyTargetOrientation();

    // Reserved values kept with the device (not read).
    int32_t m_reservedA = 1;
    int32_t m_reservedB = 1;
    float m_reservedScale = 1.0f;

    sViewport m_screenViewport;
    int32_t m_screenOffsetX = 0;
    int32_t m_screenOffsetY = 0;

    // Constructed with the device and never filled or drawn.
    cIndexBuffer* m_spareIndexBuffer = nullptr;

    // State-object caches and the current states.  The caches are shared
    // with loader threads (materials made while a form loads) and guarded by
    // m_stateCacheLock; the current states belong to the render thread.
    std::mutex m_stateCacheLock;
    BlendStateCache m_blendStates;
    SamplerStateCache m_samplerStates;
    DepthStencilStateCache m_depthStencilStates;
    RasterizerStateCache m_rasterizerStates;
    BlendState* m_currentBlend = nullptr;
    std::vector<SamplerState*> m_currentSampler;  // kSamplerSlotCount entries
    DepthStencilState* m_currentDepthStencil = nullptr;
    RasterizerState* m_currentRasterizer = nullptr;
    int32_t m_defaultFilter = 0;

    // Per texture unit.
    TextureStageState m_stageStates[kTextureUnitCount];
    cMatrix4x4 m_textureMatrices[kTextureUnitCount];
    // Atomic: a texture may be deleted on a loader thread (ForgetTexture).
    std::atomic<cTexture*> m_textures[kTextureUnitCount]{};

    // Transforms.
    cMatrix4x4 m_view;
    cMatrix4x4 m_projection;
    cMatrix4x4 m_projOrient;
    cMatrix4x4 m_world;
    cMatrix4x4 m_viewProj;
    cMatrix4x4 m_worldViewProj;
    bool m_worldDirty = false;
    bool m_viewProjDirty = false;

    // Change counts (see GetWorldSerial); each device starts its own range.
    uint64_t m_worldSerial = 0;
    uint64_t m_transformSerial = 0;
    std::atomic<uint64_t> m_textureSerial{0};  // ForgetTexture may move it on a loader thread

    // Render targets.
    std::atomic<cTexture*> m_renderTarget{nullptr};
    std::vector<sTextureStackData> m_rtStack;
    std::vector<cTexture*> m_rtPool;  // owned

    OrientationHandlerBase* m_orientation = nullptr;  // owned

    bool m_defaultDepthTest = true;
    bool m_defaultDepthWriteOff = false;

    std::vector<uint8_t> m_supportedFormats;  // kColorFormatCount entries

    enPrimitiveType m_primitiveType = PRIMITIVE_TRIANGLES;

    cGraphics* m_graphics = nullptr;
};

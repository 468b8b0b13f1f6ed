// The portable half of the graphics device: transforms, the screen viewport,
// the render-target stack and pool, the frame start's default states, the
// texture slots and the orientation handler.  (The state-object caches and
// helpers are implemented with the state objects.)
#include "graphics_base.h"

#include <algorithm>

#include "graphics.h"
#include "graphics_services.h"
#include "index_buffer.h"
#include "log.h"
#include "orientation.h"
#include "texture.h"

namespace {

// The first change count of the next device: every device counts in a range
// of its own, so a count kept from an earlier device never matches.
uint64_t NextSerialRange()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1) << 40;
}

}  // namespace

GraphicsBase::GraphicsBase()
    : m_spareIndexBuffer(new cIndexBuffer()),
      m_currentSampler(kSamplerSlotCount, nullptr),
      m_orientation(new OrientationHandlerBase()),
      m_supportedFormats(kColorFormatCount, 0)
{
    m_supportedFormats[COLOR_FORMAT_RGBA8] = 1;
    m_worldSerial = m_transformSerial = NextSerialRange();
    m_textureSerial.store(m_worldSerial);
}

GraphicsBase::~GraphicsBase()
{
    delete m_orientation;
    m_orientation = nullptr;
    DeleteStateCache(m_blendStates);
    DeleteStateCache(m_samplerStates);
    DeleteStateCache(m_depthStencilStates);
    DeleteStateCache(m_rasterizerStates);
    m_currentBlend = nullptr;
    m_currentDepthStencil = nullptr;
    m_currentRasterizer = nullptr;
    delete m_spareIndexBuffer;
    m_spareIndexBuffer = nullptr;
}

// --- Texture slots --------------------------------------------------------------

cTexture* GraphicsBase::GetTexture(int unit) const
{
    if (unit < 0 || unit >= kTextureUnitCount)
        return nullptr;
    return m_textures[unit];
}

void GraphicsBase::ForgetTexture(const cTexture* texture)
{
    if (texture == nullptr)
        return;
    cTexture* const dying = const_cast<cTexture*>(texture);
    for (std::atomic<cTexture*>& slot : m_textures) {
        cTexture* expected = dying;
        if (slot.compare_exchange_strong(expected, nullptr))
            m_textureSerial.fetch_add(1, std::memory_order_relaxed);
    }
    cTexture* expected = dying;
    m_renderTarget.compare_exchange_strong(expected, nullptr);
    // The target stack and pool belong to the render thread.
    if (m_graphics == nullptr || !m_graphics->IsRenderThread())
        return;
    for (sTextureStackData& entry : m_rtStack)
        if (entry.texture == dying)
            entry.texture = nullptr;
    m_rtPool.erase(std::remove(m_rtPool.begin(), m_rtPool.end(), dying), m_rtPool.end());
}

const cMatrix4x4& GraphicsBase::GetTextureMatrix(int unit) const
{
    if (unit < 0 || unit >= kTextureUnitCount)
        return cMatrix4x4::Identity;
    return m_textureMatrices[unit];
}

const TextureStageState& GraphicsBase::GetTextureStageRecord(int unit) const
{
    if (unit < 0 || unit >= kTextureUnitCount)
        return m_stageStates[0];
    return m_stageStates[unit];
}

// --- Transforms -----------------------------------------------------------------

void GraphicsBase::SetWorldMatrix(const cMatrix4x4& m)
{
    m_world = m;
    m_worldDirty = true;
    ++m_worldSerial;
    if (m_graphics)
        m_graphics->SetWorldMatrixImpl(m);
}

void GraphicsBase::SetViewMatrix(const cMatrix4x4& m)
{
    m_view = m;
    m_viewProjDirty = true;
    ++m_transformSerial;
    if (m_graphics)
        m_graphics->SetViewMatrixImpl(m);
}

void GraphicsBase::SetProjectionMatrix(const cMatrix4x4& m)
{
    m_viewProjDirty = true;
    ++m_transformSerial;
    m_projection = m;
    m_projOrient = m * m_orientation->GetFinal();
    if (m_graphics)
        m_graphics->SetProjectionMatrixImpl(m_projOrient);
}

const cMatrix4x4& GraphicsBase::GetViewProjMatrix()
{
    if (m_viewProjDirty) {
        m_viewProj = m_view * m_projOrient;
        m_viewProjDirty = false;
        m_worldDirty = true;
    }
    return m_viewProj;
}

const cMatrix4x4& GraphicsBase::GetWorldViewProjMatrix()
{
    if (!m_worldDirty && !m_viewProjDirty)
        return m_worldViewProj;
    if (m_viewProjDirty) {
        m_viewProj = m_view * m_projOrient;
        m_viewProjDirty = false;
    }
    m_worldViewProj = m_world * m_viewProj;
    m_worldDirty = false;
    return m_worldViewProj;
}

// --- Viewport -----------------------------------------------------------------------

void GraphicsBase::GetScreenVP(sViewport& out) const
{
    out = m_screenViewport;
    out.x += m_screenOffsetX;
    out.y += m_screenOffsetY;
}

// --- Render targets -------------------------------------------------------------------

namespace {

// The viewport of a render target: the part of the texture it draws into
// (the used rectangle; the padded size when none is recorded).
sViewport TargetViewport(const cTexture* t)
{
    int32_t w = t->GetUsedWidth();
    int32_t h = t->GetUsedHeight();
    if (w <= 0 || h <= 0) {
        w = static_cast<int32_t>(t->GetWidth());
        h = static_cast<int32_t>(t->GetHeight());
    }
    return sViewport(0, 0, w, h, 0.0f, 1.0f);
}

}  // namespace

void GraphicsBase::SetRenderTarget(cTexture* texture)
{
    const int orientation = GetApplicationOrientation();
    if (texture) {
        m_renderTarget = texture;
        if (m_graphics) {
            m_graphics->SetRenderTargetImpl(texture);
            m_graphics->SetViewport(TargetViewport(texture));
        }
        m_orientation->UpdateOrientation(orientation, true);
    } else if (m_rtStack.empty()) {
        m_renderTarget = nullptr;
        if (m_graphics)
            m_graphics->SetRenderTargetImpl(nullptr);
        m_orientation->UpdateOrientation(orientation, false);
        if (m_graphics)
            m_graphics->SetViewport(m_screenViewport);
    } else {
        // Back to the target below: it draws with its own size (the screen's
        // viewport would cut or overrun a target of another size).
        cTexture* top = m_rtStack.back().texture;
        m_renderTarget = top;
        if (m_graphics)
            m_graphics->SetRenderTargetImpl(top);
        m_orientation->UpdateOrientation(orientation, true);
        if (m_graphics)
            m_graphics->SetViewport(top ? TargetViewport(top) : m_screenViewport);
    }
    ApplyTargetOrientation();
}

void GraphicsBase::ApplyTargetOrientation()
{
    m_viewProjDirty = true;
    ++m_transformSerial;
    m_projOrient = m_projection * m_orientation->GetFinal();
    if (m_graphics)
        m_graphics->SetProjectionMatrixImpl(m_projOrient);
}

void GraphicsBase::PushRT(cTexture* texture)
{
    sTextureStackData entry;
    entry.texture = texture;
    if (!texture) {
        if (!m_rtPool.empty()) {
            entry.texture = m_rtPool.back();
            m_rtPool.pop_back();
        } else {
            entry.texture = cTexture::CreateRenderTarget();
        }
        entry.pooled = true;
        if (!entry.texture) {
            LOG_ERROR("PushRT: no render target could be made");
            return;
        }
    }
    m_rtStack.push_back(entry);
    SetRenderTarget(entry.texture);
}

cTexture* GraphicsBase::PopRT()
{
    if (m_rtStack.empty())
        return nullptr;
    sTextureStackData entry = m_rtStack.back();
    m_rtStack.pop_back();
    if (entry.pooled && entry.texture)
        m_rtPool.push_back(entry.texture);
    SetRenderTarget(nullptr);
    return entry.texture;
}

// --- Orientation and formats ----------------------------------------------------------

void GraphicsBase::SetOrientationHandler(OrientationHandlerBase* handler)
{
    if (!handler) {
        LOG_ERROR("SetOrientationHandler: a null handler is refused");
        return;
    }
    if (handler == m_orientation)
        return;
    delete m_orientation;
    m_orientation = handler;
}

bool GraphicsBase::IsTextureFormatSupported(int format) const
{
    if (format < 0 || format >= static_cast<int>(m_supportedFormats.size()))
        return false;
    return m_supportedFormats[static_cast<size_t>(format)] != 0;
}

// --- Frame start ----------------------------------------------------------------------

void GraphicsBase::BeginScene()
{
    using namespace texture_stage_values;
    if (!m_graphics)
        return;
    cGraphics* g = m_graphics;

    g->SetViewport(m_screenViewport);

    // Depth: the default test, then the default write.
    EnableZBuffer(m_defaultDepthTest);
    EnableZWrite(!m_defaultDepthWriteOff);

    // Blending: the disabled state recorded as current makes every blend call
    // of the default state go out again.
    BlendStateDesc off;
    off.enabled = false;
    m_currentBlend = CreateBlendState(off);
    BlendStateDesc on;
    on.enabled = true;
    g->SetBlendState(CreateBlendState(on));

    // The scissor test was switched off with the frame's clear; the record
    // says so (scissor off, back faces culled), so the first EnableScissor of
    // the frame reaches GL.
    EnableScissor(false);

    for (int unit = 0; unit < kTextureUnitCount; ++unit) {
        g->SetTexture(unit, nullptr);
        m_currentSampler[static_cast<size_t>(unit)] = nullptr;
    }
    // Stage records: unit 0 tints the texture by the constant colour, the
    // others are off.  Each is applied to its own unit.
    for (int unit = 0; unit < kTextureUnitCount; ++unit) {
        TextureStageState st;
        if (unit == 0)
            st = TextureStageState(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant);
        m_stageStates[unit] = st;
        g->SetTexture(unit, nullptr);  // selects the unit
        g->SetTextureStageState(static_cast<unsigned>(unit), st);
    }
    g->SetTexture(0, nullptr);

    m_orientation->UpdateOrientation(GetApplicationOrientation(), false);
    ApplyTargetOrientation();
}

// The GL half of the graphics device: set-up for a video mode, frames,
// contexts, clears, texture units, draws, viewports, scissor, render-target
// binding and the fixed pipeline's matrices.
#include "graphics.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game_variables.h"
#include "graphics_services.h"
#include "gscene.h"
#include "index_buffer.h"
#include "log.h"
#include "orientation.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "texture_resource.h"
#include "platform.h"
#include "texture.h"
#include "thread.h"
#include "vertex_buffer.h"

namespace {

// The settings bound to the video-mode member, in registration order.
const char* const kVideoSettingNames[] = {"video.x",      "video.y",   "video.width",
                                          "video.height", "video.bpp", "video.window"};

}  // namespace

// The constructing thread is recorded as the render thread, and Lock later picks a GL context by
// comparing callers with it. The device must therefore be built on the thread that will render.
cGraphics::cGraphics()
    : m_quadIndexBuffer(new cIndexBuffer()), m_lock(new cCriticalSection()), m_renderThread(pthread_self())
{
    Init(this);
    // Must be set before EnableShaders below, which returns at once when it is false. m_shadersOn
    // then stays false and the fixed-pipeline branches are taken.
    m_shadersPossible = IsShadersEnable();
    m_shadersOn = false;
    m_camera = nullptr;
    m_defaultDepthTest = true;
    m_lighting = false;

    // Resource types the graphics layer brings along.
    RegisterGraphicsResourceTypes(Singletone<cResourceManager>::instance());
    cGSceneResource::Register();
    RegisterParticleResourceTypes();

    RegisterSettings();
    EnableShaders();

    // Depth correction: z' = 2z - w, so depths 0..1 become GL's -1..1.
    m_depthCorrection = cMatrix4x4::Identity;
    // With row vectors, row 3 multiplies w, so element (3, 2) supplies the -w term. For z = 0.5
    // and w = 1 the result is 2 * 0.5 - 1 = 0, the middle of GL's range.
    m_depthCorrection(2, 2) = 2.0f;
    m_depthCorrection(3, 2) = -1.0f;
}

cGraphics::~cGraphics()
{
    UnregisterSettings();
    // Taken out first: each texture's destructor clears the device's records
    // of it, the pool among them.
    std::vector<cTexture*> pool;
    // After the swap the loop walks a local list, so a destructor that edits m_rtPool cannot
    // change the vector being iterated.
    pool.swap(m_rtPool);
    for (cTexture* t : pool)
        delete t;
    m_rtStack.clear();
    m_renderTarget = nullptr;
    // The current index buffer pointer is static and outlives the device, so it is cleared before
    // the buffer it may name is freed.
    if (GlesGraphicsObject::m_ib == m_quadIndexBuffer.get())
        GlesGraphicsObject::m_ib = nullptr;
    m_quadIndexBuffer.reset();
    m_lock.reset();
}

// --- Settings -----------------------------------------------------------------------

void cGraphics::RegisterSettings()
{
    cGameVariables* vars = Singletone<cGameVariables>::instance();
    vars->RegisterValue(kVideoSettingNames[0], true, m_videoMode.x);
    vars->RegisterValue(kVideoSettingNames[1], true, m_videoMode.y);
    vars->RegisterValue(kVideoSettingNames[2], true, m_videoMode.width);
    vars->RegisterValue(kVideoSettingNames[3], true, m_videoMode.height);
    vars->RegisterValue(kVideoSettingNames[4], true, m_videoMode.bpp);
    vars->RegisterValue(kVideoSettingNames[5], true, m_videoMode.window);
    // Lets UnregisterSettings return at once when nothing is registered, also on a second call.
    m_settingsRegistered = true;
}

void cGraphics::UnregisterSettings()
{
    // The settings store may outlive the device: its entries must not point
    // into a dead device, so each one goes back to a plain text holding the
    // current value.
    if (!m_settingsRegistered || !Singletone<cGameVariables>::m_bReady)
        return;
    cGameVariables* vars = Singletone<cGameVariables>::sm_pInstance;
    for (const char* name : kVideoSettingNames)
        vars->m_properties.Register(PropertyCollection::getNameId(name),
                                    std::make_shared<PropertyValueStore>());
    m_settingsRegistered = false;
}

// --- Set-up ---------------------------------------------------------------------------

void cGraphics::EnableShaders()
{
    if (!m_shadersPossible)
        return;
    m_shadersOn = true;
    cShaderResource::Register();
    Singletone<cResourceManager>::instance()->RegisterExtension("glsl", "glsl");
}

bool cGraphics::Initialize(const sVideoMode& mode)
{
    SetApplicationWindowPos(mode.x, mode.y, mode.width, mode.height, !mode.window);
    LOG_MESSAGE("Graphics initialize....\n");
    SetVideoMode(mode);
    LOG_MESSAGE("Graphics initialize.... end.\n");
    if (m_screenWidth == 0) {
        m_screenWidth = mode.width;
        m_screenHeight = mode.height;
    }
    return true;
}

bool cGraphics::SetVideoMode(const sVideoMode& mode)
{
    // Set before anything else because BeginScene, EndScene and the end of this method all branch
    // on the display link interval.
    SetCADisplayLinkInterval(mode.frameInterval);
    m_screenViewport = sViewport(0, 0, mode.width, mode.height, 0.0f, 1.0f);
    SetApplicationWindowPos(0, 0, mode.width, mode.height, !mode.window);
    // The extension query and all gl calls below need a current context, so this has to come
    // before them.
    InitializeEAGL();

    // What this context offers: version, extensions, the paths to take.
    sGlExtensions ext;
    DetectGlExtensions(ext);
    SetGlExtensions(ext);
    m_extensions = ext;
    LOG_MESSAGE("gl version %d.%d", ext.major, ext.minor);
    // PVRTC support is all or nothing: one flag fills every format from the first to the last of
    // the range, both ends included. The loop relies on those enum values lying next to each
    // other.
    for (int f = COLOR_FORMAT_PVRTC_RGB_2BPP; f <= COLOR_FORMAT_PVRTC_RGBA_4BPP; ++f)
        m_supportedFormats[static_cast<size_t>(f)] = ext.pvrtc ? 1 : 0;

    BuildQuadIndexBuffer();

    SetViewport(sViewport(0, 0, m_screenWidth, m_screenHeight, 0.0f, 1.0f));

    m_blending = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // GL_NORMALIZE, the texture environment and GL_LIGHTING belong to the fixed pipeline. A GLES2
    // context answers them with an error, hence the m_shadersOn tests here and below.
    if (!m_shadersOn)
        glDisable(GL_NORMALIZE);

    EnableZBuffer(true);

    glActiveTexture(GL_TEXTURE0);
    if (!m_shadersOn) {
        // Unit 0 outputs texture times vertex colour, for RGB and alpha alike: a texel alpha of
        // 0.5 under a vertex alpha of 0.5 gives 0.25. BeginScene sets the matching operands.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        if (m_lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
    }

    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Clockwise triangles are the front faces, the reverse of GL's default, so geometry wound
    // counter-clockwise is culled.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DITHER);
    m_activeUnit = 0;

    // A frame is opened straight away. With a non-zero interval it is presented at once; with
    // interval 0 it stays pending until the next BeginScene.
    BeginScene();
    if (GetCADisplayLinkInterval() != 0)
        PresentFrame();
    return true;
}

void cGraphics::BuildQuadIndexBuffer()
{
    std::vector<uint16_t> indices(kQuadIndexCount);
    // Two triangles share the edge between corners 0 and 2, so the four vertices must run in order
    // around the quad. Quad 2, for example, gets 8 9 10 10 11 8.
    static const uint16_t kPattern[kQuadIndicesPerQuad] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < kQuadIndexCount; ++i) {
        const unsigned quad = static_cast<unsigned>(i / kQuadIndicesPerQuad);
        // 16-bit indices: from quad 16384 on the values start over at 0.
        // DrawIndexed never lets a draw reach past quad 16383 from its base.
        indices[static_cast<size_t>(i)] =
            static_cast<uint16_t>((quad * kQuadVerticesPerQuad + kPattern[i % kQuadIndicesPerQuad]) & 0xFFFFu);
    }
    m_quadIndexBuffer->set(indices.data(), static_cast<unsigned>(indices.size()));
}

// --- Frames and threads ----------------------------------------------------------------

bool cGraphics::IsRenderThread() const
{
    return pthread_equal(pthread_self(), m_renderThread) != 0;
}

// Makes a GL context current for the calling thread and takes no mutex. The render thread gets its
// own context, and any other thread goes through MakeLoadingContext.
void cGraphics::Lock()
{
    if (IsRenderThread())
        MakeCurrentContext();
    else
        MakeLoadingContext(false);
}

void cGraphics::PresentFrame()
{
    // Depth is not needed once the frame is finished. Discarding it before EndDraw spares a
    // tile-based GPU from writing it back to memory; colour is left out of the list because it is
    // what gets shown.
    if (m_extensions.discardFramebuffer) {
        // The view's own framebuffer names its depth buffer GL_DEPTH; a
        // framebuffer object names its attachment.
        const cTexture* target = m_renderTarget;
        const GLenum attachment = target && target->IsRenderTarget()
                                      ? static_cast<GLenum>(GL_DEPTH_ATTACHMENT)
                                      : static_cast<GLenum>(GL_DEPTH_EXT);
        const unsigned attachments[1] = {attachment};
        GlDiscardFramebuffer(1, attachments);
    }
    EndDraw();
}

void cGraphics::BeginScene()
{
    Lock();
    // With interval 0 EndScene presents nothing, so the previous frame goes out here, before the
    // new one starts. With any other interval EndScene has already done it.
    if (m_pendingFrames > 0 && GetCADisplayLinkInterval() == 0)
        PresentFrame();

    GlesGraphicsObject::m_vb = nullptr;
    GlesGraphicsObject::m_ib = nullptr;
    // Whatever ran between frames may have bound buffers or selected a
    // texture unit of its own.
    GlesGraphicsObject::ForgetBufferBindings();
    // -1 matches no unit, so the next SetTexture has to call glActiveTexture instead of trusting a
    // stale record.
    m_activeUnit = -1;
    BeginDraw();
    GlesGraphicsObject::m_dip_count = 0;
    GlesGraphicsObject::m_triangles = 0;
    m_camera = nullptr;

    // glClear obeys both the scissor box and the depth mask. The scissor goes off and depth writes
    // go on so that the whole target is cleared; the caller's mask is put back afterwards.
    EnableScissor(false);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthWrite);

    GraphicsBase::BeginScene();

    if (!m_shadersOn) {
        // Every unit gets plain source colour and source alpha operands each frame. The loop
        // leaves the last unit active, so unit 0 is selected again and recorded.
        for (int unit = 0; unit < kTextureUnitCount; ++unit) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
        }
        glActiveTexture(GL_TEXTURE0);
        m_activeUnit = 0;
    }
    m_pendingFrames = 1;
}

void cGraphics::EndScene()
{
    if (GetCADisplayLinkInterval() != 0)
        PresentFrame();
}

// `flags` goes to GL unchanged, so it must hold GL clear bits. Unlike BeginScene, this leaves the
// scissor alone, and an enabled scissor box limits the clear.
void cGraphics::Clear(unsigned flags, uint32_t color, float depth, unsigned stencil)
{
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    glDepthMask(GL_TRUE);
    // The colour is packed as 0xAARRGGBB: 0x80FF0000 gives red 1.0, green and blue 0, and alpha
    // 128 / 255, about 0.5.
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 24) & 0xFF) / 255.0f);
    glClearDepthf(depth);
    glClearStencil(static_cast<GLint>(stencil));
    glClear(flags);
    glDepthMask(depthWrite);
}

// --- Drawing --------------------------------------------------------------------------------

void cGraphics::SetPrimitiveType(enPrimitiveType type)
{
    GraphicsBase::SetPrimitiveType(type);
}

// Callers must already have checked the current index buffer and the index range, and bound the
// vertices with BindToGl. Only the draw call is counted here; callers add the triangles.
void cGraphics::DrawElements(unsigned indexCount, unsigned startIndex)
{
    cIndexBuffer* ib = GlesGraphicsObject::m_ib;
    // The current index buffer's GL buffer, bound unless the binding record
    // says it is (uploads on this thread keep the record right).
    GlesGraphicsObject::BindElementBuffer(ib->gl_name());
    // With a GL buffer bound, the pointer argument is a byte offset into it: start index 6 becomes
    // 12. Otherwise it is a real address in the buffer's own memory.
    const void* address = ib->gl_name() != 0
                              ? reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * sizeof(uint16_t))
                              : static_cast<const void*>(ib->data() + startIndex);
    glDrawElements(static_cast<GLenum>(m_primitiveType), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                   address);
    ++GlesGraphicsObject::m_dip_count;
}

// `count` is in primitives while `startIndex` is in indices. glDrawElements takes no base vertex
// here, so baseVertex is applied by BindToGl when the vertex buffer is bound.
void cGraphics::DrawIndexed(unsigned baseVertex, unsigned /*vertexCount*/, unsigned startIndex, unsigned count)
{
    cVertexBuffer* vb = GlesGraphicsObject::m_vb;
    cIndexBuffer* ib = GlesGraphicsObject::m_ib;
    if (!vb || !ib) {
        LOG_ERROR("DrawIndexed: no current %s buffer", vb ? "index" : "vertex");
        return;
    }
    if (count == 0)
        return;
    if (!ib->data() || ib->size() == 0) {
        LOG_ERROR("DrawIndexed: the current index buffer is empty");
        return;
    }
    const unsigned vertexCapacity = vb->capacity();

    // The quad path relies on the known index pattern, so it is taken only for the shared buffer,
    // for triangles, and when the buffer holds at least one full run of kMaxQuadsPerDraw quads.
    if (ib == m_quadIndexBuffer.get() && m_primitiveType == PRIMITIVE_TRIANGLES &&
        ib->size() >= static_cast<unsigned>(kMaxQuadsPerDraw * kQuadIndicesPerQuad)) {
        DrawQuadRuns(baseVertex, startIndex, count, vertexCapacity);
        return;
    }

    const unsigned perPrimitive = m_primitiveType == PRIMITIVE_TRIANGLES ? 3u : 2u;
    const unsigned indexTotal = ib->size();
    if (startIndex >= indexTotal) {
        LOG_ERROR("DrawIndexed: start index %u past the %u indices of the index buffer", startIndex, indexTotal);
        return;
    }
    // Never read past the index buffer.
    const unsigned available = (indexTotal - startIndex) / perPrimitive;
    // The division drops a partial primitive. With 100 indices, start 94 and triangles, 2 fit, so
    // a request for 5 is cut to 2.
    if (count > available) {
        LOG_ERROR("DrawIndexed: %u primitives from index %u exceed the index buffer; drawing %u", count,
                  startIndex, available);
        count = available;
        if (count == 0)
            return;
    }
    // Vertices drawn from memory must all exist.
    if (!vb->is_gl_backed()) {
        const uint16_t* first = ib->data() + startIndex;
        const uint16_t* last = first + count * perPrimitive;
        const unsigned highest = *std::max_element(first, last);
        // Testing baseVertex first keeps the subtraction from going below zero, and subtracting
        // avoids a sum that could overflow. With capacity 100 and base 96, index 3 passes and
        // index 4 is refused.
        if (baseVertex >= vertexCapacity || highest >= vertexCapacity - baseVertex) {
            LOG_ERROR("DrawIndexed: index %u from vertex %u past the %u vertices of the vertex buffer", highest,
                      baseVertex, vertexCapacity);
            return;
        }
    }
    if (!vb->BindToGl(GlesGraphicsObject::m_effect, baseVertex))
        return;
    DrawElements(count * perPrimitive, startIndex);
    GlesGraphicsObject::m_triangles += count;
}

void cGraphics::DrawQuadRuns(unsigned baseVertex, unsigned startIndex, unsigned count, unsigned vertexCapacity)
{
    // The shared buffer repeats 0 1 2 2 3 0 (+4 per quad) and its 16-bit
    // values wrap at quad 16384.  Rebase the draw on the vertices of its
    // first quad and draw at most kMaxQuadsPerDraw quads per call from the
    // start of the buffer: indices never wrap and never run past the buffer,
    // however long the batch.
    const unsigned firstQuad = startIndex / kQuadIndicesPerQuad;
    // A draw may start inside a quad. Start index 15 means quad 2 with offset 3: base moves on by
    // 8 vertices and drawing begins at that quad's second triangle.
    unsigned offset = startIndex % kQuadIndicesPerQuad;
    unsigned base = baseVertex + firstQuad * kQuadVerticesPerQuad;

    // Only quads whose four vertices exist in the vertex buffer are drawn.
    const unsigned quadsAvailable = base < vertexCapacity ? (vertexCapacity - base) / kQuadVerticesPerQuad : 0;
    // 64 bits, because six indices per available quad can exceed 32. With capacity 100, base 8 and
    // offset 3, 23 quads are available and (138 - 3) / 3 = 45 triangles fit.
    const unsigned long long wanted = static_cast<unsigned long long>(count);
    const unsigned long long fits =
        (static_cast<unsigned long long>(quadsAvailable) * kQuadIndicesPerQuad > offset)
            ? (static_cast<unsigned long long>(quadsAvailable) * kQuadIndicesPerQuad - offset) / 3
            : 0;
    if (wanted > fits) {
        LOG_ERROR("DrawIndexed: %u triangles from vertex %u exceed the %u vertices of the vertex buffer; "
                  "drawing %llu",
                  count, base, vertexCapacity, fits);
        count = static_cast<unsigned>(fits);
        if (count == 0)
            return;
    }

    const unsigned runIndices = static_cast<unsigned>(kMaxQuadsPerDraw) * kQuadIndicesPerQuad;
    unsigned remaining = count;
    while (remaining > 0) {
        const unsigned triangles = std::min(remaining, (runIndices - offset) / 3);
        // Bound again for each run, since base has moved and the indices restart near the
        // beginning of the shared buffer.
        if (!GlesGraphicsObject::m_vb->BindToGl(GlesGraphicsObject::m_effect, base))
            return;
        DrawElements(triangles * 3, offset);
        GlesGraphicsObject::m_triangles += triangles;
        remaining -= triangles;
        // Whole quads consumed move the base, and the rest stays as the offset. Offset 3 plus 3
        // triangles uses 12 indices: base grows by 8 and the offset becomes 0.
        const unsigned used = offset + triangles * 3;
        base += (used / kQuadIndicesPerQuad) * kQuadVerticesPerQuad;
        offset = used % kQuadIndicesPerQuad;
    }
}

void cGraphics::SetTexture(int unit, const cTexture* texture)
{
    if (unit < 0 || unit >= kTextureUnitCount) {
        LOG_ERROR("SetTexture: texture unit %d out of range", unit);
        return;
    }
    // The unit is selected before the early return for an unchanged texture, so it is active
    // afterwards either way. SelectFixed depends on this when it sets a unit's own texture again
    // before applying a stage.
    if (unit != m_activeUnit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        m_activeUnit = unit;
    }
    cTexture* current = m_textures[unit].load(std::memory_order_relaxed);
    if (texture == current)
        return;
    if (texture) {
        if (!m_shadersOn && !current)
            glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->GetTextureId());
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!m_shadersOn)
            glDisable(GL_TEXTURE_2D);
    }
    m_textures[unit].store(const_cast<cTexture*>(texture));
    // BindSampler skips a repeated bind while this count stands still, so every change of binding
    // must move it.
    m_textureSerial.fetch_add(1, std::memory_order_relaxed);
}

void cGraphics::SetTextureMatrix(int unit, const cMatrix4x4& m)
{
    if (unit < 0 || unit >= kTextureUnitCount) {
        LOG_ERROR("SetTextureMatrix: texture unit %d out of range", unit);
        return;
    }
    if (!m_shadersOn) {
        // GL loads the texture matrix of the active unit, not of `unit`, so the caller must have
        // selected it; BindSampler calls select first. Modelview mode is restored afterwards, as
        // in the other matrix methods here.
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(m.data());
        glMatrixMode(GL_MODELVIEW);
    }
    // The count moves only when the matrix really differs. Setting the same one again keeps the
    // bind records of samplers valid.
    if (std::memcmp(m_textureMatrices[unit].m, m.m, sizeof m.m) != 0) {
        m_textureMatrices[unit] = m;
        m_textureSerial.fetch_add(1, std::memory_order_relaxed);
    }
}

void cGraphics::EnableLight(bool on)
{
    // Recorded even with shaders on, where no GL call follows. SetVideoMode reads it to set
    // lighting up on the fixed pipeline.
    m_lighting = on;
    if (!m_shadersOn) {
        if (on)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
    }
}

// --- Transforms, viewports, targets -------------------------------------------------------

void cGraphics::SetWorldMatrixImpl(const cMatrix4x4& /*world*/)
{
    if (m_shadersOn)
        return;
    // GL keeps column vectors: loading the view and multiplying by the world
    // gives world x view for our row vectors.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_view.data());
    glMultMatrixf(m_world.data());
}

void cGraphics::SetViewMatrixImpl(const cMatrix4x4& /*view*/)
{
    // GL's modelview matrix holds view and world together, so a new view means loading both again.
    // Both are read from m_view and m_world, which must be up to date before this call.
    SetWorldMatrixImpl(m_world);
}

void cGraphics::SetProjectionMatrixImpl(const cMatrix4x4& projOrient)
{
    if (m_shadersOn)
        return;
    // With row vectors the right-hand factor acts last, so depth is corrected after projection and
    // orientation.
    const cMatrix4x4 gl = projOrient * m_depthCorrection;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(gl.data());
    glMatrixMode(GL_MODELVIEW);
}

void cGraphics::SetViewport(const sViewport& vp)
{
    GlesGraphicsObject::m_viewport = vp;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glDepthRangef(vp.minZ, vp.maxZ);
}

void cGraphics::SetScissor(const sRect& rect)
{
    int32_t w = m_screenViewport.width;
    int32_t h = m_screenViewport.height;
    if (const cTexture* target = m_renderTarget) {
        w = target->GetUsedWidth();
        h = target->GetUsedHeight();
        // A target without a used size falls back to its full texture size.
        if (w <= 0 || h <= 0) {
            w = static_cast<int32_t>(target->GetWidth());
            h = static_cast<int32_t>(target->GetHeight());
        }
    }
    // GL counts rows from the bottom (in 64 bits: the sides may lie
    // anywhere an int reaches).
    const auto within = [](int64_t v, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::max(size, 0)));
    };
    const int32_t left = within(rect.left, w);
    const int32_t right = within(rect.right, w);
    // The vertical sides swap roles in the flip. With a height of 480, a rect from top 100 to
    // bottom 200 gives bottom 280 and top 380, a box 100 rows high.
    const int32_t bottom = within(int64_t(h) - rect.bottom, h);
    const int32_t top = within(int64_t(h) - rect.top, h);
    m_scissorLeft = left;
    m_scissorBottom = bottom;
    m_scissorRight = right;
    m_scissorTop = top;
    // A rect with its sides reversed becomes an empty box, because glScissor rejects negative
    // sizes.
    glScissor(left, bottom, std::max(right - left, 0), std::max(top - bottom, 0));
}

void cGraphics::GetScissorBox(int32_t& left, int32_t& bottom, int32_t& right, int32_t& top) const
{
    // These are the clamped sides in GL's sense, with rows counted from the bottom, not the rect
    // given to SetScissor.
    left = m_scissorLeft;
    bottom = m_scissorBottom;
    right = m_scissorRight;
    top = m_scissorTop;
}

void cGraphics::SetRenderTargetImpl(cTexture* texture)
{
    if (!texture) {
        GlBindFramebuffer(0);
        GlBindRenderbuffer(0);
        BindViewFrameBuffer();
        return;
    }
    // A texture that is no render target, or has no framebuffer object, leaves the current binding
    // as it was.
    if (texture->IsRenderTarget() && texture->GetFrameBuffer() != 0)
        GlBindFramebuffer(texture->GetFrameBuffer());
}

// Chip fragments side by side with raw OpenGL ES 2 (bench_compare.h), on a
// headless view of the game's screen (1024 x 768):
//
//   BoardExplodes   all 64 chips of a board exploded at once (the shipped
//                   "chips" sets, 12 pieces each): the fragment animator's
//                   update and its batched drawing (every piece moved on the
//                   CPU into the animator's buffers, two draws), against the
//                   same two draws of ready vertices through raw GL.
//
// The pieces are held still after the blast so both sides draw the same
// picture (checked before the run); both finish their frame on the GPU.
//
//     scripts/bench fragments
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "camera.h"
#include "fragment_animator.h"
#include "game_scene.h"
#include "graphics.h"
#include "gscene.h"
#include "platform.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "stream.h"
#include "support_device.h"
#include "texture.h"
#include "texture_resource.h"

namespace {

// Draws one fixed cloud of chip pieces in two ways and times them against each other. The cWorld
// constructor opens the device, loads the pack, blasts the chips and stops the pieces, then
// MakeRaw copies their vertices for the raw side. BoardExplodes draws one frame from each side,
// compares the pixels and only then starts the timed loop. Both sides share the device, the camera
// and the GL state, so Raw has to hand the program back when it is done.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Eight names to match the % 8 in the constructor: with (row + column) % 8 each colour turns up
// once in every row and every column.
const char* const kColours[] = {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"};

// 24 bytes with no padding: position at 0, colour at 12, texture coordinates at 16. Raw passes the
// size as the stride.
struct sRawVertex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};

class cWorld {
public:
    // Each early return leaves m_ready false, and World then skips the benchmark instead of timing
    // a half-built scene.
    cWorld()
    {
        if (!m_device.Open(kWidth, kHeight, GlApi::Gles2)) {
            std::fprintf(stderr, "no GL view: %s\n", m_device.LastError().c_str());
            return;
        }
        cGraphics* g = m_device.Device();
        g->Lock();
        cShaderResource::Register();
        Singletone<cGameScene>::instance();
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        resources->SetResourceRoot(GetResourceFilePath());
        if (!resources->LoadFile("data")) {
            std::fprintf(stderr, "no pack \"data\" in %s\n", GetResourceFilePath().c_str());
            return;
        }
        // The board lies at z = 0, 1800 units from the eye and so inside the depth range of 1 to
        // 2000. The offsets of minus half the size put the origin in the middle of the view, one
        // unit to a pixel.
        m_camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
        m_camera.SetOrthoOffs(-kWidth / 2, -kHeight / 2, kWidth, kHeight, 1.f, 2000.f);

        m_animator = new cFragmentAnimator("front_fragments", nullptr);
        m_phys = m_animator->GetSimulator<cFragmentPhysSimultor>("phys");
        for (const char* colour : kColours)
            CacheChipFragments(m_phys, colour);
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                // Cells are 80 apart and centred on the origin: column 0 gives x = -280 and column
                // 7 gives 280, while y falls from 280 to -280.
                const cVector3d at(-280.f + 80.f * column, 280.f - 80.f * row, 0.f);
                m_phys->AttachAndApply(ChipFragmentSet(kColours[(row + column) % 8], "chip_frag04"), at, "match3", at);
            }
        // Held where the blast found them: whole, still, unturned.
        for (sFragmentPhysParam& p : m_phys->Pieces()) {
            // This has to come before MakeRaw, which reads each position once. A piece that moved
            // afterwards would make the two pictures differ.
            p.velocity = cVector3d();
            p.angularVelocity = 0.f;
            p.weight = 0.f;
            p.visibleTime = 1e9f;
        }
        // 64 chips of 12 pieces make 768. Any other count means that the sets did not load as
        // expected.
        if (m_phys->Size() != 64 * 12 || !m_phys->GetMaterial())
            return;
        if (!MakeRaw())
            return;
        m_ready = true;
    }

    bool ready() const { return m_ready; }
    unsigned pieces() const { return m_phys->Size(); }

    void Ours()
    {
        cGraphics* g = m_device.Device();
        g->BeginScene();
        m_camera.ApplyCamera();
        // The update is part of our side's time, though the still pieces end up where they were.
        // Raw has no such step.
        m_animator->Update(1.f / 60.f);
        m_animator->Render();
        glFinish();
    }

    void Raw()
    {
        cGraphics* g = m_device.Device();
        g->BeginScene();
        m_camera.ApplyCamera();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_textureId);
        glUniform1i(m_sampler, 0);
        const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        glUniformMatrix3fv(m_offset, 1, GL_FALSE, identity3);
        float t[16];
        const cMatrix4x4 vp = m_camera.GetViewProjection();
        // The matrix is written for row vectors with its rows one after another. Swapping the
        // indices, so that m[3] lands in t[12], does the transposing here, because ES 2 accepts
        // only GL_FALSE for that argument.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t[c * 4 + r] = vp.m[r * 4 + c];
        glUniformMatrix4fv(m_wvp, 1, GL_FALSE, t);
        // With no buffer bound, GL takes the pointers below as addresses in client memory. With
        // one bound it would read them as offsets into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (const sBatch& b : m_batches) {
            // Uploaded as the animator fills its buffers each frame.
            const sRawVertex* v = b.vertices.data();
            // Set again for each batch, since every batch keeps its vertices in a vector of its
            // own.
            glVertexAttribPointer(GLuint(m_position), 3, GL_FLOAT, GL_FALSE, sizeof(sRawVertex), &v->x);
            glEnableVertexAttribArray(GLuint(m_position));
            // GL_TRUE scales the bytes, so 255 reaches the shader as 1.0.
            glVertexAttribPointer(GLuint(m_color), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(sRawVertex), v->rgba);
            glEnableVertexAttribArray(GLuint(m_color));
            glVertexAttribPointer(GLuint(m_texCoord), 2, GL_FLOAT, GL_FALSE, sizeof(sRawVertex), &v->u);
            glEnableVertexAttribArray(GLuint(m_texCoord));
            glDrawElements(GL_TRIANGLES, GLsizei(b.indices.size()), GL_UNSIGNED_SHORT, b.indices.data());
        }
        glFinish();
        glDisableVertexAttribArray(GLuint(m_color));
        // The device goes by its own record of the current program, so that program is made
        // current again before our side draws.
        glUseProgram(GLuint(GlesGraphicsObject::m_programId));
    }

    std::vector<uint8_t> Frame() const
    {
        // Four bytes a pixel. A row of 4096 bytes already meets GL's default pack alignment of 4,
        // so no padding is added.
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Kept apart from Ours and Raw so that Frame can read the pixels before the scene is ended.
    void EndFrame() { m_device.Device()->EndScene(); }

private:
    // One draw call's worth; the indices count from the start of this batch's own vertices.
    struct sBatch {
        std::vector<sRawVertex> vertices;
        std::vector<uint16_t> indices;
    };

    // The pieces' vertices as the animator places them, split where it
    // splits, and a program of its own from the same shader source.
    bool MakeRaw()
    {
        m_batches.emplace_back();
        for (const sFragmentPhysParam& p : m_phys->Pieces()) {
            const cModel& model = *p.model;
            const cGScene& scene = *model.owner;
            const sGSceneVertexData* layout = scene.data().model_vertices(model);
            const uint8_t* source = scene.data().model_vertex_data(model);
            const uint16_t* indices = scene.data().model_index_data(model);
            // Tested before a piece is added, so no piece is split over two batches. The limits
            // themselves are never reached: a batch of kVertexLimit - 4 vertices does not take a
            // piece of 4.
            if (m_batches.back().vertices.size() + model.vertex_count() >= cFragmentAnimator::kVertexLimit ||
                m_batches.back().indices.size() + model.index_count() >= cFragmentAnimator::kIndexLimit)
                m_batches.emplace_back();
            sBatch& b = m_batches.back();
            // Taken before the piece's vertices go in. If the batch already holds 24, the model's
            // index 2 becomes 26.
            const uint16_t base = uint16_t(b.vertices.size());
            for (uint32_t k = 0; k < model.index_count(); ++k)
                b.indices.push_back(uint16_t(indices[k] + base));
            const int posAt = layout->element_offset(MORPH_ELEMENT_POSITION);
            const int uvAt = layout->element_offset(MORPH_ELEMENT_TEXCOORD1);
            for (uint32_t k = 0; k < model.vertex_count(); ++k) {
                const uint8_t* in = source + size_t(k) * layout->stride;
                sRawVertex v;
                float xyz[3], uv[2];
                // Copied bytewise because the source is a plain byte array, laid out by the
                // offsets and stride of the model's layout.
                std::memcpy(xyz, in + posAt, sizeof xyz);
                std::memcpy(uv, in + uvAt, sizeof uv);
                // Moving by the position is enough only because the pieces are held unturned; a
                // rotation would have to be applied here too.
                v.x = xyz[0] + p.position.x;
                v.y = xyz[1] + p.position.y;
                v.z = xyz[2] + p.position.z;
                v.rgba[0] = v.rgba[1] = v.rgba[2] = v.rgba[3] = 255;
                v.u = uv[0];
                v.v = uv[1];
                b.vertices.push_back(v);
            }
        }
        res_ptr<cTextureResource> texture("chips");
        if (!texture || texture->texture() == nullptr)
            return false;
        m_textureId = texture->texture()->GetTextureId();
        // The local handle ends with this method, while Raw goes on using the bare GL id, so the
        // member holds on to the texture.
        m_textureHold = texture;
        cMemoryStream source;
        if (FILE* f = std::fopen((std::string(ENGINE_SOURCE_DIR) + "/data/shaders/color.glsl").c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                source.write(buffer, n);
            std::fclose(f);
        }
        // Back to the first byte, so that the effect reads the source from its start.
        source.seek(0, SEEK_OFFSET_BEGIN);
        m_rawEffect.reset(new cShaderEffectImpl(source));
        m_program = m_rawEffect->GetProgram();
        m_position = glGetAttribLocation(m_program, "a_position");
        m_color = glGetAttribLocation(m_program, "a_color0");
        m_texCoord = glGetAttribLocation(m_program, "a_texCoord0");
        m_wvp = glGetUniformLocation(m_program, "g_mWorldViewProj");
        m_offset = glGetUniformLocation(m_program, "g_TextureOffset0");
        m_sampler = glGetUniformLocation(m_program, "g_Samp0");
        // The attributes are checked because Raw casts them to unsigned, which would turn -1 into
        // a huge index. Uniforms are not: GL silently ignores a location of -1.
        return m_program != 0 && m_position >= 0 && m_color >= 0 && m_texCoord >= 0;
    }

    cTestDevice m_device;
    cCamera m_camera;
    cFragmentAnimator* m_animator = nullptr;  // kept to process exit
    cFragmentPhysSimultor* m_phys = nullptr;
    std::vector<sBatch> m_batches;
    std::unique_ptr<cShaderEffectImpl> m_rawEffect;
    res_ptr<cTextureResource> m_textureHold;
    GLuint m_program = 0, m_textureId = 0;
    GLint m_position = -1, m_color = -1, m_texCoord = -1, m_wvp = -1, m_offset = -1, m_sampler = -1;
    bool m_ready = false;
};

cWorld* World(benchmark::State& state)
{
    // Built on the first call and then reused, as the library may run the benchmark function
    // several times to settle the iteration count. It is never deleted.
    static cWorld* world = new cWorld();
    if (!world->ready()) {
        state.SkipWithError("no GL view, no shipped chips or no shader");
        return nullptr;
    }
    return world;
}

void BoardExplodes(benchmark::State& state)
{
    cWorld* w = World(state);
    if (w == nullptr)
        return;
    w->Ours();
    const std::vector<uint8_t> a = w->Frame();
    w->EndFrame();
    w->Raw();
    const std::vector<uint8_t> b = w->Frame();
    w->EndFrame();
    // Counts pixels with a non-zero alpha. Without it, two empty frames would be equal and pass
    // the check.
    size_t lit = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        lit += a[i + 3] != 0;
    if (a != b || lit == 0) {
        state.SkipWithError(lit == 0 ? "nothing was drawn" : "the two sides draw different pictures");
        return;
    }
    // Ending the frame is inside the timed part of both sides, so its cost weighs on each alike.
    bench::Compare(
        state, [&] { w->Ours(); w->EndFrame(); }, [&] { w->Raw(); w->EndFrame(); });
    state.counters["pieces"] = w->pieces();
}
// The manual time is the sum of both sides' times; the counters give each side alone.
BENCHMARK(BoardExplodes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The device's draw path side by side with raw OpenGL ES 2 drawing the same
// picture with the fewest calls (bench_compare.h), on the headless view:
//
//   QuadDraws/10000    10,000 textured quads, one draw each as a model
//                      draws: its place (world matrix), buffers, colour,
//                      material Begin, DrawIndexed, End.  Raw GL sets the
//                      program, texture, attributes, colour and blending
//                      once and per quad only the matrix and the draw.
//   BatchedQuads/10000 the same quads in one vertex buffer, one DrawIndexed,
//                      against one glDrawElements.
//
// Both sides finish their frame on the GPU (glFinish).
//
//     scripts/bench draw
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_compare.h"
#include "bench_device.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "resource_manager.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "stream.h"
#include "support_device.h"
#include "texel_texture_resource.h"
#include "texture.h"
#include "vertex_buffer.h"

namespace {

constexpr int kSize = 256;

struct sVertex {
    float x, y, z, u, v;
};

// Projection of the view's pixels onto clip space (row vectors).
cMatrix4x4 PixelProjection()
{
    cMatrix4x4 m;
    m(0, 0) = 2.f / kSize;
    m(1, 1) = 2.f / kSize;
    m(2, 2) = 1.f;
    m(3, 0) = -1.f;
    m(3, 1) = -1.f;
    m(3, 3) = 1.f;
    return m;
}

void AppendQuad(std::vector<sVertex>& out, float x, float y, float side)
{
    out.push_back({x, y, 0.5f, 0.f, 1.f});
    out.push_back({x, y + side, 0.5f, 0.f, 0.f});
    out.push_back({x + side, y + side, 0.5f, 1.f, 0.f});
    out.push_back({x + side, y, 0.5f, 1.f, 1.f});
}

// Where quad i goes.
cVector3d Place(int i) { return cVector3d(float(i % 60) * 4.f, float((i / 60) % 60) * 4.f, 0.f); }

// The device, the game's shaders, a texture and a material, for the run.
class cWorld {
public:
    cWorld()
    {
        if (!OpenBenchDevice(m_device, kSize))
            return;
        std::vector<uint8_t> texels(8 * 8 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = uint8_t(i % 4 == 3 ? 255 : (i * 37) & 0xFF);
        m_texture.reset(new cTestTextureResource("bench_draw_texels", 8, 8, texels));
        m_texture->RegisterObject();
        m_material.reset(new GraphicsMaterial(m_texture.get()));
        m_material->m_shader = "default";
        if (!m_material->m_shader || !m_material->m_shader->GetEffect())
            return;

        std::vector<sVertex> one;
        AppendQuad(one, 0.f, 0.f, 3.f);
        m_quad.set_fvf(FVF_XYZ | FVF_TEX1, nullptr, 0);
        m_quad.set_dynamic(true);
        m_quad.set_dynamic(false);  // GL-backed, as a model's buffer
        m_quad.set(one.data(), unsigned(one.size()));
        std::vector<sVertex> many;
        for (int i = 0; i < kQuads; ++i) {
            const cVector3d p = Place(i);
            AppendQuad(many, p.x, p.y, 3.f);
        }
        m_batch.set_fvf(FVF_XYZ | FVF_TEX1, nullptr, 0);
        m_batch.set_dynamic(true);
        m_batch.set_dynamic(false);
        m_batch.set(many.data(), unsigned(many.size()));
        MakeRaw(one, many);
        m_ready = true;
    }

    static constexpr int kQuads = 10000;

    bool ready() const { return m_ready; }

    void BeginFrame()
    {
        cGraphics* g = m_device.Device();
        g->BeginScene();
        g->SetViewMatrix(cMatrix4x4());
        g->SetProjectionMatrix(PixelProjection());
        g->SetCullMode(CULL_NONE);
        g->EnableZBuffer(false);
    }

    // One draw per quad through the device, as a model draws.
    void OurQuads()
    {
        BeginFrame();
        cGraphics* g = m_device.Device();
        const sColor color(1.f, 1.f, 1.f, 1.f);
        for (int i = 0; i < kQuads; ++i) {
            g->SetWorldMatrix(cMatrix4x4(Place(i)));
            m_quad.select();
            g->GetQuadIndexBuffer()->select();
            g->m_constColor = color;
            m_material->Begin();
            g->DrawIndexed(0, 4, 0, 2);
            m_material->End();
        }
        glFinish();
    }

    void OurBatch()
    {
        BeginFrame();
        cGraphics* g = m_device.Device();
        g->SetWorldMatrix(cMatrix4x4());
        m_batch.select();
        g->GetQuadIndexBuffer()->select();
        g->m_constColor = sColor(1.f, 1.f, 1.f, 1.f);
        m_material->Begin();
        g->DrawIndexed(0, m_batch.size(), 0, kQuads * 2);
        m_material->End();
        glFinish();
    }

    // The same picture with raw GL: state once, then per quad the matrix
    // and the draw.
    void RawQuads()
    {
        const cMatrix4x4 viewProj = RawBegin(m_rawQuad);
        float t[16];
        for (int i = 0; i < kQuads; ++i) {
            const cMatrix4x4 wvp = cMatrix4x4(Place(i)) * viewProj;
            Transpose(wvp, t);
            glUniformMatrix4fv(m_wvp, 1, GL_FALSE, t);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        RawEnd();
    }

    void RawBatch()
    {
        const cMatrix4x4 viewProj = RawBegin(m_rawBatch);
        float t[16];
        Transpose(viewProj, t);
        glUniformMatrix4fv(m_wvp, 1, GL_FALSE, t);
        glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
        RawEnd();
    }

    cGraphics* device() const { return m_device.Device(); }

private:
    static void Transpose(const cMatrix4x4& m, float* t)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t[c * 4 + r] = m.m[r * 4 + c];
    }

    void MakeRaw(const std::vector<sVertex>& one, const std::vector<sVertex>& many)
    {
        std::vector<uint16_t> indices;
        for (int q = 0; q < kQuads; ++q)
            for (int k : {0, 1, 2, 2, 3, 0})
                indices.push_back(uint16_t(q * 4 + k));
        glGenBuffers(1, &m_rawQuad);
        glBindBuffer(GL_ARRAY_BUFFER, m_rawQuad);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(one.size() * sizeof(sVertex)), one.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_rawBatch);
        glBindBuffer(GL_ARRAY_BUFFER, m_rawBatch);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(many.size() * sizeof(sVertex)), many.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_rawIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_rawIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // A program of its own, built from the same source: the device
        // remembers what it sent to its programs, and raw GL must not
        // change those behind its back.
        cMemoryStream source;
        if (FILE* f = std::fopen((std::string(ENGINE_SOURCE_DIR) + "/data/shaders/default.glsl").c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                source.write(buffer, n);
            std::fclose(f);
        }
        source.seek(0, SEEK_OFFSET_BEGIN);
        m_rawEffect.reset(new cShaderEffectImpl(source));
        m_program = m_rawEffect->GetProgram();
        m_position = glGetAttribLocation(m_program, "a_position");
        m_texCoord = glGetAttribLocation(m_program, "a_texCoord0");
        m_wvp = glGetUniformLocation(m_program, "g_mWorldViewProj");
        m_offset = glGetUniformLocation(m_program, "g_TextureOffset0");
        m_color = glGetUniformLocation(m_program, "g_cColor");
        m_sampler = glGetUniformLocation(m_program, "g_Samp0");
    }

    // The frame's clear and every state of the picture, once.
    cMatrix4x4 RawBegin(GLuint vertices)
    {
        // The device's frame start clears and presents the same way.
        m_device.Device()->BeginScene();
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // The device's blending (alpha: one, one minus source alpha).
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture->texture()->GetTextureId());
        glUniform1i(m_sampler, 0);
        const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        glUniformMatrix3fv(m_offset, 1, GL_FALSE, identity3);
        glUniform4f(m_color, 1.f, 1.f, 1.f, 1.f);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_rawIndices);
        glVertexAttribPointer(GLuint(m_position), 3, GL_FLOAT, GL_FALSE, sizeof(sVertex), nullptr);
        glEnableVertexAttribArray(GLuint(m_position));
        glVertexAttribPointer(GLuint(m_texCoord), 2, GL_FLOAT, GL_FALSE, sizeof(sVertex),
                              reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(GLuint(m_texCoord));
        return PixelProjection();
    }

    // GL as the device's records have it: its program current again.
    void RawEnd() { glUseProgram(GLuint(GlesGraphicsObject::m_programId)); }

    cTestDevice m_device;
    std::unique_ptr<cShaderEffectImpl> m_rawEffect;
    std::unique_ptr<cTestTextureResource> m_texture;
    std::unique_ptr<GraphicsMaterial> m_material;
    cVertexBuffer m_quad;
    cVertexBuffer m_batch;
    GLuint m_rawQuad = 0, m_rawBatch = 0, m_rawIndices = 0, m_program = 0;
    GLint m_position = -1, m_texCoord = -1, m_wvp = -1, m_offset = -1, m_color = -1, m_sampler = -1;
    bool m_ready = false;
};

cWorld* World(benchmark::State& state)
{
    static cWorld* world = new cWorld();
    if (!world->ready()) {
        state.SkipWithError("no GL view or no shader");
        return nullptr;
    }
    return world;
}

// The frame as drawn so far.
std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Both sides must draw the same picture, or the comparison means nothing.
template <class Ours, class Raw>
bool SamePicture(benchmark::State& state, Ours ours, Raw raw)
{
    ours();
    const std::vector<uint8_t> a = Frame();
    raw();
    const std::vector<uint8_t> b = Frame();
    size_t lit = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        lit += a[i + 3] != 0;
    if (a != b || lit == 0) {
        state.SkipWithError(lit == 0 ? "nothing was drawn" : "the two sides draw different pictures");
        return false;
    }
    return true;
}

// Both sides once to compare their pictures, then side by side.
template <class Ours, class Raw>
void Draws(benchmark::State& state, Ours ours, Raw raw)
{
    cWorld* w = World(state);
    if (w == nullptr || !SamePicture(state, [&] { ours(*w); }, [&] { raw(*w); }))
        return;
    bench::Compare(state, [&] { ours(*w); }, [&] { raw(*w); });
    ours(*w);
    state.counters["draws"] = double(w->device()->GetDrawCallCount());
}

void QuadDraws(benchmark::State& state)
{
    Draws(state, [](cWorld& w) { w.OurQuads(); }, [](cWorld& w) { w.RawQuads(); });
    bench::Goal(state, "ratio", 1.1);
}

void BatchedQuads(benchmark::State& state)
{
    Draws(state, [](cWorld& w) { w.OurBatch(); }, [](cWorld& w) { w.RawBatch(); });
}

BENCHMARK(QuadDraws)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BatchedQuads)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

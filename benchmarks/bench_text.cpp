// TrueType text costs, each beside the raw library or plain draw it stands on:
//
// - Paragraph: a 2,000-character paragraph laid out and rasterised with a
//   TrueType font at 450 pixels (TTFFont::GetFontImage: measure, wrap,
//   raster, upload) against FreeType alone drawing the same characters into
//   an image of the same size, wrapped greedily, and one glTexImage2D.
// - UnchangedSystemTexts: a frame of 200 system texts that changed nothing
//   (each draws the texture it made before) against the same 200 textured
//   quads drawn straight through the device.  The goal is no relayout and no
//   raster when nothing changed: the counter "remade" counts the textures
//   made during the timed frames (it must stay 0).
//
//     scripts/bench text
//
// Both halves run in every iteration, one after the other, so the machine's
// load weighs on both alike; counters: both times and their ratio.
#include <benchmark/benchmark.h>
#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "game_scene.h"
#include "game_system_text.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "stream.h"
#include "support_device.h"
#include "texture.h"
#include "ttf_font.h"

namespace {

// Width and height of the headless view; the camera's ortho box uses the same number, so one scene
// unit spans one pixel of it.
constexpr int kSize = 512;
// The wrapping width handed to both sides. The raw side wraps at this and not at its image's
// width, because the image takes the size of the engine's texture.
constexpr int kWidth = 450;
constexpr int kFontSize = 18;
// Both sides read this one font file: FreeType opens it directly, the engine reaches it through
// the link made in World.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Builds the same text on every call. Stepping by 7 through 13 words visits each word once before
// any repeats (7 and 13 share no factor): indices 0, 7, 1, 8, 2, 9, so "match frenzy three a
// crystals of". Every eleventh word ends a sentence.
std::wstring Paragraph()
{
    const std::wstring words[] = {L"match", L"three", L"crystals", L"totem", L"cascade", L"bonus", L"sand",
                                  L"frenzy", L"a", L"of", L"the", L"level", L"score"};
    std::wstring text;
    for (std::size_t i = 0; text.size() < 2000; ++i) {
        text += words[(i * 7) % 13];
        text += (i % 11 == 10) ? L". " : L" ";
    }
    // The loop stops at the first length of 2000 or more, so the overshoot is cut here, possibly
    // inside a word.
    text.resize(2000);
    return text;
}

// The device, the shaders and the font, for the whole run.
class World {
public:
    // Each early return leaves m_ready false, which TheWorld turns into a skipped benchmark.
    World()
    {
        if (!m_device.Open(kSize, kSize, GlApi::Gles2)) {
            std::fprintf(stderr, "no GL view: %s\n", m_device.LastError().c_str());
            return;
        }
        m_device.Device()->Lock();
        cShaderResource::Register();
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        resources->LoadFile(std::string(ENGINE_SOURCE_DIR) + "/data/shaders");
        m_scene = Singletone<cGameScene>::instance();  // registers "ttf_resource"
        // The process id in the name keeps two runs at the same time out of each other's folder.
        m_dir = "/tmp/bench_text_" + std::to_string(::getpid());
        ::mkdir(m_dir.c_str(), 0755);
        // The link's base name is the font name the benchmarks ask for ("benchsans"), and a folder
        // of its own means only this one font is mounted.
        m_link = m_dir + "/benchsans.ttf";
        if (::symlink(kFontFile, m_link.c_str()) != 0 || !resources->LoadFile(m_dir))
            return;
        cCamera& camera = m_scene->GetCamera()->GetCamera();
        camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
        // The box runs from -256 to 256 both ways with the origin in the middle, which holds the
        // grid of texts below (x from -225 to 180, y from -240 to 216).
        camera.SetOrthoOffs(-kSize / 2, -kSize / 2, kSize, kSize, 1.f, 2000.f);
        m_ready = true;
    }
    ~World()
    {
        ::unlink(m_link.c_str());
        ::rmdir(m_dir.c_str());
    }

    bool ready() const { return m_ready; }
    cGraphics* device() const { return m_device.Device(); }
    cGameScene* scene() const { return m_scene; }

private:
    cTestDevice m_device;
    cGameScene* m_scene = nullptr;
    std::string m_dir;
    std::string m_link;
    bool m_ready = false;
};

// Made on the first call and shared by both benchmarks, since the library may call a benchmark
// function several times while it settles the iteration count. A failed set-up is not tried again:
// each later call skips too, and a null answer tells the caller to return at once.
World* TheWorld(benchmark::State& state)
{
    static World* world = new World();
    if (!world->ready()) {
        state.SkipWithError("no GL view or no font");
        return nullptr;
    }
    return world;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// --- Paragraph ------------------------------------------------------------------------------

// FreeType alone: one pass over the characters, each loaded and rendered,
// wrapped at blanks where the next word would pass the width, blitted into
// the image, then the image uploaded.
class RawFreeType {
public:
    RawFreeType()
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, kFontFile, 0, &m_face);
        // Sizes are in 1/64 point, so 18 points at 96 dpi come to 18 * 96 / 72 = 24 pixels per em.
        FT_Set_Char_Size(m_face, kFontSize * 64, kFontSize * 64, 96, 96);
    }
    ~RawFreeType()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }

    // Answers the seconds taken to clear the image, draw the text and upload it. The face is
    // opened in the constructor and so stays out of the time. The vector is the caller's, so its
    // memory is reused from one iteration to the next.
    double Draw(const std::wstring& text, int imageWidth, int imageHeight, std::vector<uint8_t>& image)
    {
        const Clock::time_point start = Clock::now();
        image.assign(static_cast<std::size_t>(imageWidth) * imageHeight * 4, 0);
        // The face's metrics are in 1/64 pixel; the shift leaves whole pixels.
        const int line = static_cast<int>(m_face->size->metrics.height >> 6);
        const int ascent = static_cast<int>(m_face->size->metrics.ascender >> 6);
        int x = 0, y = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L' ') {
                // The next word's width decides the break.
                int word = 0;
                // Only measures, without rendering, so each letter after the first blank is loaded
                // twice: here for its advance and later for its bitmap.
                for (std::size_t k = i + 1; k < text.size() && text[k] != L' '; ++k) {
                    FT_Load_Char(m_face, text[k], FT_LOAD_DEFAULT);
                    word += static_cast<int>(m_face->glyph->advance.x >> 6);
                }
                // The measuring loop left the next word's last letter in the face's single glyph
                // slot, so the blank has to be loaded again before its advance is read.
                FT_Load_Char(m_face, L' ', FT_LOAD_DEFAULT);
                x += static_cast<int>(m_face->glyph->advance.x >> 6);
                // x already includes the blank. At x = 400 a word of 60 gives 460 > 450 and starts
                // a new line, while a word of 50 just fits. A word wider than the whole line is
                // not split.
                if (x + word > kWidth) {
                    x = 0;
                    y += line;
                }
                continue;
            }
            if (FT_Load_Char(m_face, text[i], FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& b = m_face->glyph->bitmap;
            const int left = x + m_face->glyph->bitmap_left;
            // Rows count downwards and bitmap_top counts up from the baseline: with y = 0, ascent
            // 22 and bitmap_top 18 the glyph starts at row 4.
            const int top = y + ascent - m_face->glyph->bitmap_top;
            for (int r = 0; r < static_cast<int>(b.rows); ++r)
                for (int c = 0; c < static_cast<int>(b.width); ++c) {
                    const int px = left + c, py = top + r;
                    // A bearing can put a pixel left of the image, and the engine's layout set the
                    // height, so lines that fall below it are dropped here.
                    if (px < 0 || py < 0 || px >= imageWidth || py >= imageHeight)
                        continue;
                    uint8_t* out = &image[(static_cast<std::size_t>(py) * imageWidth + px) * 4];
                    out[0] = out[1] = out[2] = 255;
                    // White with the coverage in alpha. The maximum keeps a neighbour's pixels
                    // where two glyph boxes overlap; a plain store would erase them with zeros.
                    out[3] = std::max(out[3], b.buffer[r * b.pitch + c]);
                }
            x += static_cast<int>(m_face->glyph->advance.x >> 6);
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, imageWidth, imageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        // Waits for the driver, so the upload is paid inside this time.
        glFinish();
        glDeleteTextures(1, &name);
        return Seconds(start, Clock::now());
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

void Paragraph(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    const std::wstring text = Paragraph();
    // Font, raw face and stream are made once, outside the timed part.
    TTFFont font("benchsans", kFontSize);
    RawFreeType raw;
    cMemoryStream stream;
    std::vector<uint8_t> image;
    double ours = 0., plain = 0.;
    int textureWidth = 0, textureHeight = 0, lines = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Set afresh each time because the call takes both as variables and changes height, which
        // is read back below.
        int width = kWidth, height = 0;
        cTexture* texture = font.GetFontImage(stream, text, 0, width, height);
        glFinish();
        const double a = Seconds(start, Clock::now());
        if (texture == nullptr) {
            state.SkipWithError("no texture");
            return;
        }
        // The size is read before the texture, which is the caller's to free, is deleted. The raw
        // side needs it, so the engine's half has to run first.
        textureWidth = static_cast<int>(texture->GetWidth());
        textureHeight = static_cast<int>(texture->GetHeight());
        delete texture;
        const double b = raw.Draw(text, textureWidth, textureHeight, image);
        ours += a;
        plain += b;
        state.SetIterationTime(a + b);
        // Holds the height the layout answered, not a number of lines; it is reported as text_h.
        lines = height;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000. * ours / n;
    state.counters["raw_ms"] = 1000. * plain / n;
    // A ratio of the summed times, so slow iterations weigh by their length.
    state.counters["ratio"] = plain > 0. ? ours / plain : 0.;
    state.counters["image_w"] = textureWidth;
    state.counters["image_h"] = textureHeight;
    state.counters["text_h"] = lines;
}

// The macro takes a function of benchmark::State&, which selects this overload over the one that
// builds the text.
BENCHMARK(Paragraph)->Unit(benchmark::kMillisecond)->UseManualTime();

// --- Unchanged system texts -------------------------------------------------------------------

void UnchangedSystemTexts(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    cGraphics* g = world->device();
    cGameScene* scene = world->scene();
    cGameObject* form = new cGameObject("texts", scene->GetCamera());
    std::vector<cGameSystemText*> texts;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        cGameSystemText* t = new cGameSystemText("t", form);
        t->properties().SetVariable("font_type", "ttf");
        t->properties().SetVariable("font_name", "benchsans");
        t->properties().SetVariable("font_size", "12");
        t->properties().SetVariable("text", "Label " + std::to_string(i));
        // Ten columns, the row by integer division: text 37 is column 7, row 3, at x = 7 * 45 -
        // 225 = 90 and y = 3 * 24 - 240 = -168.
        const float x = float(i % 10) * 45.f - 225.f;
        const float y = float(i / 10) * 24.f - 240.f;
        t->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, y, 0.f), cVector3d(0.1f, 0.1f, 1.f)));
        t->PostLoad();
        texts.push_back(t);
    }
    scene->Update(0.f);
    g->BeginScene();
    scene->Render();  // every text has its texture from now on

    // The plain draws: each text's texture on a quad of its own.
    std::vector<std::unique_ptr<cVertexBuffer>> quads;
    std::vector<cTexture*> textures;
    for (cGameSystemText* t : texts) {
        quads.emplace_back(new cVertexBuffer());
        quads.back()->set_fvf(FVF_XYZ | FVF_TEX1, nullptr, 0);
        quads.back()->set_dynamic(true);
        quads.back()->set(t->GetQuad(), 4);
        // Taken after the first render, when the textures exist. The pointers serve the plain
        // draws and are the reference for the remade count.
        textures.push_back(t->GetTexture());
    }
    // The cast picks the constructor; the texture itself is set on the sampler for each draw.
    GraphicsMaterial material(static_cast<cTextureResource*>(nullptr));
    material.SetBlendState(BLEND_ALPHA);
    const cCamera& camera = scene->GetCamera()->GetCamera();

    double ours = 0., plain = 0.;
    int remade = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        // The scene is not updated in the loop, so this half times drawing alone.
        g->BeginScene();
        scene->Render();
        glFinish();
        const double a = Seconds(start, Clock::now());

        start = Clock::now();
        g->BeginScene();
        // No scene renders in this half, so the camera, depth writes and index buffer are set
        // here, once for all quads.
        camera.ApplyCamera();
        g->EnableZWrite(false);
        g->GetQuadIndexBuffer()->select();
        for (std::size_t k = 0; k < texts.size(); ++k) {
            g->SetWorldMatrix(texts[k]->geometry().GetWorldMatrix());
            quads[k]->select();
            material.m_samplers[0].m_texture = textures[k];
            // The quads carry only position and texture coordinates, so their colour comes from
            // this constant.
            g->m_constColor = sColor(1.f, 1.f, 1.f, 1.f);
            material.Begin();
            g->DrawIndexed(0, 4, 0, 2);
            material.End();
        }
        glFinish();
        const double b = Seconds(start, Clock::now());
        ours += a;
        plain += b;
        state.SetIterationTime(a + b);
        // Checked outside both times. The reference pointers are never renewed, so a text that
        // changed its texture in iteration 3 of 10 would count 8 times.
        for (std::size_t k = 0; k < texts.size(); ++k)
            remade += texts[k]->GetTexture() != textures[k];
    }
    // The material lives until the function returns, after the texts are deleted, so it must not
    // keep a pointer to one of their textures.
    material.m_samplers[0].m_texture = nullptr;
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000. * ours / n;
    state.counters["raw_ms"] = 1000. * plain / n;
    state.counters["ratio"] = plain > 0. ? ours / plain : 0.;
    state.counters["remade"] = remade;
    // The scene is shared by all runs; a form left in it would be drawn in the next run's timed
    // frames as well.
    cGameObject::Delete(form);
    scene->Update(0.f);
}

BENCHMARK(UnchangedSystemTexts)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

/*
 * Sets up and tears down what a movie test needs: a graphics device, a scratch folder of movies, a
 * clock moved by hand and, on request, sound on a loopback device. Open comes first and creates
 * the singletons; the Add methods then write files into the folder, and Mount hands it to the
 * resource manager before LoadScene builds objects that use it. Tick moves time, and the free
 * functions at the end turn sound and pixels into values a test can compare.
 */
#include "support_movie_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game_object.h"
#include "game_scene.h"
#include "gl_view.h"
#include "scene_resource.h"
#include "graphics.h"
#include "graphics_text.h"
#include "iphone_application.h"
#include "resource_manager.h"
#include "sound_device.h"
#include "sound_impl.h"
#include "support_fonts.h"
#include "texture.h"
#include "webm_movie_manager.h"

bool cMovieWorld::Open(GlApi api, int width, int height, bool sound)
{
    // Clears out singletons left by an earlier test, so those made below start fresh.
    SingletoneManager::process().DeleteAll();
    // Keeps the sound thread from ticking by itself; Tick does the updates, in step with the
    // test's clock.
    cSoundImpl::SetTickInterval(INFINITE);
    if (!m_device.Open(width, height, api)) {
        ADD_FAILURE() << m_device.LastError();
        return false;
    }
    m_open = true;
    // The application exists before the sound device, as at start-up; its
    // clock is the one the sound thread ticks on.
    Singletone<ciPhoneApplication>::instance()->SetClock(&m_clock);
    Singletone<cResourceManager>::instance()->SetResourceRoot(m_dir.path());
    RegisterGraphicsTypesAsDevice();
    m_sound = sound;
    if (sound) {
        // The opener has to be in place before the next line creates the sound device.
        cSoundImpl::SetDeviceOpener(testsound::OpenLoopback);
        Singletone<cSnd>::instance();
    }
    WebmMovieManager::Initialize(0, false);
    sViewImage black;
    black.width = black.height = 1;
    black.rgba = {0, 0, 0, 255};
    m_dir.Write("movies/black.png", "");  // makes the folder
    EXPECT_TRUE(WritePngFile(m_dir.Abs("movies/black.png"), black));
    return true;
}

cMovieWorld::cMovieWorld() = default;
cMovieWorld::~cMovieWorld() { Close(); }

// Safe to call twice: m_open makes the second call, such as the destructor's, do nothing. Objects
// go while the graphics device is still open, and the static sound settings are put back because
// they outlive this object.
void cMovieWorld::Close()
{
    if (!m_open)
        return;
    DeleteObjects();
    m_device.Close();
    cSoundImpl::SetDeviceOpener(nullptr);
    cSoundImpl::SetTickInterval(cSoundImpl::kTickInterval);
    testsound::ForgetLoopback();
    m_open = false;
}

void cMovieWorld::AddMovie(const std::string& name, const std::vector<uint8_t>& bytes)
{
    m_dir.Write("movies/" + name + ".webm", std::string(bytes.begin(), bytes.end()));
}

void cMovieWorld::AddFile(const std::string& relative, const std::string& bytes)
{
    m_dir.Write("movies/" + relative, bytes);
}

// The font is written first so that it is already in the folder when that is mounted; AddFont
// comes last because it refers to the font by its resource name.
bool cMovieWorld::Mount()
{
    EXPECT_TRUE(WriteGridFont(m_dir.Abs("movies"), "grid"));
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    if (!resources->LoadFile(ShaderDir())) {
        ADD_FAILURE() << "the shader folder does not mount: " << ShaderDir();
        return false;
    }
    if (!resources->LoadFile(m_dir.Abs("movies"))) {
        ADD_FAILURE() << "the movie folder does not mount: " << m_dir.Abs("movies");
        return false;
    }
    Singletone<cGraphicsText>::instance()->AddFont(1, "grid");
    return true;
}

// Deletes in reverse order of loading, then runs a zero-length scene update before dropping the
// scene resources the objects were built from.
void cMovieWorld::DeleteObjects()
{
    for (auto it = m_loaded.rbegin(); it != m_loaded.rend(); ++it)
        cGameObject::Delete(*it);
    m_loaded.clear();
    // Checks m_bReady because instance() would create a scene just to clean it up.
    if (Singletone<cGameScene>::m_bReady)
        Singletone<cGameScene>::sm_pInstance->Update(0.f);
    m_scenes.clear();
}

// Files are numbered by the resources held: scene0, scene1 and so on, from 0 again after
// DeleteObjects. A resource stays in m_scenes even if loading fails. Each failure is reported to
// the test and gives nullptr.
cGameObject* cMovieWorld::LoadScene(const std::string& xml)
{
    const std::string file = "scene" + std::to_string(m_scenes.size()) + ".rscene";
    m_dir.Write(file, xml);
    m_scenes.emplace_back(new cSceneResource("scene", cResourceLoader(m_dir.Abs(file), false)));
    cSceneResource* scene = m_scenes.back().get();
    if (!scene->Load() || scene->get() == nullptr) {
        ADD_FAILURE() << "the scene does not load:\n" << xml;
        return nullptr;
    }
    cGameScene* host = Singletone<cGameScene>::instance();
    cGameObject* top = host->CreateObject(scene->get(), host->GetCamera());
    if (top == nullptr) {
        ADD_FAILURE() << "the scene makes no object:\n" << xml;
        return nullptr;
    }
    m_loaded.push_back(top);
    host->Update(0.f);
    return top;
}

void cMovieWorld::Tick(float dt)
{
    // The clock moves first, so the sound update already sees the new time.
    m_clock.Advance(dt);
    if (cSnd* snd = Sound())
        snd->update_sound(true);
}

std::vector<float> cMovieWorld::Render(double seconds) { return testsound::RenderLoopback(seconds); }

// Null when the world was opened without sound or the device is gone; asking never creates one.
cSnd* cMovieWorld::Sound() const
{
    return m_sound && Singletone<cSnd>::m_bReady ? Singletone<cSnd>::sm_pInstance : nullptr;
}

float RmsOf(const std::vector<float>& samples, size_t from, size_t count)
{
    // size_t(-1) means up to the end and needs its own case, since from + count would wrap around:
    // 10 plus it gives 9. Other ranges are cut at the last sample, and an empty range yields 0.
    const size_t end = count == size_t(-1) ? samples.size() : std::min(samples.size(), from + count);
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < end; ++i, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? float(std::sqrt(sum / double(n))) : 0.0f;
}

std::vector<uint8_t> ReadTexels(cTexture& texture)
{
    sTextureLock lock;
    if (!texture.lock(lock))
        return {};
    // Counts whole rows by pitch, so any padding is included and callers must step by pitch, not
    // by width.
    const size_t bytes = size_t(lock.pitch) * size_t(lock.height);
    std::vector<uint8_t> out(bytes);
    std::memcpy(out.data(), lock.pixels, bytes);
    // The locked pixels are a heap copy that the caller has to free.
    std::free(lock.pixels);
    return out;
}

// Reads a frame number drawn as eight cells, four across and two down, bright for a 1 bit. With 64
// x 32 pixels a cell is 16 x 16, and bit 5 is read at (24, 24); bright cells 0 and 2 alone give 5.
// No pixels give -1.
int FrameIndexOf(const std::vector<uint8_t>& rgba, int pitch, int width, int height, int channel)
{
    if (rgba.empty())
        return -1;
    const int cellW = width / 4, cellH = height / 2;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // The middle of a cell is farthest from its edges, where lossy video blurs neighbours
        // together.
        const int x = (bit % 4) * cellW + cellW / 2, y = (bit / 4) * cellH + cellH / 2;
        if (rgba[size_t(y) * pitch + size_t(x) * 4 + channel] > 128)
            index |= 1 << bit;
    }
    return index;
}

::testing::AssertionResult ColorIs(const sRGBA& actual, const sRGBA& expected, int tolerance)
{
    const auto near = [tolerance](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    // The casts make the channels print as numbers; a uint8_t would print as a character.
    return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ", " << int(actual.a) << ") is not (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a)
                                         << ")";
}
